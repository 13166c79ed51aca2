// Swapping parts in a priced estimate through the estimate window: the alternate-items dialog on
// the Sections tab and Search & Replace on the costing list, driven by keys and mouse offscreen on
// a real estimate whose parts belong to alternate-part groups. After every run the stored totals
// are what RECALC_ESTIMATE computes, and the lists are back where the user left them.
#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstAltItems.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmReplace.h"
#include "platform/Dialogs.h"
#include "shared/TKelmIntEdit.h"
#include "shell/TfrmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using DialogDriver::typeInto;
using TotalsCheck::exec;
using TotalsCheck::m;

namespace {

// The confirmation shown once for each line the Search & Replace scan asks about; searchAndReplace
// expects it once for every tag in `asked`.
const QString Question = QStringLiteral("Is this the correct part?");
// The message the rows with notFound set expect after all the questions; cancelling, or a scan
// that meets only a text line or a one-off item, shows no such message.
const QString NotFound = QStringLiteral("Part Not Found!");

// One costing-list line: its tag is kept in BILLNAME, which neither procedure changes.
struct Line {
    // Written to BILLNAME, so a line can be found again after its part key has changed.
    const char* tag;
    // Both the section number and the section quantity, so the lines of section 2 carry quantity
    // 2.
    int section;
    // Written to UN: the part key both procedures replace; "TEXT" also makes the line a text line
    // and SP_NON_DB marks the one-off item.
    const char* un;
    // Written to CAT: the catalogue number Search & Replace matches against the typed code.
    const char* cat;
    // Written to MAN: 100 and 200 are the manufacturers prepareDatabase inserts; 0 matches none of
    // them.
    int man;
};

// Index order is the order of this table. A text line and a one-off item carry a catalogue
// number that real parts carry too; the last line is a text line with a number of its own.
const Line Lines[] = {
    {"a1", 1, "A1", "AC-100", 100},    {"t1", 1, "TEXT", "AC-100", 100}, {"b2", 1, "B2", "BT-200", 200},
    {"o1", 1, "SP_NON_DB", "AC-100", 100}, {"a1b", 2, "A1", "AC-100", 100}, {"a2", 2, "A2", "AC-200", 100},
    {"t2", 2, "TEXT", "TX-9", 0},
};

using Changes = QMap<QString, QString>;

} // namespace

// Each slot builds a fresh estimate with createEstimate, opens it in `w` and then compares the
// stored part keys and totals; prepareDatabase supplies the catalogue parts and the two
// alternate-part groups that every test relies on.
class TestAlternateParts : public EstimateWindowTest {
    Q_OBJECT
public:
    TestAlternateParts() : EstimateWindowTest(QStringLiteral("AP")) {}

private:
    // A new estimate of two sections (quantities 1 and 2) holding Lines, its totals recalculated.
    void createEstimate()
    {
        // The estimate number stays in `estimate`; every later query filters on it.
        estimate = fx->createEstimate({1, 2});
        Pricing::Estimate e(db(), estimate);
        // Pre-incremented, so INDEXID follows the order of Lines from 1: a1 is 1 and t2 is 7.
        int index = 0;
        for (const Line& l : Lines) {
            Pricing::Item item;
            item.section = l.section;
            item.sectionQty = l.section;
            item.indexId = ++index;
            item.qty = m("2.5");
            item.trade = m("10.125");
            item.cost = m("9.1125");
            item.fit = m("0.5");
            // The types cycle with the index: index 1 gives material type 2 and labour type 2,
            // index 2 gives 3 and 1, index 3 gives 1 and 2.
            item.matType = index % 3 + 1;
            item.labType = index % 2 + 1;
            // True only for t1 and t2.
            item.text = QString(l.un) == "TEXT";
            e.insertItem(item);
            // The part fields and the tag go in by a second statement after insertItem, matched on
            // the estimate and the INDEXID just given to the item.
            Query q(db(), "UPDATE ITEM SET UN = :UN, CAT = :CAT, MAN = :MAN, BILLNAME = :TAG, BILLQTY = 1 "
                          "WHERE ESTIMATE = :E AND INDEXID = :I");
            q.param("UN").setAsString(l.un);
            q.param("CAT").setAsString(l.cat);
            q.param("MAN").setAsInteger(l.man);
            q.param("TAG").setAsString(l.tag);
            q.param("E").setAsString(estimate);
            q.param("I").setAsInteger(index);
            q.execute();
        }
        // Recalculating after every line is in makes the stored totals exact before the window
        // opens; the commit ends the transaction so the rows are durable before the window reads
        // them.
        e.recalc();
        db().commit();
    }

    void openEstimate()
    {
        // A null window fails the test here, before any widget is touched.
        w = fx->open(estimate);
        QVERIFY(w);
        // The main window must be active for the key clicks that follow to reach its widgets.
        QVERIFY(TestSupport::activate(&fx->main()));
    }

    // The part key of every line, by tag.
    QMap<QString, QString> parts()
    {
        // Rows come back in no set order; keying the map by tag makes the order irrelevant.
        Query q(db(), "SELECT BILLNAME, UN FROM ITEM WHERE ESTIMATE = :E");
        q.param("E").setAsString(estimate);
        q.open();
        QMap<QString, QString> result;
        for (; !q.eof(); q.next())
            result.insert(q.field("BILLNAME").asString(), q.field("UN").asString());
        // Commits to end the reading transaction, so the next read sees later commits.
        db().commit();
        return result;
    }

    // The part keys exactly as createEstimate wrote them: the baseline that tests overlay their
    // expected changes onto.
    QMap<QString, QString> partsBefore()
    {
        QMap<QString, QString> result;
        for (const Line& l : Lines)
            result.insert(l.tag, l.un);
        return result;
    }

    // The costing list on section 1, its line `tag` current, and the part B1 found by the parts
    // search as the user types its number.
    void costingListOn(const QString& tag, const QString& search = QStringLiteral("BT-100"))
    {
        // Locating by tag only succeeds for a line of the section the costing list shows, which is
        // section 1 when the window opens.
        w->pcEstimate->setCurrentIndex(TfrmEstimate::TakeOffTab);
        Query& items = w->EstimateData->qryItem;
        QVERIFY(items.locate("BILLNAME", {tag}));
        // Typing the code runs the parts search; exactly one hit is required: B1 for BT-100, or B9
        // for BT-900.
        typeInto(w->edCatalogue, search);
        QCOMPARE(w->GridPart->model()->rowCount(), 1);
        // Typing into the search box moves focus, so the window is reactivated and the grid
        // refocused for the Ctrl+R that follows.
        QVERIFY(TestSupport::activate(&fx->main()));
        w->GridItem->setFocus();
    }

    QString currentTag() { return w->EstimateData->qryItem.field("BILLNAME").asString(); }

    // Runs Search & Replace with Ctrl+R on the costing list: types the code and the section, then
    // Alt+U with the answers queued. Returns the tag of the line the list showed at each question.
    QStringList replace(const QString& code, const QString& section, const QList<int>& answers)
    {
        // Tags in the order the confirmations appeared; the message texts themselves are still
        // collected by Dialogs::shownTexts.
        QStringList asked;
        // The hook sees every dialog shown; only confirmations are recorded, so a final
        // information message adds nothing here.
        Dialogs::setOnShow([&](const Dialogs::Shown& shown) {
            if (shown.kind != Dialogs::Kind::Confirmation)
                return;
            asked << currentTag();
            // The list shows the line asked about.
            if (w->GridItem->currentIndex().row() != w->EstimateData->qryItem.recNo())
                asked << QStringLiteral("<grid on another row>");
        });
        // Answers are queued before the dialog opens, and each confirmation takes the next one in
        // order.
        for (int answer : answers)
            Dialogs::queueAnswer(answer);
        // withModal returns the class name of the modal that opened, or an empty string when none
        // did.
        const QString opened = EditorFixture::withModal(
            [&] { QTest::keyClick(w->GridItem, Qt::Key_R, Qt::ControlModifier); },
            [&](QWidget* d) {
                auto* dialog = static_cast<TfrmReplace*>(d);
                QVERIFY(TestSupport::activate(dialog));
                // The dialog starts with the searched part's catalogue number, the costing list's
                // section 1 and focus on the code box.
                QCOMPARE(dialog->DBText2->text(), QString("BT-100"));
                QCOMPARE(dialog->edSection->text(), QString("1"));
                QVERIFY(dialog->Edit1->hasFocus());
                QTest::keyClicks(dialog->Edit1, code);
                // Section "0" scans the whole estimate, as the data rows use it.
                typeInto(dialog->edSection, section);
                // Alt+U runs the replacement and leaves the dialog open; only Escape closes it.
                QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
                QVERIFY(dialog->isVisible());
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
        // Removes the hook so later dialogs are not recorded; finishTest removes it as well.
        Dialogs::setOnShow({});
        // A missing dialog also adds a marker entry, so the comparison with the expected tags
        // fails.
        if (opened != QLatin1String("TfrmReplace"))
            asked << QStringLiteral("<no Search & Replace dialog>");
        return asked;
    }

    void prepareDatabase(Connection& c) override
    {
        // Manufacturers 100 (ACME) and 200 (BOLT), which the MAN values in Lines refer to.
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Electrical', 'ACME')");
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Industries', 'BOLT')");
        // Each string fills the first five columns; the remaining constants are the same for every
        // part. B9 belongs to no group and exists only so failedReplacementRestoresTheList can
        // delete it after the search has found it.
        for (const char* part : {"'A1', 100, 'AC-100', 'Socket Acme', 20", "'A2', 100, 'AC-200', 'Switch Acme', 3.3333",
                                 "'B1', 200, 'BT-100', 'Socket Bolt', 19.99", "'B2', 200, 'BT-200', 'Switch Bolt', 7.77",
                                 "'B9', 200, 'BT-900', 'Spare Bolt', 1.5"})
            exec(c, QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION, NET2, RANGE, PREFSUP, "
                                   "PDISC, TOM, MATTYPE, LABTYPE) VALUES (%1, 1, 1, 12.5, 'EA', 1, 1)")
                         .arg(part));
        // Group 1 pairs A1 with B1 and group 2 pairs A2 with B2; MANGROUP holds the short names
        // the tests pick as makers.
        exec(c, "INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Double sockets')");
        exec(c, "INSERT INTO ALT (ID, DESCRIPTION) VALUES (2, 'Switches')");
        for (const char* row : {"1, 'A1', 100, 'ACME'", "1, 'B1', 200, 'BOLT'", "2, 'A2', 100, 'ACME'",
                                "2, 'B2', 200, 'BOLT'"})
            exec(c, QStringLiteral("INSERT INTO ALTDETAIL (ALTID, UN, MANCODE, MANGROUP) VALUES (%1)").arg(row));
        c.commit();
    }
    void finishTest() override { Dialogs::setOnShow({}); }

private slots:
    // The scan in index order over the whole estimate or one section: which lines are asked
    // about, what is said at the end, and which lines then carry part B1.
    void searchAndReplace_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("notFound");
        QTest::addColumn<QStringList>("replaced");
        // Dialog answer codes, queued in the order the questions will be asked.
        const int yes = Dialogs::Yes, no = Dialogs::No, cancel = Dialogs::Cancel;
        // These rows expect a single Yes to replace every real-part line carrying the code within
        // range, a1b included without a question.
        QTest::newRow("yes at the first, whole estimate")
            << "AC-100" << "0" << QList<int>{yes} << QStringList{"a1"} << false << QStringList{"a1", "a1b"};
        // After the No on a1, the scan skips t1 and o1 although they carry AC-100 and asks next
        // about a1b; the Yes there still leaves a1 replaced as well.
        QTest::newRow("no, then yes: text line and one-off item passed over")
            << "AC-100" << "0" << QList<int>{no, yes} << QStringList{"a1", "a1b"} << false << QStringList{"a1", "a1b"};
        // Lower-case input still matches AC-100, and section 2 holds only a1b with that code.
        QTest::newRow("one section only, typed in lower case") << "ac-100" << "2" << QList<int>{yes} << QStringList{"a1b"} << false
                                          << QStringList{"a1b"};
        QTest::newRow("no to all") << "AC-100" << "0" << QList<int>{no, no} << QStringList{"a1", "a1b"} << true
                                   << QStringList{};
        QTest::newRow("cancel") << "AC-100" << "0" << QList<int>{cancel} << QStringList{"a1"} << false
                                << QStringList{};
        QTest::newRow("no match") << "ZZ-1" << "0" << QList<int>{} << QStringList{} << true << QStringList{};
        // AC-10 is a prefix of AC-100 but matches nothing, so the comparison is on the whole code.
        QTest::newRow("exact code only") << "AC-10" << "0" << QList<int>{} << QStringList{} << true << QStringList{};
        // TX-9 is carried only by t2, a text line: nothing is asked, and no not-found message is
        // shown.
        QTest::newRow("only a trailing text line matches")
            << "TX-9" << "0" << QList<int>{} << QStringList{} << false << QStringList{};
        QTest::newRow("a one-off item last in its section")
            << "AC-100" << "1" << QList<int>{no} << QStringList{"a1"} << false << QStringList{};
        // The quotes are matched as literal characters, so the text finds no line.
        QTest::newRow("quotes are only text") << "AC-100' OR ''='" << "0" << QList<int>{} << QStringList{} << true
                                              << QStringList{};
    }
    void searchAndReplace()
    {
        QFETCH(QString, code);
        QFETCH(QString, section);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, notFound);
        QFETCH(QStringList, replaced);
        createEstimate();
        openEstimate();
        // The scan starts on b2, and the checks at the end expect the list back on b2.
        costingListOn("b2");

        QCOMPARE(replace(code, section, answers), asked);
        // One question for each asked tag, followed by the not-found message when the row expects
        // it.
        QStringList expectedShown(asked.size(), Question);
        if (notFound)
            expectedShown << NotFound;
        QCOMPARE(Dialogs::shownTexts(), expectedShown);

        QMap<QString, QString> expected = partsBefore();
        for (const QString& tag : replaced)
            expected[tag] = "B1";
        QCOMPARE(parts(), expected);
        checkTotals();
        // The costing list is section 1 again, on the line it showed.
        QCOMPARE(w->EstimateData->qryItem.sql(), QString(TDataModuleEstimate::ItemsSql));
        QCOMPARE(w->GridItem->model()->rowCount(), 4);
        QCOMPARE(currentTag(), QString("b2"));
        QCOMPARE(w->GridItem->currentIndex().row(), w->EstimateData->qryItem.recNo());
    }

    // A replaced line takes the new part's catalogue data and keeps its place and quantity.
    void replacedLineTakesThePart()
    {
        // a1 is the only AC-100 part line of section 1, so exactly one question is asked.
        createEstimate();
        openEstimate();
        costingListOn("a1");
        QCOMPARE(replace("AC-100", "1", {Dialogs::Yes}), QStringList{"a1"});
        Query& items = w->EstimateData->qryItem;
        QCOMPARE(currentTag(), QString("a1"));
        QCOMPARE(items.field("UN").asString(), QString("B1"));
        QCOMPARE(items.field("CAT").asString(), QString("BT-100"));
        QCOMPARE(items.field("DESCRIPTION").asString(), QString("Socket Bolt"));
        QCOMPARE(items.field("QTY").asMoney(), m("2.5"));
        QCOMPARE(items.field("INDEXID").asInteger(), qint64(1));
        // 19.99 is B1's NET2 from prepareDatabase, copied as it stands.
        QCOMPARE(items.field("ACTUALTRADE").asMoney(), m("19.99"));
        checkTotals();
    }

    // Nothing chosen in the parts search: Update does nothing; a section the estimate lacks is
    // refused before the list is touched.
    void nothingToReplaceWith()
    {
        createEstimate();
        openEstimate();
        costingListOn("b2");
        // With the part query closed no part is chosen, which the empty DBText1 confirms.
        w->EstimateData->qryPart.close();
        QStringList shown;
        EditorFixture::withModal([&] { QTest::keyClick(w->GridItem, Qt::Key_R, Qt::ControlModifier); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmReplace*>(d);
                                     QVERIFY(TestSupport::activate(dialog));
                                     QCOMPARE(dialog->DBText1->text(), QString());
                                     QTest::keyClicks(dialog->Edit1, "AC-100");
                                     QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
                                     shown << Dialogs::shownTexts();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(shown, QStringList());
        QCOMPARE(parts(), partsBefore());

        costingListOn("b2");
        // The estimate has sections 1 and 2 only, so section 7 is refused with a message and no
        // question is asked.
        QCOMPARE(replace("AC-100", "7", {}), QStringList());
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Section 7 does not exist in this estimate."});
        QCOMPARE(currentTag(), QString("b2"));
        QCOMPARE(parts(), partsBefore());
    }

    // A failing replacement changes nothing, its error is shown, and the list still comes back.
    void failedReplacementRestoresTheList()
    {
        createEstimate();
        openEstimate();
        costingListOn("b2", "BT-900");
        exec(db(), "DELETE FROM PART WHERE UN = 'B9'");   // gone from the catalogue after the search
        db().commit();
        // The section box keeps its "1", so a1 is the one question; this Yes starts the
        // replacement that then fails.
        Dialogs::queueAnswer(int(Dialogs::Yes));
        EditorFixture::withModal([&] { QTest::keyClick(w->GridItem, Qt::Key_R, Qt::ControlModifier); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmReplace*>(d);
                                     QVERIFY(TestSupport::activate(dialog));
                                     QTest::keyClicks(dialog->Edit1, "AC-100");
                                     QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
                                     QVERIFY(dialog->isVisible());
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        const QStringList shown = Dialogs::shownTexts();
        // Exactly two texts: the question, then the error of the failed replacement.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), Question);
        QVERIFY2(shown.at(1).contains("The replacement part B9 is not in the catalogue."), qPrintable(shown.at(1)));
        QCOMPARE(parts(), partsBefore());
        checkTotals();
        QCOMPARE(currentTag(), QString("b2"));
        QCOMPARE(w->EstimateData->qryItem.sql(), QString(TDataModuleEstimate::ItemsSql));
    }

    // Alternative parts by group and manufacturers: empty lookups pass null, a right click or
    // Clear empties them, and the section list stays on its section.
    void alternateItems_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("oldMan");
        QTest::addColumn<QString>("newMan");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("clearGroup");
        QTest::addColumn<Changes>("changed");
        // Empty group and old maker match any; b2 is already BOLT, so only a1, a1b and a2 change,
        // each to its group partner.
        QTest::newRow("any group, any other maker")
            << "" << "" << "BOLT" << "0" << false << Changes{{"a1", "B1"}, {"a1b", "B1"}, {"a2", "B2"}};
        QTest::newRow("one group, one maker") << "Double sockets" << "ACME" << "BOLT" << "0" << false
                                              << Changes{{"a1", "B1"}, {"a1b", "B1"}};
        // The right clicks empty both the group and the old maker, so the result equals the
        // any-group row.
        QTest::newRow("group cleared by a right click")
            << "Double sockets" << "ACME" << "BOLT" << "0" << true << Changes{{"a1", "B1"}, {"a1b", "B1"}, {"a2", "B2"}};
        // Only the section 2 lines a1b and a2 change.
        QTest::newRow("one section") << "" << "" << "BOLT" << "2" << false << Changes{{"a1b", "B1"}, {"a2", "B2"}};
        // The Switches group taken towards ACME turns b2 into A2.
        QTest::newRow("back the other way") << "Switches" << "" << "ACME" << "0" << false << Changes{{"b2", "A2"}};
        QTest::newRow("maker already in place") << "" << "BOLT" << "BOLT" << "0" << false << Changes{};
    }
    void alternateItems()
    {
        QFETCH(QString, group);
        QFETCH(QString, oldMan);
        QFETCH(QString, newMan);
        QFETCH(QString, section);
        QFETCH(bool, clearGroup);
        QFETCH(Changes, changed);
        createEstimate();
        openEstimate();
        // The section list is put on section 2 before the dialog opens; the test expects it still
        // there at the end, although the dialog itself starts at section 0.
        QVERIFY(w->EstimateData->qrySection.locate("SECTIONNO", {2}));
        QString opened = EditorFixture::withModal(
            [&] { QTest::keyClick(w->GridSection, Qt::Key_Y, Qt::ControlModifier); },
            [&](QWidget* d) {
                auto* dialog = static_cast<TfrmEstSpecAltPart*>(d);
                QVERIFY(TestSupport::activate(dialog));
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Alternative Specification of Estimate Items"));
                QCOMPARE(dialog->edSection->text(), QString("0"));
                // The two ALT groups plus one further entry.
                QCOMPARE(dialog->edGroup->count(), 3);
                typeInto(dialog->edSection, section);
                // Types only the first word and relies on completion: for "Double sockets" it
                // types "Double", then checks the full text is shown.
                const auto choose = [](QComboBox* box, const QString& text) {
                    box->setFocus();
                    // The first word: a space would open the list.
                    if (!text.isEmpty())
                        QTest::keyClicks(box, text.section(' ', 0, 0));
                    QCOMPARE(box->currentText(), text);
                };
                choose(dialog->edGroup, group);
                choose(dialog->edOldMan, oldMan);
                choose(dialog->edNewMan, newMan);
                if (clearGroup) {
                    QTest::mouseClick(dialog->edGroup, Qt::RightButton);
                    QCOMPARE(dialog->edGroup->currentText(), QString());
                    // The right click must empty the box without leaving a popup open.
                    QVERIFY(!QApplication::activePopupWidget());
                    QTest::mouseClick(dialog->edOldMan, Qt::RightButton);
                }
                // The wait shows while the items are replaced and the estimate recalculated.
                QCOMPARE(fx->statusLines([&] { QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier); }),
                         (QStringList{"Specifying the alternate items... (busy)", QString()}));
                QVERIFY(dialog->isVisible());
                // Alt+L clears the replacement-maker box, and the dialog stays open until Escape.
                QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
                QCOMPARE(dialog->edNewMan->currentText(), QString());
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
        QCOMPARE(opened, QString("TfrmEstSpecAltPart"));
        // A successful run shows no message box.
        QCOMPARE(Dialogs::shownTexts(), QStringList());
        QMap<QString, QString> expected = partsBefore();
        for (auto it = changed.begin(); it != changed.end(); ++it)
            expected[it.key()] = it.value();
        QCOMPARE(parts(), expected);
        checkTotals();
        QCOMPARE(w->EstimateData->currentSectionNo(), 2);
    }

    // Without a replacement manufacturer nothing runs; a failing run changes no item, and the
    // estimate is still recalculated and re-read before the error is shown.
    void alternateItemsRefusedAndFailing()
    {
        createEstimate();
        openEstimate();
        // Totals that drifted from the items: only a recalculation brings them back.
        exec(db(), QStringLiteral("UPDATE SECTIONMARKUP SET TOTALMATCOST = TOTALMATCOST + 1 WHERE ESTIMATE = '%1' "
                                  "AND SECTIONNO = 1").arg(estimate));
        db().commit();
        // Confirms the drift exists before the dialog opens, so the final checkTotals can only
        // pass through a recalculation.
        QVERIFY(!fx->recalcDifferences(estimate).isEmpty());
        QStringList afterRefusal;
        bool newManFocused = false;
        EditorFixture::withModal([&] { QTest::keyClick(w->GridSection, Qt::Key_Y, Qt::ControlModifier); },
                                 [&](QWidget* d) {
                                     auto* dialog = static_cast<TfrmEstSpecAltPart*>(d);
                                     QVERIFY(TestSupport::activate(dialog));
                                     // Only a group is chosen and the replacement maker is left
                                     // empty, which brings the refusal.
                                     dialog->edGroup->setFocus();
                                     QTest::keyClicks(dialog->edGroup, "Switches");
                                     QCOMPARE(dialog->edGroup->currentText(), QString("Switches"));
                                     QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
                                     afterRefusal = Dialogs::shownTexts();
                                     newManFocused = dialog->edNewMan->hasFocus();
                                     // The refusal recalculated nothing: the drift is still there.
                                     QVERIFY(!fx->recalcDifferences(estimate).isEmpty());
                                     // Section 7 does not exist, so this run fails after BOLT is
                                     // chosen.
                                     typeInto(dialog->edSection, "7");
                                     dialog->edNewMan->setFocus();
                                     QTest::keyClicks(dialog->edNewMan, "BOLT");
                                     QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(afterRefusal, QStringList{"You Must Select a Replacement Range"});
        QVERIFY(newManFocused);
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 2);
        // The first text is the refusal; the second is the run's error naming the missing section.
        QVERIFY2(shown.at(1).contains("Section 7 of estimate"), qPrintable(shown.at(1)));
        QCOMPARE(parts(), partsBefore());
        // Passing here shows the failed run still recalculated, removing the added drift.
        checkTotals();
        // The window shows the recalculated figures.
        Query stored(db(), "SELECT TOTALMATCOST FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 1");
        stored.param("E").setAsString(estimate);
        stored.open();
        // The window's section query was re-read, so it shows the stored figure after
        // recalculation rather than the drifted one.
        QVERIFY(w->EstimateData->qrySection.locate("SECTIONNO", {1}));
        QCOMPARE(w->EstimateData->qrySection.field("TOTALMATCOST").asMoney(), stored.field("TOTALMATCOST").asMoney());
        db().commit();
    }
};

// Creates the application and runs every private slot, feeding each `_data` function's rows to its
// test.
QTEST_MAIN(TestAlternateParts)
#include "test_alternate_parts.moc"
