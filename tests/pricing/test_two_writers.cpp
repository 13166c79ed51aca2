// Two attachments writing one estimate, each through a connection of its own: a recalculation
// never loses a line that another writer commits while it runs, and the totals equal what
// RECALC_ESTIMATE computes afterwards.
#include "PricingFixture.h"

#include "data/Query.h"

#include <QThread>
#include <QtTest>
#include <chrono>
#include <future>
#include <memory>

using namespace Pricing;

namespace {

void exec(Connection& db, const QString& sql, const QString& estimate)
{
    Query q(db, sql);
    q.param("E").setAsString(estimate);
    q.execute();
}

// Runs body in a thread; the text of its error, or empty.
std::future<QString> inThread(std::function<void()> body)
{
    return std::async(std::launch::async, [body = std::move(body)]() -> QString {
        try {
            body();
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
}

// Where the stored totals differ from what RECALC_ESTIMATE computes; rolled back.
QStringList driftFromRecalculation(Connection& db, const QString& number)
{
    Estimate check(db, number);
    const Snapshot written = check.snapshot();
    check.recalc();
    const QStringList diff = differences(check.snapshot(), written);
    db.rollback();
    return diff;
}

} // namespace

class TestTwoWriters : public QObject {
    Q_OBJECT
    std::unique_ptr<Workbench> m_bench;

    // A committed estimate of two sections (the second of three copies) with a line each, with or
    // without a fixed dispersed cost of the whole estimate.
    QString twoSections(bool dispersedCost)
    {
        Connection& db = m_bench->connection();
        const QString number = m_bench->nextNumber();
        Estimate setup(db, number);
        setup.create(workedSettings());
        setup.addSection(1, 1);
        setup.addSection(2, 3);
        if (dispersedCost)
            setup.addPrelim(0, QStringLiteral("A"), Money(), Money::parse(QStringLiteral("150")));
        for (Item item : {line(1, 1, "10", "12.5", "10", "0.5", "0.1", "0", 1, 1),
                          line(2, 3, "4.5", "20", "16.3333", "1.25", "0", "0.2", 2, 2)})
            setup.insertItem(item);
        setup.recalc();
        db.commit();
        return number;
    }

private slots:
    void initTestCase() { m_bench = openWorkbench(QStringLiteral("TW")); }
    void cleanup() { m_bench->rollbackPending(); }

    // A line committed by another writer between RECALC_ESTIMATE's reading of the items and its
    // writing of the sections is kept. To hold the recalculation in that gap, a gate (a trigger of
    // the test's) makes its update of section 2 wait for a row that a third attachment keeps locked
    // until the other writer has had its chance to commit.
    void recalculationKeepsLineCommittedMeanwhile()
    {
        Connection& db = m_bench->connection();
        db.executeImmediate("CREATE TABLE TEST_GATE (N INTEGER)");
        db.commit();
        db.executeImmediate("INSERT INTO TEST_GATE (N) VALUES (0)");
        db.executeImmediate("CREATE TRIGGER TEST_GATE_SECTION FOR SECTIONMARKUP BEFORE UPDATE AS BEGIN "
                            "IF (NEW.SECTIONNO = 2 AND RDB$GET_CONTEXT('USER_SESSION', 'GATED') = '1') THEN "
                            "UPDATE TEST_GATE SET N = N + 1; END");
        db.commit();
        const QString number = twoSections(false);

        Connection recalculating(m_bench->params());
        Connection adding(m_bench->params());
        Connection gate(m_bench->params());
        for (Connection* c : {&recalculating, &adding, &gate})
            c->connect();
        const qint64 recalcAttachment = attachmentOf(recalculating);
        Query gated(recalculating, "SELECT RDB$SET_CONTEXT('USER_SESSION', 'GATED', '1') FROM RDB$DATABASE");
        gated.open();
        gated.close();
        recalculating.commit();
        gate.startTransaction();
        gate.executeImmediate("UPDATE TEST_GATE SET N = N + 1");

        auto recalcDone = inThread([&] {
            Estimate(recalculating, number).recalc();
            recalculating.commit();
        });
        waitUntilBusy(db, recalcAttachment);
        auto addDone = inThread([&] {
            Item added = line(2, 3, "2", "1000", "666.6667", "0.75", "0", "0", 1, 3);
            Estimate(adding, number).insertItem(added);
            adding.commit();
        });
        // Without an order between the two, the line is committed now; with it, it waits for the
        // recalculation.
        addDone.wait_for(std::chrono::milliseconds(1500));
        gate.rollback();
        const QString recalcFailure = recalcDone.get();
        const QString addFailure = addDone.get();
        QVERIFY2(recalcFailure.isEmpty(), qPrintable(recalcFailure));
        QVERIFY2(addFailure.isEmpty(), qPrintable(addFailure));

        const QStringList diff = driftFromRecalculation(db, number);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // Every procedure that changes an estimate's lines or totals, run while another writer's line
    // is written but not yet committed, waits for that writer and then goes on: it is not refused
    // with the engine's conflict, and afterwards the totals hold both. A section copied to the
    // clipboard meanwhile waits the same way, and holds the writer's line too (`holds`: a count that
    // is 1 afterwards).
    void procedureWaitsForWriter_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("holds");
        QTest::newRow("CLIPBOARD_COPY_SECTION")
            << "CLIPBOARD_COPY_SECTION('TW', :E, 1, 0)"
            << "SELECT COUNT(*) FROM CLIPBOARD C JOIN ITEM I ON I.ID_NO = C.ID_NO WHERE C.USERID = 'TW' AND "
               "I.ESTIMATE = :E AND I.QTY = 3";
        QTest::newRow("RECALC_ESTIMATE") << "RECALC_ESTIMATE(:E)" << QString();
        QTest::newRow("SET_TOTALS") << "SET_TOTALS(:E)" << QString();
        QTest::newRow("CALC_PRELIM") << "CALC_PRELIM(:E)" << QString();
        QTest::newRow("SPSECTION_INSERT") << "SPSECTION_INSERT(:E, 'Added', 2, 0, 0, 0, 0)" << QString();
        QTest::newRow("SPSECTION_EDIT") << "SPSECTION_EDIT(:E, 2, 'Floors', 4, 3, 0, 0)" << QString();
        QTest::newRow("SET_SECTION_FITTIME") << "SET_SECTION_FITTIME(:E, 2, 0, 15, 0, 'P')" << QString();
        QTest::newRow("MOVE_SECTION") << "MOVE_SECTION(:E, 2, 1)" << QString();
        QTest::newRow("SECTION_DELETE") << "SECTION_DELETE(:E, 2)" << QString();
        QTest::newRow("SET_MCD") << "SET_MCD(:E, 7.5)" << QString();
        QTest::newRow("SET_LABOUR_RATE") << "SET_LABOUR_RATE(:E, 0, 42.5, 1)" << QString();
        QTest::newRow("SET_MATERIAL_MARKUP") << "SET_MATERIAL_MARKUP(:E, 2, 11, 2)" << QString();
        QTest::newRow("SET_DISCOUNT_LEVEL") << "SET_DISCOUNT_LEVEL(:E, 3)" << QString();
    }
    void procedureWaitsForWriter()
    {
        QFETCH(QString, call);
        QFETCH(QString, holds);
        Connection& db = m_bench->connection();
        const QString number = twoSections(true);

        Connection writer(m_bench->params());
        Connection running(m_bench->params());
        writer.connect();
        running.connect();
        const qint64 attachment = attachmentOf(running);
        Item added = line(1, 1, "3", "7.5", "6.25", "0.3", "0", "0", 3, 2);
        Estimate(writer, number).insertItem(added);   // written, not committed
        auto done = inThread([&] {
            exec(running, "EXECUTE PROCEDURE " + call, number);
            running.commit();
        });
        waitUntilBusy(db, attachment);
        writer.commit();
        const QString failure = done.get();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QStringList diff = driftFromRecalculation(db, number);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
        if (!holds.isEmpty()) {
            Query count(db, holds);
            count.param("E").setAsString(number);
            count.open();
            QCOMPARE(count.field(0).asInteger(), qint64(1));
            db.rollback();
        }
    }
};

QTEST_MAIN(TestTwoWriters)
#include "test_two_writers.moc"
