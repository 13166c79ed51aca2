// The estimate register's data module against a fresh estimating database: the search criteria,
// the orders, and the won and lost figures of the analysis report.
#include "shared/TDataModulebrwEstimate.h"

#include "RegisterFixture.h"
#include "platform/Dialogs.h"

#include <QTest>
#include <memory>

using namespace RegisterFixture;

// Registered so that QFETCH can carry criteria and orders as test-row columns; without these
// declarations, addColumn for these types does not compile.
Q_DECLARE_METATYPE(EstimateCriteria)
Q_DECLARE_METATYPE(EstimateOrder)

namespace {

// Criteria in the order of the boxes; estimates started in 2024 unless other days are given.
EstimateCriteria where(const char* estimate = "", const char* estimator = "", const char* client = "",
                       const char* site = "", const char* status = "", QDate from = QDate(2024, 1, 1),
                       QDate to = QDate(2024, 12, 31))
{
    // Each text goes through fromUtf8, so a criterion can hold any character. The default dates
    // cover the whole of 2024.
    return {QString::fromUtf8(estimate), QString::fromUtf8(estimator), QString::fromUtf8(client),
            QString::fromUtf8(site), QString::fromUtf8(status), from, to};
}

Money m(const char* text)
{
    // A Money is built from its text, so the expected figures below keep the exact digits shown,
    // such as "12.5002", rather than passing through a double.
    return Money::parse(QString::fromLatin1(text));
}

} // namespace

class TestBrwEstimate : public QObject {
    Q_OBJECT
private slots:
    // Every test here only reads, so one database is filled with the fixture rows once and shared
    // by all of them. The module is built only after the rows are in place.
    void initTestCase()
    {
        initTests();
        m_db = std::make_unique<TestDatabase>();
        runSql(m_db->params(), EstimatesFixture);
        m_module = std::make_unique<TDataModulebrwEstimate>(m_db->params());
        QVERIFY(m_module->connected());
    }

    // Releases the module's connection while the database it points at still exists.
    void cleanupTestCase() { m_module.reset(); }

    // Empties the script of shown dialogs and queued answers, so each test counts only the dialogs
    // it causes.
    void init() { Dialogs::clearScript(); }

    // The expected numbers are listed in estimate order, because searchCriteria always asks for
    // EstimateOrder::Estimate. An empty text leaves its box out of the search.
    void searchCriteria_data()
    {
        QTest::addColumn<EstimateCriteria>("criteria");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"E1001", "E1001X", "E1002", "E2001", "E2002"};
        QTest::newRow("nothing but the year") << where() << all;
        QTest::newRow("number prefix") << where("E100") << QStringList{"E1001", "E1001X", "E1002"};
        // A number is matched as a prefix, so "E1001" also finds "E1001X".
        QTest::newRow("whole number is a prefix of a longer one") << where("E1001") << QStringList{"E1001", "E1001X"};
        QTest::newRow("estimator, letter case counts") << where("", "Ann") << QStringList{"E1001", "E1001X"};
        // The estimator is matched with its letter case: "an" finds only the lower-case estimator,
        // and "Ann" in the row above finds neither of those.
        QTest::newRow("estimator lower case") << where("", "an") << QStringList{"E1002"};
        QTest::newRow("client in any case") << where("", "", "HARBOUR") << QStringList{"E1001", "E1002"};
        // The client text must match from the start of the name: a word that only appears later in
        // a name finds nothing, whatever its letter case.
        QTest::newRow("client from the start only") << where("", "", "Homes") << QStringList{};
        QTest::newRow("site in any case") << where("", "", "", "quay") << QStringList{"E1001", "E2001"};
        QTest::newRow("status in any case") << where("", "", "", "", "WON") << QStringList{"E1001", "E1001X"};
        // Unlike the text boxes, the status must equal the whole value apart from letter case, so
        // a prefix such as "Wo" finds nothing.
        QTest::newRow("status is matched whole") << where("", "", "", "", "Wo") << QStringList{};
        // From 6 March leaves out E1001, whose start day is 5 March. A row on the last day is kept
        // whatever its time of day.
        QTest::newRow("last day counts at any time")
            << where("", "", "", "", "", QDate(2024, 3, 6), QDate(2024, 3, 31)) << QStringList{"E1001X", "E1002"};
        QTest::newRow("one day") << where("", "", "", "", "", QDate(2024, 4, 1), QDate(2024, 4, 1))
                                 << QStringList{"E2001"};
        QTest::newRow("every criterion together")
            << where("E2", "Bob", "city", "QUAY", "lost", QDate(2024, 4, 1), QDate(2024, 4, 1))
            << QStringList{"E2001"};
        // An invalid QDate leaves that end of the range open. With both ends invalid, only the
        // other criteria filter the rows.
        QTest::newRow("no dates, one criterion") << where("", "Bob", "", "", "", QDate(), QDate()) << QStringList{"E2001", "E2002"};
        QTest::newRow("no criterion at all") << where("", "", "", "", "", QDate(), QDate()) << all;
    }

    void searchCriteria()
    {
        QFETCH(EstimateCriteria, criteria);
        QFETCH(QStringList, found);
        // Runs a fresh search on the shared module each time, so the rows left by one data row
        // never reach the next.
        m_module->searchEstimates(criteria, EstimateOrder::Estimate);
        QCOMPARE(columnOf(m_module->qrybrwEstimate, QStringLiteral("ESTIMATE")), found);
    }

    // Every row searches the whole of 2024. The expected values show capitals sorting before lower
    // case, as in "Won" before "won".
    void searchOrders_data()
    {
        QTest::addColumn<EstimateOrder>("order");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("Date") << EstimateOrder::Date << "ESTIMATE" << QStringList{"E2002", "E1001", "E1001X", "E1002", "E2001"};
        QTest::newRow("Estimator") << EstimateOrder::Estimator << "ESTIMATOR" << QStringList{"Ann", "Ann", "Bob", "Bob", "ann"};
        QTest::newRow("Status") << EstimateOrder::Status << "STATUS" << QStringList{"Active", "LOST", "Lost", "Won", "won"};
        QTest::newRow("Client") << EstimateOrder::Client << "CLIENT"
                                << QStringList{"Acme Ltd", "City Council", "City Council", "Harbour Homes", "harbour view"};
        // In the browse list, the profit order gives the same rows as the number order. In the
        // analysis rows further down, it orders by mark-up instead.
        QTest::newRow("Profit lists by number") << EstimateOrder::Profit << "ESTIMATE"
                                                << QStringList{"E1001", "E1001X", "E1002", "E2001", "E2002"};
        QTest::newRow("Estimate") << EstimateOrder::Estimate << "ESTIMATE" << QStringList{"E1001", "E1001X", "E1002", "E2001", "E2002"};
    }

    void searchOrders()
    {
        QFETCH(EstimateOrder, order);
        QFETCH(QString, field);
        QFETCH(QStringList, values);
        m_module->searchEstimates(where(), order);
        QCOMPARE(columnOf(m_module->qrybrwEstimate, field), values);
    }

    // Expects the query to be left on its last row: recNo counts from zero, so 4 is the fifth of
    // the 5 rows. The field also carries a display label for the grid heading.
    void allEstimatesEndOnTheLastRow()
    {
        m_module->openAllEstimates();
        QCOMPARE(m_module->qrybrwEstimate.recordCount(), 5);
        QCOMPARE(m_module->qrybrwEstimate.recNo(), 4);
        QCOMPARE(m_module->qrybrwEstimate.field(QStringLiteral("ESTIMATE")).displayLabel(), QStringLiteral("Estimate"));
    }

    // Expects the won and lost counts, and totals taken over won estimates only. In every
    // estimate, the two won profits print as 100.00 and 0.00, so the total is 100 and the average
    // is 100 / 2 = 50.
    void analysisFigures_data()
    {
        QTest::addColumn<EstimateCriteria>("criteria");
        QTest::addColumn<qint64>("won");
        QTest::addColumn<qint64>("lost");
        QTest::addColumn<Money>("totalProfit");
        QTest::addColumn<Money>("aveProfit");
        QTest::addColumn<Money>("aveMarkup");
        // The profit as the report prints each won estimate's: 100 and 0.0001 print 100.00 and 0.00.
        // 25.0003 / 2 = 12.50015 rounds up to the even 12.5002.
        QTest::newRow("every estimate") << where() << qint64(2) << qint64(2) << m("100") << m("50") << m("12.5002");
        // Even with a status given, the figures equal those of the row above, so the analysis
        // counts won and lost without regard to the status box.
        QTest::newRow("the status box is ignored") << where("", "", "", "", "Active") << qint64(2) << qint64(2)
                                                   << m("100") << m("50") << m("12.5002");
        // With a single won estimate, the averages equal that estimate's own values: a profit of
        // 100 and a mark-up of 20.0001.
        QTest::newRow("one won") << where("", "", "harbour") << qint64(1) << qint64(1) << m("100") << m("100")
                                 << m("20.0001");
        // With nothing won, the averages are expected to be zero, even though dividing by the zero
        // won count would have no value.
        QTest::newRow("nothing won") << where("", "Bob") << qint64(0) << qint64(1) << m("0") << m("0") << m("0");
        QTest::newRow("nothing at all") << where("X") << qint64(0) << qint64(0) << m("0") << m("0") << m("0");
    }

    void analysisFigures()
    {
        QFETCH(EstimateCriteria, criteria);
        QFETCH(qint64, won);
        QFETCH(qint64, lost);
        QFETCH(Money, totalProfit);
        QFETCH(Money, aveProfit);
        QFETCH(Money, aveMarkup);
        // Checks that total() is won plus lost, and the three money figures against their exact
        // Money values.
        const AnalysisFigures f = m_module->analysisFigures(criteria);
        QCOMPARE(f.won, won);
        QCOMPARE(f.lost, lost);
        QCOMPARE(f.total(), won + lost);
        QCOMPARE(f.totalProfit(), totalProfit);
        QCOMPARE(f.aveProfit(), aveProfit);
        QCOMPARE(f.aveMarkup(), aveMarkup);
    }

    // The analysis rows go to qryEstimate, not to the browse query. Unlike analysisFigures, these
    // rows honour the status box.
    void analysisRowsHonourStatusAndOrder_data()
    {
        QTest::addColumn<EstimateCriteria>("criteria");
        QTest::addColumn<EstimateOrder>("order");
        QTest::addColumn<QStringList>("estimates");
        QTest::newRow("status") << where("", "", "", "", "won") << EstimateOrder::Estimate << QStringList{"E1001", "E1001X"};
        QTest::newRow("profit orders by mark-up") << where() << EstimateOrder::Profit
                                                  << QStringList{"E2002", "E1002", "E1001X", "E2001", "E1001"};
        QTest::newRow("date") << where() << EstimateOrder::Date << QStringList{"E2002", "E1001", "E1001X", "E1002", "E2001"};
    }

    void analysisRowsHonourStatusAndOrder()
    {
        QFETCH(EstimateCriteria, criteria);
        QFETCH(EstimateOrder, order);
        QFETCH(QStringList, estimates);
        m_module->openAnalysisRows(criteria, order);
        QCOMPARE(columnOf(m_module->qryEstimate, QStringLiteral("ESTIMATE")), estimates);
    }

    void analysisRowsCarryExactTotalsAndTheStartDay()
    {
        // "E1001" is a prefix, so this also matches "E1001X". first() puts the check on E1001,
        // which comes first in number order.
        m_module->openAnalysisRows(where("E1001"), EstimateOrder::Estimate);
        Query& q = m_module->qryEstimate;
        q.first();
        // The uplift is compared to four decimal places, not as the report prints it.
        QCOMPARE(q.field(QStringLiteral("TOTALMATUPLIFT")).asMoney(), m("0.0001"));
        QCOMPARE(q.field(QStringLiteral("AVEMARKUP")).asMoney(), m("20.0001"));
        // The start day alone, so that grouping by date puts one day's estimates together.
        QCOMPARE(q.field(QStringLiteral("DATESTART")).value(), QVariant(QDate(2024, 3, 5)));
    }

    // Builds a separate module, so the shared one stays connected. The ".missing" suffix names a
    // file that does not exist, and exactly one error dialog is expected.
    void failedConnectionLeavesTheModuleUnconnected()
    {
        ConnectionParams params = m_db->params();
        params.path += QStringLiteral(".missing");
        TDataModulebrwEstimate module(params);
        QVERIFY(!module.connected());
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
    }

private:
    // Declared before m_module, so the database outlives the module even without the reset in
    // cleanupTestCase.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModulebrwEstimate> m_module;
};

QTEST_GUILESS_MAIN(TestBrwEstimate)
#include "test_brwestimate.moc"
