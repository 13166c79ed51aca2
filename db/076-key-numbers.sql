/* Numbers that the program hands out for new manufacturers and wholesalers.

   A manufacturer's code and a wholesaler's ID outlive their row: parts keep the manufacturer code
   they carry and name wholesalers by ID, and so do manufacturers and ranges (their default and ten
   suppliers), alternate-part members (the manufacturer a group lists them under) and estimate lines
   (their part's manufacturer and supplier). A freed number handed out again would make the new row
   take all of those over. So the numbers come from sequences that only go up: each call raises its
   sequence to IN_USE, the highest number that the caller found still in use (the rows and every
   reference to them: MAN, PART, ALTDETAIL and ITEM for a code; SUPPLIER, MAN, MANSUB, PART and ITEM
   for an ID), and draws the next one. A number once handed out is never handed out again, even after everything
   that used it is gone.

   The raise and the draw are one increment of the sequence (never less than 1), so two users
   drawing at once only leave a gap, never a repeat; a number drawn and not used is a gap as well.
   A database without these procedures (made before them) numbers from IN_USE alone; this file may
   be applied to it as it stands. */

CREATE SEQUENCE GEN_MAN_CODE;
CREATE SEQUENCE GEN_SUPPLIER_ID;

SET TERM ^ ;

CREATE PROCEDURE SPGET_NEXT_MAN_CODE (IN_USE INTEGER)
RETURNS (CODE INTEGER)
AS
BEGIN
  CODE = GEN_ID(GEN_MAN_CODE, MAXVALUE(COALESCE(IN_USE, 0) - GEN_ID(GEN_MAN_CODE, 0), 0) + 1);
END^

CREATE PROCEDURE SPGET_NEXT_SUPPLIER_ID (IN_USE INTEGER)
RETURNS (ID INTEGER)
AS
BEGIN
  ID = GEN_ID(GEN_SUPPLIER_ID, MAXVALUE(COALESCE(IN_USE, 0) - GEN_ID(GEN_SUPPLIER_ID, 0), 0) + 1);
END^

SET TERM ; ^

GRANT EXECUTE ON PROCEDURE SPGET_NEXT_MAN_CODE TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE SPGET_NEXT_SUPPLIER_ID TO SUPERVISOR, ESTIMATOR;
GRANT USAGE ON SEQUENCE GEN_MAN_CODE TO SUPERVISOR, ESTIMATOR;
GRANT USAGE ON SEQUENCE GEN_SUPPLIER_ID TO SUPERVISOR, ESTIMATOR;
