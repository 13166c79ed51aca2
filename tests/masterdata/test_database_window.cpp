// The Database window: its pages and their steps, keys, bounds and the Defaults page.
#include "MasterDataFixture.h"
#include "TestSupport.h"

#include "data/DbGrid.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/DefaultsPage.h"
#include "masterdata/MultiLineTabs.h"
#include "masterdata/PartsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "platform/Settings.h"
#include "platform/WindowBounds.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>

using namespace MasterDataFixture;

// Drives TfrmDatabase with synthetic QTest events against the fixture's database. m_steps logs
// every pageStep signal as "step:page", so a test can compare the exact order of leave, show and
// enter across page changes.
class TestDatabaseWindow : public MasterDataTest {
    Q_OBJECT

    QStringList m_steps;

    // The window is returned unshown, so callers still need showActive. Connecting here, before
    // any show, means the log also holds the steps of the first page. For example, a "show" step
    // on page 4 is logged as "show:4".
    std::unique_ptr<TfrmDatabase> open(SessionState& session)
    {
        auto w = std::make_unique<TfrmDatabase>(session);
        connect(w.get(), &TfrmDatabase::pageStep, this,
                [this](const QString& step, int page) { m_steps << step + QLatin1Char(':') + QString::number(page); });
        return w;
    }

    // Uses static_cast with no check, so it relies on the page at index Defaults being a
    // DefaultsPage.
    static DefaultsPage& defaults(TfrmDatabase& w) { return *static_cast<DefaultsPage*>(w.page(TfrmDatabase::Defaults)); }

    static void clickAction(QToolBar* bar, QAction* action)
    {
        // Clicks the tool button that the toolbar made for the action instead of triggering the
        // action, so the press goes through the widget as a user's click would.
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }

    // Another window takes the focus, then the window is activated again (as after one of its dialogs).
    static bool reactivate(TfrmDatabase& w)
    {
        // Lives on the stack and is destroyed on return. If it cannot be made active, the window
        // is never reactivated and the result is false.
        QWidget other;
        other.show();
        if (!TestSupport::activate(&other))
            return false;
        return TestSupport::activate(&w);
    }

    // Whether the box shows `text` whole: with the cursor at its end the text is not scrolled, its
    // start where it is with the cursor at the start.
    static bool shownWhole(QLineEdit* box, const QString& text)
    {
        // The box's text is replaced, so callers that pass a sample string leave that sample in
        // the box. The method takes the cursor's x at the start and at the end. The text is whole
        // only if the gap equals its full advance: a 90-pixel text in a 60-pixel box scrolls at
        // the end and falls short.
        box->setText(text);
        box->home(false);
        // Each repaint comes before its query, so the cursor rectangle matches the scrolling for
        // that cursor position.
        box->repaint();
        const int start = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        box->end(false);
        box->repaint();
        return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() - start == box->fontMetrics().horizontalAdvance(text);
    }

    // The click gives the edit focus, and selectAll makes the typed text replace the old contents
    // rather than add to them.
    static void typeInto(QLineEdit* edit, const QString& text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Emptying the log before each test means each comparison sees only that test's own steps.
    void prepareTest() override
    {
        m_steps.clear();
    }

private slots:
    // Index order matters: the other tests use the page enum as a tab index. Defaults is 0,
    // Wholesalers is 4 and Sites is 7, as the step strings below show.
    void tabsInOrder()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QStringList captions;
        for (int i = 0; i < w->PageControl1->count(); ++i)
            captions << w->PageControl1->tabText(i);
        QCOMPARE(captions, (QStringList{"Defaults", "Global Parts Settings", "Parts", "Reports", "Wholesalers",
                                        "Manufacturers", "Customers", "Sites", "Kits/Assemblies", "Alternate Parts"}));
    }

    void stepsRunLeaveShowEnterAndTheActivePageLeavesOnClose()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        // Opening runs show then enter for page 0 only, with no leave, and focus lands on the
        // first material type box.
        QCOMPARE(m_steps, (QStringList{"show:0", "enter:0"}));
        QCOMPARE(QApplication::focusWidget(), defaults(*w).EditMatType.first());

        m_steps.clear();
        ctrlKey(*w, 'W');
        // A page change leaves the old page before it shows and enters the new one.
        QCOMPARE(m_steps, (QStringList{"leave:0", "show:4", "enter:4"}));
        QCOMPARE(w->PageControl1->currentIndex(), int(TfrmDatabase::Wholesalers));

        m_steps.clear();
        // Clicking the tab bar at the centre of the Sites tab rect gives the same three steps as a
        // shortcut.
        QTest::mouseClick(w->PageTabs, Qt::LeftButton, {}, w->PageTabs->tabRect(TfrmDatabase::Sites).center());
        QCOMPARE(m_steps, (QStringList{"leave:4", "show:7", "enter:7"}));
        QCOMPARE(w->activePage(), TfrmDatabase::Sites);

        m_steps.clear();
        w->close();
        // Closing emits only leave for the active page; no show or enter follows.
        QCOMPARE(m_steps, QStringList{"leave:7"});
        QVERIFY(!w->isVisible());
    }

    // Ctrl+N and Ctrl+E switch the inner tabs of the Parts page while Parts is not the active
    // page. The outer page stays on Defaults and no page step is emitted.
    void ctrlNPicksTheNewPartSubPageAndKeepsDefaults()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        auto* parts = static_cast<PartsPage*>(w->page(TfrmDatabase::Parts));
        m_steps.clear();
        ctrlKey(*w, 'N');
        QCOMPARE(parts->pcPart->currentWidget(), parts->tsPartNew);
        ctrlKey(*w, 'E');
        QCOMPARE(parts->pcPart->currentWidget(), parts->TabEdit);
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QVERIFY(m_steps.isEmpty());
    }

    void ctrlCAndCtrlAEditInATextBoxAndSwitchElsewhere()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        QLineEdit* edit = defaults(*w).EditMatType.first();
        edit->setFocus();
        // With focus in a line edit, Ctrl+A acts as a text key: the selectedText check below
        // proves that the whole text was selected and that no page was picked.
        ctrlKey(*w, 'A');
        ctrlKey(*w, 'C');
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(edit->selectedText(), edit->text());

        // Ctrl with another modifier picks nothing; in a check box Ctrl+C picks Customers.
        QCheckBox* box = defaults(*w).cbAutoSearch;
        box->setFocus();
        // Adding Shift to Ctrl+C must not switch pages.
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        // A check box has no text use for Ctrl+C, so here the letter picks the Customers page.
        ctrlKey(*w, 'C');
        QCOMPARE(w->activePage(), TfrmDatabase::Customers);
        w->close();
    }

    // First part: no bounds are saved, so the size and place are the defaults and a later
    // activation leaves a moved window where it is. Second part: bounds are saved, so they are
    // applied on show and applied again after each activation.
    void boundsDefaultCentredThenSavedReappliedOnActivation()
    {
        // On a screen smaller than the default size, qMin lowers the expected size. On a 1024 x
        // 768 work area, the width must lie between 798 and 800.
        const QRect area = primaryWorkArea();
        {
            SessionState s = sessionOn(*m_db);
            auto w = open(s);
            QVERIFY(showActive(*w));
            // 800 x 600 centred (the screen's edges may take a pixel of it), and left where it is moved.
            QVERIFY(w->width() <= 800 && w->width() >= qMin(800, area.width()) - 2);
            QVERIFY(w->height() <= 600 && w->height() >= qMin(600, area.height()) - 2);
            QVERIFY((w->geometry().center() - area.center()).manhattanLength() <= 2);
            w->resize(300, 200);
            w->move(area.left() + 30, area.top() + 30);
            QVERIFY(reactivate(*w));
            // With nothing saved, reactivation keeps the position the window was moved to.
            QCOMPARE(w->pos(), QPoint(area.left() + 30, area.top() + 30));
            w->close();
        }
        // Constructed only after the first window has closed.
        Settings settings;
        const QString section = QStringLiteral("FormSize");
        settings.writeInteger(section, QStringLiteral("frmDatabaseTop"), area.top() + 10);
        settings.writeInteger(section, QStringLiteral("frmDatabaseLeft"), area.left() + 20);
        settings.writeInteger(section, QStringLiteral("frmDatabaseRight"), area.left() + 420);
        // The bottom lies 900 past the work area, so the expected rectangle clips the height to
        // the work area. For a work area at (0,0) of 1920 x 1040 the bottom is 1039, which gives
        // saved = (20, 10, 400, 1030). The width is Right 420 minus Left 20, which is 400.
        settings.writeInteger(section, QStringLiteral("frmDatabaseBottom"), area.bottom() + 900);
        const QRect saved(area.left() + 20, area.top() + 10, 400, area.bottom() + 1 - (area.top() + 10));
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        // QTRY retries until the geometry settles, since it need not be final when showActive
        // returns.
        QTRY_COMPARE(w->geometry(), saved);

        // Moved, then activated again (as after one of its dialogs): back where it was read.
        w->move(area.left() + 60, area.top() + 40);
        QVERIFY(reactivate(*w));
        // Unlike the first part, the moved window is put back to the bounds read from the
        // settings.
        QTRY_COMPARE(w->geometry(), saved);
        w->close();
        // Right is stored as left plus width, 420 in the example, not as QRect::right(), which
        // would be one less. A missing key would read as 0 and fail.
        QCOMPARE(settings.readInteger(section, QStringLiteral("frmDatabaseRight"), 0), saved.left() + saved.width());
    }

    // The Defaults page as the window opens, 800 x 600: every group description the database starts
    // with stands whole in its box ("Fire & Security" lost its start), and so does a rate or mark-up
    // of four figures.
    void defaultsPageShowsItsTextsWhole()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        DefaultsPage& page = defaults(*w);
        // The eighth material type box is checked by name first, so the loop below cannot pass on
        // a database without that description.
        QCOMPARE(page.EditMatType[6]->text(), QStringLiteral("Fire & Security"));
        QStringList cut;
        // QList's operator+ joins the lists, so one loop covers every material and labour type
        // box. Boxes that fail are gathered with their text and reported together.
        for (QLineEdit* box : page.EditMatType + page.EditLabType)
            if (!shownWhole(box, box->text()))
                cut << box->objectName() + ": " + box->text();
        for (QLineEdit* box : page.EditMatUplift + page.EditLabourRate + page.EditLabUplift)
            if (!shownWhole(box, QStringLiteral("9,999.99")))
                cut << box->objectName();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        w->close();
    }

    void defaultsWriteOnlyChangedColumnsBesideASecondAttachment()
    {
        // Sets known counter values that the page reads on opening.
        runSql(m_db->params(), {QStringLiteral("UPDATE DEFAULTS SET NEXTESTIMATENO = 10, INVOICENO = 20, CREDITNO = 30")});
        // Lower-case "true" is written on purpose: only the exact value "True" counts, so the box
        // must open unchecked.
        Settings().writeString(QStringLiteral("Default"), QStringLiteral("AutoSearch"), QStringLiteral("true"));
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        DefaultsPage& page = defaults(*w);
        QVERIFY(!page.cbAutoSearch->isChecked());   // only exactly "True" counts
        QVERIFY(page.cbShowTotalsInTsTakeoff->isChecked());
        QCOMPARE(page.EditNextEstimateNo->text(), QStringLiteral("10"));
        // This is the only column the page changes.
        typeInto(page.EditMatType[1], QStringLiteral("Containment"));

        // Another user draws numbers while the page is open.
        runSql(m_db->params(), {QStringLiteral("UPDATE DEFAULTS SET NEXTESTIMATENO = 11, INVOICENO = 21, CREDITNO = 31")});
        // Leaving the page posts it. The row must then hold the new MATTYPE2 together with the
        // counters 11, 21 and 31 set behind the page's back, so only the changed column was
        // written and the 10, 20 and 30 it read were not written back.
        ctrlKey(*w, 'W');
        QCOMPARE(w->activePage(), TfrmDatabase::Wholesalers);
        QCOMPARE(rows(QStringLiteral("select MATTYPE2, NEXTESTIMATENO, INVOICENO, CREDITNO from DEFAULTS")),
                 QStringList{"Containment|11|21|31"});
        Settings settings;
        // The settings are written back in the capitalised "False"/"True" form, whatever form they
        // were read in.
        QCOMPARE(settings.readString(QStringLiteral("Default"), QStringLiteral("AutoSearch")), QStringLiteral("False"));
        QCOMPARE(settings.readString(QStringLiteral("Default"), QStringLiteral("ShowTotalsInTsTakeoff")), QStringLiteral("True"));
        // The session's flags follow the page, so other windows using the same session see the new
        // values.
        QVERIFY(!s.autoSearchEnabled);
        QVERIFY(s.showTakeoffTotals);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        w->close();
    }

    // A write the database refuses (here a rule of its own; not the role, whose refusal drops the
    // change) is shown and kept; leaving or closing asks whether to discard it.
    void refusedWriteIsShownKeptAndLeaveOrCloseAsks()
    {
        runSql(m_db->params(), {QStringLiteral("CREATE OR ALTER EXCEPTION NO_REFUSED 'That group name is refused here.'")});
        // The trigger raises NO_REFUSED only when MATTYPE3 becomes 'Refused', so every other
        // update of DEFAULTS still passes.
        runSql(m_db->params(), {QStringLiteral("CREATE OR ALTER TRIGGER DEFAULTS_NO_REFUSED FOR DEFAULTS BEFORE UPDATE AS "
                                               "BEGIN IF (NEW.MATTYPE3 = 'Refused') THEN EXCEPTION NO_REFUSED; END")});
        const QStringList before =
            rows(QStringLiteral("select MATTYPE3 from DEFAULTS"));
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        DefaultsPage& page = defaults(*w);
        typeInto(page.EditMatType[2], QStringLiteral("Refused"));
        // Posting through the navigator's own button shows the database's exception text as the
        // only dialog.
        clickAction(page.dbNavDefaults, page.dbNavDefaults->action(DbNavigator::Post));
        QCOMPARE(Dialogs::shownTexts(), QStringList{"That group name is refused here."});
        Query& view = w->LookupData->qryDefaultView;
        // The refused value stays in the default view as a pending update instead of being
        // dropped.
        QVERIFY(view.updatesPending());
        QCOMPARE(view.field(QStringLiteral("MATTYPE3")).asString(), QStringLiteral("Refused"));

        // Leaving asks; No goes back to the page with the change kept.
        Dialogs::clearScript();
        Dialogs::queueAnswer(Dialogs::No);
        // The No answer stops the leave, so the page index stays at 0 and the change stays
        // pending.
        ctrlKey(*w, 'M');
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QVERIFY(view.updatesPending());
        QCOMPARE(Dialogs::shown().size(), 1);
        QVERIFY(Dialogs::shownTexts().first().contains(QStringLiteral("Discard the change?")));

        // Closing asks the same; No keeps the window open.
        Dialogs::clearScript();
        Dialogs::queueAnswer(Dialogs::No);
        // No keeps the window open, and the pending change stays.
        w->close();
        QVERIFY(w->isVisible());
        QVERIFY(view.updatesPending());

        // Yes discards, and the window closes; nothing reached the database.
        Dialogs::clearScript();
        // Yes drops the pending update and lets the close go ahead. The column still matches the
        // value read before the test.
        Dialogs::queueAnswer(Dialogs::Yes);
        w->close();
        QVERIFY(!w->isVisible());
        QVERIFY(!view.updatesPending());
        QCOMPARE(rows(QStringLiteral("select MATTYPE3 from DEFAULTS")), before);
    }

    void jobStatesThatCannotBeReadLeaveTheDefaultsUsable()
    {
        // MDNOSTATUS works only through ESTIMATOR, whose read right on JOB_STATUS is taken away
        // before the window opens.
        runSql(m_db->params(), {QStringLiteral("GRANT ESTIMATOR TO MDNOSTATUS"),
                                QStringLiteral("REVOKE SELECT ON JOB_STATUS FROM ESTIMATOR")});
        SessionState s = sessionOn(*m_db, QStringLiteral("MDNOSTATUS"), QStringLiteral("ESTIMATOR"));
        auto w = open(s);
        QVERIFY(showActive(*w));
        // The right is given back only after the window has opened and failed to read the job
        // states, so later tests find it in place.
        runSql(m_db->params(), {QStringLiteral("GRANT SELECT ON JOB_STATUS TO ESTIMATOR")});
        // Exactly one dialog is expected, holding the page's status table message, and the rest of
        // the Defaults data is still open and filled in.
        QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromLatin1(DefaultsPage::StatusTableMessage)});
        QVERIFY(w->LookupData->qryDefaultView.active());
        QVERIFY(!defaults(*w).EditNextEstimateNo->text().isEmpty());
        QVERIFY(w->LookupData->qryDefSection.active());
        w->close();
        QVERIFY(!w->isVisible());
    }

    void cellBeingEditedIsWrittenWhenThePageIsLeftByKeys()
    {
        // Refuses one name, as the database may refuse a value.
        runSql(m_db->params(), {QStringLiteral("CREATE OR ALTER EXCEPTION NO_REFUSED_SECTION 'That section name is refused here.'")});
        runSql(m_db->params(), {QStringLiteral("CREATE OR ALTER TRIGGER DEFAULTSECTIONS_NO_REFUSED FOR DEFAULTSECTIONS "
                                               "BEFORE UPDATE AS BEGIN IF (NEW.NAME = 'Refused') THEN EXCEPTION "
                                               "NO_REFUSED_SECTION; END")});
        // One section row is left, so row 0 of the grid is known to be 'Lighting'.
        runSql(m_db->params(), {QStringLiteral("DELETE FROM DEFAULTSECTIONS"),
                                QStringLiteral("INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('Lighting')")});
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        DbGrid* grid = defaults(*w).dbGridDefaults;
        // The cell's editor is open with the new name typed and not yet ended by Enter.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        grid->edit(grid->currentIndex());
        QWidget* editor = QApplication::focusWidget();
        // The focus must be on a child of the grid rather than the grid itself, which proves an
        // inline editor is open.
        QVERIFY(editor && editor != grid && grid->isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral(" and power"));
        // Ctrl+W while the editor is still open must hand the editor's text to the row and write
        // it before the page changes, without any dialog.
        ctrlKey(*w, 'W');
        QCOMPARE(w->activePage(), TfrmDatabase::Wholesalers);
        QCOMPARE(rows(QStringLiteral("select NAME from DEFAULTSECTIONS")), QStringList{"Lighting and power"});
        QVERIFY(Dialogs::shownTexts().isEmpty());

        // A value the row refuses keeps the user on the page with the editor open.
        ctrlKey(*w, 'D');
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        grid->edit(grid->currentIndex());
        editor = QApplication::focusWidget();
        static_cast<QLineEdit*>(editor)->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Refused"));
        // The trigger refuses 'Refused', so the leave is stopped: the page stays on Defaults and
        // the stored name is still the previous one.
        ctrlKey(*w, 'W');
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(rows(QStringLiteral("select NAME from DEFAULTSECTIONS")), QStringList{"Lighting and power"});
        w->close();
    }

    // A name another row has, typed into a list of names, is refused in words that name it, and the
    // row stays as typed to be put right; a name longer than the column cannot be typed at all.
    void takenAndTooLongNamesInTheDefaultsLists_data()
    {
        // In the data rows, "names" holds the SQL query that lists the names after the post,
        // sorted so that the order can be compared.
        QTest::addColumn<bool>("sections");   // else the job states
        QTest::addColumn<QString>("names");   // what the list holds afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("default sections") << true << QStringLiteral("select NAME from DEFAULTSECTIONS order by NAME")
                                          << "The name \"General\" is already used by another default section: choose another name.";
        QTest::newRow("job states") << false << QStringLiteral("select DESCRIPTION from JOB_STATUS order by DESCRIPTION")
                                    << "The name \"General\" is already used by another job status: choose another name.";
    }

    void takenAndTooLongNamesInTheDefaultsLists()
    {
        QFETCH(bool, sections);
        QFETCH(QString, names);
        QFETCH(QString, message);
        // Both lists are cut to one row named 'General', so the same typed name clashes in either
        // list.
        runSql(m_db->params(), {QStringLiteral("DELETE FROM DEFAULTSECTIONS"), QStringLiteral("DELETE FROM JOB_STATUS"),
                                QStringLiteral("INSERT INTO DEFAULTSECTIONS (NAME) VALUES ('General')"),
                                QStringLiteral("INSERT INTO JOB_STATUS (DESCRIPTION) VALUES ('General')")});
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        DefaultsPage& page = defaults(*w);
        DbGrid* grid = sections ? page.dbGridDefaults : page.dgStatus;
        DbNavigator* navigator = sections ? page.dbNavDefaultSections : page.dbNavStatus;
        Query& list = sections ? w->LookupData->qryDefSection : w->LookupData->qryJob_Status;
        // The navigator's Insert adds an empty row. recNo gives that row's index, which is used as
        // the grid row to edit.
        clickAction(navigator, navigator->action(DbNavigator::Insert));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(list.recNo(), 0));   // the name is the only column shown
        grid->edit(grid->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        // Five copies of a 12-character phrase make 60 characters. The editor keeps only the first
        // 50, so the column's length is enforced while typing.
        QTest::keyClicks(editor, QStringLiteral("Switch room ").repeated(5));
        QCOMPARE(editor->text(), QStringLiteral("Switch room ").repeated(5).left(50));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("General"));
        // Return ends the edit; the processEvents call below lets the editor hand over its text
        // before Post.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();   // the cell's editor hands its text over once its Enter is done
        clickAction(navigator, navigator->action(DbNavigator::Post));
        QCOMPARE(Dialogs::shownTexts(), QStringList{message});
        // The clash is refused with the expected message, the table still holds only the first
        // 'General', and the new row stays pending with what was typed.
        QCOMPARE(rows(names), QStringList{"General"});
        QVERIFY(list.updatesPending());   // kept as typed, to be put right
        QCOMPARE(list.field(sections ? QStringLiteral("NAME") : QStringLiteral("DESCRIPTION")).asString(), QStringLiteral("General"));
        // Putting the name right and posting again succeeds, and the sorted query then returns
        // both rows.
        list.edit();
        list.field(sections ? QStringLiteral("NAME") : QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("General works"));
        clickAction(navigator, navigator->action(DbNavigator::Post));
        QCOMPARE(rows(names), (QStringList{"General", "General works"}));
        w->close();
    }

    void escapeTakesBackTheTypingAndNeitherClosesNorWrites()
    {
        runSql(m_db->params(), {QStringLiteral("UPDATE DEFAULTS SET TERMS = '30 days'")});
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        QLineEdit* terms = defaults(*w).EditTerms;
        typeInto(terms, QStringLiteral("Net 30 days"));
        // Escape in a box with unsaved typing puts back the stored "30 days" and does not close
        // the window.
        QTest::keyClick(terms, Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QCOMPARE(terms->text(), QStringLiteral("30 days"));
        // Escape with nothing being typed does nothing either.
        QTest::keyClick(terms, Qt::Key_Escape);
        QVERIFY(w->isVisible());
        // Closing after the Escapes writes nothing and asks nothing, since no change is left.
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(rows(QStringLiteral("select TERMS from DEFAULTS")), QStringList{"30 days"});
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void keysActOnAReleaseWhosePressTheWindowSaw()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        // A release alone (its press went to a box that has closed) selects nothing.
        w->PageTabs->setFocus();
        // A release whose press the window never saw must not pick Wholesalers.
        QTest::keyRelease(w->PageTabs, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(w->activePage(), TfrmDatabase::Defaults);
        // A press followed by its release does pick the page.
        QTest::keyPress(w->PageTabs, Qt::Key_W, Qt::ControlModifier);
        QTest::keyRelease(w->PageTabs, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(w->activePage(), TfrmDatabase::Wholesalers);
        w->close();
    }

    void altLettersWithoutACommandTypeNothing()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        // Pages whose tables leave the letter L, Q or Z free, in a box of the page.
        for (const char page : {'D', 'C', 'S', 'W', 'M', 'K', 'A'}) {
            pickPage(*w, page);
            QLineEdit* box = w->page(w->activePage())->findChild<QLineEdit*>();
            QVERIFY(box);
            box->setFocus();
            // QTRY waits because the focus may arrive after setFocus returns.
            QTRY_COMPARE(QApplication::focusWidget(), box);
            const QString before = box->text();
            for (Qt::Key key : {Qt::Key_Q, Qt::Key_Z})
                altKey(*w, key);
            // L is no command of these pages (on Kits/Assemblies it is the part search's Clear).
            if (QByteArray("DCSWM").contains(page))
                altKey(*w, Qt::Key_L);
            QCOMPARE(box->text(), before);
        }
        w->close();
    }

    void everyTabIsShownAndClickableAtTheDefaultSize()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        // 800 x 600 is the window's default size. The wait below lets the multi-line tab bar reach
        // the height it needs for its width.
        w->resize(800, 600);
        MultiLineTabs* tabs = w->PageTabs;
        QTRY_VERIFY(tabs->height() == tabs->heightForWidth(tabs->width()));
        QVERIFY(tabs->rowCount() > 1);
        // Each tab's rect is read again after the previous click. Every tab must lie inside the
        // bar, be at least as wide as its caption, and pick its own page when clicked at its
        // centre, so the page enum must match the tab indexes.
        for (int i = TfrmDatabase::PageCount - 1; i >= 0; --i) {
            const QRect r = tabs->tabRect(i);
            QVERIFY2(tabs->rect().contains(r), qPrintable(w->PageControl1->tabText(i)));
            QVERIFY(r.width() >= tabs->fontMetrics().horizontalAdvance(w->PageControl1->tabText(i)));
            QTest::mouseClick(tabs, Qt::LeftButton, {}, r.center());
            QCOMPARE(int(w->activePage()), i);
        }
        w->close();
    }

    void globalPartsSettingsFreesTheManufacturerModuleAndLabelsTheTenthSupplier()
    {
        SessionState s = sessionOn(*m_db);
        auto w = open(s);
        QVERIFY(showActive(*w));
        // Opening Global Parts Settings creates the manufacturer module, ManData.
        pickPage(*w, 'G');
        QVERIFY(w->ManData);
        QWidget* gps = w->page(TfrmDatabase::GlobalPartsSettings);
        QStringList labels;
        // The labels are found through their buddy, the supplier combo box with that number. The
        // expected texts keep "&" as the mnemonic marker, up to two digits for the tenth.
        for (int i : {1, 9, 10}) {
            auto* box = gps->findChild<QComboBox*>(QStringLiteral("dbluSupplier%1").arg(i));
            QVERIFY(box);
            for (QLabel* label : gps->findChildren<QLabel*>())
                if (label->buddy() == box)
                    labels << label->text();
        }
        QCOMPARE(labels, (QStringList{"&1:", "&9:", "&10:"}));

        // Moving to Defaults frees ManData, leaving the pointer null.
        pickPage(*w, 'D');
        QVERIFY(!w->ManData);
        // The next page that needs it makes a fresh one.
        pickPage(*w, 'M');
        QVERIFY(w->ManData && w->ManData->connected());
        w->close();
    }

    void unconnectedWindowIsNotShown()
    {
        SessionState s = sessionOn(*m_db);
        // The suffix points the session at a database path that cannot be opened, so the
        // connection fails.
        s.databasePath += QStringLiteral(".missing");
        auto w = open(s);
        QVERIFY(!w->connected());
        // The failure is reported with the window's connection message, and the window is never
        // shown.
        QVERIFY(Dialogs::shownTexts().contains(QString::fromLatin1(TfrmDatabase::ConnectionMessage)));
    }
};

QTEST_MAIN(TestDatabaseWindow)
#include "test_database_window.moc"
