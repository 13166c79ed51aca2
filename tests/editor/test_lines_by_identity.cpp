// Two estimators on one estimate, each on an attachment of its own, on the embedded engine and
// through a Firebird server. A colleague's insert at the cursor (a line, an assembly, a paste) moves
// the place of every later line of the estimate, and a colleague's section change gives lines
// another section quantity or number, without changing the lines. The user's writes of lines read
// before (Edit Item, Delete Item, Edit Group, the filter's Edit Item, Search & Replace, copy, insert
// at the cursor) reach those very lines, never a neighbour that now stands where they stood; the
// stored totals stay equal to RECALC_ESTIMATE. A line the colleague really changed or deleted is
// still refused in words.
#include "FirebirdServer.h"
#include "PricingFixture.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "TotalsCheck.h"

#include "data/DbError.h"
#include "data/DbGrid.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEdit.h"
#include "editor/TfrmItemEditGroup.h"
#include "editor/TfrmItemFilter.h"
#include "editor/TfrmReplace.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"
#include "shell/TfrmMain.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>

using TotalsCheck::exec;
using TotalsCheck::m;

namespace {

// Every stored column of every line of an estimate but the line totals (left to the recalculation
// check), by the line's ID_NO.
using Lines = QMap<qint64, QMap<QString, QString>>;

const QString Colleague = QStringLiteral("COLLEAGUE");
const QString User = QStringLiteral("KELMDBA");

// The user's section 2 in list order; the colleague works on section 1, before it.
const QStringList UserLines{"twin1", "twin2", "kit1", "kit2", "socket"};

} // namespace

class TestLinesByIdentity : public QObject {
    Q_OBJECT
    std::unique_ptr<Pricing::Workbench> m_embedded;
    std::unique_ptr<FirebirdServer> m_server;
    QString m_serverPath;
    ConnectionParams m_serverParams;
    std::unique_ptr<Connection> m_serverConnection;
    int m_numbers = 0;
    bool m_onServer = false;
    QString m_estimate;

    ConnectionParams params() const { return m_onServer ? m_serverParams : m_embedded->params(); }
    Connection& db() { return m_onServer ? *m_serverConnection : m_embedded->connection(); }

    static void places()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }

    static void addParts(Connection& c)
    {
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Electrical', 'ACME')");
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Industries', 'BOLT')");
        for (const char* part : {"'A1', 100, 'AC-100', 'Socket Acme', 20", "'B1', 200, 'BT-100', 'Socket Bolt', 19.99",
                                 "'P1', 100, 'PB-1', 'Pattress box', 1.5"})
            exec(c, QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION, NET2, RANGE, PREFSUP, "
                                   "PDISC, TOM, MATTYPE, LABTYPE, FIT1) VALUES (%1, 1, 1, 12.5, 'EA', 1, 1, 0.25)")
                         .arg(part));
        c.commit();
    }

    // Section 1 (quantity 1): a1, a2. Section 2 (quantity 2), the user's: twin1 and twin2 with the
    // same figures, kit1 and kit2 of the bill group "Kit" (group quantity 2), socket (part A1,
    // code AC-100). Section 3: c1. A fixed dispersed cost and a non-dispersed sum of the whole
    // estimate. Each line's DESCRIPTION is its name. Committed.
    QString createEstimate()
    {
        Connection& c = db();
        const QString number = QStringLiteral("LI%1").arg(++m_numbers);
        Pricing::Estimate e(c, number);
        Pricing::Settings s;
        s.labRate.fill(m("40"));
        s.labMarkup.fill(m("25"));
        s.matMarkup.fill(m("10"));
        e.create(s);
        e.addSection(1, 1, QStringLiteral("Section 1"));
        e.addSection(2, 2, QStringLiteral("Section 2"));
        e.addSection(3, 1, QStringLiteral("Section 3"));
        const QList<std::pair<QString, Pricing::Item>> lines{
            {"a1", Pricing::line(1, 1, "2", "4", "3", "0.2", "0", "0", 1, 1)},
            {"a2", Pricing::line(1, 1, "1", "6", "5", "0.3", "0", "0", 2, 1)},
            {"twin1", Pricing::line(2, 2, "5", "10", "8", "0.5", "0.1", "0", 1, 1)},
            {"twin2", Pricing::line(2, 2, "5", "10", "8", "0.5", "0.1", "0", 1, 1)},
            {"kit1", Pricing::line(2, 2, "4", "2", "1.5", "0.25", "0", "0", 1, 2)},
            {"kit2", Pricing::line(2, 2, "6", "3", "2", "0.5", "0", "0.05", 2, 1)},
            {"socket", Pricing::line(2, 2, "3", "20", "17.5", "0.4", "0", "0", 1, 1)},
            {"c1", Pricing::line(3, 1, "1", "1", "1", "0.1", "0", "0", 1, 1)}};
        for (auto [name, item] : lines) {
            e.insertItem(item);
            QString extra = QStringLiteral("DISC = 20, BILLQTY = 1");
            if (name.startsWith("kit"))
                extra = QStringLiteral("BILLNAME = 'Kit', GROUPID = 0, BILLQTY = 2");
            else if (name == "socket")
                extra = QStringLiteral("UN = 'A1', CAT = 'AC-100', MAN = 100");
            exec(c, QStringLiteral("UPDATE ITEM SET DESCRIPTION = '%1', CARTONSPLIT = 'C', ORGFIT = FIT, %2 WHERE "
                                   "ESTIMATE = '%3' AND INDEXID = %4")
                        .arg(name, extra, number)
                        .arg(item.indexId));
        }
        exec(c, QStringLiteral("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, "
                               "LABMATCOMMAINTALL) VALUES ('%1', 0, 'Site set-up', 0, 1500, 'A')")
                    .arg(number));
        exec(c, QStringLiteral("INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES ('%1', 0, 'Crane', 200)")
                    .arg(number));
        e.recalc();
        c.commit();
        return number;
    }

    // A new estimate on the place's database for the test.
    void begin(bool server)
    {
        m_onServer = server;
        m_estimate = createEstimate();
    }

    // A module of its own on the estimate, its costing list read now on `sectionNo`.
    std::unique_ptr<TDataModuleEstimate> module(int sectionNo)
    {
        auto data = std::make_unique<TDataModuleEstimate>(params());
        data->EstimateNo = m_estimate;
        data->OpenHeader();
        data->RefreshTotals();
        if (!data->qrySection.locate("SECTIONNO", {sectionNo}))
            throw std::runtime_error("the estimate has no such section");
        data->OpenItems();
        return data;
    }

    static void toLine(TDataModuleEstimate& data, const QString& name)
    {
        QVERIFY2(data.qryItem.locate("DESCRIPTION", {name}), qPrintable(name));
    }

    // Within a write: a one-off line as the add dialogs make one, at the cursor or appended.
    static void newLine(TDataModuleEstimate& data, bool atCursor, const QString& name)
    {
        ItemWrite::startNewLine(data, atCursor);
        Query& q = data.qryItem;
        q.field("UN").setAsString("SP_NON_DB");
        q.field("ITEM_TYPE").setAsString("N");
        q.field("DESCRIPTION").setAsString(name);
        q.field("QTY").setAsMoney(m("1.5"));
        q.field("ACTUALTRADE").setAsMoney(m("3.3333"));
        q.field("ACTUALCOST").setAsMoney(m("2.5"));
        q.field("ORGFIT").setAsMoney(m("0.125"));
        q.field("MATTYPE").setAsInteger(3);
        q.field("LABTYPE").setAsInteger(2);
        ItemWrite::post(data);
    }

    static void addLine(TDataModuleEstimate& data, bool atCursor, const QString& name)
    {
        ItemWrite::run(data, [&] { newLine(data, atCursor, name); });
    }

    // What the colleague does on section 1, its cursor on the first line, or to the sections.
    void colleagueActs(const QString& action)
    {
        if (action == "section quantity" || action == "section moved") {
            Connection c(params());
            c.connect();
            Query q(c, action == "section moved" ? QStringLiteral("EXECUTE PROCEDURE MOVE_SECTION(:E, 3, 1)")
                                                 : QStringLiteral("EXECUTE PROCEDURE SPSECTION_EDIT(:E, 2, 'Section 2', "
                                                                  "3, 2, 0, 0)"));
            q.param("E").setAsString(m_estimate);
            q.execute();
            c.commit();
            return;
        }
        const auto colleague = module(1);
        TDataModuleEstimate& a = *colleague;
        a.qryItem.first();
        if (action == "line") {
            addLine(a, true, QStringLiteral("colleague"));
        } else if (action == "assembly") {
            ItemWrite::run(a, [&] {
                ItemWrite::insertAssembly(a, "Board", m("2"), false, {{"P1", m("1.5"), m("0.5"), m("0.1"), m("0")}},
                                          true);
            });
        } else if (action == "paste") {
            ItemWrite::copyToClipboard(a, Colleague, {1});
            a.qryItem.first();
            ItemWrite::pasteFromClipboard(a, Colleague, true, true);
        } else {
            QFAIL(qPrintable("no such action: " + action));
        }
    }

    Lines storedLines()
    {
        Query q(db(), QStringLiteral("Select * From Item Where Estimate = :E"));
        q.param("E").setAsString(m_estimate);
        q.open();
        Lines lines;
        for (; !q.eof(); q.next())
            for (const QString& name : q.fieldNames())
                if (!name.startsWith(QLatin1String("TOTAL")))
                    lines[q.field("ID_NO").asInteger()].insert(name, q.field(name).asString());
        db().rollback();
        return lines;
    }

    // The lines after a write against those before it: `changes` ("twin2 QTY=6.0000", "twin2 gone",
    // "socket *" for a line whose other columns may change too) and nothing else.
    static QStringList unexpected(const Lines& before, const Lines& after, const QStringList& changes)
    {
        QStringList found;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!before.contains(it.key()))
                found << QStringLiteral("line %1 (%2) was added").arg(it.key()).arg(it->value("DESCRIPTION"));
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString name = it->value("DESCRIPTION");
            QMap<QString, QString> expected = *it;
            bool gone = false, anyOther = false;
            for (const QString& change : changes) {
                if (change.section(' ', 0, 0) != name)
                    continue;
                const QString what = change.section(' ', 1);
                gone = gone || what == "gone";
                anyOther = anyOther || what == "*";
                if (what.contains('='))
                    expected[what.section('=', 0, 0)] = what.section('=', 1);
            }
            if (gone != !after.contains(it.key())) {
                found << QStringLiteral("%1 %2").arg(name, gone ? "is still there" : "is gone");
                continue;
            }
            if (gone)
                continue;
            for (auto column = expected.begin(); column != expected.end(); ++column) {
                const QString now = after.value(it.key()).value(column.key());
                const bool listed = changes.contains(name + ' ' + column.key() + '=' + column.value());
                if (now != column.value() && (listed || !anyOther))
                    found << QStringLiteral("%1 %2: %3, expected %4").arg(name, column.key(), now, column.value());
            }
        }
        return found;
    }

    void expectTotalsAsRecalculated(const QString& step)
    {
        const QStringList diff = TotalsCheck::driftFromRecalculation(db(), m_estimate);
        QVERIFY2(diff.isEmpty(), qPrintable(step + ":\n" + diff.join('\n')));
    }

    // The main window, its estimate windows closed before it goes.
    struct MainWindow {
        std::unique_ptr<TfrmMain> window = std::make_unique<TfrmMain>();
        ~MainWindow()
        {
            for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
                delete sub;
        }
        TfrmMain& operator*() const { return *window; }
    };

    // The main window on the place's database, as the user logs on to it.
    std::unique_ptr<MainWindow> mainWindow()
    {
        auto holder = std::make_unique<MainWindow>();
        TfrmMain* main = holder->window.get();
        SessionState& session = main->session();
        session.databasePath = params().path;
        session.sessionUser = User;
        if (m_onServer) {
            session.serverAddress = m_serverParams.server;
            session.serverProtocol = SessionState::TcpIp;
            session.sessionPassword = m_serverParams.password;
        }
        main->show();
        (void)TestSupport::activate(main);
        return holder;
    }

    // The estimate's window of `main` on the Costing List tab, on section 2.
    TfrmEstimate* openWindow(TfrmMain& main)
    {
        main.session().reopenList = QStringList{m_estimate};
        main.ReopenEstimates();
        QMdiSubWindow* sub = main.findEstimateWindow(m_estimate);
        if (!sub)
            return nullptr;
        (void)TestSupport::activate(&main);
        auto* w = qobject_cast<TfrmEstimate*>(sub->widget());
        w->pcEstimate->setCurrentIndex(TfrmEstimate::TakeOffTab);
        if (!w->EstimateData->qrySection.locate("SECTIONNO", {2}))
            return nullptr;
        w->EstimateData->OpenItems();
        return w;
    }

private slots:
    void initTestCase()
    {
        setupFirebirdEnvironment(TestSupport::binDir());
        TestSupport::scriptDialogs();
        m_embedded = std::make_unique<Pricing::Workbench>(QStringLiteral("LI"));
        addParts(m_embedded->connection());
        try {
            m_server = std::make_unique<FirebirdServer>();
            m_serverPath = m_server->createDatabase();
            m_serverParams = m_server->params(m_serverPath, User, m_server->kelmdbaPassword());
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        m_serverConnection = std::make_unique<Connection>(m_serverParams);
        m_serverConnection->connect();
        addParts(*m_serverConnection);
    }

    void cleanupTestCase()
    {
        m_serverConnection.reset();
        m_server.reset();
    }

    void init()
    {
        Dialogs::clearScript();
        TestSupport::clearSettings();
    }

    // The user's window reads section 2; the colleague inserts before section 1's first line (or
    // changes the sections) while the user's command is under way; the user's write reaches the
    // line it was given on, and only that line or group. twin2 has the figures of twin1, which now
    // stands where twin2 stood: the write must not find it there.
    void writesOfLinesReadBefore_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("changes");
        const QMap<QString, QStringList> writes{
            {"edit", {"twin2 QTY=6.0000"}},
            {"delete", {"twin2 gone"}},
            {"group", {"kit1 BILLQTY=3.0000", "kit1 QTY=6.0000", "kit2 BILLQTY=3.0000", "kit2 QTY=9.0000"}},
            {"filter edit", {"twin2 QTY=6.0000"}},
            {"replace", {"socket UN=B1", "socket *"}}};
        const QStringList actions{"line", "assembly", "paste", "section quantity", "section moved"};
        for (auto write = writes.begin(); write != writes.end(); ++write)
            for (const QString& action : actions)
                for (bool server : {false, true})
                    // Through the server the moving insert shows it for every write.
                    if (!server || action == "line" || write.key() == "edit")
                        QTest::addRow("%s, %s, %s", server ? "server" : "embedded", qPrintable(write.key()),
                                      qPrintable(action))
                            << server << write.key() << action << write.value();
    }
    void writesOfLinesReadBefore()
    {
        QFETCH(bool, server);
        QFETCH(QString, write);
        QFETCH(QString, action);
        QFETCH(QStringList, changes);
        begin(server);
        const auto main = mainWindow();
        TfrmEstimate* w = openWindow(**main);
        QVERIFY(w);
        TDataModuleEstimate& data = *w->EstimateData;
        Query& items = data.qryItem;
        QCOMPARE(TestSql::columnOf(items, "DESCRIPTION"), UserLines);
        toLine(data, write == "group" ? "kit1" : "twin2");
        const qint64 lineId = items.field("ID_NO").asInteger();
        // The lines as they stand once the colleague has acted, before the user's write.
        Lines before;
        const auto colleagueActsNow = [&] {
            colleagueActs(action);
            before = storedLines();
        };
        const auto editOpened = [&](const std::function<void()>& open) {
            const QString shown = TestSupport::withModal(open, [&](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmItemEdit*>(modal);
                QVERIFY2(dialog, modal->metaObject()->className());
                colleagueActsNow();
                dialog->edQty->setText(QStringLiteral("6"));
                dialog->ActionUpdate->trigger();
            });
            QCOMPARE(shown, QString("TfrmItemEdit"));
        };
        if (write == "edit") {
            editOpened([&] { w->Edit2Click(); });
        } else if (write == "delete") {
            colleagueActsNow();
            w->Delete1Click();
        } else if (write == "group") {
            const QString shown = TestSupport::withModal([&] { w->EditSelectedGroup1Click(); }, [&](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmItemEditGroup*>(modal);
                QVERIFY2(dialog, modal->metaObject()->className());
                colleagueActsNow();
                dialog->edBillQty->setText(QStringLiteral("3"));
                dialog->ActionUpdate->trigger();
            });
            QCOMPARE(shown, QString("TfrmItemEditGroup"));
        } else if (write == "filter edit") {
            const QString shown = TestSupport::withModal([&] { w->FilterTakeoff1Click(); }, [&](QWidget* modal) {
                auto* filter = qobject_cast<TfrmItemFilter*>(modal);
                QVERIFY2(filter, modal->metaObject()->className());
                filter->ActionApply->trigger();
                toLine(data, "twin2");
                editOpened([&] { filter->DBGrid1DblClick(); });
            });
            QCOMPARE(shown, QString("TfrmItemFilter"));
        } else {
            // The part B1 found by the parts search; the whole estimate searched for AC-100.
            data.qryPart.close();
            data.qryPart.setSql(QString::fromLatin1(TDataModuleEstimate::PartSql) + " Where UN = 'B1'");
            data.qryPart.open();
            Dialogs::queueAnswer(Dialogs::Yes);
            const QString shown = TestSupport::withModal([&] { w->ActionSearchAndReplaceExecute(); }, [&](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmReplace*>(modal);
                QVERIFY2(dialog, modal->metaObject()->className());
                dialog->Edit1->setText(QStringLiteral("AC-100"));
                dialog->edSection->setValue(0);
                colleagueActsNow();
                dialog->ActionUpdate->trigger();
            });
            QCOMPARE(shown, QString("TfrmReplace"));
        }
        QStringList shown = Dialogs::shownTexts();
        shown.removeAll(QStringLiteral("Is this the correct part?"));
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
        QVERIFY(!before.isEmpty());
        const QStringList wrong = unexpected(before, storedLines(), changes);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        expectTotalsAsRecalculated("after the user's write");
        // The list stands on the line the command was given on, wherever the insert moved it. (A
        // moved section is the section list's to follow.)
        if (write != "delete" && write != "filter edit" && action != "section moved")
            QCOMPARE(items.field("ID_NO").asInteger(), lineId);
    }

    // The user's cursor is on twin2 when the colleague inserts a line before section 1's first: the
    // user's insert at the cursor still goes between twin1 and twin2, each path alike.
    void insertAtTheCursorAfterAColleaguesInsert_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("path");
        for (bool server : {false, true})
            for (const char* path : {"line", "text line", "assembly", "paste"})
                QTest::addRow("%s, %s", server ? "server" : "embedded", path) << server << QString(path);
    }
    void insertAtTheCursorAfterAColleaguesInsert()
    {
        QFETCH(bool, server);
        QFETCH(QString, path);
        begin(server);
        const auto user = module(2);
        TDataModuleEstimate& data = *user;
        if (path == "paste") {
            toLine(data, "socket");
            ItemWrite::copyToClipboard(data, User, {data.qryItem.recNo()});
        }
        toLine(data, "twin2");
        colleagueActs("line");
        if (path == "line") {
            addLine(data, true, QStringLiteral("new"));
        } else if (path == "text line") {
            // As the text dialog writes its line: not into the list.
            ItemWrite::run(data, [&] {
                Query text(data.dbEstimate, QStringLiteral("INSERT INTO ITEM (INDEXID, ESTIMATE, SECTIONNO, "
                                                           "SUBSECTIONNO, UN, ITEM_TYPE, DESCRIPTION) VALUES (:I, :E, "
                                                           "2, 0, 'TEXT', 'T', 'new')"));
                text.param("I").setAsInteger(ItemWrite::reserveIndex(data, true));
                text.param("E").setAsString(m_estimate);
                text.execute();
            });
        } else if (path == "assembly") {
            ItemWrite::run(data, [&] {
                ItemWrite::insertAssembly(data, "new", m("1"), false,
                                          {{"P1", m("1"), m("0.5"), m("0"), m("0")},
                                           {"P1", m("2"), m("0.25"), m("0"), m("0")}},
                                          true);
            });
        } else {
            ItemWrite::pasteFromClipboard(data, User, true, true);
        }
        const QStringList inserted = path == "assembly" ? QStringList{"Pattress box", "Pattress box"}
                                     : path == "paste"  ? QStringList{"socket"}
                                                        : QStringList{"new"};
        data.OpenItems();
        const QStringList expected = QStringList{"twin1"} + inserted + QStringList{"twin2", "kit1", "kit2", "socket"};
        QCOMPARE(TestSql::columnOf(data.qryItem, "DESCRIPTION"), expected);
        // The window's list then stands on the first new line, where the cursor line stood.
        ItemWrite::returnToLine(data, QVariant(), true);
        QCOMPARE(data.qryItem.recNo(), 1);
        // In the estimate's line order too, section 1 before it.
        QCOMPARE(TestSql::readColumn(params(), "SELECT DESCRIPTION FROM ITEM WHERE ESTIMATE = '" + m_estimate +
                                                   "' AND SECTIONNO = 1 ORDER BY INDEXID"),
                 (QStringList{"colleague", "a1", "a2"}));
        expectTotalsAsRecalculated("after the insert at the cursor");
    }

    // A cursor line the colleague deleted refuses the insert in words; nothing is added.
    void insertBeforeALineDeletedMeanwhile_data() { places(); }
    void insertBeforeALineDeletedMeanwhile()
    {
        QFETCH(bool, server);
        begin(server);
        const auto user = module(2);
        toLine(*user, "twin2");
        {
            const auto colleague = module(2);
            toLine(*colleague, "twin2");
            ItemWrite::run(*colleague, [&] { ItemWrite::remove(*colleague); });
        }
        const Lines before = storedLines();
        try {
            addLine(*user, true, QStringLiteral("new"));
            QFAIL("a line was inserted before a line that is gone");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith("The line to insert before has been deleted by another user"),
                     qPrintable(e.message()));
        }
        QCOMPARE(storedLines(), before);
        expectTotalsAsRecalculated("after the refusal");
    }

    // A line the colleague really changed or deleted (after an insert that moved it) is refused in
    // words, and nothing of the write is kept.
    void lineChangedOrDeletedMeanwhileIsRefused_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("deleting");
        for (bool server : {false, true})
            for (const char* other : {"change", "delete"})
                for (bool deleting : {false, true})
                    QTest::addRow("%s, %s, %s", server ? "server" : "embedded", other, deleting ? "delete" : "edit")
                        << server << QString(other) << deleting;
    }
    void lineChangedOrDeletedMeanwhileIsRefused()
    {
        QFETCH(bool, server);
        QFETCH(QString, other);
        QFETCH(bool, deleting);
        begin(server);
        const auto user = module(2);
        toLine(*user, "twin2");
        colleagueActs("line");
        {
            const auto colleague = module(2);
            toLine(*colleague, "twin2");
            ItemWrite::run(*colleague, [&] {
                if (other == "delete") {
                    ItemWrite::remove(*colleague);
                } else {
                    ItemWrite::edit(*colleague);
                    colleague->qryItem.field("QTY").setAsMoney(m("9"));
                    ItemWrite::post(*colleague);
                }
            });
        }
        const Lines before = storedLines();
        try {
            ItemWrite::run(*user, [&] {
                if (deleting) {
                    ItemWrite::remove(*user);
                } else {
                    ItemWrite::edit(*user);
                    user->qryItem.field("QTY").setAsMoney(m("4"));
                    ItemWrite::post(*user);
                }
            });
            QFAIL("a line another user changed or deleted was written over");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("The row could not be saved: another user has changed or deleted it since it "
                                          "was read. Refresh the list and make the change again."));
        }
        QCOMPARE(storedLines(), before);
        expectTotalsAsRecalculated("after the refusal");
    }

    // Two estimators at work on one estimate, each on its own lines: the colleague inserts at its
    // cursor (before every line of the user), edits and deletes its lines; the user edits, deletes
    // and adds lines from the list it read once. Not one write is refused, each reaches its line,
    // and the totals equal a recalculation at the end.
    void twoEstimatorsOnTheirOwnLines_data() { places(); }
    void twoEstimatorsOnTheirOwnLines()
    {
        QFETCH(bool, server);
        begin(server);
        const auto colleague = module(1);
        const auto user = module(2);
        TDataModuleEstimate& a = *colleague;
        TDataModuleEstimate& b = *user;
        int writes = 0;
        QStringList refused;
        const auto attempt = [&](TDataModuleEstimate& data, const std::function<void()>& steps) {
            ++writes;
            try {
                ItemWrite::run(data, steps);
            } catch (const std::exception& e) {
                refused << QString::fromUtf8(e.what());
                data.OpenItems();
            }
        };
        const auto addQty = [](TDataModuleEstimate& data, const char* more) {
            ItemWrite::edit(data);
            Field& qty = data.qryItem.field("QTY");
            qty.setAsMoney(qty.asMoney() + m(more));
            ItemWrite::post(data);
        };
        for (int round = 0; round < 24; ++round) {
            // The colleague's insert before its first line, its list read again as the window does.
            a.qryItem.first();
            attempt(a, [&] { newLine(a, true, QStringLiteral("colleague")); });
            a.OpenItems();
            a.qryItem.setRecNo(round % a.qryItem.recordCount());
            if (round % 6 == 5)
                attempt(a, [&] { ItemWrite::remove(a); });
            else
                attempt(a, [&] { addQty(a, "1"); });
            // The user's lines, from the list read at the start (and its own appended lines).
            b.qryItem.setRecNo((round * 7) % b.qryItem.recordCount());
            if (round % 8 == 7)
                attempt(b, [&] { ItemWrite::remove(b); });
            else
                attempt(b, [&] { addQty(b, "0.5"); });
            if (round % 4 == 0)
                attempt(b, [&] { newLine(b, false, QStringLiteral("user %1").arg(round)); });
        }
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("%1 of %2 writes refused: ").arg(refused.size()).arg(writes) +
                                               refused.join(" | ")));
        QCOMPARE(writes, 24 * 3 + 6);
        // What the user's list holds is what is stored, line by line.
        const Lines stored = storedLines();
        for (int row = 0; row < b.qryItem.recordCount(); ++row) {
            const RowScope at(b.qryItem, row);
            const qint64 id = b.qryItem.field("ID_NO").asInteger();
            QVERIFY2(stored.contains(id), qPrintable(b.qryItem.field("DESCRIPTION").asString()));
            QCOMPARE(stored.value(id).value("QTY"), b.qryItem.field("QTY").asString());
            QCOMPARE(stored.value(id).value("DESCRIPTION"), b.qryItem.field("DESCRIPTION").asString());
        }
        expectTotalsAsRecalculated("after the two estimators");
    }

    // A copy from a list read before the colleague moved the sections puts the line on the
    // clipboard as it is stored now: the clipboard shows it and the paste adds it.
    void copyOfALineWhoseSectionMoved_data() { places(); }
    void copyOfALineWhoseSectionMoved()
    {
        QFETCH(bool, server);
        begin(server);
        const auto user = module(2);
        TDataModuleEstimate& data = *user;
        toLine(data, "kit2");
        colleagueActs("section moved");
        ItemWrite::copyToClipboard(data, User, {data.qryItem.recNo()});
        data.qryClipBoardView.close();
        data.qryClipBoardView.param("USERID").setAsString(User);
        data.qryClipBoardView.open();
        QCOMPARE(TestSql::columnOf(data.qryClipBoardView, "DESCRIPTION"), QStringList{"kit2"});
        QCOMPARE(TestSql::columnOf(data.qryClipBoardView, "QTY"), QStringList{"3.0000"});
        data.qryClipBoardView.close();
        data.dbEstimate.commit();
        ItemWrite::pasteFromClipboard(data, User, true, false);
        QCOMPARE(TestSql::readColumn(params(), "SELECT COUNT(*) FROM ITEM WHERE DESCRIPTION = 'kit2' AND ESTIMATE = '" +
                                                   m_estimate + "'"),
                 QStringList{"2"});
        expectTotalsAsRecalculated("after the paste");
    }
};

QTEST_MAIN(TestLinesByIdentity)
#include "test_lines_by_identity.moc"
