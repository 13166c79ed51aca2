// Text with line breaks pasted through the clipboard into one-line boxes of the Database window:
// each box shows a blank for a break and what is stored is what it shows, an address line or a
// description on one line, as the reports print it.
#include "MasterDataFixture.h"

#include "masterdata/PartsPage.h"

#include <QClipboard>

using namespace MasterDataFixture;

class TestPastedLineBreaks : public MasterDataTest {
    Q_OBJECT

    void prepareTest() override
    {
        runSql(m_db->params(), {QStringLiteral("DELETE FROM CUSTOMER"), QStringLiteral("DELETE FROM PART"),
                                QStringLiteral("DELETE FROM MANSUB"), QStringLiteral("DELETE FROM MAN"),
                                QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Abbey Homes')"),
                                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Lighting', 'ACM')"),
                                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9000, 'Specials', 'Specials')")});
    }

private slots:
    void pastedBreaksAreStoredAsTheBoxShowsThem_data()
    {
        QTest::addColumn<char>("page");       // its Ctrl letter
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("stored");  // the SQL that reads what was stored
        QTest::newRow("customer address") << 'C' << "edADD1" << "select ADD1 from CUSTOMER";
        QTest::newRow("manufacturer address") << 'M' << "edADD1" << "select ADD1 from MAN where CODE = 100";
        QTest::newRow("invoice terms") << 'D' << "EditTerms" << "select TERMS from DEFAULTS";
        QTest::newRow("new part description") << 'N' << "edNewDescription" << "select DESCRIPTION from PART";
    }

    void pastedBreaksAreStoredAsTheBoxShowsThem()
    {
        QFETCH(char, page);
        QFETCH(QString, box);
        QFETCH(QString, stored);
        QVERIFY(showWindow());
        pickPage(*m_window, page == 'N' ? 'P' : page);
        if (page == 'N')
            ctrlKey(*m_window, 'N');
        auto* edit = m_window->page(m_window->activePage())->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        if (page == 'C' || page == 'M')   // the list's first entry is the one edited
            QTRY_VERIFY(!edit->isReadOnly());
        typeInto(edit, QString());
        QApplication::clipboard()->setText(QStringLiteral("Unit 4\r\nHarbour Road\nNorthgate"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("Unit 4 Harbour Road Northgate"));
        if (page == 'N') {
            QTest::keyClicks(m_window->findChild<QLineEdit*>(QStringLiteral("edNewCatalogue")), QStringLiteral("LB1"));
            altKey(*m_window, Qt::Key_P);
        } else {
            pickPage(*m_window, page == 'D' ? 'W' : 'D');   // leaving the page saves it
        }
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows(stored), QStringList{"Unit 4 Harbour Road Northgate"});
    }
};

QTEST_MAIN(TestPastedLineBreaks)
#include "test_pasted_line_breaks.moc"
