// Two users on one estimate, each on an attachment of its own, on the embedded engine and through a
// Firebird server: an edit of a section or of a cost from an older read keeps the colleague's change
// (or is refused in words when it would undo it), a cost row is never committed without the totals
// that follow from it, and a paste that meets a colleague holding the estimate waits for it (the
// window painted and showing the wait meanwhile) or is refused in words, never with the engine's text.
#include "PricingFixture.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "TotalsCheck.h"
#include "TwoPlaces.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/UpdateSql.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/PaintedWait.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using TotalsCheck::m;

namespace {

// The central area of the user's window, counting its paintings.
class Painted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The user's window looked at from another thread every 50 ms while a write runs: the window thread
// answers (and is asked to paint again) only when it handles events, as it must while the write
// waits for a colleague.
class WindowWatch {
public:
    struct Look {
        bool waiting;
        QString line;
        bool busyCursor;
        int paints;
    };

    WindowWatch(QMainWindow& window, Painted& area)
        : m_thread([this, &window, &area] {
              while (!m_stop) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  QMetaObject::invokeMethod(qApp, [this, &window, &area] {
                      const QCursor* cursor = QGuiApplication::overrideCursor();
                      m_looks.push_back({PaintedWait::waiting(), window.statusBar()->currentMessage(),
                                         cursor && cursor->shape() == Qt::WaitCursor, area.paints});
                      area.update();
                  }, Qt::QueuedConnection);
              }
          })
    {
    }
    ~WindowWatch() { finish(); }

    // Stops looking; the looks taken while a call to the database was being waited for.
    std::vector<Look> finish()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            QCoreApplication::processEvents();   // the looks still on their way
        }
        std::vector<Look> waited;
        for (const Look& look : m_looks)
            if (look.waiting)
                waited.push_back(look);
        return waited;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<Look> m_looks;
    std::thread m_thread;   // last: it starts once the rest is set up
};

} // namespace

class TestTwoUsersEstimateWrites : public QObject {
    Q_OBJECT
    TwoPlaces m_places;
    int m_numbers = 0;
    std::unique_ptr<QMainWindow> m_window;   // the user's, with its status line
    Painted* m_painted = nullptr;

    const QString User = QStringLiteral("KELMDBA");

    ConnectionParams params(bool server) const { return m_places.params(server); }
    Connection& connection(bool server) { return m_places.connection(server); }

    // Section 1 ("Ground floor", quantity 1) with a line, section 2 ("Plant", quantity 2) with a
    // line; the fixed dispersed cost "Site set-up" (1500 over everything) and the non-dispersed
    // "Crane" (200) of the whole estimate. Committed.
    QString createEstimate(Connection& c)
    {
        const QString number = QStringLiteral("TU%1").arg(++m_numbers);
        Pricing::Estimate e(c, number);
        e.create(TwoPlaces::settings());
        e.addSection(1, 1, QStringLiteral("Ground floor"));
        e.addSection(2, 2, QStringLiteral("Plant"));
        for (Pricing::Item item : {Pricing::line(1, 1, "2", "100", "80", "1.5", "0", "0", 1, 1),
                                   Pricing::line(2, 2, "3", "50", "45", "0.5", "0", "0", 2, 2)})
            e.insertItem(item);
        TotalsCheck::exec(c, QStringLiteral("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, "
                                            "LABMATCOMMAINTALL) VALUES ('%1', 0, 'Site set-up', 0, 1500, 'A')")
                                 .arg(number));
        TotalsCheck::exec(c, QStringLiteral("INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES "
                                            "('%1', 0, 'Crane', 200)")
                                 .arg(number));
        e.recalc();
        c.commit();
        return number;
    }

    std::unique_ptr<TDataModuleTotal> totals(bool server, const QString& estimate)
    {
        auto module = std::make_unique<TDataModuleTotal>(params(server));
        module->EstimateNo = estimate;
        module->OpenPrelims();
        module->OpenPSums();
        return module;
    }

    // An edit of the cost list's current row as the cost dialogs make it: `typed` over the columns
    // as read, with the values read beside them.
    static QVariantMap edit(const Query& list, const QVariantMap& typed)
    {
        QVariantMap values = TDataModuleTotal::costRowKey(list);
        for (const char* name : {"DESCRIPTION", "COST", "SECTIONNO"}) {
            const QString column = QString::fromLatin1(name);
            const QVariant read = column == QLatin1String("SECTIONNO")
                                      ? QVariant(static_cast<int>(list.field(column).asInteger()))
                                  : column == QLatin1String("COST") ? QVariant::fromValue(list.field(column).asMoney())
                                                                    : QVariant(list.field(column).asString());
            values.insert(QStringLiteral("OLD_") + column, read);
            values.insert(column, typed.value(column, read));
        }
        return values;
    }

    QString storedCost(bool server, bool dispersed, const QString& estimate)
    {
        Query q(connection(server), QStringLiteral("SELECT DESCRIPTION || '|' || CAST(COST AS VARCHAR(30)) FROM %1 "
                                                   "WHERE ESTIMATE = :E")
                                        .arg(dispersed ? "PRELIM" : "PSUM"));
        q.param("E").setAsString(estimate);
        q.open();
        const QString row = q.field(0).asString();
        connection(server).rollback();
        return row;
    }

    void expectTotalsAsRecalculated(bool server, const QString& estimate, const QString& step)
    {
        const QStringList diff = TotalsCheck::driftFromRecalculation(connection(server), estimate);
        QVERIFY2(diff.isEmpty(), qPrintable(step + ":\n" + diff.join('\n')));
    }

private slots:
    void initTestCase()
    {
        try {
            m_places.start(QStringLiteral("TE"));
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        m_window = std::make_unique<QMainWindow>();
        m_painted = new Painted;
        m_window->setCentralWidget(m_painted);
        m_window->resize(500, 300);
        m_window->show();
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_places.stop();
    }

    void init()
    {
        Dialogs::clearScript();
        m_window->statusBar()->showMessage(QStringLiteral("Ready"));
    }

    // The colleague sets section 1 to two copies; the user, from the list read before, renames it:
    // the section has the new name and two copies. The same quantity changed by both is refused.
    void sectionEditFromAnOlderRead_data() { TwoPlaces::rows(); }
    void sectionEditFromAnOlderRead()
    {
        QFETCH(bool, server);
        Connection& user = connection(server);
        const QString estimate = createEstimate(user);
        const auto sectionEdit = [&](Connection& c, const QString& name, int qty) {
            Query q(c, "EXECUTE PROCEDURE SPSECTION_EDIT(:E, 1, :NAME, :QTY, 1, 0, 0)");
            q.param("E").setAsString(estimate);
            q.param("NAME").setAsString(name);
            q.param("QTY").setAsInteger(qty);
            q.execute();
        };
        {
            Connection colleague(params(server));
            colleague.connect();
            sectionEdit(colleague, QStringLiteral("Ground floor"), 2);
            colleague.commit();
        }
        sectionEdit(user, QStringLiteral("Entrance"), 1);
        user.commit();
        QCOMPARE(TestSql::readRows(params(server), "SELECT SECTIONNAME, SECTIONQTY FROM SECTIONMARKUP WHERE ESTIMATE = '" +
                                                       estimate + "' AND SECTIONNO = 1"),
                 QStringList{"Entrance|2"});
        try {
            sectionEdit(user, QStringLiteral("Ground floor"), 3);
            QFAIL("a quantity changed since it was read was written over");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("Section 1 was changed by another user"), qPrintable(e.message()));
        }
        user.rollback();
        expectTotalsAsRecalculated(server, estimate, "after the two edits");
    }

    // The colleague sets the cost 1500 -> 4321; the user, from the list read before, renames the
    // row: the new name with the colleague's cost. A cost typed from the older read is refused in
    // words and changes nothing.
    void costEditFromAnOlderRead_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("dispersed");
        QTest::newRow("embedded, dispersed") << false << true;
        QTest::newRow("embedded, non-dispersed") << false << false;
        QTest::newRow("server, dispersed") << true << true;
        QTest::newRow("server, non-dispersed") << true << false;
    }
    void costEditFromAnOlderRead()
    {
        QFETCH(bool, server);
        QFETCH(bool, dispersed);
        const QString estimate = createEstimate(connection(server));
        auto user = totals(server, estimate);
        auto colleague = totals(server, estimate);
        const auto list = [&](TDataModuleTotal& t) -> Query& { return dispersed ? t.qryPrelim : t.qryPSum; };
        const auto update = [&](TDataModuleTotal& t) -> UpdateSql& { return dispersed ? t.UpdatePrelim : t.UpdatePSum; };

        colleague->WriteCostRow(update(*colleague), Query::UpdateKind::Modify,
                                edit(list(*colleague), {{"COST", QVariant::fromValue(m("4321"))}}));
        user->WriteCostRow(update(*user), Query::UpdateKind::Modify, edit(list(*user), {{"DESCRIPTION", "Set-up"}}));
        QCOMPARE(storedCost(server, dispersed, estimate), QString("Set-up|4321.0000"));
        expectTotalsAsRecalculated(server, estimate, "after the rename");

        try {
            user->WriteCostRow(update(*user), Query::UpdateKind::Modify,
                               edit(list(*user), {{"COST", QVariant::fromValue(m("999"))}}));
            QFAIL("a cost changed since it was read was written over");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("The row could not be saved: another user has changed or deleted it since it "
                                          "was read. Refresh the list and make the change again."));
        }
        QCOMPARE(storedCost(server, dispersed, estimate), QString("Set-up|4321.0000"));
        expectTotalsAsRecalculated(server, estimate, "after the refusal");
    }

    // The values a cost dialog writes: the row as read (with the values read beside it, OLD_...) and
    // what the user typed over it.
    static QVariantMap dialogEdit(const Query& list, const QVariantMap& typed)
    {
        QVariantMap values = TDataModuleTotal::costRowKey(list);
        const QVariantMap read = TDataModuleTotal::costRowRead(list);
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            values.insert(it.key(), typed.value(it.key(), it.value()));
        values.insert("ESTIMATE", list.field("ESTIMATE").value());
        values.insert("SECTIONNAME", list.field("SECTIONNAME").value());
        return values;
    }

    // A 5 % cost of everything (section 2's "Supervision") read by the user; a colleague adds a line,
    // and the spread moves its amount. The user makes it a fixed cost of 500: the amount read was the
    // spread's, not the user's, so nothing the user could change has changed and the edit is written.
    // A colleague who changed the percentage itself is not overwritten.
    void percentageCostFromAnOlderRead_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("percentageChanged");
        QTest::newRow("embedded, a line added") << false << false;
        QTest::newRow("embedded, the percentage changed") << false << true;
        QTest::newRow("server, a line added") << true << false;
        QTest::newRow("server, the percentage changed") << true << true;
    }
    void percentageCostFromAnOlderRead()
    {
        QFETCH(bool, server);
        QFETCH(bool, percentageChanged);
        Connection& c = connection(server);
        const QString estimate = createEstimate(c);
        TotalsCheck::exec(c, QStringLiteral("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, "
                                            "LABMATCOMMAINTALL) VALUES ('%1', 2, 'Supervision', 5, 0, 'A')")
                                 .arg(estimate));
        Pricing::Estimate(c, estimate).recalc();
        c.commit();
        auto user = totals(server, estimate);
        QVERIFY(user->qryPrelim.locate("DESCRIPTION", {"Supervision"}));
        const Money read = user->qryPrelim.field("COST").asMoney();
        QVERIFY(read > Money());
        {
            Connection colleague(params(server));
            colleague.connect();
            Pricing::Item line = Pricing::line(2, 2, "5", "20", "16", "0.25", "0", "0", 1, 1);
            Pricing::Estimate(colleague, estimate).insertItem(line);
            if (percentageChanged) {
                TotalsCheck::exec(colleague, "UPDATE PRELIM SET PERCENTAGE = 7 WHERE DESCRIPTION = 'Supervision' AND "
                                             "ESTIMATE = '" + estimate + "'");
                Pricing::Estimate(colleague, estimate).call("CALC_PRELIM");
            }
            colleague.commit();
        }
        const QString stored = "SELECT PERCENTAGE || '|' || COST FROM PRELIM WHERE DESCRIPTION = 'Supervision' AND "
                               "ESTIMATE = '" + estimate + "'";
        const QStringList spread = TestSql::readColumn(params(server), stored);
        QVERIFY2(spread.value(0) != "5.00|" + read.toString(), "the spread did not move the amount read");
        const QString refusal = TwoPlaces::refusalOf([&] {
            user->WriteCostRow(user->UpdatePrelim, Query::UpdateKind::Modify,
                               dialogEdit(user->qryPrelim, {{"PERCENTAGE", QVariant::fromValue(Money())},
                                                            {"COST", QVariant::fromValue(m("500"))}}));
        });
        if (percentageChanged) {
            QVERIFY2(refusal.contains("another user has changed or deleted it"), qPrintable(refusal));
            QCOMPARE(TestSql::readColumn(params(server), stored), spread);
        } else {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QCOMPARE(TestSql::readColumn(params(server), stored), QStringList{"0.00|500.0000"});
        }
        expectTotalsAsRecalculated(server, estimate, "after the edit");
    }

    // The user deletes a cost of section 2 ("Plant") from the list read before a colleague's change.
    // A cost the colleague changed (its amount, its description) is not deleted unseen: refused in
    // words, the cost as the colleague left it. A cost whose section the colleague moved is the same
    // cost: it is deleted.
    void costDeleteFromAnOlderRead_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("dispersed");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("deleted");
        for (bool server : {false, true})
            for (bool dispersed : {true, false}) {
                const char* place = server ? "server" : "embedded";
                const char* kind = dispersed ? "dispersed" : "non-dispersed";
                QTest::addRow("%s, %s, amount changed", place, kind) << server << dispersed << "COST = 900" << false;
                QTest::addRow("%s, %s, renamed", place, kind) << server << dispersed << "DESCRIPTION = 'Hoist'" << false;
                QTest::addRow("%s, %s, its section moved", place, kind) << server << dispersed << "" << true;
            }
    }
    void costDeleteFromAnOlderRead()
    {
        QFETCH(bool, server);
        QFETCH(bool, dispersed);
        QFETCH(QString, change);
        QFETCH(bool, deleted);
        Connection& c = connection(server);
        const QString estimate = createEstimate(c);
        const QString table = dispersed ? "PRELIM" : "PSUM";
        TotalsCheck::exec(c, dispersed ? QStringLiteral("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, "
                                                        "COST, LABMATCOMMAINTALL) VALUES ('%1', 2, 'Lift', 0, 100, 'L')")
                                             .arg(estimate)
                                       : QStringLiteral("INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES "
                                                        "('%1', 2, 'Lift', 100)")
                                             .arg(estimate));
        Pricing::Estimate(c, estimate).recalc();
        c.commit();
        auto user = totals(server, estimate);
        Query& list = dispersed ? user->qryPrelim : user->qryPSum;
        QVERIFY(list.locate("DESCRIPTION", {"Lift"}));
        {
            Connection colleague(params(server));
            colleague.connect();
            if (change.isEmpty())
                TotalsCheck::exec(colleague, "EXECUTE PROCEDURE MOVE_SECTION('" + estimate + "', 2, 1)");
            else
                TotalsCheck::exec(colleague, "UPDATE " + table + " SET " + change + " WHERE DESCRIPTION = 'Lift' AND "
                                                                                    "ESTIMATE = '" + estimate + "'");
            Pricing::Estimate(colleague, estimate).call(dispersed ? "CALC_PRELIM" : "CALC_PSUM");
            colleague.commit();
        }
        const QString stored = "SELECT COUNT(*) FROM " + table + " WHERE ESTIMATE = '" + estimate + "' AND ID = " +
                               list.field("ID").asString();
        const QString refusal = TwoPlaces::refusalOf([&] {
            user->WriteCostRow(dispersed ? user->UpdatePrelim : user->UpdatePSum, Query::UpdateKind::Delete,
                               TDataModuleTotal::costRowKey(list));
        });
        if (deleted) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QCOMPARE(TestSql::readColumn(params(server), stored), QStringList{"0"});
        } else {
            QCOMPARE(refusal, QString("The row could not be saved: another user has changed or deleted it since it "
                                      "was read. Refresh the list and make the change again."));
            QCOMPARE(TestSql::readColumn(params(server), stored), QStringList{"1"});
        }
        expectTotalsAsRecalculated(server, estimate, "after the delete");
    }

    // Every write of a cost row commits the totals with it: the user's program may end (its
    // attachment left as it is) before any tab change, and the stored figures still equal the
    // recalculation. A colleague holding the estimate meanwhile is waited for.
    void costWriteCommitsItsTotals_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("dispersed");
        QTest::addColumn<int>("kind");
        for (bool server : {false, true})
            for (bool dispersed : {true, false})
                for (Query::UpdateKind kind :
                     {Query::UpdateKind::Insert, Query::UpdateKind::Modify, Query::UpdateKind::Delete})
                    if (dispersed || !server)   // through the server, the one kind shows it
                        QTest::addRow("%s, %s, %s", server ? "server" : "embedded",
                                  dispersed ? "dispersed" : "non-dispersed",
                                  kind == Query::UpdateKind::Insert   ? "added"
                                  : kind == Query::UpdateKind::Modify ? "edited"
                                                                      : "deleted")
                        << server << dispersed << int(kind);
    }
    void costWriteCommitsItsTotals()
    {
        QFETCH(bool, server);
        QFETCH(bool, dispersed);
        QFETCH(int, kind);
        const QString estimate = createEstimate(connection(server));
        auto user = totals(server, estimate);
        Query& list = dispersed ? user->qryPrelim : user->qryPSum;
        UpdateSql& update = dispersed ? user->UpdatePrelim : user->UpdatePSum;
        QVariantMap values;
        switch (Query::UpdateKind(kind)) {
        case Query::UpdateKind::Insert:
            values = {{"ESTIMATE", estimate},
                      {"SECTIONNO", 1},
                      {"DESCRIPTION", "Scaffold"},
                      {"PERCENTAGE", QVariant::fromValue(m("10"))},
                      {"COST", QVariant::fromValue(m("12"))},
                      {"LABMATCOMMAINTALL", "L"}};
            break;
        case Query::UpdateKind::Modify:
            values = edit(list, {{"COST", QVariant::fromValue(m("765.4321"))}, {"SECTIONNO", 2}});
            break;
        default:
            values = TDataModuleTotal::costRowKey(list);
        }
        // The colleague's line is written and not yet committed: the cost write waits for it.
        Connection colleague(params(server));
        colleague.connect();
        Pricing::Item line = Pricing::line(1, 1, "5", "20", "16", "0.25", "0", "0", 1, 1);
        Pricing::Estimate(colleague, estimate).insertItem(line);
        auto committed = TestSql::commitLater(colleague, 300);
        user->WriteCostRow(update, Query::UpdateKind(kind), values);
        committed.get();
        expectTotalsAsRecalculated(server, estimate, "right after the cost was written");
        user.reset();
        expectTotalsAsRecalculated(server, estimate, "after the program ended");
    }

    // The user's program is killed right after it saved a cost, through the server: the cost and its
    // totals are committed together.
    void programKilledAfterACostSave()
    {
        const QString estimate = createEstimate(connection(true));
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/cost_save_then_die"),
                      {params(true).server, params(true).path, params(true).user, params(true).password,
                       estimate});
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(TestSql::readColumn(params(true),
                                     "SELECT COST FROM PRELIM WHERE DESCRIPTION = 'Hoist' AND ESTIMATE = '" + estimate + "'"),
                 QStringList{"275.0000"});
        expectTotalsAsRecalculated(true, estimate, "after the kill");
    }

    // Paste from Clipboard against a colleague holding the estimate (the lock timeout shortened to
    // 1 s): it is made again once the colleague ends; a colleague who outlasts every attempt is
    // reported in words, and nothing is pasted. While it waits, the window shows the wait and is
    // painted; afterwards it is as before.
    void pasteWaitsForAColleagueOrIsRefusedInWords_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("holderEnds");
        QTest::newRow("embedded, the colleague ends") << false << true;
        QTest::newRow("embedded, the colleague stays") << false << false;
        QTest::newRow("server, the colleague ends") << true << true;
        QTest::newRow("server, the colleague stays") << true << false;
    }
    void pasteWaitsForAColleagueOrIsRefusedInWords()
    {
        QFETCH(bool, server);
        QFETCH(bool, holderEnds);
        const QString estimate = createEstimate(connection(server));
        TDataModuleEstimate data(params(server));
        data.EstimateNo = estimate;
        data.OpenHeader();
        data.RefreshTotals();
        data.OpenItems();
        QCOMPARE(data.qryItem.recordCount(), 1);
        ItemWrite::copyToClipboard(data, User, {0});
        TestSql::ColleagueHoldingEstimate colleague(params(server), estimate, data.dbEstimate);
        Connection& holder = colleague.holder;
        std::future<void> ended;
        if (holderEnds)
            ended = TestSql::commitLater(holder, 1300);   // during the second attempt
        QString failure;
        WindowWatch watch(*m_window, *m_painted);
        try {
            ItemWrite::pasteFromClipboard(data, User, false, false);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        const std::vector<WindowWatch::Look> waited = watch.finish();
        QVERIFY2(waited.size() >= 2, "the window handled nothing while the paste waited");
        for (const WindowWatch::Look& look : waited) {
            QVERIFY2(look.line == QString::fromLatin1(Connection::WaitingText), qPrintable(look.line));
            QVERIFY(look.busyCursor);
        }
        QVERIFY2(waited.back().paints > waited.front().paints, "the window was not painted while the paste waited");
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        if (holderEnds)
            ended.get();
        else
            holder.rollback();
        const QStringList lines = TestSql::readColumn(
            params(server), "SELECT COUNT(*) FROM ITEM WHERE SECTIONNO = 1 AND ESTIMATE = '" + estimate + "'");
        if (holderEnds) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(lines, QStringList{"2"});
        } else {
            QVERIFY2(failure.startsWith("Another user was changing this estimate at the same moment"),
                     qPrintable(failure));
            QCOMPARE(lines, QStringList{"1"});
        }
        expectTotalsAsRecalculated(server, estimate, "after the paste");
    }
};

QTEST_MAIN(TestTwoUsersEstimateWrites)
#include "test_two_users_estimate_writes.moc"
