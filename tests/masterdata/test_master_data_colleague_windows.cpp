// The Database window through real keys while a colleague works on the same rows from an attachment
// of their own: the global update of a manufacturer whose row the colleague changed meanwhile, and a
// part save that meets the colleague still holding the part after every retry.
#include "CatalogueSql.h"
#include "MasterDataFixture.h"
#include "TestSql.h"

#include "masterdata/DbNavigator.h"
#include "masterdata/GlobalPartsSettingsPage.h"
#include "masterdata/PartsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QLineEdit>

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
                               "VALUES ('P1', 10, 1, 'ACM', 'AB100', 'Lamp', 10, 0, 4)")});
    }

private slots:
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
