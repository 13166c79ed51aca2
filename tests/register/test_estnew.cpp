// Creating an estimate, and the new-estimate dialog, against a fresh estimating database: the
// header and estimate-wide row exactly as the defaults give them, creation as one unit, automatic
// and manual numbering through the dialog, and the address-book inserts and pick lists.
#include "register/TfrmEstNew.h"
#include "TestSupport.h"

#include "EstimateTestSupport.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "register/EstimateCreation.h"
#include "shared/EstimateNumbering.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleSite.h"
#include "shared/TDataModulebrwEstimate.h"
#include "data/SessionState.h"

#include "data/DbGrid.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace EstimateTests;
using RegisterFixture::readRows;

namespace {

// Defaults whose every rate and mark-up differs from every other, so that a value written into the
// wrong column shows; the two decimals of a rate and the four of MCD are all significant.
QStringList distinctDefaults()
{
    // Each type i gets rates and mark-ups in separate hundreds with i in the decimals. For i = 3
    // that is LABOURRATE3 = 103.13, MATUPLIFT3 = 203.23 and LABUPLIFT3 = 303.33, so no two columns
    // share a value.
    QStringList sets;
    for (int i = 1; i <= 10; ++i) {
        sets << QStringLiteral("MATTYPE%1 = 'Material type %1'").arg(i)
             << QStringLiteral("LABTYPE%1 = 'Labour type %1'").arg(i)
             << QStringLiteral("LABOURRATE%1 = %2.%3").arg(i).arg(100 + i).arg(10 + i)
             << QStringLiteral("MATUPLIFT%1 = %2.%3").arg(i).arg(200 + i).arg(20 + i)
             << QStringLiteral("LABUPLIFT%1 = %2.%3").arg(i).arg(300 + i).arg(30 + i);
    }
    // The estimate-wide values 41.41 to 44.44 and the four-decimal MCD fall outside the 101 to 310
    // ranges of the per-type values, so they can't be confused with any of them.
    sets << QStringLiteral("COMRATE = 41.41") << QStringLiteral("MAINTRATE = 42.42")
         << QStringLiteral("COMUPLIFT = 43.43") << QStringLiteral("MAINTUPLIFT = 44.44")
         << QStringLiteral("MCD = 1.2345");
    // Two statements: the first sets every listed column on each DEFAULTS row, since it has no
    // WHERE. The second sets the letter text, with its embedded newline, that the header is
    // expected to copy.
    return {QStringLiteral("UPDATE DEFAULTS SET ") + sets.join(QStringLiteral(", ")),
            QStringLiteral("UPDATE QUOTE SET LETTER_TEXT = 'Dear Sir,\nPlease find our quotation.'")};
}

// SECTIONMARKUP row 0 column -> DEFAULTS column.
QList<std::pair<QString, QString>> estimateWideMapping()
{
    // The five estimate-wide columns whose names differ between the two tables, for example the
    // total commission mark-up, which comes from COMUPLIFT.
    QList<std::pair<QString, QString>> pairs{{"MCD", "MCD"},
                                             {"COMRATE", "COMRATE"},
                                             {"TOTALCOMMARKUP", "COMUPLIFT"},
                                             {"MAINTRATE", "MAINTRATE"},
                                             {"TOTALMAINTMARKUP", "MAINTUPLIFT"}};
    // Three pairs per type for ten types, added to the five above: 35 columns in all, each checked
    // against its own default.
    for (int i = 1; i <= 10; ++i) {
        pairs.append({QStringLiteral("MATMARKUP%1").arg(i), QStringLiteral("MATUPLIFT%1").arg(i)});
        pairs.append({QStringLiteral("L%1RATE").arg(i), QStringLiteral("LABOURRATE%1").arg(i)});
        pairs.append({QStringLiteral("L%1MARKUP").arg(i), QStringLiteral("LABUPLIFT%1").arg(i)});
    }
    return pairs;
}

// Fills all six client and site lines and leaves the last name empty, so the joined contact ends
// in a blank. Trade is set, so NETTRADE is expected as 'T'.
NewEstimateHeader sampleHeader(const QString& number)
{
    NewEstimateHeader h;
    h.estimate = number;
    h.estimator = QStringLiteral("Ann");
    h.dateStart = QDate(2024, 3, 5);
    h.dateRequired = QDate(2024, 4, 30);
    for (int i = 0; i < 6; ++i) {
        h.client[i] = QStringLiteral("Client line %1").arg(i + 1);
        h.site[i] = QStringLiteral("Site line %1").arg(i + 1);
    }
    h.clientTitle = QStringLiteral("Mrs");
    h.clientFirstName = QStringLiteral("Ann");
    h.clientLastName = QString();
    h.note = QStringLiteral("Two floors,\nno lift");
    h.trade = true;
    return h;
}

// The session a dialog attaches with.
SessionState sessionFor(const ConnectionParams& params)
{
    // Only the path, user and role are copied; every other session member keeps its default.
    SessionState session;
    session.databasePath = params.path;
    session.sessionUser = params.user;
    session.sessionRole = params.role;
    return session;
}

// Counts every HEADER row, whatever the estimate. The tests that use it start from an empty table
// or know exactly which rows they added.
qint64 headerCount(const ConnectionParams& params)
{
    return count(params, QStringLiteral("select count(*) from HEADER"));
}

// Makes any SECTIONMARKUP row numbered 0 fail, so creation fails after its header insert. It
// alters the schema, so the tests that use it take a TestDatabase of their own rather than the
// shared one.
const QString ForceRowZeroFailure =
    QStringLiteral("ALTER TABLE SECTIONMARKUP ADD CONSTRAINT CK_TEST_NO_ROW_ZERO CHECK (SECTIONNO <> 0)");
// Drops the constraint again, so the same database and connection can then show a creation that
// succeeds.
const QString AllowRowZero = QStringLiteral("ALTER TABLE SECTIONMARKUP DROP CONSTRAINT CK_TEST_NO_ROW_ZERO");

} // namespace

// Each private slot is run by QtTest in declaration order, with init before each one.
class TestEstNew : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all the tests: it prepares the test environment and creates the one
    // database that cleanDatabase hands out.
    void initTestCase()
    {
        RegisterFixture::initTests();
        m_db = std::make_unique<TestDatabase>();
    }
    // Runs before every test, so queued answers and shown texts from one test never reach the next
    // one's checks.
    void init() { Dialogs::clearScript(); }

    // Creating the rows.
    void headerAndRowZeroCopyTheDefaultsExactly();
    void failedRowZeroLeavesNoHeader();
    void contactIsCutToTheDatabaseColumn();
    void createAsEstimator();

    // The dialog.
    void noConnectionIsReported();
    void startsFromTheDefaults();
    void manualModeWhenAutomaticNumberingIsOff();
    void okCreatesTheEstimateFromTheBoxes();
    void numberUsedUpWhenCreateFails();
    // QtTest pairs this with the slot of the same name without the suffix: each row added here
    // runs that slot once.
    void allNumbersTakenAsksForManualEntry_data();
    void allNumbersTakenAsksForManualEntry();
    void manualNumberChecks_data();
    void manualNumberChecks();
    void leavingTheNumberBoxChecksIt();
    void tooLongNumberKeepsTheDialogOpen();
    void cancelEmptiesTheNumber();
    void addressBookInserts();
    void blankNamesAreNotAdded();
    void pickListsFillTheBoxes();
    void opensWithTheFocusOnTheEstimator();
    void everyAltLetterLeadsToOnePlaceAndAltOPressesOk();
    void titleOfFourLettersAndCopiedEntriesAreKeptWhole();

private:
    // The database the tests share whose schema they leave alone, emptied of estimates and address
    // book entries and with the seeded defaults back.
    const TestDatabase& cleanDatabase();

    // Owned here and created once in initTestCase. Tests that alter the schema use a TestDatabase
    // of their own instead.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// The letter after the "&" of a caption, in capitals; none when the caption has none.
QChar mnemonicOf(const QString& caption)
{
    // A doubled ampersand stands for a literal one: the ++i together with the loop's own step
    // skips both characters. In "A && &B" the first pair is skipped and 'B' is returned. An
    // ampersand in the last position has nothing after it and is ignored.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toUpper();
        ++i;
    }
    // A null QChar, which callers test with isNull.
    return {};
}

void showActive(QWidget& window)
{
    // Focus only moves between widgets of the active window, so the focus and Alt-key checks need
    // the dialog activated. On failure, QVERIFY returns from this helper only, not from the test
    // that calls it.
    window.show();
    QVERIFY(TestSupport::activate(&window));
}

bool hasFocusIn(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    // True for the widget itself or any of its descendants. This lets a group box count as reached
    // when one of its child boxes takes the focus.
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

const TestDatabase& TestEstNew::cleanDatabase()
{
    // Section rows are deleted before headers, then customers and sites. The numbering is reset to
    // prefix E, next number 1, automatic, net, so the first drawn number is E1 and the dialog
    // opens in net mode.
    runSql(m_db->params(),
           {QStringLiteral("delete from SECTIONMARKUP"), QStringLiteral("delete from HEADER"),
            QStringLiteral("delete from CUSTOMER"), QStringLiteral("delete from SITE"),
            QStringLiteral("update DEFAULTS set ESTIMATE_NO_PREFIX = 'E', NEXTESTIMATENO = 1, AUTO_ESTIMATE_NO = 1, "
                           "NETORTRADE = 'N'")});
    return *m_db;
}

void TestEstNew::headerAndRowZeroCopyTheDefaultsExactly()
{
    const TestDatabase& db = cleanDatabase();
    // Applied after the clean-up, so every rate and mark-up read back below can be told apart from
    // every other.
    runSql(db.params(), distinctDefaults());
    Connection connection(db.params());
    connection.connect();
    // Called directly, without the dialog, to check what creation writes for a given header.
    CreateEstimate(connection, sampleHeader(QStringLiteral("E7")));
    // Creation leaves no transaction open on the caller's connection, whether it commits or, as in
    // the next test, fails.
    QVERIFY(!connection.inTransaction());

    // Row 0: every rate and mark-up equal to its default, to the last digit.
    QCOMPARE(readRows(db.params(), QStringLiteral("select SECTIONNO, SECTIONNAME from SECTIONMARKUP where ESTIMATE = 'E7'")),
             QStringList{"0| ALL SECTIONS"});
    {
        // The block scopes both queries. Rolling back afterwards discards nothing, since the block
        // only reads, but it leaves the connection with no transaction open.
        Query row(connection, QStringLiteral("select * from SECTIONMARKUP where ESTIMATE = 'E7'"));
        Query defaults(connection, QStringLiteral("select * from DEFAULTS"));
        row.open();
        defaults.open();
        // Compares Money values rather than text, so formatting differences don't count. The
        // failure message names both columns and both values, showing which mapping went wrong.
        for (const auto& [column, source] : estimateWideMapping())
            QVERIFY2(row.field(column).asMoney() == defaults.field(source).asMoney(),
                     qPrintable(column + QStringLiteral(" is ") + row.field(column).asMoney().toString() + QStringLiteral(", ")
                                + source + QStringLiteral(" ") + defaults.field(source).asMoney().toString()));
        // These two pin absolute values, so the check fails even if row 0 and DEFAULTS somehow
        // agreed on the wrong numbers.
        QCOMPARE(row.field(QStringLiteral("MCD")).asMoney(), Money::parse(QStringLiteral("1.2345")));
        // Traced from distinctDefaults with i = 10: 300 + 10, then 10 + 30 as the decimals, gives
        // 310.40.
        QCOMPARE(row.field(QStringLiteral("L10MARKUP")).asMoney(), Money::parse(QStringLiteral("310.40")));
        connection.rollback();
    }

    // The header: the boxes, the type names and the letter text.
    QStringList descriptions;
    // The header's twenty description columns: ten material, then ten labour. The expected list
    // below is built in the same order, from the MATTYPE and LABTYPE names set earlier.
    for (int i = 1; i <= 10; ++i)
        descriptions << QStringLiteral("MATDESC%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        descriptions << QStringLiteral("L%1DESC").arg(i);
    QStringList expectedDescriptions;
    for (int i = 1; i <= 10; ++i)
        expectedDescriptions << QStringLiteral("Material type %1").arg(i);
    for (int i = 1; i <= 10; ++i)
        expectedDescriptions << QStringLiteral("Labour type %1").arg(i);
    // readOne joins the selected columns with '|', so the expected text is the names joined the
    // same way.
    QCOMPARE(readOne(db.params(), QStringLiteral("select ") + descriptions.join(", ")
                                      + QStringLiteral(" from HEADER where ESTIMATE = 'E7'")),
             expectedDescriptions.join('|'));
    // The dates come back at midnight. The contact is title, first name and an empty last name
    // joined with spaces, hence the trailing blank. LASTOPENED is expected to be set, while
    // ENQUIRY_ID and STATUS stay null.
    QCOMPARE(readOne(db.params(),
                     QStringLiteral("select ESTIMATOR, CAST(DATESTART AS VARCHAR(24)), CAST(DATEREQUIRED AS VARCHAR(24)), "
                                    "CLIENT, CLIENT2, CLIENT3, CLIENT4, CLIENT5, CLIENT6, SITE, SITE2, SITE3, SITE4, SITE5, "
                                    "SITE6, NETTRADE, SPLITCARTON, NOTE, CLIENT_CONTACT, CLIENT_TITLE, CLIENT_FIRST_NAME, "
                                    "CLIENT_LAST_NAME, LETTER_TEXT, COALESCE(ENQUIRY_ID, 'null'), "
                                    "IIF(LASTOPENED IS NULL, 'no', 'yes'), COALESCE(STATUS, 'null') "
                                    "from HEADER where ESTIMATE = 'E7'")),
             QStringLiteral("Ann|2024-03-05 00:00:00.0000|2024-04-30 00:00:00.0000|Client line 1|Client line 2|"
                            "Client line 3|Client line 4|Client line 5|Client line 6|Site line 1|Site line 2|Site line 3|"
                            "Site line 4|Site line 5|Site line 6|T|C|Two floors,\nno lift|Mrs Ann |Mrs|Ann||"
                            "Dear Sir,\nPlease find our quotation.|null|yes|null"));
    // No section rows: the estimate window adds its first section.
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from SECTIONMARKUP")), qint64(1));
}

void TestEstNew::failedRowZeroLeavesNoHeader()
{
    // A database of its own, because the check constraint changes the schema the other tests
    // share.
    TestDatabase db;
    runSql(db.params(), {ForceRowZeroFailure});
    Connection connection(db.params());
    connection.connect();
    // The header insert succeeds, the row-0 insert breaks the constraint, and the DbError reaches
    // the caller.
    QVERIFY_THROWS_EXCEPTION(DbError, CreateEstimate(connection, sampleHeader(QStringLiteral("E7"))));
    QVERIFY(!connection.inTransaction());
    // Neither table keeps a row: the header written before the failure is rolled back with it.
    QCOMPARE(headerCount(db.params()), qint64(0));
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from SECTIONMARKUP")), qint64(0));

    // The same connection creates the estimate once the rule is gone.
    runSql(db.params(), {AllowRowZero});
    // The connection that saw the failure is reused as it is, showing that the failure left it
    // usable.
    CreateEstimate(connection, sampleHeader(QStringLiteral("E7")));
    QCOMPARE(headerCount(db.params()), qint64(1));
}

// A database whose contact column is narrower than the joined name still takes the estimate.
void TestEstNew::contactIsCutToTheDatabaseColumn()
{
    TestDatabase db;
    // Dropping and re-adding the column gives a contact column of 25 characters, narrower than the
    // joined name below.
    runSql(db.params(), {QStringLiteral("ALTER TABLE HEADER DROP CLIENT_CONTACT")});
    runSql(db.params(), {QStringLiteral("ALTER TABLE HEADER ADD CLIENT_CONTACT VARCHAR(25)")});
    NewEstimateHeader h = sampleHeader(QStringLiteral("E8"));
    h.clientTitle = QStringLiteral("Prof");
    h.clientFirstName = QStringLiteral("Bartholomew");
    h.clientLastName = QStringLiteral("Fotheringham-Smythe");
    Connection connection(db.params());
    connection.connect();
    // The joined "Prof Bartholomew Fotheringham-Smythe" is 36 characters. The first 25 are "Prof "
    // (5), "Bartholomew " (12) and "Fotherin" (8), and creation stores that cut instead of
    // failing.
    CreateEstimate(connection, h);
    QCOMPARE(readOne(db.params(), QStringLiteral("select CLIENT_CONTACT from HEADER")),
             QStringLiteral("Prof Bartholomew Fotherin"));
    // Only the contact is cut; the last-name column takes the name whole.
    QCOMPARE(readOne(db.params(), QStringLiteral("select CLIENT_LAST_NAME from HEADER")),
             QStringLiteral("Fotheringham-Smythe"));
}

void TestEstNew::createAsEstimator()
{
    const TestDatabase& db = cleanDatabase();
    // Connects as the estimator user built from the same parameters, so creation, including row 0,
    // must work under that user's rights.
    Connection connection(estimatorUser(db.params()));
    connection.connect();
    CreateEstimate(connection, sampleHeader(QStringLiteral("E9")));
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from SECTIONMARKUP where ESTIMATE = 'E9'")),
             qint64(1));
}

void TestEstNew::noConnectionIsReported()
{
    // A path that can't be opened. The dialog must report this from its constructor, without being
    // shown.
    SessionState session;
    session.databasePath = QStringLiteral("/nonexistent/folder/NONE.FDB");
    session.sessionUser = QStringLiteral("KELMDBA");
    TfrmEstNew dialog(session);
    QVERIFY(!dialog.connected());
    QVERIFY(Dialogs::shownTexts().contains(QString::fromUtf8(TDataModulebrwEstimate::UnableToConnectMessage)));
}

void TestEstNew::startsFromTheDefaults()
{
    const TestDatabase& db = cleanDatabase();
    // A trade default must select the trade button; cleanDatabase left it at net.
    runSql(db.params(), {QStringLiteral("UPDATE DEFAULTS SET NETORTRADE = 'T'")});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    QVERIFY(dialog.connected());
    dialog.show();
    // Automatic numbering is on, so the box is checked and the number box disabled until a number
    // is drawn.
    QVERIFY(dialog.cbAuto->isChecked());
    QVERIFY(!dialog.edEstimate->isEnabled());
    QCOMPARE(dialog.edTradeNet->checkedId(), int(TfrmEstNew::Trade));
    QCOMPARE(dialog.edDateStart->date(), QDate::currentDate());
    QCOMPARE(dialog.edDateRequired->date(), QDate::currentDate());
    QVERIFY(Dialogs::shownTexts().isEmpty());

    QList<QUrl> opened;
    // The handler records the URL instead of opening it. It is reset to empty straight after, so
    // later tests open URLs the normal way.
    setUrlHandlerForTests([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    dialog.ActionHelp->trigger();
    setUrlHandlerForTests({});
    // Help opens exactly one URL, the one helpUrl builds for this dialog's topic.
    QCOMPARE(opened, QList<QUrl>{helpUrl(QStringLiteral("Brenvo"), 320)});
}

void TestEstNew::manualModeWhenAutomaticNumberingIsOff()
{
    const TestDatabase& db = cleanDatabase();
    // With automatic numbering off, the dialog must open in manual mode with the number box
    // enabled.
    runSql(db.params(), {QStringLiteral("UPDATE DEFAULTS SET AUTO_ESTIMATE_NO = 0")});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    QVERIFY(!dialog.cbAuto->isChecked());
    QVERIFY(dialog.edEstimate->isEnabled());
    // Net, from the NETORTRADE = 'N' that cleanDatabase wrote.
    QCOMPARE(dialog.edTradeNet->checkedId(), int(TfrmEstNew::Net));
    // Typed numbers are upper case.
    QTest::keyClicks(dialog.edEstimate, QStringLiteral("j12a"));
    // The box upper-cases as it is typed into, so the stored number is in capitals.
    QCOMPARE(dialog.edEstimate->text(), QStringLiteral("J12A"));
    dialog.ActionOK->trigger();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(readOne(db.params(), QStringLiteral("select ESTIMATE from HEADER")), QStringLiteral("J12A"));
    // A number typed by hand doesn't move the counter; it stays at cleanDatabase's 1.
    QCOMPARE(nextEstimateNo(db.params()), qint64(1));
}

// Through the dialog as an estimator: every box lands in its column, the number is drawn.
void TestEstNew::okCreatesTheEstimateFromTheBoxes()
{
    const TestDatabase& db = cleanDatabase();
    // With the counter at 41 and E41 to E43 already taken, the draw must skip those three.
    setNumbering(db.params(), QStringLiteral("E"), 41);
    addHeaders(db.params(), numbers(QStringLiteral("E"), 41, 43));
    SessionState session = sessionFor(estimatorUser(db.params()));
    TfrmEstNew dialog(session);
    QVERIFY(dialog.connected());
    dialog.edEstimator->setText(QStringLiteral("Bob"));
    dialog.edDateStart->setDate(QDate(2025, 1, 2));
    dialog.edDateRequired->setDate(QDate(2025, 2, 3));
    // The box order matches CLIENT to CLIENT6 and SITE to SITE6 in the expected row: the name, two
    // address lines, town, county and post code.
    const QList<QLineEdit*> client{dialog.edCName,   dialog.edCAdd1,   dialog.edCAdd2,
                                   dialog.edCTown,   dialog.edCCounty, dialog.edCPostCode};
    const QList<QLineEdit*> site{dialog.edSName, dialog.edSAdd1,   dialog.edSAdd2,
                                 dialog.edSTown, dialog.edSCounty, dialog.edSPostCode};
    for (int i = 0; i < 6; ++i) {
        client[i]->setText(QStringLiteral("C%1").arg(i));
        site[i]->setText(QStringLiteral("S%1").arg(i));
    }
    // The phone and site contact are filled in, but the expected row has null for both: creating
    // the estimate doesn't write them.
    dialog.edCPhone->setText(QStringLiteral("0123"));
    dialog.edSContact->setText(QStringLiteral("Caretaker"));
    dialog.edCTitle->setText(QStringLiteral("Mr"));
    dialog.edCLast_Name->setText(QStringLiteral("Stone"));
    dialog.edNote->setPlainText(QStringLiteral("Rewire"));
    dialog.ActionOK->trigger();

    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // E44, the first number free after E41 to E43. The counter then stands at 45, one past the
    // number drawn.
    QCOMPARE(dialog.edEstimate->text(), QStringLiteral("E44"));
    QCOMPARE(nextEstimateNo(db.params()), qint64(45));
    QCOMPARE(readOne(db.params(),
                     QStringLiteral("select ESTIMATOR, CAST(DATESTART AS DATE), CAST(DATEREQUIRED AS DATE), CLIENT, CLIENT2, "
                                    "CLIENT3, CLIENT4, CLIENT5, CLIENT6, SITE, SITE2, SITE3, SITE4, SITE5, SITE6, NETTRADE, "
                                    "NOTE, CLIENT_CONTACT, COALESCE(CLIENT_PHONE, 'null'), COALESCE(SITE_CONTACT, 'null') "
                                    "from HEADER where ESTIMATE = 'E44'")),
             QStringLiteral("Bob|2025-01-02|2025-02-03|C0|C1|C2|C3|C4|C5|S0|S1|S2|S3|S4|S5|N|Rewire|Mr  Stone|null|null"));
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from SECTIONMARKUP where ESTIMATE = 'E44' "
                                               "and SECTIONNO = 0")),
             qint64(1));
}

void TestEstNew::numberUsedUpWhenCreateFails()
{
    // A database of its own, because the row-0 constraint is added to its schema.
    TestDatabase db;
    setNumbering(db.params(), QStringLiteral("E"), 41);
    runSql(db.params(), {ForceRowZeroFailure});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    // The dialog is never shown: OK draws E41, moves the counter on, and then fails on row 0.
    dialog.ActionOK->trigger();
    // Rejected, the default result, since the dialog never accepted. The one message shown is an
    // error.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
    QCOMPARE(headerCount(db.params()), qint64(0));
    // 42, not 41: the draw moved the counter on before the failed creation, so E41 is used up
    // without an estimate.
    QCOMPARE(nextEstimateNo(db.params()), qint64(42));

    // Once the fault is gone, OK takes the next number; E41 stays unused.
    runSql(db.params(), {AllowRowZero});
    // The same dialog, used again once the fault is gone, draws the next number rather than
    // reusing E41.
    dialog.ActionOK->trigger();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.edEstimate->text(), QStringLiteral("E42"));
    QCOMPARE(readRows(db.params(), QStringLiteral("select ESTIMATE from HEADER")), QStringList{"E42"});
}

void TestEstNew::allNumbersTakenAsksForManualEntry_data()
{
    // The answer queued for the question the dialog asks when no free number is left.
    QTest::addColumn<int>("answer");
    QTest::newRow("yes: enter one by hand") << int(Dialogs::Yes);
    QTest::newRow("no: cancel") << int(Dialogs::No);
}

void TestEstNew::allNumbersTakenAsksForManualEntry()
{
    QFETCH(int, answer);
    const TestDatabase& db = cleanDatabase();
    // Takes every number from E1 up to MaxTakenEstimateNumbers, so the draw finds none free and
    // asks for one to be typed in.
    addHeaders(db.params(), numbers(QStringLiteral("E"), 1, MaxTakenEstimateNumbers));
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    Dialogs::queueAnswer(answer);
    dialog.ActionOK->trigger();

    QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromUtf8(TfrmEstNew::AllAutoNumbersTakenMessage)});
    QCOMPARE(headerCount(db.params()), qint64(MaxTakenEstimateNumbers));
    // The counter moves past every number it tried, to one beyond the last taken, even though
    // nothing was created.
    QCOMPARE(nextEstimateNo(db.params()), qint64(MaxTakenEstimateNumbers + 1));
    QVERIFY(dialog.edEstimate->text().isEmpty());
    // Yes switches the dialog to manual mode and keeps it open for a typed number. No closes it as
    // rejected. Both leave the number box empty.
    if (answer == Dialogs::Yes) {
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.cbAuto->isChecked());
        QVERIFY(dialog.edEstimate->isEnabled());
        dialog.edEstimate->setText(QStringLiteral("X1"));
        dialog.ActionOK->trigger();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(headerCount(db.params()), qint64(MaxTakenEstimateNumbers + 1));
    } else {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
}

void TestEstNew::manualNumberChecks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("boxAfter");

    // Each row sets what is typed, the answer to the question, the question expected, whether the
    // dialog stays open, and what the box holds after.
    const QString empty = QString::fromUtf8(TfrmEstNew::NoEstimateCodeMessage);
    const QString exists = QString::fromUtf8(TfrmEstNew::EstimateExistsMessage);
    // An empty number asks whether to leave: Yes leaves, No keeps the dialog open.
    QTest::newRow("empty, exit") << "" << int(Dialogs::Yes) << empty << false << "";
    QTest::newRow("empty, stay") << "" << int(Dialogs::No) << empty << true << "";
    // A number of spaces only is treated as empty.
    QTest::newRow("blanks only count as empty") << "   " << int(Dialogs::No) << empty << true << "";
    // For a number that exists, the question runs the other way: Yes clears the box and stays for
    // another number, No closes the dialog. The box ends empty in every row.
    QTest::newRow("taken, re-enter") << "E5" << int(Dialogs::Yes) << exists << true << "";
    QTest::newRow("taken, cancel") << "E5" << int(Dialogs::No) << exists << false << "";
}

void TestEstNew::manualNumberChecks()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, stillOpen);
    QFETCH(QString, boxAfter);
    const TestDatabase& db = cleanDatabase();
    addHeaders(db.params(), {QStringLiteral("E5")});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    // Unchecks automatic numbering, which cleanDatabase switched on, and enables the number box.
    dialog.cbAuto->click();
    QVERIFY(dialog.edEstimate->isEnabled());
    dialog.edEstimate->setText(typed);
    Dialogs::queueAnswer(answer);
    dialog.ActionOK->trigger();

    QCOMPARE(Dialogs::shownTexts(), QStringList{question});
    QCOMPARE(dialog.isVisible(), stillOpen);
    QCOMPARE(dialog.edEstimate->text(), boxAfter);
    // Only E5 exists and the counter is untouched, whatever the answer: no row leads to an
    // estimate.
    QCOMPARE(headerCount(db.params()), qint64(1));
    QCOMPARE(nextEstimateNo(db.params()), qint64(1));
}

void TestEstNew::leavingTheNumberBoxChecksIt()
{
    const TestDatabase& db = cleanDatabase();
    addHeaders(db.params(), {QStringLiteral("E5")});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    // Activated so that moving the focus delivers the focus-out event that sets off the check.
    QVERIFY(TestSupport::activate(&dialog));
    dialog.cbAuto->click();
    dialog.edEstimate->setFocus();
    // Typed in lower case and upper-cased by the box into E5, which exists.
    QTest::keyClicks(dialog.edEstimate, QStringLiteral("e5"));
    Dialogs::queueAnswer(int(Dialogs::Yes));
    // Moving the focus away checks the number. The Yes answer clears the box and keeps the dialog
    // open.
    dialog.edEstimator->setFocus(Qt::TabFocusReason);
    QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromUtf8(TfrmEstNew::EstimateExistsMessage)});
    QVERIFY(dialog.edEstimate->text().isEmpty());
    QVERIFY(dialog.isVisible());

    // A free number passes without a question.
    Dialogs::clearScript();
    // Typed into the box that the Yes answer emptied, so it now holds E6 alone.
    QTest::keyClicks(dialog.edEstimate, QStringLiteral("e6"));
    dialog.edEstimator->setFocus(Qt::TabFocusReason);
    QVERIFY(Dialogs::shownTexts().isEmpty());
    QCOMPARE(dialog.edEstimate->text(), QStringLiteral("E6"));

    // OK while the number box has the focus: the box loses it as the dialog closes, when the new
    // estimate already exists; that must not ask about it nor empty the box the caller reads.
    dialog.edEstimate->setFocus();
    QVERIFY(dialog.edEstimate->hasFocus());
    // Creating E6 and closing takes the focus from the number box, after which E6 exists. The
    // result, the empty message list and the kept text show that this late focus-out neither asks
    // nor clears the box.
    dialog.ActionOK->trigger();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(dialog.edEstimate->text(), QStringLiteral("E6"));
}

void TestEstNew::tooLongNumberKeepsTheDialogOpen()
{
    const TestDatabase& db = cleanDatabase();
    // The lower-case prefix comes out upper case. "ABC12345678", eleven characters, is what the
    // message expects as too long.
    setNumbering(db.params(), QStringLiteral("abc"), 12345678);
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    dialog.ActionOK->trigger();
    QCOMPARE(Dialogs::shownTexts(), QStringList{estimateNumberTooLongMessage(QStringLiteral("ABC12345678"))});
    QVERIFY(dialog.isVisible());
    // Unlike the failed creation above, the too-long number leaves the counter where it was, and
    // no header is written.
    QCOMPARE(nextEstimateNo(db.params()), qint64(12345678));
    QCOMPARE(headerCount(db.params()), qint64(0));
}

void TestEstNew::cancelEmptiesTheNumber()
{
    const TestDatabase& db = cleanDatabase();
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    dialog.cbAuto->click();
    dialog.edEstimate->setText(QStringLiteral("Q1"));
    // Escape cancels the dialog as rejected and empties the number box, so a caller reading it
    // after a cancel finds no number.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.edEstimate->text().isEmpty());
    QCOMPARE(headerCount(db.params()), qint64(0));
}

void TestEstNew::addressBookInserts()
{
    const TestDatabase& db = cleanDatabase();
    // As the estimator user, so the address-book inserts must work under that user's rights.
    SessionState session = sessionFor(estimatorUser(db.params()));
    TfrmEstNew dialog(session);
    dialog.show();
    QVERIFY(TestSupport::activate(&dialog));
    dialog.edCName->setText(QStringLiteral("Harbour Homes"));
    dialog.edCAdd1->setText(QStringLiteral("1 Quay St"));
    dialog.edCPostCode->setText(QStringLiteral("HB1 1AA"));
    dialog.edCEmail->setText(QStringLiteral("info@harbour.example"));
    dialog.edCTitle->setText(QStringLiteral("Ms"));
    dialog.edCFirst_Name->setText(QStringLiteral("Jo"));
    // Ins in any of the client's address boxes adds the client.
    dialog.edCAdd1->setFocus();
    // Insert is pressed in an address line rather than the name, to show that any of the client's
    // address boxes adds the customer.
    QTest::keyClick(dialog.edCAdd1, Qt::Key_Insert);
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    // The stored contact is title, first name and an empty last name joined with spaces, so it
    // ends in a blank.
    QCOMPARE(readRows(db.params(), QStringLiteral("select NAME, ADD1, POSTCODE, EMAIL, CONTACT, TITLE, FIRST_NAME, "
                                                  "LAST_NAME from CUSTOMER")),
             QStringList{"Harbour Homes|1 Quay St|HB1 1AA|info@harbour.example|Ms Jo |Ms|Jo|"});

    // The same name again is refused.
    dialog.btnClientInsert->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromUtf8(TfrmEstNew::CustomerExistsMessage)});
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from CUSTOMER")), qint64(1));

    // Without a title or names the customer has no contact, rather than two blanks that would head
    // its address.
    Dialogs::clearScript();
    // The first address line is also cleared, so the new customer has a name only.
    for (QLineEdit* box : {dialog.edCTitle, dialog.edCFirst_Name, dialog.edCLast_Name, dialog.edCAdd1})
        box->clear();
    dialog.edCName->setText(QStringLiteral("Quay Builders"));
    dialog.btnClientInsert->click();
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(readOne(db.params(), QStringLiteral("select COALESCE(CONTACT, 'null') from CUSTOMER "
                                                 "where NAME = 'Quay Builders'")),
             QStringLiteral("null"));

    // A site keeps the contact typed for it.
    Dialogs::clearScript();
    dialog.edSName->setText(QStringLiteral("Town Hall"));
    dialog.edSTown->setText(QStringLiteral("Brenton"));
    dialog.edSContact->setText(QStringLiteral("Caretaker"));
    // A site insert copies the contact box as typed into CONTACT; a second insert under the same
    // name is refused.
    dialog.btnSiteInsert->click();
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(readRows(db.params(), QStringLiteral("select NAME, TOWN, CONTACT from SITE")),
             QStringList{"Town Hall|Brenton|Caretaker"});
    dialog.btnSiteInsert->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromUtf8(TfrmEstNew::SiteExistsMessage)});
    // Adding to the address books creates no estimate.
    QCOMPARE(headerCount(db.params()), qint64(0));
}

void TestEstNew::blankNamesAreNotAdded()
{
    const TestDatabase& db = cleanDatabase();
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    // A name of spaces only counts as blank, and no name was typed for the site. Both inserts are
    // refused, client first, and each shows its own message.
    dialog.edCName->setText(QStringLiteral("  "));
    dialog.edCTown->setText(QStringLiteral("Brenton"));
    // The dialog is never shown: the inserts and their messages work without it being shown.
    dialog.btnClientInsert->click();
    dialog.btnSiteInsert->click();
    QCOMPARE(Dialogs::shownTexts(), (QStringList{QString::fromUtf8(TfrmEstNew::BlankCustomerMessage),
                                                 QString::fromUtf8(TfrmEstNew::BlankSiteMessage)}));
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from CUSTOMER")), qint64(0));
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from SITE")), qint64(0));
}

void TestEstNew::pickListsFillTheBoxes()
{
    const TestDatabase& db = cleanDatabase();
    // Two customers and one site. The first customer fills every box checked below, and the site
    // fills all four site boxes checked.
    runSql(db.params(),
           {QStringLiteral("insert into CUSTOMER (NAME, ADD1, TOWN, PHONE, TITLE, FIRST_NAME, LAST_NAME) values "
                           "('Acme Ltd', '2 Mill Lane', 'Brenton', '555', 'Dr', 'Ada', 'Lovelace')"),
            QStringLiteral("insert into CUSTOMER (NAME, TOWN) values ('Zenith plc', 'Carby')"),
            QStringLiteral("insert into SITE (NAME, ADD1, CONTACT, EMAIL) values "
                           "('Quay Side', 'Berth 4', 'Harbour master', 'hm@quay.example')")});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    dialog.show();
    QVERIFY(TestSupport::activate(&dialog));

    // Alt+S in the client's name opens the list; Enter takes the current customer.
    dialog.edCName->setFocus();
    // Alt+S in a name box opens the customer list; its query holds both customers.
    QTest::keyClick(dialog.edCName, Qt::Key_S, Qt::AltModifier);
    QVERIFY(dialog.luCustomer->isVisible());
    QCOMPARE(dialog.CustomerData->qryCustomer.recordCount(), 2);
    // Moves the list's query to its first row; Return then takes that row, closes the list and
    // copies it into the client boxes.
    dialog.CustomerData->qryCustomer.first();
    QTest::keyClick(dialog.luCustomer, Qt::Key_Return);
    QVERIFY(!dialog.luCustomer->isVisible());
    QCOMPARE((QStringList{dialog.edCName->text(), dialog.edCAdd1->text(), dialog.edCTown->text(),
                          dialog.edCPhone->text(), dialog.edCTitle->text(), dialog.edCFirst_Name->text(),
                          dialog.edCLast_Name->text()}),
             (QStringList{"Acme Ltd", "2 Mill Lane", "Brenton", "555", "Dr", "Ada", "Lovelace"}));

    // The search button toggles the list; choosing a site fills the site boxes.
    dialog.btnSearchSites->click();
    QVERIFY(dialog.luSite->isVisible());
    dialog.btnSearchSites->click();
    QVERIFY(!dialog.luSite->isVisible());
    dialog.btnSearchSites->click();
    // Called directly, as a double-click on the list would, to take the current site, the only
    // one.
    dialog.luSiteDblClick();
    QCOMPARE((QStringList{dialog.edSName->text(), dialog.edSAdd1->text(), dialog.edSContact->text(),
                          dialog.edSEmail->text()}),
             (QStringList{"Quay Side", "Berth 4", "Harbour master", "hm@quay.example"}));
    QVERIFY(Dialogs::shownTexts().isEmpty());
}

// The number is drawn by itself: typing starts in the estimator's box.
void TestEstNew::opensWithTheFocusOnTheEstimator()
{
    const TestDatabase& db = cleanDatabase();
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    // The number is drawn automatically, so the first box the user types into is the estimator's.
    showActive(dialog);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.edEstimator));
    // Keys go to whatever has the focus, so the text landing in the estimator box also confirms
    // that the focus is there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ann"));
    QCOMPARE(dialog.edEstimator->text(), QStringLiteral("Ann"));
}

// Each Alt letter of the dialog belongs to one caption or one action; every caption's letter moves
// to its box, and Alt+O creates the estimate.
void TestEstNew::everyAltLetterLeadsToOnePlaceAndAltOPressesOk()
{
    const TestDatabase& db = cleanDatabase();
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    showActive(dialog);

    QMap<QChar, QStringList> owners;
    // Alt+S is taken in advance for opening the search lists from the name boxes, so no caption or
    // action may use it too.
    owners[QLatin1Char('S')] << QStringLiteral("the name boxes' search");
    for (const QAction* action : dialog.findChildren<QAction*>()) {
        // Only the first key of each shortcut is looked at. An action without a shortcut gives an
        // empty key, whose modifiers aren't Alt, so it is skipped.
        const QKeyCombination key = action->shortcut()[0];
        if (key.keyboardModifiers() == Qt::AltModifier)
            owners[QChar(key.key())] << action->objectName();
    }
    // A label's letter leads to its buddy; a group box's letter leads to the box itself.
    QList<std::pair<QChar, QWidget*>> captions;   // letter and where it leads
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (const QChar letter = mnemonicOf(label->text()); !letter.isNull()) {
            owners[letter] << label->text();
            captions.append({letter, label->buddy()});
        }
    }
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (const QChar letter = mnemonicOf(box->title()); !letter.isNull()) {
            owners[letter] << box->title();
            captions.append({letter, box});
        }
    }
    // Every letter must belong to exactly one owner. The failure message lists every owner that
    // shares the letter.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(QStringLiteral("Alt+%1: %2").arg(it.key(), it.value().join(", "))));

    for (const auto& [letter, target] : captions) {
        QVERIFY(target);
        if (!target->isEnabled())
            continue;   // the number box while the number is drawn
        // The letter's code is used as the key because Qt's letter keys have the codes of the
        // capital letters, and mnemonicOf upper-cases. Each press goes to the widget that has the
        // focus after the last one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter.unicode()), Qt::AltModifier);
        QVERIFY2(hasFocusIn(target), qPrintable(QStringLiteral("Alt+%1").arg(letter)));
    }

    dialog.edEstimator->setFocus();
    QTest::keyClicks(dialog.edEstimator, QStringLiteral("Ann"));
    // Alt+O presses OK. Since cleanDatabase set the counter to 1, the estimate is drawn as E1.
    QTest::keyClick(dialog.edEstimator, Qt::Key_O, Qt::AltModifier);
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(readRows(db.params(), QStringLiteral("select ESTIMATE, ESTIMATOR from HEADER")), QStringList{"E1|Ann"});
}

// "Miss" typed as the client's title reaches the estimate and the address book whole; what the
// address books hold is copied into the boxes whole, however long.
void TestEstNew::titleOfFourLettersAndCopiedEntriesAreKeptWhole()
{
    const TestDatabase& db = cleanDatabase();
    // Longer than the contact kept for a new estimate in the earlier test, but it must still reach
    // the box whole when copied from the address book.
    const QString longContact = QStringLiteral("Mrs Philippa Featherstonehaugh-Smythe");   // CONTACT takes 56
    runSql(db.params(),
           {QStringLiteral("insert into CUSTOMER (NAME, TITLE, FIRST_NAME, LAST_NAME) values "
                           "('Acme Ltd', 'Prof', 'Ada', 'Lovelace')"),
            QStringLiteral("insert into SITE (NAME, CONTACT) values ('Quay Side', '%1')").arg(longContact)});
    SessionState session = sessionFor(db.params());
    TfrmEstNew dialog(session);
    showActive(dialog);

    // Copying the picked customer puts its four-letter title into the title box whole, and with it
    // the first and last names used below.
    dialog.btnSearchCustomers->click();
    dialog.CustomerData->qryCustomer.first();
    QTest::keyClick(dialog.luCustomer, Qt::Key_Return);
    QCOMPARE(dialog.edCTitle->text(), QStringLiteral("Prof"));
    dialog.btnSearchSites->click();
    dialog.SiteData->qrySite.first();
    QTest::keyClick(dialog.luSite, Qt::Key_Return);
    QCOMPARE(dialog.edSContact->text(), longContact);

    // The title box takes four typed letters without cutting them.
    dialog.edCTitle->clear();
    dialog.edCTitle->setFocus();
    QTest::keyClicks(dialog.edCTitle, QStringLiteral("Miss"));
    QCOMPARE(dialog.edCTitle->text(), QStringLiteral("Miss"));
    // The apostrophe is doubled in the select below, as SQL needs inside a quoted string.
    dialog.edCName->setText(QStringLiteral("Miss Ada's Bakery"));
    dialog.btnClientInsert->click();
    // The client insert runs first, then OK. Both the customer and the header keep the typed
    // title, and a contact joined from it and the names copied from the picked customer.
    dialog.ActionOK->trigger();
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QCOMPARE(readRows(db.params(), QStringLiteral("select CLIENT_TITLE, CLIENT_CONTACT from HEADER")),
             QStringList{"Miss|Miss Ada Lovelace"});
    QCOMPARE(readRows(db.params(), QStringLiteral("select TITLE, CONTACT from CUSTOMER where NAME = 'Miss Ada''s Bakery'")),
             QStringList{"Miss|Miss Ada Lovelace"});
}

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestEstNew)
#include "test_estnew.moc"
