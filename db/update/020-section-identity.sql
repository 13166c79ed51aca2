/* A section's identity (docs/pricing-model.md §13, §17).

   A section's number is its place in the estimate: a move (MOVE_SECTION) renumbers the sections
   between its old and new place, and a section added after the highest takes the number of one
   deleted at the end. A write made from a list read before such a change, if it named the section
   by its number, would reach whatever section stands at that number now (delete another section
   with its lines, give a quantity to another one). So every section row carries SECTIONID, given
   once from GEN_SECTION_ID when the row is inserted and never changed: a move renumbers the row
   and keeps it, COPY_ESTIMATE copies it with the row (so it is unique within an estimate, not
   across estimates). Every write the editor makes to a section the user chose from a list carries
   the identity read with the list, and SECTION_BY_ID finds the section by it in the write's own
   transaction, after the estimate's lock, so nothing can renumber it before the write commits.

   Re-runnable: the column, the sequence and the index are made only where they are missing, the
   trigger and the procedures are replaced, and rows without an identity (every section of a
   database made before this script) are given one. Applied again it changes nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'SECTIONMARKUP' AND RDB$FIELD_NAME = 'SECTIONID')) THEN
    EXECUTE STATEMENT 'ALTER TABLE SECTIONMARKUP ADD SECTIONID INTEGER';
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_SECTION_ID')) THEN
    EXECUTE STATEMENT 'CREATE SEQUENCE GEN_SECTION_ID';
END^

/* Whoever inserts a section row (SPSECTION_INSERT, a new estimate's row 0, a script) leaves the
   identity to the database; a copy of an estimate passes the original's and keeps it. */
CREATE OR ALTER TRIGGER SECTIONMARKUP_BI_SECTIONID FOR SECTIONMARKUP
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.SECTIONID IS NULL) THEN
    NEW.SECTIONID = NEXT VALUE FOR GEN_SECTION_ID;
END^

SET TERM ; ^

/* Sections stored before the identity existed. */
UPDATE SECTIONMARKUP SET SECTIONID = NEXT VALUE FOR GEN_SECTION_ID WHERE SECTIONID IS NULL;

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UX_SECTIONMARKUP_SECTIONID')) THEN
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX UX_SECTIONMARKUP_SECTIONID ON SECTIONMARKUP (ESTIMATE, SECTIONID)';
END^

/* The section of ESTIMATE whose identity is SECTIONID, as stored now: its number, its quantity and
   its time adjustments. The estimate's lock is taken first (ESTIMATE_LOCK, which costs nothing when
   the transaction holds it already), so the number returned stays the section's until the caller's
   transaction ends: a write that follows in the same transaction reaches the section that was
   read. SECTIONNO is NULL when the estimate has no section of that identity (another user deleted
   it): the caller refuses the write in words. Row 0, " ALL SECTIONS", is found like any other. */
CREATE OR ALTER PROCEDURE SECTION_BY_ID (ESTIMATE VARCHAR(10), SECTIONID INTEGER)
RETURNS (SECTIONNO INTEGER, SECTIONQTY INTEGER, FITADJ NUMERIC(18,4), COMADJ NUMERIC(18,4),
    MAINTADJ NUMERIC(18,4))
AS
BEGIN
  EXECUTE PROCEDURE ESTIMATE_LOCK(:ESTIMATE);
  SELECT SECTIONNO, SECTIONQTY, FITADJ, COMADJ, MAINTADJ FROM SECTIONMARKUP
   WHERE ESTIMATE = :ESTIMATE AND SECTIONID = :SECTIONID
    INTO :SECTIONNO, :SECTIONQTY, :FITADJ, :COMADJ, :MAINTADJ;
END^

/* Name, completed flag and quantity of a section, as a user edits them from what was read:
   ORGNAME, ORGQTY and ORGCOMPLETED are the values the caller showed (left out, or NULL, they stand
   for what is stored). Only what the caller changed is written, and only while the section still
   holds what the caller read in it: a section another user changed since is refused, so that one
   user's edit never undoes another's (a rename from an older read does not put back an old
   quantity, nor a new quantity an old name). A name that is not there (NULL) is the empty name a
   dialog shows for it: the two are never told apart, so such a section can be renamed, and an
   empty name typed over it changes nothing. */
CREATE OR ALTER PROCEDURE SPSECTION_EDIT (ESTIMATE VARCHAR(10), SECTIONNO INTEGER, NEWNAME VARCHAR(50),
    NEWQTY INTEGER, ORGQTY INTEGER, COMPLETED INTEGER, USESUBSECTIONS INTEGER,
    ORGNAME VARCHAR(50) = NULL, ORGCOMPLETED INTEGER = NULL)
AS
DECLARE OLDNAME VARCHAR(50);
DECLARE OLDQTY INTEGER;
DECLARE OLDCOMPLETED INTEGER;
DECLARE RENAMED SMALLINT;
BEGIN
  EXECUTE PROCEDURE ESTIMATE_LOCK(:ESTIMATE);
  EXECUTE PROCEDURE SECTION_REQUIRE(:ESTIMATE, :SECTIONNO);
  EXECUTE PROCEDURE SECTION_REQUIRE_QTY(:NEWQTY);
  SELECT SECTIONNAME, SECTIONQTY, COALESCE(COMPLETED, 0) FROM SECTIONMARKUP
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO
    INTO :OLDNAME, :OLDQTY, :OLDCOMPLETED;
  COMPLETED = IIF(COMPLETED = 1, 1, 0);
  IF (ORGNAME IS NULL) THEN
    ORGNAME = OLDNAME;
  ORGQTY = COALESCE(ORGQTY, OLDQTY);
  ORGCOMPLETED = IIF(ORGCOMPLETED IS NULL, OLDCOMPLETED, IIF(ORGCOMPLETED = 1, 1, 0));
  RENAMED = IIF(COALESCE(NEWNAME, '') IS DISTINCT FROM COALESCE(ORGNAME, ''), 1, 0);
  IF ((RENAMED = 1 AND COALESCE(OLDNAME, '') IS DISTINCT FROM COALESCE(ORGNAME, ''))
      OR (NEWQTY IS DISTINCT FROM ORGQTY AND OLDQTY IS DISTINCT FROM ORGQTY)
      OR (COMPLETED IS DISTINCT FROM ORGCOMPLETED AND OLDCOMPLETED IS DISTINCT FROM ORGCOMPLETED)) THEN
    EXCEPTION SECTION_ERROR 'Section ' || SECTIONNO || ' was changed by another user after it was read, '
      || 'so this change was not saved. Make it again on the section as it is now.';
  UPDATE SECTIONMARKUP
     SET SECTIONNAME = IIF(:RENAMED = 1, :NEWNAME, SECTIONNAME),
         SECTIONQTY = IIF(:NEWQTY IS DISTINCT FROM :ORGQTY, :NEWQTY, SECTIONQTY),
         COMPLETED = IIF(:COMPLETED IS DISTINCT FROM :ORGCOMPLETED, :COMPLETED, COMPLETED),
         USESUBSECTIONS = IIF(:USESUBSECTIONS = 1, 1, 0)
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO;
  IF (NEWQTY IS DISTINCT FROM ORGQTY) THEN
    EXECUTE PROCEDURE SECTION_RESUM(:ESTIMATE, :SECTIONNO);
END^

SET TERM ; ^

GRANT USAGE ON SEQUENCE GEN_SECTION_ID TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE SECTION_BY_ID TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE SPSECTION_EDIT TO SUPERVISOR, ESTIMATOR;

/* The program of this schema reads SECTIONID: its start-up check asks for version 27, so a database
   not yet brought up to date is told to need updating instead of failing at the first list that reads
   a section. */
UPDATE OR INSERT INTO SQLVER (VER_ID) VALUES (27) MATCHING (VER_ID);
