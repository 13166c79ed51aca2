/* Report work tables: the consolidated material list, unit and group rates, section and
   sub-section rates, and the invoice number (docs/pricing-model.md §15).

   The work tables are global temporary tables: what a procedure writes belongs to the caller's
   attachment. Every procedure removes what the same user left for the same estimate in the tables
   it fills before writing them again, in the caller's transaction. The amounts come from the
   stored figures of SECTIONMARKUP and PRELIM, in whole cents, and are shared over the items by
   cumulative rounding, so that every printed line, section and estimate total adds up exactly.

   Internal steps:
     REPORT_RATE             EXT per unit of a quantity, 0 for a quantity of 0, none without one;
     REPORT_SECTION_AMOUNTS  the four amounts of each section, in cents;
     REPORT_SECTION_RATES    R_SECTION of an estimate for a user;
     REPORT_ITEM_WEIGHTS     (a view) every item with the weights of the sharing;
     REPORT_UNIT_ROWS        the unit-rate row of every item, from R_SECTION's amounts. */

CREATE EXCEPTION REPORT_ERROR 'The report data cannot be prepared.';

SET TERM ^ ;

CREATE FUNCTION REPORT_RATE (EXT NUMERIC(18,4), QTY NUMERIC(18,4))
RETURNS NUMERIC(18,4) DETERMINISTIC
AS
BEGIN
  /* An amount without a quantity (a section's own amount) has no rate, as a text line has none. */
  IF (EXT IS NULL OR QTY IS NULL) THEN
    RETURN NULL;
  IF (QTY = 0) THEN
    RETURN 0;
  RETURN MONEY_MULDIV(EXT, 1, QTY);
END^

/* The price of each section without its non-dispersed sums, cut into material, labour,
   commissioning and maintenance, in whole cents.
   Exact amounts: material is its sell, the dispersed costs spread over material (worked out as
   the spread step does, from PRELIM and the sections' bases) and the additional percentage of
   both; labour the rest of GROSSMATLABSELL; commissioning and maintenance the differences of the
   gross sells. Cents: the amounts are laid end to end over the estimate, section by section in
   the order M, L, C, R, and each takes the cents between the rounded running sums before and
   after it, so every sum of whole amounts is its exact sum rounded. The last amount of the last
   priced section also takes the difference to the estimate's total, its rounded price less its
   rounded non-dispersed sums, so that those two printed figures add up to the rounded price. */
CREATE PROCEDURE REPORT_SECTION_AMOUNTS (ESTIMATE VARCHAR(10))
RETURNS (SECTIONNO INTEGER, SECTION_NAME VARCHAR(50), SECTIONQTY INTEGER,
         A_M NUMERIC(18,4), A_L NUMERIC(18,4), A_C NUMERIC(18,4), A_R NUMERIC(18,4))
AS
DECLARE SECTIONS INTEGER;
DECLARE LAST_ANY INTEGER; DECLARE LAST_M INTEGER; DECLARE LAST_A INTEGER;
DECLARE LAST_PRICED INTEGER;
DECLARE W_M NUMERIC(18,4); DECLARE W_A NUMERIC(18,4);
DECLARE P_M NUMERIC(18,4); DECLARE P_A NUMERIC(18,4);
DECLARE GIVEN_M NUMERIC(18,4) = 0; DECLARE GIVEN_A NUMERIC(18,4) = 0;
DECLARE SHARE NUMERIC(18,4);
DECLARE B_L NUMERIC(18,4); DECLARE B_M NUMERIC(18,4);
DECLARE B_C NUMERIC(18,4); DECLARE B_R NUMERIC(18,4);
DECLARE D_M NUMERIC(18,4); DECLARE D_A NUMERIC(18,4);
DECLARE MATSELL NUMERIC(18,4);
DECLARE MCD NUMERIC(18,4);
DECLARE GROSS_ML NUMERIC(18,4);
DECLARE GROSS_MLC NUMERIC(18,4);
DECLARE PRICE NUMERIC(18,4);
DECLARE X_M NUMERIC(18,4);
DECLARE LAST_KIND CHAR(1);
DECLARE CUM NUMERIC(18,4) = 0;
DECLARE CUT NUMERIC(18,4) = 0;
DECLARE DELTA NUMERIC(18,4);
DECLARE REACHED SMALLINT = 0;
BEGIN
  /* What the spread shares the estimate's dispersed costs by: the sections' bases (a negative
     base counts as 0), the last section with a base, and the last section with any amount. */
  SELECT COUNT(*), MAX(SECTIONNO),
         COALESCE(SUM(MAXVALUE(TOTALMATCOST, 0)), 0),
         COALESCE(SUM(MAXVALUE(TOTALFITCOST, 0) + MAXVALUE(TOTALMATCOST, 0) + MAXVALUE(TOTALCOMCOST, 0)
                      + MAXVALUE(TOTALMAINTCOST, 0)), 0),
         MAX(IIF(TOTALMATCOST > 0, SECTIONNO, NULL)),
         MAX(IIF(TOTALFITCOST > 0 OR TOTALMATCOST > 0 OR TOTALCOMCOST > 0 OR TOTALMAINTCOST > 0,
                 SECTIONNO, NULL)),
         MAX(IIF(GROSSMATLABSELL <> 0 OR GROSSMATLABCOMSELL <> 0 OR GROSSSELLTOTAL <> PSUMS,
                 SECTIONNO, NULL)),
         COALESCE(SUM(GROSSSELLTOTAL - PSUMS), 0)
    FROM SECTIONMARKUP
   WHERE ESTIMATE = :ESTIMATE AND SECTIONNO <> 0
    INTO :SECTIONS, :LAST_ANY, :W_M, :W_A, :LAST_M, :LAST_A, :LAST_PRICED, :PRICE;
  SELECT ROUND(GROSSSELLTOTAL, 2) - ROUND(PSUMS, 2) - ROUND(:PRICE, 2)
    FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = 0
    INTO :DELTA;
  DELTA = COALESCE(DELTA, 0);

  /* The estimate's own dispersed costs over material and over all four kinds. */
  SELECT C_M, C_A FROM PRELIM_SPREAD_SUMS(:ESTIMATE, NULL) INTO :P_M, :P_A;

  FOR SELECT M.SECTIONNO, M.SECTIONNAME, M.SECTIONQTY, MAXVALUE(M.TOTALFITCOST, 0),
             MAXVALUE(M.TOTALMATCOST, 0), MAXVALUE(M.TOTALCOMCOST, 0), MAXVALUE(M.TOTALMAINTCOST, 0),
             M.TOTALMATSELL, M.MCD, M.GROSSMATLABSELL, M.GROSSMATLABCOMSELL,
             M.GROSSSELLTOTAL - M.PSUMS
        FROM SECTIONMARKUP M
       WHERE M.ESTIMATE = :ESTIMATE AND M.SECTIONNO <> 0
       ORDER BY M.SECTIONNO
        INTO :SECTIONNO, :SECTION_NAME, :SECTIONQTY, :B_L, :B_M, :B_C, :B_R, :MATSELL, :MCD,
             :GROSS_ML, :GROSS_MLC, :PRICE
  DO
  BEGIN
    SELECT C_M, C_A FROM PRELIM_SPREAD_SUMS(:ESTIMATE, :SECTIONNO) INTO :D_M, :D_A;
    /* The section's dispersed material: its own, its share of the estimate's, and the material
       part of what is spread over all four kinds, as the spread step shares them. */
    IF (P_M <> 0) THEN
    BEGIN
      SHARE = PRICING_SHARE(P_M, B_M, W_M, SECTIONS, GIVEN_M,
                            IIF(SECTIONNO = IIF(W_M > 0, LAST_M, LAST_ANY), 1, 0));
      GIVEN_M = GIVEN_M + SHARE; D_M = D_M + SHARE;
    END
    IF (P_A <> 0) THEN
    BEGIN
      SHARE = PRICING_SHARE(P_A, B_L + B_M + B_C + B_R, W_A, SECTIONS, GIVEN_A,
                            IIF(SECTIONNO = IIF(W_A > 0, LAST_A, LAST_ANY), 1, 0));
      GIVEN_A = GIVEN_A + SHARE; D_A = D_A + SHARE;
    END
    IF (D_A <> 0) THEN
      D_M = D_M + IIF(B_L > 0 OR B_C > 0 OR B_R > 0,
                      MONEY_MULDIV(D_A, B_M, B_L + B_M + B_C + B_R), D_A);

    X_M = MATSELL + D_M + MONEY_PERCENT(MATSELL + D_M, MCD);
    LAST_KIND = IIF(SECTIONNO = LAST_PRICED,
                    IIF(PRICE <> GROSS_MLC, 'R', IIF(GROSS_MLC <> GROSS_ML, 'C',
                        IIF(GROSS_ML <> X_M, 'L', 'M'))), '');

    CUM = CUM + X_M;
    REACHED = IIF(LAST_KIND = 'M', 1, REACHED);
    A_M = ROUND(CUM, 2) + REACHED * DELTA - CUT; CUT = CUT + A_M;
    CUM = CUM + GROSS_ML - X_M;
    REACHED = IIF(LAST_KIND = 'L', 1, REACHED);
    A_L = ROUND(CUM, 2) + REACHED * DELTA - CUT; CUT = CUT + A_L;
    CUM = CUM + GROSS_MLC - GROSS_ML;
    REACHED = IIF(LAST_KIND = 'C', 1, REACHED);
    A_C = ROUND(CUM, 2) + REACHED * DELTA - CUT; CUT = CUT + A_C;
    CUM = CUM + PRICE - GROSS_MLC;
    REACHED = IIF(LAST_KIND = 'R', 1, REACHED);
    A_R = ROUND(CUM, 2) + REACHED * DELTA - CUT; CUT = CUT + A_R;
    SUSPEND;
  END
END^

/* R_SECTION: each section's four amounts and their sum, the section's price without its
   non-dispersed sums (EXT_MAT_LAB_RATE); rates per copy of the section. */
CREATE PROCEDURE REPORT_SECTION_RATES (ESTIMATE VARCHAR(10), USERID VARCHAR(30))
AS
BEGIN
  DELETE FROM R_SECTION WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE;
  INSERT INTO R_SECTION (ESTIMATE, USERID, SECTIONNO, SECTION_NAME, SECTIONQTY,
                         MAT_RATE, LAB_RATE, COM_RATE, MAINT_RATE, MAT_LAB_RATE,
                         EXT_MAT_RATE, EXT_LAB_RATE, EXT_COM_RATE, EXT_MAINT_RATE, EXT_MAT_LAB_RATE)
  SELECT :ESTIMATE, :USERID, SECTIONNO, SECTION_NAME, SECTIONQTY,
         REPORT_RATE(A_M, SECTIONQTY), REPORT_RATE(A_L, SECTIONQTY), REPORT_RATE(A_C, SECTIONQTY),
         REPORT_RATE(A_R, SECTIONQTY), REPORT_RATE(A_M + A_L + A_C + A_R, SECTIONQTY),
         A_M, A_L, A_C, A_R, A_M + A_L + A_C + A_R
    FROM REPORT_SECTION_AMOUNTS(:ESTIMATE);
END^

SET TERM ; ^

/* Every item with the weights by which its section's amounts are shared: the line's marked-up
   cost of each kind for all its copies, to four places, as whole ten-thousandths (a negative cost
   counts as 0; a text line weighs nothing). Written out rather than through the money functions,
   whose calls cost as much as the arithmetic: a product that NUMERIC(18,4) holds is rounded by
   ROUND, and only an amount too large for that goes through the functions. */
CREATE VIEW REPORT_ITEM_WEIGHTS (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY,
    SUBSECTIONQTY, DESCRIPTION, UN, QTY, SECTIONNAME, IS_TEXT, W_M, W_L, W_C, W_R)
AS
SELECT ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, DESCRIPTION, UN,
       QTY, SECTIONNAME, IS_TEXT,
       CAST(MAXVALUE(IIF(ABS(COST) < 100000000 AND ABS(MATMARKUP) < 800,
                         ROUND(COST * (100 + MATMARKUP) / 100, 4),
                         MONEY_MULDIV(COST, 100 + MATMARKUP, 100)), 0) * 10000 AS BIGINT),
       CAST(MAXVALUE(IIF(ABS(LAB) < 100000000 AND ABS(LABMARKUP) < 800,
                         ROUND(LAB * (100 + LABMARKUP) / 100, 4),
                         MONEY_MULDIV(LAB, 100 + LABMARKUP, 100)), 0) * 10000 AS BIGINT),
       CAST(MAXVALUE(IIF(ABS(COM) < 100000000 AND ABS(COMMARKUP) < 800,
                         ROUND(COM * (100 + COMMARKUP) / 100, 4),
                         MONEY_MULDIV(COM, 100 + COMMARKUP, 100)), 0) * 10000 AS BIGINT),
       CAST(MAXVALUE(IIF(ABS(MAINT) < 100000000 AND ABS(MAINTMARKUP) < 800,
                         ROUND(MAINT * (100 + MAINTMARKUP) / 100, 4),
                         MONEY_MULDIV(MAINT, 100 + MAINTMARKUP, 100)), 0) * 10000 AS BIGINT)
  FROM (
    /* The line's costs for all its copies: material, and the hours of each kind at their rate. */
    SELECT ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, DESCRIPTION, UN,
           QTY, SECTIONNAME, IS_TEXT, MATMARKUP, LABMARKUP, COMMARKUP, MAINTMARKUP,
           COST * K AS COST,
           IIF(ABS(FIT * K) < 900000, ROUND(FIT * K * LABRATE, 4), MONEY_MUL(FIT * K, LABRATE)) AS LAB,
           IIF(ABS(COMTIME * K) < 900000, ROUND(COMTIME * K * COMRATE, 4),
               MONEY_MUL(COMTIME * K, COMRATE)) AS COM,
           IIF(ABS(MAINTTIME * K) < 900000, ROUND(MAINTTIME * K * MAINTRATE, 4),
               MONEY_MUL(MAINTTIME * K, MAINTRATE)) AS MAINT
      FROM (
        SELECT I.ESTIMATE, I.SECTIONNO, I.SUBSECTIONNO, I.INDEXID, I.SECTIONQTY, I.SUBSECTIONQTY,
               I.DESCRIPTION, I.UN, I.TOTALEXTENDEDQTY AS QTY, M.SECTIONNAME,
               IIF(I.ITEM_TYPE = 'T', 1, 0) AS IS_TEXT,
               IIF(I.ITEM_TYPE = 'T', 0, COALESCE(I.SUBSECTIONQTY, 0) * COALESCE(I.SECTIONQTY, 0)) AS K,
               I.TOTALCOST AS COST, I.TOTALFITTIME AS FIT, I.TOTALCOMTIME AS COMTIME,
               I.TOTALMAINTTIME AS MAINTTIME,
               /* A type outside 1..10 counts as type 1. */
               DECODE(I.MATTYPE, 2, M.MATMARKUP2, 3, M.MATMARKUP3, 4, M.MATMARKUP4, 5, M.MATMARKUP5,
                      6, M.MATMARKUP6, 7, M.MATMARKUP7, 8, M.MATMARKUP8, 9, M.MATMARKUP9,
                      10, M.MATMARKUP10, M.MATMARKUP1) AS MATMARKUP,
               DECODE(I.LABTYPE, 2, M.L2RATE, 3, M.L3RATE, 4, M.L4RATE, 5, M.L5RATE, 6, M.L6RATE,
                      7, M.L7RATE, 8, M.L8RATE, 9, M.L9RATE, 10, M.L10RATE, M.L1RATE) AS LABRATE,
               DECODE(I.LABTYPE, 2, M.L2MARKUP, 3, M.L3MARKUP, 4, M.L4MARKUP, 5, M.L5MARKUP,
                      6, M.L6MARKUP, 7, M.L7MARKUP, 8, M.L8MARKUP, 9, M.L9MARKUP, 10, M.L10MARKUP,
                      M.L1MARKUP) AS LABMARKUP,
               M.COMRATE, M.TOTALCOMMARKUP AS COMMARKUP, M.MAINTRATE,
               M.TOTALMAINTMARKUP AS MAINTMARKUP
          FROM ITEM I
          JOIN SECTIONMARKUP M ON M.ESTIMATE = I.ESTIMATE AND M.SECTIONNO = I.SECTIONNO) L) C;

SET TERM ^ ;

/* Every item of the estimate, section by section in INDEXID order, with its shares of its
   section's four amounts (R_SECTION, prepared for the user) in cents and the rates they make;
   text lines with their description and no figures. A kind's amount A (cents) goes over the
   section's lines by their weights w: with c the running sum of the weights up to and including
   the line and T their total, the line takes round(A x c / T) less what the lines before it took,
   halves to even, so the shares add up to A exactly; with no weight at all the line's place
   among the N lines stands for c and N for T. Rates: R(EXT / QTY). */
CREATE PROCEDURE REPORT_UNIT_ROWS (ESTIMATE VARCHAR(10), USERID VARCHAR(30))
RETURNS (INDEXID INTEGER, SECTION_NO INTEGER, SUBSECTION_NO INTEGER, SECTION_QTY INTEGER,
         SUBSECTION_QTY INTEGER, DESCRIPTION VARCHAR(125), UN VARCHAR(13), QTY NUMERIC(18,4),
         MAT_RATE NUMERIC(18,4), LAB_RATE NUMERIC(18,4), COM_RATE NUMERIC(18,4),
         MAINT_RATE NUMERIC(18,4), MAT_LAB_RATE NUMERIC(18,4), EXT_MAT_RATE NUMERIC(18,4),
         EXT_LAB_RATE NUMERIC(18,4), EXT_COM_RATE NUMERIC(18,4), EXT_MAINT_RATE NUMERIC(18,4),
         EXT_MAT_LAB_RATE NUMERIC(18,4), SECTION_NAME VARCHAR(50), SUBSECTION_NAME VARCHAR(50))
AS
DECLARE A_M BIGINT; DECLARE A_L BIGINT; DECLARE A_C BIGINT; DECLARE A_R BIGINT;
DECLARE T_M BIGINT; DECLARE T_L BIGINT; DECLARE T_C BIGINT; DECLARE T_R BIGINT;
DECLARE C_M BIGINT; DECLARE C_L BIGINT; DECLARE C_C BIGINT; DECLARE C_R BIGINT;
DECLARE G_M BIGINT; DECLARE G_L BIGINT; DECLARE G_C BIGINT; DECLARE G_R BIGINT;
DECLARE W_M BIGINT; DECLARE W_L BIGINT; DECLARE W_C BIGINT; DECLARE W_R BIGINT;
DECLARE E_M BIGINT; DECLARE E_L BIGINT; DECLARE E_C BIGINT; DECLARE E_R BIGINT;
DECLARE LINES INTEGER;
DECLARE N INTEGER;
DECLARE IS_TEXT SMALLINT;
DECLARE Q BIGINT;
/* round(A x B / C), halves to even, for whole numbers, C not 0; beyond 63 bits through the
   money arithmetic. */
DECLARE FUNCTION CUT (A BIGINT, B BIGINT, C BIGINT) RETURNS BIGINT
AS
DECLARE N BIGINT;
DECLARE Q BIGINT;
DECLARE R BIGINT;
BEGIN
  IF (A = 0 OR B = 0) THEN
    RETURN 0;
  IF (ABS(A) > 9223372036854775807 / ABS(B)) THEN
    RETURN MULDIV_HALF_EVEN(A, B, C);
  N = A * B * SIGN(C);
  Q = N / ABS(C);
  R = ABS(N - Q * ABS(C));
  IF (2 * R > ABS(C) OR (2 * R = ABS(C) AND MOD(Q, 2) <> 0)) THEN
    Q = Q + SIGN(N);
  RETURN Q;
END
BEGIN
  FOR SELECT SECTIONNO, CAST(EXT_MAT_RATE * 100 AS BIGINT), CAST(EXT_LAB_RATE * 100 AS BIGINT),
             CAST(EXT_COM_RATE * 100 AS BIGINT), CAST(EXT_MAINT_RATE * 100 AS BIGINT)
        FROM R_SECTION
       WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE
       ORDER BY SECTIONNO
        INTO :SECTION_NO, :A_M, :A_L, :A_C, :A_R
  DO
  BEGIN
    SELECT COUNT(*), COALESCE(SUM(W_M), 0), COALESCE(SUM(W_L), 0), COALESCE(SUM(W_C), 0),
           COALESCE(SUM(W_R), 0)
      FROM REPORT_ITEM_WEIGHTS
     WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTION_NO AND IS_TEXT = 0
      INTO :LINES, :T_M, :T_L, :T_C, :T_R;
    N = 0; C_M = 0; C_L = 0; C_C = 0; C_R = 0; G_M = 0; G_L = 0; G_C = 0; G_R = 0;
    FOR SELECT W.INDEXID, W.SUBSECTIONNO, W.SECTIONQTY, W.SUBSECTIONQTY, W.DESCRIPTION, W.UN, W.QTY,
               W.SECTIONNAME, SS.NAME, W.IS_TEXT, W.W_M, W.W_L, W.W_C, W.W_R
          FROM REPORT_ITEM_WEIGHTS W
          LEFT JOIN SUBSECTION SS
            ON SS.ESTIMATE = W.ESTIMATE AND SS.SECTIONNO = W.SECTIONNO
           AND SS.SUBSECTIONNO = W.SUBSECTIONNO
         WHERE W.ESTIMATE = :ESTIMATE AND W.SECTIONNO = :SECTION_NO
         ORDER BY W.INDEXID
          INTO :INDEXID, :SUBSECTION_NO, :SECTION_QTY, :SUBSECTION_QTY, :DESCRIPTION, :UN, :QTY,
               :SECTION_NAME, :SUBSECTION_NAME, :IS_TEXT, :W_M, :W_L, :W_C, :W_R
    DO
    BEGIN
      EXT_MAT_RATE = NULL; EXT_LAB_RATE = NULL; EXT_COM_RATE = NULL; EXT_MAINT_RATE = NULL;
      EXT_MAT_LAB_RATE = NULL; MAT_RATE = NULL; LAB_RATE = NULL; COM_RATE = NULL;
      MAINT_RATE = NULL; MAT_LAB_RATE = NULL;
      IF (IS_TEXT = 1) THEN
      BEGIN
        UN = NULL; QTY = NULL;
      END
      ELSE
      BEGIN
        N = N + 1;
        C_M = C_M + W_M; C_L = C_L + W_L; C_C = C_C + W_C; C_R = C_R + W_R;
        /* A line without weight of a kind that has weights takes nothing of it. */
        Q = IIF(T_M > 0, IIF(W_M = 0, G_M, CUT(A_M, C_M, T_M)), CUT(A_M, N, LINES));
        E_M = Q - G_M; G_M = Q;
        Q = IIF(T_L > 0, IIF(W_L = 0, G_L, CUT(A_L, C_L, T_L)), CUT(A_L, N, LINES));
        E_L = Q - G_L; G_L = Q;
        Q = IIF(T_C > 0, IIF(W_C = 0, G_C, CUT(A_C, C_C, T_C)), CUT(A_C, N, LINES));
        E_C = Q - G_C; G_C = Q;
        Q = IIF(T_R > 0, IIF(W_R = 0, G_R, CUT(A_R, C_R, T_R)), CUT(A_R, N, LINES));
        E_R = Q - G_R; G_R = Q;
        EXT_MAT_RATE = E_M * 0.01; EXT_LAB_RATE = E_L * 0.01;
        EXT_COM_RATE = E_C * 0.01; EXT_MAINT_RATE = E_R * 0.01;
        EXT_MAT_LAB_RATE = EXT_MAT_RATE + EXT_LAB_RATE;
        /* R(EXT / QTY): cents x 10^6 over QTY in ten-thousandths. */
        Q = CAST(QTY * 10000 AS BIGINT);
        IF (Q = 0) THEN
        BEGIN
          MAT_RATE = 0; LAB_RATE = 0; COM_RATE = 0; MAINT_RATE = 0; MAT_LAB_RATE = 0;
        END
        ELSE
        BEGIN
          MAT_RATE = CUT(E_M, 1000000, Q) * 0.0001;
          LAB_RATE = CUT(E_L, 1000000, Q) * 0.0001;
          COM_RATE = CUT(E_C, 1000000, Q) * 0.0001;
          MAINT_RATE = CUT(E_R, 1000000, Q) * 0.0001;
          MAT_LAB_RATE = CUT(E_M + E_L, 1000000, Q) * 0.0001;
        END
      END
      SUSPEND;
    END
    /* A section without a priced line (text only, or none at all) may still carry amounts, its
       own dispersed costs for one: a row of its own, named like the section and without quantity
       or rates, holds them, so that the schedule still adds up to the price. It comes first in
       the section (no INDEXID). */
    IF (LINES = 0 AND (A_M <> 0 OR A_L <> 0 OR A_C <> 0 OR A_R <> 0)) THEN
    BEGIN
      SELECT SECTION_NAME, SECTIONQTY FROM R_SECTION
       WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTION_NO
        INTO :SECTION_NAME, :SECTION_QTY;
      INDEXID = NULL; SUBSECTION_NO = 0; SUBSECTION_QTY = NULL; SUBSECTION_NAME = NULL;
      DESCRIPTION = SECTION_NAME; UN = NULL; QTY = NULL;
      MAT_RATE = NULL; LAB_RATE = NULL; COM_RATE = NULL; MAINT_RATE = NULL; MAT_LAB_RATE = NULL;
      EXT_MAT_RATE = A_M * 0.01; EXT_LAB_RATE = A_L * 0.01;
      EXT_COM_RATE = A_C * 0.01; EXT_MAINT_RATE = A_R * 0.01;
      EXT_MAT_LAB_RATE = EXT_MAT_RATE + EXT_LAB_RATE;
      SUSPEND;
    END
  END
END^

CREATE PROCEDURE CONSOLIDATE_MATERIAL (ESTIMATE VARCHAR(10), USERID VARCHAR(30), SECTIONNO INTEGER)
AS
BEGIN
  DELETE FROM MATERIAL WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE;
  INSERT INTO MATERIAL (ESTIMATE, USERID, SECTION_NO, SUPPLIER, MANUFACTURER, UN, CAT, MANDESC,
                        DESCRIPTION, TOM, QTY, ACTUALTRADE, DISC, ACTUALCOST, TOTALTRADE, TOTALCOST)
  SELECT :ESTIMATE, :USERID, :SECTIONNO, SUPPLIER, MAN, MAX(UN), MAX(CAT), MAX(MANDESC),
         MAX(DESCRIPTION), MAX(TOM), SUM(TOTALEXTENDEDQTY), ACTUALTRADE, DISC, ACTUALCOST,
         SUM(MONEY_MUL(MONEY_MUL(QTY, ACTUALTRADE), K)), SUM(MONEY_MUL(TOTALCOST, K))
    FROM (SELECT I.SUPPLIER, I.MAN, I.UN, I.CAT, I.MANDESC, I.DESCRIPTION, I.TOM,
                 I.TOTALEXTENDEDQTY, I.QTY, I.ACTUALTRADE, I.DISC, I.ACTUALCOST, I.TOTALCOST,
                 COALESCE(I.SUBSECTIONQTY, 0) * COALESCE(I.SECTIONQTY, 0) AS K,
                 /* A part kept for this estimate only shares its key with every other such part. */
                 IIF(COALESCE(TRIM(I.UN), '') IN ('', 'SP_NON_DB'),
                     '~' || COALESCE(I.CAT, '') || '~' || COALESCE(I.DESCRIPTION, ''), I.UN) AS PART
            FROM ITEM I
           WHERE I.ESTIMATE = :ESTIMATE AND COALESCE(I.ITEM_TYPE, '') <> 'T'
             AND (:SECTIONNO = 0 OR I.SECTIONNO = :SECTIONNO))
   GROUP BY SUPPLIER, MAN, PART, ACTUALTRADE, DISC, ACTUALCOST;
END^

/* SOR from the unit rows; R_SECTION first, whose amounts the rows share, and R_SUBSECTION from
   the rows. */
CREATE PROCEDURE CALCULATE_UNIT_RATES (ESTIMATE VARCHAR(10), USERID VARCHAR(30), MIN_DESC SMALLINT)
AS
BEGIN
  EXECUTE PROCEDURE REPORT_SECTION_RATES(:ESTIMATE, :USERID);
  DELETE FROM SOR WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE;
  INSERT INTO SOR (ESTIMATE, USERID, INDEXID, SECTION_NO, SUBSECTION_NO, SECTION_QTY,
                   SUBSECTION_QTY, DESCRIPTION, UN, QTY, MAT_RATE, LAB_RATE, COM_RATE, MAINT_RATE,
                   MAT_LAB_RATE, EXT_MAT_RATE, EXT_LAB_RATE, EXT_COM_RATE, EXT_MAINT_RATE,
                   EXT_MAT_LAB_RATE, SECTION_NAME, SUBSECTION_NAME)
  SELECT :ESTIMATE, :USERID, INDEXID, SECTION_NO, SUBSECTION_NO, SECTION_QTY, SUBSECTION_QTY,
         DESCRIPTION, UN, QTY, MAT_RATE, LAB_RATE, COM_RATE, MAINT_RATE, MAT_LAB_RATE,
         EXT_MAT_RATE, EXT_LAB_RATE, EXT_COM_RATE, EXT_MAINT_RATE, EXT_MAT_LAB_RATE,
         SECTION_NAME, SUBSECTION_NAME
    FROM REPORT_UNIT_ROWS(:ESTIMATE, :USERID);

  /* Each sub-section's lines added up, all four kinds in EXT_MAT_LAB_RATE as for a section;
     rates per copy of the sub-section in the estimate. */
  DELETE FROM R_SUBSECTION WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE;
  INSERT INTO R_SUBSECTION (ESTIMATE, USERID, SECTIONNO, SUBSECTIONNO, SUBSECTION_NAME,
                            SUBSECTIONQTY, MAT_RATE, LAB_RATE, COM_RATE, MAINT_RATE, MAT_LAB_RATE,
                            EXT_MAT_RATE, EXT_LAB_RATE, EXT_COM_RATE, EXT_MAINT_RATE,
                            EXT_MAT_LAB_RATE)
  SELECT :ESTIMATE, :USERID, T.SECTION_NO, T.SUBSECTION_NO, T.NAME, T.QTY,
         REPORT_RATE(T.E_M, T.COPIES), REPORT_RATE(T.E_L, T.COPIES), REPORT_RATE(T.E_C, T.COPIES),
         REPORT_RATE(T.E_R, T.COPIES), REPORT_RATE(T.E_M + T.E_L + T.E_C + T.E_R, T.COPIES),
         T.E_M, T.E_L, T.E_C, T.E_R, T.E_M + T.E_L + T.E_C + T.E_R
    FROM (SELECT S.*, SS.NAME, SS.QTY, COALESCE(M.SECTIONQTY, 0) * COALESCE(SS.QTY, 0) AS COPIES
            FROM (SELECT R.SECTION_NO, R.SUBSECTION_NO, COALESCE(SUM(R.EXT_MAT_RATE), 0) AS E_M,
                 COALESCE(SUM(R.EXT_LAB_RATE), 0) AS E_L, COALESCE(SUM(R.EXT_COM_RATE), 0) AS E_C,
                 COALESCE(SUM(R.EXT_MAINT_RATE), 0) AS E_R
            FROM SOR R
           WHERE R.USERID = :USERID AND R.ESTIMATE = :ESTIMATE AND R.SUBSECTION_NO <> 0
           GROUP BY R.SECTION_NO, R.SUBSECTION_NO) S
            JOIN SUBSECTION SS
              ON SS.ESTIMATE = :ESTIMATE AND SS.SECTIONNO = S.SECTION_NO
             AND SS.SUBSECTIONNO = S.SUBSECTION_NO
            JOIN SECTIONMARKUP M ON M.ESTIMATE = :ESTIMATE AND M.SECTIONNO = S.SECTION_NO) T;
END^

/* A row per line outside a group, text lines included, as the unit rates; a row per group (the
   lines of one section with the same GROUPID above 0) at the place of its first line, named by
   its BILLNAME, with the sums of its lines and QTY = R(BILLQTY x k); the row of a section without
   a priced line as in the unit rates. The unit rates are prepared first (SOR, R_SECTION and R_SUBSECTION), and the groups add
   up their rows. */
CREATE PROCEDURE CALCULATE_GROUP_RATES (ESTIMATE VARCHAR(10), USERID VARCHAR(30), MIN_DESC SMALLINT)
AS
BEGIN
  EXECUTE PROCEDURE CALCULATE_UNIT_RATES(:ESTIMATE, :USERID, :MIN_DESC);
  DELETE FROM CSOR WHERE USERID = :USERID AND ESTIMATE = :ESTIMATE;
  INSERT INTO CSOR (ESTIMATE, USERID, INDEXID, SECTION_NO, SUBSECTION_NO, SECTION_QTY,
                    SUBSECTION_QTY, DESCRIPTION, UN, QTY, MAT_RATE, LAB_RATE, COM_RATE, MAINT_RATE,
                    MAT_LAB_RATE, EXT_MAT_RATE, EXT_LAB_RATE, EXT_COM_RATE, EXT_MAINT_RATE,
                    EXT_MAT_LAB_RATE, SECTION_NAME, SUBSECTION_NAME, GROUPID, BILLNAME, BILLQTY)
  SELECT :ESTIMATE, :USERID, INDEXID, SECTION_NO, SUBSECTION_NO, SECTION_QTY, SUBSECTION_QTY,
         DESCRIPTION, UN, Q, REPORT_RATE(G_M, Q), REPORT_RATE(G_L, Q), REPORT_RATE(G_C, Q),
         REPORT_RATE(G_R, Q), REPORT_RATE(G_M + G_L, Q), G_M, G_L, G_C, G_R, G_M + G_L,
         SECTION_NAME, SUBSECTION_NAME, GROUPID, BILLNAME, BILLQTY
    FROM (SELECT W.*, IIF(W.GROUPID > 0, MONEY_MUL(W.BILLQTY, W.COPIES), W.QTY) AS Q
            FROM (SELECT U.INDEXID, U.SECTION_NO, U.SUBSECTION_NO, U.SECTION_QTY, U.SUBSECTION_QTY,
                         IIF(I.GROUPID > 0, COALESCE(NULLIF(I.BILLNAME, ''), U.DESCRIPTION),
                             U.DESCRIPTION) AS DESCRIPTION,
                         IIF(I.GROUPID > 0, NULL, U.UN) AS UN, U.QTY, U.SECTION_NAME,
                         U.SUBSECTION_NAME, COALESCE(I.GROUPID, 0) AS GROUPID, I.BILLNAME, I.BILLQTY,
                         COALESCE(I.SUBSECTIONQTY, 0) * COALESCE(I.SECTIONQTY, 0) AS COPIES,
                         /* A group is its section and its ID (two sections may use the same ID),
                            a line stands alone, a section's own row is the section's. */
                         ROW_NUMBER() OVER (PARTITION BY U.SECTION_NO,
                             IIF(I.GROUPID > 0, I.GROUPID, COALESCE(-1 - U.INDEXID, -3000000000))
                                            ORDER BY U.SECTION_NO, U.INDEXID) AS N,
                         SUM(U.EXT_MAT_RATE) OVER (PARTITION BY U.SECTION_NO,
                             IIF(I.GROUPID > 0, I.GROUPID, COALESCE(-1 - U.INDEXID, -3000000000))) AS G_M,
                         SUM(U.EXT_LAB_RATE) OVER (PARTITION BY U.SECTION_NO,
                             IIF(I.GROUPID > 0, I.GROUPID, COALESCE(-1 - U.INDEXID, -3000000000))) AS G_L,
                         SUM(U.EXT_COM_RATE) OVER (PARTITION BY U.SECTION_NO,
                             IIF(I.GROUPID > 0, I.GROUPID, COALESCE(-1 - U.INDEXID, -3000000000))) AS G_C,
                         SUM(U.EXT_MAINT_RATE) OVER (PARTITION BY U.SECTION_NO,
                             IIF(I.GROUPID > 0, I.GROUPID, COALESCE(-1 - U.INDEXID, -3000000000))) AS G_R
                    FROM SOR U
                    LEFT JOIN ITEM I
                      ON I.ESTIMATE = U.ESTIMATE AND I.SECTIONNO = U.SECTION_NO
                     AND I.SUBSECTIONNO = U.SUBSECTION_NO AND I.INDEXID = U.INDEXID
                   WHERE U.USERID = :USERID AND U.ESTIMATE = :ESTIMATE) W
           WHERE W.N = 1);
END^

CREATE PROCEDURE DELETE_RATES (USERID VARCHAR(30), TBL_NAME VARCHAR(31))
AS
BEGIN
  IF (TBL_NAME = 'SOR') THEN
    DELETE FROM SOR WHERE USERID = :USERID;
  ELSE IF (TBL_NAME = 'CSOR') THEN
    DELETE FROM CSOR WHERE USERID = :USERID;
  ELSE
    EXCEPTION REPORT_ERROR 'DELETE_RATES: unknown rates table "' || COALESCE(TBL_NAME, '') || '"';
  DELETE FROM R_SECTION WHERE USERID = :USERID;
  DELETE FROM R_SUBSECTION WHERE USERID = :USERID;
END^

/* The number handed out is committed at once in a transaction of its own, so a caller that rolls
   back never hands it out again. A row held by another attachment makes the update fail (or wait
   and then conflict): the attempt is undone and made again with a fresh view of the row. */
CREATE PROCEDURE INC_INVOICE_NO
RETURNS (INVOICENO INTEGER)
AS
DECLARE DONE SMALLINT = 0;
BEGIN
  WHILE (DONE = 0) DO
  BEGIN
    IN AUTONOMOUS TRANSACTION DO
      UPDATE DEFAULTS SET INVOICENO = COALESCE(INVOICENO, 0) + 1
       RETURNING OLD.INVOICENO INTO :INVOICENO;
    DONE = 1;
    WHEN GDSCODE LOCK_CONFLICT, GDSCODE DEADLOCK, GDSCODE UPDATE_CONFLICT, GDSCODE LOCK_TIMEOUT DO
      DONE = 0;
  END
END^

SET TERM ; ^

/* Both roles prepare reports; the invoice number is theirs to advance (DEFAULTS.INVOICENO). */
GRANT EXECUTE ON PROCEDURE CONSOLIDATE_MATERIAL TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE CALCULATE_UNIT_RATES TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE CALCULATE_GROUP_RATES TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE DELETE_RATES TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE INC_INVOICE_NO TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE REPORT_SECTION_AMOUNTS TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE REPORT_SECTION_RATES TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON PROCEDURE REPORT_UNIT_ROWS TO SUPERVISOR, ESTIMATOR;
GRANT SELECT ON REPORT_ITEM_WEIGHTS TO SUPERVISOR, ESTIMATOR;
GRANT EXECUTE ON FUNCTION REPORT_RATE TO SUPERVISOR, ESTIMATOR;
GRANT USAGE ON EXCEPTION REPORT_ERROR TO SUPERVISOR, ESTIMATOR;
