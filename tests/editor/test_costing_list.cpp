/*
 * Drives the estimate window's Costing List with simulated keys, mouse clicks and scripted modal
 * dialogs, then compares the rows, widgets and messages each action leaves. Each slot builds its
 * own estimate, mostly through openWith, which writes the lines with the pricing engine,
 * recalculates and commits before the window opens. Reads through db() end with a rollback or
 * commit, so the next read sees what the window's own connection has since committed. Dialog
 * answers are queued before an action and the texts shown are compared afterwards. prepareDatabase
 * seeds the parts, assemblies, manufacturers and the two injected refusals that several slots
 * depend on.
 */
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmClipboard.h"
#include "editor/TfrmEstimate.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/GridLayout.h"
#include "platform/Settings.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmFloatEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QTest>

using TotalsCheck::exec;
using TotalsCheck::m;
using TotalsCheck::refuseWhen;


// The Costing List tab as the user works it: keys, Enter, the assembly insert, delete, copy and
// paste, with the estimate's totals equal to a full recalculation after every write.
class TestCostingList : public EstimateWindowTest {
    Q_OBJECT
public:
    TestCostingList() : EstimateWindowTest(QStringLiteral("CL")) {}

private:
    // An estimate with one section holding these lines (QTY, ACTUALCOST; "T" makes a text line).
    void openWith(const QList<std::pair<const char*, const char*>>& lines)
    {
        // Every line goes into section 1, which has a section quantity of 2. Section totals are
        // therefore twice the sum of the lines, as oneDisplayRulePerKindOfFigure shows.
        estimate = fx->createEstimate({2});
        Pricing::Estimate e(db(), estimate);
        for (const auto& [qty, cost] : lines) {
            Pricing::Item item;
            item.sectionQty = 2;
            item.qty = m(qty);
            // A "T" line gets a zero cost and is flagged as text, so a text line never carries a
            // price.
            item.cost = QString(cost) == "T" ? Money() : m(cost);
            // Trade equals cost, so a line's net and trade totals agree, which is why the
            // section's net and trade labels show the same figure.
            item.trade = item.cost;
            // Each line takes 0.25 units of fitting time. For example, a section of lines with
            // quantities 3 and 1 has a time of (3 + 1) × 0.25 = 1.000.
            item.fit = m("0.25");
            item.text = QString(cost) == "T";
            e.insertItem(item);
        }
        // The totals are recalculated and committed before the window opens, so it reads totals
        // that already match a full recalculation.
        e.recalc();
        db().commit();
        openOnCostingList();
    }

    // The user's clipboard rows: SELECTED and QTY.
    QStringList clipboard()
    {
        // Rows come back in INDEXID order, which is the order the copy wrote them, so comparisons
        // are order sensitive.
        Query q(db(), "SELECT SELECTED, QTY FROM CLIPBOARD WHERE USERID = :U ORDER BY INDEXID");
        q.param("U").setAsString(fx->main().session().sessionUser);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.field("SELECTED").asString() + ' ' + q.field("QTY").asMoney().toString(2);
        // The rollback ends the read transaction, so a later call sees rows the window has
        // committed since.
        db().rollback();
        return rows;
    }

    void prepareDatabase(Connection& c) override
    {
        // CL1 has a net of 4.5 and a 10% discount, a cost of 4.5 × 0.9 = 4.05. That is the
        // ACTUALCOST given to the 400 generated lines in pasteWorkGrowsWithItsLines.
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES "
                "('CL1', 'CLX1', 'Straße cable', 4.5, 10, 'E', 1, 1)");
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES "
                "('CL2', 'CLX2', 'Tray', 2.25, 0, 'M', 2, 1)");
        // Assembly 901 has two detail lines (CL1 and CL2), so inserting it adds two lines to the
        // costing list.
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (901, 'Lighting kit')");
        // The three manufacturers cover the cases of webLink: a web address, a file address and no
        // address. The "Zz" prefix lets assemblyBoxClick search for a name no other row shares.
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, WEB) VALUES (9101, 'Zz Web maker', 'https://maker.example/')");
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, WEB) VALUES (9102, 'Zz Local maker', 'file:///etc/passwd')");
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, WEB) VALUES (9103, 'Zz No web', NULL)");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (901, 'CL1', 2, 0.5, 0.1, 0)");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (901, 'CL2', 1.5, 0.25, 0, 0.05)");
        // Assembly 903 starts empty and receives the lines added in build mode.
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (903, 'Built kit')");
        // A refusal injected into the clipboard write.
        refuseWhen(c, "TEST_REFUSE_CLIPBOARD", "FOR CLIPBOARD BEFORE INSERT", "NEW.QTY = 13", "NEW.QTY = 1 / 0");
        // A refusal injected into the assembly line write.
        refuseWhen(c, "TEST_REFUSE_ASSDETAIL", "FOR ASSDETAIL BEFORE INSERT", "NEW.QTY = 13", "NEW.QTY = 1 / 0");
    }

private slots:
    // Each row gives a line's quantity, cost and item type, and whether the costing list shows it
    // red.
    void redLines_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("red");
        // Cost 0 is red for a normal line but not for an "I" line. A text line is red even with a
        // cost, and so is any quantity at or below zero.
        QTest::newRow("costed part") << "1" << "2.5" << "N" << false;
        QTest::newRow("no cost") << "1" << "0" << "N" << true;
        QTest::newRow("no cost, I line") << "1" << "0" << "I" << false;
        QTest::newRow("text line") << "1" << "2.5" << "T" << true;
        QTest::newRow("quantity 0") << "0" << "2.5" << "N" << true;
        QTest::newRow("negative quantity") << "-1" << "2.5" << "N" << true;
    }
    void redLines()
    {
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QString, type);
        QFETCH(bool, red);
        // isRedLine is static, so the rule is checked without opening a window.
        QCOMPARE(TfrmEstimate::isRedLine(Money::parse(qty), Money::parse(cost), type), red);
    }

    // The key table: Alt alone with a letter, function keys with any modifier, per panel.
    void keyTable()
    {
        // The title shows the estimate and the section of the line list that opens.
        openWith({{"1", "2"}});
        QCOMPARE(w->windowTitle(), "Estimate: " + estimate + " ~ Section: Section 1");
        w->GridItem->setFocus();
        // Ctrl+F3 shows that a function key still acts when a modifier is held.
        QTest::keyClick(w->GridItem, Qt::Key_F3, Qt::ControlModifier);
        QVERIFY(w->edCatalogue->hasFocus());
        QTest::keyClicks(w->edCatalogue, "clx");
        // Lower case typed is shown in upper case and searched at once: both parts, CLX1 and CLX2,
        // match "CLX".
        QCOMPARE(w->edCatalogue->text(), QString("CLX"));   // upper case, searched as typed
        QCOMPARE(w->GridPart->model()->rowCount(), 2);
        // The part query is closed so that the next two keys show whether the search runs again.
        w->EstimateData->qryPart.close();
        w->GridItem->setFocus();
        // Alt+Ctrl+S is not Alt alone, so it must not search: the query stays closed.
        QTest::keyClick(w->GridItem, Qt::Key_S, Qt::AltModifier | Qt::ControlModifier);
        QVERIFY(!w->EstimateData->qryPart.active());
        QTest::keyClick(w->GridItem, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w->GridPart->model()->rowCount(), 2);
        w->edCatalogue->setFocus();
        // Alt+C belongs to the assembly panel, so on the parts panel it must neither clear nor
        // type into the box.
        QTest::keyClick(w->edCatalogue, Qt::Key_C, Qt::AltModifier);   // no command of the parts panel
        QCOMPARE(w->edCatalogue->text(), QString("CLX"));
        w->btnClearClick();
        QVERIFY(w->edCatalogue->text().isEmpty());
        QTest::keyClick(w->edCatalogue, Qt::Key_F4);
        QVERIFY(w->GridItem->hasFocus());

        // Alt+A swaps the panels: the assembly panel is enabled, the parts panel disabled, and
        // focus moves to the assembly box.
        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QVERIFY(w->plAssembly->isEnabled());
        QVERIFY(!w->plDatabase->isEnabled());
        QVERIFY(w->edAssembly->hasFocus());
        QTest::keyClick(w->edAssembly, Qt::Key_F5);
        QVERIFY(w->GridAssDetail->hasFocus());
        // Shift+F4 from the assembly lines returns to the costing list, just as a plain F4 does
        // from the catalogue box.
        QTest::keyClick(w->GridAssDetail, Qt::Key_F4, Qt::ShiftModifier);
        QVERIFY(w->GridItem->hasFocus());
        QTest::keyClick(w->GridItem, Qt::Key_F2);
        QVERIFY(w->GridAss->hasFocus());
        w->edQty->setText("4");
        w->edAssembly->setText("x");
        // Alt+C on the assembly panel resets the quantity to 1, empties the assembly box and puts
        // focus back in it.
        QTest::keyClick(w->GridAss, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(w->edQty->text(), QString("1"));
        QVERIFY(w->edAssembly->text().isEmpty());
        QVERIFY(w->edAssembly->hasFocus());
        QTest::keyClick(w->edAssembly, Qt::Key_I, Qt::AltModifier);
        QVERIFY(w->plDatabase->isEnabled());
        QVERIFY(w->edCatalogue->hasFocus());
        // Any message box would mean a key reached a command the table does not give it.
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // Alt with a letter of the key table does what the table says, once, whatever else shares the
    // letter: "&Letter" (Alt+L), "&Copy" beside "&Clear" (Alt+C). Letters the table leaves free
    // show the tab of that caption letter, before the labels of the search strip and the main
    // window's "&Database" (Alt+D, Alt+O).
    void altLettersOfTheKeyTable()
    {
        openWith({{"1", "2"}});
        // press focuses a widget and sends Alt with the letter. It returns what
        // EditorFixture::withModal reports about a modal it closed, so an empty string means no
        // dialog opened.
        const auto press = [&](QWidget* at, Qt::Key letter) {
            at->setFocus();
            return EditorFixture::withModal([&] { QTest::keyClick(at, letter, Qt::AltModifier); },
                                            [](QWidget* d) { d->close(); });
        };
        QTabBar* tabs = w->pcEstimate->tabBar();
        // The same letter is tried from the costing list and from the tab bar, since the table
        // holds regardless of where the focus is.
        for (QWidget* at : {static_cast<QWidget*>(w->GridItem), static_cast<QWidget*>(tabs)}) {
            w->edCatalogue->setText("CLX");
            w->edDescription->setText("cable");
            w->edDescription_OR->setText("red");
            // Alt+L clears the catalogue and description boxes but keeps the second description
            // box ("red"), and stays on the take-off tab.
            QCOMPARE(press(at, Qt::Key_L), QString());
            QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
            QVERIFY(w->edCatalogue->text().isEmpty());
            QVERIFY(w->edDescription->text().isEmpty());
            QCOMPARE(w->edDescription_OR->text(), QString("red"));
        }
        // End Build only while its button shows.
        w->AssemblyBuildMode = true;
        w->CurrentGroupID = 5;
        w->ActionEndBuild->setVisible(true);
        w->ActionAssKit->setVisible(false);
        // Alt+U ends the build: the mode goes off, the group ID returns to 0 and the buttons swap
        // back.
        press(w->GridItem, Qt::Key_U);
        QVERIFY(!w->AssemblyBuildMode);
        QCOMPARE(w->CurrentGroupID, 0);
        QVERIFY(!w->ActionEndBuild->isVisible());
        QVERIFY(w->ActionAssKit->isVisible());

        // Alt+C on the assembly panel clears, and copies nothing.
        press(w->GridItem, Qt::Key_A);
        QVERIFY(w->plAssembly->isEnabled());
        const QString user = fx->main().session().sessionUser;
        // The user's clipboard is emptied first, so an empty clipboard afterwards proves Alt+C
        // copied nothing even with a row selected.
        exec(db(), QStringLiteral("DELETE FROM CLIPBOARD WHERE USERID = '%1'").arg(user));
        db().commit();
        w->GridItem->selectRow(0);
        w->edQty->setText("4");
        // Alt+C here is the assembly panel's Clear, not the list's Copy.
        QCOMPARE(press(w->GridItem, Qt::Key_C), QString());
        QCOMPARE(w->edQty->text(), QString("1"));
        QCOMPARE(clipboard(), QStringList());
        // Also from a cell editor of the assembly's lines.
        QTest::keyClicks(w->edAssembly, "light");
        // "light" matches the Lighting kit, whose two detail lines fill the grid.
        QCOMPARE(w->GridAssDetail->model()->rowCount(), 2);
        w->GridAssDetail->setFocus();
        w->GridAssDetail->setCurrentIndex(w->GridAssDetail->model()->index(0, 0));
        // Typing a digit on a cell opens its editor, which then holds the focus. The next Alt+C is
        // sent to that editor rather than to the grid.
        QTest::keyClick(w->GridAssDetail, Qt::Key_3);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != w->GridAssDetail);
        w->edQty->setText("4");
        QTest::keyClick(editor, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(w->edQty->text(), QString("1"));
        QVERIFY(w->edAssembly->hasFocus());
        press(w->GridAss, Qt::Key_I);
        QVERIFY(w->plDatabase->isEnabled());
        // The release of an Alt+A pressed in a dialog (its Add) that closed on the press does
        // not switch the panels here.
        w->GridItem->setFocus();
        // Only a release reaches the window, with no matching press, so the panels must not
        // change.
        QTest::keyRelease(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QVERIFY(w->plDatabase->isEnabled());
        QVERIFY(!w->plAssembly->isEnabled());

        // Free letters: the tab of the caption, never the Database window.
        w->edDescription->setText("kept");
        // D is free in the key table, so Alt+D shows the tab whose caption uses D instead of
        // typing into the focused box.
        QCOMPARE(press(w->edDescription, Qt::Key_D), QString());
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        QCOMPARE(w->edDescription->text(), QString("kept"));   // nothing typed
        // L is taken by the key table, but on the tab bar the current tab's own Alt+L wins, so the
        // tab stays.
        QCOMPARE(press(tabs, Qt::Key_L), QString());       // the Dispersed/Gen Costs tab's own Alt+L
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        press(tabs, Qt::Key_T);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        // Alt+O from the catalogue box shows the Sections tab rather than acting on the parts
        // panel.
        QCOMPARE(press(w->edCatalogue, Qt::Key_O), QString());
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::SectionsTab));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // In assembly build mode Edit adds the current line to the assembly being built with the
    // quantity asked for, and leaves the costing list and the totals as they are. Whatever the
    // assembly refuses (the same part twice, a line that is no catalogue part, a failing write) is
    // reported and leaves the assembly as it was.
    void buildModeEditAddsToTheAssembly()
    {
        openWith({{"1", "2"}, {"3", "1.5"}, {"2", "T"}});
        Connection& c = db();
        // Only type N lines get a code: the line with INDEXID 1 becomes CL1 with COMTIME 0.10, and
        // INDEXID 2 becomes CL2 with 0.20. MAINTTIME is 0.05 for both.
        exec(c, QStringLiteral("UPDATE ITEM SET UN = 'CL' || INDEXID, COMTIME = 0.1 * INDEXID, MAINTTIME = 0.05 "
                               "WHERE ESTIMATE = '%1' AND ITEM_TYPE = 'N'").arg(estimate));
        // The totals are recalculated after the update, so checkTotals starts from a consistent
        // estimate.
        Pricing::Estimate(c, estimate).recalc();
        c.commit();
        // The window reloads its lines so they carry the new codes.
        w->Refresh1Click();
        // items captures every column of every line as text. Comparing it before and after each
        // step proves a step changed nothing in the estimate.
        const auto items = [&] {
            Query q(c, "SELECT * FROM ITEM WHERE ESTIMATE = :E ORDER BY INDEXID");
            q.param("E").setAsString(estimate);
            q.open();
            QStringList rows;
            for (; !q.eof(); q.next()) {
                QStringList values;
                for (const QString& name : q.fieldNames())
                    values << q.field(name).asString();
                rows << values.join('|');
            }
            c.rollback();
            return rows;
        };
        // assembly lists assembly 903's lines as code, quantity, fit, com and maint to two
        // decimals.
        const auto assembly = [&] {
            Query q(c, "SELECT UN, QTY, FIT, COM, MAINT FROM ASSDETAIL WHERE ASSID = 903 ORDER BY UN");
            q.open();
            QStringList rows;
            for (; !q.eof(); q.next())
                rows << QStringList{q.field("UN").asString(), q.field("QTY").asMoney().toString(2),
                                    q.field("FIT").asMoney().toString(2), q.field("COM").asMoney().toString(2),
                                    q.field("MAINT").asMoney().toString(2)}
                            .join(' ');
            c.rollback();
            return rows;
        };
        const QStringList before = items();
        w->AssemblyBuildMode = true;
        // The build targets assembly 903, which starts with no lines.
        w->BuildAssemblyID = 903;

        // Each step picks a list row, a key and the quantity answered. It records whether the
        // addition is refused, the assembly it should leave, and any message about the figure.
        struct Step {
            const char* name;
            int line;
            Qt::Key key;
            QVariant answer;
            bool refused;
            QStringList assembly;
            QString refusal = {};   // the figure refused in words
        };
        const QString unable = "Unable to Add Item to New Assembly";
        // The first step sets the expected row "CL1 2.50 0.25 0.10 0.05": quantity 2.5 as
        // answered, fit 0.25 from openWith, com 0.10 and maint 0.05 from the update above.
        const QList<Step> steps{
            {"Enter", 0, Qt::Key_Return, "2.5", false, {"CL1 2.50 0.25 0.10 0.05"}},
            {"the same part again", 0, Qt::Key_E, "1", true, {"CL1 2.50 0.25 0.10 0.05"}},
            {"not a number", 1, Qt::Key_Return, "two", false, {"CL1 2.50 0.25 0.10 0.05"},
             "The quantity \"two\" is not a number: type a number up to 214,748.3647."},
            {"more than a line holds", 1, Qt::Key_Return, "999999999999999", false, {"CL1 2.50 0.25 0.10 0.05"},
             "The quantity can be at most 214,748.3647."},
            {"cancelled", 1, Qt::Key_Return, QVariant(), false, {"CL1 2.50 0.25 0.10 0.05"}},
            {"text line", 2, Qt::Key_Return, "1", true, {"CL1 2.50 0.25 0.10 0.05"}},
            {"write fails", 1, Qt::Key_E, "13", true, {"CL1 2.50 0.25 0.10 0.05"}},
            {"Ctrl+E", 1, Qt::Key_E, "3", false, {"CL1 2.50 0.25 0.10 0.05", "CL2 3.00 0.25 0.20 0.05"}},
        };
        for (const Step& step : steps) {
            Dialogs::clearScript();
            // The queued answer is given to the quantity prompt. An empty QVariant stands for a
            // cancelled prompt.
            Dialogs::queueAnswer(step.answer);
            w->EstimateData->qryItem.setRecNo(step.line);
            w->GridItem->setFocus();
            const QString opened = EditorFixture::withModal(
                [&] {
                    // Only Key_E is sent with Control, so the Enter steps use a plain Return.
                    QTest::keyClick(w->GridItem, step.key,
                                    step.key == Qt::Key_E ? Qt::ControlModifier : Qt::NoModifier);
                },
                [](QWidget* d) { d->close(); });
            QVERIFY2(opened.isEmpty(), step.name);   // never the item editor
            const QList<Dialogs::Shown> shown = Dialogs::shown();
            QVERIFY2(!shown.isEmpty(), step.name);
            QCOMPARE(shown.first().kind, Dialogs::Kind::InputQuery);
            QCOMPARE(shown.first().caption, QString("New Assembly Item"));
            QCOMPARE(shown.first().text, QString("Enter Quantity:"));
            // The first text shown is the quantity prompt. The rest is the refusal, the message
            // about the figure, or nothing.
            QCOMPARE(Dialogs::shownTexts().mid(1), step.refused            ? QStringList{unable}
                                                   : !step.refusal.isEmpty() ? QStringList{step.refusal}
                                                                             : QStringList());
            QCOMPARE(assembly(), step.assembly);
            // Build mode writes only to the assembly, so the estimate's lines must be unchanged in
            // every column.
            QCOMPARE(items(), before);
            QCOMPARE(lines(), 3);
            // The cursor stays on the row the step began on.
            QCOMPARE(w->EstimateData->qryItem.recNo(), step.line);
            checkTotals();
        }
        w->AssemblyBuildMode = false;
    }

    // The search compares letters the database's way on both sides.
    void searchByDescription()
    {
        openWith({});
        // "straße" in lower case finds the part stored as "Straße cable", so the letters are
        // compared the same way on both sides.
        w->edDescription->setText(QString::fromUtf8("straße"));
        w->edDescription->setFocus();
        QTest::keyClick(w->edDescription, Qt::Key_S, Qt::AltModifier);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(w->GridPart->model()->rowCount(), 1);
        // The right button empties the box.
        QTest::mouseClick(w->edDescription, Qt::RightButton);
        QVERIFY(w->edDescription->text().isEmpty());
    }

    // Enter released on an assembly inserts it in one go, appended and then at the cursor, the wait
    // shown meanwhile.
    void assemblyInsertByKeys()
    {
        openWith({{"1", "2"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QVERIFY(w->edAssembly->hasFocus());
        // "light" finds the one assembly, Lighting kit.
        QTest::keyClicks(w->edAssembly, "light");
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(w->GridAss->model()->rowCount(), 1);
        // A quantity of 3 is set before the insert. It resets to 1 once the insert is done.
        w->edQty->setText("3");
        QTest::keyClick(w->edAssembly, Qt::Key_F2);
        // Return on the assembly list appends its two lines to the two existing ones. The cursor
        // lands on row 3, the last appended line.
        QTest::keyClick(w->GridAss, Qt::Key_Return);
        QCOMPARE(lines(), 4);
        QCOMPARE(w->edQty->text(), QString("1"));
        QCOMPARE(w->EstimateData->qryItem.recNo(), 3);
        checkTotals();

        // At the cursor on the second line: the new lines come before it, and the list returns there.
        // The later lines of the estimate move to make room, so the wait shows while it is written.
        w->EstimateData->qryItem.setRecNo(1);
        const qint64 cursor = w->EstimateData->qryItem.field("INDEXID").asInteger();
        w->Insert1Click();
        // The status bar shows the busy text while the insert runs and is blank after it.
        QCOMPARE(fx->statusLines([&] { QTest::keyClick(w->edAssembly, Qt::Key_A, Qt::AltModifier); }),
                 (QStringList{"Adding the assembly... (busy)", QString()}));
        // Two more lines make six in all, and insert at the cursor is switched off again after one
        // insert.
        QCOMPARE(lines(), 6);
        QVERIFY(!w->EstimateData->InsertAtCursor);
        QCOMPARE(w->EstimateData->qryItem.recNo(), 1);
        // The row at position 1 now holds the cursor's old INDEXID and belongs to the Lighting
        // kit. The inserted lines took that index and the earlier line moved down.
        QCOMPARE(w->EstimateData->qryItem.field("INDEXID").asInteger(), cursor);
        QCOMPARE(w->EstimateData->qryItem.field("BILLNAME").asString(), QString("Lighting kit"));
        checkTotals();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    void deleteByKeys()
    {
        // The middle line is a text line, so Ctrl+Delete removes text lines as well as priced
        // ones.
        openWith({{"1", "2"}, {"2", "T"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(1);
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(lines(), 2);
        checkTotals();
        w->EstimateData->qryItem.setRecNo(0);
        // After each delete the next line moves up to row 0, so two presses empty the list.
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(lines(), 0);
        checkTotals();
        // On an empty list Ctrl+Delete only reports that no part is selected.
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"No part selected!"});
    }

    // A click in the assembly box searches again for what it holds, only with the automatic
    // search on and only when the box holds something.
    void assemblyBoxClick_data()
    {
        // Each row sets the automatic search option, the text left in the box, and whether a click
        // searches again.
        QTest::addColumn<bool>("autoSearch");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("searches");
        QTest::newRow("automatic search, a name") << true << "Zz" << true;
        QTest::newRow("automatic search, empty box") << true << "" << false;
        QTest::newRow("no automatic search") << false << "Zz" << false;
    }

    void assemblyBoxClick()
    {
        QFETCH(bool, autoSearch);
        QFETCH(QString, typed);
        QFETCH(bool, searches);
        openWith({{"1", "2"}});
        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        fx->main().session().autoSearchEnabled = autoSearch;
        // The box is set to "x" and then to the typed text. This guarantees the text changes even
        // when the typed text is empty.
        w->edAssembly->setText("x");
        w->edAssembly->setText(typed);
        // An explicit search sets the baseline count before the new kit exists.
        w->btnSearchAssemblyClick();
        const int before = w->GridAss->model()->rowCount();
        // The new kit is added after the baseline, so the count grows by one only when the click
        // runs a fresh search.
        exec(db(), "INSERT INTO ASS (ID, NAME) VALUES (990, 'Zz click kit')");
        db().commit();
        // The guard removes the kit even if a comparison below ends the slot early, so later rows
        // and slots do not see it.
        const auto remove = qScopeGuard([&] {
            exec(db(), "DELETE FROM ASS WHERE ID = 990");
            db().commit();
        });
        QTest::mouseClick(w->edAssembly, Qt::LeftButton);
        QCOMPARE(w->GridAss->model()->rowCount(), before + (searches ? 1 : 0));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // Copy takes the selected lines in list order; paste puts them back, Cancel does nothing.
    void copyAndPaste()
    {
        openWith({{"6", "2"}, {"1", "T"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        w->GridItem->clearSelection();
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+C with nothing selected shows a message and copies nothing.
        QCOMPARE(Dialogs::shownTexts(), QStringList{"No Row(s) Selected for Copy"});
        Dialogs::clearScript();
        auto* selection = w->GridItem->selectionModel();
        // Row 2 is selected before row 0. If the clipboard comes back in ascending INDEXID order,
        // the copy follows list order and not selection order.
        selection->select(w->GridItem->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(w->GridItem->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        // The join maps each clipboard row back to its line's INDEXID in the estimate.
        Query q(db(), "SELECT I.INDEXID FROM CLIPBOARD C JOIN ITEM I ON I.ID_NO = C.ID_NO "
                                     "WHERE C.USERID = :U ORDER BY C.INDEXID");
        q.param("U").setAsString(fx->main().session().sessionUser);
        q.open();
        QList<qint64> copied;
        for (; !q.eof(); q.next())
            copied << q.field("INDEXID").asInteger();
        db().rollback();
        QCOMPARE(copied.size(), 2);
        QVERIFY(copied[0] < copied[1]);

        // Cancel at the confirmation leaves the three lines unchanged.
        Dialogs::queueAnswer(int(Dialogs::Cancel));
        QTest::keyClick(w->GridItem, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(lines(), 3);
        Dialogs::queueAnswer(int(Dialogs::Yes));
        QTest::keyClick(w->GridItem, Qt::Key_V, Qt::ControlModifier);
        // Yes appends both copied lines, making 5. The cursor ends on row 4, the last pasted line.
        QCOMPARE(lines(), 5);
        QCOMPARE(w->EstimateData->qryItem.recNo(), 4);
        checkTotals();
    }

    // After the Markup tab's recalculation has read the sub-sections of a section that has some,
    // another section chosen on the Sections tab shows its own lines.
    void anotherSectionAfterTheMarkupTab()
    {
        // There are two sections of quantity 1. Section 1 gets a sub-section and the only line
        // goes in section 2.
        estimate = fx->createEstimate({1, 1});
        Pricing::Estimate e(db(), estimate);
        e.addSubsection(1, 1, 1);
        Pricing::Item line;
        line.section = 2;
        line.qty = m("2");
        line.trade = line.cost = m("3");
        e.insertItem(line);
        e.recalc();
        db().commit();
        w = fx->open(estimate);
        QVERIFY(w);
        // Alt+K opens the Markup tab, whose recalculation reads section 1's sub-sections.
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        QTest::keyClick(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::SectionsTab));
        w->GridSection->setFocus();
        // Down moves from section 1 to section 2 on the Sections grid.
        QTest::keyClick(w->GridSection, Qt::Key_Down);
        QCOMPARE(w->EstimateData->currentSectionNo(), 2);
        QTest::keyClick(w->GridSection, Qt::Key_Return);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        // Return opens section 2's line list, which holds its one line and nothing carried over
        // from section 1.
        QCOMPARE(lines(), 1);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // A paste's work grows with its lines, not with their square: counted in the engine's page
    // fetches (not in time), a line of a paste of 400 costs at most twice a line of a paste of 50.
    // Every paste leaves the totals as a full recalculation makes them.
    void pasteWorkGrowsWithItsLines()
    {
        estimate = fx->createEstimate({2});
        // The block inserts 400 lines with INDEXID 1 to 400. QTY cycles 1 to 7, MATTYPE 1 to 3 and
        // GROUPID and BILLQTY 0 to 4, so the paste sees a mix of types and groups.
        db().executeImmediate("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 400) DO BEGIN INSERT INTO ITEM "
                   "(ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, ITEM_TYPE, QTY, "
                   "ACTUALTRADE, ACTUALCOST, FIT, ORGFIT, MATTYPE, LABTYPE, GROUPID, BILLQTY) VALUES ('" +
                       estimate +
                       "', 1, 0, :I, 2, 1, 'CL1', 'N', MOD(:I, 7) + 1, 4.5, 4.05, 0.25, 0.25, MOD(:I, 3) + 1, 1, "
                       "MOD(:I, 5), MOD(:I, 5)); I = I + 1; END END");
        Pricing::Estimate(db(), estimate).recalc();
        db().commit();
        openOnCostingList();
        // Fetches are counted on the window's own connection, because the paste runs there and not
        // on db().
        Connection& editor = w->EstimateData->dbEstimate;
        const auto fetches = [&] {
            // CURRENT_CONNECTION limits the count to the editor's attachment, so reads on db() do
            // not add to it.
            Query q(editor, "SELECT S.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS S "
                            "ON S.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
            q.open();
            const qint64 count = q.field(0).asInteger();
            // The monitoring tables keep one snapshot per transaction. The commit lets the next
            // call read fresh counts.
            editor.commit();
            return count;
        };
        const auto fetchesPerLine = [&](int copied) {
            // The clipboard is filled straight in the database with the first copied lines by
            // INDEXID, bypassing the copy key. Only the paste is measured.
            exec(db(), "DELETE FROM CLIPBOARD WHERE USERID = 'KELMDBA'");
            Query copy(db(), QStringLiteral("INSERT INTO CLIPBOARD (USERID, ESTIMATE, SECTION_NO, SUBSECTION_NO, "
                                            "ID_NO, GROUPID, SELECTED, QTY, BILLQTY) SELECT FIRST %1 'KELMDBA', "
                                            "ESTIMATE, SECTIONNO, SUBSECTIONNO, ID_NO, GROUPID, 'Y', QTY, BILLQTY "
                                            "FROM ITEM WHERE ESTIMATE = :E ORDER BY INDEXID")
                                 .arg(copied));
            copy.param("E").setAsString(estimate);
            copy.execute();
            db().commit();
            const int before = this->lines();
            const qint64 start = fetches();
            Dialogs::queueAnswer(int(Dialogs::Yes));
            QTest::keyClick(w->GridItem, Qt::Key_V, Qt::ControlModifier);
            // The fetches spent on the paste are divided by its line count. For example, 1,000
            // fetches for 50 lines is 20 per line.
            const double perLine = double(fetches() - start) / copied;
            // The checks run inside a lambda returning void, because QCOMPARE returns early from
            // the function it is in. fetchesPerLine can still return a double.
            [&] {
                QCOMPARE(this->lines(), before + copied);
                checkTotals();
            }();
            return perLine;
        };
        w->GridItem->setFocus();
        const double few = fetchesPerLine(50);
        // The second paste goes into 450 lines (400 plus the first 50), so the estimate is larger
        // as well as the paste.
        const double many = fetchesPerLine(400);
        // If 50 lines cost 20 fetches each, 400 may cost up to 40 each. Work growing with the
        // square of the lines would cost about 8 times as much per line.
        QVERIFY2(many <= 2 * few, qPrintable(QStringLiteral("page fetches per line: %1 pasting 50, %2 pasting 400")
                                                 .arg(few)
                                                 .arg(many)));
        // Each paste shows one confirmation and nothing else.
        QCOMPARE(Dialogs::shownTexts().size(), 2);   // the two confirmations, no error
    }

    // A copy that fails is shown and leaves the clipboard of the copy before.
    void failedCopyKeepsTheClipboard()
    {
        // The second line's quantity of 13 trips the injected refusal on the CLIPBOARD insert.
        openWith({{"6", "2"}, {"13", "1.5"}});
        w->GridItem->setFocus();
        w->GridItem->clearSelection();
        w->GridItem->selectRow(0);
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), QStringList{"Y 6.00"});
        w->GridItem->clearSelection();
        w->GridItem->selectRow(1);
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        // After the failed copy the clipboard still holds the first copy's row, and the cursor
        // stays on the second line.
        QCOMPARE(clipboard(), QStringList{"Y 6.00"});
        QCOMPARE(w->EstimateData->qryItem.recNo(), 1);
    }

    // Without a section nothing is added: the default section that could not be made is not
    // announced as made, and the assembly insert and the paste are refused.
    void nothingAddedWithoutASection()
    {
        // The estimate is created with no sections.
        estimate = fx->createEstimate({});
        w = fx->open(estimate);
        QVERIFY(w);
        // An estimate whose totals row is gone gets no default section.
        exec(db(), QStringLiteral("DELETE FROM SECTIONMARKUP WHERE ESTIMATE = '%1'").arg(estimate));
        db().commit();
        w->GridSection->setFocus();
        QTest::keyClick(w->GridSection, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        // One message is shown, but it is not the one announcing a default section as made.
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(!Dialogs::shownTexts().first().startsWith("No Sections Existed"), qPrintable(Dialogs::shownTexts().first()));
        Dialogs::clearScript();
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QTest::keyClicks(w->edAssembly, "light");
        w->GridAss->setFocus();
        // Alt+A from the assembly list tries the insert, which is refused with one message.
        QTest::keyClick(w->GridAss, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"The estimate has no section to add the assembly to."});
        Dialogs::clearScript();
        Dialogs::queueAnswer(int(Dialogs::Yes));
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_V, Qt::ControlModifier);
        // The paste shows its confirmation and then the refusal.
        QCOMPARE(Dialogs::shownTexts().size(), 2);
        QCOMPARE(Dialogs::shownTexts().constLast(), QString("The estimate has no section to paste into."));
        Query count(db(), "SELECT COUNT(*) AS N FROM ITEM WHERE ESTIMATE = :E");
        count.param("E").setAsString(estimate);
        count.open();
        // The count is read from the database, not the grid, so no line was written anywhere in
        // the estimate.
        QCOMPARE(count.field("N").asInteger(), qint64(0));
        count.close();
        db().rollback();
        QCOMPARE(lines(), 0);
    }

    // Insert at the cursor given up by leaving the tab: the next insert appends.
    void insertAtCursorGivenUpOnLeaving()
    {
        openWith({{"1", "2"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(0);
        // Ctrl+Insert on row 0 asks for the next insert at the cursor.
        QTest::keyClick(w->GridItem, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(w->EstimateData->InsertAtCursor);
        // Leaving for the Sections tab drops the request.
        QTest::keyClick(w->GridItem, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::SectionsTab));
        QVERIFY(!w->EstimateData->InsertAtCursor);
        w->GridSection->setFocus();
        QTest::keyClick(w->GridSection, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QTest::keyClicks(w->edAssembly, "light");
        w->GridAss->setFocus();
        QTest::keyClick(w->GridAss, Qt::Key_A, Qt::AltModifier);
        // The two kit lines join the two existing ones.
        QCOMPARE(lines(), 4);
        Query& items = w->EstimateData->qryItem;
        items.first();
        // The first line has no group name and the last is the kit's, so the kit was appended and
        // not placed at row 0.
        QCOMPARE(items.field("BILLNAME").asString(), QString());
        items.last();
        QCOMPARE(items.field("BILLNAME").asString(), QString("Lighting kit"));
        checkTotals();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // The clipboard dialog: lines deselected in place are not pasted; edits given up on closing.
    void clipboardDialog()
    {
        openWith({{"6", "2"}, {"1", "T"}, {"3", "1.5"}});
        auto* selection = w->GridItem->selectionModel();
        // Rows 0 and 2 are selected, skipping the text line, so the clipboard holds quantities 6
        // and 3.
        for (int row : {0, 2})
            selection->select(w->GridItem->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), (QStringList{"Y 6.00", "Y 3.00"}));

        // edit moves to a cell of the dialog's grid and opens its editor with F2. It then replaces
        // the text using Ctrl+A and typing, and commits it with Tab.
        const auto edit = [](TfrmClipboard& d, int row, int column, const QString& text) {
            d.activateWindow();
            d.DBGrid1->setFocus();
            QTRY_VERIFY(d.DBGrid1->hasFocus());
            d.DBGrid1->setCurrentIndex(d.DBGrid1->model()->index(row, column));
            QTest::keyClick(d.DBGrid1, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            QVERIFY(editor && editor != d.DBGrid1);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Tab);
        };
        // The dialog runs modally. The second lambda works it while it is open and returns the
        // class name of the modal it handled.
        const QString shown = EditorFixture::withModal(
            [&] {
                TfrmClipboard dialog(*w);
                dialog.exec();
            },
            [&](QWidget* modal) {
                auto& dialog = *static_cast<TfrmClipboard*>(modal);
                QVERIFY(TestSupport::activate(&dialog));
                QCOMPARE(dialog.DBGrid1->model()->rowCount(), 2);
                // "n" in the first column deselects the first clipboard row in place.
                edit(dialog, 0, 0, "n");
                Dialogs::queueAnswer(int(Dialogs::Yes));
                // Alt+P pastes with the confirmation answered Yes. Only the selected row goes in,
                // so 3 lines become 4.
                QTest::keyClick(dialog.DBGrid1, Qt::Key_P, Qt::AltModifier);
                QCOMPARE(Dialogs::shownTexts().size(), 1);
                QVERIFY2(Dialogs::shownTexts().first().startsWith("Pasting Contents of Clipboard."), qPrintable(Dialogs::shownTexts().first()));
                QCOMPARE(lines(), 4);
                // The deselection is stored, so the clipboard reads "N 6.00", "Y 3.00".
                QCOMPARE(clipboard(), (QStringList{"N 6.00", "Y 3.00"}));
                checkTotals();
                // Arrows past the last line add none.
                dialog.DBGrid1->setCurrentIndex(dialog.DBGrid1->model()->index(1, 0));
                // Three Down presses from the last row must not append a clipboard row.
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(dialog.DBGrid1, Qt::Key_Down);
                QCOMPARE(dialog.DBGrid1->model()->rowCount(), 2);
                // An edit given up on closing.
                edit(dialog, 1, 1, "7");
                QTest::keyClick(dialog.DBGrid1, Qt::Key_Escape);
            });
        QCOMPARE(shown, QString("TfrmClipboard"));
        // The quantity stays 3.00, so the edit was given up and nothing more was pasted.
        QCOMPARE(clipboard(), (QStringList{"N 6.00", "Y 3.00"}));
        QCOMPARE(lines(), 4);
        checkTotals();
    }

    // Holding the mouse on the group label shows the group's unit fitting times summed.
    void groupFitTimeQuickView()
    {
        openWith({{"2", "1"}, {"3", "1"}, {"4", "1"}, {"5", "1"}});
        // Lines with INDEXID 1 to 3 form group 7 with fits 0.5, 0.25 and 1.
        exec(db(), QStringLiteral("UPDATE ITEM SET BILLNAME = 'Board', GROUPID = 7, FIT = CASE INDEXID "
                                                 "WHEN 1 THEN 0.5 WHEN 2 THEN 0.25 ELSE 1 END WHERE ESTIMATE = '%1' "
                                                 "AND INDEXID <= 3").arg(estimate));
        db().commit();
        w->Refresh1Click();
        QCOMPARE(w->EstimateData->qryItem.field("INDEXID").asInteger(), qint64(1));
        const QString hint = w->dbtGroup->toolTip();
        QTest::mousePress(w->dbtGroup, Qt::LeftButton);
        // The unit fits are summed without quantities: 0.5 + 0.25 + 1 = 1.75. Multiplied by
        // quantities 2, 3 and 4 the result would have been 5.75.
        QCOMPARE(w->dbtGroup->toolTip(), QString("1.75"));
        QTest::mouseRelease(w->dbtGroup, Qt::LeftButton);
        // Releasing the mouse restores the label's own hint.
        QCOMPARE(w->dbtGroup->toolTip(), hint);
        // A line outside any group shows nothing more.
        w->EstimateData->qryItem.last();
        QTest::mousePress(w->dbtGroup, Qt::LeftButton);
        QCOMPARE(w->dbtGroup->toolTip(), hint);
        QTest::mouseRelease(w->dbtGroup, Qt::LeftButton);
    }

    // Each kind of figure is shown by one rule wherever it stands: the section's money in its
    // totals strip and in the sections grid with two decimals, its time with three or four, a
    // line's prices with three.
    void oneDisplayRulePerKindOfFigure()
    {
        // The lines are 3 at 1.2345 and 1 at 1000, in a section of quantity 2.
        openWith({{"3", "1.2345"}, {"1", "1000"}});
        const auto label = [&](const char* name) { return w->plTotals->findChild<QLabel*>(name)->text(); };
        // 3 × 1.2345 + 1000 = 1,003.7035, shown with two decimals.
        QCOMPARE(label("lbSectionNet"), QString("1,003.70"));
        QCOMPARE(label("lbSectionTrade"), QString("1,003.70"));
        // Time is (3 + 1) × 0.25 = 1, shown with three decimals.
        QCOMPARE(label("lbSectionTime"), QString("1.000"));
        // Line prices use three decimals: 1.2345 shows as 1.235, and 3 × 1.2345 = 3.7035 as 3.704.
        QCOMPARE(w->EstimateData->qryItem.field("ACTUALCOST").displayText(), QString("1.235"));
        QCOMPARE(w->EstimateData->qryItem.field("TOTALCOST").displayText(), QString("3.704"));
        w->pcEstimate->setCurrentIndex(TfrmEstimate::SectionsTab);
        // The section total is doubled by its quantity of 2: 1,003.7035 × 2 = 2,007.407, shown as
        // 2,007.41 on both the label and the grid.
        QCOMPARE(w->lbTotalNet->text(), QString("2,007.41"));
        QCOMPARE(w->EstimateData->qrySection.field("TOTALMATCOST").displayText(), QString("2,007.41"));
        QCOMPARE(w->lbTotalTime->text(), QString("2.000"));
    }

    // Columns without a title of their own show their field's label, and no title is cut off:
    // every column is at least as wide as its title in its grid's header font (the sections grid's
    // is bold).
    void columnTitlesShownWhole()
    {
        openWith({{"1", "2"}});
        const auto titles = [](DbGrid* grid) {
            QStringList shown;
            for (int i = 0; i < grid->model()->columnCount(); ++i)
                shown << grid->model()->headerData(i, Qt::Horizontal).toString();
            return shown;
        };
        // DESCRIPTION has no title of its own and shows its field's label.
        QCOMPARE(titles(w->GridItem),
                 QStringList({"Qty", "Man Group", "Code", "DESCRIPTION", "Item Trade", "Disc%", "Item Cost", "Time",
                              "Item Total", "Time Total", "Mat.Type", "Lab.Type", "Group Name", "Group Qty",
                              "Index"}));
        QCOMPARE(titles(w->GridPart),
                 QStringList({"Man Group", "Code", "DESCRIPTION", "Trade", "PDISC", "Cost", "Time"}));
        for (DbGrid* grid : {w->GridSection, w->GridItem, w->GridPart, w->GridAssDetail, w->GridPrelim, w->GridPSum})
            for (int i = 0; i < grid->model()->columnCount(); ++i)
                QVERIFY2(grid->columnWidth(i) >= grid->horizontalHeader()->sectionSizeHint(i),
                         qPrintable(grid->objectName() + ": " + titles(grid).at(i)));
    }

    // The assembly lines' layout is read when the window opens and written when it closes; the
    // assembly list's is read but never written.
    void assemblyGridLayouts()
    {
        {
            Settings settings;
            SaveGridLayout(settings, "GridAss", {{"NAME", 321, "Kits"}});
            SaveGridLayout(settings, "GridAssDetail",
                           {{"FIT", 77, "Hours"}, {"QTY", 66, "Qty"}, {"DESCRIPTION", 301, "Part"}});
        }
        estimate = fx->createEstimate({1});
        w = fx->open(estimate);
        QVERIFY(w);
        QCOMPARE(w->GridAss->columns(), (QList<GridColumn>{{"NAME", 321, "Kits"}}));
        QCOMPARE(w->GridAssDetail->columns(),
                 (QList<GridColumn>{{"FIT", 77, "Hours"}, {"QTY", 66, "Qty"}, {"DESCRIPTION", 301, "Part"}}));
        // Both grids are resized before closing. Only the assembly lines' new width of 222 may
        // reach the settings.
        w->GridAss->setColumnWidth(0, 150);
        w->GridAssDetail->setColumnWidth(2, 222);
        // FormCloseQuery writes the layouts as the window closes.
        QVERIFY(w->FormCloseQuery());
        QList<GridColumn> ass(1), detail(3);
        LoadGridLayout(Settings(), "GridAss", ass);
        LoadGridLayout(Settings(), "GridAssDetail", detail);
        // The assembly list keeps its saved 321, so its layout was not written.
        QCOMPARE(ass, (QList<GridColumn>{{"NAME", 321, "Kits"}}));
        QCOMPARE(detail, (QList<GridColumn>{{"FIT", 77, "Hours"}, {"QTY", 66, "Qty"}, {"DESCRIPTION", 222, "Part"}}));
    }

    // The web link opens a manufacturer's web address, and nothing else the catalogue holds.
    void webLink_data()
    {
        // Each row names a manufacturer, the address expected to open (empty for none) and whether
        // a message is shown.
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("told");
        QTest::newRow("web address") << "Zz Web maker" << "https://maker.example/" << false;
        QTest::newRow("local file") << "Zz Local maker" << "" << true;
        QTest::newRow("no address") << "Zz No web" << "" << true;
    }
    void webLink()
    {
        QFETCH(QString, maker);
        QFETCH(QString, opened);
        QFETCH(bool, told);
        QStringList urls;
        // The handler records each address instead of opening it, and reports success.
        setUrlHandlerForTests([&](const QUrl& url) {
            urls << url.toString();
            return true;
        });
        openWith({});
        const int index = w->dbluManWide->findText(maker);
        // The maker must be found beyond the first entry of the list.
        QVERIFY(index > 0);
        w->dbluManWide->setCurrentIndex(index);
        // Emitting activated runs the list's handler as a user's pick would.
        emit w->dbluManWide->activated(index);
        Dialogs::clearScript();
        w->ActionWebLinkExecute();
        // The handler is removed before any comparison can end the slot early, so it cannot
        // outlive the urls list it captured.
        setUrlHandlerForTests({});
        // Only the web address is opened. The file address and the empty address each produce one
        // message instead.
        QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(Dialogs::shownTexts().size(), told ? 1 : 0);
    }
    // A split-pack estimate shows the parts' split-pack prices where the carton prices stand; the
    // layout that every estimate shares is stored with the carton columns.
    void splitPackPriceColumns()
    {
        estimate = fx->createEstimate({2});
        // SPLITCARTON 'S' makes this a split-pack estimate.
        exec(db(), "UPDATE HEADER SET SPLITCARTON = 'S' WHERE ESTIMATE = '" + estimate + "'");
        db().commit();
        openOnCostingList();
        const auto names = [](const QList<GridColumn>& columns) {
            QStringList list;
            for (const GridColumn& c : columns)
                list << c.fieldName;
            return list;
        };
        const auto titles = [](const QList<GridColumn>& columns) {
            QStringList list;
            for (const GridColumn& c : columns)
                list << c.title;
            return list;
        };
        const QStringList shown = names(w->GridPart->columns());
        // Split-pack shows NET1 and SPLITCARTONCOST where NET2 and CARTONCOST stand for carton
        // pricing.
        QCOMPARE(shown, QStringList({"MANDESC", "CATALOGUE", "DESCRIPTION", "NET1", "PDISC", "SPLITCARTONCOST", "FIT1"}));
        QCOMPARE(titles(w->GridPart->columns()).mid(3, 3), QStringList({"Trade (Net1)", "", "Cost"}));
        QVERIFY(w->FormCloseQuery());
        QList<GridColumn> stored(7);
        LoadGridLayout(Settings(), "GridPart", stored);
        // The stored layout is shared by every estimate, so it keeps the carton fields NET2 and
        // CARTONCOST and the plain "Trade" title.
        QCOMPARE(names(stored), QStringList({"MANDESC", "CATALOGUE", "DESCRIPTION", "NET2", "PDISC", "CARTONCOST", "FIT1"}));
        QCOMPARE(titles(stored).mid(3, 3), QStringList({"Trade", "", "Cost"}));
    }
};

// QTEST_MAIN builds main, which runs each private slot and feeds every row of a slot's _data
// function to it.
QTEST_MAIN(TestCostingList)
#include "test_costing_list.moc"
