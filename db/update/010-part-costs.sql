/* A part's costs, which the parts searches show beside its trade prices: each trade price less the
   part's default estimating discount, R(price x (100 - PDISC) / 100) rounded once half to even
   (docs/pricing-model.md §1); CARTONCOST follows the carton price NET2, SPLITCARTONCOST the split
   pack price NET1; no price, no cost. A missing discount is 0.

   This is the rule's one definition for what is stored: the trigger figures both costs on every
   write of a part, whoever makes it (New Part, Edit Part, the global update, a script), so no writer
   sets them and no price change leaves them behind. The program shows a part it has just written
   without reading it back and figures the same costs for that (src/shared/PartCost.h);
   tests/db/test_part_cost.cpp holds the two to the same figures, halves and large values included.

   Re-runnable: applied again to an existing database, it replaces the function and the trigger and
   corrects every cost written before them. */

SET TERM ^ ;

CREATE OR ALTER FUNCTION PART_COST (TRADE NUMERIC(18,4), DISCOUNT NUMERIC(18,4))
RETURNS NUMERIC(18,4) DETERMINISTIC
AS
BEGIN
  IF (TRADE IS NULL) THEN
    RETURN NULL;
  RETURN MONEY_MULDIV(TRADE, 100 - COALESCE(DISCOUNT, 0), 100);
END^

CREATE OR ALTER TRIGGER PART_COSTS FOR PART
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.CARTONCOST = PART_COST(NEW.NET2, NEW.PDISC);
  NEW.SPLITCARTONCOST = PART_COST(NEW.NET1, NEW.PDISC);
END^

SET TERM ; ^

GRANT EXECUTE ON FUNCTION PART_COST TO SUPERVISOR, ESTIMATOR;

/* Costs stored before the rule, or by a price change that did not follow it. Only parts whose costs
   differ are written. */
UPDATE PART
SET CARTONCOST = PART_COST(NET2, PDISC), SPLITCARTONCOST = PART_COST(NET1, PDISC)
WHERE CARTONCOST IS DISTINCT FROM PART_COST(NET2, PDISC)
   OR SPLITCARTONCOST IS DISTINCT FROM PART_COST(NET1, PDISC);
