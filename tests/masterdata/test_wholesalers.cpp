// The Wholesalers page and its supplier module: the reserved supplier, new IDs, the refused delete
// of supplier 1, the address block and refused writes.
#include "MasterDataFixture.h"

#include "data/DbGrid.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/TDataModuleSupplier.h"
#include "masterdata/WholesalersPage.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

using namespace MasterDataFixture;

class TestWholesalers : public MasterDataTest {
    Q_OBJECT

    // The test's window and its Wholesalers page.
    struct Window {
        TfrmDatabase* form = nullptr;
        WholesalersPage* page = nullptr;
    };

    // The window shown on its Wholesalers page, entered by Ctrl+W.
    std::unique_ptr<Window> openOnWholesalers(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {})
    {
        if (!showWindow(user, role))
            return nullptr;
        auto w = std::make_unique<Window>();
        w->form = m_window.get();
        ctrlKey(*w->form, 'W');
        w->page = static_cast<WholesalersPage*>(w->form->page(TfrmDatabase::Wholesalers));
        return w;
    }

    static void click(DbNavigator* nav, DbNavigator::Button button)
    {
        QTest::mouseClick(nav->widgetForAction(nav->action(button)), Qt::LeftButton);
    }

    static void selectSupplier(Window& w, int id)
    {
        QVERIFY(w.form->SupplierData->qrySupplier.locate(QStringLiteral("ID"), {id}));
    }

    void prepareTest() override
    {
        runSql(m_db->params(), {QStringLiteral("DELETE FROM ITEM"), QStringLiteral("DELETE FROM SUPPLIER"), QStringLiteral("DELETE FROM PART"),
                                QStringLiteral("UPDATE MAN SET SUPDEFAULTID = 1"), QStringLiteral("UPDATE MANSUB SET SUP3ID = 1"),
                                QStringLiteral("ALTER SEQUENCE GEN_SUPPLIER_ID RESTART WITH 0"),
                                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME) VALUES (2, 'Brook Cables')"),
                                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME, CONTACT, ADD1, TOWN) VALUES "
                                               "(7, 'Harbour Electrical', 'Sales Desk', 'Unit 4', 'Leeds')")});
    }

private slots:
    void enteringCreatesTheReservedSupplier()
    {
        auto w = openOnWholesalers();
        QVERIFY(w);
        QVERIFY(w->form->SupplierData);
        QCOMPARE(rows(QStringLiteral("select ID, NAME, SHORTDESC, ADD1 from SUPPLIER where ID = 1")),
                 QStringList{"1|Unspecified|NON|DO NOT REMOVE THIS RECORD"});
        QCOMPARE(QApplication::focusWidget(), w->page->dbGridSuppliers);
        // Leaving frees the module.
        ctrlKey(*w->form, 'D');
        QVERIFY(!w->form->SupplierData);
        w->form->close();
    }

    void newSupplierTakesHighestIdPlusOne()
    {
        runSql(m_db->params(), {QStringLiteral("INSERT INTO SUPPLIER (ID, NAME) VALUES (1, 'Unspecified')")});
        auto w = openOnWholesalers();
        QVERIFY(w);
        click(w->page->DBNavSuppliers, DbNavigator::Insert);
        QCOMPARE(w->page->DBText3->text(), QStringLiteral("8"));
        QLineEdit* name = w->page->findChild<QLineEdit*>(QStringLiteral("edNAME"));
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, QStringLiteral("Zenith Supplies"));
        click(w->page->DBNavSuppliers, DbNavigator::Post);
        QCOMPARE(rows(QStringLiteral("select ID, NAME from SUPPLIER order by ID")),
                 (QStringList{"1|Unspecified", "2|Brook Cables", "7|Harbour Electrical", "8|Zenith Supplies"}));
        QVERIFY(Dialogs::shownTexts().isEmpty());
        w->form->close();
    }

    // A new supplier's ID is above every ID a manufacturer, a range or a part still names, so that
    // it never becomes the supplier they meant; and an ID handed out is not handed out again.
    void newSupplierIdIsAboveEveryIdStillNamed_data()
    {
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<QString>("expectedId");
        QTest::newRow("deleted supplier still named")
            << QStringList{"INSERT INTO SUPPLIER (ID, NAME) VALUES (9, 'Gone')", "UPDATE MAN SET SUPDEFAULTID = 9",
                           "INSERT INTO PART (UN, PREFSUP) VALUES ('S1', 9)", "DELETE FROM SUPPLIER WHERE ID = 9"}
            << "10";
        QTest::newRow("a part's supplier 10") << QStringList{"INSERT INTO PART (UN, SUP10) VALUES ('S1', 12)"} << "13";
        QTest::newRow("an estimate line's supplier")
            << QStringList{"INSERT INTO ITEM (ESTIMATE, SECTIONNO, INDEXID, ID_NO, TOTALCOST, TOTALFITTIME, TOTALCOMTIME, "
                           "TOTALMAINTTIME, TOTALEXTENDEDQTY, SUPPLIER) VALUES ('K1', 1, 1, 1, 0, 0, 0, 0, 0, 16)"}
            << "17";
        QTest::newRow("a range's supplier 3") << QStringList{"UPDATE MANSUB SET SUP3ID = 14"} << "15";
        QTest::newRow("none named above 7") << QStringList{} << "8";
    }

    void newSupplierIdIsAboveEveryIdStillNamed()
    {
        QFETCH(QStringList, setUp);
        QFETCH(QString, expectedId);
        runSql(m_db->params(), QStringList{QStringLiteral("INSERT INTO SUPPLIER (ID, NAME) VALUES (1, 'Unspecified')")} + setUp);
        auto w = openOnWholesalers();
        QVERIFY(w);
        click(w->page->DBNavSuppliers, DbNavigator::Insert);
        QCOMPARE(w->page->DBText3->text(), expectedId);
        w->form->SupplierData->qrySupplier.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Zenith Supplies"));
        click(w->page->DBNavSuppliers, DbNavigator::Post);
        selectSupplier(*w, expectedId.toInt());
        click(w->page->DBNavSuppliers, DbNavigator::Delete);
        click(w->page->DBNavSuppliers, DbNavigator::Insert);
        QCOMPARE(w->page->DBText3->text(), QString::number(expectedId.toInt() + 1));
        QCOMPARE(Dialogs::shownTexts(), QStringList{DbNavigator::DeleteQuestion});
        w->form->close();
    }

    void deletingSupplierOneIsRefusedUpFront()
    {
        auto w = openOnWholesalers();
        QVERIFY(w);
        selectSupplier(*w, 1);
        click(w->page->DBNavSuppliers, DbNavigator::Delete);
        QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromLatin1(TDataModuleSupplier::ReservedDeleteMessage)});
        QVERIFY(!w->form->SupplierData->qrySupplier.updatesPending());
        QCOMPARE(w->form->SupplierData->qrySupplier.field(QStringLiteral("ID")).asInteger(), 1);

        // Another supplier is deleted after the confirmation.
        Dialogs::clearScript();
        selectSupplier(*w, 2);
        click(w->page->DBNavSuppliers, DbNavigator::Delete);
        QCOMPARE(Dialogs::shownTexts(), QStringList{DbNavigator::DeleteQuestion});
        w->form->close();
        QCOMPARE(rows(QStringLiteral("select ID from SUPPLIER order by ID")), (QStringList{"1", "7"}));
    }

    void copyPutsTheAddressBlockOnTheClipboard()
    {
        auto w = openOnWholesalers();
        QVERIFY(w);
        selectSupplier(*w, 7);
        QTest::mouseClick(w->page->atbWholesaler->widgetForAction(w->form->ActionCopyToClipboard), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Sales Desk\nHarbour Electrical\nUnit 4\nLeeds"));
        QCOMPARE(w->page->emailAddress(), QString(""));
        w->form->close();
    }

    // A write the database refuses (here a rule of its own; not the role, whose refusal drops the
    // change) is shown, and the change is kept to correct or discard.
    void refusedWriteIsShownAndKept()
    {
        runSql(m_db->params(), {QStringLiteral("INSERT INTO SUPPLIER (ID, NAME) VALUES (1, 'Unspecified')"),
                                QStringLiteral("CREATE OR ALTER EXCEPTION NO_YORK 'Suppliers in York are refused here.'")});
        runSql(m_db->params(), {QStringLiteral("CREATE OR ALTER TRIGGER SUPPLIER_NO_YORK FOR SUPPLIER BEFORE UPDATE AS BEGIN "
                                               "IF (NEW.TOWN = 'York') THEN EXCEPTION NO_YORK; END")});
        auto w = openOnWholesalers();
        QVERIFY(w);
        selectSupplier(*w, 2);
        QLineEdit* town = w->page->findChild<QLineEdit*>(QStringLiteral("edTOWN"));
        QTest::mouseClick(town, Qt::LeftButton);
        QTest::keyClicks(town, QStringLiteral("York"));
        click(w->page->DBNavSuppliers, DbNavigator::Post);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Suppliers in York are refused here."});
        QVERIFY(w->form->SupplierData->qrySupplier.updatesPending());

        // Leaving asks: No stays with the change, Yes discards it and leaves.
        Dialogs::clearScript();
        Dialogs::queueAnswer(Dialogs::No);
        ctrlKey(*w->form, 'D');
        QCOMPARE(w->form->activePage(), TfrmDatabase::Wholesalers);
        QCOMPARE(w->form->SupplierData->qrySupplier.field(QStringLiteral("TOWN")).asString(), QStringLiteral("York"));
        Dialogs::queueAnswer(Dialogs::Yes);
        ctrlKey(*w->form, 'D');
        QCOMPARE(w->form->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(rows(QStringLiteral("select TOWN from SUPPLIER where ID = 2")), QStringList{""});
        w->form->close();
    }
};

QTEST_MAIN(TestWholesalers)
#include "test_wholesalers.moc"
