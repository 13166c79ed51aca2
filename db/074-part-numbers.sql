/* Numbers of the parts that the program creates (keys "SP" followed by the number).

   SPGET_NEXT_PART_UN proposes a number from the sequence GEN_PART_UN, so two users adding parts
   at the same time never wait for each other nor draw the same number, and an add that is rolled
   back only leaves a gap. DEFAULTS.UN is the floor: the program raises it past the keys that it
   finds taken, and the sequence is brought up to it before the next number is drawn. The
   procedure writes no row. */

CREATE SEQUENCE GEN_PART_UN;

SET TERM ^ ;

CREATE PROCEDURE SPGET_NEXT_PART_UN
RETURNS (UN INTEGER)
AS
DECLARE FLOOR_UN BIGINT;
DECLARE LAST_DRAWN BIGINT;
DECLARE RAISED BIGINT;
BEGIN
  SELECT FIRST 1 UN FROM DEFAULTS INTO :FLOOR_UN;
  LAST_DRAWN = GEN_ID(GEN_PART_UN, 0);
  /* Raised by the difference: two users raising at once only leave a gap, never a repeat. */
  IF (LAST_DRAWN < FLOOR_UN - 1) THEN
    RAISED = GEN_ID(GEN_PART_UN, FLOOR_UN - 1 - LAST_DRAWN);
  UN = GEN_ID(GEN_PART_UN, 1);
END^

SET TERM ; ^

GRANT EXECUTE ON PROCEDURE SPGET_NEXT_PART_UN TO SUPERVISOR, ESTIMATOR;
GRANT USAGE ON SEQUENCE GEN_PART_UN TO SUPERVISOR, ESTIMATOR;
