/*
 * Tests of the estimate window, driven in one process through the main window of the fixture `fx`
 * with synthesized keys and direct calls to its click handlers. The tests cover opening it,
 * swapping tabs with their menus and shortcuts, closing it in several states, the Letter and
 * Reports tabs, the costing list's function keys, the clipboard dialog, Save As, and the section
 * dialogs and commands. Each check of a message reads `Dialogs`, which keeps the texts shown and
 * hands out queued answers, so `Dialogs::clearScript` separates one step's messages from the next.
 * `EditorFixture::withModal` runs an action, passes any modal dialog that opens to a handler, and
 * returns a name for that dialog, or an empty string when none opened. The estimate window tests
 * also commit or roll back database work themselves, so that each read sees committed rows.
 */
#include "TestSql.h"
#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmSectionEdit.h"
#include "editor/TfrmSectionFitAdj.h"
#include "editor/TfrmSectionInsert.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "reporting/LetterTab.h"
#include "reporting/ReportsTab.h"
#include "reporting/TDataModuleReport.h"
#include "richtext/Rtf.h"
#include "shared/TKelmDigitEdit.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"
#include "shell/TfrmMain.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QToolBar>

using DialogDriver::key;
using DialogDriver::typeInto;

namespace {

// Gives the captions of the menu-bar menus now visible, in menu-bar order, so that a comparison
// with a list proves both which menus a tab brings and that the others are hidden.
QStringList visibleMenus(TfrmMain& main)
{
    QStringList titles;
    for (QAction* a : main.menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    return titles;
}

// Compared by exact equality with the shown texts, so the carriage return between its two
// sentences is part of what must match.
const QString UnableToConnect = "Unable to Connect to Database.\rSee your Administrator to Set up connection.";

}

// The estimate window as the user meets it: opened by the main window, worked with the keyboard,
// closed in every state it can be in.
class TestEstimateWindow : public EstimateWindowTest {
    Q_OBJECT
public:
    TestEstimateWindow() : EstimateWindowTest(QStringLiteral("W")) {}

private slots:
    // Opening lands on the Sections tab with the section menu, the toolbar hidden, every tab
    // caption carrying its Alt letter, and no message shown.
    void opensOnItsSectionsWithTheSectionMenu()
    {
        // The entries give the sections: {2, 3, 5} yields three rows elsewhere, and {2} yields a
        // section of 2 copies, so here section 4's quantity is what the second row's column 1
        // shows.
        const QString no = fx->createEstimate({1, 4});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "Estimate: " + no);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::SectionsTab));
        QCOMPARE(w->GridSection->model()->rowCount(), 2);
        QCOMPARE(w->GridSection->model()->index(1, 1).data().toString(), QString("4"));
        QCOMPARE(fx->main().session().currentEstimateNo, no);
        // Only the Sections tab's menu (&Edit Estimate) appears between &File and &Database;
        // &Navigate Screen and &Edit belong to other tabs.
        QCOMPARE(visibleMenus(fx->main()), (QStringList{"&File", "&Edit Estimate", "&Database", "&Window", "&Help"}));
        QVERIFY(!fx->main().ToolBar1->isVisible());
        QStringList captions;
        for (int i = 0; i < w->pcEstimate->count(); ++i)
            captions << w->pcEstimate->tabText(i);
        // The & letters here are the Alt letters the other tests press: T for the Costing List, K
        // for Markup, O for Sections, L for Letter, R for Reports, D for the dispersed costs.
        QCOMPARE(captions, (QStringList{"Secti&ons", "Cos&ting List", "&Dispersed/Gen Costs", "Mar&kup", "&Letter",
                                        "&Reports"}));
        // No tab may still carry the placeholder label.
        for (int i = 0; i < w->pcEstimate->count(); ++i)
            for (const QLabel* label : w->pcEstimate->widget(i)->findChildren<QLabel*>())
                QVERIFY(label->text() != "This page arrives in a later version.");
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // Each tab brings its own menu, and only that menu's shortcuts act: Ctrl+I inserts a section on
    // the Sections tab and does nothing on the Costing List tab.
    void tabsSwapMenusAndShortcuts()
    {
        // Each Alt+letter switch records the tab left in `LastTabName`, and the menus and
        // shortcuts follow the tab now shown.
        TfrmEstimate* w = fx->open(fx->createEstimate({1}));
        QVERIFY(w);
        w->GridSection->setFocus();
        // Alt+T, the letter of Cos&ting List, moves to the take-off tab and records the Sections
        // tab as the one left.
        key(w->GridSection, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        QCOMPARE(w->LastTabName, QString("Sections"));
        QCOMPARE(visibleMenus(fx->main()),
                 (QStringList{"&File", "&Edit Estimate", "&Navigate Screen", "&Database", "&Window", "&Help"}));
        QCOMPARE(EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_I, Qt::ControlModifier); },
                                          [](QWidget* d) { d->close(); }),
                 QString());

        // Leaving the Costing List records it under the name "Takeoff", not its caption.
        key(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        QCOMPARE(w->LastTabName, QString("Takeoff"));
        // The Markup tab shows &Edit in place of &Edit Estimate and no &Navigate Screen.
        QCOMPARE(visibleMenus(fx->main()), (QStringList{"&File", "&Edit", "&Database", "&Window", "&Help"}));
        QCOMPARE(EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_H, Qt::ControlModifier); },
                                          [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }),
                 QString("TfrmHeaderEdit"));
        // Shortcuts act in the active window, so the main window is made active again after the
        // header dialog closed before the next key is sent.
        QVERIFY(TestSupport::activate(&fx->main()));

        key(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(w->LastTabName, QString("Markup"));
        QCOMPARE(visibleMenus(fx->main()), (QStringList{"&File", "&Edit Estimate", "&Database", "&Window", "&Help"}));
        QCOMPARE(EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_I, Qt::ControlModifier); },
                                          [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }),
                 QString("TfrmSectionInsert"));
        QVERIFY(TestSupport::activate(&fx->main()));
        QCOMPARE(EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_T, Qt::ControlModifier); },
                                          [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }),
                 QString("TfrmSectionFitAdj"));
        // F2 puts the focus on the section list.
        QVERIFY(TestSupport::activate(&fx->main()));
        // The tab bar holds the focus, so F2 has to move it to the section list rather than find
        // it there already.
        w->pcEstimate->tabBar()->setFocus();
        key(w->pcEstimate->tabBar(), Qt::Key_F2);
        QVERIFY(w->GridSection->hasFocus());
        // Enter on a section shows its items, without the Sections tab's leave routine.
        w->LastTabName.clear();
        // `LastTabName` was cleared just before; if it is still empty after Enter, the switch to
        // the items did not pass through the Sections tab's leave routine.
        key(w->GridSection, Qt::Key_Return);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        QCOMPARE(w->LastTabName, QString());
        QCOMPARE(visibleMenus(fx->main()),
                 (QStringList{"&File", "&Edit Estimate", "&Navigate Screen", "&Database", "&Window", "&Help"}));
    }

    // Unconnected the window says so once, every command but Close does nothing, and it closes.
    void closesWhenUnconnected()
    {
        // A database file that does not exist, so the connection fails as the window opens.
        fx->main().session().databasePath = "/nonexistent/KELMEST.FDB";
        TfrmEstimate* w = fx->open("NOWHERE");
        QVERIFY(w);
        const QStringList shown = Dialogs::shownTexts();
        // Told once, and as the last message, so nothing was shown after it.
        QCOMPARE(shown.count(UnableToConnect), 1);
        QCOMPARE(shown.constLast(), UnableToConnect);
        // Clears the recorded texts, so that the final check sees only what the commands below
        // showed.
        Dialogs::clearScript();
        QCOMPARE(EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_I, Qt::ControlModifier); },
                                          [](QWidget* d) { d->close(); }),
                 QString());
        // Tab switches on an unconnected window must stay silent as well.
        key(w->pcEstimate, Qt::Key_T, Qt::AltModifier);
        key(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        // The guard becomes null once the window is deleted, which is how the close is detected
        // without touching a dangling pointer.
        QPointer<TfrmEstimate> guard(w);
        key(w->pcEstimate, Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(fx->main().mdiArea()->subWindowList().isEmpty());
        // With the last estimate window gone, the main window shows its toolbar again and drops
        // the estimate menus.
        QVERIFY(fx->main().ToolBar1->isVisible());
        QCOMPARE(visibleMenus(fx->main()), (QStringList{"&File", "&Database", "&Window", "&Help"}));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // Closing writes the estimate's number to the settings and its LASTOPENED to the header,
    // clears the report estimate, and saves the section grid's layout.
    void closeRecordsTheLastOpenedEstimate()
    {
        const QString no = fx->createEstimate({1});
        QPointer<TfrmEstimate> w = fx->open(no);
        QVERIFY(w);
        // Set so the close can be seen clearing it.
        fx->main().session().reportEstimateNo = no;
        key(w->pcEstimate, Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(!w);
        // The "1" is the value returned when the key is absent, so a close that wrote nothing
        // fails here.
        QCOMPARE(Settings().readString("LastOpened", "1"), no);
        Query header(fx->bench().connection(), "Select LASTOPENED From HEADER Where ESTIMATE = :E");
        header.param("E").setAsString(no);
        header.open();
        QVERIFY(!header.field("LASTOPENED").isNull());
        QVERIFY(fx->main().session().reportEstimateNo.isEmpty());
        QVERIFY(Settings().sectionExists("GridSection"));
    }

    // A colleague holds the estimate's header (a repricing writes its discount level) for longer
    // than the lock timeout: closing records the estimate once the colleague is done, without a word.
    void closeWaitsOutAColleagueOnTheHeader()
    {
        const QString no = fx->createEstimate({1});
        QPointer<TfrmEstimate> w = fx->open(no);
        QVERIFY(w);
        Connection holder(fx->bench().params());
        holder.connect();
        // Assigning DISCLEVEL to itself changes no value but locks the header row until `holder`
        // commits.
        holder.executeImmediate("UPDATE HEADER SET DISCLEVEL = DISCLEVEL WHERE ESTIMATE = '" + no + "'");
        w->EstimateData->dbEstimate.commit();   // the timeout is set as a transaction starts
        w->EstimateData->dbEstimate.setLockTimeoutSeconds(1);
        auto done = TestSql::commitLater(holder, 1500);   // the first attempt has timed out, the second waits
        key(w->pcEstimate, Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(!w);
        // Collects the delayed commit, so the colleague has finished before the checks read the
        // header and before `holder` goes out of scope.
        done.get();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        Query header(fx->bench().connection(), "Select LASTOPENED From HEADER Where ESTIMATE = :E");
        header.param("E").setAsString(no);
        header.open();
        QVERIFY(!header.field("LASTOPENED").isNull());
    }

    // The letter typed on the Letter tab is written when the window closes on that tab, and shows
    // again when the estimate is opened anew.
    void closingOnTheLetterTabSavesTheLetter()
    {
        const QString no = fx->createEstimate({1});
        QPointer<TfrmEstimate> w = fx->open(no);
        QVERIFY(w);
        // Alt+L reaches the Letter tab, whose menu list still starts with &File.
        key(w->pcEstimate, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::LetterTab));
        QCOMPARE(visibleMenus(fx->main()).first(), QString("&File"));
        auto* letter = w->findChild<LetterTab*>();
        QVERIFY(letter);
        letter->edLetter->setFocus();
        QTest::keyClicks(letter->edLetter, "Dear Sir, our price follows.");
        // Closed while the Letter tab is current, the case in which the letter is written.
        key(w->pcEstimate, Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(!w);

        Query header(fx->bench().connection(), "Select LETTER_TEXT From HEADER Where ESTIMATE = :E");
        header.param("E").setAsString(no);
        header.open();
        const QString stored = header.field("LETTER_TEXT").asString();
        // Stored as RTF text; the first 40 characters are printed on failure.
        QVERIFY2(stored.startsWith("{\\rtf"), qPrintable(stored.left(40)));
        QTextDocument read;
        // Parsed back into a document, so the typed words are compared as plain text and not as
        // RTF.
        Rtf::read(stored, read);
        QCOMPARE(read.toPlainText(), QString("Dear Sir, our price follows."));

        // Opening anew reads the letter from the database, since the first window is gone.
        w = fx->open(no);
        QVERIFY(w);
        key(w->pcEstimate, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(w->findChild<LetterTab*>()->edLetter->toPlainText(), QString("Dear Sir, our price follows."));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // The Reports tab offers the report tree of its estimate and holds the report attachment only
    // while it is shown.
    void reportsTabPreparesItsEstimate()
    {
        const QString no = fx->createEstimate({1, 2});
        QPointer<TfrmEstimate> w = fx->open(no);
        QVERIFY(w);
        // The wait shows while the estimate is recalculated on the way in.
        const QStringList lines = fx->statusLines([&] { key(w->pcEstimate, Qt::Key_R, Qt::AltModifier); });
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::ReportsTab));
        QCOMPARE(lines, (QStringList{TfrmEstimate::RecalculatingText + " (busy)", QString()}));
        auto* reports = w->findChild<ReportsTab*>();
        QVERIFY(reports);
        QVERIFY(reports->TreeView1->topLevelItemCount() > 0);
        // The report attachment exists while the tab is shown and is for this window's estimate.
        QVERIFY(reports->ReportData());
        QCOMPARE(reports->ReportData()->EstimateNo, no);
        // The tab's rows of the key table: F2 focuses the report tree, Alt+U runs the report (an
        // estimate without items has nothing to report).
        w->pcEstimate->tabBar()->setFocus();
        key(w->pcEstimate->tabBar(), Qt::Key_F2);
        QVERIFY(reports->TreeView1->hasFocus());
        // Alt+U runs the report; the estimate has no items, so the single message is the tab's
        // no-data text.
        key(reports->TreeView1, Qt::Key_U, Qt::AltModifier);
        QCOMPARE(Dialogs::shownTexts(), QStringList{ReportsTab::NoDataMessage});
        Dialogs::clearScript();
        // Leaving for Sections drops the report attachment.
        key(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::SectionsTab));
        QVERIFY(!reports->ReportData());
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // Every caption of the window shows its letter as a letter, not as "&"; Alt with the letter of
    // the cat-field caption, on the tab whose own letter it also is, reaches its choice.
    void captionLettersReachTheirBoxes()
    {
        // Stored in `estimate`, which `openOnCostingList` opens, leaving the window in `w`.
        estimate = fx->createEstimate({1});
        openOnCostingList();
        // An empty list means no caption shows a literal "&" or has a letter that reaches no box.
        QCOMPARE(DialogDriver::captionsWithoutBox(w), QStringList());
        w->edCatalogue->setFocus();
        // T is both the Cos&ting List tab's letter and the letter of the cat-field caption; on
        // this tab the caption wins, so the focus reaches its choice, the tab stays, and no "t" is
        // typed into the catalogue box.
        QTest::keyClick(w->edCatalogue, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->rbStartsWith));
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::TakeOffTab));
        QCOMPARE(w->edCatalogue->text(), QString());
    }

    // The costing list's function keys pressed in a search box: the Navigate menu's shortcut takes
    // the press, and the key table still puts the focus where it says, also where the menu command
    // does nothing in the state shown (F4 with the assembly search).
    void costingListFunctionKeys_data()
    {
        // Each row names the search shown, the function key, and the object name of the widget
        // that should hold the focus afterwards.
        QTest::addColumn<bool>("assembly");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("parts F2") << false << int(Qt::Key_F2) << "GridPart";
        QTest::newRow("parts F3") << false << int(Qt::Key_F3) << "edCatalogue";
        QTest::newRow("parts F4") << false << int(Qt::Key_F4) << "GridItem";
        // "edDescription" here stands for the widget the key was pressed in: the focus is expected
        // to stay put.
        QTest::newRow("parts F5 does nothing") << false << int(Qt::Key_F5) << "edDescription";
        QTest::newRow("assembly F2") << true << int(Qt::Key_F2) << "GridAss";
        QTest::newRow("assembly F3") << true << int(Qt::Key_F3) << "edAssembly";
        QTest::newRow("assembly F4") << true << int(Qt::Key_F4) << "GridItem";
        QTest::newRow("assembly F5") << true << int(Qt::Key_F5) << "GridAssDetail";
    }
    void costingListFunctionKeys()
    {
        QFETCH(bool, assembly);
        QFETCH(int, key);
        QFETCH(QString, focus);
        estimate = fx->createEstimate({1});
        openOnCostingList();
        if (assembly)
            w->AssemblySearch1Click();
        (assembly ? static_cast<QWidget*>(w->GridAssDetail) : w->edDescription)->setFocus();
        QWidget* from = QApplication::focusWidget();
        QVERIFY(from);
        // The widget that took the focus is compared by its own object name, which may differ from
        // the box that was given the focus.
        if (focus == "edDescription")
            focus = from->objectName();
        // The data column holds an int, so it is cast back to a key.
        QTest::keyClick(from, Qt::Key(key));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // View Clipboard on the Sections tab opens the clipboard dialog.
    void viewClipboardOpensTheClipboard()
    {
        const QString no = fx->createEstimate({1});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        // Found by caption, & included; with several matches the last one is kept.
        QAction* view = nullptr;
        for (QMenu* menu : w->SectionMenu)
            for (QAction* a : menu->actions())
                if (a->text() == "&View Clipboard")
                    view = a;
        QVERIFY(view);
        QCOMPARE(EditorFixture::withModal([&] { view->trigger(); }, [](QWidget* d) { d->close(); }),
                 QString("TfrmClipboard"));
    }

    // The clipboard dialog: its quantity on a tinted background, SELECTED picked from "Y" and "N".
    void clipboardPicksSelectedAndTintsTheQuantity()
    {
        estimate = fx->createEstimate({1});
        Pricing::Estimate e(db(), estimate);
        // One item in section 1, committed so that the window opened next reads it.
        Pricing::Item line = Pricing::line(1, 1, "2", "10", "8", "0.5", "0", "0", 1, 1);
        e.insertItem(line);
        e.recalc();
        db().commit();
        openOnCostingList();
        w->GridItem->selectRow(0);
        // Copies the selected first row, so the clipboard dialog has one line to show.
        w->CopytoClipBoard1Click();
        QStringList picks;
        QColor qtyBackground;
        QString stored;
        QCOMPARE(EditorFixture::withModal([&] { w->ViewClipboard1Click(); },
                                          [&](QWidget* d) {
                                              auto* grid = d->findChild<DbGrid*>("DBGrid1");
                                              QVERIFY(TestSupport::activate(d));
                                              grid->selectionModel()->clear();   // the tint, not the selection
                                              const QImage shot = grid->viewport()->grab().toImage();
                                              // Sampled 3 pixels inside the top-left corner of the
                                              // quantity cell, away from the grid lines.
                                              qtyBackground = shot.pixelColor(grid->visualRect(grid->model()->index(0, 1)).topLeft() + QPoint(3, 3));
                                              const QModelIndex selected = grid->model()->index(0, 0);
                                              grid->setCurrentIndex(selected);
                                              // Editing the first column opens its pick list of
                                              // SELECTED values.
                                              grid->edit(selected);
                                              auto* pick = grid->findChild<QComboBox*>("SelectedPickList");
                                              QVERIFY(pick);
                                              for (int i = 0; i < pick->count(); ++i)
                                                  picks << pick->itemText(i);
                                              pick->setCurrentText("N");
                                              // Tab leaves the pick list, which writes "N" to the
                                              // field read back just below.
                                              QTest::keyClick(pick, Qt::Key_Tab);
                                              stored = w->EstimateData->qryClipBoardView.field("SELECTED").asString();
                                              d->close();
                                          }),
                 QString("TfrmClipboard"));
        QCOMPARE(picks, (QStringList{"Y", "N"}));
        QCOMPARE(stored, QString("N"));
        // The tint expected is the palette's tooltip background.
        QCOMPARE(qtyBackground, QApplication::palette().color(QPalette::ToolTipBase));
    }

    // A last-opened date that cannot be written is reported, and the window still closes.
    void closesAfterAFailingWrite()
    {
        const QString no = fx->createEstimate({1});
        QPointer<TfrmEstimate> w = fx->open(no);
        QVERIFY(w);
        Connection& db = w->EstimateData->dbEstimate;
        // Committed, so the one-second timeout applies to the transaction that the close starts.
        db.commit();
        db.setLockTimeoutSeconds(1);
        Query lock(fx->bench().connection(), "Update HEADER Set NOTE = 'busy' Where ESTIMATE = :E");
        lock.param("E").setAsString(no);
        lock.execute();   // held, uncommitted, while the window closes
        key(w->pcEstimate, Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(!w);
        // Exactly one message, and it is an error, yet the window was deleted above.
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
        // Releases the lock taken on the bench connection, so later tests meet an unlocked header.
        fx->bench().connection().rollback();
    }

    // After Save As the whole window works on the copy: its number, caption, sections, the
    // session and the main window's look-up all follow.
    void followsTheCopyAfterSaveAs()
    {
        const QString original = fx->createEstimate({1});
        const QString copy = fx->createEstimate({2, 3, 5});
        TfrmEstimate* w = fx->open(original);
        QVERIFY(w);
        // Taken before the switch, so it can be checked that the same sub-window is then found
        // under the copy's number.
        QMdiSubWindow* sub = fx->main().findEstimateWindow(original);
        // Moves the open window to the other estimate, as Save As does.
        w->SwitchToEstimate(copy);
        QCOMPARE(w->EstimateNo, copy);
        QCOMPARE(w->EstimateData->EstimateNo, copy);
        QCOMPARE(w->windowTitle(), "Estimate: " + copy);
        QCOMPARE(fx->main().findEstimateWindow(copy), sub);
        QVERIFY(!fx->main().findEstimateWindow(original));
        QCOMPARE(fx->main().session().currentEstimateNo, copy);
        // The copy was made with three sections, so three rows prove the list was reread.
        QCOMPARE(w->GridSection->model()->rowCount(), 3);
        // Activating the window sets the session's current estimate back to the window's own
        // number.
        fx->main().session().currentEstimateNo = original;
        w->FormActivate();
        QCOMPARE(fx->main().session().currentEstimateNo, copy);
        // Opening the copy again finds this window rather than making another.
        fx->main().session().reopenList = QStringList{copy};
        QCOMPARE(fx->main().mdiArea()->subWindowList().size(), 1);
    }

    // The insert dialog adds nothing without a name or with fewer than one copy, and refuses a
    // figure that is no number or that a section cannot hold, with the box's text selected to
    // correct; it stays open either way and keeps the name.
    void insertDialogRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("adjustment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        // Without a name nothing is added and nothing is said; the focus goes to the name box.
        QTest::newRow("no name") << "" << "1" << "0" << "" << "edName";
        // Fewer than one copy of the section is refused in words, the box and its range named.
        const QString oneTo = "The quantity of a section must lie between 1 and 32767.";
        QTest::newRow("quantity 0") << "Hall" << "0" << "0" << oneTo << "edQty";
        // "00" is zero as well and gets the same range message as "0".
        QTest::newRow("quantity 00") << "Hall" << "00" << "0" << oneTo << "edQty";
        QTest::newRow("negative quantity") << "Hall" << "-3" << "0" << oneTo << "edQty";
        QTest::newRow("no quantity") << "Hall" << "" << "0" << oneTo << "edQty";
        // A fraction gets its own message, quoting what was typed.
        QTest::newRow("fraction") << "Hall" << "1.5" << "0"
                                  << "The quantity of a section \"1.5\" is not a whole number: type a whole number "
                                     "from 1 to 32767."
                                  << "edQty";
        QTest::newRow("quantity too large") << "Hall" << "40000" << "0"
                                            << "The quantity of a section can be at most 32767." << "edQty";
        // A lone minus sign is not a number.
        QTest::newRow("no adjustment") << "Hall" << "2" << "-"
                                       << "The time adjustment \"-\" is not a number: type a number up to "
                                          "922,337,203,685,477.5807."
                                       << "edFitAdj";
        QTest::newRow("adjustment too large") << "Hall" << "2" << "999999999999999"
                                              << "The time adjustment can be at most 922,337,203,685,477.5807."
                                              << "edFitAdj";
    }
    // Each row types quantity, adjustment and name, then presses Enter in the name box; the dialog
    // must stay open with the name kept and the refused box focused.
    void insertDialogRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, qty);
        QFETCH(QString, adjustment);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        TfrmEstimate* w = fx->open(fx->createEstimate({}));
        QVERIFY(w);
        bool stayedOpen = false;
        QString nameAfter = "unset", focusAfter, selectedAfter;
        EditorFixture::withModal([&] { w->InsertSectionClick(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionInsert*>(d);
                                     typeInto(dialog->edQty, qty);
                                     if (qty.isEmpty())
                                         QTest::keyClick(dialog->edQty, Qt::Key_Delete);
                                     typeInto(dialog->edFitAdj, adjustment);
                                     typeInto(dialog->edName, name);
                                     QTest::keyClick(dialog->edName, Qt::Key_Return);
                                     stayedOpen = dialog->isVisible();
                                     nameAfter = dialog->edName->text();
                                     // The box with the focus after the refusal, if it is a line
                                     // edit; its selected text is what the user would overwrite.
                                     auto* box = qobject_cast<QLineEdit*>(dialog->focusWidget());
                                     focusAfter = box ? box->objectName() : QString();
                                     selectedAfter = box ? box->selectedText() : QString();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QVERIFY(stayedOpen);
        QCOMPARE(Dialogs::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(nameAfter, name);
        QCOMPARE(focusAfter, focused);
        if (!message.isEmpty())
            QCOMPARE(selectedAfter, focused == "edQty" ? qty : adjustment);
        // The estimate was made with no sections, so any added row would show here.
        QCOMPARE(w->GridSection->model()->rowCount(), 0);
    }

    // A default section name picked from the list with Enter goes into the name box.
    void insertDialogPicksADefaultName()
    {
        // A default name committed before the window opens, so the dialog's list reads it.
        Query add(fx->bench().connection(), "INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Plant Room')");
        add.execute();
        fx->bench().connection().commit();
        TfrmEstimate* w = fx->open(fx->createEstimate({}));
        QString picked;
        EditorFixture::withModal([&] { w->InsertSectionClick(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionInsert*>(d);
                                     dialog->ActionSearch->trigger();
                                     QVERIFY(dialog->luSection->isVisible());
                                     // P moves to the entry starting with that letter, here the
                                     // only one; Enter takes it and hides the list.
                                     QTest::keyClick(dialog->luSection, Qt::Key_P);
                                     QTest::keyClick(dialog->luSection, Qt::Key_Return);
                                     QVERIFY(!dialog->luSection->isVisible());
                                     picked = dialog->edName->text();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(picked, QString("Plant Room"));
    }

    // The section is made with 2 copies; typing 0 puts 1 back in the box with a message.
    void editDialogKeepsAtLeastOneCopy()
    {
        TfrmEstimate* w = fx->open(fx->createEstimate({2}));
        QString qtyAfter;
        QString shown = EditorFixture::withModal([&] { key(w->GridSection, Qt::Key_Q, Qt::ControlModifier); },
                                                 [&](QWidget* d) {
                                                     auto* dialog = static_cast<TfrmSectionEdit*>(d);
                                                     QCOMPARE(dialog->edName->text(), QString("Section 1"));
                                                     QCOMPARE(dialog->OriginalQty, 2);
                                                     typeInto(dialog->edQty, "0");
                                                     qtyAfter = dialog->edQty->text();
                                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                                 });
        QCOMPARE(shown, QString("TfrmSectionEdit"));
        QCOMPARE(qtyAfter, QString("1"));
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Value less than 1 not allowed"});
    }

    // A colleague edits section 1 after this window read it. An edit from the older read changes only
    // what the user typed, so the colleague's change stays; an edit of what the colleague changed
    // too is refused in words, the list read again and the dialog showing the section as it is now.
    void editFromAnOlderReadKeepsTheColleaguesChange_data()
    {
        QTest::addColumn<QString>("colleague");   // the colleague's SPSECTION_EDIT inputs from name on
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedQty");
        QTest::addColumn<QString>("stored");      // name|quantity afterwards
        QTest::addColumn<QString>("refusal");     // empty: saved
        QTest::addColumn<QString>("boxes");       // name|quantity the refused dialog shows
        const QString changed = "Section 1 was changed by another user after it was read, so this change was not "
                                "saved. Make it again on the section as it is now.";
        // Each side changed a different field, so both changes are stored.
        QTest::newRow("colleague's quantity, user's name")
            << "'Section 1', 3, 2, 0, 0" << "Ground floor" << "2" << "Ground floor|3" << "" << "";
        QTest::newRow("colleague's name, user's quantity")
            << "'Plant room', 2, 2, 0, 0" << "Section 1" << "4" << "Plant room|4" << "" << "";
        // Both changed the quantity: the colleague's 3 stays, the user's 4 is refused, and the
        // dialog shows the section as it is now.
        QTest::newRow("both the quantity") << "'Section 1', 3, 2, 0, 0" << "Section 1" << "4" << "Section 1|3"
                                           << changed << "Section 1|3";
        QTest::newRow("both the name") << "'Plant room', 2, 2, 0, 0" << "Ground floor" << "2" << "Plant room|2"
                                       << changed << "Plant room|2";
        // Refused for what was typed, the section unchanged: the boxes keep it.
        QTest::newRow("a quantity too large") << "'Section 1', 2, 2, 0, 0" << "Ground floor" << "40000"
                                              << "Section 1|2" << "The quantity of a section can be at most 32767."
                                              << "Ground floor|40000";
        QTest::newRow("a quantity beyond any whole number") << "'Section 1', 2, 2, 0, 0" << "Ground floor"
                                                            << "99999999999" << "Section 1|2"
                                                            << "The quantity of a section can be at most 32767."
                                                            << "Ground floor|99999999999";
    }

    void editFromAnOlderReadKeepsTheColleaguesChange()
    {
        QFETCH(QString, colleague);
        QFETCH(QString, typedName);
        QFETCH(QString, typedQty);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QFETCH(QString, boxes);
        const bool refused = !refusal.isEmpty();
        const QString no = fx->createEstimate({2});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        {
            // A second connection, committed and closed inside the braces, so the window's read of
            // the section is now older than the stored row.
            Connection other(fx->bench().params());
            other.connect();
            // The procedure's first inputs are the estimate and section 1; the rest come from the
            // data row.
            Query edit(other, "EXECUTE PROCEDURE SPSECTION_EDIT(:E, 1, " + colleague + ")");
            edit.param("E").setAsString(no);
            edit.execute();
            other.commit();
        }
        QStringList shownBoxes;
        bool stayedOpen = false;
        EditorFixture::withModal([&] { w->SectionDescriptionEditClick(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionEdit*>(d);
                                     QCOMPARE(dialog->edQty->text(), QString("2"));   // the older read
                                     typeInto(dialog->edName, typedName);
                                     typeInto(dialog->edQty, typedQty);
                                     QTest::keyClick(dialog->edQty, Qt::Key_Return);
                                     stayedOpen = dialog->isVisible();
                                     shownBoxes = QStringList{dialog->edName->text(), dialog->edQty->text()};
                                     // Escape only for a dialog left open; a save closes it.
                                     if (stayedOpen)
                                         QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        // Read through a new connection from the bench parameters, so only the committed row is
        // seen.
        const QStringList row = TestSql::readRows(fx->bench().params(), "SELECT SECTIONNAME, SECTIONQTY FROM "
                                                                        "SECTIONMARKUP WHERE SECTIONNO = 1 AND "
                                                                        "ESTIMATE = '" + no + "'");
        QCOMPARE(row, QStringList{stored});
        QCOMPARE(stayedOpen, refused);
        Query& sections = w->EstimateData->qrySection;
        // The window's own section query must show the stored row too, refused or not.
        QCOMPARE(sections.field("SECTIONNAME").asString() + "|" + sections.field("SECTIONQTY").asString(), stored);
        if (refused) {
            QCOMPARE(Dialogs::shownTexts(), QStringList{refusal});
            QCOMPARE(shownBoxes.join('|'), boxes);
        } else {
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        }
        // Whatever happened, the stored totals must match a recalculation.
        QVERIFY2(fx->recalcDifferences(no).isEmpty(), qPrintable(fx->recalcDifferences(no).join('\n')));
    }

    void editWithoutSectionsIsRefused()
    {
        TfrmEstimate* w = fx->open(fx->createEstimate({}));
        // No dialog opens; only the information message is shown.
        QCOMPARE(EditorFixture::withModal([&] { w->SectionDescriptionEditClick(); }, [](QWidget* d) { d->close(); }),
                 QString());
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"INFORMATION. You can not Edit a Section that has not been created. If you need to "
                             "create a Section select New Section"});
    }

    // The box typed in last decides between percentage and time; only a section of the estimate
    // can be adjusted.
    void fitAdjustmentChoosesAndRefuses()
    {
        // Two sections of one copy each, so section numbers 1 and 2 exist and 0 and 7 do not.
        TfrmEstimate* w = fx->open(fx->createEstimate({1, 1}));
        QStringList choices;
        bool stayedOpen = false;
        EditorFixture::withModal([&] { w->SiteFactor2Click(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionFitAdj*>(d);
                                     QCOMPARE(dialog->edSectionNo->text(), QString("1"));
                                     QCOMPARE(dialog->edTime->text(), QString("0.000"));
                                     // The dialog starts in the time box, with "Time" chosen.
                                     QCOMPARE(dialog->focusWidget(), dialog->edTime);
                                     // The choice is read three times: at the start, after typing
                                     // a percentage, and after typing a time.
                                     choices << dialog->rgSet->checkedButton()->text();
                                     typeInto(dialog->edAdj, "10");
                                     choices << dialog->rgSet->checkedButton()->text();
                                     typeInto(dialog->edTime, "2");
                                     choices << dialog->rgSet->checkedButton()->text();
                                     // Each Enter on a missing section number gives its own
                                     // message, and the dialog stays open.
                                     for (const char* section : {"0", "7"}) {
                                         typeInto(dialog->edSectionNo, section);
                                         QTest::keyClick(dialog->edSectionNo, Qt::Key_Return);
                                     }
                                     stayedOpen = dialog->isVisible();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(choices, (QStringList{"Time", "Percentage", "Time"}));
        QVERIFY(stayedOpen);
        QCOMPARE(Dialogs::shownTexts(), (QStringList{"Section 0 does not exist in this estimate.",
                                                     "Section 7 does not exist in this estimate."}));
    }

    // Every section command through the window, with the database's procedures: after each the
    // stored totals are what a full recalculation gives.
    void sectionCommandsKeepTheTotals()
    {
        // One section of 2 copies holding three items, 7.5 in quantity in all, each taking 0.75
        // hours to fit.
        const QString no = fx->createEstimate({2});
        Pricing::Estimate e(bench->connection(), no);
        for (const char* qty : {"2.5", "1", "4"}) {
            Pricing::Item item;
            item.sectionQty = 2;
            item.qty = Money::parse(qty);
            item.trade = Money::parse("12.5");
            item.cost = Money::parse("10.3333");
            item.fit = Money::parse("0.75");
            e.insertItem(item);
        }
        bench->connection().commit();
        // The stored totals the window's command left are kept, a full recalculation runs, and the
        // two are compared; `rollbackPending` then discards the recalculation's writes so the next
        // step starts from what the window wrote.
        const auto totalsAsRecalculated = [&](const char* step) {
            const Pricing::Snapshot kept = e.snapshot();
            e.recalc();
            const QStringList diff = Pricing::differences(e.snapshot(), kept);
            bench->rollbackPending();
            QVERIFY2(diff.isEmpty(), qPrintable(QString(step) + ": " + diff.join("; ")));
        };
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        Query& sections = w->EstimateData->qrySection;

        // Three sections in a row, the dialog staying open.
        QStringList namesAfter;
        EditorFixture::withModal([&] { w->InsertSectionClick(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionInsert*>(d);
                                     // Name, quantity and fitting adjustment of each new section,
                                     // typed quantity first and name last, with Enter in the name
                                     // box.
                                     const QList<QStringList> rows{{"Hall", "3", "10"}, {"Roof", "1", "0"}, {"Yard", "2", "-5"}};
                                     for (const QStringList& row : rows) {
                                         typeInto(dialog->edQty, row[1]);
                                         typeInto(dialog->edFitAdj, row[2]);
                                         typeInto(dialog->edName, row[0]);
                                         QTest::keyClick(dialog->edName, Qt::Key_Return);
                                         namesAfter << dialog->edName->text();
                                     }
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        // The name box empties after each insert, so the next name is typed into an empty box.
        QCOMPARE(namesAfter, (QStringList{"", "", ""}));
        QCOMPARE(w->GridSection->model()->rowCount(), 4);
        // The first section inserted comes after the existing section 1 and is numbered 2.
        QVERIFY(sections.locate("SECTIONNO", {2}));
        QCOMPARE(sections.field("SECTIONNAME").asString(), QString("Hall"));
        QCOMPARE(sections.field("SECTIONQTY").asInteger(), qint64(3));
        QCOMPARE(sections.field("FITADJ").asMoney(), Money(10));
        totalsAsRecalculated("insert");

        // Section 1 from 2 copies to 3: the list stays on it.
        QVERIFY(sections.locate("SECTIONNO", {1}));
        EditorFixture::withModal([&] { w->SectionDescriptionEditClick(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionEdit*>(d);
                                     typeInto(dialog->edQty, "3");
                                     QTest::keyClick(dialog->edQty, Qt::Key_Return);
                                 });
        QCOMPARE(w->EstimateData->currentSectionNo(), 1);
        QCOMPARE(sections.field("SECTIONQTY").asInteger(), qint64(3));
        // With 3 copies, the section's total material cost is three times its cost.
        QCOMPARE(sections.field("TOTALMATCOST").asMoney(), sections.field("COST").asMoney() * Money(3));
        totalsAsRecalculated("edit");

        // A percentage of fitting time on section 1.
        EditorFixture::withModal([&] { w->SiteFactor2Click(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionFitAdj*>(d);
                                     typeInto(dialog->edAdj, "20");
                                     QTest::keyClick(dialog->edAdj, Qt::Key_Return);
                                 });
        QCOMPARE(sections.field("FITADJ").asMoney(), Money(20));
        QCOMPARE(sections.field("FITTIME").asMoney(), Money::parse("6.75"));   // 0.75 h x 1.2 on 7.5 items
        totalsAsRecalculated("time");
        // A new time for one copy: the percentage that brings the unadjusted 5.625 h to 9 h.
        EditorFixture::withModal([&] { w->SiteFactor2Click(); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmSectionFitAdj*>(d);
                                     typeInto(dialog->edTime, "9");
                                     QTest::keyClick(dialog->edTime, Qt::Key_Return);
                                 });
        // The unadjusted 5.625 hours (7.5 × 0.75) become 9 when multiplied by 1.6, so the stored
        // adjustment is 60.
        QCOMPARE(sections.field("FITADJ").asMoney(), Money(60));
        QCOMPARE(sections.field("FITTIME").asMoney(), Money(9));
        totalsAsRecalculated("new time");

        // Copy section 1 and paste it into section 3 with the current times.
        const Money copiedCost = sections.field("COST").asMoney();
        // Copying twice leaves three clipboard rows, section 1's three items, not six.
        w->CopySectionClick();
        w->CopySectionClick();
        Query clipboard(bench->connection(), "Select count(*) From CLIPBOARD Where USERID = 'KELMDBA'");
        clipboard.open();
        QCOMPARE(clipboard.field("COUNT").asInteger(), qint64(3));
        clipboard.close();
        QVERIFY(sections.locate("SECTIONNO", {3}));
        // Yes answers the paste's question.
        Dialogs::queueAnswer(int(Dialogs::Yes));
        w->PasteSection1Click();
        QCOMPARE(w->EstimateData->currentSectionNo(), 3);
        QCOMPARE(sections.field("COST").asMoney(), copiedCost);
        totalsAsRecalculated("paste");

        // Section 4 moves before section 2.
        QVERIFY(sections.locate("SECTIONNO", {4}));
        // The move commands act only while the section grid has the focus in the active window.
        QVERIFY(TestSupport::activate(&fx->main()));
        w->GridSection->setFocus();
        QVERIFY(w->GridSection->hasFocus());
        // Section 4 is Yard; moving it before section 2 gives the order Section 1, Yard, Hall,
        // Roof.
        w->SelectHighlightedSectionforMoveClick();
        QCOMPARE(w->SectionToMove.no, 4);
        QVERIFY(sections.locate("SECTIONNO", {2}));
        w->MoveSelectedSectiontoNewHighlightedPosition1Click();
        QVERIFY(w->SectionToMove.isNone());
        QStringList order;
        for (sections.first(); !sections.eof(); sections.next())
            order << sections.field("SECTIONNAME").asString();
        QCOMPARE(order, (QStringList{"Section 1", "Yard", "Hall", "Roof"}));
        totalsAsRecalculated("move");

        // Delete the pasted-into section (now 4): its items go with it.
        QVERIFY(sections.locate("SECTIONNO", {4}));
        Dialogs::queueAnswer(int(Dialogs::Yes));
        w->DeleteSectionClick();
        QCOMPARE(w->GridSection->model()->rowCount(), 3);
        // Counts the items whose section no longer exists; none may be left.
        Query orphans(bench->connection(), "Select count(*) From ITEM I Where I.ESTIMATE = :E And Not Exists "
                                           "(Select 1 From SECTIONMARKUP S Where S.ESTIMATE = I.ESTIMATE And "
                                           "S.SECTIONNO = I.SECTIONNO)");
        orphans.param("E").setAsString(no);
        orphans.open();
        QCOMPARE(orphans.field("COUNT").asInteger(), qint64(0));
        orphans.close();
        totalsAsRecalculated("delete");

        // Nothing on the clipboard: the paste says so.
        Query empty(bench->connection(), "Delete From CLIPBOARD Where USERID = 'KELMDBA'");
        empty.execute();
        bench->connection().commit();
        Dialogs::clearScript();
        // No answers any question the paste asks; the last message must say that nothing was
        // pasted.
        Dialogs::queueAnswer(int(Dialogs::No));
        w->PasteSection1Click();
        QCOMPARE(Dialogs::shownTexts().constLast(), QString("Nothing was pasted: the clipboard is empty."));
    }

    // The default section of an estimate without sections, and its failure told as such.
    void defaultSection()
    {
        TfrmEstimate* w = fx->open(fx->createEstimate({}));
        // Succeeds on an estimate without sections: one section of 1 copy, with no fitting
        // adjustment.
        QVERIFY(w->CreateDefaultSection());
        QCOMPARE(w->GridSection->model()->rowCount(), 1);
        const Query& sections = w->EstimateData->qrySection;
        QCOMPARE(sections.field("SECTIONNAME").asString(), QString("Section"));
        QCOMPARE(sections.field("SECTIONQTY").asInteger(), qint64(1));
        QCOMPARE(sections.field("FITADJ").asMoney(), Money());
        QVERIFY(Dialogs::shownTexts().isEmpty());
        // An estimate whose totals row is gone gets no section, and says why.
        Query gone(bench->connection(), "Delete From SECTIONMARKUP Where ESTIMATE = :E");
        gone.param("E").setAsString(w->EstimateNo);
        gone.execute();
        bench->connection().commit();
        QVERIFY(!w->CreateDefaultSection());
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QCOMPARE(w->GridSection->model()->rowCount(), 0);
    }

    // Section commands that are refused before anything is written.
    void sectionCommandRefusals()
    {
        TfrmEstimate* w = fx->open(fx->createEstimate({}));
        // Pasting into an estimate without sections is refused before anything else.
        w->PasteSection1Click();
        QCOMPARE(Dialogs::shownTexts(), QStringList{"You need to enter a Section to copy into first!"});
        // A new fixture is made for the second estimate, and the recorded texts are cleared.
        fx.reset();
        fx = std::make_unique<EditorFixture>(*bench);
        Dialogs::clearScript();
        w = fx->open(fx->createEstimate({1, 1, 1}));
        QVERIFY(TestSupport::activate(&fx->main()));
        // Not on the grid: nothing.
        w->pcEstimate->tabBar()->setFocus();
        // With the focus on the tab bar, the move command does nothing and shows nothing.
        w->MoveSelectedSectiontoNewHighlightedPosition1Click();
        QVERIFY(Dialogs::shownTexts().isEmpty());
        w->GridSection->setFocus();
        // Shift+Insert before any section is selected gives the first message; Ctrl+Insert then
        // selects the current section 1, and a second Shift+Insert, still on section 1, gives the
        // second.
        key(w->GridSection, Qt::Key_Insert, Qt::ShiftModifier);
        key(w->GridSection, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(w->SectionToMove.no, 1);
        key(w->GridSection, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(Dialogs::shownTexts(), (QStringList{"You need to Select a Section for moving first",
                                                     "Nothing to do. Selected move From and To positions are the same"}));
        // Deleting asks once; No leaves the section.
        Dialogs::clearScript();
        Dialogs::queueAnswer(int(Dialogs::No));
        // Deleting asks once, and the queued No keeps all three sections.
        w->DeleteSectionClick();
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"Are you Sure you want to Delete:\rSection: Section 1\rAnd Any Sub Sections within this section?"});
        QCOMPARE(w->GridSection->model()->rowCount(), 3);
    }
};

// Builds the application and runs each private slot in turn, each data row as its own run.
QTEST_MAIN(TestEstimateWindow)
#include "test_estimate_window.moc"
