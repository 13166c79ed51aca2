/* Rows that the program relies on in every database.

   - The one row of program defaults: type names, rates and mark-ups that a new estimate copies,
     automatic estimate numbering from E1, the next "SP" part number and invoice number.
   - Supplier 1, "Unspecified", which new manufacturers and ranges name until told otherwise.
   - Manufacturer 9000, "Specials", with its range 0: parts created without a manufacturer.
   - The quotation-texts row, the job states (the analysis report counts "Won" and "Lost"), a few
     default section names, and the schema version. */

INSERT INTO DEFAULTS (
    MATTYPE1, MATTYPE2, MATTYPE3, MATTYPE4, MATTYPE5, MATTYPE6,
    MATTYPE7, MATTYPE8, MATTYPE9, MATTYPE10, LABTYPE1, LABTYPE2,
    LABTYPE3, LABTYPE4, LABTYPE5, LABTYPE6, LABTYPE7, LABTYPE8,
    LABTYPE9, LABTYPE10, LABOURRATE1, LABOURRATE2, LABOURRATE3, LABOURRATE4,
    LABOURRATE5, LABOURRATE6, LABOURRATE7, LABOURRATE8, LABOURRATE9, LABOURRATE10,
    MATUPLIFT1, MATUPLIFT2, MATUPLIFT3, MATUPLIFT4, MATUPLIFT5, MATUPLIFT6,
    MATUPLIFT7, MATUPLIFT8, MATUPLIFT9, MATUPLIFT10, LABUPLIFT1, LABUPLIFT2,
    LABUPLIFT3, LABUPLIFT4, LABUPLIFT5, LABUPLIFT6, LABUPLIFT7, LABUPLIFT8,
    LABUPLIFT9, LABUPLIFT10, COMRATE, MAINTRATE, COMUPLIFT, MAINTUPLIFT,
    MCD, NETORTRADE, AUTO_ESTIMATE_NO, ESTIMATE_NO_PREFIX, NEXTESTIMATENO, UN,
    VATRATE, INVOICENO, CREDITNO, AUTOINVOICENO, AUTOCREDITNO, USE_AGREED_PRICE
) VALUES (
    'Materials', 'Cable', 'Containment', 'Accessories', 'Luminaires', 'Switchgear',
    'Fire & Security', 'Data', 'Plant Hire', 'Sundries', 'Installation', 'Supervision',
    'Testing', 'Design', 'Overtime', 'Apprentice', 'Labour 7', 'Labour 8',
    'Labour 9', 'Labour 10', 25.00, 25.00, 25.00, 25.00,
    25.00, 25.00, 25.00, 25.00, 25.00, 25.00,
    15.00, 15.00, 15.00, 15.00, 15.00, 15.00,
    15.00, 15.00, 15.00, 15.00, 10.00, 10.00,
    10.00, 10.00, 10.00, 10.00, 10.00, 10.00,
    10.00, 10.00, 30.00, 30.00, 10.00, 10.00,
    0, 'N', 1, 'E', 1, 1,
    20.00, 1, 1, 1, 1, 'N'
);

INSERT INTO SUPPLIER (ID, NAME, SHORTDESC, ADD1) VALUES (1, 'Unspecified', 'NON', 'DO NOT REMOVE THIS RECORD');

INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9000, 'Specials', 'Specials');
INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (9000, 0, 'Specials', 'Specials');

INSERT INTO QUOTE (ID) VALUES (1);

INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Active');
INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Pending');
INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Outstanding');
INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Complete');
INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Won');
INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Lost');

INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('General');
INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Lighting');
INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Small Power');
INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Containment');
INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Fire Alarm');
INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Data');

INSERT INTO SQLVER (VER_ID) VALUES (26);
