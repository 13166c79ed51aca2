/* Procedures of the catalogue pages.

   SPCOPYASSEMBLY copies an assembly under a new name: a new ASS row named NEWNAME (its ID from the
   ID trigger) with a copy of every ASSDETAIL line of OLDID, quantities and times included. An
   assembly that does not exist, a missing name or a name already in use (the same text, as the
   name key compares it) is refused with ASSEMBLY_ERROR, and then nothing is created: the whole
   call is undone with the error. NEWID answers the new assembly's ID so that the caller can make
   exactly that row current. */

CREATE EXCEPTION ASSEMBLY_ERROR 'The assembly cannot be copied.';

SET TERM ^ ;

CREATE PROCEDURE SPCOPYASSEMBLY (OLDID INTEGER, NEWNAME VARCHAR(50))
RETURNS (NEWID INTEGER)
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM ASS WHERE ID = :OLDID)) THEN
    EXCEPTION ASSEMBLY_ERROR 'Assembly ' || COALESCE(OLDID, '(none)') || ' does not exist: there is nothing to copy.';
  IF (NEWNAME IS NULL) THEN
    EXCEPTION ASSEMBLY_ERROR 'The copy of an assembly needs a name.';
  IF (EXISTS (SELECT 1 FROM ASS WHERE NAME = :NEWNAME)) THEN
    EXCEPTION ASSEMBLY_ERROR 'An assembly named "' || NEWNAME || '" already exists.';

  INSERT INTO ASS (NAME) VALUES (:NEWNAME) RETURNING ID INTO :NEWID;
  INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE)
    SELECT :NEWID, UN, QTY, FIT, COM, MAINT, AVAILABLE
      FROM ASSDETAIL
     WHERE ASSID = :OLDID;
END^

SET TERM ; ^

/* Both roles copy assemblies (ESTIMATOR may add assemblies and their lines). */
GRANT EXECUTE ON PROCEDURE SPCOPYASSEMBLY TO SUPERVISOR, ESTIMATOR;
GRANT USAGE ON EXCEPTION ASSEMBLY_ERROR TO SUPERVISOR, ESTIMATOR;
