// Deleting estimates, and the delete-estimates window, against a fresh estimating database: every
// row of the chosen estimate and nothing else, one transaction per estimate, a failure part-way
// through a batch, estimates open in windows, and the search and selection that choose them.
#include "register/TfrmEstDelete.h"
#include "TestSupport.h"

#include "EstimateTestSupport.h"
#include "data/DbError.h"
#include "data/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/WheelToArrowKeys.h"
#include "register/EstimateDeletion.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModulebrwEstimate.h"
#include "data/SessionState.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace EstimateTests;
using RegisterFixture::EstimatesFixture;
using RegisterFixture::readRows;

namespace {

// The tables that hold an estimate's own rows.
const QStringList EstimateTables{"HEADER",     "SECTIONMARKUP", "SECTIONSPREAD", "SUBSECTION", "ITEM",
                                 "PRELIM",     "PSUM",          "LABOURCALC",    "ATTACHMENT", "QV_SOR",
                                 "QV_CSOR",    "QV_BOQ",        "QV_TOTAL",      "QV_SECTION", "QV_SUBSECTION"};
// Work rows kept per user; an estimate's delete leaves them to their user.
const QStringList PerUserTables{"CHART", "SOR", "CSOR", "MATERIAL", "R_SECTION", "R_SUBSECTION"};

// Rows of the estimate in every table that holds estimate rows (two where a table has several
// per estimate), and per-user work rows that name it.
QStringList fullEstimate(const QString& n)
{
    // Each statement keeps "%1" for the estimate number, which the loop at the end fills in.
    // CLIPBOARD is given a row for user ANN that names the estimate.
    QStringList sql{QStringLiteral("insert into HEADER (ESTIMATE, DATESTART) values ('%1', '2024-05-01')"),
                    QStringLiteral("insert into SECTIONMARKUP (ESTIMATE, SECTIONNO) values ('%1', 0)"),
                    QStringLiteral("insert into SECTIONMARKUP (ESTIMATE, SECTIONNO) values ('%1', 1)"),
                    QStringLiteral("insert into SECTIONSPREAD (ESTIMATE, SECTIONNO) values ('%1', 0)"),
                    QStringLiteral("insert into SECTIONSPREAD (ESTIMATE, SECTIONNO) values ('%1', 1)"),
                    QStringLiteral("insert into SUBSECTION (ESTIMATE, SECTIONNO, SUBSECTIONNO) values ('%1', 1, 1)"),
                    QStringLiteral("insert into ITEM (ESTIMATE, SECTIONNO, INDEXID) values ('%1', 1, 1)"),
                    QStringLiteral("insert into ITEM (ESTIMATE, SECTIONNO, INDEXID) values ('%1', 1, 2)"),
                    QStringLiteral("insert into PRELIM (ESTIMATE) values ('%1')"),
                    QStringLiteral("insert into PSUM (ESTIMATE) values ('%1')"),
                    QStringLiteral("insert into CLIPBOARD (USERID, ESTIMATE) values ('ANN', '%1')")};
    // EstimateTables from index 7 on start at LABOURCALC. The seven tables before it got their
    // rows above, several of them two per estimate.
    for (const QString& table : EstimateTables.mid(7))
        sql << QStringLiteral("insert into %1 (ESTIMATE) values ('%2')").arg(table, QStringLiteral("%1"));
    for (const QString& table : PerUserTables)
        sql << QStringLiteral("insert into %1 (ESTIMATE, USERID) values ('%2', 'ANN')").arg(table, QStringLiteral("%1"));
    // Fills every kept "%1" with the estimate number, so one list of statements serves any
    // estimate.
    for (QString& s : sql)
        s = s.arg(n);
    return sql;
}

// Rows per table naming the estimate, "TABLE=n" each.
QStringList rowsOf(const ConnectionParams& params, const QStringList& tables, const QString& estimate)
{
    // Each entry reads like "HEADER=1", so a whole list of counts can be compared in one QCOMPARE.
    QStringList out;
    for (const QString& table : tables)
        out << table + QLatin1Char('=')
                   + readOne(params, QStringLiteral("select count(*) from %1 where ESTIMATE = '%2'").arg(table, estimate));
    return out;
}

// A rule of the database that refuses to delete one estimate's header.
QStringList refuseHeaderDelete(const QString& estimate)
{
    // The trigger raises the exception only for that one header and fails its delete. Headers of
    // other estimates are deleted as usual.
    return {QStringLiteral("CREATE EXCEPTION E_TEST_KEEP 'This estimate is kept by the test.'"),
            QStringLiteral("CREATE TRIGGER HEADER_BD_TEST FOR HEADER ACTIVE BEFORE DELETE AS BEGIN "
                           "IF (OLD.ESTIMATE = '%1') THEN EXCEPTION E_TEST_KEEP; END")
                .arg(estimate)};
}

// With autoSearch false, the window lists nothing until its search action is triggered.
SessionState sessionFor(const ConnectionParams& params, bool autoSearch = true)
{
    SessionState session;
    session.databasePath = params.path;
    session.sessionUser = params.user;
    session.sessionRole = params.role;
    session.autoSearchEnabled = autoSearch;
    return session;
}

QStringList listed(TfrmEstDelete& window)
{
    Query& q = window.BrowseData->qrybrwEstimate;
    // An inactive query yields an empty list rather than being read while closed.
    return q.active() ? RegisterFixture::columnOf(q, QStringLiteral("ESTIMATE")) : QStringList();
}

QStringList headers(const ConnectionParams& params)
{
    return readRows(params, QStringLiteral("select ESTIMATE from HEADER order by ESTIMATE"));
}

// Highlights the grid rows of the numbers, as a user's clicks do.
void highlight(TfrmEstDelete& window, const QStringList& numbers)
{
    // Reading the list moves the current row, which a grid selects: read first.
    const QStringList rows = listed(window);
    // Each index is -1 when the number is not listed, which makes the index invalid and fails the
    // check, so a wrong number cannot select another row.
    QItemSelectionModel* selection = window.DBGrid1->selectionModel();
    selection->clearSelection();
    for (const QString& number : numbers) {
        const QModelIndex index = window.DBGrid1->model()->index(static_cast<int>(rows.indexOf(number)), 0);
        QVERIFY(index.isValid());
        // Selects whole rows, the way the delete reads its choice from the grid.
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

} // namespace

class TestEstDelete : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The tests that delete rows each build their own database. Only the searches use this
        // shared one.
        RegisterFixture::initTests();
        // The searches only read: they share one database.
        m_searchDb = std::make_unique<TestDatabase>();
        runSql(m_searchDb->params(), EstimatesFixture);
        // Clients and a site are added so that the window's lookups have entries for the searches
        // to pick.
        runSql(m_searchDb->params(), {QStringLiteral("insert into CUSTOMER (NAME) values ('City Council')"),
                                      QStringLiteral("insert into CUSTOMER (NAME) values ('Harbour Homes')"),
                                      QStringLiteral("insert into SITE (NAME) values ('Dock Road')")});
    }
    void init() { Dialogs::clearScript(); }

    // Deleting one estimate.
    void deletesExactlyOneEstimate();
    void failedStatementDeletesNothingOfTheEstimate();
    void estimatorMayDelete();

    // The window.
    void noConnectionIsReported();
    void search_data();
    void search();
    void helpOpensItsTopic();
    void withoutAutoSearchTheGridStartsEmpty();
    void clientLookupSearchesAtOnce();
    void wheelNotchOverTheClientLookupSearchesOnce();
    void clearEmptiesBoxesAndLookups();
    void deletesTheHighlightedEstimates();
    void nothingHighlightedDeletesNothing();
    void answeringNoDeletesNothing();
    void failurePartWayLeavesTheRest();
    void openEstimateIsNotDeleted();

private:
    std::unique_ptr<TestDatabase> m_searchDb;
};

// Deletes E1 beside an equal E2, then checks three things: E1 has no row left in any estimate
// table, E2 keeps every row, and E1's per-user and CLIPBOARD rows stay.
void TestEstDelete::deletesExactlyOneEstimate()
{
    TestDatabase db;
    runSql(db.params(), fullEstimate(QStringLiteral("E1")) + fullEstimate(QStringLiteral("E2")));
    const QStringList otherBefore = rowsOf(db.params(), EstimateTables + PerUserTables, QStringLiteral("E2"));
    const QStringList perUserBefore = rowsOf(db.params(), PerUserTables + QStringList{"CLIPBOARD"}, QStringLiteral("E1"));

    Connection connection(db.params());
    connection.connect();
    DeleteEstimate(connection, QStringLiteral("E1"));
    // The delete must leave no transaction open on the connection it was given.
    QVERIFY(!connection.inTransaction());

    QStringList none;
    for (const QString& table : EstimateTables)
        none << table + QStringLiteral("=0");
    QCOMPARE(rowsOf(db.params(), EstimateTables, QStringLiteral("E1")), none);
    QCOMPARE(rowsOf(db.params(), EstimateTables + PerUserTables, QStringLiteral("E2")), otherBefore);
    QCOMPARE(rowsOf(db.params(), PerUserTables + QStringList{"CLIPBOARD"}, QStringLiteral("E1")), perUserBefore);
    // Makes sure E1's per-user rows existed at all, so that the equality above is not simply a
    // comparison of zero counts.
    QVERIFY(!perUserBefore.contains(QStringLiteral("CHART=0")));
}

// The header goes last; a header that cannot go takes every other delete of its estimate back.
void TestEstDelete::failedStatementDeletesNothingOfTheEstimate()
{
    TestDatabase db;
    runSql(db.params(), fullEstimate(QStringLiteral("E1")));
    runSql(db.params(), refuseHeaderDelete(QStringLiteral("E1")));
    const QStringList before = rowsOf(db.params(), EstimateTables, QStringLiteral("E1"));

    Connection connection(db.params());
    connection.connect();
    // The trigger refuses the header, the delete throws DbError, and every other table still holds
    // E1's rows as before.
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteEstimate(connection, QStringLiteral("E1")));
    QVERIFY(!connection.inTransaction());
    QCOMPARE(rowsOf(db.params(), EstimateTables, QStringLiteral("E1")), before);
}

void TestEstDelete::estimatorMayDelete()
{
    TestDatabase db;
    runSql(db.params(), fullEstimate(QStringLiteral("E1")));
    // Connects as the estimator user rather than the default one, so that user's rights to delete
    // are tested.
    Connection connection(estimatorUser(db.params()));
    connection.connect();
    DeleteEstimate(connection, QStringLiteral("E1"));
    QVERIFY(headers(db.params()).isEmpty());
}

void TestEstDelete::noConnectionIsReported()
{
    // The path points at a folder that does not exist, so the window cannot connect.
    SessionState session;
    session.databasePath = QStringLiteral("/nonexistent/folder/NONE.FDB");
    session.sessionUser = QStringLiteral("KELMDBA");
    TfrmEstDelete window(session, {});
    QVERIFY(!window.connected());
    QVERIFY(Dialogs::shownTexts().contains(QString::fromUtf8(TDataModulebrwEstimate::UnableToConnectMessage)));
}

void TestEstDelete::search_data()
{
    QTest::addColumn<QString>("estimate");
    QTest::addColumn<QString>("estimator");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");

    // From the start of 2000 to today covers every fixture estimate.
    const QDate start(2000, 1, 1);
    const QDate today = QDate::currentDate();
    QTest::newRow("everything in the range") << "" << "" << "" << "" << start << today
                                             << QStringList{"E1001", "E1001X", "E1002", "E2001", "E2002"};
    QTest::newRow("number from its start") << "e100" << "" << "" << "" << start << today
                                           << QStringList{"E1001", "E1001X", "E1002"};
    QTest::newRow("estimator with its letter case") << "" << "ann" << "" << "" << start << today
                                                    << QStringList{"E1002"};
    // The client is chosen in a lookup, so the whole name is selected, not a typed prefix.
    QTest::newRow("client, the whole name") << "" << "" << "City Council" << "" << start << today
                                            << QStringList{"E1001X", "E2001"};
    QTest::newRow("site alone") << "" << "" << "" << "Dock Road" << start << today
                                << QStringList{"E1002", "E2002"};
    QTest::newRow("the last day counts whole") << "" << "" << "" << "" << QDate(2024, 3, 6) << QDate(2024, 3, 31)
                                               << QStringList{"E1001X", "E1002"};
    // The box takes no more than the column holds, so typing on never turns into a database error.
    QTest::newRow("estimator longer than its column") << "" << QString(30, QLatin1Char('A')) << "" << "" << start
                                                      << today << QStringList{};
    QTest::newRow("number and estimator together") << "E1" << "Ann" << "" << "" << start << today
                                                   << QStringList{"E1001", "E1001X"};
}

// Auto search is off, so only the triggered search action runs. No dialog may appear, and the
// found numbers are sorted to compare without regard to the grid's order.
void TestEstDelete::search()
{
    QFETCH(QString, estimate);
    QFETCH(QString, estimator);
    QFETCH(QString, client);
    QFETCH(QString, site);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);

    SessionState session = sessionFor(m_searchDb->params(), false);
    TfrmEstDelete window(session, {});
    QVERIFY(window.connected());
    // The number is typed key by key, as a user types it. The other boxes are set directly.
    QTest::keyClicks(window.edEstimate, estimate);
    window.edEstimator->setText(estimator);
    // findText returns -1 when the text is empty, which leaves the lookup with no choice.
    window.dbluCustomer->setCurrentIndex(window.dbluCustomer->findText(client));
    window.dbluSite->setCurrentIndex(window.dbluSite->findText(site));
    window.edDateStart->setDate(from);
    window.edDateFinish->setDate(to);
    window.ActionSearch->trigger();
    QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    QStringList found = listed(window);
    found.sort();
    QCOMPARE(found, expected);
}

void TestEstDelete::helpOpensItsTopic()
{
    QList<QUrl> opened;
    // Captures the opened URLs instead of launching anything. The handler is removed again before
    // the check, so later tests use the default one.
    setUrlHandlerForTests([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    SessionState session = sessionFor(m_searchDb->params(), false);
    TfrmEstDelete window(session, {});
    window.ActionHelp->trigger();
    setUrlHandlerForTests({});
    QCOMPARE(opened, QList<QUrl>{helpUrl(QStringLiteral("Brenvo"), 360)});
}

// Compares a window without auto search to one with it, over the same fixture.
void TestEstDelete::withoutAutoSearchTheGridStartsEmpty()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture);
    SessionState quiet = sessionFor(db.params(), false);
    TfrmEstDelete window(quiet, {});
    QVERIFY(listed(window).isEmpty());
    // Typing a number does not search either.
    QTest::keyClicks(window.edEstimate, QStringLiteral("E2"));
    QVERIFY(listed(window).isEmpty());

    SessionState searching = sessionFor(db.params(), true);
    TfrmEstDelete autoWindow(searching, {});
    QCOMPARE(listed(autoWindow).size(), 5);
    QTest::keyClicks(autoWindow.edEstimate, QStringLiteral("e2"));
    // In the auto-search window, typing filters at once, and the number matches "e2" in any letter
    // case.
    QCOMPARE(listed(autoWindow), (QStringList{"E2001", "E2002"}));
}

void TestEstDelete::clientLookupSearchesAtOnce()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture);
    runSql(db.params(), {QStringLiteral("insert into CUSTOMER (NAME) values ('Acme Ltd')"),
                         QStringLiteral("insert into CUSTOMER (NAME) values ('City Council')")});
    SessionState session = sessionFor(db.params(), true);
    TfrmEstDelete window(session, {});
    QCOMPARE(window.dbluCustomer->count(), 2);
    // The lookup starts with no client chosen.
    QCOMPARE(window.dbluCustomer->currentIndex(), -1);
    window.dbluCustomer->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is raised by hand to act as a user's pick.
    emit window.dbluCustomer->activated(0);
    QCOMPARE(listed(window), QStringList{"E2002"});
}

// The wheel, turned as over every window of the program, moves the lookup to the next client and
// searches once per notch, as one press of the down arrow does.
void TestEstDelete::wheelNotchOverTheClientLookupSearchesOnce()
{
    SessionState session = sessionFor(m_searchDb->params(), true);
    TfrmEstDelete window(session, {});
    window.show();
    // A wheel event reaches the lookup only once the window is shown and active.
    QVERIFY(TestSupport::activate(&window));
    window.dbluCustomer->setFocus();
    QCOMPARE(window.dbluCustomer->currentIndex(), -1);

    // Counts query resets, so the number of resets caused by one plain search can be compared with
    // the number caused by one wheel notch.
    QSignalSpy searches(&window.BrowseData->qrybrwEstimate, &Query::rowsReset);
    window.ActionSearch->trigger();
    const qsizetype perSearch = searches.size();
    QVERIFY(perSearch > 0);
    searches.clear();

    WheelToArrowKeys hook;
    qApp->installEventFilter(&hook);
    const QPoint at = window.dbluCustomer->rect().center();
    // An angle delta of -120 is one notch turned downwards.
    QWheelEvent notch(at, window.dbluCustomer->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.dbluCustomer, &notch);
    // The filter is removed right after, so the hook's arrow keys act only on this one event.
    qApp->removeEventFilter(&hook);

    // From no choice, one notch moves to the first client. The grid then shows its estimates, and
    // the reset count shows the search ran once.
    QCOMPARE(window.dbluCustomer->currentText(), QStringLiteral("City Council"));
    QCOMPARE(listed(window), (QStringList{"E1001X", "E2001"}));
    QCOMPARE(searches.size(), perSearch);
}

// Auto search is off, so the grid stays empty after clearing. The date boxes keep their values
// while the text boxes and lookups are emptied.
void TestEstDelete::clearEmptiesBoxesAndLookups()
{
    TestDatabase db;
    runSql(db.params(), {QStringLiteral("insert into CUSTOMER (NAME) values ('Acme Ltd')"),
                         QStringLiteral("insert into SITE (NAME) values ('Dock Road')")});
    SessionState session = sessionFor(db.params(), false);
    TfrmEstDelete window(session, {});
    window.edEstimate->setText(QStringLiteral("E1"));
    window.edEstimator->setText(QStringLiteral("Ann"));
    window.edDateStart->setDate(QDate(2020, 5, 6));
    QCOMPARE(window.dbluSite->count(), 1);
    window.ActionClear->trigger();
    QVERIFY(window.edEstimate->text().isEmpty());
    QVERIFY(window.edEstimator->text().isEmpty());
    QCOMPARE(window.dbluCustomer->count(), 0);
    QCOMPARE(window.dbluSite->count(), 0);
    QCOMPARE(window.edDateStart->date(), QDate(2020, 5, 6));
    QVERIFY(listed(window).isEmpty());
}

void TestEstDelete::deletesTheHighlightedEstimates()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture + fullEstimate(QStringLiteral("E3000")));
    SessionState session = sessionFor(db.params());
    // The callback reports no estimate open, so every highlighted estimate goes through to the
    // delete.
    TfrmEstDelete window(session, [](const QString&) { return false; });
    highlight(window, {QStringLiteral("E3000"), QStringLiteral("E1001")});
    Dialogs::queueAnswer(int(Dialogs::Yes));
    window.ActionDelete->trigger();

    // The delete warning is the only dialog, and its queued Yes answer lets the delete go ahead.
    QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromUtf8(TfrmEstDelete::DeleteWarning)});
    QCOMPARE(headers(db.params()), (QStringList{"E1001X", "E1002", "E2001", "E2002"}));
    // None of the rows in ITEM are left, including E3000's two.
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from ITEM")), qint64(0));
    // The grid shows what is left.
    QStringList left = listed(window);
    left.sort();
    QCOMPARE(left, headers(db.params()));
}

void TestEstDelete::nothingHighlightedDeletesNothing()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture);
    SessionState session = sessionFor(db.params());
    TfrmEstDelete window(session, {});
    // The grid's current row alone is not a choice.
    QVERIFY(window.DBGrid1->currentIndex().isValid());
    QVERIFY(window.selectedEstimates().isEmpty());
    Dialogs::queueAnswer(int(Dialogs::Yes));
    window.ActionDelete->trigger();
    QCOMPARE(headers(db.params()).size(), 5);
    QCOMPARE(listed(window).size(), 5);
}

void TestEstDelete::answeringNoDeletesNothing()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture);
    SessionState session = sessionFor(db.params());
    TfrmEstDelete window(session, {});
    highlight(window, {QStringLiteral("E1001")});
    Dialogs::queueAnswer(int(Dialogs::No));
    window.ActionDelete->trigger();
    QCOMPARE(headers(db.params()).size(), 5);
    // Without an answer the safe button is taken.
    window.ActionDelete->trigger();
    QCOMPARE(headers(db.params()).size(), 5);
}

// The trigger refuses E1002's header, which is second of the three chosen estimates.
void TestEstDelete::failurePartWayLeavesTheRest()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture);
    runSql(db.params(), refuseHeaderDelete(QStringLiteral("E1002")));
    SessionState session = sessionFor(db.params());
    TfrmEstDelete window(session, {});
    highlight(window, {QStringLiteral("E1001"), QStringLiteral("E1002"), QStringLiteral("E2001")});
    Dialogs::queueAnswer(int(Dialogs::Yes));
    window.ActionDelete->trigger();

    // E1001 and E2001 are deleted, while E1002 keeps its header.
    QCOMPARE(headers(db.params()), (QStringList{"E1001X", "E1002", "E2001", "E2002"}));
    // E1002 keeps its estimate-wide row: its own deletes were taken back.
    QCOMPARE(count(db.params(), QStringLiteral("select count(*) from SECTIONMARKUP where ESTIMATE = 'E1002'")),
             qint64(1));
    // The delete warning comes first, then an error that carries the trigger's message.
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::shown().at(1).kind, Dialogs::Kind::Error);
    QVERIFY(Dialogs::shown().at(1).text.contains(QStringLiteral("This estimate is kept by the test.")));
    QCOMPARE(listed(window).size(), 4);
    // After the failure the grid is reloaded with the four estimates left, and the window draws
    // again.
    QVERIFY(window.updatesEnabled());
}

void TestEstDelete::openEstimateIsNotDeleted()
{
    TestDatabase db;
    runSql(db.params(), EstimatesFixture);
    SessionState session = sessionFor(db.params());
    QStringList asked;
    // Records every number the window asks about and reports only E1002 as open.
    TfrmEstDelete window(session, [&asked](const QString& number) {
        asked << number;
        return number == QLatin1String("E1002");
    });
    highlight(window, {QStringLiteral("E1001"), QStringLiteral("E1002")});
    Dialogs::queueAnswer(int(Dialogs::Yes));
    window.ActionDelete->trigger();

    // Each highlighted number is asked about, in the order in which they were highlighted.
    QCOMPARE(asked, (QStringList{"E1001", "E1002"}));
    QCOMPARE(Dialogs::shownTexts(), (QStringList{QString::fromUtf8(TfrmEstDelete::DeleteWarning),
                                                 TfrmEstDelete::openEstimatesMessage({QStringLiteral("E1002")})}));
    QVERIFY(Dialogs::shownTexts().at(1).contains(QStringLiteral("E1002")));
    // E1002 is kept and E1001 is deleted. After the warning, the second dialog names the estimate
    // that stayed open.
    QCOMPARE(headers(db.params()), (QStringList{"E1001X", "E1002", "E2001", "E2002"}));
}

QTEST_MAIN(TestEstDelete)
#include "test_estdelete.moc"
