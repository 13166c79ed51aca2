// The shared lookup data module against real estimating databases created fresh from db/.
#include "shared/TDataModuleData.h"

#include "TestDatabase.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "data/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QTest>
#include <memory>

namespace {

using TestSql::columnOf;
using TestSql::readColumn;
using TestSql::runSql;

QString readOne(const ConnectionParams& params, const QString& sql)
{
    const QStringList values = readColumn(params, sql);
    return values.isEmpty() ? QString() : values.first();
}

// A small catalogue: two manufacturers with ranges, parts whose catalogue numbers and descriptions
// tell the search conditions apart, two assemblies and two commodity groups.
const QStringList CatalogueFixture{
    QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Electrical', 'ACME')"),
    QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Lighting', 'BOLT')"),
    QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (100, 1, 'Cables')"),
    QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (100, 2, 'Accessories')"),
    QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (200, 1, 'Lamps')"),
    QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, DESCRIPTION, MAINTAINED) VALUES ('P1', 100, 1, 'AB123', 'Cable 2.5mm Red', 1)"),
    QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, DESCRIPTION) VALUES ('P2', 100, 1, 'XAB9', 'cable 1.5mm blue')"),
    QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, DESCRIPTION) VALUES ('P3', 100, 2, 'AB200', 'Switch red')"),
    QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, DESCRIPTION) VALUES ('P4', 200, 1, 'AB124', 'Conduit 20mm')"),
    QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, DESCRIPTION) VALUES ('P5', 200, 1, 'CD1', 'CABLE 2.5MM GREEN')"),
    QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, DESCRIPTION) VALUES ('P6', 100, 2, 'ab300', 'Lamp holder')"),
    QStringLiteral("INSERT INTO ASS (ID, NAME) VALUES (1, 'Light point')"),
    QStringLiteral("INSERT INTO ASS (ID, NAME) VALUES (2, 'Socket outlet')"),
    QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (1, 'P6', 1)"),
    QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (1, 'P1', 3)"),
    QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (2, 'P3', 2)"),
    QStringLiteral("INSERT INTO COMP (CODE, DESCRIPTION) VALUES ('CAB', 'Cabling')"),
    QStringLiteral("INSERT INTO COMP (CODE, DESCRIPTION) VALUES ('LUM', 'Luminaires')"),
    QStringLiteral("INSERT INTO COMS (CODEMAIN, CODEDETAIL, DESCRIPTION) VALUES ('CAB', 'CAB01', 'Twin and earth')"),
    QStringLiteral("INSERT INTO COMS (CODEMAIN, CODEDETAIL, DESCRIPTION) VALUES ('CAB', 'CAB02', 'Armoured')"),
    QStringLiteral("INSERT INTO COMS (CODEMAIN, CODEDETAIL, DESCRIPTION) VALUES ('LUM', 'LUM01', 'Downlights')"),
};

} // namespace

class TestDataModuleData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void searchParts_data();
    void searchParts();
    void searchWithoutCriteriaKeepsParts_data();
    void searchWithoutCriteriaKeepsParts();
    void catalogueExists_data();
    void catalogueExists();
    void catalogueCheckFailureAborts();

    void manufacturerRangesAndCommoditySubGroups();
    void assemblyLinesFollowCurrentAssembly();
    void partDisplayRules();
    void partUpdatesWaitForOwner();
    void partWithoutKeyIsNotWritten();
    void failedPartUpdateIsRaised();

    void defaultsWriteOnlyChangedColumns();
    void defaultSectionsRoundTrip();
    void jobStatesRoundTrip();
    void refusedJobStateStaysPending();
    void dataSheetLibrary();
    void quotationTextsWaitForOwner();
    void destructionWritesPendingChanges();
    void failedConnectionIsReported();

private:
    std::unique_ptr<TestDatabase> m_catalogue;   // read-only searches share this database
};

void TestDataModuleData::initTestCase()
{
    TestSupport::scriptDialogs();
    m_catalogue = std::make_unique<TestDatabase>();
    runSql(m_catalogue->params(), CatalogueFixture);
}

void TestDataModuleData::init()
{
    Dialogs::clearScript();
}

void TestDataModuleData::searchParts_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("allWords");
    QTest::addColumn<int>("matchMode");
    QTest::addColumn<int>("manufacturer");   // 0: none chosen
    QTest::addColumn<int>("range");          // 0: none chosen
    QTest::addColumn<QString>("anyWords");
    QTest::addColumn<QStringList>("expected");   // UNs in the order listed

    using L = QStringList;
    QTest::newRow("manufacturer only, ordered by catalogue") << "" << "" << 0 << 100 << 0 << "" << L{"P1", "P3", "P2", "P6"};
    QTest::newRow("manufacturer and range") << "" << "" << 0 << 100 << 2 << "" << L{"P3", "P6"};
    QTest::newRow("catalogue starts with, case kept") << "AB" << "" << 0 << 0 << 0 << "" << L{"P1", "P3", "P4"};
    QTest::newRow("catalogue contains") << "AB" << "" << 1 << 0 << 0 << "" << L{"P1", "P3", "P2", "P4"};
    QTest::newRow("catalogue contains, lower case") << "ab" << "" << 1 << 0 << 0 << "" << L{"P6"};
    QTest::newRow("catalogue within manufacturer") << "AB" << "" << 0 << 200 << 0 << "" << L{"P4"};
    QTest::newRow("all words, any order and case") << "" << "2.5MM,cable" << 0 << 0 << 0 << "" << L{"P1", "P5"};
    QTest::newRow("all words with any words") << "" << "cable" << 0 << 0 << 0 << "red,blue" << L{"P1", "P2"};
    QTest::newRow("any words alone") << "" << "" << 0 << 0 << 0 << "green,switch" << L{"P3", "P5"};
    // Each word binds its own parameter: mixing them up would find other parts.
    QTest::newRow("all and any words bound apart") << "" << "cable" << 0 << 0 << 0 << "red" << L{"P1"};
    QTest::newRow("any words after catalogue, leading comma") << "AB" << "" << 0 << 0 << 0 << ",red" << L{"P1", "P3"};
    QTest::newRow("any words with empty words between") << "" << "" << 0 << 0 << 0 << "red,,blue" << L{"P1", "P2", "P3"};
    QTest::newRow("word with a leading blank") << "" << " red" << 0 << 0 << 0 << "" << L{"P1", "P3"};
    QTest::newRow("separators only among all words") << "AB" << ",,," << 0 << 0 << 0 << "" << L{"P1", "P3", "P4"};
    QTest::newRow("separators only among any words") << "AB" << "" << 0 << 0 << 0 << ",," << L{"P1", "P3", "P4"};
    QTest::newRow("punctuation word") << "" << "." << 0 << 0 << 0 << "" << L{"P1", "P2", "P5"};
    QTest::newRow("nothing matches") << "ZZ" << "" << 0 << 0 << 0 << "" << L{};
}

void TestDataModuleData::searchParts()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, allWords);
    QFETCH(int, matchMode);
    QFETCH(int, manufacturer);
    QFETCH(int, range);
    QFETCH(QString, anyWords);
    QFETCH(QStringList, expected);

    TDataModuleData data(m_catalogue->params());
    QVERIFY(data.dbData.connected());
    data.OpenManufacturers();
    QString manufacturerText, rangeText;
    if (manufacturer) {
        QVERIFY(data.qryManWide.locate(QStringLiteral("CODE"), {manufacturer}));
        manufacturerText = data.qryManWide.field(QStringLiteral("DESCRIPTION")).asString();
        if (range) {
            data.OpenManufacturerRanges();
            QVERIFY(data.qryManSub.locate(QStringLiteral("SUBCODE"), {range}));
            rangeText = data.qryManSub.field(QStringLiteral("DESCRIPTION")).asString();
        }
    }

    data.SearchParts(catalogue, allWords, matchMode, rangeText, manufacturerText, anyWords);

    QVERIFY(data.qryPart.active());
    QStringList found = columnOf(data.qryPart, QStringLiteral("UN"));
    // Within one manufacturer the order is the catalogue number's; compare sets where the
    // fixture's descriptions alone decide.
    if (catalogue.isEmpty() && manufacturer == 0) {
        found.sort();
        expected.sort();
    }
    QCOMPARE(found, expected);
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

void TestDataModuleData::searchWithoutCriteriaKeepsParts_data()
{
    QTest::addColumn<QString>("allWords");
    QTest::addColumn<QString>("anyWords");
    QTest::newRow("all empty") << "" << "";
    QTest::newRow("separators only") << ",," << ",";
}

// No condition at all: the message, and the list found before stays.
void TestDataModuleData::searchWithoutCriteriaKeepsParts()
{
    QFETCH(QString, allWords);
    QFETCH(QString, anyWords);

    TDataModuleData data(m_catalogue->params());
    data.SearchParts(QStringLiteral("CD"), QString(), 0, QString(), QString(), QString());
    QCOMPARE(columnOf(data.qryPart, QStringLiteral("UN")), QStringList{QStringLiteral("P5")});
    const QString sqlBefore = data.qryPart.sql();

    data.SearchParts(QString(), allWords, 0, QString(), QString(), anyWords);

    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("No search criteria entered!")});
    QCOMPARE(data.qryPart.sql(), sqlBefore);
    QVERIFY(data.qryPart.active());
    QCOMPARE(columnOf(data.qryPart, QStringLiteral("UN")), QStringList{QStringLiteral("P5")});
}

void TestDataModuleData::catalogueExists_data()
{
    QTest::addColumn<int>("manufacturer");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<bool>("exists");
    QTest::newRow("found") << 100 << "AB123" << true;
    QTest::newRow("other manufacturer's number") << 100 << "AB124" << false;
    QTest::newRow("letter case differs") << 100 << "ab123" << false;
    QTest::newRow("prefix only") << 100 << "AB12" << false;
    QTest::newRow("unknown manufacturer") << 999 << "AB123" << false;
}

void TestDataModuleData::catalogueExists()
{
    QFETCH(int, manufacturer);
    QFETCH(QString, catalogue);
    QFETCH(bool, exists);

    TDataModuleData data(m_catalogue->params());
    QCOMPARE(data.CatalogueExists(manufacturer, catalogue), exists);
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

// A user without rights on the catalogue: the check cannot answer, says so, and aborts the caller.
void TestDataModuleData::catalogueCheckFailureAborts()
{
    TDataModuleData data(m_catalogue->params(QStringLiteral("OUTSIDER")));
    QVERIFY(data.dbData.connected());
    bool aborted = false;
    try {
        data.CatalogueExists(100, QStringLiteral("AB123"));
    } catch (const Abort&) {
        aborted = true;
    }
    QVERIFY(aborted);
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Error Checking for duplicate. Unable to add Item")});
}

void TestDataModuleData::manufacturerRangesAndCommoditySubGroups()
{
    TDataModuleData data(m_catalogue->params());
    data.OpenManufacturers();
    QCOMPARE(columnOf(data.qryManWide, QStringLiteral("DESCRIPTION")),
             (QStringList{"Acme Electrical", "Bolt Lighting", "Specials"}));
    QVERIFY(data.qryManWide.locate(QStringLiteral("CODE"), {100}));
    data.OpenManufacturerRanges();
    QCOMPARE(columnOf(data.qryManSub, QStringLiteral("DESCRIPTION")), (QStringList{"Accessories", "Cables"}));
    QVERIFY(data.qryManWide.locate(QStringLiteral("CODE"), {200}));
    data.OpenManufacturerRanges();
    QCOMPARE(columnOf(data.qryManSub, QStringLiteral("DESCRIPTION")), QStringList{"Lamps"});

    // Opening again keeps the current group.
    data.OpenManufacturers();
    QCOMPARE(data.qryManWide.field(QStringLiteral("CODE")).asInteger(), 200);

    data.OpenCommodities();
    QCOMPARE(columnOf(data.qryCom, QStringLiteral("CODE")), (QStringList{"CAB", "LUM"}));
    QVERIFY(data.qryCom.locate(QStringLiteral("CODE"), {QStringLiteral("CAB")}));
    data.OpenCommoditySubGroups();
    QCOMPARE(columnOf(data.qryComSub, QStringLiteral("DESCRIPTION")), (QStringList{"Armoured", "Twin and earth"}));
}

void TestDataModuleData::assemblyLinesFollowCurrentAssembly()
{
    TDataModuleData data(m_catalogue->params());
    data.qryAss.setSql(QStringLiteral("SELECT A.* FROM ASS A ORDER BY A.NAME"));
    data.qryAss.open();
    QVERIFY(data.qryAssDetail.active());
    QStringList lines = columnOf(data.qryAssDetail, QStringLiteral("DESCRIPTION"));
    lines.sort();
    QCOMPARE(lines, (QStringList{"Cable 2.5mm Red", "Lamp holder"}));

    // Lines edited on screen are never written and give way to the next assembly's.
    data.qryAssDetail.first();
    data.qryAssDetail.edit();
    data.qryAssDetail.field(QStringLiteral("QTY")).setAsMoney(Money(7));
    data.qryAssDetail.post();

    data.qryAss.next();
    QCOMPARE(columnOf(data.qryAssDetail, QStringLiteral("DESCRIPTION")), QStringList{"Switch red"});
    QCOMPARE(data.qryAssDetail.field(QStringLiteral("QTY")).asMoney(), Money(2));

    data.qryAss.prior();
    QCOMPARE(readOne(m_catalogue->params(), QStringLiteral("SELECT MAX(QTY) FROM ASSDETAIL WHERE ASSID = 1")),
             QStringLiteral("3.0000"));
    QCOMPARE(columnOf(data.qryAssDetail, QStringLiteral("QTY")).contains(QStringLiteral("7.0000")), false);

    data.qryAss.close();
    QVERIFY(!data.qryAssDetail.active());
}

void TestDataModuleData::partDisplayRules()
{
    TDataModuleData data(m_catalogue->params());
    data.SearchParts(QString(), QString(), 0, QString(), QString(), QStringLiteral("Cable 2.5mm Red,Switch"));
    QCOMPARE(columnOf(data.qryPart, QStringLiteral("UN")), (QStringList{"P1", "P3"}));
    data.qryPart.first();
    QCOMPARE(data.qryPart.field(QStringLiteral("MAINTAINED")).displayText(), QStringLiteral("Yes"));
    data.qryPart.next();
    QCOMPARE(data.qryPart.field(QStringLiteral("MAINTAINED")).displayText(), QStringLiteral("No"));

    data.qryPart.edit();
    data.qryPart.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Switch, red"));
    for (const QString& name : {QStringLiteral("CARTONCOST"), QStringLiteral("SPLITCARTONCOST")}) {
        QVERIFY(data.qryPart.field(name).readOnly());
        QVERIFY_THROWS_EXCEPTION(std::exception, data.qryPart.field(name).setAsMoney(Money(5)));
    }
    data.qryPart.cancel();
}

// Parts are applied by their owner: a posted edit stays in the cache until then.
void TestDataModuleData::partUpdatesWaitForOwner()
{
    TestDatabase db;
    runSql(db.params(), CatalogueFixture);
    TDataModuleData data(db.params());
    data.SearchParts(QStringLiteral("AB123"), QString(), 0, QString(), QString(), QString());
    data.qryPart.edit();
    data.qryPart.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Cable 2.5mm Red LSF"));
    data.qryPart.field(QStringLiteral("AGREED_PRICE")).setAsMoney(Money::parse(QStringLiteral("12.3456")));
    data.qryPart.post();
    QVERIFY(data.qryPart.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT DESCRIPTION FROM PART WHERE UN = 'P1'")),
             QStringLiteral("Cable 2.5mm Red"));

    data.dbData.applyUpdates({&data.qryPart});

    QVERIFY(!data.qryPart.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT DESCRIPTION || '|' || AGREED_PRICE FROM PART WHERE UN = 'P1'")),
             QStringLiteral("Cable 2.5mm Red LSF|12.3456"));

    // A new part is inserted with its key; a deleted one goes, once no assembly uses it (until then
    // nothing of the apply is written).
    data.qryPart.append();
    data.qryPart.field(QStringLiteral("UN")).setAsString(QStringLiteral("SP1"));
    data.qryPart.field(QStringLiteral("MANUFACTURER")).setAsInteger(9000);
    data.qryPart.field(QStringLiteral("CATALOGUE")).setAsString(QStringLiteral("NEW1"));
    data.qryPart.post();
    data.qryPart.first();
    data.qryPart.deleteRecord();
    QVERIFY_THROWS_EXCEPTION(DbError, data.dbData.applyUpdates({&data.qryPart}));
    QCOMPARE(readColumn(db.params(), QStringLiteral("SELECT UN FROM PART WHERE UN IN ('P1', 'SP1')")), QStringList{"P1"});
    runSql(db.params(), {QStringLiteral("DELETE FROM ASSDETAIL WHERE UN = 'P1'")});
    data.dbData.applyUpdates({&data.qryPart});
    QCOMPARE(readColumn(db.params(), QStringLiteral("SELECT UN FROM PART WHERE UN IN ('P1', 'SP1')")), QStringList{"SP1"});
}

void TestDataModuleData::partWithoutKeyIsNotWritten()
{
    TestDatabase db;
    runSql(db.params(), CatalogueFixture);
    runSql(db.params(), {QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION) VALUES ('', 100, 'NOKEY', 'Keyless')")});
    TDataModuleData data(db.params());
    data.SearchParts(QStringLiteral("NOKEY"), QString(), 0, QString(), QString(), QString());
    data.qryPart.edit();
    data.qryPart.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Changed"));
    data.qryPart.post();

    data.dbData.applyUpdates({&data.qryPart});

    QVERIFY(!data.qryPart.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT DESCRIPTION FROM PART WHERE UN = ''")), QStringLiteral("Keyless"));
}

void TestDataModuleData::failedPartUpdateIsRaised()
{
    TestDatabase db;
    runSql(db.params(), CatalogueFixture);
    TDataModuleData data(db.params());
    data.SearchParts(QStringLiteral("AB123"), QString(), 0, QString(), QString(), QString());
    data.qryPart.append();
    data.qryPart.field(QStringLiteral("UN")).setAsString(QStringLiteral("P2"));   // taken
    data.qryPart.field(QStringLiteral("CATALOGUE")).setAsString(QStringLiteral("DUP"));
    data.qryPart.post();

    bool refused = false;
    try {
        data.dbData.applyUpdates({&data.qryPart});
    } catch (const DbError& e) {
        refused = e.hasCode(DbError::UniqueViolation);
    }
    QVERIFY(refused);
    QVERIFY(data.qryPart.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT CATALOGUE FROM PART WHERE UN = 'P2'")), QStringLiteral("XAB9"));
}

// Posting the defaults writes only what this user changed: another user's advance of the running
// numbers in the meantime stays.
void TestDataModuleData::defaultsWriteOnlyChangedColumns()
{
    TestDatabase db;
    TDataModuleData data(db.params());
    data.qryDefaultView.open();
    QCOMPARE(data.qryDefaultView.field(QStringLiteral("NEXTESTIMATENO")).asInteger(), 1);

    runSql(db.params(), {QStringLiteral("UPDATE DEFAULTS SET NEXTESTIMATENO = 42, INVOICENO = 7, CREDITNO = 3")});

    data.qryDefaultView.edit();
    data.qryDefaultView.field(QStringLiteral("COMPANY")).setAsString(QStringLiteral("Sparks & Co"));
    data.qryDefaultView.field(QStringLiteral("VATRATE")).setAsMoney(Money::parse(QStringLiteral("17.5")));
    data.qryDefaultView.field(QStringLiteral("ESTIMATE_NO_PREFIX")).clear();
    data.qryDefaultView.post();

    QVERIFY(!data.qryDefaultView.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT COMPANY || '|' || VATRATE || '|' || COALESCE(ESTIMATE_NO_PREFIX, 'null') || '|' || "
                                                 "NEXTESTIMATENO || '|' || INVOICENO || '|' || CREDITNO FROM DEFAULTS")),
             QStringLiteral("Sparks & Co|17.50|null|42|7|3"));

    // A number the user does change is written, once the row has been read with the other user's
    // numbers (changed since the first reading, the save would be refused).
    data.qryDefaultView.refresh();
    data.qryDefaultView.edit();
    data.qryDefaultView.field(QStringLiteral("INVOICENO")).setAsInteger(100);
    data.qryDefaultView.post();
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT NEXTESTIMATENO || '|' || INVOICENO FROM DEFAULTS")), QStringLiteral("42|100"));

    // A post without a change writes nothing.
    runSql(db.params(), {QStringLiteral("UPDATE DEFAULTS SET COMPANY = 'Other user'")});
    data.qryDefaultView.edit();
    data.qryDefaultView.post();
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT COMPANY FROM DEFAULTS")), QStringLiteral("Other user"));
}

void TestDataModuleData::defaultSectionsRoundTrip()
{
    TestDatabase db;
    const QString names = QStringLiteral("SELECT NAME FROM DEFAULTSECTIONS ORDER BY NAME");
    {
        TDataModuleData data(db.params());
        data.qryDefSection.open();
        const int rows = data.qryDefSection.recordCount();

        data.qryDefSection.append();
        data.qryDefSection.field(QStringLiteral("NAME")).setAsString(QStringLiteral("External Works"));
        data.qryDefSection.post();
        QVERIFY(readColumn(db.params(), names).contains(QStringLiteral("External Works")));

        QVERIFY(data.qryDefSection.locate(QStringLiteral("NAME"), {QStringLiteral("Data")}));
        data.qryDefSection.edit();
        data.qryDefSection.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Data and Voice"));
        data.qryDefSection.post();
        QVERIFY(readColumn(db.params(), names).contains(QStringLiteral("Data and Voice")));
        QVERIFY(!readColumn(db.params(), names).contains(QStringLiteral("Data")));

        // A delete is written when the list closes at the latest.
        QVERIFY(data.qryDefSection.locate(QStringLiteral("NAME"), {QStringLiteral("Lighting")}));
        data.qryDefSection.deleteRecord();
        data.qryDefSection.close();
        QVERIFY(!readColumn(db.params(), names).contains(QStringLiteral("Lighting")));

        data.qryDefSection.open();
        QCOMPARE(data.qryDefSection.recordCount(), rows);
    }
    // Another instance reads what the first wrote.
    TDataModuleData other(db.params());
    other.qryDefSection.open();
    QCOMPARE(columnOf(other.qryDefSection, QStringLiteral("NAME")).contains(QStringLiteral("External Works")), true);
}

void TestDataModuleData::jobStatesRoundTrip()
{
    TestDatabase db;
    TDataModuleData data(db.params());
    data.qryJob_Status.open();
    data.qryJob_Status.append();
    data.qryJob_Status.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Quoted"));
    data.qryJob_Status.post();
    // The database numbered the new state, and the row knows its number.
    const QString id = readOne(db.params(), QStringLiteral("SELECT ID FROM JOB_STATUS WHERE DESCRIPTION = 'Quoted'"));
    QVERIFY(!id.isEmpty());
    QCOMPARE(data.qryJob_Status.field(QStringLiteral("ID")).asString(), id);

    data.qryJob_Status.edit();
    data.qryJob_Status.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Quotation sent"));
    data.qryJob_Status.post();
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT DESCRIPTION FROM JOB_STATUS WHERE ID = ") + id),
             QStringLiteral("Quotation sent"));

    QVERIFY(data.qryJob_Status.locate(QStringLiteral("DESCRIPTION"), {QStringLiteral("Pending")}));
    data.qryJob_Status.deleteRecord();
    data.qryJob_Status.close();
    QCOMPARE(readColumn(db.params(), QStringLiteral("SELECT DESCRIPTION FROM JOB_STATUS ORDER BY DESCRIPTION")),
             (QStringList{"Active", "Complete", "Lost", "Outstanding", "Quotation sent", "Won"}));
}

// A state the database refuses (a duplicate) is reported and stays pending; nothing is written.
void TestDataModuleData::refusedJobStateStaysPending()
{
    TestDatabase db;
    TDataModuleData data(db.params());
    data.qryJob_Status.open();
    data.qryJob_Status.append();
    data.qryJob_Status.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Won"));
    bool refused = false;
    try {
        data.qryJob_Status.post();
    } catch (const DbError& e) {
        refused = e.hasCode(DbError::UniqueViolation);
    }
    QVERIFY(refused);
    QVERIFY(data.qryJob_Status.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT COUNT(*) FROM JOB_STATUS WHERE DESCRIPTION = 'Won'")), QStringLiteral("1"));
    QVERIFY(!data.dbData.inTransaction());
}

void TestDataModuleData::dataSheetLibrary()
{
    TestDatabase db;
    TDataModuleData data(db.params());
    data.qryDataSheet_Lookup.open();
    const QString longPath = QStringLiteral("/srv/datasheets/") + QString(1500, u'x') + QStringLiteral(".pdf");
    data.qryDataSheet_Lookup.append();
    data.qryDataSheet_Lookup.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Downlight"));
    data.qryDataSheet_Lookup.field(QStringLiteral("FILENAME")).setAsString(longPath);
    data.qryDataSheet_Lookup.post();

    Field& fileName = data.qryDataSheet_Lookup.field(QStringLiteral("FILENAME"));
    QCOMPARE(fileName.displayLabel(), QStringLiteral("File and Location"));
    QCOMPARE(fileName.displayText(), longPath.left(1024));
    QCOMPARE(fileName.asString(), longPath);
    QVERIFY(!data.qryDataSheet_Lookup.field(QStringLiteral("ID")).isNull());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT FILENAME FROM ATTACHMENT_LOOKUP")), longPath);

    data.qryDataSheet_Lookup.edit();
    data.qryDataSheet_Lookup.field(QStringLiteral("HYPERLINK")).setAsString(QStringLiteral("https://example.com/dl.pdf"));
    data.qryDataSheet_Lookup.post();
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT HYPERLINK FROM ATTACHMENT_LOOKUP")), QStringLiteral("https://example.com/dl.pdf"));

    // The limit counts characters: a symbol outside the basic plane at the limit is shown whole.
    const QString sheet = QString::fromUtf8("\xF0\x9F\x93\x84");
    const QString symbolPath = QString(1023, u'y') + sheet + sheet;
    data.qryDataSheet_Lookup.edit();
    data.qryDataSheet_Lookup.field(QStringLiteral("FILENAME")).setAsString(symbolPath);
    data.qryDataSheet_Lookup.post();
    QCOMPARE(fileName.displayText(), QString(1023, u'y') + sheet);

    data.qryDataSheet_Lookup.deleteRecord();
    data.qryDataSheet_Lookup.close();
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT_LOOKUP")), QStringLiteral("0"));
}

void TestDataModuleData::quotationTextsWaitForOwner()
{
    TestDatabase db;
    TDataModuleData data(db.params());
    data.qryQuote.open();
    data.qryQuote.edit();
    data.qryQuote.field(QStringLiteral("LETTER_TEXT")).setAsString(QStringLiteral("Dear Sir or Madam"));
    data.qryQuote.post();
    QVERIFY(data.qryQuote.updatesPending());
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT COALESCE(LETTER_TEXT, 'null') FROM QUOTE")), QStringLiteral("null"));

    data.dbData.applyUpdates({&data.qryQuote});
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT LETTER_TEXT FROM QUOTE WHERE ID = 1")), QStringLiteral("Dear Sir or Madam"));
}

// Freeing the module posts and writes what the written lists still hold.
void TestDataModuleData::destructionWritesPendingChanges()
{
    TestDatabase db;
    {
        TDataModuleData data(db.params());
        data.qryDefSection.open();
        data.qryDefSection.append();
        data.qryDefSection.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Heating"));
        data.qryDefaultView.open();
        data.qryDefaultView.edit();
        data.qryDefaultView.field(QStringLiteral("COMPANY")).setAsString(QStringLiteral("Left open"));
    }
    QVERIFY(readColumn(db.params(), QStringLiteral("SELECT NAME FROM DEFAULTSECTIONS")).contains(QStringLiteral("Heating")));
    QCOMPARE(readOne(db.params(), QStringLiteral("SELECT COMPANY FROM DEFAULTS")), QStringLiteral("Left open"));
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

void TestDataModuleData::failedConnectionIsReported()
{
    ConnectionParams params = m_catalogue->params();
    params.path += QStringLiteral(".missing");
    {
        TDataModuleData data(params);
        QVERIFY(!data.dbData.connected());
        QCOMPARE(Dialogs::shownTexts().size(), 1);
    }
    QCOMPARE(Dialogs::shownTexts().size(), 1);
}

QTEST_MAIN(TestDataModuleData)
#include "test_datamodule_data.moc"
