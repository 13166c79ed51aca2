// Two users on one estimate, the user in an estimate window, the colleague on an attachment of its
// own, on the embedded engine and through a Firebird server: every write that names a section
// reaches the section the user read, however the colleague has renumbered the sections since (a move,
// a delete and an insert that gives the number to another section), or is refused in words with
// nothing written when the colleague deleted it; the totals are always what RECALC_ESTIMATE makes.
#include "DialogDriver.h"
#include "PlaceWindows.h"
#include "PricingFixture.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "TotalsCheck.h"
#include "TwoPlaces.h"

#include "data/Query.h"
#include "data/SessionState.h"
#include "editor/ItemWrite.h"
#include "editor/MarkupEdit.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstAltItems.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEdit.h"
#include "editor/TfrmItemEditGroup.h"
#include "editor/TfrmItemInsert.h"
#include "editor/TfrmItemNew.h"
#include "editor/TfrmItemText.h"
#include "editor/TfrmPSumEdit.h"
#include "editor/TfrmPrelimEdit.h"
#include "editor/TfrmReplace.h"
#include "editor/TfrmSectionEdit.h"
#include "editor/TfrmSectionFitAdj.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "shared/TKelmCurrEdit.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"
#include "shared/TDataModuleData.h"
#include "shell/TfrmMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <tuple>

using TotalsCheck::m;

namespace {

const QString Target = QStringLiteral("Section 2 orig");
const QString Gone = QStringLiteral("has been deleted by another user since the list was read");

// What the colleague does while the user's list still shows sections 1 "Ground floor", 2 "Section 2
// orig" and 3 "Section 3 orig".
enum class Change {
    MovedDown,           // section 2 to 3: the user's section is now 3, "Section 3 orig" is 2
    AnotherMovedUp,      // section 3 to 1: the user's section is now 3, "Ground floor" is 2
    DeletedAndReplaced,  // sections 3 and 2 deleted, "Added" inserted, which takes number 2
};

// The writes of the user that name the section on show.
enum class Write {
    Delete,
    Edit,
    TimeAdjustment,
    AlternateParts,
    Replace,
    Copy,
    PasteSection,
    NewLine,
    TextLine,
    Assembly,
    PasteIntoList,
    MarkupRate,
    CostAdded,
    DispersedCostAdded,
    CostMoved,
    Move,
};

// The paths by which the user writes to the section on show again once a write has been refused
// because the colleague deleted it.
enum class Again {
    Add,
    EditItem,
    TextLine,
    Assembly,
    Paste,
    NewItem,
    EditGroup,
    AlternateItems,
    TimeAdjustment,
    EditItemOfALineDeleted,   // the colleague deletes the line, not its section
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Again)

class TestTwoUsersSections : public QObject {
    Q_OBJECT
    TwoPlaces m_places;
    PlaceWindows m_windows;
    int m_numbers = 0;

    const QString User = QStringLiteral("KELMDBA");

    ConnectionParams params(bool server) const { return m_places.params(server); }
    Connection& connection(bool server) { return m_places.connection(server); }

    static void exec(Connection& c, const QString& sql, const QString& estimate)
    {
        Query q(c, sql);
        if (q.hasParam(QStringLiteral("E")))
            q.param(QStringLiteral("E")).setAsString(estimate);
        q.execute();
    }

    // The parts a new line and an assembly take, in both databases; TS1 of ACME has the alternate
    // TS2 of BOLT.
    static void addParts(Connection& c)
    {
        exec(c, "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, MANDESC, DESCRIPTION, NET1, NET2, PDISC, PREFSUP, TOM, "
                "MATTYPE, LABTYPE, FIT1) VALUES ('TS1', 7, 'C1', 'ACME', 'Cable', 3.5, 10.5, 0, 0, 'E', 1, 1, 0.25)",
             {});
        exec(c, "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, MANDESC, DESCRIPTION, NET1, NET2, PDISC, PREFSUP, TOM, "
                "MATTYPE, LABTYPE, FIT1) VALUES ('TS2', 8, 'C2', 'BOLT', 'Cable', 3, 9, 0, 0, 'E', 1, 1, 0.25)",
             {});
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (7, 'Acme Electrical', 'ACME')", {});
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (8, 'Bolt Industries', 'BOLT')", {});
        exec(c, "INSERT INTO ALT (DESCRIPTION) VALUES ('Cables')", {});
        exec(c, "INSERT INTO ALTDETAIL (ALTID, MANCODE, UN) SELECT ID, 7, 'TS1' FROM ALT WHERE DESCRIPTION = 'Cables'", {});
        exec(c, "INSERT INTO ALTDETAIL (ALTID, MANCODE, UN) SELECT ID, 8, 'TS2' FROM ALT WHERE DESCRIPTION = 'Cables'", {});
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (960, 'Board')", {});
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (960, 'TS1', 3, 0.5, 0, 0)", {});
        c.commit();
    }

    // The parts search of the user's window found part TS1 (or another).
    static void partFound(TDataModuleEstimate& data, const QString& un)
    {
        data.qryPart.close();
        data.qryPart.setSql(QString::fromLatin1(TDataModuleEstimate::PartSql) + " Where UN = '" + un + "'");
        data.qryPart.open();
    }

    // What the user was told but for the questions asked.
    static QStringList toldTexts()
    {
        QStringList told;
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind != Dialogs::Kind::Confirmation)
                told << shown.text;
        return told;
    }

    // The costing list's totals strip as shown: trade, net, time.
    static QStringList totalsStrip(TfrmEstimate& w)
    {
        QStringList shown;
        for (const char* name : {"lbSectionTrade", "lbSectionNet", "lbSectionTime"})
            shown << w.plTotals->findChild<QLabel*>(QString::fromLatin1(name))->text();
        return shown;
    }

    // The figures of the current section of the user's section list, as the strip shows them.
    static QStringList currentSectionFigures(TDataModuleEstimate& data)
    {
        QStringList shown;
        for (const char* name : {"TRADE", "COST", "FITTIME"})
            shown << data.qrySection.field(QString::fromLatin1(name)).displayText();
        return shown;
    }

    // Sections 1 "Ground floor" (one line), 2 "Section 2 orig" (two lines of part TS1) and 3
    // "Section 3 orig" (three lines); a fixed dispersed cost and the non-dispersed "Crane" of the whole estimate, and
    // the user's clipboard holding the line of "Ground floor". Committed.
    QString createEstimate(Connection& c)
    {
        const QString number = QStringLiteral("TS%1").arg(++m_numbers);
        Pricing::Estimate e(c, number);
        e.create(TwoPlaces::settings());
        e.addSection(1, 1, QStringLiteral("Ground floor"));
        e.addSection(2, 1, Target);
        e.addSection(3, 1, QStringLiteral("Section 3 orig"));
        for (int section = 1; section <= 3; ++section)
            for (int n = 0; n < section; ++n) {
                Pricing::Item item = Pricing::line(section, 1, "2", "100", "80", "1.5", "0", "0", 1, 1);
                item.qty = Money(section * 10 + n);
                e.insertItem(item);
            }
        exec(c, "INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) VALUES "
                "(:E, 0, 'Site set-up', 0, 1500, 'A')",
             number);
        exec(c, "INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES (:E, 0, 'Crane', 200)", number);
        exec(c, "UPDATE ITEM SET UN = 'TS1', CAT = 'C1', MAN = 7, MANDESC = 'ACME' WHERE ESTIMATE = :E AND SECTIONNO = 2",
             number);
        e.recalc();
        exec(c, "DELETE FROM CLIPBOARD WHERE USERID = 'KELMDBA'", number);
        Query copy(c, QStringLiteral("EXECUTE PROCEDURE CLIPBOARD_COPY_SECTION('KELMDBA', :E, 1, 0)"));
        copy.param(QStringLiteral("E")).setAsString(number);
        copy.execute();
        c.commit();
        return number;
    }

    void colleagueChanges(bool server, const QString& estimate, Change change)
    {
        Connection colleague(params(server));
        colleague.connect();
        const auto run = [&](const QString& call) { exec(colleague, "EXECUTE PROCEDURE " + call, estimate); };
        switch (change) {
        case Change::MovedDown: run("MOVE_SECTION(:E, 2, 3)"); break;
        case Change::AnotherMovedUp: run("MOVE_SECTION(:E, 3, 1)"); break;
        case Change::DeletedAndReplaced:
            run("SECTION_DELETE(:E, 3)");
            run("SECTION_DELETE(:E, 2)");
            run("SPSECTION_INSERT(:E, 'Added', 1, 0, 0, 0, 0)");
            break;
        }
        colleague.commit();
    }

    // The estimate as stored, by what the user knows the sections by, their names: per section its
    // quantity, time adjustment, first labour rate, lines (by identity) and their parts, the sections
    // of the costs, and the lines on the user's clipboard.
    QMap<QString, QString> stored(bool server, const QString& estimate)
    {
        Connection& c = connection(server);
        QMap<QString, QString> state;
        const auto each = [&](const QString& sql, const std::function<void(Query&)>& take) {
            Query q(c, sql);
            q.param(QStringLiteral("E")).setAsString(estimate);
            q.open();
            for (; !q.eof(); q.next())
                take(q);
        };
        const auto text = [](Query& q, const char* name) { return q.field(QString::fromLatin1(name)).asString(); };
        each("SELECT SECTIONNAME, SECTIONQTY, FITADJ, L1RATE, (SELECT LIST(I.ID_NO, ' ') FROM (SELECT ID_NO FROM "
             "ITEM WHERE ESTIMATE = S.ESTIMATE AND SECTIONNO = S.SECTIONNO ORDER BY ID_NO) I) AS IDS, (SELECT "
             "LIST(I.UN, ' ') FROM (SELECT UN FROM ITEM WHERE ESTIMATE = S.ESTIMATE AND SECTIONNO = S.SECTIONNO ORDER "
             "BY ID_NO) I) AS PARTS FROM SECTIONMARKUP S WHERE ESTIMATE = :E AND SECTIONNO > 0",
             [&](Query& q) {
                 const QString name = text(q, "SECTIONNAME");
                 state.insert(name, text(q, "SECTIONQTY") + " copies, adjusted " + text(q, "FITADJ") + " %, rate " +
                                        text(q, "L1RATE"));
                 state.insert(name + " lines", text(q, "IDS"));
                 state.insert(name + " parts", text(q, "PARTS"));
             });
        for (const char* table : {"PRELIM", "PSUM"})
            each(QStringLiteral("SELECT C.DESCRIPTION, C.COST, COALESCE(S.SECTIONNAME, 'no section ' || C.SECTIONNO) "
                                "AS SECTIONNAME FROM %1 C LEFT JOIN SECTIONMARKUP S ON S.ESTIMATE = C.ESTIMATE AND "
                                "S.SECTIONNO = C.SECTIONNO WHERE C.ESTIMATE = :E")
                     .arg(QString::fromLatin1(table)),
                 [&](Query& q) {
                     state.insert(QString::fromLatin1(table) + " " + text(q, "DESCRIPTION"),
                                  text(q, "SECTIONNAME") + ", " + text(q, "COST"));
                 });
        each("SELECT LIST(ID_NO, ' ') AS IDS FROM (SELECT ID_NO FROM CLIPBOARD WHERE USERID = 'KELMDBA' AND "
             "ESTIMATE = :E ORDER BY ID_NO)",
             [&](Query& q) { state.insert(QStringLiteral("clipboard"), text(q, "IDS")); });
        c.rollback();
        return state;
    }

    TfrmEstimate* openWindow(bool server, const QString& estimate) { return m_windows.open(server, estimate); }

    void closeWindows(bool server) { m_windows.closeAll(server); }

    // The target section has one line more, the newest, of part `part`; its other lines as they were.
    static void expectOneLineMore(QMap<QString, QString>& expected, const QMap<QString, QString>& after,
                                  const QString& part)
    {
        for (const QString& key : {Target + " lines", Target + " parts"}) {
            const QStringList before = expected.value(key).split(' ');
            const QStringList now = after.value(key).split(' ');
            QCOMPARE(now.size(), before.size() + 1);
            QCOMPARE(now.mid(0, before.size()), before);
            expected.insert(key, after.value(key));
        }
        QCOMPARE(after.value(Target + " parts").split(' ').constLast(), part);
    }

    // The dialog that `open` shows, filled by `fill`; then, `meanwhile` done, its command given twice.
    template <class Dialog>
    static void twiceIn(const std::function<void()>& open, const std::function<void(Dialog&)>& fill,
                        const std::function<void()>& meanwhile, QAction* Dialog::*command)
    {
        const QString shown = TestSupport::withModal(open, [&](QWidget* modal) {
            auto* dialog = qobject_cast<Dialog*>(modal);
            QVERIFY2(dialog, modal->metaObject()->className());
            QVERIFY(TestSupport::activate(dialog));
            fill(*dialog);
            meanwhile();
            for (int n = 0; n < 2; ++n)
                (dialog->*command)->trigger();
        });
        QCOMPARE(shown, QString::fromLatin1(Dialog::staticMetaObject.className()));
    }

private slots:
    void initTestCase()
    {
        try {
            m_places.start(QStringLiteral("TW"));
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        addParts(connection(false));
        addParts(connection(true));
        m_windows.start(m_places, User);
    }

    void cleanupTestCase()
    {
        m_windows.stop();
        m_places.stop();
    }

    void init() { Dialogs::clearScript(); }

    void writeReachesTheSectionRead_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Write>("write");
        const std::pair<Write, const char*> writes[] = {
            {Write::Delete, "delete"},
            {Write::Edit, "edit"},
            {Write::TimeAdjustment, "time adjustment"},
            {Write::AlternateParts, "alternate parts"},
            {Write::Replace, "search and replace"},
            {Write::Copy, "copy"},
            {Write::PasteSection, "paste section"},
            {Write::NewLine, "new line"},
            {Write::TextLine, "text line"},
            {Write::Assembly, "assembly"},
            {Write::PasteIntoList, "paste into the list"},
            {Write::MarkupRate, "markup rate"},
            {Write::CostAdded, "cost added"},
            {Write::DispersedCostAdded, "dispersed cost added"},
            {Write::CostMoved, "cost moved"},
            {Write::Move, "move before Ground floor"},
        };
        const std::pair<Change, const char*> changes[] = {
            {Change::MovedDown, "moved down"},
            {Change::AnotherMovedUp, "another moved up"},
            {Change::DeletedAndReplaced, "deleted, its number given to another"},
        };
        for (bool server : {false, true})
            for (const auto& [change, changeName] : changes)
                for (const auto& [write, writeName] : writes)
                    // Through the server, each write once renumbered and once gone.
                    if (!server || change != Change::AnotherMovedUp)
                        QTest::addRow("%s, %s: %s", server ? "server" : "embedded", changeName, writeName)
                            << server << change << write;
    }

    // The user's list shows "Section 2 orig" as section 2 when the colleague changes the sections;
    // then the user writes to it from that list.
    void writeReachesTheSectionRead()
    {
        QFETCH(bool, server);
        QFETCH(Change, change);
        QFETCH(Write, write);
        const QString estimate = createEstimate(connection(server));
        TfrmEstimate* w = openWindow(server, estimate);
        QVERIFY(w);
        const auto cleanup = qScopeGuard([&] { closeWindows(server); });
        TDataModuleEstimate& data = *w->EstimateData;
        QVERIFY(data.qrySection.locate("SECTIONNAME", {Target}));
        QCOMPARE(data.currentSectionNo(), 2);

        // What the user has open when the colleague changes the sections.
        std::unique_ptr<TfrmSectionEdit> edit;
        std::unique_ptr<TfrmSectionFitAdj> adjust;
        std::unique_ptr<TfrmPSumEdit> cost;
        std::unique_ptr<TfrmPrelimEdit> dispersed;
        MarkupEdit* rate = nullptr;
        switch (write) {
        case Write::Edit: edit = std::make_unique<TfrmSectionEdit>(*w); break;
        case Write::TimeAdjustment: adjust = std::make_unique<TfrmSectionFitAdj>(*w); break;
        case Write::NewLine:
        case Write::TextLine:
        case Write::Assembly:
        case Write::PasteIntoList: w->ShowSectionItems(); break;
        case Write::MarkupRate:
            w->pcEstimate->setCurrentIndex(TfrmEstimate::MarkupTab);
            QVERIFY(w->TotalData->qryMarkup.locate("SECTIONNAME", {Target}));
            rate = w->findChild<MarkupEdit*>(QStringLiteral("DBEditRate1"));
            QVERIFY(rate);
            break;
        case Write::CostAdded:
        case Write::CostMoved:
            w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
            cost = std::make_unique<TfrmPSumEdit>(*w, write == Write::CostMoved ? &w->TotalData->qryPSum : nullptr);
            cost->edSectionNo->setCurrentIndex(cost->edSectionNo->findText(Target));
            QVERIFY(cost->edSectionNo->currentIndex() > 0);
            break;
        case Write::DispersedCostAdded:
            w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
            dispersed = std::make_unique<TfrmPrelimEdit>(*w, nullptr);
            dispersed->edSectionNo->setCurrentIndex(dispersed->edSectionNo->findText(Target));
            QVERIFY(dispersed->edSectionNo->currentIndex() > 0);
            break;
        case Write::Move:
            QVERIFY(TestSupport::activate(&m_windows.main(server)));
            w->GridSection->setFocus();
            w->SelectHighlightedSectionforMoveClick();
            QCOMPARE(w->SectionToMove.name, Target);
            QVERIFY(data.qrySection.locate("SECTIONNAME", {"Ground floor"}));
            break;
        default: break;
        }

        colleagueChanges(server, estimate, change);
        const QMap<QString, QString> before = stored(server, estimate);

        QString refusal = TwoPlaces::refusalOf([&] {
            switch (write) {
            case Write::Delete:
                Dialogs::queueAnswer(int(Dialogs::Yes));
                w->DeleteSectionClick();
                break;
            case Write::Edit:
                edit->edQty->setValue(3);
                edit->OKBtnClick();
                break;
            case Write::TimeAdjustment:
                DialogDriver::typeInto(adjust->edAdj, "10");
                adjust->OKBtnClick();
                break;
            case Write::AlternateParts: {
                // The number the list showed the section under.
                TfrmEstSpecAltPart alternates(*w);
                alternates.edSection->setValue(2);
                alternates.edNewMan->setCurrentIndex(alternates.edNewMan->findText("BOLT"));
                alternates.BtnOkClick();
                break;
            }
            case Write::Replace: {
                // Part C1 replaced by TS2 in the section the list showed under number 2.
                data.qryPart.close();
                data.qryPart.setSql(QString::fromLatin1(TDataModuleEstimate::PartSql) + " Where UN = 'TS2'");
                data.qryPart.open();
                Dialogs::queueAnswer(int(Dialogs::Yes));
                TfrmReplace replace(*w);
                replace.Edit1->setText("C1");
                replace.edSection->setValue(2);
                replace.ActionUpdateExecute();
                break;
            }
            case Write::Copy: w->CopySectionClick(); break;
            case Write::PasteSection:
                Dialogs::queueAnswer(int(Dialogs::Yes));
                w->PasteSection1Click();
                break;
            case Write::NewLine:
                ItemWrite::run(data, [&] {
                    ItemWrite::startNewLine(data, false);
                    Query& i = data.qryItem;
                    i.field("UN").setAsString("TS1");
                    i.field("DESCRIPTION").setAsString("Cable");
                    i.field("QTY").setAsMoney(m("4"));
                    i.field("ITEM_TYPE").setAsString("N");
                    i.field("ACTUALTRADE").setAsMoney(m("10.5"));
                    i.field("ACTUALCOST").setAsMoney(m("10.5"));
                    i.field("MATTYPE").setAsInteger(1);
                    i.field("LABTYPE").setAsInteger(1);
                    i.field("ORGFIT").setAsMoney(m("0.25"));
                    ItemWrite::post(data);
                });
                break;
            case Write::TextLine: {
                TfrmItemText line(*w);
                line.EditText->setText("Note");
                line.OKBtnClick();
                break;
            }
            case Write::Assembly:
                ItemWrite::run(data, [&] {
                    ItemWrite::insertAssembly(data, "Board", m("2"), true, {{"TS1", m("3"), m("0.5"), m("0"), m("0")}},
                                              false);
                });
                break;
            case Write::PasteIntoList: ItemWrite::pasteFromClipboard(data, User, false, false); break;
            case Write::MarkupRate:
                w->DBEditRate1Enter(rate);
                rate->setText("55");
                w->MarkupEditExit(rate);
                break;
            case Write::CostAdded:
                cost->edDescription->setText("Scaffold");
                cost->edCost->setText("250");
                cost->OKbtnClick();
                break;
            case Write::DispersedCostAdded:
                dispersed->edDescription->setText("Hoist");
                dispersed->edCost->setText("300");
                dispersed->OKBtnClick();
                break;
            case Write::CostMoved: cost->OKbtnClick(); break;
            case Write::Move:
                w->GridSection->setFocus();
                w->MoveSelectedSectiontoNewHighlightedPosition1Click();
                break;
            }
        });
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind != Dialogs::Kind::Confirmation)
                refusal += shown.text;

        const QMap<QString, QString> after = stored(server, estimate);
        const QStringList drift = TotalsCheck::driftFromRecalculation(connection(server), estimate);
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join('\n')));
        if (change == Change::DeletedAndReplaced) {
            // Refused in words, nothing written; the list no longer shows the section.
            QVERIFY2(refusal.contains(Gone), qPrintable(refusal));
            QVERIFY2(refusal.contains(QStringLiteral("Section 2 \"%1\"").arg(Target)), qPrintable(refusal));
            QCOMPARE(after, before);
            if (write != Write::MarkupRate && write != Write::CostAdded && write != Write::CostMoved &&
                write != Write::DispersedCostAdded &&
                write != Write::NewLine && write != Write::TextLine && write != Write::Assembly &&
                write != Write::PasteIntoList)
                QVERIFY(!data.qrySection.locate("SECTIONNAME", {Target}));
            return;
        }
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QMap<QString, QString> expected = before;
        const auto target = [&](const QString& from, const QString& to) {
            expected.insert(Target, expected.value(Target).replace(from, to));
        };
        switch (write) {
        case Write::Delete:
            expected.remove(Target);
            expected.remove(Target + " lines");
            expected.remove(Target + " parts");
            break;
        case Write::Edit: target("1 copies", "3 copies"); break;
        case Write::TimeAdjustment: target("adjusted 0.0000", "adjusted 10.0000"); break;
        case Write::AlternateParts:
        case Write::Replace: expected.insert(Target + " parts", "TS2 TS2"); break;
        case Write::Copy: expected.insert("clipboard", before.value(Target + " lines")); break;
        case Write::PasteSection:
        case Write::NewLine:
        case Write::TextLine:
        case Write::Assembly:
        case Write::PasteIntoList:
            // The clipboard holds the line of "Ground floor".
            expectOneLineMore(expected, after,
                              write == Write::TextLine                                     ? "TEXT"
                              : write == Write::NewLine || write == Write::Assembly ? "TS1"
                                                                                           : "SP_NON_DB");
            if (QTest::currentTestFailed())
                return;
            break;
        case Write::MarkupRate: target("rate 40.00", "rate 55.00"); break;
        case Write::CostAdded: expected.insert("PSUM Scaffold", Target + ", 250.0000"); break;
        case Write::DispersedCostAdded: expected.insert("PRELIM Hoist", Target + ", 300.0000"); break;
        case Write::CostMoved: expected.insert("PSUM Crane", Target + ", 200.0000"); break;
        case Write::Move: {
            // Moved up, it stands right before the section highlighted, and the list shows it there.
            const QStringList order = TestSql::readColumn(
                params(server), "SELECT SECTIONNAME FROM SECTIONMARKUP WHERE SECTIONNO > 0 AND ESTIMATE = '" + estimate +
                                    "' ORDER BY SECTIONNO");
            QCOMPARE(order.indexOf(Target) + 1, order.indexOf("Ground floor"));
            QCOMPARE(data.qrySection.field("SECTIONNAME").asString(), Target);
            break;
        }
        }
        QCOMPARE(after, expected);
        // The section lists stay on the section written, wherever it stands now.
        if (write == Write::Edit || write == Write::TimeAdjustment || write == Write::PasteSection)
            QCOMPARE(data.qrySection.field("SECTIONNAME").asString(), Target);
        if (write == Write::MarkupRate)
            QCOMPARE(w->TotalData->qryMarkup.field("SECTIONNAME").asString(), Target);
    }

    void refusedSectionStaysRefused_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<Again>("path");
        const std::pair<Again, const char*> paths[] = {
            {Again::Add, "add item"},
            {Again::EditItem, "edit item"},
            {Again::TextLine, "text line"},
            {Again::Assembly, "assembly"},
            {Again::Paste, "paste"},
            {Again::NewItem, "new item"},
            {Again::EditGroup, "edit group"},
            {Again::AlternateItems, "alternate items"},
            {Again::TimeAdjustment, "time adjustment"},
            {Again::EditItemOfALineDeleted, "edit item, its line deleted"},
        };
        for (bool server : {false, true})
            for (const auto& [path, name] : paths)
                QTest::addRow("%s, %s", server ? "server" : "embedded", name) << server << path;
    }

    // The user works on "Section 2 orig" (its costing list, or its number in a dialog of the Sections tab)
    // when the colleague deletes it with section 3, and adds "Added", which takes number 2 and has a
    // line of part TS1. The user's write is refused in the section's words, and the section list is
    // read again (its first row, "Ground floor", current now); the same write made again from the
    // same window is refused again in the same words: nothing reaches "Ground floor" or "Added". The
    // costing list goes on naming the section it shows, empty, with nothing in its totals strip,
    // until the user chooses a section; then it names that one, and writes there.
    void refusedSectionStaysRefused()
    {
        QFETCH(bool, server);
        QFETCH(Again, path);
        Connection& db = connection(server);
        const QString estimate = createEstimate(db);
        // The lines of the user's section make the bill group "Kit".
        exec(db, "UPDATE ITEM SET BILLNAME = 'Kit', BILLQTY = 1 WHERE ESTIMATE = :E AND SECTIONNO = 2", estimate);
        db.commit();
        TfrmEstimate* w = openWindow(server, estimate);
        QVERIFY(w);
        const auto cleanup = qScopeGuard([&] { closeWindows(server); });
        TDataModuleEstimate& data = *w->EstimateData;
        QVERIFY(data.qrySection.locate("SECTIONNAME", {Target}));
        const bool costingList = path != Again::AlternateItems && path != Again::TimeAdjustment;
        if (costingList) {
            w->ShowSectionItems();
            QVERIFY2(w->windowTitle().endsWith(" ~ Section: " + Target), qPrintable(w->windowTitle()));
            QCOMPARE(totalsStrip(*w), currentSectionFigures(data));
        }
        partFound(data, "TS1");
        const bool lineGone = path == Again::EditItemOfALineDeleted;

        QMap<QString, QString> before;
        const auto colleagueDeletes = [&] {
            Connection colleague(params(server));
            colleague.connect();
            if (lineGone) {
                exec(colleague, "DELETE FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2 AND INDEXID = (SELECT "
                                "MIN(INDEXID) FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2)",
                     estimate);
            } else {
                colleagueChanges(server, estimate, Change::DeletedAndReplaced);
                Pricing::Estimate e(colleague, estimate);
                Pricing::Item item = Pricing::line(2, 1, "7", "100", "80", "1.5", "0", "0", 1, 1);
                e.insertItem(item);
                exec(colleague, "UPDATE ITEM SET UN = 'TS1', CAT = 'C1', MAN = 7, MANDESC = 'ACME' WHERE ESTIMATE = "
                                ":E AND SECTIONNO = 2",
                     estimate);
            }
            exec(colleague, "EXECUTE PROCEDURE RECALC_ESTIMATE(:E)", estimate);
            colleague.commit();
            before = stored(server, estimate);
        };
        switch (path) {
        case Again::Add:
            twiceIn<TfrmItemInsert>([&] { w->GridPartDblClick(); },
                                    [](TfrmItemInsert& d) { DialogDriver::type(d.edQty, "5"); },
                                    colleagueDeletes, &TfrmItemInsert::ActionAdd);
            break;
        case Again::EditItem:
        case Again::EditItemOfALineDeleted:
            twiceIn<TfrmItemEdit>([&] { w->Edit2Click(); },
                                  [](TfrmItemEdit& d) { DialogDriver::type(d.edQty, "6"); },
                                  colleagueDeletes, &TfrmItemEdit::ActionUpdate);
            break;
        case Again::TextLine:
            twiceIn<TfrmItemText>([&] { w->Text1Click(); },
                                  [](TfrmItemText& d) { DialogDriver::type(d.EditText, "Note"); },
                                  colleagueDeletes, &TfrmItemText::ActionAdd);
            break;
        case Again::Assembly:
            w->AssemblySearch1Click();
            w->edAssembly->setText("Board");
            w->btnSearchAssemblyClick();
            QVERIFY(w->LookupData->qryAss.locate("NAME", {"Board"}));
            QCOMPARE(w->LookupData->qryAssDetail.recordCount(), 1);
            colleagueDeletes();
            for (int n = 0; n < 2; ++n)
                w->btnInsertAssemblyClick();
            break;
        case Again::Paste:
            // The clipboard holds the line of "Ground floor".
            colleagueDeletes();
            for (int n = 0; n < 2; ++n) {
                Dialogs::queueAnswer(int(Dialogs::Yes));
                w->PastefromClipboardClick();
            }
            break;
        case Again::NewItem:
            twiceIn<TfrmItemNew>([&] { w->Part1Click(); },
                                 [](TfrmItemNew& d) {
                                     DialogDriver::type(d.edCatalogue, "NI-1");
                                     DialogDriver::type(d.edDescription, "Isolator");
                                     DialogDriver::type(d.Net2, "10");
                                     DialogDriver::type(d.edQty, "2");
                                     d.AddToDatabase->button(TfrmItemNew::No)->click();
                                 },
                                 colleagueDeletes, &TfrmItemNew::ActionAdd);
            break;
        case Again::EditGroup:
            twiceIn<TfrmItemEditGroup>([&] { w->EditSelectedGroup1Click(); },
                                       [](TfrmItemEditGroup& d) { DialogDriver::type(d.edBillQty, "3"); },
                                       colleagueDeletes, &TfrmItemEditGroup::ActionUpdate);
            break;
        case Again::AlternateItems:
            // Typed while the list shows "Section 2 orig" under number 2.
            twiceIn<TfrmEstSpecAltPart>([&] { w->ReSpecifyAlternateParts1Click(); },
                                        [](TfrmEstSpecAltPart& d) {
                                            DialogDriver::type(d.edSection, "2");
                                            d.edNewMan->setCurrentIndex(d.edNewMan->findText("BOLT"));
                                        },
                                        colleagueDeletes, &TfrmEstSpecAltPart::ActionUpdate);
            break;
        case Again::TimeAdjustment:
            // Offered with the current section, "Section 2 orig", under number 2.
            twiceIn<TfrmSectionFitAdj>([&] { w->SiteFactor2Click(); },
                                       [](TfrmSectionFitAdj& d) {
                                           QCOMPARE(d.edSectionNo->Value(), 2);
                                           DialogDriver::type(d.edAdj, "10");
                                       },
                                       colleagueDeletes, &TfrmSectionFitAdj::ActionUpdate);
            break;
        }
        if (QTest::currentTestFailed())
            return;

        // Refused twice, each time in words that name what is gone.
        const QStringList told = toldTexts();
        QCOMPARE(told.size(), 2);
        for (const QString& text : told)
            if (lineGone)
                QVERIFY2(text.contains("another user has changed or deleted it"), qPrintable(text));
            else
                QVERIFY2(text.contains(Gone) && text.contains(QStringLiteral("Section 2 \"%1\"").arg(Target)),
                         qPrintable(text));
        QCOMPARE(stored(server, estimate), before);
        const QStringList drift = TotalsCheck::driftFromRecalculation(db, estimate);
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join('\n')));
        if (!costingList)
            return;
        QVERIFY2(w->windowTitle().endsWith(" ~ Section: " + Target), qPrintable(w->windowTitle()));
        if (lineGone)
            return;
        QCOMPARE(data.qryItem.recordCount(), 0);
        QCOMPARE(totalsStrip(*w), QStringList({"", "", ""}));

        // The user chooses "Ground floor" on the Sections tab: the costing list shows it, and writes there.
        Dialogs::clearScript();
        w->pcEstimate->setCurrentIndex(TfrmEstimate::SectionsTab);
        QVERIFY(data.qrySection.locate("SECTIONNAME", {"Ground floor"}));
        w->ShowSectionItems();
        QVERIFY2(w->windowTitle().endsWith(" ~ Section: Ground floor"), qPrintable(w->windowTitle()));
        QCOMPARE(totalsStrip(*w), currentSectionFigures(data));
        const QString groundFloor = before.value("Ground floor parts");
        const QString shown = TestSupport::withModal([&] { w->Text1Click(); }, [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmItemText*>(modal);
            QVERIFY(dialog);
            DialogDriver::type(dialog->EditText, "Note");
            dialog->ActionAdd->trigger();
        });
        QCOMPARE(shown, QString("TfrmItemText"));
        QVERIFY2(toldTexts().isEmpty(), qPrintable(toldTexts().join(" | ")));
        QCOMPARE(stored(server, estimate).value("Ground floor parts"), groundFloor + " TEXT");
        QCOMPARE(totalsStrip(*w), currentSectionFigures(data));
    }

    void reentryAfterTheSectionWentSaysSo_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("told");
        const std::tuple<int, const char*, bool> tabs[] = {
            {TfrmEstimate::MarkupTab, "markup", true},
            {TfrmEstimate::PrelimsPSumsTab, "dispersed and general costs", true},
            {TfrmEstimate::LetterTab, "letter", true},
            {TfrmEstimate::ReportsTab, "reports", true},
            // There the user chooses the section the costing list shows.
            {TfrmEstimate::SectionsTab, "sections", false},
        };
        for (bool server : {false, true})
            for (const auto& [tab, name, told] : tabs)
                QTest::addRow("%s, %s", server ? "server" : "embedded", name) << server << tab << told;
    }

    // The user is on the costing list of "Section 2 orig" when the colleague deletes it with section
    // 3 and adds "Added", which takes number 2. The user's add is refused, and the section list is
    // read again ("Ground floor" its current row). The user goes to another tab and back to the
    // costing list, twice: the list moves to "Ground floor", caption, lines and totals strip, and
    // the user is told so once, in the words of the refusal; from the Sections tab nothing is told.
    // The next add is written to "Ground floor", the section shown.
    void reentryAfterTheSectionWentSaysSo()
    {
        QFETCH(bool, server);
        QFETCH(int, tab);
        QFETCH(bool, told);
        Connection& db = connection(server);
        const QString estimate = createEstimate(db);
        TfrmEstimate* w = openWindow(server, estimate);
        QVERIFY(w);
        const auto cleanup = qScopeGuard([&] { closeWindows(server); });
        TDataModuleEstimate& data = *w->EstimateData;
        QVERIFY(data.qrySection.locate("SECTIONNAME", {Target}));
        w->ShowSectionItems();
        partFound(data, "TS1");
        const auto addFive = [&] {
            const QString shown = TestSupport::withModal([&] { w->GridPartDblClick(); }, [&](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmItemInsert*>(modal);
                QVERIFY(dialog);
                DialogDriver::type(dialog->edQty, "5");
                dialog->ActionAdd->trigger();
            });
            QCOMPARE(shown, QString("TfrmItemInsert"));
        };
        colleagueChanges(server, estimate, Change::DeletedAndReplaced);
        addFive();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(toldTexts().size(), 1);
        QVERIFY2(toldTexts().constFirst().contains(Gone), qPrintable(toldTexts().constFirst()));
        QCOMPARE(data.currentSection().name, QString("Ground floor"));
        const QMap<QString, QString> before = stored(server, estimate);

        Dialogs::clearScript();
        for (int n = 0; n < 2; ++n) {
            w->pcEstimate->setCurrentIndex(tab);
            QCOMPARE(w->pcEstimate->currentIndex(), tab);
            w->pcEstimate->setCurrentIndex(TfrmEstimate::TakeOffTab);
            QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        }
        const QStringList texts = toldTexts();
        if (told) {
            QCOMPARE(texts.size(), 1);
            const QString& text = texts.constFirst();
            QVERIFY2(text.contains(QStringLiteral("Section 2 \"%1\" ").arg(Target) + Gone), qPrintable(text));
            QVERIFY2(text.contains("section 1 \"Ground floor\""), qPrintable(text));
        } else {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(" | ")));
        }
        QVERIFY2(w->windowTitle().endsWith(" ~ Section: Ground floor"), qPrintable(w->windowTitle()));
        QCOMPARE(data.currentSection().name, QString("Ground floor"));
        QCOMPARE(data.qryItem.recordCount(), 1);
        QCOMPARE(data.qryItem.field("ID_NO").asString(), before.value("Ground floor lines"));
        QCOMPARE(totalsStrip(*w), currentSectionFigures(data));

        Dialogs::clearScript();
        addFive();
        QVERIFY2(toldTexts().isEmpty(), qPrintable(toldTexts().join(" | ")));
        const QMap<QString, QString> after = stored(server, estimate);
        QCOMPARE(after.value("Ground floor parts"), before.value("Ground floor parts") + " TS1");
        QCOMPARE(after.value("Added lines"), before.value("Added lines"));
        QCOMPARE(data.qryItem.recordCount(), 2);
        QCOMPARE(totalsStrip(*w), currentSectionFigures(data));
        const QStringList drift = TotalsCheck::driftFromRecalculation(db, estimate);
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join('\n')));
    }

    void replaceLimitIsTheSectionOnShow_data() { TwoPlaces::rows(); }

    // The user is on the costing list of "Section 3 orig" when the colleague moves it from 3 to 1
    // ("Section 2 orig", with the same part, becomes 3). A save of one of its lines reads the section
    // list again, not the lines. Search & Replace then offers the section on show under the number
    // the list gives it now, and replaces the part there, nowhere else.
    void replaceLimitIsTheSectionOnShow()
    {
        QFETCH(bool, server);
        Connection& db = connection(server);
        const QString estimate = createEstimate(db);
        const QString lighting = QStringLiteral("Section 3 orig");
        exec(db,
             "UPDATE ITEM SET UN = 'TS1', CAT = 'C1', MAN = 7, MANDESC = 'ACME' WHERE ESTIMATE = :E AND SECTIONNO = 3",
             estimate);
        db.commit();
        TfrmEstimate* w = openWindow(server, estimate);
        QVERIFY(w);
        const auto cleanup = qScopeGuard([&] { closeWindows(server); });
        TDataModuleEstimate& data = *w->EstimateData;
        QVERIFY(data.qrySection.locate("SECTIONNAME", {lighting}));
        w->ShowSectionItems();
        colleagueChanges(server, estimate, Change::AnotherMovedUp);
        const QString shown = TestSupport::withModal([&] { w->Edit2Click(); }, [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmItemEdit*>(modal);
            QVERIFY(dialog);
            DialogDriver::type(dialog->edQty, "31");
            dialog->ActionUpdate->trigger();
        });
        QCOMPARE(shown, QString("TfrmItemEdit"));
        QVERIFY2(toldTexts().isEmpty(), qPrintable(toldTexts().join(" | ")));
        // The section list as read again; the lines as read before the move.
        QCOMPARE(SectionRef::listed(data.qrySection, 3).name, Target);
        data.qryItem.setRecNo(1);
        QCOMPARE(data.qryItem.field("SECTIONNO").asInteger(), 3);
        const QMap<QString, QString> before = stored(server, estimate);

        partFound(data, "TS2");
        Dialogs::queueAnswer(int(Dialogs::Yes));
        const auto replace = [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmReplace*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->edSection->Value(), 1);
            DialogDriver::type(dialog->Edit1, "C1");
            dialog->ActionUpdate->trigger();
        };
        const QString replaced = TestSupport::withModal([&] { w->ActionSearchAndReplaceExecute(); }, replace);
        QCOMPARE(replaced, QString("TfrmReplace"));
        QVERIFY2(toldTexts().isEmpty(), qPrintable(toldTexts().join(" | ")));
        QMap<QString, QString> expected = before;
        expected.insert(lighting + " parts", "TS2 TS2 TS2");
        QCOMPARE(stored(server, estimate), expected);
        const QStringList drift = TotalsCheck::driftFromRecalculation(db, estimate);
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join('\n')));
    }

    void sectionWithoutANameIsRenamed_data() { TwoPlaces::rows(); }

    // A section stored without a name shows an empty name in the edit dialog; the user names it.
    void sectionWithoutANameIsRenamed()
    {
        QFETCH(bool, server);
        const QString estimate = createEstimate(connection(server));
        exec(connection(server), "UPDATE SECTIONMARKUP SET SECTIONNAME = NULL WHERE ESTIMATE = :E AND SECTIONNO = 2",
             estimate);
        connection(server).commit();
        TfrmEstimate* w = openWindow(server, estimate);
        QVERIFY(w);
        const auto cleanup = qScopeGuard([&] { closeWindows(server); });
        QVERIFY(w->EstimateData->qrySection.locate("SECTIONNO", {2}));
        TfrmSectionEdit dialog(*w);
        QCOMPARE(dialog.edName->text(), QString());
        dialog.edName->setText("Basement");
        dialog.OKBtnClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(TestSql::readColumn(params(server), "SELECT SECTIONNAME FROM SECTIONMARKUP WHERE SECTIONNO = 2 AND "
                                                     "ESTIMATE = '" + estimate + "'"),
                 QStringList{"Basement"});
        QCOMPARE(w->EstimateData->qrySection.field("SECTIONNAME").asString(), QString("Basement"));
    }
};

QTEST_MAIN(TestTwoUsersSections)
#include "test_two_users_sections.moc"
