#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TestSql.h"
#include "TestSupport.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/ItemEditMath.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEdit.h"
#include "platform/Dialogs.h"
#include "platform/OneLineBoxes.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmFloatEdit.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <future>

using TotalsCheck::m;
using TotalsCheck::exec;

using TotalsCheck::Rows;
using TotalsCheck::itemRows;

// Edit Item as the estimator works it, by real keys from the costing list: after every sequence the
// running totals equal a full recalculation, the edited lines hold exactly what was meant and no
// other line moved.
class TestItemEdit : public EstimateWindowTest {
    Q_OBJECT
public:
    TestItemEdit() : EstimateWindowTest(QStringLiteral("IE")) {}

private:
    // Section 1: a bill group line (QTY 6 of group quantity 2), a split-pack line whose quantity does
    // not divide by its group quantity (QTY 5 of 3), a text line, an agreed-price line (cost below
    // trade, no discount). Section 2: one line.
    void openEstimate(const QString& agreedLine = QString())
    {
        estimate = fx->createEstimate({2, 1});
        Connection& c = db();
        Pricing::Estimate e(c, estimate);
        const QList<Pricing::Item> lines = {Pricing::line(1, 2, "6", "10", "10", "0.25", "0", "0", 1, 1),
                                            Pricing::line(1, 2, "5", "4", "3", "0.5", "0.1", "0", 2, 1),
                                            Pricing::Item{.section = 1, .sectionQty = 2, .text = true},
                                            Pricing::line(1, 2, "1", "2", "1.5", "1", "0", "0", 1, 2),
                                            Pricing::line(2, 1, "2", "1", "1", "0.5", "0", "0", 1, 1)};
        QList<int> ids;
        for (Pricing::Item item : lines) {
            e.insertItem(item);
            ids << item.indexId;
        }
        updateItem(ids[0], "BILLNAME = 'Kit', BILLQTY = 2, DISC = 0, CARTONSPLIT = 'C', ORGFIT = 0.25, TOM = 'E'");
        updateItem(ids[1], "BILLNAME = 'Run', BILLQTY = 3, DISC = 25, CARTONSPLIT = 'S', ORGFIT = 0.5");
        updateItem(ids[3], "DISC = 0, CARTONSPLIT = 'C', ORGFIT = 1");
        if (!agreedLine.isEmpty())
            updateItem(ids[3], agreedLine);
        updateItem(ids[4], "DISC = 0, ORGFIT = 0.5");
        e.recalc();
        c.commit();
        openOnCostingList();
    }

    // Runs a script of steps in the dialog: "box=text" types text over a box, a key name presses it.
    static void play(QWidget* dialog, const QString& script)
    {
        for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
            if (step.contains('=')) {
                auto* box = dialog->findChild<QLineEdit*>(step.section('=', 0, 0));
                QVERIFY2(box, qPrintable(step));
                DialogDriver::type(box, step.section('=', 1));
                continue;
            }
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            if (step == "ReleaseEnter")
                QTest::keyRelease(focus, Qt::Key_Return);
            else if (step == "Enter")
                QTest::keyClick(focus, Qt::Key_Return);
            else if (step == "Down")
                QTest::keyClick(focus, Qt::Key_Down);
            else if (step == "Up")
                QTest::keyClick(focus, Qt::Key_Up);
            else
                QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Opens Edit Item by Enter on the given line of the costing list and plays the script.
    QString editByKeys(int line, const QString& script)
    {
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(line);
        return EditorFixture::withModal([&] { QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                        [&](QWidget* dialog) {
                                            QVERIFY(TestSupport::activate(dialog));
                                            QTRY_COMPARE(QApplication::activeWindow(), dialog);
                                            play(dialog, script);
                                            QTest::keyClick(dialog, Qt::Key_Escape);
                                        });
    }

private slots:
    void sequences_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("script");
        // "line COLUMN=value" for every stored value meant to change; every other value must not.
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("quantity times the group quantity")
            << 0 << "edQty=4;Enter" << QStringList{"0 QTY=8.0000"};
        QTest::newRow("group quantity rescales the untouched quantity")
            << 0 << "edBillQty=3;Enter" << QStringList{"0 BILLQTY=3.0000", "0 QTY=9.0000"};
        QTest::newRow("untouched quantity of 5 in 3 does not drift")
            << 1 << "edFit=0.75;Enter"
            << QStringList{"1 FIT=0.7500", "1 ORGFIT=0.7500", "1 CARTONSPLIT=C"};
        QTest::newRow("trade reprices through the discount")
            << 1 << "edPrice=8;Enter" << QStringList{"1 ACTUALTRADE=8.0000", "1 ACTUALCOST=6.0000", "1 CARTONSPLIT=C"};
        QTest::newRow("discount")
            << 0 << "edDisc=25;Enter" << QStringList{"0 DISC=25.0000", "0 ACTUALCOST=7.5000"};
        QTest::newRow("cost sets the discount")
            << 0 << "edCost=8;Enter" << QStringList{"0 DISC=20.0000", "0 ACTUALCOST=8.0000"};
        QTest::newRow("text line") << 2 << "Description=Note;Enter" << QStringList{"2 DESCRIPTION=Note"};
        QTest::newRow("moving over unchanged lines saves nothing")
            << 0 << "Down;Down;Down;Down;Up;Up;Up" << QStringList{};
        QTest::newRow("a move saves a changed line")
            << 0 << "edQty=5;Down;Down" << QStringList{"0 QTY=10.0000"};
        QTest::newRow("Enter that opened the dialog saves nothing") << 3 << "ReleaseEnter" << QStringList{};
        // Text the line cannot hold cannot be typed: the boxes stop at their columns' lengths.
        const QString description = QString("Cable tray ").repeated(11), group = QString("Riser ").repeated(10);
        QTest::newRow("texts stop at the columns' lengths")
            << 0 << "Description=" + description + ";BillGroup=" + group + ";Enter"
            << QStringList{"0 DESCRIPTION=" + description.left(100), "0 BILLNAME=" + group.left(50)};
        QTest::newRow("empty group name ungroups")
            << 0 << "edGroupID=7;BillGroup=;Enter" << QStringList{"0 BILLNAME=", "0 BILLQTY=2.0000"};
    }
    void sequences()
    {
        QFETCH(int, line);
        QFETCH(QString, script);
        QFETCH(QStringList, changes);
        openEstimate();
        Rows expected = itemRows(db(), estimate);
        for (const QString& change : changes)
            expected[change.section('=', 0, 0)] = change.section('=', 1);
        QCOMPARE(editByKeys(line, script), QString("TfrmItemEdit"));
        QStringList errors = Dialogs::shownTexts();
        errors.removeIf([](const QString& text) { return text.startsWith("IMPORTANT"); });   // group warnings
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
        checkTotals();
        const QStringList diff = Pricing::differences(expected, itemRows(db(), estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // The Time box's hint gives the time in minutes, from the line loaded and as it is typed.
    void timeHintFollowsTheTime()
    {
        openEstimate();
        QStringList hints;
        w->EstimateData->qryItem.setRecNo(1);
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     auto* fit = dialog->findChild<QLineEdit*>("edFit");
                                     hints << fit->toolTip();
                                     DialogDriver::type(fit, "0.25");
                                     hints << fit->toolTip();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(hints, (QStringList{"30.00 analogue mins", "15.00 analogue mins"}));
    }

    // A description and a group name pasted with line breaks are stored on one line, as the boxes
    // show them (with the rule the program installs for every one-line box).
    void pastedLineBreaksAreStoredAsShown()
    {
        OneLineBoxes rule;
        qApp->installEventFilter(&rule);
        openEstimate();
        Rows expected = itemRows(db(), estimate);
        expected["0 DESCRIPTION"] = "Cable tray 300 mm wide";
        expected["0 BILLNAME"] = "Riser floor 2";
        w->EstimateData->qryItem.setRecNo(0);
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     for (const auto& [name, text] : {std::pair{"Description", "Cable tray\r\n300 mm wide"},
                                                                      std::pair{"BillGroup", "Riser\nfloor 2"}}) {
                                         auto* box = dialog->findChild<QLineEdit*>(name);
                                         box->setFocus();
                                         box->selectAll();
                                         QApplication::clipboard()->setText(QString::fromLatin1(text));
                                         QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                                     }
                                     QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        qApp->removeEventFilter(&rule);
        QStringList errors = Dialogs::shownTexts();
        errors.removeIf([](const QString& text) { return text.startsWith("IMPORTANT"); });   // group warnings
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
        const QStringList diff = Pricing::differences(expected, itemRows(db(), estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // Every caption's letter reaches its box: Alt+I the Group ID box beside its button.
    void captionLettersReachTheirBoxes()
    {
        openEstimate();
        QStringList literal;
        QString focused;
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     literal = DialogDriver::captionsWithoutBox(dialog);
                                     QTest::keyClick(dialog->focusWidget(), Qt::Key_I, Qt::AltModifier);
                                     focused = QApplication::focusWidget()->objectName();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(literal, QStringList());
        QCOMPARE(focused, QString("edGroupID"));
    }

    // A section adjusted by -100 % stores a changed time; the original time, which no longer
    // follows from it, stays as stored.
    void timeUnderMinusHundredPercent()
    {
        openEstimate();
        exec(db(), "UPDATE SECTIONMARKUP SET FITADJ = -100 WHERE ESTIMATE = '" + estimate + "' AND SECTIONNO = 1");
        db().commit();
        Rows expected = itemRows(db(), estimate);
        expected["1 FIT"] = "0.7500";
        expected["1 CARTONSPLIT"] = "C";
        QCOMPARE(editByKeys(1, "edFit=0.75;Enter"), QString("TfrmItemEdit"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
        const QStringList diff = Pricing::differences(expected, itemRows(db(), estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // The next group ID is only looked up: a colleague writing to the estimate while the dialog
    // stays open does not wait for it.
    void nextGroupIdHoldsNoLock()
    {
        openEstimate();
        QString colleague = "no dialog";
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     QTest::mouseClick(dialog->findChild<QWidget*>("SpeedButton1"), Qt::LeftButton);
                                     Connection other(bench->params());
                                     other.setLockTimeoutSeconds(1);
                                     other.connect();
                                     try {
                                         other.executeImmediate("EXECUTE PROCEDURE ESTIMATE_LOCK('" + estimate + "')");
                                         other.rollback();
                                         colleague.clear();
                                     } catch (const std::exception& e) {
                                         colleague = QString::fromUtf8(e.what());
                                     }
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QVERIFY2(colleague.isEmpty(), qPrintable(colleague));
        QVERIFY2(Dialogs::shownTexts().join(" | ").contains("The next GROUP ID to use is: 1."), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // The next group ID drawn while a colleague holds the estimate (the lock timeout shortened to
    // 1 s): drawn once the colleague ends; a colleague who outlasts every attempt is reported in
    // words, not with the engine's text.
    void nextGroupIdWaitsForAColleague_data()
    {
        QTest::addColumn<bool>("holderEnds");
        QTest::newRow("the colleague ends") << true;
        QTest::newRow("the colleague stays") << false;
    }

    void nextGroupIdWaitsForAColleague()
    {
        QFETCH(bool, holderEnds);
        openEstimate();
        TestSql::ColleagueHoldingEstimate colleague(bench->params(), estimate, w->EstimateData->dbEstimate);
        Connection& holder = colleague.holder;
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     std::future<void> ended;
                                     if (holderEnds)
                                         ended = TestSql::commitLater(holder, 1300);
                                     QTest::mouseClick(dialog->findChild<QWidget*>("SpeedButton1"), Qt::LeftButton);
                                     if (holderEnds)
                                         ended.get();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        if (!holderEnds)
            holder.rollback();
        const QString shown = Dialogs::shownTexts().join(" | ");
        if (holderEnds)
            QVERIFY2(shown.contains("The next GROUP ID to use is: 1."), qPrintable(shown));
        else
            QVERIFY2(shown.startsWith("Another user was changing this estimate at the same moment"), qPrintable(shown));
    }

    // A group warning comes once for each entry to its box: the focus coming back with the dialog
    // (after the warning's box, or from another window) is no new entry. Yes keeps the warning for
    // the next entry, No switches it off. It is a warning, not a question.
    void groupWarningOncePerEntry()
    {
        openEstimate();
        QList<Dialogs::Shown> warnings;
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     auto* name = dialog->findChild<QLineEdit*>("BillGroup");
                                     auto* qty = dialog->findChild<QLineEdit*>("edQty");
                                     Dialogs::queueAnswer(Dialogs::Yes);
                                     name->setFocus(Qt::TabFocusReason);
                                     // Another window in front for a moment, as the warning's own box is.
                                     QWidget other(dialog, Qt::Window);
                                     other.show();
                                     QVERIFY(TestSupport::activate(&other));
                                     QVERIFY(TestSupport::activate(dialog));
                                     QTRY_VERIFY(name->hasFocus());
                                     Dialogs::queueAnswer(Dialogs::No);
                                     qty->setFocus(Qt::TabFocusReason);
                                     name->setFocus(Qt::TabFocusReason);
                                     qty->setFocus(Qt::TabFocusReason);
                                     name->setFocus(Qt::TabFocusReason);
                                     for (const Dialogs::Shown& box : Dialogs::shown())
                                         if (box.text.startsWith("IMPORTANT"))
                                             warnings << box;
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(warnings.size(), 2);
        for (const Dialogs::Shown& box : std::as_const(warnings))
            QCOMPARE(int(box.kind), int(Dialogs::Kind::Warning));
        QVERIFY(w->ShowGroupQtyWarning && w->ShowGroupIDWarning && !w->ShowGroupNameWarning);
    }

    // The linked boxes by keys: typing in one box recomputes the other from the exact value, half up
    // at four decimals, shown in the costing list's format while the box keeps the exact figure;
    // nothing is saved until Update.
    void linkedBoxes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("figure");
        QTest::newRow("discount 25 of trade 10") << "edDisc=25" << "edCost" << "7.500" << "7.5000";
        QTest::newRow("cost 8 of trade 10") << "edCost=8" << "edDisc" << "20.00" << "20.0000";
        QTest::newRow("half up, not half even") << "edPrice=0.0001;edDisc=50" << "edCost" << "0.000" << "0.0001";
        QTest::newRow("discount from a third") << "edPrice=3;edCost=1" << "edDisc" << "66.67" << "66.6667";
        QTest::newRow("trade 0 keeps the discount") << "edDisc=5;edPrice=0;edCost=4" << "edDisc" << "5" << "5.0000";
        QTest::newRow("trade with the discount") << "edDisc=10;edPrice=7" << "edCost" << "6.300" << "6.3000";
    }
    void linkedBoxes()
    {
        QFETCH(QString, script);
        QFETCH(QString, box);
        QFETCH(QString, shown);
        QFETCH(QString, figure);
        openEstimate();
        const Rows before = itemRows(db(), estimate);
        QString text, exact;
        EditorFixture::withModal([&] { w->GridItem->setFocus(); QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     dialog->activateWindow();
                                     QTRY_COMPARE(QApplication::activeWindow(), dialog);
                                     play(dialog, script);
                                     auto* linked = dialog->findChild<KelmEdit*>(box);
                                     text = linked->text();
                                     exact = linked->figure().toString();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(text, shown);
        QCOMPARE(exact, figure);
        QCOMPARE(itemRows(db(), estimate), before);
    }

    // The boxes show a line's figures as the costing list does; a box left as shown keeps the
    // exact figure, and Update without a change writes nothing, the pack split included.
    void boxesShowTheListsFormats_data()
    {
        QTest::addColumn<QString>("assignments");   // the line 3 made for the row
        QTest::addColumn<QStringList>("shown");     // box=text
        QTest::newRow("whole figures") << "FIT = 0.33, DISC = 40, ACTUALTRADE = 6.578, ACTUALCOST = 3.9468"
                                       << QStringList{"edFit=0.330", "edDisc=40.00", "edPrice=6.578", "edCost=3.947",
                                                      "edQty=1.00"};
        QTest::newRow("more places than shown")
            << "FIT = 0.1234, DISC = 12.345, ACTUALTRADE = 10.0005, ACTUALCOST = 8.7659, QTY = 2.1235"
            << QStringList{"edFit=0.1234", "edDisc=12.35", "edPrice=10.001", "edCost=8.766", "edQty=2.1235"};
    }
    void boxesShowTheListsFormats()
    {
        QFETCH(QString, assignments);
        QFETCH(QStringList, shown);
        openEstimate(assignments);
        const Rows expected = itemRows(db(), estimate);
        QStringList boxes;
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(3);
        EditorFixture::withModal([&] { QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     for (const QString& box : shown) {
                                         const QString name = box.section('=', 0, 0);
                                         boxes << name + "=" + dialog->findChild<QLineEdit*>(name)->text();
                                     }
                                     play(dialog, "Enter");
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QCOMPARE(boxes, shown);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
        const QStringList diff = Pricing::differences(expected, itemRows(db(), estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // Previous onto a text line: the boxes show the text line's own (empty) figures and supplier,
    // not those of the line before, and none of them can be edited.
    void previousOntoATextLineShowsItsOwn()
    {
        openEstimate();
        QStringList texts;
        QStringList enabled;
        int supplier = 0;
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(3);
        EditorFixture::withModal([&] { QTest::keyClick(w->GridItem, Qt::Key_Return); },
                                 [&](QWidget* dialog) {
                                     QVERIFY(TestSupport::activate(dialog));
                                     play(dialog, "Up");
                                     for (const char* name : {"edQty", "edFit", "edPrice", "edDisc", "edCost", "edBillQty"}) {
                                         auto* box = dialog->findChild<QLineEdit*>(name);
                                         texts << box->text();
                                         if (box->isEnabled())
                                             enabled << name;
                                     }
                                     supplier = dialog->findChild<QComboBox*>("edSupplier")->currentIndex();
                                     QTest::keyClick(dialog, Qt::Key_Escape);
                                 });
        QVERIFY(ItemWrite::isTextLine(w->EstimateData->qryItem));
        QCOMPARE(texts, (QStringList{"0.00", "0.000", "0.000", "0.00", "0.000", "0.00"}));
        QCOMPARE(enabled, QStringList());
        QCOMPARE(supplier, -1);
    }

    // A linked value beyond the range of money is refused, as Money's own results are, never
    // wrapped round into another number.
    void linkedValueOutOfRange()
    {
        QVERIFY_THROWS_EXCEPTION(MoneyError, ItemEditMath::linkedDiscount(m("0.0001"), m("99999999999999")));
        QVERIFY_THROWS_EXCEPTION(MoneyError, ItemEditMath::linkedCost(m("99999999999999"), m("-99999")));
        QCOMPARE(ItemEditMath::linkedDiscount(m("3"), m("1")), m("66.6667"));
    }
};

QTEST_MAIN(TestItemEdit)
#include "test_item_edit.moc"
