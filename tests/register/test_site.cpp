// The site address book against a fresh estimating database: the delete of a site with its
// locations and invoice items as one unit, the in-use refusals, the contact of sites entered without
// name parts, and the search by name.
#include "shared/TDataModuleSite.h"

#include "RegisterFixture.h"
#include "data/DbError.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QTest>
#include <memory>

using namespace RegisterFixture;

namespace {

// Two sites: 801 with two locations and one invoice item, 802 with one of each. Deleting 801 is
// checked against 802's rows staying.
const QStringList SiteWithDependents{
    QStringLiteral("INSERT INTO SITE (ID, NAME) VALUES (801, 'Quay Street')"),
    QStringLiteral("INSERT INTO SITE (ID, NAME) VALUES (802, 'Dock Road')"),
    QStringLiteral("INSERT INTO LOCATION (ID, SITE_ID, DESCRIPTION) VALUES (1, 801, 'Plant room')"),
    QStringLiteral("INSERT INTO LOCATION (ID, SITE_ID, DESCRIPTION) VALUES (2, 801, 'Roof')"),
    QStringLiteral("INSERT INTO LOCATION (ID, SITE_ID, DESCRIPTION) VALUES (3, 802, 'Basement')"),
    QStringLiteral("INSERT INTO SITE_INVOICE_ITEM (ID, SITE_ID, DESCRIPTION) VALUES (1, 801, 'Service')"),
    QStringLiteral("INSERT INTO SITE_INVOICE_ITEM (ID, SITE_ID, DESCRIPTION) VALUES (2, 802, 'Service')"),
};

} // namespace

// Each test gets a fresh site module over one shared database, which init() empties. The last test
// drops LOCATION, so init() leaves that table out afterwards.
class TestSite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initTests();
        m_db = std::make_unique<TestDatabase>();
        // A database rule that refuses to delete one site, so that the site's own delete fails after
        // its dependent rows were deleted.
        runSql(m_db->params(), {QStringLiteral("CREATE EXCEPTION E_TEST_KEEP 'This site is kept'"),
                                QStringLiteral("CREATE TRIGGER SITE_TEST_KEEP FOR SITE BEFORE DELETE AS BEGIN "
                                               "IF (OLD.NAME = 'Kept') THEN EXCEPTION E_TEST_KEEP; END")});
    }

    void init()
    {
        Dialogs::clearScript();
        // Rows that carry a SITE_ID are deleted before SITE itself. LOCATION goes first of all
        // while it still exists.
        QStringList reset{QStringLiteral("DELETE FROM ENQUIRY"), QStringLiteral("DELETE FROM EQUIPMENT_REGISTER"),
                          QStringLiteral("DELETE FROM APPOINTMENT"), QStringLiteral("DELETE FROM SITE_INVOICE_ITEM"),
                          QStringLiteral("DELETE FROM SITE")};
        // Once withoutLocationTableOnlyTheSiteGoes has dropped LOCATION, a delete from it would
        // fail.
        if (m_locationExists)
            reset.prepend(QStringLiteral("DELETE FROM LOCATION"));
        runSql(m_db->params(), reset);
        // A new module per test, so no cached change from a previous test carries over.
        m_book = std::make_unique<TDataModuleSite>(m_db->params());
        QVERIFY(m_book->connected());
        // The site list is already open when each test starts.
        m_book->qrySite.open();
    }

    // The module is released before the next init() deletes rows under it.
    void cleanup() { m_book.reset(); }

    void deleteTakesLocationsAndInvoiceItems()
    {
        runSql(m_db->params(), SiteWithDependents);
        Query& q = m_book->qrySite;
        // An empty search text lists every site, so locate can find 801.
        m_book->SiteSearch(QString());
        QVERIFY(q.locate(QStringLiteral("ID"), {801}));
        // deleteRecord only caches the delete.
        q.deleteRecord();
        // Nothing is written until the next apply.
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT COUNT(*) FROM LOCATION WHERE SITE_ID = 801")), QStringList{"2"});
        // The search applies the cached delete before it reloads. The reads below show site 801
        // gone with its two locations and its invoice item, while 802 keeps its own rows.
        m_book->SiteSearch(QString());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM SITE")), QStringList{"Dock Road"});
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT SITE_ID FROM LOCATION")), QStringList{"802"});
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT SITE_ID FROM SITE_INVOICE_ITEM")), QStringList{"802"});
    }

    void failedSiteDeleteKeepsItsRows()
    {
        // The trigger refuses to delete 'Kept'. Its location and invoice item are there so their
        // deletes run before the site's own delete fails.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO SITE (ID, NAME) VALUES (803, 'Kept')"),
                                QStringLiteral("INSERT INTO LOCATION (ID, SITE_ID) VALUES (10, 803)"),
                                QStringLiteral("INSERT INTO SITE_INVOICE_ITEM (ID, SITE_ID) VALUES (10, 803)")});
        Query& q = m_book->qrySite;
        m_book->SiteSearch(QString());
        QVERIFY(q.locate(QStringLiteral("ID"), {803}));
        q.deleteRecord();
        try {
            // Applying the delete raises the trigger's exception, which leaves the search as a
            // DbError.
            m_book->SiteSearch(QString());
            QFAIL("the refused delete was not reported");
        } catch (const DbError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("This site is kept")), e.what());
        }
        // The failed apply leaves the delete cached. The location and invoice item, deleted before
        // the site, are back as well, so all three deletes were undone together.
        QVERIFY(q.updatesPending());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM SITE")), QStringList{"Kept"});
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT ID FROM LOCATION")), QStringList{"10"});
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT ID FROM SITE_INVOICE_ITEM")), QStringList{"10"});
        // Given up, the site stays as it was.
        Dialogs::queueAnswer(Dialogs::Yes);
        // The queued Yes answers the prompt that saveOrDiscardPending shows; afterwards nothing is
        // pending and the site is unchanged.
        QVERIFY(m_book->saveOrDiscardPending());
        QVERIFY(!q.updatesPending());
        // Renamed so the trigger no longer refuses the site when the next init() deletes every row
        // of SITE.
        runSql(m_db->params(), {QStringLiteral("UPDATE SITE SET NAME = 'Released' WHERE ID = 803")});
    }

    void deleteRefusedWhileInUse_data()
    {
        // Each row links site 801 from one more table and states the refusal text that must be
        // shown.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("message");
        QTest::newRow("equipment register") << "INSERT INTO EQUIPMENT_REGISTER (ID, SITE_ID) VALUES (1, 801)"
                                            << "This Site is in use by the Equipment Register. If you wish to remove it "
                                               "then you should remove it from the Equipment Register first.";
        QTest::newRow("planner") << "INSERT INTO APPOINTMENT (ID, SITE_ID) VALUES (1, 801)"
                                 << "This Site is in use by the Appointment Planner. If you wish to remove it then you "
                                    "should remove it from the Planner first.";
        QTest::newRow("enquiries") << "INSERT INTO ENQUIRY (ENQUIRY_ID, SITE_ID) VALUES (1, 801)"
                                   << "This Site is in use by Enquries. If you wish to remove it then you should remove "
                                      "it from Enquiries first.";
    }

    void deleteRefusedWhileInUse()
    {
        QFETCH(QString, reference);
        QFETCH(QString, message);
        runSql(m_db->params(), SiteWithDependents + QStringList{reference});
        Query& q = m_book->qrySite;
        m_book->SiteSearch(QString());
        QVERIFY(q.locate(QStringLiteral("ID"), {801}));
        // The refusal comes from deleteRecord itself: the message is shown, Abort is thrown and no
        // delete is cached.
        QVERIFY_THROWS_EXCEPTION(Abort, q.deleteRecord());
        QCOMPARE(Dialogs::shownTexts(), QStringList{message});
        QVERIFY(!q.updatesPending());
        // The search has nothing to apply, so both sites and 801's two locations remain.
        m_book->SiteSearch(QString());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT COUNT(*) FROM LOCATION WHERE SITE_ID = 801")), QStringList{"2"});
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT COUNT(*) FROM SITE")), QStringList{"2"});
    }

    void typedContactSurvivesWithoutNameParts()
    {
        Query& q = m_book->qrySite;
        q.append();
        q.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Town Hall"));
        q.field(QStringLiteral("CONTACT")).setAsString(QStringLiteral("Caretaker"));
        q.post();
        // Posting an appended row reaches the database at once, unlike the delete, which waits for
        // the search.
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME, CONTACT FROM SITE")), QStringList{"Town Hall|Caretaker"});
        // Once name parts are given, they make the contact.
        q.edit();
        q.field(QStringLiteral("TITLE")).setAsString(QStringLiteral("Ms"));
        q.field(QStringLiteral("LAST_NAME")).setAsString(QStringLiteral("Hale"));
        q.post();
        // The typed contact is replaced by one built from the title and the last name.
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME, CONTACT FROM SITE")), QStringList{"Town Hall|Ms  Hale"});
    }

    void searchByNamePrefix()
    {
        runSql(m_db->params(), {QStringLiteral("INSERT INTO SITE (NAME) VALUES ('dock road')"),
                                QStringLiteral("INSERT INTO SITE (NAME) VALUES ('Docklands')"),
                                QStringLiteral("INSERT INTO SITE (NAME) VALUES ('Old Dock')"),
                                QStringLiteral("INSERT INTO SITE (NAME) VALUES ('Große Straße 5')")});
        // Only names starting with DOCK match, in any case, so Old Dock is left out. Capitals sort
        // before lower case, which puts Docklands ahead of dock road.
        m_book->SiteSearch(QStringLiteral("DOCK"));
        QCOMPARE(columnOf(m_book->qrySite, QStringLiteral("NAME")), (QStringList{"Docklands", "dock road"}));
        // A capital longer than its letter: the database capitalises both sides alike.
        m_book->SiteSearch(QStringLiteral("große"));
        QCOMPARE(columnOf(m_book->qrySite, QStringLiteral("NAME")), QStringList{"Große Straße 5"});
        m_book->SiteSearch(QString());
        QCOMPARE(columnOf(m_book->qrySite, QStringLiteral("NAME")),
                 (QStringList{"Docklands", "Große Straße 5", "Old Dock", "dock road"}));
    }

    // Last: takes the LOCATION table away.
    void withoutLocationTableOnlyTheSiteGoes()
    {
        // The old module is released before the table is dropped. The new one is built against the
        // database without LOCATION.
        m_book.reset();
        runSql(m_db->params(), SiteWithDependents);
        runSql(m_db->params(), {QStringLiteral("DELETE FROM LOCATION"), QStringLiteral("DROP TABLE LOCATION")});
        // From now on init() leaves LOCATION out of its reset.
        m_locationExists = false;
        m_book = std::make_unique<TDataModuleSite>(m_db->params());
        Query& q = m_book->qrySite;
        m_book->SiteSearch(QString());
        QVERIFY(q.locate(QStringLiteral("ID"), {801}));
        q.deleteRecord();
        m_book->SiteSearch(QString());
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT NAME FROM SITE")), QStringList{"Dock Road"});
        // Without LOCATION the delete takes only the site: 801's invoice item stays beside 802's.
        QCOMPARE(readRows(m_db->params(), QStringLiteral("SELECT SITE_ID FROM SITE_INVOICE_ITEM ORDER BY SITE_ID")),
                 (QStringList{"801", "802"}));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleSite> m_book;
    bool m_locationExists = true;
};

QTEST_GUILESS_MAIN(TestSite)
#include "test_site.moc"
