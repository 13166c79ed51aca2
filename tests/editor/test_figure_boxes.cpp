// Every figure box of the estimate window and its dialogs, through the real dialogs on a real
// database: a figure the stored column cannot hold, or a text that is no number, is refused in
// words that name the box and its largest value; the window stays open with the box's text
// selected, and nothing is written. Before, such a figure was stored as 0 (or as 1) in silence.
#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstAgreedItemPrice.h"
#include "editor/TfrmEstAltItems.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemAssNew.h"
#include "editor/TfrmItemEdit.h"
#include "editor/TfrmItemEditGroup.h"
#include "editor/TfrmItemFilter.h"
#include "editor/TfrmItemInsert.h"
#include "editor/TfrmItemNew.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"
#include "editor/TfrmPSumEdit.h"
#include "editor/TfrmPrelimEdit.h"
#include "editor/TfrmReplace.h"
#include "editor/TfrmSectionEdit.h"
#include "editor/TfrmSectionFitAdj.h"
#include "editor/TfrmSectionInsert.h"
#include "platform/Dialogs.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

using TotalsCheck::exec;

namespace {

// The largest figure most boxes allow, in the form the refusals print it. Rows whose column is
// narrower pass their own largest value instead.
const QString Largest = QStringLiteral("922,337,203,685,477.5807");

// Builds the plain refusal for a box, to compare whole against the one text the window shows.
// `largest` is printed exactly as given, so callers include any group separators the window prints
// (for example "2,147,483.647", but "2147483647" and "32767" bare).
QString atMost(const QString& box, const QString& largest = Largest)
{
    return QStringLiteral("The %1 can be at most %2.").arg(box, largest);
}

// The refusal for a figure its column can hold but whose line amounts cannot: %2 is the largest
// figure that keeps them in range for this line, and %3 is always Largest, the bound on the
// amounts themselves.
QString amountsOfLine(const QString& box, const QString& largest)
{
    return QStringLiteral("The %1 can be at most %2 here: the amounts of this line (its quantity times its price, cost "
                          "and time, for every copy of its section, and its time at the section's labour rate) can be "
                          "at most %3.")
        .arg(box, largest, Largest);
}

// Same as amountsOfLine, but for a figure set on a whole group, whose bound comes from every line
// of the group rather than one line.
QString amountsOfGroup(const QString& box, const QString& largest)
{
    return QStringLiteral("The %1 can be at most %2 here: the amounts of the group's lines (each one's quantity times "
                          "its price, cost and time, for every copy of the section, and its time at the section's "
                          "labour rate) can be at most %3.")
        .arg(box, largest, Largest);
}

} // namespace

// Runs each box through its real dialog on a database built per test. It uses `w` (the estimate
// window), `db()`, `fx`, `estimate` and `checkTotals()` from EstimateWindowTest.
class TestFigureBoxes : public EstimateWindowTest {
    Q_OBJECT
public:
    TestFigureBoxes() : EstimateWindowTest(QStringLiteral("FB")) {}

private:
    // The part FB1 (catalogue FBX1) is what prepareTest's parts search must find. Assembly 971
    // "Fixing kit" holds two FB1 and is matched by the "Fix" typed in the "Costing list" row.
    void prepareDatabase(Connection& c) override
    {
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, TOM, MATTYPE, LABTYPE, FIT1, FIT2, FIT3) "
                "VALUES ('FB1', 'FBX1', 'Trunking bend', 2.5, 10, 'E', 1, 1, 0.2, 0.3, 0.4)");
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (971, 'Fixing kit')");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (971, 'FB1', 2, 0.2, 0, 0)");
    }

    // Section 1 of quantity 3 and time adjustment 10 %: the group "Kit" of two lines (group
    // quantities 2 and 3, the first at an agreed cost below its trade price from a split pack) and
    // TE25-100 of quantity 37.50; a material mark-up of 12.5 % and a labour rate of 40; a dispersed
    // and a non-dispersed cost; section 2 of quantity 1 with a line of 100,000,000,000 at 1;
    // the part FBX1 found in the parts list. The section's time and the mark-up's profit have more
    // decimals than their boxes show.
    void prepareTest() override
    {
        // Two sections, with quantities 3 and 1 as the comment above gives them; these are the
        // "copies" that multiply every amount in the worked limits below.
        estimate = fx->createEstimate({3, 1});
        Pricing::Estimate e(db(), estimate);
        // Section 2's single line: quantity 100,000,000,000 at 1. This is the line that caps
        // section 2's quantity in sectionQuantityTooLargeForItsLines.
        Pricing::Item big = Pricing::line(2, 1, "100000000000", "1", "1", "0", "0", "0", 1, 1);
        e.insertItem(big);
        Pricing::Item kit = Pricing::line(1, 3, "6", "10", "10", "0.25", "0", "0", 1, 1);
        Pricing::Item run = Pricing::line(1, 3, "37.5", "0.7", "0.6009", "0.1", "0", "0", 1, 1);
        Pricing::Item kit2 = Pricing::line(1, 3, "9", "4", "4", "0.5", "0", "0", 1, 1);
        e.insertItem(kit);
        e.insertItem(run);
        e.insertItem(kit2);
        // Grouping is set after insertion: KIT-1 and KIT-2 share BILLNAME 'Kit' with group
        // quantities 2 and 3. ORGFIT = FIT keeps the original time equal to the inserted one.
        updateItem(kit.indexId, "CAT = 'KIT-1', BILLNAME = 'Kit', BILLQTY = 2, ORGFIT = FIT, ACTUALCOST = 7.5, "
                                "CARTONSPLIT = 'S'");
        // BILLQTY 0 leaves TE25-100 outside any group; its time 0.1003 has a fourth decimal, which
        // the 10 % adjustment makes 0.1103 in the worked limits.
        updateItem(run.indexId, "CAT = 'TE25-100', BILLNAME = 'Run', BILLQTY = 0, DISC = 14.16, FIT = 0.1003, "
                                "ORGFIT = 0.1003");
        updateItem(kit2.indexId, "CAT = 'KIT-2', BILLNAME = 'Kit', BILLQTY = 3, ORGFIT = FIT");
        // Mark-up 12.5 % and labour rate 40 for every section row of this estimate; the 40 appears
        // as a factor in each amountsOf limit.
        exec(db(), "UPDATE SECTIONMARKUP SET MATMARKUP1 = 12.5, L1RATE = 40 WHERE ESTIMATE = '" + estimate + "'");
        // The dispersed (prelim) and non-dispersed (psum) costs that give the "Dispersed Cost" and
        // "Non Dispersed Cost" rows something to count.
        e.addPrelim(0, QStringLiteral("A"), Money(), Money(150));
        e.addPsum(0, Money(500));
        e.recalc();
        // Sets section 1's time adjustment to 10 after recalc. leftAloneWritesNothing checks the
        // result: FITADJ 10.0000 beside FITTIME 10.7362.
        exec(db(), "EXECUTE PROCEDURE SET_SECTION_FITTIME('" + estimate + "', 1, 0, 10, 0, 'P')");
        // Committed because stored() and rows() end every read with a rollback, which would
        // otherwise undo all of this setup.
        db().commit();
        openOnCostingList();
        // A failing check inside the helper only returns from the helper, so the rest of the setup
        // is skipped here explicitly.
        if (QTest::currentTestFailed())
            return;
        // Types "FBX" into the catalogue search and runs it with Alt+S. Exactly one part row must
        // result, so every test starts with FBX1 found.
        w->edCatalogue->setText("FBX");
        w->edCatalogue->setFocus();
        QTest::keyClick(w->edCatalogue, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w->GridPart->model()->rowCount(), 1);
    }

    // The first stored value the statement finds (":E" the estimate); read and rolled back.
    QString stored(const QString& sql)
    {
        // Returns an empty string when no row matches, so a row that is absent and a row that
        // stays absent compare equal.
        Query q(db(), sql);
        // Only statements naming ":E" get the parameter; the ASS count has none.
        if (sql.contains(QStringLiteral(":E")))
            q.param(QStringLiteral("E")).setAsString(estimate);
        q.open();
        const QString value = q.isEmpty() ? QString() : q.field(0).asString();
        q.close();
        // Ends the transaction the read used; the read itself changes nothing, so nothing is lost.
        db().rollback();
        return value;
    }

    // Every column of every row the statement finds (":E" the estimate); read and rolled back.
    QStringList rows(const QString& sql)
    {
        // Used to compare whole tables before and after. Each row becomes its columns joined by
        // spaces, so a change in any listed column, or in the row count, shows as a different
        // list.
        Query q(db(), sql);
        if (sql.contains(QStringLiteral(":E")))
            q.param(QStringLiteral("E")).setAsString(estimate);
        q.open();
        QStringList found;
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int c = 0; c < q.fieldCount(); ++c)
                row << q.field(c).asString();
            found << row.join(QLatin1Char(' '));
        }
        q.close();
        db().rollback();
        return found;
    }

    void toLine(const QString& catalogue)
    {
        // Moves the window's item query to the first line with this catalogue; the dialogs opened
        // next work on that current row. If the line is not found, QVERIFY returns from this
        // helper only.
        Query& items = w->EstimateData->qryItem;
        QVERIFY(items.locate(QStringLiteral("CAT"), {catalogue}));
    }

    // The window holding the box: a dialog made for the row (and owned here), or the estimate
    // window itself; `fill` types what the window needs besides the box.
    QWidget* openWindow(const QString& which, std::unique_ptr<QWidget>& owned, std::function<void()>& fill)
    {
        // Hands the dialog to `owned`, so it is destroyed when the caller's pointer goes out of
        // scope. A failed activation only warns here; the caller's focus checks then fail with a
        // clearer cause.
        const auto dialog = [&](QWidget* made) {
            owned.reset(made);
            made->show();
            if (!TestSupport::activate(made))
                qWarning() << "dialog not active:" << which;
            return made;
        };
        if (which == "Edit Item") {
            toLine("TE25-100");
            // Edit Item on TE25-100, the ungrouped line of quantity 37.5, whose amounts give the
            // "Edit Item … at its largest" limits.
            return dialog(new TfrmItemEdit(*w, TfrmItemEdit::Opener::Estimate));
        }
        if (which == "Edit Item grouped") {
            // The same dialog on KIT-1, a grouped line, so the Group ID box and the group-quantity
            // factor in its limits are exercised.
            toLine("KIT-1");
            return dialog(new TfrmItemEdit(*w, TfrmItemEdit::Opener::Estimate));
        }
        if (which == "Add Item")
            return dialog(new TfrmItemInsert(*w));
        if (which == "Add Item grouped") {
            auto* made = new TfrmItemInsert(*w);
            // With a group quantity of 99,999,999,999 in place, a quantity that fits its own
            // column makes a line quantity (their product) that does not.
            fill = [made] { DialogDriver::type(made->edBillQty, "99999999999"); };
            return dialog(made);
        }
        if (which == "New Item" || which == "New Item grouped") {
            auto* made = new TfrmItemNew(*w);
            // `grouped` is captured by value from the row name, so one dialog type serves both
            // rows; only the grouped one also gets the large group quantity.
            fill = [made, grouped = which.endsWith("grouped")] {
                DialogDriver::type(made->edCatalogue, "FBNEW");
                if (grouped)
                    DialogDriver::type(made->edBillQty, "99999999999");
            };
            return dialog(made);
        }
        if (which == "New Assembly") {
            auto* made = new TfrmItemAssNew(*w);
            fill = [made] { DialogDriver::type(made->edName, "Frame kit"); };
            return dialog(made);
        }
        if (which == "Edit Group") {
            toLine("KIT-1");
            return dialog(new TfrmItemEditGroup(*w));
        }
        if (which == "New Section") {
            auto* made = new TfrmSectionInsert(*w);
            fill = [made] { DialogDriver::type(made->edName, "Hall"); };
            return dialog(made);
        }
        if (which == "Edit Section")
            return dialog(new TfrmSectionEdit(*w));
        if (which == "Adjust Time")
            return dialog(new TfrmSectionFitAdj(*w));
        if (which == "Set Item Net Price") {
            auto* made = new TfrmEstSpecialItemPrice(*w);
            // A catalogue is typed because the price refers to a line; TE25-100 is the line whose
            // ACTUALCOST the row reads.
            fill = [made] { DialogDriver::type(made->edCat, "TE25-100"); };
            return dialog(made);
        }
        if (which == "Replace")
            return dialog(new TfrmReplace(*w));
        if (which == "Alternate Items") {
            auto* made = new TfrmEstSpecAltPart(*w);
            // Chooses entry 1 of edNewMan before the section box is typed; the row counts TE25-100
            // lines to show none was added.
            fill = [made] { made->edNewMan->setCurrentIndex(1); };
            return dialog(made);
        }
        if (which == "Filter") {
            auto* made = new TfrmItemFilter(*w);
            // Checks cbItemQty before the boxes are typed; the test then requires the quantity box
            // to be enabled.
            fill = [made] { made->cbItemQty->setChecked(true); };
            return dialog(made);
        }
        if (which == "Dispersed Cost" || which == "Non Dispersed Cost") {
            // The prelim and psum dialogs need the totals on this tab. If TotalData is still null,
            // returning null makes the test fail naming the window.
            w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
            if (!w->TotalData)
                return nullptr;
            return dialog(which == "Dispersed Cost" ? static_cast<QWidget*>(new TfrmPrelimEdit(*w, nullptr))
                                                    : new TfrmPSumEdit(*w, nullptr));
        }
        if (which == "Markup") {
            w->pcEstimate->setCurrentIndex(TfrmEstimate::MarkupTab);
            // The window itself holds the box, so `owned` stays empty and the later visibility
            // check passes without a dialog.
            return w;
        }
        if (which == "Costing list") {
            w->GridItem->setFocus();
            // Alt+A on the item grid leads to the assembly list, and `fill` types "Fix" so "Fixing
            // kit" is the assembly Enter adds.
            QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
            fill = [this] { QTest::keyClicks(w->edAssembly, "Fix"); };
            return w;
        }
        // An unknown window name yields null, which the test reports with that name.
        return nullptr;
    }

private slots:
    void tooLargeOrNoNumberIsRefused_data()
    {
        // Each row gives the window, the box's object name, the text typed, a statement reading
        // what the box would change, and the only message expected.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");    // the statement reading what the box would change
        QTest::addColumn<QString>("message");

        const QString runLine = "FROM ITEM WHERE ESTIMATE = :E AND CAT = 'TE25-100'";
        const QString kitLine = "FROM ITEM WHERE ESTIMATE = :E AND CAT = 'KIT-1'";
        // For dialogs that add rows, counting the estimate's lines shows that nothing was added.
        const QString lines = "SELECT COUNT(*) FROM ITEM WHERE ESTIMATE = :E";
        const QString section = "FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 1";
        // Fifteen digits beyond Largest's integer part; the refusal must name the box and Largest.
        QTest::newRow("Edit Item quantity") << "Edit Item" << "edQty" << "999999999999999" << "SELECT QTY " + runLine
                                            << atMost("Quantity");
        QTest::newRow("Edit Item trade") << "Edit Item" << "edPrice" << "99999999999999999"
                                         << "SELECT ACTUALTRADE " + runLine << atMost("Trade");
        QTest::newRow("Edit Item time") << "Edit Item" << "edFit" << "1000000000000000" << "SELECT FIT " + runLine
                                        << atMost("Time");
        QTest::newRow("Edit Item cost") << "Edit Item" << "edCost" << "99999999999999999" << "SELECT DISC " + runLine
                                        << atMost("Cost");
        // A lone minus sign is not a number and must be refused in words, not stored as 0.
        QTest::newRow("Edit Item discount no number") << "Edit Item" << "edDisc" << "-" << "SELECT DISC " + runLine
                                                      << "The Discount \"-\" is not a number: type a number up to "
                                                             + Largest + ".";
        // Below the lower end, so the refusal gives the range from -922,337,203,685,477.5808
        // instead of "at most".
        QTest::newRow("Edit Item group quantity") << "Edit Item" << "edBillQty" << "-99999999999999999"
                                                  << "SELECT BILLQTY " + runLine
                                                  << "The Group Qty must lie between -922,337,203,685,477.5808 and "
                                                         + Largest + ".";
        // Fits a wide column but not this one, whose largest value is printed as 2147483647 with
        // no separators.
        QTest::newRow("Edit Item group id") << "Edit Item grouped" << "edGroupID" << "99999999999"
                                            << "SELECT GROUPID " + kitLine << atMost("Group ID", "2147483647");
        QTest::newRow("Add Item quantity") << "Add Item" << "edQty" << "999999999999999" << lines << atMost("Quantity");
        QTest::newRow("Add Item time") << "Add Item" << "edFit1" << "99999999999999999" << lines << atMost("Time 1");
        // One thousandth over the box's printed largest value 2,147,483.647, so the bound is met
        // exactly at its edge.
        QTest::newRow("Add Item alternate time") << "Add Item" << "edFit2" << "2147483.648" << lines
                                                 << atMost("Time 2", "2,147,483.647");
        QTest::newRow("Add Item discount") << "Add Item" << "edDisc" << "99999999999999999" << lines
                                           << atMost("Discount%");
        QTest::newRow("Add Item group quantity") << "Add Item" << "edBillQty" << "999999999999999" << lines
                                                 << atMost("Group Qty");
        // Each box within its column, but the line's quantity, their product, beyond it.
        QTest::newRow("Add Item quantity times group quantity") << "Add Item grouped" << "edQty" << "99999999" << lines
                                                                << atMost("Quantity times the Group Qty");
        QTest::newRow("New Item quantity times group quantity") << "New Item grouped" << "edQty" << "99999999" << lines
                                                                << atMost("Input Qty times the Group Qty");
        QTest::newRow("New Item quantity") << "New Item" << "edQty" << "999999999999999" << lines
                                           << atMost("Input Qty");
        QTest::newRow("New Item cost") << "New Item" << "Net2" << "99999999999999999" << lines << atMost("Cost");
        QTest::newRow("New Item discount") << "New Item" << "edDisc" << "99999999" << lines
                                           << atMost("Discount", "21,474,836.47");
        QTest::newRow("New Item time") << "New Item" << "edFit2" << "2147483.648" << lines
                                       << atMost("Time2", "2,147,483.647");
        QTest::newRow("New Item group quantity") << "New Item" << "edBillQty" << "99999999999999999" << lines
                                                 << atMost("Group Qty");
        QTest::newRow("New Assembly quantity") << "New Assembly" << "edQty" << "999999999999999"
                                               << "SELECT COUNT(*) FROM ASS" << atMost("Quantity");
        QTest::newRow("Edit Group quantity") << "Edit Group" << "edBillQty" << "999999999999999"
                                             << "SELECT BILLQTY " + kitLine << atMost("Group Qty");
        QTest::newRow("Edit Group time") << "Edit Group" << "edGroupFit" << "99999999999999999"
                                         << "SELECT FIT " + kitLine << atMost("Group Time");
        QTest::newRow("New Section quantity") << "New Section" << "edQty" << "99999999999"
                                              << "SELECT COUNT(*) FROM SECTIONMARKUP WHERE ESTIMATE = :E"
                                              << atMost("quantity of a section", "32767");
        QTest::newRow("New Section time adjustment") << "New Section" << "edFitAdj" << "99999999999999999"
                                                     << "SELECT COUNT(*) FROM SECTIONMARKUP WHERE ESTIMATE = :E"
                                                     << atMost("time adjustment");
        QTest::newRow("Edit Section quantity") << "Edit Section" << "edQty" << "99999999999"
                                               << "SELECT SECTIONQTY " + section
                                               << atMost("quantity of a section", "32767");
        QTest::newRow("Adjust Time time") << "Adjust Time" << "edTime" << "999999999999999"
                                          << "SELECT FITTIME " + section << atMost("time");
        QTest::newRow("Adjust Time percentage") << "Adjust Time" << "edAdj" << "99999999999999999"
                                                << "SELECT FITTIME " + section << atMost("percentage");
        // What the user typed is what is spoken of: not the adjustment a negative time would make.
        QTest::newRow("Adjust Time negative time") << "Adjust Time" << "edTime" << "-1" << "SELECT FITADJ " + section
                                                   << "The time must lie between 0 and " + Largest + ".";
        QTest::newRow("Adjust Time percentage below -100") << "Adjust Time" << "edAdj" << "-150"
                                                           << "SELECT FITADJ " + section
                                                           << "The percentage must lie between -100 and " + Largest + ".";
        // 900,000,000,000,000 fits the column, but 7,686,143,364,045.6465 is Largest divided by
        // 120, the section's 3 copies at 40 an hour, so anything above it is refused.
        QTest::newRow("Adjust Time time beyond the section's amounts") << "Adjust Time" << "edTime" << "900000000000000"
                                                                       << "SELECT FITADJ " + section
                                                                       << "The time can be at most 7,686,143,364,045.6465 "
                                                                          "here: the section's time for all its copies, "
                                                                          "its cost at the section's rates and the "
                                                                          "adjustment it makes can be at most "
                                                                          + Largest + ".";
        QTest::newRow("Adjust Time section") << "Adjust Time" << "edSectionNo" << "99999999999"
                                             << "SELECT FITTIME " + section << atMost("section number", "2147483647");
        // The price typed here lands in TE25-100's ACTUALCOST, so that column must stay as it was.
        QTest::newRow("Set Item Net Price price") << "Set Item Net Price" << "edPrice" << "999999999999999"
                                                  << "SELECT ACTUALCOST " + runLine << atMost("price");
        QTest::newRow("Replace section") << "Replace" << "edSection" << "99999999999" << lines
                                         << atMost("section number", "2147483647");
        QTest::newRow("Filter quantity") << "Filter" << "edQty" << "99999999999999999" << lines << atMost("item qty");
        QTest::newRow("Filter cost") << "Filter" << "edCost" << "99999999999999999" << lines << atMost("item cost");
        QTest::newRow("Filter section") << "Filter" << "edSectionID" << "99999999999" << lines
                                        << atMost("section ID", "2147483647");
        QTest::newRow("Alternate Items section") << "Alternate Items" << "edSection" << "99999999999"
                                                 << "SELECT COUNT(*) FROM ITEM WHERE ESTIMATE = :E AND CAT = 'TE25-100'"
                                                 << atMost("section number", "2147483647");
        QTest::newRow("Dispersed Cost percentage") << "Dispersed Cost" << "edPercentage" << "99999999"
                                                   << "SELECT COUNT(*) FROM PRELIM WHERE ESTIMATE = :E"
                                                   << atMost("Percentage", "21,474,836.47");
        QTest::newRow("Dispersed Cost cost") << "Dispersed Cost" << "edCost" << "999999999999999"
                                             << "SELECT COUNT(*) FROM PRELIM WHERE ESTIMATE = :E" << atMost("Cost");
        QTest::newRow("Non Dispersed Cost cost") << "Non Dispersed Cost" << "edCost" << "999999999999999"
                                                 << "SELECT COUNT(*) FROM PSUM WHERE ESTIMATE = :E" << atMost("Cost");
        // Twenty digits, beyond every column; the box is on the estimate window's mark-up tab and
        // section 0's L1RATE must stay 40.
        QTest::newRow("Markup labour rate") << "Markup" << "DBEditRate1" << "99999999999999999999"
                                            << "SELECT L1RATE FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0"
                                            << atMost("labour rate 1");
        // Each figure within its column, but the amounts it makes with the line's others (the kit of
        // quantity 6 at 10 and 0.275 h, TE25-100 of 37.5 at 0.7 and 0.1103 h, three copies of the
        // section, 40 an hour) beyond what the totals hold: the largest that is held is told.
        QTest::newRow("Add Item quantity at its largest") << "Add Item" << "edQty" << "922337203685477.5807" << lines
                                                          << amountsOfLine("Quantity", "34,937,015,291,116.5752");
        // With group quantity 99,999,999,999, the limit per unit is 349.3701. That times
        // 99,999,999,999 is about 34,937,015,287,000, just under the line limit above.
        QTest::newRow("Add Item quantity times a group quantity") << "Add Item grouped" << "edQty" << "5000" << lines
                                                                  << amountsOfLine("Quantity", "349.3701");
        // 8,198,552,921,648.6896 times 112.5 (quantity 37.5 over 3 copies) is Largest, so the
        // line's trade amount bounds the box.
        QTest::newRow("Edit Item trade at its largest") << "Edit Item" << "edPrice" << "922337203685477.5807"
                                                        << "SELECT ACTUALTRADE " + runLine
                                                        << amountsOfLine("Trade", "8,198,552,921,648.6896");
        // The discount a cost C makes from the trade 0.7 is (C − 0.7) / 0.7 × 100. Setting this to
        // Largest gives C = 0.7 + Largest × 0.007 = 6,456,360,425,799.043.
        QTest::newRow("Edit Item cost at its largest") << "Edit Item" << "edCost" << "922337203685477.5807"
                                                       << "SELECT ACTUALCOST " + runLine
                                                       << "The Cost can be at most 6,456,360,425,799.043 here: the discount it makes from "
                                                          "the Trade price can be at most " + Largest + ".";
        // Largest is 66 times 13,974,806,116,446.63: KIT-1's 0.275 h at 40, over 3 copies, times
        // its group quantity 2.
        QTest::newRow("Edit Item quantity at its largest") << "Edit Item grouped" << "edQty" << "922337203685477.5807"
                                                           << "SELECT QTY " + kitLine
                                                           << amountsOfLine("Quantity", "13,974,806,116,446.63");
        // 204,963,823,041.2172 times 4500 (37.5 × 3 copies × 40 an hour) is Largest, so a time of
        // 1e14 is far over.
        QTest::newRow("Edit Item time of 1e14") << "Edit Item" << "edFit" << "100000000000000"
                                                << "SELECT FIT " + runLine
                                                << amountsOfLine("Time", "204,963,823,041.2172");
        // A group quantity scales every line of the group, so the limit (Largest divided by 198)
        // comes from the group's lines together.
        QTest::newRow("Edit Group quantity of 1e14") << "Edit Group" << "edBillQty" << "100000000000000"
                                                     << "SELECT BILLQTY " + kitLine
                                                     << amountsOfGroup("Group Qty", "4,658,268,705,482.21");
        QTest::newRow("Edit Group time of 4e14") << "Edit Group" << "edGroupFit" << "400000000000000"
                                                 << "SELECT FIT " + kitLine
                                                 << amountsOfGroup("Group Time", "1,281,023,894,007.6082");
        QTest::newRow("Costing list assembly quantity") << "Costing list" << "edQty" << "999999999999999" << lines
                                                        << atMost("Qty");
    }

    // Types a figure into the box and triggers the window's action. Then it checks five things:
    // the single expected message, that the window is still open, focus on the box, the typed text
    // selected, and an unchanged stored value and totals.
    void tooLargeOrNoNumberIsRefused()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        // Read before opening the window, so any change the window commits would show in the
        // comparison at the end.
        const QString before = stored.isEmpty() ? QString() : this->stored(stored);

        std::unique_ptr<QWidget> owned;
        std::function<void()> fill;
        QWidget* scope = openWindow(window, owned, fill);
        QVERIFY2(scope, qPrintable(window));
        // Fills the window's other required boxes first, so the refusal can only come from the box
        // under test.
        if (fill)
            fill();
        auto* edit = scope->findChild<QLineEdit*>(box);
        // A disabled box could not be typed into, so a row whose box is off would prove nothing.
        QVERIFY2(edit && edit->isEnabled(), qPrintable(box));
        DialogDriver::typeInto(edit, typed);
        // The box must hold exactly what was typed; otherwise the refusal would be about some
        // other text.
        QCOMPARE(edit->text(), typed);
        // The window's action: Enter in the box, the command's Alt letter where Enter belongs to the
        // controls, or Enter in the assembly list below the box.
        if (window == "Costing list") {
            w->GridAss->setFocus();
            QTest::keyClick(w->GridAss, Qt::Key_Return);
        } else if (window == "Set Item Net Price" || window == "Replace" || window == "Alternate Items") {
            QTest::keyClick(edit, Qt::Key_U, Qt::AltModifier);
        } else if (window == "Filter") {
            QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
        } else {
            QTest::keyClick(edit, Qt::Key_Return);
        }

        QStringList shown = Dialogs::shownTexts();
        // Group warnings may appear alongside; only the refusal is compared.
        shown.removeIf([](const QString& text) { return text.startsWith("IMPORTANT"); });   // group warnings
        // Exactly one message, equal to the expected text: none at all would mean the figure was
        // taken.
        QCOMPARE(shown, QStringList{message});
        // For the estimate window itself `owned` is empty and nothing is checked.
        QVERIFY(owned ? owned->isVisible() : true);
        QCOMPARE(QApplication::focusWidget(), edit);
        // Selecting the whole text lets the user retype the figure at once.
        QCOMPARE(edit->selectedText(), typed);
        // Compared as text with the value read before, so both a new value and an absent row would
        // show.
        QCOMPARE(this->stored(stored), before);
        checkTotals();
    }

    // A window whose boxes are left as they were shown writes nothing: not the figure a box shows
    // rounded (the section's time 10.736 for 10.7362, which set back as a time would move the
    // adjustment of 10 %), nor one worked out from others (a cost from the trade price and
    // discount, a group quantity given to every line of the group, a profit from the shown one).
    void leftAloneWritesNothing_data()
    {
        // `line` moves the item query before opening; `box` names a mark-up box that saves on
        // leaving rather than on a command.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("line");   // the line the window is opened on
        QTest::addColumn<QString>("box");    // the box entered and left, where the window has no command
        QTest::newRow("Adjust Time") << "Adjust Time" << "" << "";
        QTest::newRow("Edit Item at an agreed cost") << "Edit Item" << "KIT-1" << "";
        QTest::newRow("Edit Item of quantity 37.5") << "Edit Item" << "TE25-100" << "";
        QTest::newRow("Edit Group of two group quantities") << "Edit Group" << "KIT-1" << "";
        QTest::newRow("Edit Section") << "Edit Section" << "" << "";
        QTest::newRow("Markup profit") << "Markup" << "" << "Mat1ProfitEdit";
        QTest::newRow("Markup mark-up") << "Markup" << "" << "DBEditMatMarkup1";
    }

    void leftAloneWritesNothing()
    {
        QFETCH(QString, window);
        QFETCH(QString, line);
        QFETCH(QString, box);
        // The ORDER BY clauses keep row order fixed, so the before and after lists differ only if
        // a value changed.
        const QString items = "SELECT CAT, QTY, BILLQTY, BILLNAME, GROUPID, ACTUALTRADE, DISC, ACTUALCOST, CARTONSPLIT, "
                              "FIT, ORGFIT, SUPPLIER, MATTYPE, LABTYPE, DESCRIPTION FROM ITEM WHERE ESTIMATE = :E "
                              "ORDER BY INDEXID";
        const QString sections = "SELECT SECTIONNO, SECTIONNAME, SECTIONQTY, COMPLETED, FITADJ, FITTIME, COST, "
                                 "MATMARKUP1, MATUPLIFT1, GROSSMATLABSELL FROM SECTIONMARKUP WHERE ESTIMATE = :E "
                                 "ORDER BY SECTIONNO";
        const QStringList before = rows(items) + rows(sections);
        // Guards the setup: section 1's FITADJ and FITTIME sit side by side as 10.0000 and
        // 10.7362. Without the fourth decimal, the rounding case would not be tested.
        QVERIFY(rows(sections).join('\n').contains(" 10.0000 10.7362 "));   // a time with a fourth decimal

        if (!line.isEmpty())
            toLine(line);
        std::unique_ptr<QWidget> owned;
        std::function<void()> fill;
        // KIT-1 maps to "Edit Item grouped". openWindow itself moves to the line its name picks,
        // so the earlier move only matters for windows that do not.
        QWidget* scope = openWindow(window == "Edit Item" && line == "KIT-1" ? "Edit Item grouped" : window, owned, fill);
        QVERIFY2(scope, qPrintable(window));
        if (box.isEmpty()) {
            // Enter on whatever the dialog focuses first runs its default command with every box
            // as shown.
            QTest::keyClick(scope->focusWidget() ? scope->focusWidget() : scope, Qt::Key_Return);
        } else {
            auto* edit = scope->findChild<QLineEdit*>(box);
            QVERIFY2(edit, qPrintable(box));
            // The mark-up boxes are entered, Enter is pressed and then focus is tabbed away, since
            // leaving the box is where a change would be written.
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Tab);
            QTRY_VERIFY(!edit->hasFocus());
        }

        // Any message, even a refusal, would mean a shown figure was read back as a change.
        QCOMPARE(Dialogs::shownTexts(), QStringList());
        QCOMPARE(rows(items) + rows(sections), before);
        checkTotals();
    }

    // Edit Section: a quantity within a section's count, but more copies than the totals can hold of
    // section 2's line of quantity 100,000,000,000 at 1: the largest quantity they can hold is told,
    // and the section keeps its quantity.
    void sectionQuantityTooLargeForItsLines()
    {
        // Section 2 holds only the line of quantity 100,000,000,000; the dialog lives on the stack
        // here, so no ownership is needed.
        QVERIFY(w->EstimateData->qrySection.locate(QStringLiteral("SECTIONNO"), {2}));
        TfrmSectionEdit dialog(*w);
        dialog.show();
        QVERIFY(TestSupport::activate(&dialog));
        // 32767 fits a section's count, but 32767 × 100,000,000,000 exceeds Largest. 9223 × 1e11 =
        // 922,300,000,000,000 fits, while 9224 × 1e11 does not.
        DialogDriver::typeInto(dialog.edQty, "32767");
        QTest::keyClick(dialog.edQty, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"The quantity of a section can be at most 9223 here: the amounts of its lines for all its "
                             "copies (their prices, costs and times, and their time at the section's rates) can be at "
                             "most " + Largest + "."});
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), dialog.edQty);
        // The stored quantity is still 1, read as the text "1".
        QCOMPARE(stored("SELECT SECTIONQTY FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 2"), QString("1"));
        checkTotals();
    }

    // Edit Item as the issue met it: the line's quantity typed far beyond what is stored leaves the
    // line, the section and the estimate's price as they were.
    void editItemKeepsTheEstimatesPrice()
    {
        // Section 0's COST is read as text before the edit, for comparison after.
        const QString price = stored("SELECT COST FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0");
        toLine("TE25-100");
        bool stayedOpen = false;
        // Opens Edit Item the way a user does, by Enter on the item grid. The second function runs
        // while the dialog is modal; Escape closes it so the modal loop ends.
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     DialogDriver::type(dialog->findChild<QLineEdit*>("edQty"), "999999999999999");
                                     QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                                     // Recorded before Escape, since after Escape the dialog is
                                     // closed either way.
                                     stayedOpen = dialog->isVisible();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QVERIFY(stayedOpen);
        QCOMPARE(Dialogs::shownTexts(), QStringList{atMost("Quantity")});
        // Still 37.5, printed with four decimals, as the column stores it.
        QCOMPARE(stored("SELECT QTY FROM ITEM WHERE ESTIMATE = :E AND CAT = 'TE25-100'"), QString("37.5000"));
        QCOMPARE(stored("SELECT COST FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0"), price);
        // The window's own query must also keep the old quantity, not just the database.
        QCOMPARE(w->EstimateData->qryItem.field("QTY").asString(), QString("37.5000"));
        checkTotals();
    }
};

// QTEST_MAIN creates the QApplication that the widgets and QApplication::focusWidget rely on, then
// runs every private slot.
QTEST_MAIN(TestFigureBoxes)
#include "test_figure_boxes.moc"
