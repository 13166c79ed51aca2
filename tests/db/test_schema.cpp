// A database created from scratch by the creator, checked against what the program relies on:
// every table and column with its type, the seed rows, the generated IDs, the refusals (a second
// defaults row, lower-case estimate numbers) and the privileges of the two roles.
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

using Rows = QList<QVariantList>;

// Runs one query on the given connection and returns all its rows, each a list of the output
// values in select-list order. Nothing here commits or rolls back, so the transaction the
// statement ran in stays open on the connection until the caller ends it. That is why the slots
// follow their reads with commit() or rollback().
Rows select(Connection& db, const QString& sql, const QVariantList& args = {})
{
    Statement st(db);
    st.prepare(sql);
    // Arguments bind by position: the i-th value of args goes to the i-th parameter marker of the
    // prepared text.
    for (int i = 0; i < args.size(); ++i)
        st.setInput(i, args[i]);
    st.execute();
    Rows rows;
    while (st.fetch()) {
        QVariantList row;
        // The column count is taken from the statement's outputs, so a row has as many entries as
        // the select list, e.g. two for "SELECT ID, NAME".
        for (int i = 0; i < st.outputs().size(); ++i)
            row.append(st.output(i));
        rows.append(row);
    }
    return rows;
}

// Gives the first column of the first row, or an invalid QVariant when the query returns no rows.
// COUNT(*) and MAX(...) yield one row even on an empty table. toInt() on an invalid value gives 0.
QVariant value(Connection& db, const QString& sql, const QVariantList& args = {})
{
    const Rows rows = select(db, sql, args);
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

// What became of a statement: no codes when it succeeded, else the server's codes and message.
struct Outcome {
    // Empty exactly when the statement succeeded. ok() relies on that, so every failure must put
    // at least one code here.
    QList<long> codes;
    QString message;
    bool ok() const { return codes.isEmpty(); }
    // Looks for the code anywhere in the list, since one error can carry several codes and the one
    // a test expects need not be first.
    bool failedWith(long code) const { return codes.contains(code); }
};

// Runs one statement and commits it (or only tries it and rolls back).
enum class Then { Commit, Rollback };
// Ends the transaction either way. Commit keeps the change, while Rollback only shows whether the
// statement is accepted and leaves the database as it was. On a DbError it rolls back and returns
// the codes and message instead of throwing, so a test can assert on a refusal without catching.
// Any other exception passes through.
Outcome tryExecute(Connection& db, const QString& sql, Then then = Then::Commit)
{
    try {
        db.executeImmediate(sql);
        if (then == Then::Commit)
            db.commit();
        else
            db.rollback();
        return {};
    } catch (const DbError& e) {
        // The failed statement's transaction is ended here, so the connection's next statement
        // does not run inside it.
        db.rollback();
        // A DbError without codes still gets -1, so ok() is false for every failure.
        return {e.codes().isEmpty() ? QList<long>{-1} : e.codes(), e.message()};
    }
}

constexpr long CheckViolation = 335544558;   // operation violates CHECK constraint
constexpr long DuplicateInIndex = 335544349; // attempt to store duplicate value in unique index
constexpr long UserException = 335544517;   // exception raised by a trigger

// The tables and columns as the program uses them, in the notation of the data model: text(n) is a
// character column of at least n characters, int and small 32- and 16-bit integers, dec(p,s) an exact
// decimal, memo a text blob. "#" in a name stands for the ten columns numbered 1 to 10.
const QList<QPair<QString, QString>> expectedTables = {
    {"HEADER", "ESTIMATE text(10); ESTIMATOR text(25); DATESTART DATEREQUIRED timestamp; DATECOMPLETED date;"
               "CLIENT CLIENT2 text(50); CLIENT3 CLIENT4 CLIENT5 CLIENT6 text(25); SITE SITE2 text(50);"
               "SITE3 SITE4 SITE5 SITE6 text(25);"
               "CLIENT_PHONE CLIENT_FAX CLIENT_CONTACT SITE_PHONE SITE_FAX SITE_CONTACT text(25);"
               "CLIENT_EMAIL SITE_EMAIL text(50); CLIENT_TITLE text(4); CLIENT_FIRST_NAME CLIENT_LAST_NAME text(25);"
               "NETTRADE SPLITCARTON text(1); PRICESLASTUPDATED LASTOPENED timestamp; NOTE LETTER_TEXT memo;"
               "AREA AREA_ID int; BUDGETCOST dec(18,4); STATUS text(50); ENQUIRY_ID text(25); DISCLEVEL small;"
               "MATDESC# L#DESC text(25)"},
    {"SECTIONMARKUP",
     "ESTIMATE text(10); SECTIONNO SECTIONQTY SUBSECTIONCTR int; SECTIONNAME text(50); USESUBSECTIONS COMPLETED small;"
     "TRADE COST FITTIME FITADJ FITCOST COMTIME COMADJ COMCOST MAINTTIME MAINTADJ MAINTCOST dec(18,4);"
     "MATCOST# MATMARKUP# MATUPLIFT# MATSELL# dec(18,4); L#COST L#UPLIFT L#MARKUP L#FIT L#SELL dec(18,4);"
     "L#RATE COMRATE MAINTRATE dec(9,2); MCD dec(9,4); MCDCOST MATLABMCDCOST MATLABCOMMCDCOST dec(18,4);"
     "TOTALMATTRADE TOTALMATCOST TOTALMATUPLIFT TOTALMATSELL dec(18,4);"
     "TOTALFITTIME TOTALFITCOST TOTALFITUPLIFT TOTALFITSELL dec(18,4);"
     "TOTALCOMTIME TOTALCOMCOST TOTALCOMUPLIFT TOTALCOMMARKUP TOTALCOMSELL dec(18,4);"
     "TOTALMAINTTIME TOTALMAINTCOST TOTALMAINTUPLIFT TOTALMAINTMARKUP TOTALMAINTSELL dec(18,4);"
     "TOTALCOST TOTALUPLIFT TOTALSELL dec(18,4);"
     "TOTALMATLABCOST TOTALMATLABCOMCOST TOTALMATLABUPLIFT TOTALMATLABCOMUPLIFT TOTALMATLABSELL TOTALMATLABCOMSELL dec(18,4);"
     "GROSSMATLABSELL GROSSMATLABCOMSELL GROSSSELLTOTAL AVEMARKUP dec(18,4); PRELIM_TOTAL PSUMS BUDGETCOST dec(18,4)"},
    {"SUBSECTION", "ESTIMATE text(10); SECTIONNO SUBSECTIONNO int; NAME text(50); QTY small;"
                   "TRADE COST FIT COMTIME MAINTTIME FITADJ COMADJ MAINTADJ dec(18,4); COMPLETED small;"
                   "FITCOST TOTAL_COST TOTAL_FIT TOTAL_FITCOST dec(18,4)"},
    {"ITEM", "ESTIMATE text(10); SECTIONNO SUBSECTIONNO INDEXID int; SECTIONQTY SUBSECTIONQTY small; UN text(13);"
             "MAN RANGE int; CAT text(35); MANDESC text(15); DESCRIPTION text(100); ITEM_TYPE text(1); SUPPLIER int;"
             "QTY TRADECARTON TRADESPLITPK ACTUALTRADE DISC COSTCARTON COSTSPLITPK ACTUALCOST dec(18,4);"
             "CARTONSPLIT text(1); FIT COMTIME MAINTTIME ORGFIT ORGCOMTIME ORGMAINTTIME dec(18,4);"
             "MATTYPE LABTYPE int; FIX TOM text(1); MAINTAINED small; GROUPID BILLID int; BILLNAME text(50);"
             "BILLQTY dec(18,4); ID_NO int;"
             "TOTALCOST TOTALFITTIME TOTALCOMTIME TOTALMAINTTIME TOTALEXTENDEDQTY dec(18,4)"},
    {"PRELIM", "ESTIMATE text(10); ID SECTIONNO int; DESCRIPTION text(50); PERCENTAGE dec(9,2); COST dec(18,4);"
               "LABMATCOMMAINTALL text(1)"},
    {"PSUM", "ESTIMATE text(10); ID SECTIONNO int; DESCRIPTION text(50); COST dec(18,4)"},
    {"ATTACHMENT", "ID int; ESTIMATE text(10); SECTIONNO int; DESCRIPTION text(50); FILENAME memo; SELECTED int"},
    // BILLQTY keeps four places like ITEM.BILLQTY, so that copy and paste lose no quantity.
    {"CLIPBOARD", "USERID text(30); INDEXID int; ESTIMATE text(10); SECTION_NO SUBSECTION_NO ID_NO GROUPID int;"
                  "SELECTED text(1); QTY BILLQTY dec(18,4)"},
    {"CHART", "ESTIMATE text(10); USERID text(30); SECTIONNO int; DESCRIPTION text(25); COST UPLIFT VAL dec(18,4)"},
    {"SOR", "ESTIMATE text(10); USERID text(30); INDEXID SECTION_NO SUBSECTION_NO SECTION_QTY SUBSECTION_QTY int;"
            "DESCRIPTION text(125); UN text(13);"
            "QTY MAT_RATE LAB_RATE COM_RATE MAINT_RATE MAT_LAB_RATE dec(18,4);"
            "EXT_MAT_RATE EXT_LAB_RATE EXT_COM_RATE EXT_MAINT_RATE EXT_MAT_LAB_RATE dec(18,4);"
            "SECTION_NAME SUBSECTION_NAME text(50)"},
    {"CSOR", "ESTIMATE text(10); USERID text(30); SECTION_NO INDEXID int"},
    {"MATERIAL", "ESTIMATE text(10); USERID text(30); SECTION_NO SUPPLIER MANUFACTURER int"},
    {"R_SECTION", "ESTIMATE text(10); USERID text(30); SECTIONNO int; SECTION_NAME text(50); SECTIONQTY int;"
                  "EXT_MAT_LAB_RATE dec(18,4)"},
    {"R_SUBSECTION", "ESTIMATE text(10); USERID text(30); SECTIONNO SUBSECTIONNO int"},
    {"LABOURCALC", "ESTIMATE text(10)"},
    {"QV_SOR", "ESTIMATE text(10)"},
    {"QV_CSOR", "ESTIMATE text(10)"},
    {"QV_BOQ", "ESTIMATE text(10)"},
    {"QV_TOTAL", "ESTIMATE text(10)"},
    {"QV_SECTION", "ESTIMATE text(10)"},
    {"QV_SUBSECTION", "ESTIMATE text(10)"},
    {"PART", "UN text(13); MANUFACTURER RANGE int; MANDESC text(15); CATALOGUE text(35); DESCRIPTION text(100);"
             "COMMODITY text(5); NET1 NET2 dec(18,4); PKQTY SPLITPKQTY dec(9,2);"
             "CARTONCOST SPLITCARTONCOST AGREED_PRICE dec(18,4); FIT1 FIT2 FIT3 COMTIME MAINTTIME dec(9,3);"
             "MATTYPE LABTYPE PREFSUP small; PDISC dec(9,2); SUP# small; DISC# dec(9,2); DISCOUNTBAND text(5);"
             "FIX text(1); TOM text(10); ITEM_TYPE STATUS UPDATE_RANGE text(1); DATED CHANGEDDATE date;"
             "CHANGEDBY text(10); MAINTAINED FAVORITE VAT POA CONTRACTPRICE small; ALTID int"},
    {"MAN", "CODE int; DESCRIPTION text(50); SHORTDESC text(15); WEB text(250); SUPDEFAULTID SUP#ID int;"
            "DISC# PDISC dec(9,2); ADD1 text(50); ADD2 text(35);"
            "TOWN COUNTY POSTCODE COUNTRY PHONE FAX CONTACT text(25); EMAIL text(50); FAVORITE small"},
    {"MANSUB", "CODE SUBCODE int; DESCRIPTION text(50); SHORTDESC text(15); SUPDEFAULTID SUP#ID int;"
               "PDISC DISC# dec(9,2); FAVORITE small"},
    {"SUPPLIER", "ID small; NAME text(50); SHORTDESC text(3); ADD1 text(50);"
                 "ADD2 TOWN COUNTY POSTCODE PHONE FAX CONTACT text(25); EMAIL text(50); ACCOUNT text(15)"},
    {"ASS", "ID int; NAME text(50)"},
    {"ASSDETAIL", "ASSID int; UN text(13); QTY dec(9,4); FIT COM MAINT dec(9,3); AVAILABLE small"},
    {"ALT", "ID int; DESCRIPTION text(50)"},
    {"ALTDETAIL", "ALTID MANCODE int; UN text(13); MANGROUP text(15)"},
    {"COMP", "CODE text(3); DESCRIPTION text(50)"},
    {"COMS", "CODEMAIN text(3); CODEDETAIL text(5); DESCRIPTION text(50)"},
    {"DEFAULTS", "MATTYPE# LABTYPE# text(25); LABOURRATE# MATUPLIFT# LABUPLIFT# dec(9,2);"
                 "COMRATE MAINTRATE COMUPLIFT MAINTUPLIFT dec(9,2); MCD dec(9,4); NETORTRADE PRICINGLEVEL text(1);"
                 "FILTERBEFOREREPORTS FILTERBEFOREMARKUP small; FILTERCONDITIONS text(250); AUTO_ESTIMATE_NO small;"
                 "ESTIMATE_NO_PREFIX text(3); NEXTESTIMATENO UN int; COMPANY COMPANY_ADD1 text(50);"
                 "COMPANY_ADD2 COMPANY_ADD3 COMPANY_ADD4 COMPANY_ADD5 text(25); HEADER FOOTER TITLE dec(9,3);"
                 "VATREG text(15); VATRATE dec(9,2); INVOICENO CREDITNO int; AUTOINVOICENO AUTOCREDITNO small;"
                 "TERMS text(250); USE_AGREED_PRICE text(1)"},
    {"DEFAULTSECTIONS", "NAME text(50)"},
    {"JOB_STATUS", "DESCRIPTION text(50); ID int"},
    {"QUOTE", "ID int; LETTER_TEXT TERMS_HEADER TERMS FOOTER memo"},
    {"ATTACHMENT_LOOKUP", "ID int; DESCRIPTION text(50); FILENAME HYPERLINK memo"},
    {"CUSTOMER", "ID int; NAME text(50); TITLE text(4); FIRST_NAME LAST_NAME CONTACT text(25); ADD1 text(50);"
                 "ADD2 TOWN COUNTY POSTCODE PHONE PHONE_2 MOBILE FAX text(25);"
                 "EMAIL ACCOUNTS_CONTACT ACCOUNTS_EMAIL text(50); ACCOUNT text(15); CONTRACT_TYPE small; AREA_ID int"},
    {"SITE", "ID int; NAME text(50); TITLE text(4); FIRST_NAME LAST_NAME CONTACT text(25); ADD1 text(50);"
             "ADD2 TOWN COUNTY POSTCODE PHONE PHONE_2 MOBILE FAX text(25); EMAIL text(50); CONTRACT_TYPE small;"
             "VISIT AREA_ID CUSTOMER_ID INVOICE_FREQUENCY int; NEXT_INVOICE_DATE date;"
             "PURCHASE_ORDER_REQUIRED text(1); PURCHASE_ORDER CONTRACT_REF text(25)"},
    {"ENQUIRY", "ENQUIRY_ID CUSTOMER_ID SITE_ID int"},
    {"EQUIPMENT_REGISTER", "ID CUSTOMER_ID SITE_ID int"},
    {"APPOINTMENT", "ID CUSTOMER_ID SITE_ID int"},
    {"LOCATION", "SITE_ID int"},
    {"SITE_INVOICE_ITEM", "SITE_ID int"},
    {"SQLVER", "VER_ID int"},
};

// Expands "A B# text(5); C int" into (column, type) pairs.
QList<QPair<QString, QString>> expandColumns(const QString& spec)
{
    // Splits the spec at each ';' into groups whose last word is the type and whose other words
    // are column names. For "A B# text(5); C int" the result is A text(5), then B1 to B10 text(5),
    // then C int. The type is taken as one word, so it may hold no spaces: "dec(18, 4)" would make
    // "4)" the type and "dec(18," a column.
    QList<QPair<QString, QString>> columns;
    for (const QString& group : spec.split(u';', Qt::SkipEmptyParts)) {
        // simplified() trims the ends and collapses runs of blanks, so extra spaces in the
        // literals give no empty words. A group of blanks only yields no columns.
        QStringList words = group.simplified().split(u' ');
        const QString type = words.takeLast();
        for (const QString& name : words) {
            // Every '#' in the name is replaced, on a copy, so "L#DESC" gives L1DESC to L10DESC
            // and the loop word itself stays unchanged for the next number.
            if (name.contains(u'#')) {
                for (int n = 1; n <= 10; ++n)
                    columns.append({QString(name).replace(u'#', QString::number(n)), type});
            } else {
                columns.append({name, type});
            }
        }
    }
    return columns;
}

// The type of a column in the notation above, read from the system tables.
QString typeName(int fieldType, int precision, int scale, int charLength, int subType)
{
    if (scale < 0)
        return QStringLiteral("dec(%1,%2)").arg(precision).arg(-scale);
    switch (fieldType) {
    case 7: return QStringLiteral("small");
    case 8: return QStringLiteral("int");
    case 16: return QStringLiteral("bigint");
    case 12: return QStringLiteral("date");
    case 35: return QStringLiteral("timestamp");
    // Fixed and varying character columns both map to text(n), with n the length in characters
    // rather than bytes, so a UTF8 column of 50 characters reads as text(50).
    case 14:
    case 37: return QStringLiteral("text(%1)").arg(charLength);
    // Only blob sub-type 1, text, counts as memo. Any other blob reads "blob" and so never fits a
    // memo expectation.
    case 261: return subType == 1 ? QStringLiteral("memo") : QStringLiteral("blob");
    // An unmapped type is named by its number, which matches no entry of expectedTables, so such a
    // column is reported rather than passed.
    default: return QStringLiteral("type %1").arg(fieldType);
    }
}

// A text column may be wider than the program needs; every other type must match.
bool fits(const QString& actual, const QString& expected)
{
    // Compiled once for all calls, since fits runs for every expected column of every table.
    static const QRegularExpression text(QStringLiteral("^text\\((\\d+)\\)$"));
    const auto a = text.match(actual);
    const auto e = text.match(expected);
    // The width rule applies only when both are text: text(60) fits text(50), text(40) does not.
    // Any other pair, text against dec included, must be the same string, so dec(18,2) does not
    // fit dec(18,4).
    if (a.hasMatch() && e.hasMatch())
        return a.captured(1).toInt() >= e.captured(1).toInt();
    return actual == expected;
}

}

// The slots run in the order declared, against the one database made by initTestCase. Some of them
// commit lasting changes on the shared connection: the next estimate number set to 41, an assembly
// added then deleted, and the E9 sections. Later slots read m_actual and rely on the EST1 grant
// made at start.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void databaseProperties();
    void columns_data();
    void columns();
    void defaultsViewMatchesDefaults();
    void seedRows();
    void defaultsKeepsExactlyOneRow();
    void generatedIds_data();
    void generatedIds();
    void estimateNumbersUpperCase_data();
    void estimateNumbersUpperCase();
    void omittedTotalsAreZero();
    void sameNamedCustomersAndSites();
    void assemblyDetailsGoWithTheAssembly();
    void backupAndRestoreKeepTheSectionFigures();
    void rolePrivileges_data();
    void rolePrivileges();

private:
    // Valid only after initTestCase has created the connection. Every slot that does not name
    // another user runs its statements on this one connection.
    Connection& owner() { return *m_owner; }
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_owner;
    // Holds the columns of views as well as tables, since RDB$RELATION_FIELDS lists both;
    // defaultsViewMatchesDefaults depends on that.
    QHash<QString, QString> m_actual;   // "TABLE.COLUMN" -> type
};

void TestSchema::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_owner = std::make_unique<Connection>(m_db->params());
    m_owner->connect();
    // TRIM is needed because the system tables hold names as blank-padded CHAR; without it the
    // keys would end in spaces and never match "HEADER.ESTIMATE". The COALESCE keeps user
    // relations whose system flag is NULL as well as those with 0.
    const Rows rows = select(owner(),
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_PRECISION,"
        " F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SUB_TYPE"
        " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0");
    for (const QVariantList& r : rows) {
        // Keys take the form "TABLE.COLUMN", e.g. "PART.NET1", the same form columns() and
        // omittedTotalsAreZero build for their lookups.
        m_actual.insert(r[0].toString() + u'.' + r[1].toString(),
                        typeName(r[2].toInt(), r[3].toInt(), r[4].toInt(), r[5].toInt(), r[6].toInt()));
    }
    // EST1 needs the ESTIMATOR role before rolePrivileges connects with it. The grant is committed
    // so that other connections see it.
    owner().executeImmediate("GRANT ESTIMATOR TO EST1");
    owner().commit();
}

void TestSchema::cleanupTestCase()
{
    // m_owner is null when initTestCase stopped before creating it.
    if (m_owner)
        m_owner->disconnect();
}

void TestSchema::databaseProperties()
{
    // The monitoring table gives one row for the database the connection is on. The character set
    // is read from RDB$DATABASE into the same row.
    const Rows rows = select(owner(), "SELECT TRIM(MON$OWNER), MON$FORCED_WRITES, MON$SQL_DIALECT,"
                                      " (SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE) FROM MON$DATABASE");
    // Ends the read's transaction before the checks, since a failing QCOMPARE returns from the
    // slot at once.
    owner().commit();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), QStringLiteral("KELMDBA"));
    QCOMPARE(rows[0][1].toInt(), 1);
    QCOMPARE(rows[0][2].toInt(), 3);
    QCOMPARE(rows[0][3].toString(), QStringLiteral("UTF8"));
}

void TestSchema::columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("spec");
    // One data row per expected table, named after it, so a failure report names the table.
    for (const auto& [table, spec] : expectedTables)
        QTest::newRow(qPrintable(table)) << table << spec;
}

void TestSchema::columns()
{
    QFETCH(QString, table);
    QFETCH(QString, spec);
    // Every problem of the table is gathered before the single check, so one failure lists all
    // missing or too narrow columns at once, e.g. "HEADER.CLIENT is text(40), needs text(50)".
    // Columns the database has beyond the spec are not looked at.
    QStringList wrong;
    for (const auto& [column, type] : expandColumns(spec)) {
        const QString key = table + u'.' + column;
        if (!m_actual.contains(key))
            wrong.append(key + QStringLiteral(" missing"));
        else if (!fits(m_actual.value(key), type))
            wrong.append(QStringLiteral("%1 is %2, needs %3").arg(key, m_actual.value(key), type));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestSchema::defaultsViewMatchesDefaults()
{
    // Builds a column-to-type map for one relation by cutting "RELATION." off the keys. The dot in
    // the prefix stops DEFAULTS from also taking the DEFAULTS_VIEW columns. QMap orders by name,
    // so the comparison does not depend on the hash's order.
    const auto columnsOf = [this](const QString& relation) {
        QMap<QString, QString> columns;
        for (auto it = m_actual.cbegin(); it != m_actual.cend(); ++it) {
            if (it.key().startsWith(relation + u'.'))
                columns.insert(it.key().mid(relation.size() + 1), it.value());
        }
        return columns;
    };
    const auto view = columnsOf(QStringLiteral("DEFAULTS_VIEW"));
    // The count pins the view's width, so the equality below cannot pass with both relations empty
    // or both missing the same columns.
    QCOMPARE(view.size(), 81);
    QCOMPARE(view, columnsOf(QStringLiteral("DEFAULTS")));
}

void TestSchema::seedRows()
{
    QCOMPARE(value(owner(), "SELECT COUNT(*) FROM DEFAULTS").toInt(), 1);
    QCOMPARE(value(owner(), "SELECT NAME FROM SUPPLIER WHERE ID = 1").toString(), QStringLiteral("Unspecified"));
    QCOMPARE(value(owner(), "SELECT DESCRIPTION FROM MAN WHERE CODE = 9000").toString(), QStringLiteral("Specials"));
    // Only that a quotation text exists is required, not how many.
    QVERIFY(value(owner(), "SELECT COUNT(*) FROM QUOTE").toInt() >= 1);
    QCOMPARE(value(owner(), "SELECT COUNT(*) FROM JOB_STATUS WHERE UPPER(DESCRIPTION) IN ('WON', 'LOST')").toInt(), 2);
    // The schema check of start-up.
    QVERIFY(!select(owner(), "Select * From SQLVER where Ver_ID >= 28").isEmpty());
    // A new estimate copies its rates from the defaults: none of them may be missing.
    QCOMPARE(value(owner(), "SELECT COUNT(*) FROM DEFAULTS WHERE NEXTESTIMATENO IS NULL OR UN IS NULL"
                            " OR COMRATE IS NULL OR LABOURRATE1 IS NULL OR MATUPLIFT10 IS NULL").toInt(), 0);
    // The reads above all ran in one transaction on the owner connection, ended here.
    owner().commit();
}

void TestSchema::defaultsKeepsExactlyOneRow()
{
    // A second row is refused by a unique index both directly and through DEFAULTS_VIEW, so the
    // view gives no way around the one-row rule. Deleting the row is refused by a trigger's
    // exception.
    QVERIFY(tryExecute(owner(), "INSERT INTO DEFAULTS (NEXTESTIMATENO) VALUES (99)").failedWith(DuplicateInIndex));
    QVERIFY(tryExecute(owner(), "INSERT INTO DEFAULTS_VIEW (NEXTESTIMATENO) VALUES (99)").failedWith(DuplicateInIndex));
    QVERIFY(tryExecute(owner(), "DELETE FROM DEFAULTS").failedWith(UserException));
    // A supervisor, who may delete anything else, is told why.
    Connection supervisor(m_db->params(QStringLiteral("NONAME"), QStringLiteral("SUPERVISOR")));
    supervisor.connect();
    // Disconnecting before the check closes the connection even when QVERIFY2 fails and returns.
    const Outcome asSupervisor = tryExecute(supervisor, "DELETE FROM DEFAULTS");
    supervisor.disconnect();
    // The server's message is printed on failure, so the reason for any other outcome is visible.
    QVERIFY2(asSupervisor.failedWith(UserException), qPrintable(asSupervisor.message));
    // Updating without a row condition, as the program does, changes the one row.
    QVERIFY(tryExecute(owner(), "UPDATE DEFAULTS SET NEXTESTIMATENO = 41").ok());
    QCOMPARE(value(owner(), "SELECT COUNT(*) FROM DEFAULTS WHERE NEXTESTIMATENO = 41").toInt(), 1);
    owner().commit();
}

void TestSchema::generatedIds_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("idColumn");
    QTest::addColumn<QString>("insert");   // %1: a distinguishing number; the ID column omitted
    QTest::addColumn<QString>("insertNull"); // the same with the ID column given as NULL

    // QString::arg with several arguments substitutes in one pass, so the "%1" that values brings
    // in survives for generatedIds to fill. For example, the PRELIM row gives "INSERT INTO PRELIM
    // (ESTIMATE, SECTIONNO, DESCRIPTION) VALUES ('E1', 1, 'Prelim %1')", and the same with ", ID"
    // and ", NULL" appended.
    const auto row = [](const char* table, const char* id, const QString& columns, const QString& values) {
        QTest::newRow(table) << table << id
                             << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, values)
                             << QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, NULL)").arg(table, columns, id, values);
    };
    row("PRELIM", "ID", "ESTIMATE, SECTIONNO, DESCRIPTION", "'E1', 1, 'Prelim %1'");
    row("PSUM", "ID", "ESTIMATE, SECTIONNO, DESCRIPTION", "'E1', 1, 'Sum %1'");
    row("ATTACHMENT", "ID", "ESTIMATE, DESCRIPTION", "'E1', 'Sheet %1'");
    // CLIPBOARD's generated key is INDEXID, and the number goes into QTY. ITEM's generated key is
    // ID_NO, while its INDEXID is given and takes the number.
    row("CLIPBOARD", "INDEXID", "USERID, ESTIMATE, QTY", "'ANNE', 'E1', %1");
    row("ITEM", "ID_NO", "ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, UN", "'E1', 1, 0, %1, 'TEXT'");
    row("ASS", "ID", "NAME", "'Kit %1'");
    row("ALT", "ID", "DESCRIPTION", "'Group %1'");
    row("JOB_STATUS", "ID", "DESCRIPTION", "'State %1'");
    row("ATTACHMENT_LOOKUP", "ID", "DESCRIPTION", "'Sheet %1'");
    row("CUSTOMER", "ID", "NAME", "'Customer %1'");
    row("SITE", "ID", "NAME", "'Site %1'");
}

void TestSchema::generatedIds()
{
    QFETCH(QString, table);
    QFETCH(QString, idColumn);
    QFETCH(QString, insert);
    QFETCH(QString, insertNull);

    // The highest ID is read before and after each insert, all in one transaction. Both the
    // omitted ID and the explicit NULL must produce a value above the last. An empty table yields
    // NULL, read as 0, so the first new ID must be at least 1.
    const QString max = QStringLiteral("SELECT MAX(%1) FROM %2").arg(idColumn, table);
    const int before = value(owner(), max).toInt();
    owner().executeImmediate(insert.arg(1001));
    const int first = value(owner(), max).toInt();
    owner().executeImmediate(insertNull.arg(1002));
    const int second = value(owner(), max).toInt();
    // Rolled back before the checks, so neither row stays whatever the outcome.
    owner().rollback();
    QVERIFY2(first > before, qPrintable(QStringLiteral("%1 after %2").arg(first).arg(before)));
    QVERIFY2(second > first, qPrintable(QStringLiteral("%1 after %2").arg(second).arg(first)));
}

void TestSchema::estimateNumbersUpperCase_data()
{
    QTest::addColumn<QString>("insert");   // %1: the estimate number
    const QStringList keyed = {"HEADER", "LABOURCALC", "QV_SOR", "QV_CSOR", "QV_BOQ", "QV_TOTAL", "QV_SECTION",
                               "QV_SUBSECTION"};
    for (const QString& table : keyed)
        QTest::newRow(qPrintable(table)) << QStringLiteral("INSERT INTO %1 (ESTIMATE) VALUES ('%2')").arg(table, "%1");
    // The remaining tables name more columns besides ESTIMATE; only the estimate number varies
    // between the three tries of a row.
    QTest::newRow("SECTIONMARKUP") << "INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO) VALUES ('%1', 0)";
    QTest::newRow("SUBSECTION") << "INSERT INTO SUBSECTION (ESTIMATE, SECTIONNO, SUBSECTIONNO) VALUES ('%1', 1, 1)";
    QTest::newRow("ITEM") << "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID) VALUES ('%1', 1, 0, 1)";
    QTest::newRow("PRELIM") << "INSERT INTO PRELIM (ESTIMATE) VALUES ('%1')";
    QTest::newRow("PSUM") << "INSERT INTO PSUM (ESTIMATE) VALUES ('%1')";
    QTest::newRow("ATTACHMENT") << "INSERT INTO ATTACHMENT (ESTIMATE) VALUES ('%1')";
    QTest::newRow("CLIPBOARD") << "INSERT INTO CLIPBOARD (USERID, ESTIMATE) VALUES ('ANNE', '%1')";
    // The per-user tables take a USERID as well.
    for (const QString table : {"CHART", "SOR", "CSOR", "MATERIAL", "R_SECTION", "R_SUBSECTION"}) {
        QTest::newRow(qPrintable(table))
            << QStringLiteral("INSERT INTO %1 (ESTIMATE, USERID) VALUES ('%2', 'ANNE')").arg(table, "%1");
    }
}

void TestSchema::estimateNumbersUpperCase()
{
    QFETCH(QString, insert);
    // A lower-case letter is refused by a CHECK whether it comes first ("e41") or later ("E4a").
    // "E41" must then go in, since executeImmediate throws on a refusal and so fails the row.
    QVERIFY(tryExecute(owner(), insert.arg("e41")).failedWith(CheckViolation));
    QVERIFY(tryExecute(owner(), insert.arg("E4a")).failedWith(CheckViolation));
    owner().executeImmediate(insert.arg("E41"));
    // Discards the accepted row, so every data row starts with no E41 row present.
    owner().rollback();
}

// The estimate-wide row as a new estimate inserts it: only its rates and mark-ups are named, every
// total starts at 0.
void TestSchema::omittedTotalsAreZero()
{
    // The decimal columns to check come from m_actual, so every decimal column of these tables is
    // covered rather than a fixed list. Columns left out of the INSERT must arrive as values, not
    // NULL. A NULL is taken to come back as an invalid QVariant.
    owner().executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME, MCD, COMRATE, TOTALCOMMARKUP,"
                             " MAINTRATE, TOTALMAINTMARKUP, MATMARKUP1, L1RATE, L1MARKUP)"
                             " VALUES ('E7', 0, ' ALL SECTIONS', 2.5, 30, 10, 30, 10, 15, 25, 10)");
    owner().executeImmediate("INSERT INTO ITEM (INDEXID, GROUPID, ESTIMATE, SECTIONNO, SUBSECTIONNO, UN, ITEM_TYPE,"
                             " DESCRIPTION, BILLNAME, BILLQTY) VALUES (1, 0, 'E7', 1, 0, 'TEXT', 'T', 'A note', '', 1)");
    owner().executeImmediate("INSERT INTO SUBSECTION (ESTIMATE, SECTIONNO, SUBSECTIONNO) VALUES ('E7', 1, 1)");

    for (const QString table : {"SECTIONMARKUP", "ITEM", "SUBSECTION"}) {
        QStringList nulls;
        QStringList numeric;
        for (auto it = m_actual.cbegin(); it != m_actual.cend(); ++it) {
            if (it.key().startsWith(table + u'.') && it.value().startsWith(u"dec"))
                numeric.append(it.key().mid(table.size() + 1));
        }
        QVERIFY(!numeric.isEmpty());
        // value(0) yields an empty list when no E7 row was found, which the size check then
        // reports.
        const QVariantList row = select(owner(), QStringLiteral("SELECT %1 FROM %2 WHERE ESTIMATE = 'E7'")
                                                     .arg(numeric.join(u','), table)).value(0);
        QCOMPARE(row.size(), numeric.size());
        // Names and values pair up by index, since the select list was built from numeric in its
        // own order.
        for (int i = 0; i < row.size(); ++i) {
            if (!row[i].isValid())
                nulls.append(numeric[i]);
        }
        QVERIFY2(nulls.isEmpty(), qPrintable(table + QStringLiteral(" null: ") + nulls.join(u' ')));
    }
    // All three rows are rolled back, so E7 leaves nothing behind.
    owner().rollback();
}

// Customers and sites are told apart by their ID, not their name.
void TestSchema::sameNamedCustomersAndSites()
{
    for (const QString table : {"CUSTOMER", "SITE"}) {
        // Two rows with the same name must get two distinct IDs. The name carries no uniqueness,
        // and each omitted ID is filled in.
        owner().executeImmediate(QStringLiteral("INSERT INTO %1 (NAME) VALUES ('Twin')").arg(table));
        owner().executeImmediate(QStringLiteral("INSERT INTO %1 (NAME) VALUES ('Twin')").arg(table));
        QCOMPARE(value(owner(), QStringLiteral("SELECT COUNT(DISTINCT ID) FROM %1 WHERE NAME = 'Twin'").arg(table)).toInt(), 2);
    }
    owner().rollback();
}

void TestSchema::assemblyDetailsGoWithTheAssembly()
{
    owner().executeImmediate("INSERT INTO ASS (NAME) VALUES ('Kit')");
    // The detail's ASSID is looked up by name, since the assembly's ID is generated.
    owner().executeImmediate("INSERT INTO ASSDETAIL (ASSID, UN, QTY) SELECT ID, 'P1', 2 FROM ASS WHERE NAME = 'Kit'");
    // Committed so the refusals below test against a stored Kit; otherwise tryExecute's rollback
    // after a refusal would discard it too.
    owner().commit();
    // The program finds a new assembly by its name: a second one of the same name is refused.
    QVERIFY(!tryExecute(owner(), "INSERT INTO ASS (NAME) VALUES ('Kit')").ok());
    // The same part a second time in the same assembly is refused as well.
    QVERIFY(!tryExecute(owner(), "INSERT INTO ASSDETAIL (ASSID, UN, QTY) SELECT ID, 'P1', 1 FROM ASS WHERE NAME = 'Kit'")
                 .ok());
    // Deleting the assembly, committed by tryExecute, must take its detail rows with it, leaving
    // none for P1.
    QVERIFY(tryExecute(owner(), "DELETE FROM ASS WHERE NAME = 'Kit'").ok());
    QCOMPARE(value(owner(), "SELECT COUNT(*) FROM ASSDETAIL WHERE UN = 'P1'").toInt(), 0);
    // Ends the transaction of the count read above.
    owner().commit();
}

// The spread figures that the section rows show from a table of their own come back from a gbak
// backup and restore as they were, and go with their section when it is deleted.
void TestSchema::backupAndRestoreKeepTheSectionFigures()
{
    // Section 2 gets no SECTIONSPREAD row, to show that a missing spread row reads as zeros.
    // Section 0 sets BUDGETCOST and section 1 sets PSUMS, each leaving the other at zero.
    owner().executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALSELL) VALUES ('E9', 0, 150)");
    owner().executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALSELL) VALUES ('E9', 1, 100)");
    owner().executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALSELL) VALUES ('E9', 2, 50)");
    owner().executeImmediate("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, PRELIM_TOTAL, GROSSSELLTOTAL, BUDGETCOST)"
                             " VALUES ('E9', 0, 12.3456, 162.3456, 98.7654)");
    owner().executeImmediate("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, PRELIM_TOTAL, GROSSSELLTOTAL, PSUMS)"
                             " VALUES ('E9', 1, 12.3456, 112.3456, 0.0001)");
    // Committed because gbak runs in its own process and can back up only committed rows.
    owner().commit();
    // As text: every figure to its last digit.
    const QString sql = QStringLiteral("SELECT SECTIONNO || ' ' || TOTALSELL || ' ' || PRELIM_TOTAL || ' ' || GROSSSELLTOTAL"
                                       " || ' ' || BUDGETCOST || ' ' || PSUMS || ' ' || MCDCOST"
                                       " FROM SECTIONMARKUP WHERE ESTIMATE = 'E9' ORDER BY SECTIONNO");
    // Each row is one string built by the database. The figures are joined as text so that every
    // decimal place, such as the 0.0001 of PSUMS, is compared exactly.
    const Rows before = select(owner(), sql);
    QCOMPARE(before, (Rows{{"0 150.0000 12.3456 162.3456 98.7654 0.0000 0.0000"},
                           {"1 100.0000 12.3456 112.3456 0.0000 0.0001 0.0000"},
                           {"2 50.0000 0.0000 0.0000 0.0000 0.0000 0.0000"}}));   // section 2: no row of its own yet

    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("copy.fbk"));
    const QString restored = dir.filePath(QStringLiteral("copy.fdb"));
    // The backup comes first and -c then restores that file into a new database, so the order of
    // the two lists matters. Each run must end within 120 seconds and exit with 0; on failure the
    // merged output is shown.
    for (const QStringList& args : {QStringList{"-b", "-user", "KELMDBA", m_db->path(), backup},
                                    QStringList{"-c", "-user", "KELMDBA", backup, restored}}) {
        QProcess gbak;
        gbak.setProcessChannelMode(QProcess::MergedChannels);
        gbak.start(QStringLiteral("gbak"), args);
        QVERIFY(gbak.waitForFinished(120000));
        QVERIFY2(gbak.exitCode() == 0, gbak.readAll().constData());
    }
    // Same user and role as the owner connection; only the file changes, so the copy is read with
    // the same rights.
    ConnectionParams params = m_db->params();
    params.path = restored;
    Connection copy(params);
    copy.connect();
    // The restored figures must equal those read before, digit for digit.
    QCOMPARE(select(copy, sql), before);
    copy.disconnect();

    // Deleting section 1 must remove its SECTIONSPREAD row, leaving only section 0's. The delete
    // is rolled back, so E9 stays as committed.
    owner().executeImmediate("DELETE FROM SECTIONMARKUP WHERE ESTIMATE = 'E9' AND SECTIONNO = 1");
    QCOMPARE(value(owner(), "SELECT COUNT(*) FROM SECTIONSPREAD WHERE ESTIMATE = 'E9'").toInt(), 1);
    owner().rollback();
}

void TestSchema::rolePrivileges_data()
{
    // Each row is a statement and whether ESTIMATOR may run it. Several touch rows that need not
    // exist, such as part SP0 or site 'Nowhere': the row tests whether the role may run the
    // statement, not what it changes.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("estimator");   // allowed to ESTIMATOR; SUPERVISOR may do everything

    // What the estimate register, the estimate windows and the address books do.
    QTest::newRow("insert header") << "INSERT INTO HEADER (ESTIMATE, CLIENT) VALUES ('R1', 'Acme')" << true;
    QTest::newRow("insert item") << "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, UN, QTY)"
                                    " VALUES ('R1', 1, 0, 1, 'SP1', 2)" << true;
    QTest::newRow("insert customer") << "INSERT INTO CUSTOMER (NAME, ADD1) VALUES ('Acme', '1 High Street')" << true;
    QTest::newRow("update site") << "UPDATE SITE SET TOWN = 'Leeds' WHERE NAME = 'Nowhere'" << true;
    QTest::newRow("insert prelim") << "INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION) VALUES ('R1', 0, 'Skip')" << true;
    QTest::newRow("fill clipboard") << "INSERT INTO CLIPBOARD (USERID, ESTIMATE, ID_NO, QTY) VALUES ('EST1', 'R1', 1, 1)" << true;
    // Numbering estimates and parts goes through the DEFAULTS row, which ESTIMATOR may update in
    // those columns, while changing a rate in the same row is refused further down.
    QTest::newRow("number an estimate") << "UPDATE DEFAULTS SET NEXTESTIMATENO = NEXTESTIMATENO + 1" << true;
    QTest::newRow("number a part") << "UPDATE DEFAULTS D SET D.UN = 5" << true;
    QTest::newRow("create a part") << "INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION)"
                                      " VALUES ('SP77', 9000, 'Specials', '77', '77')" << true;
    // On the same part, ESTIMATOR may change the times but not the prices ("change part prices"
    // below).
    QTest::newRow("update part times") << "UPDATE PART SET FIT1 = 1.5, COMTIME = 0.2 WHERE UN = 'SP0'" << true;
    QTest::newRow("build an assembly") << "INSERT INTO ASS (NAME) VALUES ('Built in the estimate')" << true;
    QTest::newRow("delete a site's locations") << "DELETE FROM LOCATION WHERE SITE_ID = 1" << true;
    QTest::newRow("clear chart rows") << "DELETE FROM CHART WHERE USERID = 'EST1'" << true;
    QTest::newRow("delete an estimate's labour rows") << "DELETE FROM QV_BOQ WHERE ESTIMATE = 'R1'" << true;
    // What only the master data of a supervisor may change.
    QTest::newRow("change a default rate") << "UPDATE DEFAULTS SET LABOURRATE1 = 99" << false;
    QTest::newRow("change defaults through the view") << "UPDATE DEFAULTS_VIEW SET COMPANY = 'X'" << false;
    QTest::newRow("add a wholesaler") << "INSERT INTO SUPPLIER (ID, NAME) VALUES (50, 'Wholesaler')" << false;
    QTest::newRow("change a manufacturer") << "UPDATE MAN SET PDISC = 5 WHERE CODE = 9000" << false;
    QTest::newRow("change part prices") << "UPDATE PART SET NET1 = 1 WHERE UN = 'SP0'" << false;
    QTest::newRow("delete a part") << "DELETE FROM PART WHERE UN = 'SP0'" << false;
    QTest::newRow("add a job state") << "INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('Parked')" << false;
    QTest::newRow("change quotation texts") << "UPDATE QUOTE SET TERMS = 'None'" << false;
    QTest::newRow("add an alternate group") << "INSERT INTO ALT (DESCRIPTION) VALUES ('Switches')" << false;
    // ESTIMATOR may build an assembly but not delete one.
    QTest::newRow("delete an assembly") << "DELETE FROM ASS" << false;
}

void TestSchema::rolePrivileges()
{
    QFETCH(QString, sql);
    QFETCH(bool, estimator);

    Connection est(m_db->params(QStringLiteral("EST1"), QStringLiteral("ESTIMATOR")));
    est.connect();
    // Each statement is tried with Then::Rollback under both roles, so no data row leaves a change
    // that another row could see.
    const Outcome asEstimator = tryExecute(est, sql, Then::Rollback);
    est.disconnect();
    // A refusal must carry the no-permission code. A statement refused for any other reason, such
    // as a constraint, fails the row even where ESTIMATOR is expected to be refused.
    if (estimator)
        QVERIFY2(asEstimator.ok(), qPrintable(asEstimator.message));
    else
        QVERIFY2(asEstimator.failedWith(DbError::NoPermission), "ESTIMATOR was not refused for want of privilege");

    // The built-in user NONAME holds SUPERVISOR.
    Connection sup(m_db->params(QStringLiteral("NONAME"), QStringLiteral("SUPERVISOR")));
    sup.connect();
    const Outcome asSupervisor = tryExecute(sup, sql, Then::Rollback);
    // SUPERVISOR must be able to run every statement, including those allowed to ESTIMATOR.
    QVERIFY2(asSupervisor.ok(), qPrintable(asSupervisor.message));
    sup.disconnect();
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
