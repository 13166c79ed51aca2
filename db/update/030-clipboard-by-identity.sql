/* The clipboard names its lines by what they are (docs/pricing-model.md §13, §17).

   A user's clipboard row names the copied line by its identity, ITEM.ID_NO, which no move of a
   section, no insert at the cursor and no edit changes. Its SECTION_NO and SUBSECTION_NO say
   where the line stood when it was copied, and nothing looks a line up by them: a paste and the
   clipboard dialog find the line by its ID_NO, wherever a colleague's Re-order has taken it since.
   So a section move and a section delete no longer rewrite the clipboard rows of every user who
   copied lines of the estimate: a colleague's section write and a user's copy touch no row in
   common, and neither fails on the other ("cannot update erased record", an update conflict), nor
   does a copy that commits just after a move leave rows that a paste cannot find. A copy and a
   paste still take the estimate's lock, so that they are ordered with the section writes.

   Re-runnable: the procedures are replaced. Clipboard rows stored before this script name their
   lines by ID_NO already and paste as they are, wherever their section numbers point. */

SET TERM ^ ;

/* Section FROM_POS takes number TO_POS; those between shift one place towards FROM_POS. All that
   carries a section number follows its section; the numbers in the range are only permuted, so
   a number that no section has (a cost left from an old section) stays without one. Keyed rows
   pass through negative numbers, which no section has, because the keys are checked row by row.
   The users' clipboards are left as they are: they name their lines by identity. */
CREATE OR ALTER PROCEDURE MOVE_SECTION (ESTIMATE VARCHAR(10), FROM_POS INTEGER, TO_POS INTEGER)
AS
DECLARE LO INTEGER;
DECLARE HI INTEGER;
DECLARE STEP INTEGER;
BEGIN
  EXECUTE PROCEDURE ESTIMATE_LOCK(:ESTIMATE);
  EXECUTE PROCEDURE SECTION_REQUIRE(:ESTIMATE, :FROM_POS);
  EXECUTE PROCEDURE SECTION_REQUIRE(:ESTIMATE, :TO_POS);
  IF (FROM_POS = TO_POS) THEN
    EXIT;
  LO = MINVALUE(FROM_POS, TO_POS);
  HI = MAXVALUE(FROM_POS, TO_POS);
  STEP = IIF(FROM_POS < TO_POS, -1, 1);

  UPDATE SECTIONMARKUP SET SECTIONNO = -1 - IIF(SECTIONNO = :FROM_POS, :TO_POS, SECTIONNO + :STEP)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN :LO AND :HI;
  UPDATE SECTIONMARKUP SET SECTIONNO = -1 - SECTIONNO
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN -1 - :HI AND -1 - :LO;
  UPDATE SUBSECTION SET SECTIONNO = -1 - IIF(SECTIONNO = :FROM_POS, :TO_POS, SECTIONNO + :STEP)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN :LO AND :HI;
  UPDATE SUBSECTION SET SECTIONNO = -1 - SECTIONNO
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN -1 - :HI AND -1 - :LO;
  UPDATE ITEM SET SECTIONNO = -1 - IIF(SECTIONNO = :FROM_POS, :TO_POS, SECTIONNO + :STEP)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN :LO AND :HI;
  UPDATE ITEM SET SECTIONNO = -1 - SECTIONNO
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN -1 - :HI AND -1 - :LO;

  UPDATE PRELIM SET SECTIONNO = IIF(SECTIONNO = :FROM_POS, :TO_POS, SECTIONNO + :STEP)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN :LO AND :HI;
  UPDATE PSUM SET SECTIONNO = IIF(SECTIONNO = :FROM_POS, :TO_POS, SECTIONNO + :STEP)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN :LO AND :HI;
  UPDATE ATTACHMENT SET SECTIONNO = IIF(SECTIONNO = :FROM_POS, :TO_POS, SECTIONNO + :STEP)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO BETWEEN :LO AND :HI;

  /* The remainder of a spread cost goes to the last section, which may now be another one. */
  EXECUTE PROCEDURE SET_TOTALS(:ESTIMATE);
END^

/* A section with everything that belongs to it. Its dispersed and non-dispersed costs go too:
   left behind they would count as costs of the whole estimate and pass to the next section given
   the same number. Its data sheets stay with the estimate. A user's clipboard rows of its lines
   stay too and find nothing from now on, like those of a line deleted on its own. */
CREATE OR ALTER PROCEDURE SECTION_DELETE (ESTIMATE VARCHAR(10), SECTIONNO INTEGER)
AS
BEGIN
  EXECUTE PROCEDURE ESTIMATE_LOCK(:ESTIMATE);
  EXECUTE PROCEDURE SECTION_REQUIRE(:ESTIMATE, :SECTIONNO);
  DELETE FROM ITEM WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  DELETE FROM SUBSECTION WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  DELETE FROM PRELIM WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  DELETE FROM PSUM WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  UPDATE ATTACHMENT SET SECTIONNO = 0 WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  DELETE FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  EXECUTE PROCEDURE SET_TOTALS(:ESTIMATE);
END^

/* One clipboard row for USERID per line of the section (or of one sub-section), text lines too, in
   the order of the costing list. The caller empties the clipboard first. The estimate's lock is
   taken first, so that the section is copied as one state, never between a colleague's write and
   its commit. */
CREATE OR ALTER PROCEDURE CLIPBOARD_COPY_SECTION (USERID VARCHAR(30), ESTIMATE VARCHAR(10),
    SECTIONNO INTEGER, SUBSECTIONNO INTEGER)
AS
DECLARE SS INTEGER;
DECLARE ID_NO INTEGER;
DECLARE GROUPID INTEGER;
DECLARE QTY NUMERIC(18,4);
DECLARE BILLQTY NUMERIC(18,4);
BEGIN
  EXECUTE PROCEDURE ESTIMATE_LOCK(:ESTIMATE);
  EXECUTE PROCEDURE SECTION_REQUIRE(:ESTIMATE, :SECTIONNO);
  IF (COALESCE(TRIM(USERID), '') = '') THEN
    EXCEPTION SECTION_ERROR 'No user was given whose clipboard is to take the section.';
  FOR SELECT SUBSECTIONNO, ID_NO, GROUPID, CLIPBOARD_QTY(QTY, BILLQTY), BILLQTY
        FROM ITEM
       WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO
         AND (COALESCE(:SUBSECTIONNO, 0) = 0 OR SUBSECTIONNO = :SUBSECTIONNO)
       ORDER BY INDEXID
        INTO :SS, :ID_NO, :GROUPID, :QTY, :BILLQTY
  DO
    INSERT INTO CLIPBOARD (USERID, ESTIMATE, SECTION_NO, SUBSECTION_NO, ID_NO, GROUPID, SELECTED,
        QTY, BILLQTY)
    VALUES (:USERID, :ESTIMATE, :SECTIONNO, :SS, :ID_NO, :GROUPID, 'Y', :QTY, :BILLQTY);
END^

/* Copies of USERID's selected clipboard lines whose item still exists (the lines the clipboard
   dialog shows, in its order), each found by its identity (ID_NO) wherever moves have taken it
   since the copy, go into the section: appended after the estimate's last line
   (CURSORID 0) or before the line whose ID_NO is CURSORID. The section's stored quantity and time
   adjustments apply, not the caller's copies of them (SECTIONQTY, FITADJ, COMADJ, MAINTADJ are
   not used), so that the lines agree with their section. The running totals are kept once per
   material and labour type pair, or per line where a sub-section row rounds its fit cost per
   line; nothing is recalculated, so a line costs the same however large the estimate is. */
CREATE OR ALTER PROCEDURE CLIPBOARD_PASTE (USERID VARCHAR(30), ESTIMATE VARCHAR(10), SECTIONNO INTEGER,
    SUBSECTIONNO INTEGER, SECTIONQTY INTEGER, SUBSECTIONQTY INTEGER, CURSORID INTEGER,
    FITADJ NUMERIC(18,4), COMADJ NUMERIC(18,4), MAINTADJ NUMERIC(18,4), USEORIGINALFIT INTEGER)
RETURNS (LINES INTEGER)
AS
DECLARE SQ INTEGER;
DECLARE SUBQ INTEGER;
DECLARE PER_LINE SMALLINT = 0;
DECLARE FA NUMERIC(18,4);
DECLARE CA NUMERIC(18,4);
DECLARE MA NUMERIC(18,4);
DECLARE FIRST_INDEX INTEGER;
DECLARE GROUPS INTEGER;
DECLARE GROUP_BASE INTEGER;
DECLARE POS INTEGER;
DECLARE SOURCE_ID INTEGER;
DECLARE NEW_QTY NUMERIC(18,4);
DECLARE GROUP_RANK INTEGER;
DECLARE ORG_FIT NUMERIC(18,4);
BEGIN
  EXECUTE PROCEDURE ESTIMATE_LOCK(:ESTIMATE);
  LINES = 0;
  EXECUTE PROCEDURE SECTION_REQUIRE(:ESTIMATE, :SECTIONNO);
  SUBSECTIONNO = COALESCE(SUBSECTIONNO, 0);
  IF (COALESCE(CURSORID, 0) <> 0 AND NOT EXISTS (
        SELECT 1 FROM ITEM WHERE ESTIMATE = :ESTIMATE AND ID_NO = :CURSORID)) THEN
    EXCEPTION SECTION_ERROR 'The line to paste before (' || CURSORID || ') is no longer in estimate '
      || ESTIMATE || ': read the costing list again and paste once more.';
  SELECT SECTIONQTY, FITADJ, COMADJ, MAINTADJ FROM SECTIONMARKUP
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO
    INTO :SQ, :FA, :CA, :MA;
  SUBQ = COALESCE(SUBSECTIONQTY, 1);
  SELECT QTY, 1 FROM SUBSECTION
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO AND SUBSECTIONNO = :SUBSECTIONNO
    INTO :SUBQ, :PER_LINE;

  SELECT COUNT(*), COUNT(DISTINCT IIF(I.GROUPID > 0, I.ESTIMATE || '/' || I.GROUPID, NULL))
    FROM CLIPBOARD C
    JOIN ITEM I ON I.ID_NO = C.ID_NO AND I.ESTIMATE = C.ESTIMATE
   WHERE C.USERID = :USERID AND C.SELECTED = 'Y'
    INTO :LINES, :GROUPS;
  IF (LINES = 0) THEN
    EXIT;
  /* One new group number per group of the paste: the first here, the others the ones after it
     (GET_NEXT_ITEM_GROUPID then finds them among the items). */
  IF (GROUPS > 0) THEN
    EXECUTE PROCEDURE GET_NEXT_ITEM_GROUPID(:ESTIMATE) RETURNING_VALUES :GROUP_BASE;
  IF (COALESCE(CURSORID, 0) = 0) THEN
    EXECUTE PROCEDURE SPGET_NEXT_ITEMINDEXID(:ESTIMATE) RETURNING_VALUES :FIRST_INDEX;
  ELSE
  BEGIN
    SELECT INDEXID FROM ITEM WHERE ESTIMATE = :ESTIMATE AND ID_NO = :CURSORID INTO :FIRST_INDEX;
    EXECUTE PROCEDURE SPINC_ITEM_INDEXID(:ESTIMATE, :FIRST_INDEX, :LINES);
  END

  /* The lines in one pass over the clipboard: each group's first line is found by a window over
     the lines, not by a join to the groups, which the engine would evaluate again for every line
     and so make a paste take time with the square of its lines. */
  FOR WITH PICKED AS (
        SELECT ROW_NUMBER() OVER (ORDER BY C.SUBSECTION_NO, C.INDEXID) AS ORD,
               C.QTY AS CLIP_QTY, C.BILLQTY AS CLIP_BILLQTY,
               I.ID_NO, I.ESTIMATE AS SOURCE_ESTIMATE, I.GROUPID, I.UN, I.ORGFIT,
               I.QTY AS ITEM_QTY, I.BILLQTY AS ITEM_BILLQTY
          FROM CLIPBOARD C
          JOIN ITEM I ON I.ID_NO = C.ID_NO AND I.ESTIMATE = C.ESTIMATE
         WHERE C.USERID = :USERID AND C.SELECTED = 'Y'),
      GROUP_FIRSTS AS (
        SELECT L.*, IIF(L.GROUPID > 0, MIN(L.ORD) OVER (PARTITION BY L.SOURCE_ESTIMATE, L.GROUPID),
                        NULL) AS GROUP_FIRST
          FROM PICKED L)
      SELECT L.ORD, L.ID_NO,
             /* The item's own quantity while the clipboard row holds what the copy stored;
                otherwise what the user typed there, per unit of the group. */
             IIF(L.CLIP_QTY IS NOT DISTINCT FROM CLIPBOARD_QTY(L.ITEM_QTY, L.ITEM_BILLQTY)
                 AND L.CLIP_BILLQTY IS NOT DISTINCT FROM L.ITEM_BILLQTY,
                 L.ITEM_QTY,
                 IIF(L.CLIP_BILLQTY > 0, MONEY_MUL(L.CLIP_QTY, L.CLIP_BILLQTY), L.CLIP_QTY)),
             /* Groups numbered in the order their first lines are pasted. */
             DENSE_RANK() OVER (ORDER BY L.GROUP_FIRST NULLS LAST),
             IIF(:USEORIGINALFIT = 1 OR P.UN IS NULL, L.ORGFIT, COALESCE(P.FIT1, 0))
        FROM GROUP_FIRSTS L
        LEFT JOIN PART P ON P.UN = L.UN
       ORDER BY L.ORD
        INTO :POS, :SOURCE_ID, :NEW_QTY, :GROUP_RANK, :ORG_FIT
  DO
    INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN,
        MAN, RANGE, CAT, MANDESC, DESCRIPTION, ITEM_TYPE, SUPPLIER, QTY, TRADECARTON, TRADESPLITPK,
        ACTUALTRADE, DISC, COSTCARTON, COSTSPLITPK, ACTUALCOST, CARTONSPLIT, FIT, COMTIME,
        MAINTTIME, ORGFIT, ORGCOMTIME, ORGMAINTTIME, MATTYPE, LABTYPE, FIX, TOM, MAINTAINED,
        GROUPID, BILLID, BILLNAME, BILLQTY)
    SELECT :ESTIMATE, :SECTIONNO, :SUBSECTIONNO, :FIRST_INDEX + :POS - 1, :SQ, :SUBQ, UN,
           MAN, RANGE, CAT, MANDESC, DESCRIPTION, ITEM_TYPE, SUPPLIER, :NEW_QTY, TRADECARTON,
           TRADESPLITPK, ACTUALTRADE, DISC, COSTCARTON, COSTSPLITPK, ACTUALCOST, CARTONSPLIT,
           SECTION_ADJUSTED_TIME(:ORG_FIT, FIT, :FA),
           SECTION_ADJUSTED_TIME(ORGCOMTIME, COMTIME, :CA),
           SECTION_ADJUSTED_TIME(ORGMAINTTIME, MAINTTIME, :MA),
           :ORG_FIT, ORGCOMTIME, ORGMAINTTIME, MATTYPE, LABTYPE, FIX, TOM, MAINTAINED,
           IIF(GROUPID > 0, :GROUP_BASE + :GROUP_RANK - 1, GROUPID), BILLID, BILLNAME, BILLQTY
      FROM ITEM
     WHERE ID_NO = :SOURCE_ID;

  EXECUTE PROCEDURE SECTION_ADD_TO_TOTALS(:ESTIMATE, :SECTIONNO, :FIRST_INDEX,
    :FIRST_INDEX + :LINES - 1, :PER_LINE);
END^

SET TERM ; ^

GRANT EXECUTE ON PROCEDURE MOVE_SECTION TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE SECTION_DELETE TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE CLIPBOARD_COPY_SECTION TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE CLIPBOARD_PASTE TO SUPERVISOR, ESTIMATOR;

/* The program of this schema finds clipboard lines by their identity only: its start-up check asks
   for version 28, so a database whose section writes still rewrite the clipboards is told to need
   updating. */
UPDATE OR INSERT INTO SQLVER (VER_ID) VALUES (28) MATCHING (VER_ID);
