// The Customers and Sites pages over the address-book modules: entry, search as you type, the
// search box's right click, writing on leave, help and e-mail keys.
#include "MailRecorder.h"
#include "MasterDataFixture.h"

#include "data/DbGrid.h"
#include "masterdata/AddressBookPage.h"
#include "platform/Desktop.h"
#include "platform/Settings.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleSite.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

using namespace MasterDataFixture;

// Each test gets its own window from showWindow, on one database filled once for the whole
// program; m_opened collects the URLs the program asks the desktop to open.
class TestAddressBookPages : public MasterDataTest {
    Q_OBJECT

    QList<QUrl> m_opened;

    // The cast assumes the page at p is an AddressBookPage, so only the Customers and Sites pages
    // are passed in.
    static AddressBookPage& page(TfrmDatabase& w, TfrmDatabase::Page p) { return *static_cast<AddressBookPage*>(w.page(p)); }

    void prepareDatabase() override
    {
        // Two names start with "ab" in different letter case, and only Brook Estates has an e-mail
        // address, which the mail key needs.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Abbey Homes')"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('abacus ltd')"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME, EMAIL) VALUES ('Brook Estates', 'office@brook.example')"),
                                QStringLiteral("INSERT INTO SITE (NAME) VALUES ('Quay Street')"),
                                QStringLiteral("INSERT INTO SITE (NAME) VALUES ('Dock Road')")});
        // Installed once for the whole program, so URLs (help pages among them) are recorded here
        // instead of opened.
        setUrlHandlerForTests([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    void prepareTest() override
    {
        // Each test starts with an empty list, since the handler from prepareDatabase stays
        // installed across tests.
        m_opened.clear();
    }

private slots:
    void customerSearchRunsAsYouType_data()
    {
        QTest::addColumn<bool>("autoSearch");
        QTest::addColumn<QStringList>("afterTyping");
        // With auto search on, typing "ab" alone narrows the list to both "ab" names, whatever
        // their case.
        QTest::newRow("on") << true << QStringList{"Abbey Homes", "abacus ltd"};
        // With it off, typing leaves all three customers in the list until the search is run.
        QTest::newRow("off") << false << QStringList{"Abbey Homes", "Brook Estates", "abacus ltd"};
    }

    void customerSearchRunsAsYouType()
    {
        QFETCH(bool, autoSearch);
        QFETCH(QStringList, afterTyping);
        // The Defaults page, left for this page, sets the session's option from the settings.
        Settings().writeString(QStringLiteral("Default"), QStringLiteral("AutoSearch"),
                               autoSearch ? QStringLiteral("True") : QStringLiteral("False"));
        QVERIFY(showWindow());
        TfrmDatabase& w = *m_window;
        pickPage(w, 'C');
        AddressBookPage& customers = page(w, TfrmDatabase::Customers);
        // Picking the page puts the focus on its grid, so the search box has to be clicked before
        // typing.
        QCOMPARE(QApplication::focusWidget(), customers.findChild<DbGrid*>(QStringLiteral("DBGridClients")));
        QTest::mouseClick(customers.edSearch, Qt::LeftButton);
        QTest::keyClicks(customers.edSearch, QStringLiteral("ab"));
        QCOMPARE(columnOf(w.CustomerData->qryCustomer, QStringLiteral("NAME")), afterTyping);
        // The search button runs it either way.
        QTest::mouseClick(customers.toolBar->widgetForAction(customers.ActionSearch), Qt::LeftButton);
        // After the search button, both rows give the same two names, whatever the option.
        QCOMPARE(columnOf(w.CustomerData->qryCustomer, QStringLiteral("NAME")), (QStringList{"Abbey Homes", "abacus ltd"}));
        w.close();
    }

    void rightClickEmptiesTheSiteSearchBoxAndSearchesNothing()
    {
        QVERIFY(showWindow());
        TfrmDatabase& w = *m_window;
        ctrlKey(w, 'S');
        AddressBookPage& sites = page(w, TfrmDatabase::Sites);
        QTest::mouseClick(sites.edSearch, Qt::LeftButton);
        // Typing "Q" leaves only Quay Street.
        QTest::keyClicks(sites.edSearch, QStringLiteral("Q"));
        QCOMPARE(w.SiteData->qrySite.recordCount(), 1);
        QTest::mouseClick(sites.edSearch, Qt::RightButton);
        QVERIFY(sites.edSearch->text().isEmpty());
        // Emptying the box by right click runs no new search, so the one row stays.
        QCOMPARE(w.SiteData->qrySite.recordCount(), 1);
        w.close();
    }

    void leavingWritesAnUnpostedEditAndReentryShowsEveryone()
    {
        QVERIFY(showWindow());
        TfrmDatabase& w = *m_window;
        ctrlKey(w, 'S');
        QVERIFY(w.SiteData->qrySite.locate(QStringLiteral("NAME"), {QStringLiteral("Dock Road")}));
        QLineEdit* town = page(w, TfrmDatabase::Sites).findChild<QLineEdit*>(QStringLiteral("edTOWN"));
        QTest::mouseClick(town, Qt::LeftButton);
        QTest::keyClicks(town, QStringLiteral("Hull"));
        // Ctrl+D moves to Defaults, which writes the unposted town edit and drops the page's data
        // module.
        ctrlKey(w, 'D');
        QVERIFY(!w.SiteData);
        QCOMPARE(rows(QStringLiteral("select TOWN from SITE where NAME = 'Dock Road'")), QStringList{"Hull"});
        ctrlKey(w, 'S');
        // On coming back, the list shows every site again and does not keep the earlier search.
        QCOMPARE(columnOf(w.SiteData->qrySite, QStringLiteral("NAME")), (QStringList{"Dock Road", "Quay Street"}));
        w.close();
        QVERIFY(!w.SiteData);
    }

    void helpAndEmailKeysActOnTheActivePage()
    {
        QTemporaryDir dir;
        const MailRecorder mail{QDir(dir.path())};
        QVERIFY(mail.installed());

        QVERIFY(showWindow());
        TfrmDatabase& w = *m_window;
        // Expected in m_opened, in order: help on Defaults, then on Customers, then on Sites, each
        // from the page active when Alt+H is pressed.
        altKey(w, Qt::Key_M);   // nothing on Defaults
        QVERIFY(!QFile::exists(mail.log()));
        altKey(w, Qt::Key_H);
        pickPage(w, 'C');
        QVERIFY(w.CustomerData->qryCustomer.locate(QStringLiteral("NAME"), {QStringLiteral("Brook Estates")}));
        altKey(w, Qt::Key_H);
        // Mails the current customer, Brook Estates, whose address the recorder's log must
        // contain.
        altKey(w, Qt::Key_M);
        ctrlKey(w, 'S');
        altKey(w, Qt::Key_H);
        QCOMPARE(m_opened, (QList<QUrl>{helpUrl(QStringLiteral("Brenvo"), 11), helpUrl(QStringLiteral("Brenvo"), 50),
                                        helpUrl(QStringLiteral("Brenvo"), 53)}));
        // The recorder's log may appear only after the key is handled, so the check waits for it.
        QTRY_VERIFY(QFile::exists(mail.log()));
        QFile args(mail.log());
        QVERIFY(args.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(args.readAll()).contains(QStringLiteral("office@brook.example")));
        w.close();
    }
};

QTEST_MAIN(TestAddressBookPages)
#include "test_address_book_pages.moc"
