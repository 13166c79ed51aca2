// The Parts page through real keys and mouse: the search and its auto-search rules, the Edit Part
// guard and sub-page keys, edits written by the navigator (clamped and checked before the post,
// never lost to a search or a New Part post), and New Part's numbering and refusals, which leave
// nothing behind.
#include "TestSql.h"
#include "MasterDataFixture.h"

#include "data/DbGrid.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/PartsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModulePartMaint.h"
#include "masterdata/TDataModuleSupplier.h"
#include "CatalogueSql.h"
#include "platform/ErrorHandling.h"

#include <tuple>
#include "shared/TDataModuleData.h"
#include "shared/TKelmDigitEdit.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>

using namespace MasterDataFixture;

// Each test starts from the rows prepareTest writes, with the window open on the Parts page, and
// then works the page by keys and mouse. It reads the outcome from the PART rows, from the list's
// query and from the texts that the dialogs recorded.
class TestPartsPage : public MasterDataTest {
    Q_OBJECT

    PartsPage& parts() { return *static_cast<PartsPage*>(m_window->page(TfrmDatabase::Parts)); }
    // The query behind the Parts list, held by the window's LookupData. The tests read its rows,
    // its edit state and its current record directly.
    Query& qryPart() { return m_window->LookupData->qryPart; }
    // Finds a named child of the Parts page, as a QLineEdit unless another type is given.
    // findChild returns null when no child has that name, so a wrong name fails at the first use
    // of the result.
    template <typename T = QLineEdit>
    T* child(const char* name) { return parts().findChild<T*>(QString::fromLatin1(name)); }

    // The keys the list shows, read without moving (which would post a pending edit).
    QStringList listed()
    {
        // Stays empty when no search has run yet.
        QStringList uns;
        // An inactive query means no search has run, and that counts as an empty list.
        if (!qryPart().active())
            return uns;
        // The UN column is found by its name, so the query's column order does not matter. Each
        // row is then read by its index.
        const int un = int(qryPart().fieldNames().indexOf(QStringLiteral("UN")));
        for (int row = 0; row < qryPart().recordCount(); ++row)
            uns << qryPart().value(row, un).toString();
        return uns;
    }

    // A snapshot of every part in UN order, with the columns a New Part writes. Tests compare the
    // snapshot before and after a refused post.
    QStringList partsRows() { return rows(QStringLiteral("select UN, MANUFACTURER, MANDESC, RANGE, CATALOGUE, DESCRIPTION, NET2, FIT1, MATTYPE, LABTYPE from PART order by UN")); }
    // The first DEFAULTS row's UN. The number search may advance it, so tests compare it to see
    // whether a post left it changed.
    QString defaultsUn() { return rows(QStringLiteral("select UN from DEFAULTS")).value(0); }

    // Selects the box and types over what it holds.
    void typeInto(QWidget* box, const QString& text)
    {
        // Focus may arrive later than the call, so the check waits until the box really has it.
        // Keys sent before then could land elsewhere.
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->selectAll();   // as a triple click does; the numeric boxes have no Ctrl+A
        // Delete removes the selected text, so the typed text replaces the old value rather than
        // adding to it.
        QTest::keyClick(box, Qt::Key_Delete);
        // Each character goes in as a key press, so the box's own limits and checks apply as they
        // do for a user.
        QTest::keyClicks(box, text);
    }

    void clickTab(int index)
    {
        // Clicks the tab itself rather than setting the current index, so the page reacts as it
        // does to a user's click. That includes the Edit Part guard, which can refuse the change.
        QTabBar* bar = parts().pcPart->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    // Alt+P on the window. The tests use it to post the New Part sub-page.
    void post() { altKey(*m_window, Qt::Key_P); }

    // Ctrl+B opens the search tab with the code box focused, as editPartGuardAndSubPageKeys
    // checks. The typed code then runs the search through auto-search, with no Search key pressed.
    void searchCode(const QString& code)
    {
        ctrlKey(*m_window, 'B');
        typeInto(parts().edCatalogue, code);
    }

    // The Cost that the list shows for the current part, as shown.
    QString shownCost()
    {
        // Finds the grid column bound to CARTONCOST by its field name, so the column's position
        // does not matter.
        const QList<GridColumn> columns = parts().dbGridPart->columns();
        int column = 0;
        while (column < columns.size() && columns.at(column).fieldName != QLatin1String("CARTONCOST"))
            ++column;
        // Reads through the grid's model at the query's current record, so the result is the
        // formatted text on screen. For example, a stored 3.9468 is shown as 3.947.
        QueryModel* model = parts().dbGridPart->queryModel();
        return model->data(model->index(qryPart().recNo(), column)).toString();
    }

    // One code the database refuses, as it may refuse a part.
    void prepareDatabase() override
    {
        // The trigger makes any insert whose CATALOGUE is 'REFUSED' fail inside the database,
        // after the page's own checks have passed.
        runSql(m_db->params(), {QStringLiteral("CREATE EXCEPTION TEST_PART_REFUSED 'The test refuses this part.'")});
        runSql(m_db->params(), {QStringLiteral("CREATE TRIGGER TEST_REFUSE_PART FOR PART BEFORE INSERT AS BEGIN "
                                               "IF (NEW.CATALOGUE = 'REFUSED') THEN EXCEPTION TEST_PART_REFUSED; END")});
    }

    // Every test starts from the same two parts. P1 is AB100 from manufacturer 100, and P2 is
    // AB200 from manufacturer 200, each with net 10 or 20 and both groups at 1.
    void prepareTest() override
    {
        // Rows that use parts go before PART, and manufacturers go after it. Suppliers are cleared
        // down to ID 1, and manufacturer 9000 is the one a New Part gets when none is chosen.
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ASS"), QStringLiteral("DELETE FROM ALT"), QStringLiteral("DELETE FROM PART"),
                QStringLiteral("DELETE FROM MANSUB"), QStringLiteral("DELETE FROM MAN"),
                QStringLiteral("DELETE FROM SUPPLIER WHERE ID > 1"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9000, 'Specials', 'Specials')"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Lighting', 'ACM')"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Brill Cables', 'BRL')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, MATTYPE, LABTYPE) "
                               "VALUES ('P1', 100, 'ACM', 'AB100', 'Lamp', 10, 1, 1, 1)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, MATTYPE, LABTYPE) "
                               "VALUES ('P2', 200, 'BRL', 'AB200', 'Cable', 20, 2, 1, 1)"),
                QStringLiteral("UPDATE DEFAULTS SET UN = 1"),
                // The next number drawn is 57.
                QStringLiteral("ALTER SEQUENCE GEN_PART_UN RESTART WITH 56")});
        // Opens the window with the P key on the Parts page. Every test below assumes that page is
        // active at the start.
        openOn('P', TfrmDatabase::Parts);
    }

private slots:
    // Shows that typing searches only when auto-search is on, that the Search action searches
    // either way, and that a right-click empties a search box.
    void typingSearchesOnlyWithAutoSearchAndRightClickEmpties()
    {
        // With auto-search off, typing the code must leave the list as it was: unread or empty.
        m_session.autoSearchEnabled = false;
        typeInto(parts().edCatalogue, QStringLiteral("AB1"));
        QVERIFY(!qryPart().active() || qryPart().isEmpty());
        altKey(*m_window, Qt::Key_S);   // the Search action still searches
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(parts().edCatalogue->text(), QStringLiteral("AB1"));
        // The Search action marks the part search as active on the window.
        QVERIFY(m_window->PartSearchActive);
        // AB1 is found as the start of AB100 only, so P2's AB200 is left out.
        QCOMPARE(listed(), QStringList{"P1"});

        m_session.autoSearchEnabled = true;
        typeInto(parts().edCatalogue, QStringLiteral("AB2"));
        // Auto-search now runs while the code is typed, and the list follows: AB2 finds P2 alone.
        QCOMPARE(listed(), QStringList{"P2"});
        // Choosing a manufacturer by the keys searches, with the code still a condition.
        typeInto(parts().edCatalogue, QStringLiteral("AB"));
        chooseByKeys(parts().dbluManWide, QStringLiteral("Acme Lighting"));
        // Both conditions apply: code AB matches both parts, but only P1 is manufacturer 100.
        QCOMPARE(listed(), QStringList{"P1"});

        // A right-click empties the code box.
        QTest::mouseClick(parts().edCatalogue, Qt::RightButton);
        QCOMPARE(parts().edCatalogue->text(), QString());
        // A right-click on the manufacturer clears it and searches what is left: nothing.
        QTest::mouseClick(parts().dbluManWide, Qt::RightButton);
        QCOMPARE(parts().dbluManWide->currentIndex(), 0);
        // With the manufacturer cleared and the code empty, no search condition is left, and the
        // list from before still shows P1.
        QCOMPARE(listed(), QStringList{"P1"});
    }

    // A word no description can hold finds nothing and nothing is said; a word as long as the
    // description (a code as long as the code) is still found, in each of the search boxes.
    void searchTextsAsLongAsTheirColumnAndLonger_data()
    {
        // One row per box and text. found is the list of UNs expected after Search, and it is
        // empty when nothing should match.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // Ten copies of the 10-character "Luminaire " make exactly 100 characters.
        const QString description = QStringLiteral("Luminaire ").repeated(10);   // the column's 100 characters
        // Four copies of the 8-character "LONGCODE" plus "XYZ" make exactly 35 characters.
        const QString code = QStringLiteral("LONGCODE").repeated(4) + QStringLiteral("XYZ");   // the column's 35
        // Lower-cased, so the match does not depend on case.
        QTest::newRow("desc has, whole description") << "edDescription" << description.toLower() << QStringList{"P3"};
        // 101 characters cannot fit in a 100-character description, so nothing is found and no
        // message appears.
        QTest::newRow("desc has, one character more") << "edDescription" << description + QStringLiteral("x") << QStringList{};
        QTest::newRow("desc has, far longer") << "edDescription" << QStringLiteral("x").repeated(150) << QStringList{};
        // The OR box takes comma-separated words. The 101-character word finds nothing, while
        // "cable" still finds P2's description "Cable".
        QTest::newRow("or, a long word beside a short one")
            << "edDescription_OR" << QStringLiteral("y").repeated(101) + QStringLiteral(",cable") << QStringList{"P2"};
        // The code box matches the whole 35-character code of P3.
        QTest::newRow("code contained, whole code") << "edCatalogue" << code << QStringList{"P3"};
        QTest::newRow("code contained, longer") << "edCatalogue" << code + QStringLiteral("9") << QStringList{};
    }

    // Adds P3, whose code and description fill their columns exactly, then pastes each text into
    // its box and searches with Contains.
    void searchTextsAsLongAsTheirColumnAndLonger()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        runSql(m_db->params(), {QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION) VALUES "
                                               "('P3', 100, 'ACM', '%1', '%2')")
                                    .arg(QStringLiteral("LONGCODE").repeated(4) + QStringLiteral("XYZ"),
                                         QStringLiteral("Luminaire ").repeated(10))});
        // Auto-search is off, so nothing is searched until Alt+S, after the whole text is in.
        m_session.autoSearchEnabled = false;
        ctrlKey(*m_window, 'B');
        // Contains mode: a part matches when its text contains the typed text anywhere.
        parts().plPartSearch->rbContains->setChecked(true);
        auto* edit = child(box.toLatin1().constData());
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // Pasting puts the whole text in at once, so a too-long text reaches the search whole.
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // The code box shows what was pasted in upper case. The description boxes keep it as
        // pasted, and neither is cut short.
        QCOMPARE(edit->text(), box == QLatin1String("edCatalogue") ? typed.toUpper() : typed);
        altKey(*m_window, Qt::Key_S);
        // Even a text longer than its column must search without a message.
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // The search ran: the query is open, even when it found nothing.
        QVERIFY(qryPart().active());
        QCOMPARE(listed(), found);
    }

    // Covers the guard on the Edit Part tab, which refuses while there is no list, and the keys
    // that switch the sub-pages.
    void editPartGuardAndSubPageKeys()
    {
        // No list yet: the Edit Part tab sends the user back where they came from.
        clickTab(1);
        QCOMPARE(Dialogs::shownTexts(), QStringList{PartsPage::NoPartMessage});
        QCOMPARE(parts().pcPart->currentWidget(), parts().TabSearch);
        // Ctrl+N opens New Part with the code box focused.
        ctrlKey(*m_window, 'N');
        QCOMPARE(parts().pcPart->currentWidget(), parts().tsPartNew);
        QCOMPARE(QApplication::focusWidget(), parts().edNewCatalogue);
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("KEEP"));
        // clearScript drops the texts recorded so far, so the next check sees only what the
        // following step shows.
        Dialogs::clearScript();
        // Refused from New Part, the tab stays on New Part and the typed code is kept.
        clickTab(1);
        QCOMPARE(Dialogs::shownTexts(), QStringList{PartsPage::NoPartMessage});
        QCOMPARE(parts().pcPart->currentWidget(), parts().tsPartNew);
        QCOMPARE(parts().edNewCatalogue->text(), QStringLiteral("KEEP"));

        // Ctrl+B returns to the search tab with the code box focused.
        ctrlKey(*m_window, 'B');
        QCOMPARE(parts().pcPart->currentWidget(), parts().TabSearch);
        QCOMPARE(QApplication::focusWidget(), parts().edCatalogue);
        // Enter in the code box opens the found part.
        QTest::keyClicks(parts().edCatalogue, QStringLiteral("AB2"));
        // With AB2 listed, Return in the code box opens Edit Part on that part and puts the focus
        // in EditFit.
        QTest::keyClick(parts().edCatalogue, Qt::Key_Return);
        QCOMPARE(parts().pcPart->currentWidget(), parts().TabEdit);
        QCOMPARE(QApplication::focusWidget(), parts().EditFit);
        QCOMPARE(child("EditCatalogue")->text(), QStringLiteral("AB200"));
        Dialogs::clearScript();
        // Once a list exists, a click on Edit Part is let through silently, even from the search
        // tab.
        ctrlKey(*m_window, 'B');
        clickTab(1);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(parts().pcPart->currentWidget(), parts().TabEdit);
    }

    // Negative figures are written as zero, while a group outside its range holds back the whole
    // post until it is put right.
    void editIsClampedCheckedAndWrittenByTheNavigator()
    {
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        // A negative net and a negative fit are typed. The final row shows both written as 0.
        typeInto(child("EditNet2"), QStringLiteral("-5"));
        typeInto(child("EditFit"), QStringLiteral("-1.5"));
        // Mat group 11 is one above the range, so the navigator's Post is refused with the Mat
        // message.
        typeInto(child("DBEdit48"), QStringLiteral("11"));
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Mat Group must be a whole number from 1 to 10."});
        // The query stays in edit after the refusal, so the user can correct the box and post
        // again.
        QVERIFY(qryPart().editing());
        typeInto(child("DBEdit48"), QStringLiteral("10"));
        typeInto(child("DBEdit49"), QStringLiteral("0"));
        Dialogs::clearScript();
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Lab/Time Group must be a whole number from 1 to 10."});
        // After the second refusal, P1 still has its first values: nothing is written while any
        // group is refused, not even the clamped figures.
        QCOMPARE(rows("select NET2, FIT1, MATTYPE, LABTYPE from PART where UN = 'P1'"), QStringList{"10.0000|1.0000|1|1"});
        typeInto(child("DBEdit49"), QStringLiteral("3"));
        Dialogs::clearScript();
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        // Net and fit are written as 0, and 10, the top of the range, and 3 are written as typed.
        QCOMPARE(rows("select NET2, FIT1, MATTYPE, LABTYPE from PART where UN = 'P1'"), QStringList{"0.0000|0.0000|10|3"});
    }

    // Every group the boxes refuse is refused in the one message that gives the groups' real range,
    // on leaving the box and on the post alike, however large the figure; nothing is written.
    void editedGroupsRefusedInOneMessage_data()
    {
        // box is the group box's object name, typed is its text, and message is the only text
        // either refusal may show.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString mat = QStringLiteral("Mat Group must be a whole number from 1 to 10.");
        const QString lab = QStringLiteral("Lab/Time Group must be a whole number from 1 to 10.");
        // 40000 is far above the range yet gets the same message as 11.
        QTest::newRow("mat 40000") << "DBEdit48" << "40000" << mat;
        QTest::newRow("mat 11") << "DBEdit48" << "11" << mat;
        QTest::newRow("mat 0") << "DBEdit48" << "0" << mat;
        QTest::newRow("mat -1") << "DBEdit48" << "-1" << mat;
        // 1.5 lies inside 1 to 10 but is not whole, so it is refused all the same.
        QTest::newRow("mat 1.5") << "DBEdit48" << "1.5" << mat;
        // 99999999999 is larger than a 32-bit integer can hold, and it still gives the Lab/Time
        // message.
        QTest::newRow("lab 99999999999") << "DBEdit49" << "99999999999" << lab;
        QTest::newRow("lab 11") << "DBEdit49" << "11" << lab;
    }

    // Types a bad group, leaves the box, and then posts. Both times only the one message may
    // appear, and P1 keeps groups 1 and 1.
    void editedGroupsRefusedInOneMessage()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        typeInto(child(box.toLatin1().constData()), typed);
        // Tab moves the focus out of the box, and the message must already be shown at that point.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);   // leaving the box tells at once
        QCOMPARE(Dialogs::shownTexts(), QStringList{message});
        // The post may repeat the message, but the loop allows no other text.
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QVERIFY(!Dialogs::shownTexts().isEmpty());
        for (const QString& shown : Dialogs::shownTexts())
            QCOMPARE(shown, message);
        QCOMPARE(rows("select MATTYPE, LABTYPE from PART where UN = 'P1'"), QStringList{"1|1"});
        QCOMPARE(child(box.toLatin1().constData())->text(), typed);   // kept, to be put right
    }

    // The manufacturer code and the MANDESC short name come from the box's own choice, on Edit
    // Part and New Part alike.
    void manDescFollowsTheManufacturerChosenByKeys()
    {
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        // Another panel may have moved the shared list; the box's own choice counts.
        m_window->LookupData->qryManWide.locate(QStringLiteral("CODE"), {9000});
        chooseByKeys(parts().dbluManufacturerWide, QStringLiteral("Brill Cables"));
        parts().DBNavPartEdit->click(DbNavigator::Post);
        // Choosing Brill Cables writes code 200 and its short description BRL.
        QCOMPARE(rows("select MANUFACTURER, MANDESC from PART where UN = 'P1'"), QStringList{"200|BRL"});

        ctrlKey(*m_window, 'N');
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("NEWONE"));
        m_window->LookupData->qryManWide.locate(QStringLiteral("CODE"), {9000});
        chooseByKeys(parts().dbluNewManWide, QStringLiteral("Acme Lighting"));
        post();
        // SP57 is the prefix SP and the first sequence number, 57. The short name ACM comes from
        // Acme Lighting.
        QCOMPARE(rows("select UN, MANUFACTURER, MANDESC from PART where CATALOGUE = 'NEWONE'"), QStringList{"SP57|100|ACM"});
    }

    // An edit pending on Edit Part is neither written nor lost when New Part posts. The next
    // search writes it.
    void pendingEditSurvivesAPostAndASearch()
    {
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        typeInto(child("EditDescription"), QStringLiteral("Lamp edited"));
        // Ctrl+N switches to New Part while the description edit on P1 is still unposted.
        ctrlKey(*m_window, 'N');
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("X1"));
        // Posting the new part makes SP57, while P1's edit stays pending: the query is still
        // editing and the database still has "Lamp".
        post();
        QCOMPARE(rows("select CATALOGUE from PART where UN = 'SP57'"), QStringList{"X1"});
        QVERIFY(qryPart().editing());
        QCOMPARE(rows("select DESCRIPTION from PART where UN = 'P1'"), QStringList{"Lamp"});
        // The search writes the edit before it reads the list again.
        searchCode(QStringLiteral("AB2"));
        QCOMPARE(rows("select DESCRIPTION from PART where UN = 'P1'"), QStringList{"Lamp edited"});
        QCOMPARE(listed(), QStringList{"P2"});
    }

    // The list was read before a global update ran on another attachment: correcting the part's
    // description writes the description alone, and the update stays.
    void editAfterAGlobalUpdateKeepsTheUpdate()
    {
        // P1 is given NET1 10 and DISC1 3 before its row is read into the list.
        runSql(m_db->params(), {QStringLiteral("UPDATE PART SET NET1 = 10, DISC1 = 3 WHERE UN = 'P1'")});
        searchCode(QStringLiteral("AB1"));
        // A second data module on the same database, standing for another user's attachment.
        TDataModulePartMaint colleague(m_db->params());
        TGlobalUpdateParams update;
        update.ManCode = 100;
        // A price change of 10 raises manufacturer 100's prices by 10 per cent, so NET1 and NET2
        // go from 10 to 11. Disc[0] sets DISC1 to 7, and the 1 returned is the one part changed,
        // P1.
        update.PriceChange = Money(10);
        update.Disc[0] = Money(7);
        QCOMPARE(colleague.GlobalUpdate(update, QStringLiteral("SUPERVISOR"), {}), std::optional<qint64>(1));

        ctrlKey(*m_window, 'E');
        typeInto(child("EditDescription"), QStringLiteral("Lamp, corrected"));
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // Only the description comes from the edit. The prices and discount the list read before
        // the update are not written back over 11, 11 and 7.
        QCOMPARE(rows("select NET1, NET2, DISC1, DESCRIPTION from PART where UN = 'P1'"),
                 QStringList{"11.0000|11.0000|7.0000|Lamp, corrected"});
    }

    // A global update still running on another attachment holds the part: correcting its
    // description waits for it, then writes the description alone, without a word.
    void editDuringAGlobalUpdateWaitsForIt()
    {
        // Another attachment holds P1 with an uncommitted update while the edit is posted. The
        // post must wait and then add only the description.
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        typeInto(child("EditDescription"), QStringLiteral("Lamp, corrected"));
        // A separate connection, whose update on manufacturer 100 locks P1's row until it commits.
        Connection other;
        other.setParams(m_db->params());
        other.connect();
        CatalogueSql::exec(other, QStringLiteral("UPDATE PART SET NET1 = 11 WHERE MANUFACTURER = 100"));
        auto done = TestSql::commitLater(other, 1000);
        // The post is made while P1 is still held. done.get() then collects the result of
        // commitLater before the rows are checked.
        parts().DBNavPartEdit->click(DbNavigator::Post);
        done.get();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // The other attachment's NET1 of 11 survives beside the edited description.
        QCOMPARE(rows("select NET1, DESCRIPTION from PART where UN = 'P1'"), QStringList{"11.0000|Lamp, corrected"});
    }

    // A colleague changed or deleted the part after the list was read: a save of a column they
    // changed is refused with a message, their values stay, and the list shows them.
    void editOfAPartChangedMeanwhileIsRefused_data()
    {
        // colleague is the SQL another attachment commits after the list is read. box is the edit
        // box given "12". listed is the UNs the list shows after the refusal.
        QTest::addColumn<QString>("colleague");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("expected");   // P1's NET2|DESCRIPTION afterwards
        QTest::addColumn<QStringList>("listed");
        // The colleague sets NET2 to 15 while this edit types 12 into the same column. The save is
        // refused, P1 keeps 15, and both parts are still listed.
        QTest::newRow("same column") << "UPDATE PART SET NET2 = 15 WHERE UN = 'P1'" << "EditNet2"
                                     << QStringList{"15.0000|Lamp"} << QStringList{"P1", "P2"};
        // The colleague deletes P1, so no P1 row is expected afterwards and only P2 is listed.
        QTest::newRow("deleted") << "DELETE FROM PART WHERE UN = 'P1'" << "EditDescription" << QStringList{}
                                 << QStringList{"P2"};
    }

    void editOfAPartChangedMeanwhileIsRefused()
    {
        QFETCH(QString, colleague);
        QFETCH(QString, box);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, listed);
        // AB lists P1 and P2, and Edit Part opens on P1, the first of them.
        searchCode(QStringLiteral("AB"));
        ctrlKey(*m_window, 'E');
        typeInto(child(qPrintable(box)), QStringLiteral("12"));
        {
            // The block commits and ends the other connection before the post, so the change is
            // already visible when the edit is saved.
            Connection other;
            other.setParams(m_db->params());
            other.connect();
            CatalogueSql::exec(other, colleague);
            other.commit();
        }
        parts().DBNavPartEdit->click(DbNavigator::Post);
        // Exactly one message is shown, and it names the part by its code, AB100.
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().startsWith(QStringLiteral("Part AB100 has been changed by another user")),
                 qPrintable(Dialogs::shownTexts().first()));
        QCOMPARE(rows("select NET2, DESCRIPTION from PART where UN = 'P1'"), expected);
        // The refused edit is dropped rather than left pending. The list is then read again, so it
        // shows the colleague's values.
        QVERIFY(!qryPart().editing());
        QVERIFY(!qryPart().updatesPending());
        QCOMPARE(this->listed(), listed);
        // When P1 still exists, it stays current and the Net box shows the colleague's 15 instead
        // of the typed 12.
        if (!expected.isEmpty()) {
            QCOMPARE(qryPart().field(QStringLiteral("UN")).asString(), QStringLiteral("P1"));
            QCOMPARE(child("EditNet2")->text(), QStringLiteral("15"));
        }
    }

    // A part that an assembly or an alternate-part group uses is not deleted: the message names
    // them all. An unused part is deleted after the navigator's question.
    void partInUseIsNotDeleted_data()
    {
        // uses is the SQL that builds the assemblies and groups. message is the only text expected
        // after Delete.
        QTest::addColumn<QStringList>("uses");
        QTest::addColumn<QString>("message");   // empty: deleted
        // P1 is in Kit B and Kit A and in the group Lamps, and Kit C holds only P2. The message
        // lists Kit A before Kit B and leaves Kit C out. Its lines are separated by \r.
        QTest::newRow("two assemblies and a group")
            << QStringList{"INSERT INTO ASS (ID, NAME) VALUES (1, 'Kit B')", "INSERT INTO ASS (ID, NAME) VALUES (2, 'Kit A')",
                           "INSERT INTO ASS (ID, NAME) VALUES (3, 'Kit C')", "INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Lamps')",
                           "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (1, 'P1', 1)",
                           "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (2, 'P1', 2)",
                           "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (3, 'P2', 1)",
                           "INSERT INTO ALTDETAIL (ALTID, UN, MANCODE) VALUES (1, 'P1', 100)"}
            << QStringLiteral("Part AB100 cannot be deleted while it is used.\rAssemblies: Kit A, Kit B\r"
                              "Alternate-part groups: Lamps\rRemove it from them first.");
        // With no assembly, the message has no Assemblies line at all.
        QTest::newRow("a group only")
            << QStringList{"INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Lamps')",
                           "INSERT INTO ALTDETAIL (ALTID, UN, MANCODE) VALUES (1, 'P1', 100)"}
            << QStringLiteral("Part AB100 cannot be deleted while it is used.\rAlternate-part groups: Lamps\r"
                              "Remove it from them first.");
        // Only P2 is in use, so P1 can be deleted.
        QTest::newRow("unused") << QStringList{"INSERT INTO ASS (ID, NAME) VALUES (3, 'Kit C')",
                                               "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (3, 'P2', 1)"}
                                << QString();
    }

    void partInUseIsNotDeleted()
    {
        QFETCH(QStringList, uses);
        QFETCH(QString, message);
        runSql(m_db->params(), uses);
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        // Delete on the Edit Part navigator.
        parts().DBNavPartEdit->click(DbNavigator::Delete);
        if (message.isEmpty()) {
            // An unused part gets only the navigator's question, and the count of 0 shows the
            // delete went ahead.
            QCOMPARE(Dialogs::shownTexts(), QStringList{DbNavigator::DeleteQuestion});
            QCOMPARE(rows("select count(*) from PART where UN = 'P1'"), QStringList{"0"});
        } else {
            // A used part gets only the usage message and never the question. The row, the list
            // and the query are left as they were, with no delete pending.
            QCOMPARE(Dialogs::shownTexts(), QStringList{message});
            QCOMPARE(rows("select count(*) from PART where UN = 'P1'"), QStringList{"1"});
            QCOMPARE(listed(), QStringList{"P1"});
            QVERIFY(!qryPart().updatesPending());
        }
    }

    // A user of the part added by a colleague after the list was read: the delete is refused by the
    // statement itself, and the part stays.
    void partTakenUpMeanwhileIsNotDeleted()
    {
        // The row is deleted in the query before the assembly uses it. The database sees the use
        // only when SavePartEdit writes the delete.
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        // The query's own deleteRecord is called, not the navigator, so no check of the part's
        // users runs before the write.
        qryPart().deleteRecord();
        runSql(m_db->params(), {QStringLiteral("INSERT INTO ASS (ID, NAME) VALUES (1, 'Kit A')"),
                                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (1, 'P1', 1)")});
        // The check expects runGuarded to report that SavePartEdit failed.
        QVERIFY(!runGuarded([&] { m_window->LookupData->SavePartEdit(); }));
        QCOMPARE(rows("select count(*) from PART where UN = 'P1'"), QStringList{"1"});
    }

    // The Cost that the list shows and the database keeps follows every change of the price or the
    // discount: a global update, and an edit of either, which the list shows as soon as it is
    // written.
    void costFollowsEveryPriceChange()
    {
        // The cost is the net less the part discount. Here 5.98 less 40 per cent is 3.588.
        runSql(m_db->params(), {QStringLiteral("UPDATE PART SET NET2 = 5.98, PDISC = 40, CARTONCOST = 3.588 WHERE UN = 'P1'")});
        TDataModulePartMaint colleague(m_db->params());
        TGlobalUpdateParams update;
        update.ManCode = 100;
        // A 10 per cent rise gives 5.98 × 1.1 = 6.578, and a cost of 6.578 × 0.6 = 3.9468, which
        // the list shows to three places as 3.947.
        update.PriceChange = Money(10);
        QCOMPARE(colleague.GlobalUpdate(update, QStringLiteral("SUPERVISOR"), {}), std::optional<qint64>(1));
        // The list is read after the update, so it must show the new cost.
        searchCode(QStringLiteral("AB1"));
        QCOMPARE(listed(), QStringList{"P1"});
        QCOMPARE(rows("select NET2, CARTONCOST from PART where UN = 'P1'"), QStringList{"6.5780|3.9468"});
        QCOMPARE(shownCost(), QStringLiteral("3.947"));

        ctrlKey(*m_window, 'E');
        // A net of 1.25 less 40 per cent gives a cost of 0.75. The list shows it as soon as the
        // post is done, without another search.
        typeInto(child("EditNet2"), QStringLiteral("1.25"));
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows("select NET2, CARTONCOST from PART where UN = 'P1'"), QStringList{"1.2500|0.7500"});
        QCOMPARE(shownCost(), QStringLiteral("0.750"));

        // A discount of 50 on a net of 1.25 gives 0.625.
        typeInto(child("EditPDisc"), QStringLiteral("50"));
        parts().DBNavPartEdit->click(DbNavigator::Post);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows("select PDISC, CARTONCOST from PART where UN = 'P1'"), QStringList{"50.0000|0.6250"});
        QCOMPARE(shownCost(), QStringLiteral("0.625"));
        // A new search reads the same cost back from the database.
        searchCode(QStringLiteral("AB1"));
        QCOMPARE(shownCost(), QStringLiteral("0.625"));
    }

    // A part made by New Part carries its carton cost, which the searches show as its cost: the
    // cost less the default discount, rounded half to even.
    void newPartHasItsCartonCost_data()
    {
        // cost and discount are typed into New Part. expected is the CARTONCOST stored, to four
        // places.
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("expected");
        // 12.5 less 10 per cent: 12.5 × 0.9 = 11.25.
        QTest::newRow("10 % off") << "12.5" << "10" << "11.2500";
        QTest::newRow("no discount") << "12.5" << "0" << "12.5000";
        // 3.3333 less 12.5 per cent: 3.3333 × 0.875 = 2.9166375, stored as 2.9166.
        QTest::newRow("rounded half to even") << "3.3333" << "12.5" << "2.9166";
    }

    void newPartHasItsCartonCost()
    {
        QFETCH(QString, cost);
        QFETCH(QString, discount);
        QFETCH(QString, expected);
        ctrlKey(*m_window, 'N');
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("COSTED"));
        typeInto(parts().edNewCarton, cost);
        // newDiscounts.at(0) is the first discount box on New Part.
        typeInto(parts().newDiscounts.at(0), discount);
        post();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // Field 2 of the NET2|PDISC|CARTONCOST row is the carton cost.
        QCOMPARE(rows("select NET2, PDISC, CARTONCOST from PART where CATALOGUE = 'COSTED'").value(0).section(u'|', 2), expected);
        searchCode(QStringLiteral("COSTED"));
        QCOMPARE(listed().size(), 1);
        // The cost read by a search equals the stored value, compared as money rather than as
        // text.
        QCOMPARE(qryPart().field(QStringLiteral("CARTONCOST")).asMoney(), Money::parse(expected));
    }

    // A manufacturer or a wholesaler added on its own page can be chosen at once on the pages that
    // pick parts, without opening the window again.
    void addedManufacturerAndSupplierCanBeChosenAtOnce()
    {
        // The manufacturer and the wholesaler are added straight through their pages' queries, and
        // no dialog may follow the posts.
        pickPage(*m_window, 'M');
        Query& man = m_window->ManData->qryManWide;
        man.append();
        man.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Zeta Lighting"));
        man.post();
        pickPage(*m_window, 'W');
        Query& supplier = m_window->SupplierData->qrySupplier;
        supplier.append();
        supplier.field(QStringLiteral("NAME")).setAsString(QStringLiteral("Zenith Supplies"));
        supplier.post();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));

        // Back on Parts, every manufacturer box (search, new and edit) and the supplier boxes
        // offer the new names at once.
        pickPage(*m_window, 'P');
        QVERIFY(parts().dbluManWide->findText(QStringLiteral("Zeta Lighting")) >= 0);
        QVERIFY(parts().dbluNewManWide->findText(QStringLiteral("Zeta Lighting")) >= 0);
        QVERIFY(parts().dbluManufacturerWide->findText(QStringLiteral("Zeta Lighting")) >= 0);
        QVERIFY(parts().newSuppliers.at(3)->findText(QStringLiteral("Zenith Supplies")) >= 0);
        QVERIFY(child<QComboBox>("dbluSupDefault")->findText(QStringLiteral("Zenith Supplies")) >= 0);
        // The kits page (K) and the alternate-parts page (A) must offer the new manufacturer in
        // their own boxes too.
        for (const auto& [key, page, box] : {std::tuple{'K', TfrmDatabase::AssembliesKits, "dbluManWideAss"},
                                             std::tuple{'A', TfrmDatabase::AlternateParts, "dbluManWideAP"}}) {
            pickPage(*m_window, key);
            // Each key must really open its page before its box is looked up.
            QCOMPARE(m_window->activePage(), page);
            auto* panelBox = m_window->page(page)->findChild<QComboBox*>(QString::fromLatin1(box));
            QVERIFY(panelBox);
            QVERIFY2(panelBox->findText(QStringLiteral("Zeta Lighting")) >= 0, box);
        }
    }

    // A pending edit whose Mat group is refused stops the next search: the message appears and the
    // list is not read again.
    void refusedEditStopsTheSearch()
    {
        searchCode(QStringLiteral("AB1"));
        ctrlKey(*m_window, 'E');
        // Mat group 0 is below the range, so the pending edit cannot be written.
        typeInto(child("DBEdit48"), QStringLiteral("0"));
        searchCode(QStringLiteral("AB2"));
        QVERIFY(Dialogs::shownTexts().contains("Mat Group must be a whole number from 1 to 10."));
        // The list still shows P1, not the P2 that AB2 would find.
        QCOMPARE(listed(), QStringList{"P1"});
    }

    // A pending edit is written by the navigator's Next, and also by leaving the Parts page.
    void editWrittenByNextAndByLeavingThePage()
    {
        searchCode(QStringLiteral("AB"));
        QCOMPARE(listed(), (QStringList{"P1", "P2"}));
        ctrlKey(*m_window, 'E');
        typeInto(child("EditDescription"), QStringLiteral("Lamp 2"));
        // Next writes P1's description and then moves to P2, whose code the edit box now shows.
        parts().DBNavPartEdit->click(DbNavigator::Next);
        QCOMPARE(rows("select DESCRIPTION from PART where UN = 'P1'"), QStringList{"Lamp 2"});
        QCOMPARE(child("EditCatalogue")->text(), QStringLiteral("AB200"));
        typeInto(child("EditDescription"), QStringLiteral("Cable 2"));
        // Moving to the Defaults page with D writes P2's pending edit and ends the part search.
        pickPage(*m_window, 'D');
        QCOMPARE(m_window->activePage(), TfrmDatabase::Defaults);
        QVERIFY(!m_window->PartSearchActive);
        QCOMPARE(rows("select DESCRIPTION from PART where UN = 'P2'"), QStringList{"Cable 2"});
    }

    // Refused by the database trigger, a New Part leaves no row and no change to DEFAULTS.UN, and
    // the page keeps what was typed.
    void refusedInsertRollsEverythingBack()
    {
        // SP57 taken: the number search writes DEFAULTS.UN before the insert is refused.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE) VALUES ('SP57', 100, 'T57')")});
        const QStringList before = partsRows();
        ctrlKey(*m_window, 'N');
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("REFUSED"));
        typeInto(parts().edNewMeasure, QStringLiteral("BOX"));
        // The catalogue REFUSED makes the trigger raise its exception during the insert.
        post();
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QCOMPARE(partsRows(), before);
        // DEFAULTS.UN is back to 1, so the number written while skipping SP57 was rolled back with
        // the refused insert.
        QCOMPARE(defaultsUn(), QStringLiteral("1"));
        QCOMPARE(parts().edNewMeasure->text(), QStringLiteral("BOX"));
    }

    // New Part's texts cannot be longer than the part's columns: typing stops at their lengths.
    void newPartTextsStopAtTheirColumnsLengths()
    {
        ctrlKey(*m_window, 'N');
        // The code is 40 characters and the description 120, each longer than its column.
        const QString code = QStringLiteral("LONGCODE").repeated(5), description = QStringLiteral("Luminaire ").repeated(12);
        QTest::keyClicks(parts().edNewCatalogue, code);
        typeInto(parts().edNewDescription, description);
        // Eleven characters into the measure box, which keeps ten.
        typeInto(parts().edNewMeasure, QStringLiteral("ELEVENCHARS"));
        post();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // The stored texts are cut to 35, 100 and 10 characters by the boxes while typing, so the
        // post raises no error.
        QCOMPARE(rows("select CATALOGUE, DESCRIPTION, TOM from PART where UN = 'SP57'"),
                 QStringList{code.left(35) + '|' + description.left(100) + "|ELEVENCHAR"});
    }

    void newPart_data()
    {
        // setUp is the SQL run first. code is typed into New Part, and clearManufacturer
        // right-clicks the manufacturer box.
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("clearManufacturer");
        QTest::addColumn<QString>("expected");       // the new row; empty: refused
        QTest::addColumn<QString>("expectedDefaultsUn");
        QTest::addColumn<QString>("message");
        // A part holding the key SP<n>, so that number is taken when New Part draws it.
        const QString takenKeys = QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE) VALUES ('SP%1', 100, 'T%1')");
        // An empty code becomes the number itself: both CATALOGUE and DESCRIPTION are 57.
        // Manufacturer 9000 Specials is used, and DEFAULTS.UN stays 1 because 57 was free.
        QTest::newRow("empty code, number free")
            << QStringList{} << QString() << false << QStringLiteral("SP57|9000|Specials|0|57|57|0.0000|0.0000|1|1") << "1" << QString();
        // SP57 and SP58 are taken, so the part gets SP59 and DEFAULTS.UN becomes 60, the number
        // after the one used. The code also serves as the description.
        QTest::newRow("taken keys skipped")
            << QStringList{takenKeys.arg(57), takenKeys.arg(58)} << QStringLiteral("C1") << false
            << QStringLiteral("SP59|9000|Specials|0|C1|C1|0.0000|0.0000|1|1") << "60" << QString();
        // With the manufacturer box cleared, the part still gets 9000 Specials.
        QTest::newRow("no manufacturer")
            << QStringList{} << QStringLiteral("C2") << true << QStringLiteral("SP57|9000|Specials|0|C2|C2|0.0000|0.0000|1|1") << "1"
            << QString();
        // DUP already exists, so the post is refused with the uniqueness message. Although SP57 is
        // taken, DEFAULTS.UN stays 1 and no row is added.
        QTest::newRow("duplicate code, nothing left")
            << QStringList{takenKeys.arg(57), QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE) VALUES ('D1', 9000, 'DUP')")}
            << QStringLiteral("DUP") << false << QString() << "1"
            << QStringLiteral("Value entered as code (DUP) is not Unique. It must be unique, please enter a new code.");
    }

    void newPart()
    {
        QFETCH(QStringList, setUp);
        QFETCH(QString, code);
        QFETCH(bool, clearManufacturer);
        QFETCH(QString, expected);
        QFETCH(QString, expectedDefaultsUn);
        QFETCH(QString, message);
        // runSql is called only when the row has SQL to run.
        if (!setUp.isEmpty())
            runSql(m_db->params(), setUp);
        const QStringList before = partsRows();
        ctrlKey(*m_window, 'N');
        QTest::keyClicks(parts().edNewCatalogue, code);
        if (clearManufacturer) {
            // The right-click empties the manufacturer box, down to its first entry.
            QTest::mouseClick(parts().dbluNewManWide, Qt::RightButton);
            QCOMPARE(parts().dbluNewManWide->currentIndex(), 0);
        }
        post();
        // Refused: only the message appears, PART is unchanged, and the code stays for the user to
        // change.
        if (expected.isEmpty()) {
            QCOMPARE(Dialogs::shownTexts(), QStringList{message});
            QCOMPARE(partsRows(), before);
            QCOMPARE(parts().edNewCatalogue->text(), code);   // the page keeps its contents
        } else {
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
            // The first field of the expected row is the UN to read back.
            const QString un = expected.section(u'|', 0, 0);
            QCOMPARE(rows(QStringLiteral("select UN, MANUFACTURER, MANDESC, RANGE, CATALOGUE, DESCRIPTION, NET2, FIT1, "
                                         "MATTYPE, LABTYPE from PART where UN = '%1'").arg(un)),
                     QStringList{expected});
            // With Reset on, the page empties the code box and focuses it for the next part.
            QCOMPARE(parts().edNewCatalogue->text(), QString());   // reset for the next part
            QCOMPARE(QApplication::focusWidget(), parts().edNewCatalogue);
        }
        // Checked either way: a refused post must not move DEFAULTS.UN.
        QCOMPARE(defaultsUn(), expectedDefaultsUn);
    }

    void newPartWithoutResetIsRefusedTheSecondTime()
    {
        ctrlKey(*m_window, 'N');
        // The click lands 6 pixels from the left edge at mid-height, on the check indicator, and
        // turns Reset off.
        QTest::mouseClick(parts().cbReset, Qt::LeftButton, {}, QPoint(6, parts().cbReset->height() / 2));
        QVERIFY(!parts().cbReset->isChecked());
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("TWICE"));
        // The first post makes TWICE. Without Reset the code is kept, so the second post is
        // refused as a duplicate, and only one row exists.
        post();
        post();
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"Value entered as code (TWICE) is not Unique. It must be unique, please enter a new code."});
        QCOMPARE(rows("select count(*) from PART where CATALOGUE = 'TWICE'"), QStringList{"1"});
    }

    void newPartBadNumbersAreRefusedAndNegativesClamped_data()
    {
        // box is the New Part box's object name. message is empty when the post must succeed, and
        // expected is then the new part's row.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");   // empty: posted
        QTest::addColumn<QString>("expected");  // NET2|FIT1|FIT2|MATTYPE|LABTYPE of the new part
        // A negative cost is written as 0. The text stays as typed until the post.
        QTest::newRow("negative cost") << "edNewCarton" << "-7.5" << QString() << "0.0000|0.0000|0.0000|1|1";
        QTest::newRow("negative time") << "edNewFit2" << "-2" << QString() << "0.0000|0.0000|0.0000|1|1";
        // A cost of 12.34567 is kept to four places: 12.3457.
        QTest::newRow("cost kept") << "edNewCarton" << "12.34567" << QString() << "12.3457|0.0000|0.0000|1|1";
        QTest::newRow("mat group 0") << "edNewMatType" << "0" << "Mat Group must be a whole number from 1 to 10." << QString();
        QTest::newRow("mat group 11") << "edNewMatType" << "11" << "Mat Group must be a whole number from 1 to 10." << QString();
        // "1." is refused even though it reads as 1, because it is not written as a whole number.
        QTest::newRow("lab group 1.") << "EdNewLabType" << "1." << "Lab/Time Group must be a whole number from 1 to 10." << QString();
        // 10, the top of the range, is accepted.
        QTest::newRow("lab group 10") << "EdNewLabType" << "10" << QString() << "0.0000|0.0000|0.0000|1|10";
        QTest::newRow("cost only a minus") << "edNewCarton" << "-" << "The Cost \"-\" is not a number: type a number up to 922,337,203,685,477.5807." << QString();
    }

    void newPartBadNumbersAreRefusedAndNegativesClamped()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        ctrlKey(*m_window, 'N');
        QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("NUM"));
        // The box is found by its object name among the page's QLineEdit children.
        typeInto(parts().findChild<QLineEdit*>(box), typed);
        // The box keeps exactly what was typed. Clamping and checks happen only at the post.
        QCOMPARE(parts().findChild<QLineEdit*>(box)->text(), typed);
        post();
        if (message.isEmpty()) {
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
            QCOMPARE(rows("select NET2, FIT1, FIT2, MATTYPE, LABTYPE from PART where CATALOGUE = 'NUM'"), QStringList{expected});
        } else {
            // The refusal shows only its message and adds no NUM part.
            QCOMPARE(Dialogs::shownTexts(), QStringList{message});
            QCOMPARE(rows("select count(*) from PART where CATALOGUE = 'NUM'"), QStringList{"0"});
            // Refused before anything was drawn: the next part still gets the first number.
            typeInto(parts().findChild<QLineEdit*>(box), QStringLiteral("1"));
            // With the box corrected, the post succeeds and takes SP57, so the refusal used up no
            // number.
            post();
            QCOMPARE(rows("select UN from PART where CATALOGUE = 'NUM'"), QStringList{"SP57"});
        }
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, once for each data row
// where a _data slot exists.
QTEST_MAIN(TestPartsPage)
#include "test_parts_page.moc"
