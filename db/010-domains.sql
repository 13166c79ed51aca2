/* Domains shared by every table of the estimating database.

   Money, quantities and item times are exact decimals with four places. Columns that the program
   leaves out of its inserts default to 0 so that a total never starts out null; the running totals
   that the database maintains itself are also NOT NULL, so that a sum can never silently turn
   into null. Catalogue and assembly times carry three places, labour rates and discounts two. */

CREATE DOMAIN D_ESTIMATE AS VARCHAR(10);
CREATE DOMAIN D_USERID AS VARCHAR(30);

CREATE DOMAIN D_MONEY AS NUMERIC(18,4) DEFAULT 0;
CREATE DOMAIN D_TOTAL AS NUMERIC(18,4) DEFAULT 0 NOT NULL;
CREATE DOMAIN D_QTY4 AS NUMERIC(9,4) DEFAULT 0;
CREATE DOMAIN D_TIME3 AS NUMERIC(9,3) DEFAULT 0;
CREATE DOMAIN D_RATE AS NUMERIC(9,2) DEFAULT 0;
CREATE DOMAIN D_PERCENT4 AS NUMERIC(9,4) DEFAULT 0;

/* 0 or 1 flags; the program writes both, nothing else. */
CREATE DOMAIN D_FLAG AS SMALLINT DEFAULT 0;

CREATE DOMAIN D_MEMO AS BLOB SUB_TYPE TEXT;
