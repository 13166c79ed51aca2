/*
 * Drives the item filter dialog of an estimate window through its real commands and keys, with a
 * small estimate of two sections built before the tests. The query tests type conditions into the
 * dialog, apply them, and read back the item query's SQL line by line, its parameters other than
 * the estimate, and the lines it lists. Other tests check how each opener leaves the query, the
 * splitter and Clear, the column widths, the text-line message, and editing lines in place through
 * Edit Item. The fixture state `w`, `estimate` and `fx` comes from EstimateWindowTest, and every
 * dialog is reached through withFilter, which runs the opener under EditorFixture::withModal. A
 * database trigger installed in prepareDatabase refuses a quantity of 777, which lets a save fail
 * after the editor has started it.
 */
#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemFilter.h"
#include "platform/Dialogs.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmCurrEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

using TotalsCheck::createException;
using TotalsCheck::itemRows;
using TotalsCheck::noteLine;
using TotalsCheck::refuseWhen;
using TotalsCheck::Rows;

namespace {

// Types text over a box of the dialog by keys (a comparison box through its line edit).
void typeInto(QWidget* dialog, const QString& name, const QString& text)
{
    // Any widget kind is looked up by name, because a comparison box is a QComboBox whose text
    // lives in its line edit. A combo without a line edit yields null, so the second check fails
    // and names the box. QVERIFY2 inside this helper returns only from the helper, and the caller
    // goes on.
    QWidget* target = dialog->findChild<QWidget*>(name);
    QVERIFY2(target, qPrintable(name));
    if (auto* combo = qobject_cast<QComboBox*>(target))
        target = combo->lineEdit();
    auto* box = qobject_cast<QLineEdit*>(target);
    QVERIFY2(box, qPrintable(name));
    DialogDriver::type(box, text);
}

QString paramText(const QVariant& value)
{
    // Money values are printed with their own toString, so a typed cost of 5 reads "5.0000" as the
    // expected parameters write it. Every other type goes through QVariant::toString.
    return value.metaType() == QMetaType::fromType<Money>() ? value.value<Money>().toString() : value.toString();
}

// "SECTIONNO DESCRIPTION" of every listed line, in list order.
QStringList listed(const Query& q)
{
    QStringList lines;
    // Walks every row of the query and reads each row's fields while the RowScope for that row is
    // in scope.
    for (int row = 0; row < q.recordCount(); ++row) {
        RowScope at(q, row);
        lines << q.field("SECTIONNO").asString() + " " + q.field("DESCRIPTION").asString();
    }
    return lines;
}

} // namespace

// The filter over the whole estimate: its query built line by line from the checked conditions
// with every typed value a parameter, its list edited in place through Edit Item, and the estimate
// window's costing list back on its section once it closes.
class TestItemFilter : public EstimateWindowTest {
    Q_OBJECT
public:
    TestItemFilter() : EstimateWindowTest(QStringLiteral("IF")) {}

private:
    // Section 1 (quantity 2): "Cable red" (code AB-100, ACME), a text line, "Box" (code XY-200).
    // Section 2: "cable blue" without a code.
    void openEstimate()
    {
        // Two sections with quantities 2 and 1, as the comment above describes.
        estimate = fx->createEstimate({2, 1});
        Connection& c = db();
        Pricing::Estimate e(c, estimate);
        // The text line sits second, so list index 1 in section 1 is the text line that textLine
        // presses Enter on.
        QList<Pricing::Item> lines = {Pricing::line(1, 2, "6", "10", "7.5", "0.25", "0", "0", 1, 1),
                                      noteLine(),
                                      Pricing::line(1, 2, "1", "2", "1.5", "1", "0", "0", 3, 2),
                                      Pricing::line(2, 1, "2", "1", "1", "0.5", "0", "0", 1, 2)};
        // Each entry pairs by index with the line above and is appended to that line's update, so
        // only these columns differ between lines.
        const QStringList columns = {"CAT = 'AB-100', DESCRIPTION = 'Cable red', MANDESC = 'ACME'",
                                     "DESCRIPTION = 'Note'",
                                     "CAT = 'XY-200', DESCRIPTION = 'Box', MANDESC = 'Other'",
                                     "DESCRIPTION = 'cable blue'"};
        for (int i = 0; i < lines.size(); ++i) {
            e.insertItem(lines[i]);
            // Every line gets a 25 % discount, which editSequences relies on: a price of 2 gives a
            // cost of 2 × 0.75 = 1.5.
            updateItem(lines[i].indexId, columns.at(i) + ", BILLQTY = 1, DISC = 25, ORGFIT = FIT");
        }
        // Recalculates before committing, so the stored totals start exact and checkTotals has a
        // correct starting point.
        e.recalc();
        c.commit();
        openOnCostingList();
    }

    // Opens the filter by the "&Filter Takeoff" command and hands it to `handle`, active.
    QString withFilter(const std::function<void()>& open, const std::function<void(TfrmItemFilter*)>& handle)
    {
        // Returns whatever withModal reports. The tests compare it with the dialog's class name.
        // If the modal is not a TfrmItemFilter, the check returns from the lambda before `handle`
        // runs.
        return EditorFixture::withModal(open, [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmItemFilter*>(modal);
            QVERIFY(dialog);
            QVERIFY(TestSupport::activate(dialog));
            handle(dialog);
        });
    }

    // A quantity of 777 is refused by the database: a save that fails after the totals moved.
    void prepareDatabase(Connection& c) override
    {
        createException(c, "TEST_QTY_REFUSED", "The test refuses this quantity.");
        // The trigger fires before each item update and raises the exception only when the new
        // quantity is 777. No other test value reaches 777.
        refuseWhen(c, "TEST_REFUSE_QTY", "FOR ITEM BEFORE UPDATE", "NEW.QTY = 777", "EXCEPTION TEST_QTY_REFUSED");
    }
    void prepareTest() override { openEstimate(); }

private slots:
    // The query's text line by line, its parameters and the lines it finds, for the conditions set
    // in the dialog (check boxes by name, "box=text" typed by keys, "Any").
    void query_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QStringList>("found");
        // Every expected SQL list is the query's text split on newlines: these head lines, then
        // the conditions wrapped in " And ( " and " ) ", then the order line.
        const QString head1 = "Select I.* From Item I", head2 = " Where I.Estimate = :Estimate";
        const QString order = " Order by I.SectionNo, I.IndexID";
        QTest::newRow("no condition lists every line by section and index")
            << QStringList{} << QStringList{head1, head2, order} << QStringList{}
            << QStringList{"1 Cable red", "1 Note", "1 Box", "2 cable blue"};
        // With Any, Cable red is found by its cost and Box by its code "XY-200". Under all
        // conditions neither line passes both tests, so nothing is found.
        QTest::newRow("code or cost, any")
            << QStringList{"cbItemCode", "edCode=xy", "cbItemCost", "edItemCondition=>", "edCost=5", "Any"}
            << QStringList{head1, head2, " And ( ", " Upper(I.Cat) like '%' || :ItemCode || '%'", " Or ", " I.ActualCost > :ItemCost",
                           " ) ", order}
            << QStringList{"ItemCode=XY", "ItemCost=5.0000"} << QStringList{"1 Cable red", "1 Box"};
        QTest::newRow("code or cost, all")
            << QStringList{"cbItemCode", "edCode=xy", "cbItemCost", "edItemCondition=>", "edCost=5"}
            << QStringList{head1, head2, " And ( ", " Upper(I.Cat) like '%' || :ItemCode || '%'", " And ", " I.ActualCost > :ItemCost",
                           " ) ", order}
            << QStringList{"ItemCode=XY", "ItemCost=5.0000"} << QStringList{};
        // An empty code makes the pattern '%%', which any stored code matches. Lines with no code
        // are not matched.
        QTest::newRow("an empty code matches every line that has one")
            << QStringList{"cbItemCode"}
            << QStringList{head1, head2, " And ( ", " Upper(I.Cat) like '%' || :ItemCode || '%'", " ) ", order}
            << QStringList{"ItemCode="} << QStringList{"1 Cable red", "1 Box"};
        // Both the column and the parameter are upper-cased, so "CaBlE" finds "Cable red" and
        // "cable blue".
        QTest::newRow("description in any letter case")
            << QStringList{"cbItemDescription", "edDescription=CaBlE"}
            << QStringList{head1, head2, " And ( ", " Upper(I.Description) like '%' || :ItemDescription || '%'", " ) ", order}
            << QStringList{"ItemDescription=CABLE"} << QStringList{"1 Cable red", "2 cable blue"};
        // Text no line can hold finds nothing, and says nothing; in "Any" the other conditions count.
        const QString tooLong = QString("cable ").repeated(17);   // 102 characters
        // No message may be shown for the overlong text, as the query test checks at its end.
        QTest::newRow("description longer than any line's")
            << QStringList{"cbItemDescription", "edDescription=" + tooLong}
            << QStringList{head1, head2, " And ( ", " Upper(I.Description) like '%' || :ItemDescription || '%'", " ) ", order}
            << QStringList{"ItemDescription=" + tooLong.toUpper()} << QStringList{};
        // The code is 37 characters, so it finds nothing. Under Any the man group still finds the
        // ACME line.
        QTest::newRow("code longer than any line's, or man group")
            << QStringList{"cbItemCode", "edCode=" + QString("xy-200").repeated(6) + "1", "cbManGroup", "edManGroup=acme", "Any"}
            << QStringList{head1, head2, " And ( ", " Upper(I.Cat) like '%' || :ItemCode || '%'", " Or ",
                           " Upper(I.ManDesc) = :ManDesc", " ) ", order}
            << QStringList{"ItemCode=" + QString("XY-200").repeated(6) + "1", "ManDesc=ACME"} << QStringList{"1 Cable red"};
        // The man group is matched by equality, not like, so sixteen letters cannot match "ACME"
        // or "Other".
        QTest::newRow("man group longer than any line's") << QStringList{"cbManGroup", "edManGroup=" + QString("a").repeated(16)}
            << QStringList{head1, head2, " And ( ", " Upper(I.ManDesc) = :ManDesc", " ) ", order}
            << QStringList{"ManDesc=" + QString("A").repeated(16)} << QStringList{};
        QTest::newRow("time below and material type")
            << QStringList{"cbLabourTime", "edLabourCondition=<", "edLabour=0.5", "cbMatType", "edMatType=1"}
            << QStringList{head1, head2, " And ( ", " I.Fit < :LabourTime", " And ", " I.MatType = :MatType", " ) ", order}
            << QStringList{"LabourTime=0.5000", "MatType=1"} << QStringList{"1 Cable red", "1 Note"};
        // "<=" is not kept as typed: the condition box falls back to "=", and only Cable red has a
        // quantity of 6.
        QTest::newRow("typed <= snaps back to =")
            << QStringList{"cbItemQty", "edQtyCondition=<=", "edQty=6"}
            << QStringList{head1, head2, " And ( ", " I.Qty = :Qty", " ) ", order} << QStringList{"Qty=6.0000"}
            << QStringList{"1 Cable red"};
        // The injected text does not appear in the SQL. The operator becomes "=", and the value
        // goes in only as the SectionNo parameter.
        QTest::newRow("typed text never reaches the query")
            << QStringList{"cbSectionID", "edSectionIDCondition=> 0 Or 1=1", "edSectionID=1"}
            << QStringList{head1, head2, " And ( ", " I.SectionNo = :SectionNo", " ) ", order}
            << QStringList{"SectionNo=1"} << QStringList{"1 Cable red", "1 Note", "1 Box"};
        QTest::newRow("section above, man group, labour type, any")
            << QStringList{"cbSectionID", "edSectionIDCondition=>", "edSectionID=1", "cbManGroup", "edManGroup=acme",
                           "cbLabType", "edLabType=2", "Any"}
            << QStringList{head1, head2, " And ( ", " I.SectionNo > :SectionNo", " Or ", " Upper(I.ManDesc) = :ManDesc",
                           " Or ", "I.LabType = :LabType", " ) ", order}
            << QStringList{"SectionNo=1", "ManDesc=ACME", "LabType=2"}
            << QStringList{"1 Cable red", "1 Box", "2 cable blue"};
        // A single condition joins with no " Or ", so its SQL is the same as under all conditions.
        QTest::newRow("any with one condition is all")
            << QStringList{"cbManGroup", "edManGroup=acme", "Any"}
            << QStringList{head1, head2, " And ( ", " Upper(I.ManDesc) = :ManDesc", " ) ", order}
            << QStringList{"ManDesc=ACME"} << QStringList{"1 Cable red"};
    }
    void query()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, sql);
        QFETCH(QStringList, params);
        QFETCH(QStringList, found);
        const Query& items = w->EstimateData->qryItem;
        QStringList shownSql, shownParams, shownFound;
        withFilter([&] { w->FilterTakeoff1Click(); }, [&](TfrmItemFilter* dialog) {
            // Spin boxes are set by value, boxes with '=' are typed by keys, and any other name is
            // a check box that gets clicked. Steps run in script order.
            for (const QString& step : script) {
                if (step == "Any")
                    dialog->rbAny->click();
                else if (auto* spin = dialog->findChild<QSpinBox*>(step.section('=', 0, 0)))
                    spin->setValue(step.section('=', 1).toInt());
                else if (step.contains('='))
                    typeInto(dialog, step.section('=', 0, 0), step.section('=', 1));
                else
                    dialog->findChild<QCheckBox*>(step)->click();
            }
            // The results are read before Escape, because closing the dialog resets the query, as
            // openersAndClosing checks.
            dialog->ActionApply->trigger();
            shownSql = items.sql().split('\n');
            for (const QString& name : items.paramNames())
                if (name.compare("Estimate", Qt::CaseInsensitive) != 0)
                    shownParams << name + "=" + paramText(const_cast<Query&>(items).param(name).value());
            shownFound = listed(items);
            // Escape closes the modal from inside the handler, which lets withModal return.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(shownSql, sql);
        // Only the name part is upper-cased: "ItemCode=XY" becomes "ITEMCODE=XY", and the value is
        // left as written.
        for (QString& param : params)   // parameters are named in capitals
            param = param.section('=', 0, 0).toUpper() + "=" + param.section('=', 1);
        QCOMPARE(shownParams, params);
        QCOMPARE(shownFound, found);
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    // Both openers: the menu item starts on the section's lines, the action with the list closed;
    // closing leaves the query closed and unfiltered, and the window reads its section again.
    void openersAndClosing_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("Filter Takeoff menu item") << true;
        QTest::newRow("Filter Section Items action") << false;
    }
    void openersAndClosing()
    {
        QFETCH(bool, menu);
        Query& items = w->EstimateData->qryItem;
        bool startedOpen = false, closedAfter = true, filteredAfter = true;
        int startRows = -1;
        // The menu row calls FiteredTakeoff1Click, and the action row calls FilterTakeoff1Click.
        // The query's state is read inside the handler, before and after the dialog closes.
        const QString shown = withFilter([&] { menu ? w->FiteredTakeoff1Click() : w->FilterTakeoff1Click(); },
                                         [&](TfrmItemFilter* dialog) {
                                             startedOpen = items.active();
                                             startRows = startedOpen ? items.recordCount() : -1;
                                             QCOMPARE(dialog->DBGrid1->query(), &items);
                                             dialog->ActionApply->trigger();
                                             // After Apply with no condition, all four lines of
                                             // the estimate are listed.
                                             QCOMPARE(items.recordCount(), 4);
                                             QTest::keyClick(dialog, Qt::Key_Escape);
                                             closedAfter = !items.active();
                                             filteredAfter = items.filtered();
                                         });
        QCOMPARE(shown, QString("TfrmItemFilter"));
        QCOMPARE(startedOpen, menu);
        // Section 1 holds three lines: Cable red, Note and Box.
        if (menu)
            QCOMPARE(startRows, 3);
        QVERIFY(closedAfter);
        QVERIFY(!filteredAfter);
        // Once the dialog has closed, the window reopens the item query with its standard SQL on
        // section 1 only.
        QVERIFY(items.active());
        QCOMPARE(items.sql(), QString::fromLatin1(TDataModuleEstimate::ItemsSql));
        QCOMPARE(listed(items), (QStringList{"1 Cable red", "1 Note", "1 Box"}));
    }

    // The splitter keeps both panes at least 128 pixels wide; Clear empties the texts and the two
    // amounts and leaves the rest.
    void splitterAndClear()
    {
        withFilter([&] { w->FilterTakeoff1Click(); }, [&](TfrmItemFilter* dialog) {
            // Asking for a zero-width left pane checks that the splitter raises it to at least
            // MinimumPaneWidth.
            dialog->Splitter1->setSizes({0, 2000});
            QVERIFY(dialog->Splitter1->sizes().first() >= TfrmItemFilter::MinimumPaneWidth);
            dialog->cbItemCode->click();
            typeInto(dialog, "edCode", "ab");
            typeInto(dialog, "edDescription", "cable");
            typeInto(dialog, "edCost", "5");
            typeInto(dialog, "edLabour", "2");
            typeInto(dialog, "edQty", "3");
            dialog->ActionClear->trigger();
            QCOMPARE(dialog->edCode->text(), QString());
            QCOMPARE(dialog->edDescription->text(), QString());
            QCOMPARE(dialog->edCost->Value(), Money());
            QCOMPARE(dialog->edLabour->Value(), Money());
            // Clear leaves the quantity box and the check boxes untouched, so "3" stays and
            // cbItemCode stays checked.
            QCOMPARE(dialog->edQty->text(), QString("3"));
            QVERIFY(dialog->cbItemCode->isChecked());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    }

    // Every column of the list is wide enough for its heading (the description's was cut to
    // "ESCRIPTIOI"), and the description's for more than a few words.
    void headingsShownWhole()
    {
        withFilter([&] { w->FilterTakeoff1Click(); }, [&](TfrmItemFilter* dialog) {
            QHeaderView* header = dialog->DBGrid1->horizontalHeader();
            for (int c = 0; c < header->count(); ++c) {
                const QString title = dialog->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
                // The failure message names the column and gives both its width and the width it
                // needs.
                QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                         qPrintable(QStringLiteral("%1: %2 wide, needs %3").arg(title).arg(header->sectionSize(c)).arg(header->sectionSizeHint(c))));
                if (title.compare(QStringLiteral("Description"), Qt::CaseInsensitive) == 0)
                    QVERIFY(header->sectionSize(c) >= dialog->DBGrid1->fontMetrics().horizontalAdvance(QString(40, u'x')));
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    }

    // Enter on a text line of the list says so and opens nothing.
    void textLine()
    {
        // Starts as "not run", so an empty result can only mean withModal found no dialog. A
        // handler that never ran cannot be mistaken for one.
        QString opened = "not run";
        withFilter([&] { w->FilterTakeoff1Click(); }, [&](TfrmItemFilter* dialog) {
            dialog->ActionApply->trigger();
            dialog->DBGrid1->setFocus();
            w->EstimateData->qryItem.setRecNo(1);
            opened = EditorFixture::withModal([&] { QTest::keyClick(dialog->DBGrid1, Qt::Key_Return); },
                                              [](QWidget*) {});
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(opened, QString());
        // Exactly one message is shown, and it is the dialog's text-line message.
        QCOMPARE(Dialogs::shownTexts(), QStringList{TfrmItemFilter::TextLineMessage});
    }

    // Edit Item opened by Enter on the list, driven by keys ("box=text", Enter, Down, Up, and the
    // release of the Enter that opened it): the lines of any section are saved in place and the
    // totals stay exact.
    void editSequences_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("changes");
        // The editor opens on the key press, so its release lands inside the editor, and that
        // release alone must save nothing.
        QTest::newRow("Enter that opened the dialog saves nothing") << 0 << "ReleaseEnter" << QStringList{};
        QTest::newRow("a move saves the changed line only, across sections")
            << 0 << "edQty=3;Down;Down;Down;Up" << QStringList{"0 QTY=3.0000", "0 CARTONSPLIT=C"};
        // A price of 2 with the 25 % discount gives a cost of 1.5.
        QTest::newRow("a line of another section")
            << 3 << "edPrice=2;Enter"
            << QStringList{"3 ACTUALTRADE=2.0000", "3 ACTUALCOST=1.5000", "3 CARTONSPLIT=C"};
    }
    void editSequences()
    {
        QFETCH(int, line);
        QFETCH(QString, script);
        QFETCH(QStringList, changes);
        Connection& c = db();
        Rows expected = itemRows(c, estimate);
        for (const QString& change : changes)
            expected[change.section('=', 0, 0)] = change.section('=', 1);
        withFilter([&] { w->FilterTakeoff1Click(); }, [&](TfrmItemFilter* dialog) {
            dialog->ActionApply->trigger();
            dialog->DBGrid1->setFocus();
            w->EstimateData->qryItem.setRecNo(line);
            // keyPress rather than keyClick, so that the release is left for the script's
            // ReleaseEnter step.
            const QString edit = EditorFixture::withModal(
                [&] { QTest::keyPress(dialog->DBGrid1, Qt::Key_Return); },
                [&](QWidget* editor) {
                    QVERIFY(TestSupport::activate(editor));
                    for (const QString& step : script.split(';')) {
                        // The focus is read again at each step, because typing and moving between
                        // lines can shift it.
                        QWidget* focus = editor->focusWidget() ? editor->focusWidget() : editor;
                        if (step.contains('='))
                            typeInto(editor, step.section('=', 0, 0), step.section('=', 1));
                        else if (step == "ReleaseEnter")
                            QTest::keyRelease(focus, Qt::Key_Return);
                        else
                            QTest::keyClick(focus, step == "Enter" ? Qt::Key_Return
                                                   : step == "Down" ? Qt::Key_Down
                                                                    : Qt::Key_Up);
                    }
                    QTest::keyClick(editor, Qt::Key_Escape);
                });
            QCOMPARE(edit, QString("TfrmItemEdit"));
            // After the edits the list still holds the filter's four lines, not the section's.
            QCOMPARE(w->EstimateData->qryItem.recordCount(), 4);   // still the filter's lines
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
        const QStringList diff = Pricing::differences(expected, itemRows(c, estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // A line edited from the list: a save the database refuses leaves the line and the totals as
    // they were and the dialog on the line; the retry takes the stored values off the totals once.
    // The list keeps showing the filter's lines with the saved values, the window its section.
    void editFromTheList()
    {
        Connection& c = db();
        // Moves the window to section 2, which the last check expects it to keep after the filter
        // closes.
        w->EstimateData->qrySection.last();   // the window stands on section 2
        Rows expected = itemRows(c, estimate);
        Rows afterFailure;
        QStringList failureTexts, afterSave;
        withFilter([&] { w->FilterTakeoff1Click(); }, [&](TfrmItemFilter* dialog) {
            dialog->ActionApply->trigger();
            dialog->DBGrid1->setFocus();
            w->EstimateData->qryItem.setRecNo(0);
            const QString edit = EditorFixture::withModal(
                [&] { QTest::keyClick(dialog->DBGrid1, Qt::Key_Return); },
                [&](QWidget* editor) {
                    QVERIFY(TestSupport::activate(editor));
                    typeInto(editor, "edQty", "777");
                    // The trigger refuses 777. The message, the stored rows and the totals are
                    // captured while the editor is still open.
                    QTest::keyClick(editor->focusWidget(), Qt::Key_Return);
                    failureTexts = Dialogs::shownTexts();
                    afterFailure = itemRows(c, estimate);
                    checkTotals();
                    QVERIFY(editor->isVisible());
                    // The retry with 5 must save, and it must take the refused attempt off the
                    // totals only once, which the checkTotals after closing verifies.
                    typeInto(editor, "edQty", "5");
                    QTest::keyClick(editor->focusWidget(), Qt::Key_Return);
                    QTest::keyClick(editor, Qt::Key_Escape);
                });
            QCOMPARE(edit, QString("TfrmItemEdit"));
            afterSave = listed(w->EstimateData->qryItem);
            afterSave << w->EstimateData->qryItem.field("QTY").asString();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(failureTexts.size(), 1);
        QVERIFY2(failureTexts.first().contains("refuses this quantity"), qPrintable(failureTexts.first()));
        QCOMPARE(afterFailure, expected);
        checkTotals();
        expected["0 QTY"] = "5.0000";
        expected["0 CARTONSPLIT"] = "C";
        const QStringList diff = Pricing::differences(expected, itemRows(c, estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
        QCOMPARE(afterSave, (QStringList{"1 Cable red", "1 Note", "1 Box", "2 cable blue", "5.0000"}));
        QCOMPARE(w->EstimateData->currentSectionNo(), 2);
    }
};

// QTEST_MAIN supplies main(), which runs each private slot, and QTest runs every `_data` slot's
// rows for its test.
QTEST_MAIN(TestItemFilter)
#include "test_item_filter.moc"
