/* Room for a section row to grow into (docs/pricing-model.md §13).

   A section row without items holds its settings and zeros, which the engine stores compressed in
   a few hundred bytes; its first items fill in about a hundred figures and the stored row more
   than doubles. Grown in place on a full page it is split over two pages, and its old versions
   move to further pages: from then on every update of the row (an item write updates every section
   row while a dispersed cost of the whole estimate is spread) writes several pages, each one a
   synchronous write with forced writes on. So a row without figures carries SPACE_RESERVE, bytes
   that do not compress, and the update that gives the row its figures empties it in the same
   statement: the figures take the reserve's place on the row's own page.

   SPACE_RESERVE follows from the row's figures alone (filled exactly when the figures of §4 are all
   0), so two rows with the same figures are the same row whichever way they were written: the
   running totals, RECALC_ESTIMATE and a copy of the estimate agree on it as on every figure. Rows
   of an existing database are left as they are until they are next written. */

ALTER TABLE SECTIONMARKUP ADD SPACE_RESERVE VARCHAR(500) CHARACTER SET NONE DEFAULT '' NOT NULL;

SET TERM ^ ;

CREATE TRIGGER SECTIONMARKUP_SPACE_RESERVE FOR SECTIONMARKUP
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.TRADE = 0 AND NEW.COST = 0 AND NEW.FITTIME = 0 AND NEW.COMTIME = 0
      AND NEW.MAINTTIME = 0 AND NEW.TOTALMATTRADE = 0 AND NEW.TOTALMATCOST = 0
      AND NEW.TOTALFITTIME = 0 AND NEW.TOTALCOMTIME = 0 AND NEW.TOTALMAINTTIME = 0) THEN
    /* Alternating bytes: runs of equal bytes would be compressed away. */
    NEW.SPACE_RESERVE = LPAD('', 500, '01');
  ELSE
    NEW.SPACE_RESERVE = '';
END^

SET TERM ; ^
