// The clipboard of two users on one estimate, the user in an estimate window, the colleague on an
// attachment of its own, on the embedded engine and through a Firebird server: a copy (of lines from
// the costing list, or of a section) and a colleague's Delete Section or Re-order meet in either order
// and both go through, one after the other, without either seeing the engine's text; the copied lines
// are pasted (and shown by the clipboard dialog) whatever the colleague's move did to the numbers of
// the sections; the totals are always what RECALC_ESTIMATE makes.
#include "PlaceWindows.h"
#include "PricingFixture.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "TotalsCheck.h"
#include "TwoPlaces.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "data/WriteRetry.h"
#include "editor/SectionRef.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <future>
#include <memory>

namespace {

// How the user copies the lines of "Ground floor".
enum class Copy {
    Lines,     // both lines selected in the costing list, Copy to Clipboard
    Section,   // the section on the Sections tab, Copy Section
};

// What the colleague does meanwhile.
enum class Change {
    DeletePlant,         // Delete Section of "Plant" (2)
    MoveLightingUp,      // Re-order: "Lighting" (3) before "Ground floor" (1), which becomes 2
    DeleteGroundFloor,   // Delete Section of "Ground floor", whose lines the user copies
};

// Which of the two writes holds its transaction open while the other one comes.
enum class First {
    Copy,        // the user's copy, stopped between its first clipboard row and its commit
    Colleague,   // the colleague's write, made and not yet committed
};

const QString User = QStringLiteral("KELMDBA");

} // namespace

Q_DECLARE_METATYPE(Copy)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(First)

class TestTwoUsersClipboard : public QObject {
    Q_OBJECT
    TwoPlaces m_places;
    PlaceWindows m_windows;
    int m_numbers = 0;

    ConnectionParams params(bool server) const { return m_places.params(server); }
    Connection& connection(bool server) { return m_places.connection(server); }

    static void exec(Connection& c, const QString& sql, const QString& estimate = {})
    {
        Query q(c, sql);
        if (q.hasParam(QStringLiteral("E")))
            q.param(QStringLiteral("E")).setAsString(estimate);
        q.execute();
    }

    // A gate the test holds shut: the user's attachment, once marked, stops at its first clipboard
    // row until the gate's attachment ends its transaction. Committed.
    static void addGate(Connection& c)
    {
        exec(c, "CREATE TABLE TEST_GATE (N INTEGER)");
        c.commit();
        exec(c, "INSERT INTO TEST_GATE (N) VALUES (0)");
        exec(c, "CREATE TRIGGER TEST_GATE_CLIPBOARD FOR CLIPBOARD AFTER INSERT AS BEGIN "
                "IF (RDB$GET_CONTEXT('USER_SESSION', 'GATED') = '1') THEN UPDATE TEST_GATE SET N = N + 1; END");
        c.commit();
    }

    // Sections 1 "Ground floor" (lines a1, a2), 2 "Plant" (b1) and 3 "Lighting" (c1), a fixed
    // dispersed cost of the whole estimate; the user's clipboard holds the line of "Plant" or is empty.
    // Committed.
    QString createEstimate(Connection& c, bool plantOnClipboard)
    {
        const QString number = QStringLiteral("TC%1").arg(++m_numbers);
        Pricing::Estimate e(c, number);
        e.create(TwoPlaces::settings());
        e.addSection(1, 1, QStringLiteral("Ground floor"));
        e.addSection(2, 2, QStringLiteral("Plant"));
        e.addSection(3, 1, QStringLiteral("Lighting"));
        const std::tuple<int, const char*, const char*> lines[] = {
            {1, "a1", "2"}, {1, "a2", "3"}, {2, "b1", "4"}, {3, "c1", "5"}};
        for (const auto& [section, name, qty] : lines) {
            Pricing::Item item = Pricing::line(section, section == 2 ? 2 : 1, qty, "100", "80", "1.5", "0", "0", 1, 1);
            e.insertItem(item);
            exec(c, QStringLiteral("UPDATE ITEM SET DESCRIPTION = '%1' WHERE ESTIMATE = :E AND QTY = %2")
                        .arg(QString::fromLatin1(name), QString::fromLatin1(qty)),
                 number);
        }
        exec(c, "INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) VALUES "
                "(:E, 0, 'Site set-up', 0, 1500, 'A')",
             number);
        e.recalc();
        exec(c, "DELETE FROM CLIPBOARD WHERE USERID = 'KELMDBA'");
        if (plantOnClipboard)
            exec(c, "INSERT INTO CLIPBOARD (USERID, ESTIMATE, SECTION_NO, SUBSECTION_NO, ID_NO, GROUPID, QTY, BILLQTY) "
                    "SELECT 'KELMDBA', ESTIMATE, SECTIONNO, SUBSECTIONNO, ID_NO, GROUPID, QTY, BILLQTY FROM ITEM "
                    "WHERE ESTIMATE = :E AND SECTIONNO = 2",
                 number);
        c.commit();
        return number;
    }

    SectionRef section(bool server, const QString& estimate, const QString& name)
    {
        const QStringList row = TestSql::readRows(
            params(server), QStringLiteral("SELECT SECTIONID, SECTIONNO FROM SECTIONMARKUP WHERE ESTIMATE = '%1' AND "
                                           "SECTIONNAME = '%2'")
                                .arg(estimate, name));
        if (row.size() != 1)
            return {};
        return {row.first().section('|', 0, 0).toLongLong(), row.first().section('|', 1, 1).toInt(), name};
    }

    // The colleague's Delete Section or Re-order as the colleague's window makes it, on `colleague`'s
    // open transaction: the sections found by their identity, then the procedure.
    void colleagueWrites(Connection& colleague, const QString& estimate, Change change, const SectionRef& plant,
                         const SectionRef& lighting, const SectionRef& groundFloor)
    {
        SectionLookup lookup(colleague);
        if (change == Change::MoveLightingUp) {
            Query move(colleague, QStringLiteral("EXECUTE PROCEDURE MOVE_SECTION(:E, :S, :T)"));
            move.param("E").setAsString(estimate);
            move.param("S").setAsInteger(lookup.numberNow(estimate, lighting));
            move.param("T").setAsInteger(lookup.numberNow(estimate, groundFloor));
            move.execute();
            return;
        }
        Query remove(colleague, QStringLiteral("EXECUTE PROCEDURE SECTION_DELETE(:E, :S)"));
        remove.param("E").setAsString(estimate);
        remove.param("S").setAsInteger(lookup.numberNow(estimate, change == Change::DeletePlant ? plant : groundFloor));
        remove.execute();
    }

    // The lines the user's clipboard names, by description (a line since deleted as "gone").
    QStringList clipboardLines(bool server)
    {
        return TestSql::readColumn(params(server), "SELECT COALESCE(I.DESCRIPTION, 'gone') FROM CLIPBOARD C LEFT JOIN "
                                                   "ITEM I ON I.ID_NO = C.ID_NO WHERE C.USERID = 'KELMDBA' ORDER BY "
                                                   "C.INDEXID");
    }

    // Marks an attachment for the gate ('1') or unmarks it (NULL).
    static void markGated(Connection& c, const char* mark)
    {
        Query q(c, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'GATED', %1) FROM RDB$DATABASE")
                       .arg(QString::fromLatin1(mark)));
        q.open();
        q.close();
    }

    static qint64 attachmentOfWindow(TDataModuleEstimate& data)
    {
        Query q(data.dbEstimate, "SELECT CURRENT_CONNECTION AS A FROM RDB$DATABASE");
        q.open();
        return q.field("A").asInteger();
    }

    // The lines of a section, by name, in list order.
    QString linesOf(bool server, const QString& estimate, const QString& name)
    {
        return TestSql::readColumn(params(server),
                                   QStringLiteral("SELECT I.DESCRIPTION FROM ITEM I JOIN SECTIONMARKUP S ON S.ESTIMATE "
                                                  "= I.ESTIMATE AND S.SECTIONNO = I.SECTIONNO WHERE I.ESTIMATE = '%1' "
                                                  "AND S.SECTIONNAME = '%2' ORDER BY I.INDEXID")
                                       .arg(estimate, name))
            .join(' ');
    }

    QStringList sectionOrder(bool server, const QString& estimate)
    {
        return TestSql::readColumn(params(server), QStringLiteral("SELECT SECTIONNAME FROM SECTIONMARKUP WHERE "
                                                                  "ESTIMATE = '%1' AND SECTIONNO > 0 ORDER BY SECTIONNO")
                                                       .arg(estimate));
    }

    // What the user was shown besides the questions asked.
    static QString shownToUser()
    {
        QString texts;
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind != Dialogs::Kind::Confirmation)
                texts += shown.text + '\n';
        return texts;
    }

private slots:
    void initTestCase()
    {
        try {
            m_places.start(QStringLiteral("TC"));
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        addGate(connection(false));
        addGate(connection(true));
        m_windows.start(m_places, User);
    }

    void cleanupTestCase()
    {
        m_windows.stop();
        m_places.stop();
    }

    void init() { Dialogs::clearScript(); }

    void copyMeetsColleaguesSectionWrite_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<First>("first");
        QTest::addColumn<Copy>("copy");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("plantOnClipboard");
        for (bool server : {false, true})
            for (First first : {First::Copy, First::Colleague})
                for (Copy copy : {Copy::Lines, Copy::Section})
                    for (Change change : {Change::DeletePlant, Change::MoveLightingUp, Change::DeleteGroundFloor})
                        for (bool plant : {true, false})
                            // The colleague's write that comes first touches the user's clipboard only
                            // when it holds a line of "Plant".
                            if (plant || first == First::Copy)
                                QTest::addRow("%s, %s first: %s, colleague %s, clipboard %s",
                                              server ? "server" : "embedded",
                                              first == First::Copy ? "copy" : "colleague",
                                              copy == Copy::Lines ? "lines" : "section",
                                              change == Change::DeletePlant      ? "deletes Plant"
                                              : change == Change::MoveLightingUp ? "moves Lighting up"
                                                                                 : "deletes Ground floor",
                                              plant ? "of Plant" : "empty")
                                    << server << first << copy << change << plant;
    }

    // The user copies the lines of "Ground floor" while the colleague deletes "Plant", moves
    // "Lighting" before "Ground floor" (so that "Ground floor" becomes 2) or deletes "Ground floor";
    // whichever comes second waits for the first and then goes through. Then the user's clipboard
    // shows both lines and the user pastes them into "Ground floor", from the list or the Sections
    // tab, wherever it stands. A copy that comes after the delete of its section is refused in words
    // and leaves the clipboard as it was; one that comes before it copies both lines.
    void copyMeetsColleaguesSectionWrite()
    {
        QFETCH(bool, server);
        QFETCH(First, first);
        QFETCH(Copy, copy);
        QFETCH(Change, change);
        QFETCH(bool, plantOnClipboard);
        const QString estimate = createEstimate(connection(server), plantOnClipboard);
        const SectionRef groundFloor = section(server, estimate, "Ground floor");
        const SectionRef plant = section(server, estimate, "Plant");
        const SectionRef lighting = section(server, estimate, "Lighting");
        TfrmEstimate* w = m_windows.open(server, estimate);
        QVERIFY(w);
        const auto cleanup = qScopeGuard([&] { m_windows.closeAll(server); });
        TDataModuleEstimate& data = *w->EstimateData;
        QVERIFY(data.qrySection.locate("SECTIONNAME", {"Ground floor"}));
        if (copy == Copy::Lines) {
            w->ShowSectionItems();
            QCOMPARE(data.qryItem.recordCount(), 2);
            QItemSelectionModel* selection = w->GridItem->selectionModel();
            for (int row : {0, 1})
                selection->select(w->GridItem->model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        const auto userCopies = [&] {
            if (copy == Copy::Lines)
                w->CopytoClipBoard1Click();
            else
                w->CopySectionClick();
        };
        const qint64 userAttachment = attachmentOfWindow(data);
        const QStringList clipboardBefore = clipboardLines(server);

        Connection colleague(params(server));
        colleague.connect();
        const qint64 colleagueAttachment = Pricing::attachmentOf(colleague);
        QString colleagueFailure;
        QString userFailure;
        if (first == First::Copy) {
            // The user's copy stops at its first clipboard row; the colleague's write comes then, and
            // the copy goes on once the colleague's write waits for it (or has gone through).
            Connection gate(params(server));
            gate.connect();
            gate.startTransaction();
            exec(gate, "UPDATE TEST_GATE SET N = N + 1");
            markGated(data.dbEstimate, "'1'");
            auto colleagueDone = std::async(std::launch::async, [&]() -> QString {
                Connection watcher(params(server));
                watcher.connect();
                Pricing::waitUntilBusy(watcher, userAttachment);
                auto written = std::async(std::launch::async, [&]() -> QString {
                    return TwoPlaces::refusalOf([&] {
                        runWriteRetrying(colleague, [&] {
                            colleagueWrites(colleague, estimate, change, plant, lighting, groundFloor);
                        });
                    });
                });
                Pricing::waitUntilBusy(watcher, colleagueAttachment);
                gate.rollback();
                return written.get();
            });
            userFailure = TwoPlaces::refusalOf(userCopies);
            colleagueFailure = colleagueDone.get();
            markGated(data.dbEstimate, "NULL");
        } else {
            // The colleague's write is made and not yet committed when the user copies; it commits
            // once the copy waits for it.
            colleagueFailure = TwoPlaces::refusalOf(
                [&] { colleagueWrites(colleague, estimate, change, plant, lighting, groundFloor); });
            auto committed = std::async(std::launch::async, [&] {
                Connection watcher(params(server));
                watcher.connect();
                Pricing::waitUntilBusy(watcher, userAttachment);
                colleague.commit();
            });
            userFailure = TwoPlaces::refusalOf(userCopies);
            committed.get();
        }
        QVERIFY2(colleagueFailure.isEmpty(), qPrintable(colleagueFailure));
        // The colleague's write went through.
        const QStringList order = change == Change::DeletePlant      ? QStringList{"Ground floor", "Lighting"}
                                  : change == Change::MoveLightingUp ? QStringList{"Lighting", "Ground floor", "Plant"}
                                                                     : QStringList{"Plant", "Lighting"};
        QCOMPARE(sectionOrder(server, estimate), order);
        QStringList drift = TotalsCheck::driftFromRecalculation(connection(server), estimate);
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join('\n')));
        const QString refusal = userFailure + shownToUser();
        if (change == Change::DeleteGroundFloor) {
            if (first == First::Copy) {
                // Copied before the delete, as one state: both lines, though they are gone now.
                QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
                QCOMPARE(clipboardLines(server), (QStringList{"gone", "gone"}));
            } else {
                QVERIFY2(refusal.contains(QStringLiteral("Section 1 \"Ground floor\" has been deleted by another user")),
                         qPrintable(refusal));
                QCOMPARE(refusal.count(QStringLiteral("has been deleted")), 1);
                QCOMPARE(clipboardLines(server), clipboardBefore);
            }
            return;
        }
        // The copy went through as well.
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));

        // The clipboard dialog's list shows the two lines copied.
        Query& view = data.qryClipBoardView;
        view.close();
        view.param("USERID").setAsString(User);
        view.open();
        QCOMPARE(TestSql::columnOf(view, "DESCRIPTION"), (QStringList{"a1", "a2"}));
        view.close();
        data.dbEstimate.commit();

        // Pasted into "Ground floor" from the window that still shows it as section 1.
        Dialogs::clearScript();
        Dialogs::queueAnswer(int(Dialogs::Yes));
        if (copy == Copy::Lines)
            w->PastefromClipboardClick();
        else
            w->PasteSection1Click();
        QVERIFY2(shownToUser().isEmpty(), qPrintable(shownToUser()));
        QCOMPARE(linesOf(server, estimate, "Ground floor"), QStringLiteral("a1 a2 a1 a2"));
        QCOMPARE(linesOf(server, estimate, "Lighting"), QStringLiteral("c1"));
        drift = TotalsCheck::driftFromRecalculation(connection(server), estimate);
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join('\n')));
    }
};

QTEST_MAIN(TestTwoUsersClipboard)
#include "test_two_users_clipboard.moc"
