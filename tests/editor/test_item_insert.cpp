#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemInsert.h"
#include "platform/Dialogs.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmFloatEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QApplication>

using TotalsCheck::exec;
using TotalsCheck::m;
using TotalsCheck::refuseWhen;

// Add Item as the user works it: Enter on a part in the parts grid, the dialog's boxes typed in,
// Alt+A; the line stored with its prices and times, and the totals equal to a full recalculation.
class TestItemInsert : public EstimateWindowTest {
    Q_OBJECT
public:
    TestItemInsert() : EstimateWindowTest(QStringLiteral("II")) {}

private:
    // An estimate with one section (quantity 2, the given time adjustment, net or trade pricing)
    // holding `lines` part lines.
    void openWith(int lines, const char* netTrade = "N", const char* fitAdj = "0")
    {
        estimate = fx->createEstimate({2});
        Pricing::Estimate e(db(), estimate);
        for (int i = 0; i < lines; ++i) {
            Pricing::Item item;
            item.sectionQty = 2;
            item.qty = Money(i + 1);
            item.cost = m("1.5");
            item.trade = item.cost;
            item.fit = m("0.25");
            e.insertItem(item);
        }
        e.recalc();
        exec(db(), QStringLiteral("UPDATE HEADER SET NETTRADE = '%1' WHERE ESTIMATE = '%2'").arg(netTrade, estimate));
        exec(db(),
             QStringLiteral("UPDATE SECTIONMARKUP SET FITADJ = %1 WHERE ESTIMATE = '%2'").arg(fitAdj, estimate));
        db().commit();
        openOnCostingList();
        if (QTest::currentTestFailed())
            return;
        w->edCatalogue->setText("IIX");
        w->edCatalogue->setFocus();
        QTest::keyClick(w->edCatalogue, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w->GridPart->model()->rowCount(), 1);
    }

    // Enter on the part; `fill` types into the dialog and presses its keys. Returns whether the
    // dialog was still open after `fill` (it is then closed by Escape).
    bool addItem(const std::function<void(TfrmItemInsert&)>& fill)
    {
        bool stayedOpen = false;
        const QString shown = EditorFixture::withModal(
            [&] {
                w->GridPart->setFocus();
                QTest::keyClick(w->GridPart, Qt::Key_Return);
            },
            [&](QWidget* modal) {
                auto& dialog = *static_cast<TfrmItemInsert*>(modal);
                QVERIFY(TestSupport::activate(&dialog));
                QTRY_VERIFY(dialog.edQty->hasFocus());
                fill(dialog);
                stayedOpen = dialog.isVisible();
                if (stayedOpen)
                    QTest::keyClick(&dialog, Qt::Key_Escape);
            });
        if (shown != QLatin1String("TfrmItemInsert"))
            qWarning() << "dialog shown:" << shown;
        return stayedOpen;
    }

    static void type(QLineEdit* box, const QString& text)
    {
        DialogDriver::type(box, text);
        QCOMPARE(box->text(), text);
    }

    // An estimate without lines building the assembly "Board kit" (four of it), still empty.
    void startBuild()
    {
        exec(db(), "DELETE FROM ASSDETAIL WHERE ASSID = 902");
        db().commit();
        openWith(0);
        w->AssemblyBuildMode = true;
        w->BuildAssemblyID = 902;
        w->BuildAssemblyQty = Money(4);
        w->BuildAssemblyName = "Board kit";
    }

    void prepareDatabase(Connection& c) override
    {
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, TOM, MATTYPE, LABTYPE, FIT1, FIT2, FIT3) "
                "VALUES ('II1', 'IIX1', 'Socket outlet', 10, 20, 'E', 2, 1, 0.5, 0.75, 1)");
        exec(c, "INSERT INTO SUPPLIER (ID, NAME) VALUES (71, 'North Wholesale')");
        exec(c, "UPDATE PART SET SUP1 = 71, DISC1 = 35, SUP2 = 999, DISC2 = 5 WHERE UN = 'II1'");
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (902, 'Board kit')");
        refuseWhen(c, "TEST_REFUSE_ITEM", "FOR ITEM BEFORE INSERT", "NEW.DESCRIPTION = 'REFUSE'", "NEW.QTY = 1 / 0");
    }

private slots:
    // The stored line by pricing, section time adjustment and position.
    void addStoresPricedLine_data()
    {
        QTest::addColumn<QString>("netTrade");
        QTest::addColumn<QString>("fitAdj");
        QTest::addColumn<bool>("atCursor");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("disc");
        QTest::addColumn<QString>("fit");
        QTest::newRow("net, appended") << "N" << "0" << false << "8" << "20" << "0.5";
        QTest::newRow("trade, appended") << "T" << "0" << false << "10" << "0" << "0.5";
        QTest::newRow("net, time +10%, appended") << "N" << "10" << false << "8" << "20" << "0.55";
        QTest::newRow("net, at the cursor") << "N" << "0" << true << "8" << "20" << "0.5";
        QTest::newRow("trade, time +10%, at the cursor") << "T" << "10" << true << "10" << "0" << "0.55";
    }
    void addStoresPricedLine()
    {
        QFETCH(QString, netTrade);
        QFETCH(QString, fitAdj);
        QFETCH(bool, atCursor);
        QFETCH(QString, cost);
        QFETCH(QString, disc);
        QFETCH(QString, fit);
        openWith(2, qPrintable(netTrade), qPrintable(fitAdj));
        QCOMPARE(lines(), 2);
        if (atCursor) {
            w->EstimateData->qryItem.setRecNo(1);
            w->EstimateData->InsertAtCursor = true;
        }
        const QStringList before = indexIds();
        const bool open = addItem([&](TfrmItemInsert& d) {
            QCOMPARE(d.edDesc->text(), QString("Socket outlet"));
            QCOMPARE(d.edFit1->text(), QString("0.5"));
            type(d.edQty, "3");
            QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        });
        QVERIFY(!open);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(lines(), 3);
        QVERIFY(!w->EstimateData->InsertAtCursor);
        Query& item = w->EstimateData->qryItem;
        QCOMPARE(item.recNo(), atCursor ? 1 : 2);
        QCOMPARE(item.field("UN").asString(), QString("II1"));
        QCOMPARE(item.field("QTY").asMoney(), Money(3));
        QCOMPARE(item.field("ACTUALTRADE").asMoney(), Money(10));
        QCOMPARE(item.field("ACTUALCOST").asMoney(), m(qPrintable(cost)));
        QCOMPARE(item.field("DISC").asMoney(), m(qPrintable(disc)));
        QCOMPARE(item.field("FIT").asMoney(), m(qPrintable(fit)));
        QCOMPARE(item.field("ORGFIT").asMoney(), m("0.5"));
        QCOMPARE(int(item.field("MATTYPE").asInteger()), 2);
        QCOMPARE(item.field("ITEM_TYPE").asString(), QString("N"));
        QCOMPARE(indexIds(), (QStringList{"1", "2", "3"}));
        QCOMPARE(before.size(), 2);
        checkTotals();
    }

    // A description longer than a line's cannot be typed: the box stops at the column's length.
    void descriptionStopsAtTheLinesLength()
    {
        openWith(2, "N", "0");
        const QString description = QString("Socket outlet ").repeated(8);
        const bool open = addItem([&](TfrmItemInsert& d) {
            d.edDesc->setFocus();
            d.edDesc->selectAll();
            QTest::keyClicks(d.edDesc, description);
            QCOMPARE(d.edDesc->text(), description.left(100));
            QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        });
        QVERIFY(!open);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(w->EstimateData->qryItem.field("DESCRIPTION").asString(), description.left(100));
        checkTotals();
    }

    // The group name and quantity as typed, and the line quantity they give.
    void groupRule_data()
    {
        QTest::addColumn<QString>("billQty");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<bool>("hasBillQty");
        QTest::addColumn<QString>("storedBillQty");
        QTest::addColumn<QString>("storedQty");
        QTest::newRow("no group quantity") << "" << "3" << false << "0" << "3";
        QTest::newRow("group of 2") << "2" << "3" << true << "2" << "6";
        QTest::newRow("group of 0") << "0" << "3" << true << "0" << "3";
        QTest::newRow("group of 1.5") << "1.5" << "2" << true << "1.5" << "3";
        QTest::newRow("group of .5") << ".5" << "3" << true << "0.5" << "1.5";
    }
    void groupRule()
    {
        QFETCH(QString, billQty);
        QFETCH(QString, qty);
        QFETCH(bool, hasBillQty);
        QFETCH(QString, storedBillQty);
        QFETCH(QString, storedQty);
        const TfrmItemInsert::Group g = TfrmItemInsert::groupRule("Bill 1", billQty, m(qPrintable(qty)));
        QCOMPARE(g.billName, QString("Bill 1"));
        QCOMPARE(g.hasBillQty, hasBillQty);
        if (hasBillQty)
            QCOMPARE(g.billQty, m(qPrintable(storedBillQty)));
        QCOMPARE(g.qty, m(qPrintable(storedQty)));
    }

    // Through the dialog: the group is stored and offered again by the next Add.
    void groupRemembered()
    {
        openWith(0);
        QCOMPARE(lines(), 0);
        addItem([&](TfrmItemInsert& d) {
            QCOMPARE(d.edBillName->text(), QString());
            QCOMPARE(d.edBillQty->text(), QString("1"));
            type(d.edQty, "3");
            type(d.edBillName, "Bill 7");
            type(d.edBillQty, "2");
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QCOMPARE(lines(), 1);
        Query& item = w->EstimateData->qryItem;
        QCOMPARE(item.field("BILLNAME").asString(), QString("Bill 7"));
        QCOMPARE(item.field("BILLQTY").asMoney(), Money(2));
        QCOMPARE(item.field("QTY").asMoney(), Money(6));
        checkTotals();
        // At the cursor on an empty list appends.
        w->EstimateData->InsertAtCursor = true;
        addItem([&](TfrmItemInsert& d) {
            QCOMPARE(d.edBillName->text(), QString("Bill 7"));
            QCOMPARE(d.edBillQty->text(), QString("2"));
            type(d.edBillQty, "");
            QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        });
        QCOMPARE(lines(), 2);
        QVERIFY(item.field("BILLQTY").isNull());
        QCOMPARE(item.field("QTY").asMoney(), Money(1));
        checkTotals();
    }

    // The suppliers offered, one picked; Time 3 picked as the time; the times written back to the part.
    void supplierAlternateTimeAndUpdate()
    {
        openWith(0);
        addItem([&](TfrmItemInsert& d) {
            QCOMPARE(d.radiogroupSupplier->buttons().size(), 11);
            QCOMPARE(d.radiogroupSupplier->button(0)->text(), QString("20%  Default Estimating Discount"));
            QCOMPARE(d.radiogroupSupplier->button(1)->text(), QString("35%  North Wholesale"));
            QCOMPARE(d.radiogroupSupplier->button(2)->text(), QString("5%  "));
            QCOMPARE(d.radiogroupSupplier->checkedId(), -1);
            QCOMPARE(d.update->checkedId(), int(TfrmItemInsert::No));
            QTest::mouseClick(d.radiogroupSupplier->button(1), Qt::LeftButton);
            QCOMPARE(d.edDisc->text(), QString("35"));
            d.Alternate->button(1)->setFocus();
            QTest::keyClick(d.Alternate->button(1), Qt::Key_Space);
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
            QCOMPARE(d.edFit2->text(), QString("0.75"));
            QCOMPARE(d.edFit1->text(), QString("1"));
            QCOMPARE(d.edFit1->toolTip(), QString("60.00 analogue mins"));
            type(d.edFit2, "0.8");
            d.update->button(TfrmItemInsert::Yes)->setFocus();
            QTest::keyClick(d.update->button(TfrmItemInsert::Yes), Qt::Key_Space);
            QCOMPARE(d.update->checkedId(), int(TfrmItemInsert::Yes));
            // Another user changes the part's other times meanwhile: they stay.
            exec(db(), "UPDATE PART SET COMTIME = 0.7, MAINTTIME = 0.3 WHERE UN = 'II1'");
            db().commit();
            d.edQty->setFocus();
            QTest::keyClick(d.edQty, Qt::Key_Return);
        });
        QCOMPARE(lines(), 1);
        Query& item = w->EstimateData->qryItem;
        QCOMPARE(int(item.field("SUPPLIER").asInteger()), 71);
        QCOMPARE(item.field("DISC").asMoney(), Money(35));
        QCOMPARE(item.field("ACTUALCOST").asMoney(), m("6.5"));
        QCOMPARE(item.field("FIT").asMoney(), Money(1));
        checkTotals();
        Query part(db(), "SELECT FIT1, FIT2, FIT3, COMTIME, MAINTTIME FROM PART WHERE UN = 'II1'");
        part.open();
        QCOMPARE(part.field("FIT1").asMoney(), Money(1));
        QCOMPARE(part.field("FIT2").asMoney(), m("0.8"));
        QCOMPARE(part.field("FIT3").asMoney(), Money(1));
        QCOMPARE(part.field("COMTIME").asMoney(), m("0.7"));
        QCOMPARE(part.field("MAINTTIME").asMoney(), m("0.3"));
        part.close();
        exec(db(), "UPDATE PART SET FIT1 = 0.5, FIT2 = 0.75, COMTIME = 0, MAINTTIME = 0 WHERE UN = 'II1'");
        db().commit();
    }

    // Only an entry picked in a type box counts, standing for the type of its position; the name
    // the box shows at the start is no pick, so the part's own type is stored, also one the list
    // does not hold.
    void typePickStoresItsPosition_data()
    {
        QTest::addColumn<int>("partMatType");
        QTest::addColumn<int>("matDowns");
        QTest::addColumn<int>("labDowns");
        QTest::addColumn<int>("matType");
        QTest::addColumn<int>("labType");
        QTest::newRow("nothing picked") << 2 << 0 << 0 << 2 << 1;
        QTest::newRow("nothing picked, type beyond the list") << 12 << 0 << 0 << 12 << 1;
        QTest::newRow("material type 5 picked") << 2 << 5 << 0 << 5 << 1;
        QTest::newRow("type 1 picked over a type beyond the list") << 12 << 1 << 0 << 1 << 1;
        QTest::newRow("labour type 3 picked") << 2 << 0 << 3 << 2 << 3;
    }
    void typePickStoresItsPosition()
    {
        QFETCH(int, partMatType);
        QFETCH(int, matDowns);
        QFETCH(int, labDowns);
        QFETCH(int, matType);
        QFETCH(int, labType);
        exec(db(), QStringLiteral("UPDATE PART SET MATTYPE = %1 WHERE UN = 'II1'").arg(partMatType));
        db().commit();
        openWith(0);
        addItem([&](TfrmItemInsert& d) {
            for (auto [box, downs] : {std::pair{d.MatType, matDowns}, std::pair{d.LabType, labDowns}}) {
                box->setFocus();
                QTRY_VERIFY(box->hasFocus());
                for (int i = 0; i < downs; ++i)
                    QTest::keyClick(box, Qt::Key_Down);
            }
            QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        });
        exec(db(), "UPDATE PART SET MATTYPE = 2 WHERE UN = 'II1'");
        db().commit();
        QCOMPARE(lines(), 1);
        Query& item = w->EstimateData->qryItem;
        QCOMPARE(int(item.field("MATTYPE").asInteger()), matType);
        QCOMPARE(int(item.field("LABTYPE").asInteger()), labType);
        checkTotals();
    }

    // The hint of a time box, in minutes.
    // Add Item is written in bold, as every item dialog is.
    void boldLikeTheOtherItemDialogs()
    {
        openWith(0);
        bool bold = false;
        addItem([&](TfrmItemInsert& dialog) { bold = dialog.font().bold() && dialog.edQty->font().bold(); });
        QVERIFY(bold);
    }

    void timeHints_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("hint");
        QTest::newRow("half an hour") << "0.5" << "30.00 analogue mins";
        QTest::newRow("two significant digits") << "0.76" << "46.00 analogue mins";
        QTest::newRow("below a minute") << "0.0125" << "0.75 analogue mins";
        QTest::newRow("100 minutes on") << "2" << "1.2E+02 analogue mins";
        QTest::newRow("not a number") << "x" << "";
    }
    void timeHints()
    {
        QFETCH(QString, hours);
        QFETCH(QString, hint);
        QCOMPARE(TfrmItemInsert::timeHint(hours), hint);
    }

    // In assembly build mode the line joins the assembly being built (four assemblies), in the
    // item's transaction. The group rule: the assembly's name unless one is typed; a group
    // quantity of 0 or none replaced by the assemblies' number.
    void buildModeGroupRule_data()
    {
        QTest::addColumn<QString>("billName");
        QTest::addColumn<QString>("billQty");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedBillQty");
        QTest::addColumn<QString>("storedQty");
        QTest::newRow("group quantity 0") << "" << "0" << "Board kit" << "4" << "12";
        QTest::newRow("group quantity 2") << "" << "2" << "Board kit" << "2" << "24";
        QTest::newRow("group name typed") << "Bill 9" << "0" << "Bill 9" << "4" << "12";
        QTest::newRow("no group quantity") << "" << "" << "Board kit" << "4" << "12";
    }
    void buildModeGroupRule()
    {
        QFETCH(QString, billName);
        QFETCH(QString, billQty);
        QFETCH(QString, storedName);
        QFETCH(QString, storedBillQty);
        QFETCH(QString, storedQty);
        startBuild();
        addItem([&](TfrmItemInsert& d) {
            type(d.edQty, "3");
            type(d.edBillName, billName);
            type(d.edBillQty, billQty);
            QTest::keyClick(d.edBillQty, Qt::Key_Return);
        });
        w->AssemblyBuildMode = false;
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(lines(), 1);
        Query& item = w->EstimateData->qryItem;
        QCOMPARE(item.field("BILLNAME").asString(), storedName);
        QCOMPARE(item.field("BILLQTY").asMoney(), m(qPrintable(storedBillQty)));
        QCOMPARE(item.field("QTY").asMoney(), m(qPrintable(storedQty)));
        checkTotals();
        Query detail(db(), "SELECT QTY, UN, FIT FROM ASSDETAIL WHERE ASSID = 902");
        detail.open();
        QVERIFY(!detail.eof());
        QCOMPARE(detail.field("UN").asString(), QString("II1"));
        QCOMPARE(detail.field("QTY").asMoney(), Money(3));
        QCOMPARE(detail.field("FIT").asMoney(), m("0.5"));
        detail.close();
        db().rollback();
    }

    // In build mode the assembly row goes with its item: a refused item takes the row with it; a
    // refused row is told and the item still goes in.
    void buildModeRowFollowsTheItem()
    {
        startBuild();
        w->BuildAssemblyQty = Money(1);
        const auto assembly = [&] {
            Query q(db(), "SELECT QTY FROM ASSDETAIL WHERE ASSID = 902");
            q.open();
            QStringList rows;
            for (; !q.eof(); q.next())
                rows << q.field("QTY").asMoney().toString(0);
            db().rollback();
            return rows;
        };
        const auto add = [&](const QString& qty, const QString& description) {
            return addItem([&](TfrmItemInsert& d) {
                type(d.edQty, qty);
                type(d.edDesc, description);
                QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
            });
        };
        QVERIFY(add("2", "REFUSE"));
        QCOMPARE(lines(), 0);
        QCOMPARE(assembly(), QStringList());
        Dialogs::clearScript();
        QVERIFY(!add("2", "Socket outlet"));
        QVERIFY(!add("3", "Socket outlet"));
        w->AssemblyBuildMode = false;
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Unable to Add Item to New Assembly"});
        QCOMPARE(lines(), 2);
        QCOMPARE(assembly(), QStringList{"2"});
        checkTotals();
    }

    // A refused insert leaves lines, their order and the totals as they were; the dialog stays open.
    void failedAddChangesNothing()
    {
        openWith(2);
        w->EstimateData->qryItem.setRecNo(0);
        w->EstimateData->InsertAtCursor = true;
        const QStringList before = indexIds();
        const bool open = addItem([&](TfrmItemInsert& d) {
            type(d.edDesc, "REFUSE");
            type(d.edBillName, "Kept");
            QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
            QVERIFY2(Dialogs::shownTexts().size() == 1, qPrintable(Dialogs::shownTexts().join(" | ")));
        });
        QVERIFY(open);
        QVERIFY(!w->EstimateData->InsertAtCursor);
        QCOMPARE(w->EstimateData->LastBillName, QString("Kept"));
        QCOMPARE(lines(), 2);
        QCOMPARE(indexIds(), before);
        checkTotals();
    }
};

QTEST_MAIN(TestItemInsert)
#include "test_item_insert.moc"
