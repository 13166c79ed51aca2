#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEditGroup.h"
#include "platform/Dialogs.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmFloatEdit.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using TotalsCheck::createException;
using TotalsCheck::exec;
using TotalsCheck::itemRows;
using TotalsCheck::noteLine;
using TotalsCheck::refuseWhen;
using TotalsCheck::Rows;

// Edit Group on a real estimate through the costing list's command and real keys: after every
// update the running totals equal a full recalculation, the group's lines hold exactly what was
// meant, and no other line moved (the same name in another section or as an assembly, another
// group).
class TestItemEditGroup : public EstimateWindowTest {
    Q_OBJECT
public:
    TestItemEditGroup() : EstimateWindowTest(QStringLiteral("EG")) {}

private:
    // Section 1 (quantity 2, time adjustment 10 %), in list order:
    //   0, 1  bill group "Kit": group quantity 2, QTY 4 and 6, FIT 0.2 and 0.6
    //   2     a text line of the bill group "Kit"
    //   3, 4  assembly group 5, also named "Kit": QTY 3 and 1, FIT 0.5 and 0.25
    //   5     a line of no group
    //   6, 7  bill group "Zero" without time: QTY 1 and 2
    // Section 2: 8 bill group "Kit", 9 assembly group 5 "Kit".
    void openEstimate()
    {
        estimate = fx->createEstimate({2, 1});
        Connection& c = db();
        Pricing::Estimate e(c, estimate);
        QList<Pricing::Item> lines = {Pricing::line(1, 2, "4", "10", "8", "0.2", "0.1", "0", 1, 1),
                                      Pricing::line(1, 2, "6", "4", "3", "0.6", "0", "0.05", 2, 1),
                                      noteLine(),
                                      Pricing::line(1, 2, "3", "2", "1.5", "0.5", "0", "0", 1, 2),
                                      Pricing::line(1, 2, "1", "5", "5", "0.25", "0", "0", 3, 1),
                                      Pricing::line(1, 2, "7", "1", "1", "0.1", "0", "0", 1, 1),
                                      Pricing::line(1, 2, "1", "3", "2", "0", "0", "0", 1, 1),
                                      Pricing::line(1, 2, "2", "3", "2", "0", "0", "0", 2, 1),
                                      Pricing::line(2, 1, "2", "1", "1", "0.5", "0", "0", 1, 1),
                                      Pricing::line(2, 1, "1", "1", "1", "0.5", "0", "0", 1, 1)};
        const QStringList groups = {"BILLNAME = 'Kit', GROUPID = 0, BILLQTY = 2",
                                    "BILLNAME = 'Kit', GROUPID = 0, BILLQTY = 2, DESCRIPTION = 'second'",
                                    "BILLNAME = 'Kit', GROUPID = 0, BILLQTY = 2",
                                    "BILLNAME = 'Kit', GROUPID = 5, BILLQTY = 1",
                                    "BILLNAME = 'Kit', GROUPID = 5, BILLQTY = 1",
                                    "GROUPID = 0, BILLQTY = 1",
                                    "BILLNAME = 'Zero', GROUPID = 0, BILLQTY = 1",
                                    "BILLNAME = 'Zero', GROUPID = 0, BILLQTY = 1",
                                    "BILLNAME = 'Kit', GROUPID = 0, BILLQTY = 2",
                                    "BILLNAME = 'Kit', GROUPID = 5, BILLQTY = 1"};
        for (int i = 0; i < lines.size(); ++i) {
            e.insertItem(lines[i]);
            updateItem(lines[i].indexId, groups.at(i) + ", ORGFIT = FIT");
        }
        exec(c, "UPDATE SECTIONMARKUP SET FITADJ = 10 WHERE ESTIMATE = '" + estimate + "' AND SECTIONNO = 1");
        e.recalc();
        c.commit();
        openOnCostingList();
    }

    // Runs Edit Selected Group on the given line and plays the script in the dialog: "box=text"
    // types over a box, "Enter" and "Escape" press the key. Returns the dialog's class name.
    QString editGroup(int line, const QString& script, bool* openAfter = nullptr)
    {
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(line);
        return EditorFixture::withModal([&] { w->EditSelectedGroup1Click(); }, [&](QWidget* dialog) {
            QVERIFY(TestSupport::activate(dialog));
            for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
                if (step.contains('=')) {
                    auto* box = dialog->findChild<QLineEdit*>(step.section('=', 0, 0));
                    QVERIFY2(box, qPrintable(step));
                    DialogDriver::type(box, step.section('=', 1));
                } else {
                    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                    step == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
                }
            }
            if (openAfter)
                *openAfter = dialog->isVisible();
        });
    }

    // A group quantity of 13 is refused for the line described "second": the update fails after the
    // first line of the group has been written.
    void prepareDatabase(Connection& c) override
    {
        createException(c, "TEST_GROUP_REFUSED", "The test refuses this group.");
        refuseWhen(c, "TEST_REFUSE_GROUP", "FOR ITEM BEFORE UPDATE", "NEW.BILLQTY = 13 AND NEW.DESCRIPTION = 'second'",
                   "EXCEPTION TEST_GROUP_REFUSED");
    }
    void prepareTest() override { openEstimate(); }

private slots:
    void update_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("script");
        // "line COLUMN=value" for every stored value meant to change; every other value must not.
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("bill group quantity keeps the quantity per unit")
            << 0 << "edBillQty=3;Enter"
            << QStringList{"0 BILLQTY=3.0000", "0 QTY=6.0000", "1 BILLQTY=3.0000", "1 QTY=9.0000", "2 BILLQTY=3.0000"};
        QTest::newRow("bill group time in proportion, original time under the adjustment")
            << 1 << "edGroupFit=1.6;Enter"
            << QStringList{"0 FIT=0.4000", "0 ORGFIT=0.3636", "1 FIT=1.2000", "1 ORGFIT=1.0909"};
        QTest::newRow("group time 0")
            << 0 << "edGroupFit=0;Enter" << QStringList{"0 FIT=0.0000", "0 ORGFIT=0.0000", "1 FIT=0.0000", "1 ORGFIT=0.0000"};
        QTest::newRow("time half up at three decimals")
            << 3 << "edGroupFit=0.0015;Enter"
            << QStringList{"3 FIT=0.0010", "3 ORGFIT=0.0009", "4 FIT=0.0010", "4 ORGFIT=0.0009"};
        QTest::newRow("assembly group quantity, the same-named bill group untouched")
            << 4 << "edBillQty=2;Enter"
            << QStringList{"3 BILLQTY=2.0000", "3 QTY=6.0000", "4 BILLQTY=2.0000", "4 QTY=2.0000"};
        QTest::newRow("renamed bill group, the same-named assembly untouched")
            << 0 << "edBillGroup=Rack;Enter" << QStringList{"0 BILLNAME=Rack", "1 BILLNAME=Rack", "2 BILLNAME=Rack"};
        const QString longName = QString("Rack ").repeated(12);   // longer than a group name can be
        QTest::newRow("renamed bill group, the name stops at the column's length")
            << 0 << "edBillGroup=" + longName + ";Enter"
            << QStringList{"0 BILLNAME=" + longName.left(50), "1 BILLNAME=" + longName.left(50), "2 BILLNAME=" + longName.left(50)};
        QTest::newRow("emptied name ungroups the assembly")
            << 3 << "edBillGroup=;Enter" << QStringList{"3 BILLNAME=", "3 GROUPID=0", "4 BILLNAME=", "4 GROUPID=0"};
        QTest::newRow("group quantity 0 is stored as 1")
            << 0 << "edBillQty=0;Enter"
            << QStringList{"0 BILLQTY=1.0000", "0 QTY=2.0000", "1 BILLQTY=1.0000", "1 QTY=3.0000", "2 BILLQTY=1.0000"};
        QTest::newRow("negative group quantity is stored as 1")
            << 1 << "edBillQty=-2;Enter"
            << QStringList{"0 BILLQTY=1.0000", "0 QTY=2.0000", "1 BILLQTY=1.0000", "1 QTY=3.0000", "2 BILLQTY=1.0000"};
        QTest::newRow("old time 0 shares the new time equally")
            << 6 << "edGroupFit=1;Enter" << QStringList{"6 FIT=0.5000", "6 ORGFIT=0.4545", "7 FIT=0.5000", "7 ORGFIT=0.4545"};
        QTest::newRow("Escape changes nothing") << 0 << "edBillQty=5;Escape" << QStringList{};
    }
    void update()
    {
        QFETCH(int, line);
        QFETCH(QString, script);
        QFETCH(QStringList, changes);
        checkUpdate(line, script, changes);
    }

    // A section adjusted by -100 % stores a changed group time; the original times, which no
    // longer follow from the times, stay as stored.
    void groupTimeUnderMinusHundredPercent()
    {
        exec(db(), "UPDATE SECTIONMARKUP SET FITADJ = -100 WHERE ESTIMATE = '" + estimate + "' AND SECTIONNO = 1");
        db().commit();
        checkUpdate(1, "edGroupFit=1.6;Enter", {"0 FIT=0.4000", "1 FIT=1.2000"});
    }

private:
    void checkUpdate(int line, const QString& script, const QStringList& changes)
    {
        Rows expected = itemRows(db(), estimate);
        for (const QString& change : changes)
            expected[change.section('=', 0, 0)] = change.section('=', 1);
        QCOMPARE(editGroup(line, script), QString("TfrmItemEditGroup"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
        const QStringList diff = Pricing::differences(expected, itemRows(db(), estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
        // The list is read again and stands on the line the command was given on.
        QCOMPARE(w->EstimateData->qryItem.recNo(), line);
        QCOMPARE(w->EstimateData->qryItem.field("BILLQTY").asString(), expected.value(QString::number(line) + " BILLQTY"));
    }

private slots:
    // The database refuses the second line of the group after the first was written: nothing of
    // the update stays, the totals are exact, the error is shown and the dialog stays open.
    void failedUpdateChangesNothing()
    {
        const Rows before = itemRows(db(), estimate);
        bool open = false;
        QCOMPARE(editGroup(0, "edBillQty=13;Enter", &open), QString("TfrmItemEditGroup"));
        QVERIFY(open);
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains("refuses this group"), qPrintable(shown.first()));
        QCOMPARE(itemRows(db(), estimate), before);
        checkTotals();
        QCOMPARE(w->EstimateData->qryItem.field("BILLQTY").asString(), QString("2.0000"));
    }

    // A group whose lines lie in two sub-sections of the section changes as a whole, from either.
    void groupAcrossSubSections()
    {
        estimate = fx->createEstimate({1});
        Connection& c = db();
        Pricing::Estimate e(c, estimate);
        e.addSubsection(1, 1, 1);
        e.addSubsection(1, 2, 3);
        exec(c, "UPDATE SECTIONMARKUP SET USESUBSECTIONS = 1 WHERE ESTIMATE = '" + estimate + "' AND SECTIONNO = 1");
        for (int sub : {1, 2}) {
            Pricing::Item item = Pricing::line(1, 1, "4", "10", "8", "0.5", "0", "0", 1, 1);
            item.subsection = sub;
            item.subsectionQty = sub == 1 ? 1 : 3;
            e.insertItem(item);
            exec(c, "UPDATE ITEM SET BILLNAME = 'Floor', GROUPID = 0, BILLQTY = 2, ORGFIT = FIT WHERE ESTIMATE = '" +
                        estimate + "' AND INDEXID = " + QString::number(item.indexId));
        }
        e.recalc();
        c.commit();
        w = fx->open(estimate);
        QVERIFY(w);
        w->pcEstimate->setCurrentIndex(TfrmEstimate::TakeOffTab);
        TDataModuleEstimate& data = *w->EstimateData;
        data.OpenSubSections();
        data.qrySubSection.last();   // sub-section 2
        data.OpenItems();
        QCOMPARE(data.qryItem.recordCount(), 1);
        QVERIFY(TestSupport::activate(&fx->main()));
        Rows expected = itemRows(c, estimate);
        for (const char* line : {"0", "1"}) {
            expected[QString(line) + " BILLQTY"] = "3.0000";
            expected[QString(line) + " QTY"] = "6.0000";
        }
        QCOMPARE(editGroup(0, "edBillQty=3;Enter"), QString("TfrmItemEditGroup"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
        const QStringList diff = Pricing::differences(expected, itemRows(c, estimate));
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
        QCOMPARE(data.qryItem.recordCount(), 1);   // the list is the sub-section's again
        QCOMPARE(data.qryItem.field("SUBSECTIONNO").asInteger(), 2);
    }

    void groupKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<int>("kind");
        QTest::newRow("named, no id: bill group") << "Kit" << 0 << int(TfrmItemEditGroup::Kind::Bill);
        QTest::newRow("named with id: assembly") << "Kit" << 5 << int(TfrmItemEditGroup::Kind::Assembly);
        QTest::newRow("no name: none") << "" << 5 << int(TfrmItemEditGroup::Kind::None);
        QTest::newRow("negative id: none") << "Kit" << -1 << int(TfrmItemEditGroup::Kind::None);
    }
    void groupKinds()
    {
        QFETCH(QString, name);
        QFETCH(int, groupId);
        QFETCH(int, kind);
        QCOMPARE(int(TfrmItemEditGroup::kindOf(name, groupId)), kind);
    }

    // A line without a name but with a group id passes the command's check and is no group: the
    // dialog closes at once and nothing changes.
    void noGroupClosesAtOnce()
    {
        exec(db(), "UPDATE ITEM SET BILLNAME = '', GROUPID = 9 WHERE ESTIMATE = '" + estimate +
                                      "' AND INDEXID = (SELECT MIN(INDEXID) FROM ITEM WHERE ESTIMATE = '" + estimate +
                                      "' AND BILLNAME = 'Zero')");
        db().commit();
        w->EstimateData->OpenItems();
        const Rows before = itemRows(db(), estimate);
        w->EstimateData->qryItem.setRecNo(6);
        w->EditSelectedGroup1Click();   // returns by itself: nothing closes the dialog here
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(itemRows(db(), estimate), before);
    }
};

QTEST_MAIN(TestItemEditGroup)
#include "test_item_edit_group.moc"
