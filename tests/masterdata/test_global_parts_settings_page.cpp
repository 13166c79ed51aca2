// The Global Parts Settings page through real keys on a real database: the chosen manufacturer's
// parts get the page's types, price change, suppliers and discounts and no other part changes;
// only SUPERVISOR may update; bad input and a refused update leave PART, MAN and MANSUB as they were
// and drop the unsaved manufacturer edit; the manufacturer row is saved after the parts.
#include "MasterDataFixture.h"

#include "masterdata/GlobalPartsSettingsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModulePartMaint.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace MasterDataFixture;

namespace {

// Each row comes back as its columns joined by "|", in this order: UN, NET1, NET2, MATTYPE,
// LABTYPE, PDISC, DISC1, DISC2, PREFSUP, SUP1, SUP2, FAVORITE. For example,
// "B1|10.0000|10.0000|4|5|1.5000|..." is part B1 as it was inserted.
const QString PartsSql = QStringLiteral(
    "select UN, NET1, NET2, MATTYPE, LABTYPE, PDISC, DISC1, DISC2, PREFSUP, SUP1, SUP2, FAVORITE from PART order by UN");
// Ordered by CODE so that row i before the update and row i after it are the same manufacturer;
// the loop in updateChangesExactlyTheChosenParts depends on that order.
const QString ManSql = QStringLiteral("select CODE, PDISC, DISC1, DISC2, SUPDEFAULTID, SUP1ID, SUP2ID, FAVORITE from MAN order by CODE");
// Ordered by CODE and then SUBCODE. Acme's two ranges come first, then Brill's one.
const QString ManSubSql = QStringLiteral("select CODE, SUBCODE, PDISC, DISC1, SUPDEFAULTID, SUP2ID, FAVORITE from MANSUB order by CODE, SUBCODE");

// What the page is given: the manufacturer and the settings typed or chosen.
struct Settings {
    // The name chosen in the manufacturer lookup by keys. When it is empty, enter leaves the
    // lookup as it stands, so no range is chosen.
    QString manufacturer;
    int matEntry = -1;            // list entry chosen, -1 none
    // The labour type list entry, with the same meaning as matEntry.
    int labEntry = -1;
    QString percent;              // typed over "0" when not empty
    QList<std::pair<int, QString>> discounts;    // box (0 the default) and the text typed over it
    QList<std::pair<int, QString>> suppliers;    // box (0 the default) and the name chosen
};

}
// Registers Settings so that QTest::addColumn<Settings> and QFETCH can carry the whole struct
// through a data row.
Q_DECLARE_METATYPE(Settings)

class TestGlobalPartsSettingsPage : public MasterDataTest {
    Q_OBJECT

    GlobalPartsSettingsPage& page()
    {
        // The cast holds because the window's GlobalPartsSettings page is this page type.
        return *static_cast<GlobalPartsSettingsPage*>(m_window->page(TfrmDatabase::GlobalPartsSettings));
    }
    // All three tables as one list. Tests compare it before and after to show that a refused or
    // failed update wrote nothing at all.
    QStringList everything() { return rows(PartsSql) + rows(ManSql) + rows(ManSubSql); }

    // Logs in as KELMDBA, which is the name the CHANGEDBY check in
    // updateChangesExactlyTheChosenParts counts. The role decides whether Update is allowed.
    void openWindow(const QString& role)
    {
        openOn('G', TfrmDatabase::GlobalPartsSettings, QStringLiteral("KELMDBA"), role);
    }

    // The manufacturer is chosen first. Choosing it fills the discount and supplier boxes with
    // that manufacturer's values (as pageShowsTheTypeNamesOnceAndStartsUnbound checks), so the
    // typing and choosing that follow overwrite those values rather than being replaced by them.
    void enter(const Settings& s)
    {
        if (!s.manufacturer.isEmpty())
            chooseByKeys(page().dbluManWideGPS, s.manufacturer);
        if (s.matEntry >= 0)
            chooseByKeys(page().edMatType, s.matEntry);
        if (s.labEntry >= 0)
            chooseByKeys(page().edLabType, s.labEntry);
        if (!s.percent.isEmpty())
            typeInto(page().edAddPercentage, s.percent);
        // Box index 0 is the default discount. Indexes 1 and up are discount 1, discount 2 and so
        // on, matching the discount number in the refusal messages.
        for (const auto& [box, text] : s.discounts)
            typeInto(page().discounts.at(box), text);
        for (const auto& [box, name] : s.suppliers)
            chooseByKeys(page().suppliers.at(box), name);
    }

    // Presses the page's Update through its Alt+U shortcut, as a user would.
    void update() { altKey(*m_window, Qt::Key_U); }

    // Rebuilds the same three manufacturers, their ranges, three parts and two named suppliers
    // before each test. Supplier rows with ID 1 or below are kept. DEFAULTS gets three material
    // and three labour type names for the type lists.
    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM MANSUB"), QStringLiteral("DELETE FROM MAN"),
                QStringLiteral("DELETE FROM SUPPLIER WHERE ID > 1"),
                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME) VALUES (11, 'Alpha Wholesale')"),
                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME) VALUES (12, 'Beta Supplies')"),
                // Acme and Brill carry discounts and suppliers of their own (Acme's discount 2 and supplier 1
                // empty; the others 0 and the reserved supplier 1 unless set); Cobalt has no parts.
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, PDISC, DISC1, DISC2, SUPDEFAULTID, SUP1ID, SUP2ID, FAVORITE) "
                               "VALUES (10, 'Acme', 'ACM', 2, 3, NULL, 12, NULL, 12, 1)"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, PDISC, SUPDEFAULTID, SUP1ID, FAVORITE) "
                               "VALUES (20, 'Brill', 'BRL', 6, 11, NULL, 0)"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (30, 'Cobalt', 'COB')"),
                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC, FAVORITE) VALUES (10, 1, 'Acme one', 'ACM', 1, 1)"),
                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC, FAVORITE) VALUES (10, 2, 'Acme two', 'ACM', 1, 0)"),
                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC, FAVORITE) VALUES (20, 1, 'Brill one', 'BRL', 1, 1)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, NET1, NET2, MATTYPE, LABTYPE, PDISC, DISC1, DISC2, "
                               "PREFSUP, SUP1, SUP2, FAVORITE) VALUES ('A1', 10, 1, 'A1', 10, 10, 4, 5, 1.5, 2.5, 4, 1, 11, 1, 1)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, NET1, NET2, MATTYPE, LABTYPE, PDISC, DISC1, DISC2, "
                               "PREFSUP, SUP1, SUP2, FAVORITE) VALUES ('A2', 10, 2, 'A2', 3.3333, 3.3333, 4, 5, 1.5, 2.5, 4, 1, 11, 1, 0)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, NET1, NET2, MATTYPE, LABTYPE, PDISC, DISC1, DISC2, "
                               "PREFSUP, SUP1, SUP2, FAVORITE) VALUES ('B1', 20, 1, 'B1', 10, 10, 4, 5, 1.5, 2.5, 4, 1, 11, 1, 1)"),
                QStringLiteral("UPDATE DEFAULTS SET MATTYPE1 = 'Cable', MATTYPE2 = 'Conduit', MATTYPE3 = 'Lighting', "
                               "LABTYPE1 = 'Install', LABTYPE2 = 'Test', LABTYPE3 = 'Commission'")});
    }

private slots:
    // count is a string because it is compared with the lbCount text. toInt turns it into the
    // number of rows whose CHANGEDBY is KELMDBA.
    void updateChangesExactlyTheChosenParts_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("count");
        // Brill's part exactly as inserted. Every Acme or Cobalt row expects it unchanged.
        const QString b1 = QStringLiteral("B1|10.0000|10.0000|4|5|1.5000|2.5000|4.0000|1|11|1|1");
        // The boxes show Acme's own discounts and suppliers: those reach its parts, the empty ones
        // (DISC2, supplier 1) leave the parts' values; types and prices stay unless chosen.
        QTest::newRow("Acme as it stands")
            << Settings{QStringLiteral("Acme"), -1, -1, {}, {}, {}}
            << QStringList{"A1|10.0000|10.0000|4|5|2.0000|3.0000|4.0000|12|11|12|1",
                           "A2|3.3333|3.3333|4|5|2.0000|3.0000|4.0000|12|11|12|0", b1}
            << "2";
        // List entry 2 writes MATTYPE 3 and entry 0 writes LABTYPE 1. A 5 % change takes 10 to
        // 10.5000 and 3.3333 to 3.5000, because 3.499965 rounds to four places.
        QTest::newRow("third and first type names, 5 %")
            << Settings{QStringLiteral("Acme"), 2, 0, QStringLiteral("5"), {}, {}}
            << QStringList{"A1|10.5000|10.5000|3|1|2.0000|3.0000|4.0000|12|11|12|1",
                           "A2|3.5000|3.5000|3|1|2.0000|3.0000|4.0000|12|11|12|0", b1}
            << "2";
        // The default discount typed as 0 is written as 0. Emptied discount 1 keeps the parts'
        // 2.5. Supplier 2 gets Alpha Wholesale (11) and supplier 1 gets Beta Supplies (12), so
        // SUP1 becomes 12 and SUP2 becomes 11.
        QTest::newRow("discount 1 emptied, default 0, supplier 2 and 1 chosen")
            << Settings{QStringLiteral("Acme"), -1, -1, {}, {{0, QStringLiteral("0")}, {1, QString()}},
                        {{2, QStringLiteral("Alpha Wholesale")}, {1, QStringLiteral("Beta Supplies")}}}
            << QStringList{"A1|10.0000|10.0000|4|5|0.0000|2.5000|4.0000|12|12|11|1",
                           "A2|3.3333|3.3333|4|5|0.0000|2.5000|4.0000|12|12|11|0", b1}
            << "2";
        // Only B1 changes. LABTYPE becomes 2 from list entry 1, the price stays because the change
        // is 0, and PDISC is Brill's 6. DISC1 becomes Brill's 0, DISC2 becomes the typed 12.5, and
        // PREFSUP becomes Brill's default supplier 11.
        QTest::newRow("Brill with a typed discount 2")
            << Settings{QStringLiteral("Brill"), -1, 1, QStringLiteral("0"), {{2, QStringLiteral("12.5")}}, {}}
            << QStringList{"A1|10.0000|10.0000|4|5|1.5000|2.5000|4.0000|1|11|1|1",
                           "A2|3.3333|3.3333|4|5|1.5000|2.5000|4.0000|1|11|1|0",
                           "B1|10.0000|10.0000|4|2|6.0000|0.0000|12.5000|11|11|1|1"}
            << "1";
        // Types and a 10 % change are all chosen, yet with no parts under Cobalt nothing in PART
        // changes and the count is 0.
        QTest::newRow("Cobalt has no parts")
            << Settings{QStringLiteral("Cobalt"), 2, 2, QStringLiteral("10"), {}, {}}
            << QStringList{"A1|10.0000|10.0000|4|5|1.5000|2.5000|4.0000|1|11|1|1",
                           "A2|3.3333|3.3333|4|5|1.5000|2.5000|4.0000|1|11|1|0", b1}
            << "0";
    }

    void updateChangesExactlyTheChosenParts()
    {
        QFETCH(Settings, settings);
        QFETCH(QStringList, parts);
        QFETCH(QString, count);
        openWindow(QStringLiteral("SUPERVISOR"));
        const QStringList manBefore = rows(ManSql);
        enter(settings);
        // No range was chosen, so the page says the update covers the manufacturer's full range.
        QVERIFY(page().lbEditingMan->isVisible());
        QCOMPARE(page().lbEditingMan->text(), QString::fromLatin1(GlobalPartsSettingsPage::FullRangeText));
        update();
        // The update must finish without any message box; any texts shown are printed when the
        // check fails.
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows(PartsSql), parts);
        QCOMPARE(page().lbCount->text(), count);
        // Every part the update touched carries the logged-in user's name, and only those parts
        // do.
        QCOMPARE(rows(QStringLiteral("select CHANGEDBY from PART where CHANGEDBY = 'KELMDBA'")).size(), count.toInt());
        // Only the chosen manufacturer's row and ranges change, and the favourite marks stay.
        const QStringList manAfter = rows(ManSql);
        // Skips the chosen manufacturer's own row, whose discounts and suppliers may be written.
        // It matches that row by the CODE prefix taken from the lookup's current data.
        for (int i = 0; i < manAfter.size(); ++i) {
            if (!manAfter.at(i).startsWith(QStringLiteral("%1|").arg(page().dbluManWideGPS->currentData().toInt())))
                QCOMPARE(manAfter.at(i), manBefore.at(i));
        }
        // The favourite marks of MAN and MANSUB are checked apart from the loop, because the
        // chosen manufacturer's row is not compared there.
        QCOMPARE(rows(QStringLiteral("select FAVORITE from MAN order by CODE")), (QStringList{"1", "0", "0"}));
        QCOMPARE(rows(QStringLiteral("select FAVORITE from MANSUB order by CODE, SUBCODE")), (QStringList{"1", "0", "1"}));
        // The part update must leave no transaction open on the page's part module.
        QVERIFY(!page().partMaintData()->dbData.inTransaction());
    }

    // The MAN row is written from the boxes after the parts. The window's cached edit of that row
    // must be saved, not left pending.
    void manufacturerRowsSavedAfterTheParts()
    {
        openWindow(QStringLiteral("SUPERVISOR"));
        // Acme with the default discount 7, discount 1 emptied and supplier 1 set to Alpha
        // Wholesale (11).
        enter({QStringLiteral("Acme"), -1, -1, {}, {{0, QStringLiteral("7")}, {1, QString()}}, {{1, QStringLiteral("Alpha Wholesale")}}});
        update();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // The MAN row holds what the boxes showed; the emptied discount 1 is left as it was (3) and
        // the box shows it again; every range of Acme has the suppliers and discounts that were written.
        QCOMPARE(rows(ManSql).first(), QStringLiteral("10|7.0000|3.0000||12|11|12|1"));
        QCOMPARE(page().discounts.at(1)->text(), QStringLiteral("3.00"));
        // Both of Acme's ranges get PDISC 7, DISC1 0 and suppliers 12, and each keeps its own
        // favourite mark. Brill's range is untouched.
        QCOMPARE(rows(ManSubSql), (QStringList{"10|1|7.0000|0.0000|12|12|1", "10|2|7.0000|0.0000|12|12|0", "20|1|1.0000|0.0000|1|1|1"}));
        // The window's cached manufacturer query is neither holding unsaved changes nor still in
        // edit mode after the save.
        QVERIFY(!m_window->ManData->qryManWide.updatesPending());
        QVERIFY(!m_window->ManData->qryManWide.editing());
    }

    // An emptied discount box leaves that discount as it is in PART and MAN, whether the box was
    // left before the Update or still holds the focus.
    void emptiedDiscountIsLeftInPartAndMan_data()
    {
        // Typing into the percentage box takes the focus away from the emptied discount box.
        // Without that step the discount box still holds the focus at Update.
        QTest::addColumn<bool>("leaveTheBox");
        QTest::newRow("box left") << true;
        QTest::newRow("focus in the box") << false;
    }

    void emptiedDiscountIsLeftInPartAndMan()
    {
        QFETCH(bool, leaveTheBox);
        openWindow(QStringLiteral("SUPERVISOR"));
        enter({QStringLiteral("Acme"), -1, -1, {}, {{0, QStringLiteral("8")}, {1, QString()}}, {}});
        if (leaveTheBox)
            typeInto(page().edAddPercentage, QStringLiteral("0"));
        // Confirms where the focus is before Update, so each row really tests the case it names.
        QCOMPARE(page().discounts.at(1)->hasFocus(), !leaveTheBox);
        update();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // PDISC takes the typed 8 and DISC1 keeps the parts' own 2.5.
        QCOMPARE(rows(QStringLiteral("select PDISC, DISC1 from PART where MANUFACTURER = 10 order by UN")),
                 (QStringList{"8.0000|2.5000", "8.0000|2.5000"}));
        // MAN keeps its DISC1 of 3 as well.
        QCOMPARE(rows(QStringLiteral("select PDISC, DISC1 from MAN where CODE = 10")), QStringList{"8.0000|3.0000"});
        // A box with the focus shows the value as it is edited.
        QCOMPARE(page().discounts.at(1)->text(), leaveTheBox ? QStringLiteral("3.00") : QStringLiteral("3"));
    }

    void onlySupervisorMayUpdate_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ESTIMATOR") << "ESTIMATOR" << false;
        QTest::newRow("no role") << "" << false;
        QTest::newRow("SUPERVISOR") << "SUPERVISOR" << true;
    }

    // A refused role gets exactly the module's no-permission message and no change to any of the
    // three tables. SUPERVISOR gets no message and a change.
    void onlySupervisorMayUpdate()
    {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        openWindow(role);
        const QStringList before = everything();
        enter({QStringLiteral("Acme"), 2, 2, QStringLiteral("5"), {}, {}});
        update();
        QCOMPARE(Dialogs::shownTexts(),
                 allowed ? QStringList() : QStringList{QString::fromUtf8(TDataModulePartMaint::NoPermissionMessage)});
        // For SUPERVISOR this checks that something changed; for the other roles, that nothing
        // did.
        QCOMPARE(everything() != before, allowed);
    }

    // Each bad input must be refused with its own message before any statement runs, so the tables
    // and the count stay as they were.
    void badInputIsRefusedBeforeAnythingIsWritten()
    {
        openWindow(QStringLiteral("SUPERVISOR"));
        const QStringList before = everything();
        // No manufacturer chosen.
        typeInto(page().edAddPercentage, QStringLiteral("5"));
        update();
        // Update with no manufacturer chosen is refused with the no-range message, even though a
        // price change was typed.
        QCOMPARE(Dialogs::shownTexts(), QStringList{GlobalPartsSettingsPage::NoRangeMessage});

        // A discount that is no number, and a negative price change.
        Dialogs::clearScript();
        enter({QStringLiteral("Acme"), 2, -1, {}, {{3, QStringLiteral("abc")}}, {}});
        update();
        QCOMPARE(Dialogs::shownTexts(), QStringList{"The discount 3 \"abc\" is not a number: type a number up to 21,474,836.47."});
        QVERIFY(!page().partMaintData()->dbData.inTransaction());
        Dialogs::clearScript();
        // Empties discount 3 again so that the negative price change is the only fault left.
        typeInto(page().discounts.at(3), QString());
        typeInto(page().edAddPercentage, QStringLiteral("-5"));
        update();
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        // Only the start of the message is fixed; the rest is not compared.
        QVERIFY(Dialogs::shownTexts().first().startsWith(QStringLiteral("The % price change cannot be negative")));
        // A change beyond what money holds: refused by the box, never read as 0.
        Dialogs::clearScript();
        // Seventeen nines is more than the largest figure the box accepts, which is
        // 922,337,203,685,477.5807.
        typeInto(page().edAddPercentage, QStringLiteral("99999999999999999"));
        update();
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"The % Price change can be at most 922,337,203,685,477.5807."});
        // After the refusal the focus goes back to the percentage box with the whole bad text
        // selected, ready to be typed over.
        QCOMPARE(QApplication::focusWidget(), page().edAddPercentage);
        QCOMPARE(page().edAddPercentage->selectedText(), QStringLiteral("99999999999999999"));
        QCOMPARE(everything(), before);
        QCOMPARE(page().lbCount->text(), QStringLiteral("0"));
    }

    void refusedUpdateLeavesEverythingAndDropsTheManufacturerEdit()
    {
        // A trigger that raises an exception on any PART update makes the part statement fail on
        // the server.
        runSql(m_db->params(), {QStringLiteral("CREATE EXCEPTION T_PART_LOCKED 'parts are locked'"),
                                QStringLiteral("CREATE TRIGGER T_PART_REFUSE FOR PART BEFORE UPDATE AS BEGIN EXCEPTION T_PART_LOCKED; END")});
        openWindow(QStringLiteral("SUPERVISOR"));
        const QStringList before = everything();
        enter({QStringLiteral("Acme"), 1, 1, QStringLiteral("5"), {{0, QStringLiteral("9")}}, {}});
        QVERIFY(m_window->ManData->qryManWide.editing());
        update();
        // The trigger is dropped before the checks. A failing QCOMPARE returns at once, and
        // dropping first keeps the trigger from staying behind for later tests.
        runSql(m_db->params(), {QStringLiteral("DROP TRIGGER T_PART_REFUSE"), QStringLiteral("DROP EXCEPTION T_PART_LOCKED")});
        const QStringList shown = Dialogs::shownTexts();
        // Three messages: two fixed texts, then one carrying the server's exception text.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.mid(0, 2), (QStringList{"Unable To Update Parts Detail.", "Error on Update! Re-Enter."}));
        QVERIFY2(shown.at(2).contains(QStringLiteral("parts are locked")), qPrintable(shown.at(2)));
        QCOMPARE(everything(), before);
        QVERIFY(!page().partMaintData()->dbData.inTransaction());
        QVERIFY(!m_window->ManData->qryManWide.editing());
        QVERIFY(!m_window->ManData->qryManWide.updatesPending());
        // The unsaved manufacturer edit of PDISC to 9 has been dropped, and the field is back to
        // Acme's stored 2.
        QCOMPARE(m_window->ManData->qryManWide.field(QStringLiteral("PDISC")).asMoney(), Money(2));
        QCOMPARE(page().discounts.at(0)->text(), QStringLiteral("2"));   // the box has the focus
    }

    // Visiting Defaults and then coming back to this page must not add the type names a second
    // time; each list keeps 10 entries.
    void pageShowsTheTypeNamesOnceAndStartsUnbound()
    {
        openWindow(QStringLiteral("SUPERVISOR"));
        pickPage(*m_window, 'D');
        pickPage(*m_window, 'G');
        QCOMPARE(page().edMatType->count(), 10);
        QCOMPARE(page().edMatType->itemText(2), QStringLiteral("Lighting"));
        QCOMPARE(page().edLabType->count(), 10);
        QCOMPARE(page().edLabType->itemText(0), QStringLiteral("Install"));
        QCOMPARE(page().edMatType->currentIndex(), -1);
        QCOMPARE(page().dbluManWideGPS->currentText(), QString());
        QCOMPARE(page().discounts.at(0)->text(), QString());
        QVERIFY(!page().lbEditingMan->isVisible());

        // Choosing shows the manufacturer's values; a right click clears the choice; Clear
        // Settings empties the types and the percentage.
        enter({QStringLiteral("Acme"), 2, 2, QStringLiteral("5"), {}, {}});
        QCOMPARE(page().discounts.at(0)->text(), QStringLiteral("2.00"));
        QCOMPARE(page().suppliers.at(0)->currentText(), QStringLiteral("Beta Supplies"));
        // Alt+A is Clear Settings. It resets both type lists to no choice and the percentage to
        // "0".
        altKey(*m_window, Qt::Key_A);
        QCOMPARE(page().edMatType->currentIndex(), -1);
        QCOMPARE(page().edLabType->currentIndex(), -1);
        QCOMPARE(page().edAddPercentage->text(), QStringLiteral("0"));
        // A right click on the lookup clears the manufacturer, so the next Update is refused for
        // having no range.
        QTest::mouseClick(page().dbluManWideGPS, Qt::RightButton);
        QCOMPARE(page().dbluManWideGPS->currentText(), QString());
        update();
        QCOMPARE(Dialogs::shownTexts(), QStringList{GlobalPartsSettingsPage::NoRangeMessage});
    }
};

// A GUI test main, because the window and its pages need a QApplication.
QTEST_MAIN(TestGlobalPartsSettingsPage)
#include "test_global_parts_settings_page.moc"
