// The Database window in real windows: an X display with a window manager, keys pressed and
// released through the X server as a person's are, and a real error box closed by its Enter.
#include "MasterDataFixture.h"
#include "RealDisplay.h"

#include "data/DbGrid.h"
#include "masterdata/AddressBookPage.h"
#include "masterdata/AlternatePartsPage.h"
#include "masterdata/AssembliesKitsPage.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/DefaultsPage.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/TDataModuleAssembly.h"
#include "platform/Settings.h"
#include "shared/TDataModuleData.h"

#include <QLineEdit>
#include <QScreen>

using namespace MasterDataFixture;

// The same window is driven with real input through the display. prepareTest reloads one
// manufacturer (100), one part (A1) that sits in both alternate group 1 and kit 1, one customer
// and the terms "30 days", then shows m_window. cleanup turns scripted dialogs back on and
// destroys the window, so a test that switched to real boxes cannot affect the next one.
class TestDatabaseWindowReal : public MasterDataTest {
    Q_OBJECT

    template <class PageType>
    PageType& page(TfrmDatabase::Page which)
    {
        // Uses static_cast with no check: the caller's PageType must match the page at that index.
        return *static_cast<PageType*>(m_window->page(which));
    }

    // A click on the page's tab, as the user picks it.
    void clickTab(TfrmDatabase::Page which)
    {
        // The click goes through the X server and arrives later, so QTRY waits until the page is
        // active.
        RealInput::click(m_window->PageTabs, m_window->PageTabs->tabRect(which).center());
        QTRY_COMPARE(m_window->activePage(), which);
    }

    void clickInto(QWidget* box)
    {
        // Likewise waits until the click's focus has arrived before the test types anything.
        RealInput::click(box);
        QTRY_COMPARE(QApplication::focusWidget(), box);
    }

    void prepareTest() override
    {
        // Each test starts from the same rows: part A1 with catalogue AC-100 from manufacturer
        // 100, group 1 "Double sockets" holding A1, kit 1 "Boiler" holding A1, and customer "Abbey
        // Homes".
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ALTDETAIL"), QStringLiteral("DELETE FROM ALT"),
                QStringLiteral("DELETE FROM ASSDETAIL"), QStringLiteral("DELETE FROM ASS"),
                QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM MAN"), QStringLiteral("DELETE FROM CUSTOMER"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Electrical', 'ACME')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, FIT1) "
                               "VALUES ('A1', 100, 'ACME', 'AC-100', 'Socket', 0.5)"),
                QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Double sockets')"),
                QStringLiteral("INSERT INTO ALTDETAIL (ALTID, UN, MANCODE, MANGROUP) VALUES (1, 'A1', 100, 'ACME')"),
                QStringLiteral("INSERT INTO ASS (ID, NAME) VALUES (1, 'Boiler')"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) VALUES (1, 'A1', 1, 0.5, 1)"),
                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Abbey Homes')"),
                QStringLiteral("UPDATE DEFAULTS SET TERMS = '30 days'")});
        QVERIFY(showWindow());
    }

private slots:
    void cleanup()
    {
        // Restored before the window is destroyed, so any dialog raised while tearing down is
        // scripted again.
        Dialogs::setScripted(true);
        m_window.reset();
    }

    void everyTabIsClickableAtTheDefaultSize()
    {
        // The tab bar's height is awaited before clicking, since its rows depend on the width.
        m_window->resize(800, 600);
        QTRY_COMPARE(m_window->size(), QSize(800, 600));
        QTRY_VERIFY(m_window->PageTabs->height() == m_window->PageTabs->heightForWidth(m_window->PageTabs->width()));
        for (int i = TfrmDatabase::PageCount - 1; i >= 0; --i)
            clickTab(TfrmDatabase::Page(i));
    }

    // The window put back to its saved rectangle each time it is activated stays maximised when the
    // user maximised it: an error box closed (or any of its dialogs) used to shrink it back.
    void maximisedWindowStaysMaximisedAfterAnErrorBox()
    {
        Settings settings;
        // Saves bounds of 800 x 600 at (60, 40), so the restored rectangle differs from the
        // maximised one.
        for (const auto& [name, value] : {std::pair{"frmDatabaseTop", 40}, {"frmDatabaseLeft", 60}, {"frmDatabaseRight", 860},
                                          {"frmDatabaseBottom", 640}})
            settings.writeInteger(QStringLiteral("FormSize"), QString::fromLatin1(name), value);
        QVERIFY(showWindow());
        m_window->showMaximized();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The window is maximised only when its frame spans the screen's available width and its
        // geometry equals the client area that the display reports.
        QTRY_VERIFY(m_window->isMaximized() && RealDisplay::frameOnScreen(m_window.get()).width() >= screen.width()
                    && m_window->geometry() == RealDisplay::clientOnScreen(m_window.get()));
        const QRect maximised = m_window->geometry();

        // From here the error box is a real dialog. The watcher closes it with a real Return, the
        // way a user would.
        Dialogs::setScripted(false);
        RealInput::whenModal([](QWidget*) { RealInput::tap(QStringLiteral("Return")); });
        Dialogs::error(QStringLiteral("The supplier could not be saved."));
        QTRY_VERIFY(m_window->isActiveWindow());
        RealInput::settle(300);
        // After activation returns and 300 ms have passed, the window must still be maximised with
        // the same geometry.
        QVERIFY(m_window->isMaximized());
        QCOMPARE(m_window->geometry(), maximised);
    }

    void enterThatClosesTheErrorBoxDoesNotAddAgain()
    {
        clickTab(TfrmDatabase::AlternateParts);
        auto& alt = page<AlternatePartsPage>(TfrmDatabase::AlternateParts);
        clickInto(alt.Panel13->edCatalogue);
        RealInput::type(QStringLiteral("AC-1"));
        // Searching "AC-1" narrows the part list to A1, which group 1 already holds.
        QTRY_COMPARE(m_window->LookupData->qryPart.recordCount(), 1);

        // The part is in the group already: Enter adds, the database refuses, the box comes up
        // and is closed by Enter; the release of that Enter must not add again.
        Dialogs::setScripted(false);
        int boxes = 0;
        // The first box is counted and closed with Return. Before that, a second watcher is armed
        // that counts any further box and rejects it, so a second add would show up in the count.
        RealInput::whenModal([&boxes](QWidget*) {
            ++boxes;
            RealInput::whenModal(
                [&boxes](QWidget* again) {
                    ++boxes;
                    static_cast<QDialog*>(again)->reject();
                },
                1500);
            RealInput::tap(QStringLiteral("Return"));
        });
        RealInput::tap(QStringLiteral("Return"));
        // Waits 1800, longer than the 1500 given to the second watcher.
        RealInput::settle(1800);
        QCOMPARE(boxes, 1);
        // The refused add left the group at its one detail row.
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL")), QStringList{"1"});
    }

    // A figure the column cannot hold, posted with one click, and typed again and posted again: each
    // time the refusal comes once, in one box closed by its Enter, whatever the focus does while the
    // box is up; nothing is stored.
    void refusedFigureIsToldOncePerPost()
    {
        auto& defaults = page<DefaultsPage>(TfrmDatabase::Defaults);
        // Index 2 is the third labour rate, named in the message as rate 3.
        QLineEdit* rate = defaults.EditLabourRate.at(2);
        QWidget* post = defaults.dbNavDefaults->widgetForAction(defaults.dbNavDefaults->action(DbNavigator::Post));
        const QStringList before = rows(QStringLiteral("select LABOURRATE3 from DEFAULTS"));
        clickInto(rate);
        Dialogs::setScripted(false);
        BoxAnswerer boxes;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            RealInput::chord({QStringLiteral("ctrl")}, QStringLiteral("a"));
            // The typed figure is two hundredths above the 21,474,836.47 the message allows.
            RealInput::type(QStringLiteral("21474836.49"));
            QTRY_COMPARE(rate->text(), QStringLiteral("21474836.49"));
            RealInput::click(post);
            RealInput::settle(1800);
            // QStringList(attempt, text) holds attempt copies of the message, so after the second
            // post exactly two boxes, one per post, must have been shown.
            QCOMPARE(boxes.texts, QStringList(attempt, QStringLiteral("The labour rate 3 can be at most 21,474,836.47.")));
            // Focus comes back to the rate box after each box closes.
            QTRY_COMPARE(QApplication::focusWidget(), rate);
        }
        QCOMPARE(rows(QStringLiteral("select LABOURRATE3 from DEFAULTS")), before);
    }

    void altLettersTypeNothingAndAltLOnKitsClearsWithoutDeleting()
    {
        clickTab(TfrmDatabase::Customers);
        QLineEdit* name = page<AddressBookPage>(TfrmDatabase::Customers).findChild<QLineEdit*>(QStringLiteral("edNAME"));
        QVERIFY(name);
        clickInto(name);
        const QString before = name->text();
        // On Customers, neither Alt+L nor Alt+Q is a command, and neither may type into the name
        // box.
        RealInput::chord({QStringLiteral("alt")}, QStringLiteral("l"));
        RealInput::chord({QStringLiteral("alt")}, QStringLiteral("q"));
        QCOMPARE(name->text(), before);

        clickTab(TfrmDatabase::AssembliesKits);
        auto& kits = page<AssembliesKitsPage>(TfrmDatabase::AssembliesKits);
        clickInto(kits.Panel10->edDescription);
        RealInput::type(QStringLiteral("Sock"));
        DbGrid* items = kits.dbGridAssDetail;
        // Clicks row 0, column 1 of the kit's items, so the focus is in the grid when Alt+L is
        // sent.
        RealInput::click(items->viewport(), items->visualRect(items->model()->index(0, 1)).center());
        QTRY_COMPARE(QApplication::focusWidget(), items);
        RealInput::chord({QStringLiteral("alt")}, QStringLiteral("l"));
        // Alt+L clears the part search text. The count below shows that the kit's item row was not
        // deleted.
        QTRY_COMPARE(kits.Panel10->edDescription->text(), QString());
        QCOMPARE(rows(QStringLiteral("select count(*) from ASSDETAIL")), QStringList{"1"});
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void cellBeingEditedIsWrittenWhenCtrlLetterLeavesThePage()
    {
        clickTab(TfrmDatabase::AlternateParts);
        auto& alt = page<AlternatePartsPage>(TfrmDatabase::AlternateParts);
        DbGrid* groups = alt.dbGridAlt;
        const QPoint cell = groups->visualRect(groups->model()->index(0, 0)).center();
        RealInput::click(groups->viewport(), cell);
        QTRY_COMPARE(QApplication::focusWidget(), groups);
        // The double-click opens the cell's editor; the wait checks that the focus has moved to a
        // child of the grid.
        QTest::mouseDClick(groups->viewport(), Qt::LeftButton, {}, cell);
        QTRY_VERIFY(QApplication::focusWidget() != groups && groups->isAncestorOf(QApplication::focusWidget()));
        RealInput::tap(QStringLiteral("End"));
        RealInput::type(QStringLiteral(" twin"));
        // Ctrl+D leaves the page while the editor is still open. The typed text must be written to
        // the ALT row before Defaults is shown.
        RealInput::chord({QStringLiteral("ctrl")}, QStringLiteral("d"));
        QTRY_COMPARE(m_window->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 1")), QStringList{"Double sockets twin"});
    }

    void escapeTakesBackTheTypingAndKeepsTheWindow()
    {
        QLineEdit* terms = page<DefaultsPage>(TfrmDatabase::Defaults).EditTerms;
        clickInto(terms);
        RealInput::tap(QStringLiteral("End"));
        RealInput::type(QStringLiteral(" net"));
        QTRY_COMPARE(terms->text(), QStringLiteral("30 days net"));
        // A real Escape puts back the stored terms and leaves the window open. Closing afterwards
        // writes nothing.
        RealInput::tap(QStringLiteral("Escape"));
        QTRY_COMPARE(terms->text(), QStringLiteral("30 days"));
        QVERIFY(m_window->isVisible());
        m_window->close();
        QCOMPARE(rows(QStringLiteral("select TERMS from DEFAULTS")), QStringList{"30 days"});
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestDatabaseWindowReal)
#include "test_database_window_real.moc"
