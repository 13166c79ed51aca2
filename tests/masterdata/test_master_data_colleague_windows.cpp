// The Database window through real keys while a colleague works on the same rows from an attachment
// of their own: the global update of a manufacturer whose row the colleague changed meanwhile, a
// part save that meets the colleague still holding the part after every retry, and a saved row that
// shows what the colleague saved meanwhile in its other columns.
#include "CatalogueSql.h"
#include "MasterDataFixture.h"
#include "TestSql.h"

#include "masterdata/DbNavigator.h"
#include "masterdata/DefaultsPage.h"
#include "masterdata/GlobalPartsSettingsPage.h"
#include "masterdata/ManufacturersPage.h"
#include "masterdata/PartsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModuleSupplier.h"
#include "masterdata/WholesalersPage.h"
#include "shared/TDataModuleData.h"
#include "shared/TDataModuleSite.h"

#include <QAction>
#include <QLineEdit>

#include <functional>
#include <vector>

using namespace MasterDataFixture;

class TestMasterDataColleagueWindows : public MasterDataTest {
    Q_OBJECT

    GlobalPartsSettingsPage& settings()
    {
        return *static_cast<GlobalPartsSettingsPage*>(m_window->page(TfrmDatabase::GlobalPartsSettings));
    }
    PartsPage& parts() { return *static_cast<PartsPage*>(m_window->page(TfrmDatabase::Parts)); }

    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM MANSUB"), QStringLiteral("DELETE FROM MAN"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, EMAIL, DISC1, DISC2) "
                               "VALUES (10, 'Acme', 'ACM', 'old@', 0, 4)"),
                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (10, 1, 'Acme one', 'ACM')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, MANDESC, CATALOGUE, DESCRIPTION, NET2, DISC1, DISC2) "
                               "VALUES ('P1', 10, 1, 'ACM', 'AB100', 'Lamp', 10, 0, 4)"),
                QStringLiteral("DELETE FROM SUPPLIER WHERE ID > 1"), QStringLiteral("DELETE FROM SITE"),
                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME, FAX, EMAIL) VALUES (2, 'Northern', '0', 'old@')"),
                QStringLiteral("INSERT INTO SITE (ID, NAME, FAX, EMAIL) VALUES (1, 'Depot', '0', 'old@')"),
                QStringLiteral("UPDATE DEFAULTS SET VATREG = '0', TERMS = 'old'")});
    }

    // A page's row, the box the user types into and the box of the column the colleague changes.
    struct SavedRow {
        const char* name;
        char pageKey;
        TfrmDatabase::Page page;
        std::function<Query&(TfrmDatabase&)> list;
        const char* key;          // the row's key column and value, to find it
        int id;
        const char* mine;         // the box the user types into
        const char* theirs;       // the box of the colleague's column
        const char* colleague;    // the colleague's save
        const char* stored;       // mine|theirs as stored afterwards
    };

    static const std::vector<SavedRow>& savedRows()
    {
        static const std::vector<SavedRow> table{
            {"wholesaler", 'W', TfrmDatabase::Wholesalers, [](TfrmDatabase& w) -> Query& { return w.SupplierData->qrySupplier; },
             "ID", 2, "edFAX", "edSupplierEmail", "UPDATE SUPPLIER SET EMAIL = 'sales@' WHERE ID = 2",
             "select FAX, EMAIL from SUPPLIER where ID = 2"},
            {"manufacturer", 'M', TfrmDatabase::Manufacturers, [](TfrmDatabase& w) -> Query& { return w.ManData->qryManWide; },
             "CODE", 10, "edFAX", "edManEmail", "UPDATE MAN SET EMAIL = 'sales@' WHERE CODE = 10",
             "select FAX, EMAIL from MAN where CODE = 10"},
            {"site", 'S', TfrmDatabase::Sites, [](TfrmDatabase& w) -> Query& { return w.SiteData->list; }, "ID", 1, "edFAX",
             "edSiteEmail", "UPDATE SITE SET EMAIL = 'sales@' WHERE ID = 1", "select FAX, EMAIL from SITE where ID = 1"},
            {"defaults", 'D', TfrmDatabase::Defaults, [](TfrmDatabase& w) -> Query& { return w.LookupData->qryDefaultView; },
             nullptr, 0, "EditVatReg", "EditTerms", "UPDATE DEFAULTS SET TERMS = 'sales@'", "select VATREG, TERMS from DEFAULTS"},
        };
        return table;
    }

private slots:
    // The user types into one box of a row and saves it with the navigator's Post; a colleague
    // saved another column of it meanwhile. The page shows the row as stored at once, the
    // colleague's value with the user's, and the focus stays in the box the user typed in.
    void aSavedRowShowsWhatAColleagueSavedMeanwhile_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(savedRows().size()); ++i)
            QTest::newRow(savedRows().at(size_t(i)).name) << i;
    }

    void aSavedRowShowsWhatAColleagueSavedMeanwhile()
    {
        QFETCH(int, row);
        const SavedRow& r = savedRows().at(size_t(row));
        openOn(r.pageKey, r.page);
        DatabasePage& page = *m_window->page(r.page);
        Query& list = r.list(*m_window);
        if (r.key)
            QVERIFY(list.locate(QString::fromLatin1(r.key), {r.id}));
        auto* mine = page.findChild<QLineEdit*>(QString::fromLatin1(r.mine));
        auto* theirs = page.findChild<QLineEdit*>(QString::fromLatin1(r.theirs));
        QVERIFY(mine && theirs);
        QVERIFY(!theirs->text().isEmpty() && theirs->text() != QStringLiteral("sales@"));
        runSql(m_db->params(), {QString::fromLatin1(r.colleague)});

        typeInto(mine, QStringLiteral("7"));
        DbNavigator* navigator = nullptr;
        for (DbNavigator* n : page.findChildren<DbNavigator*>())
            if (n->query() == &list)
                navigator = n;
        QVERIFY(navigator);
        QTest::mouseClick(navigator->widgetForAction(navigator->action(DbNavigator::Post)), Qt::LeftButton);

        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows(QString::fromLatin1(r.stored)), QStringList{"7|sales@"});
        QVERIFY(!list.editing());
        QVERIFY(!list.updatesPending());
        QCOMPARE(theirs->text(), QStringLiteral("sales@"));
        QCOMPARE(mine->text(), QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), mine);
    }

    // Window A chose Acme (discount 2 read as 4); a colleague then set its e-mail, and in the
    // second case its discount 2 too; A types discount 1 = 7 and presses Alt+U. The colleague's
    // e-mail always stays. Their discount 2 is one the update would give the parts as A read it:
    // then nothing is written and A is told, and the page shows the colleague's values.
    void globalUpdateAfterAColleaguesChange_data()
    {
        QTest::addColumn<QString>("colleague");
        QTest::addColumn<QStringList>("man");     // EMAIL|DISC1|DISC2 afterwards
        QTest::addColumn<QStringList>("part");    // DISC1|DISC2 afterwards
        QTest::addColumn<bool>("refused");
        QTest::newRow("another column") << "UPDATE MAN SET EMAIL = 'sales@' WHERE CODE = 10"
                                        << QStringList{"sales@|7.0000|4.0000"} << QStringList{"7.0000|4.0000"} << false;
        QTest::newRow("a discount the update writes")
            << "UPDATE MAN SET EMAIL = 'sales@', DISC2 = 9 WHERE CODE = 10" << QStringList{"sales@|0.0000|9.0000"}
            << QStringList{"0.0000|4.0000"} << true;
    }

    void globalUpdateAfterAColleaguesChange()
    {
        QFETCH(QString, colleague);
        QFETCH(QStringList, man);
        QFETCH(QStringList, part);
        QFETCH(bool, refused);
        openOn('G', TfrmDatabase::GlobalPartsSettings, QStringLiteral("KELMDBA"), QStringLiteral("SUPERVISOR"));
        chooseByKeys(settings().dbluManWideGPS, QStringLiteral("Acme"));
        QCOMPARE(settings().discounts.at(2)->text(), QStringLiteral("4.00"));
        runSql(m_db->params(), {colleague});
        typeInto(settings().discounts.at(1), QStringLiteral("7"));
        altKey(*m_window, Qt::Key_U);

        QCOMPARE(rows(QStringLiteral("select EMAIL, DISC1, DISC2 from MAN where CODE = 10")), man);
        QCOMPARE(rows(QStringLiteral("select DISC1, DISC2 from PART where UN = 'P1'")), part);
        const Query& row = m_window->ManData->qryManWide;
        QVERIFY(!row.editing());
        QVERIFY(!row.updatesPending());
        if (!refused) {
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
            return;
        }
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().startsWith(
                     QStringLiteral("Manufacturer Acme has been changed or deleted by another user since the list was read")),
                 qPrintable(Dialogs::shownTexts().first()));
        QCOMPARE(row.field(QStringLiteral("CODE")).asInteger(), 10);
        QCOMPARE(row.field(QStringLiteral("DISC2")).asMoney(), Money(9));
        QCOMPARE(settings().discounts.at(2)->text(), QStringLiteral("9.00"));
    }

    // The colleague holds the part past every retry: the message says it is the part that could not
    // be saved and that the edit is kept, and the navigator offers both ways on. Once the colleague
    // is done, posting again writes it; cancelling drops it and shows the part as stored.
    void partHeldPastTheRetriesKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("postAgain");
        QTest::newRow("posted again") << true;
        QTest::newRow("cancelled") << false;
    }
    void partHeldPastTheRetriesKeepsTheEdit()
    {
        QFETCH(bool, postAgain);
        openOn('P', TfrmDatabase::Parts);
        ctrlKey(*m_window, 'B');
        typeInto(parts().edCatalogue, QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        auto* description = parts().findChild<QLineEdit*>(QStringLiteral("EditDescription"));
        typeInto(description, QStringLiteral("Lamp, corrected"));
        TDataModuleData& data = *m_window->LookupData;
        // A shorter wait for the colleague's lock than the program's, from the next transaction on.
        data.dbData.setLockTimeoutSeconds(1);
        if (data.dbData.inTransaction())
            data.dbData.commit();
        Connection other;
        other.setParams(m_db->params());
        other.connect();
        CatalogueSql::exec(other, QStringLiteral("UPDATE PART SET NET2 = 11 WHERE UN = 'P1'"));

        DbNavigator& navigator = *parts().DBNavPartEdit;
        QAction* post = navigator.action(DbNavigator::Post);
        QAction* cancel = navigator.action(DbNavigator::Cancel);
        QTest::mouseClick(navigator.widgetForAction(post), Qt::LeftButton);
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"Another user was changing this part at the same moment, and your change could not be saved "
                             "yet. It is kept as you made it: save it again, or cancel it."});
        QVERIFY(data.qryPart.updatesPending() || data.qryPart.editing());
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from PART where UN = 'P1'")), QStringList{"Lamp"});
        QVERIFY(post->isEnabled());
        QVERIFY(cancel->isEnabled());

        other.commit();
        Dialogs::clearScript();
        QTest::mouseClick(navigator.widgetForAction(postAgain ? post : cancel), Qt::LeftButton);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows(QStringLiteral("select NET2, DESCRIPTION from PART where UN = 'P1'")),
                 QStringList{postAgain ? "11.0000|Lamp, corrected" : "11.0000|Lamp"});
        QVERIFY(!data.qryPart.updatesPending());
        QVERIFY(!data.qryPart.editing());
        QCOMPARE(description->text(), postAgain ? QStringLiteral("Lamp, corrected") : QStringLiteral("Lamp"));
        if (!postAgain)
            QCOMPARE(data.qryPart.field(QStringLiteral("NET2")).asMoney(), Money(11));
        QVERIFY(!post->isEnabled());
        QVERIFY(!cancel->isEnabled());
    }
};

QTEST_MAIN(TestMasterDataColleagueWindows)
#include "test_master_data_colleague_windows.moc"
