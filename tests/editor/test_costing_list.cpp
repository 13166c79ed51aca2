#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TotalsCheck.h"
#include "TestSupport.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmFloatEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using TotalsCheck::exec;
using TotalsCheck::m;


// The Costing List tab as the user works it: keys, Enter, the assembly insert, delete, copy and
// paste, with the estimate's totals equal to a full recalculation after every write.
class TestCostingList : public QObject {
    Q_OBJECT
    std::unique_ptr<Pricing::Workbench> bench;
    std::unique_ptr<EditorFixture> fx;
    QString estimate;
    TfrmEstimate* w = nullptr;

    void checkTotals()
    {
        const QStringList diff = TotalsCheck::driftFromRecalculation(bench->connection(), estimate);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));
    }

    // An estimate with one section holding these lines (QTY, ACTUALCOST; "T" makes a text line).
    void openWith(const QList<std::pair<const char*, const char*>>& lines)
    {
        estimate = fx->createEstimate({2});
        Pricing::Estimate e(bench->connection(), estimate);
        for (const auto& [qty, cost] : lines) {
            Pricing::Item item;
            item.sectionQty = 2;
            item.qty = m(qty);
            item.cost = QString(cost) == "T" ? Money() : m(cost);
            item.trade = item.cost;
            item.fit = m("0.25");
            item.text = QString(cost) == "T";
            e.insertItem(item);
        }
        e.recalc();
        bench->connection().commit();
        w = fx->open(estimate);
        QVERIFY(w);
        w->pcEstimate->setCurrentIndex(TfrmEstimate::TakeOffTab);
        fx->main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fx->main()));
    }

    int lines() { return w->GridItem->model()->rowCount(); }

private slots:
    void initTestCase()
    {
        setupFirebirdEnvironment();
        TestSupport::scriptDialogs();
        bench = std::make_unique<Pricing::Workbench>(QStringLiteral("CL"));
        Connection& c = bench->connection();
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES "
                "('CL1', 'CLX1', 'Straße cable', 4.5, 10, 'E', 1, 1)");
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES "
                "('CL2', 'CLX2', 'Tray', 2.25, 0, 'M', 2, 1)");
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (901, 'Lighting kit')");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (901, 'CL1', 2, 0.5, 0.1, 0)");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (901, 'CL2', 1.5, 0.25, 0, 0.05)");
        c.commit();
    }
    void cleanupTestCase() { bench.reset(); }
    void init()
    {
        Dialogs::clearScript();
        TestSupport::clearSettings();
        fx = std::make_unique<EditorFixture>(*bench);
    }
    void cleanup()
    {
        fx.reset();
        w = nullptr;
    }

    void redLines_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("red");
        QTest::newRow("costed part") << "1" << "2.5" << "N" << false;
        QTest::newRow("no cost") << "1" << "0" << "N" << true;
        QTest::newRow("no cost, I line") << "1" << "0" << "I" << false;
        QTest::newRow("text line") << "1" << "2.5" << "T" << true;
        QTest::newRow("quantity 0") << "0" << "2.5" << "N" << true;
        QTest::newRow("negative quantity") << "-1" << "2.5" << "N" << true;
    }
    void redLines()
    {
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QString, type);
        QFETCH(bool, red);
        QCOMPARE(TfrmEstimate::isRedLine(Money::parse(qty), Money::parse(cost), type), red);
    }

    // The key table: Alt alone with a letter, function keys with any modifier, per panel.
    void keyTable()
    {
        openWith({{"1", "2"}});
        QCOMPARE(w->windowTitle(), "Estimate: " + estimate + " ~ Section: Section 1");
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_F3, Qt::ControlModifier);
        QVERIFY(w->edCatalogue->hasFocus());
        QTest::keyClicks(w->edCatalogue, "clx");
        QCOMPARE(w->edCatalogue->text(), QString("CLX"));   // upper case, searched as typed
        QCOMPARE(w->GridPart->model()->rowCount(), 2);
        w->EstimateData->qryPart.close();
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_S, Qt::AltModifier | Qt::ControlModifier);
        QVERIFY(!w->EstimateData->qryPart.active());
        QTest::keyClick(w->GridItem, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w->GridPart->model()->rowCount(), 2);
        w->edCatalogue->setFocus();
        QTest::keyClick(w->edCatalogue, Qt::Key_C, Qt::AltModifier);   // no command of the parts panel
        QCOMPARE(w->edCatalogue->text(), QString("CLX"));
        w->btnClearClick();
        QVERIFY(w->edCatalogue->text().isEmpty());
        QTest::keyClick(w->edCatalogue, Qt::Key_F4);
        QVERIFY(w->GridItem->hasFocus());

        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QVERIFY(w->plAssembly->isEnabled());
        QVERIFY(!w->plDatabase->isEnabled());
        QVERIFY(w->edAssembly->hasFocus());
        QTest::keyClick(w->edAssembly, Qt::Key_F5);
        QVERIFY(w->GridAssDetail->hasFocus());
        QTest::keyClick(w->GridAssDetail, Qt::Key_F4, Qt::ShiftModifier);
        QVERIFY(w->GridItem->hasFocus());
        QTest::keyClick(w->GridItem, Qt::Key_F2);
        QVERIFY(w->GridAss->hasFocus());
        w->edQty->setText("4");
        w->edAssembly->setText("x");
        QTest::keyClick(w->GridAss, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(w->edQty->text(), QString("1"));
        QVERIFY(w->edAssembly->text().isEmpty());
        QVERIFY(w->edAssembly->hasFocus());
        QTest::keyClick(w->edAssembly, Qt::Key_I, Qt::AltModifier);
        QVERIFY(w->plDatabase->isEnabled());
        QVERIFY(w->edCatalogue->hasFocus());
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // The search compares letters the database's way on both sides.
    void searchByDescription()
    {
        openWith({});
        w->edDescription->setText(QString::fromUtf8("straße"));
        w->edDescription->setFocus();
        QTest::keyClick(w->edDescription, Qt::Key_S, Qt::AltModifier);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(w->GridPart->model()->rowCount(), 1);
        // The right button empties the box.
        QTest::mouseClick(w->edDescription, Qt::RightButton);
        QVERIFY(w->edDescription->text().isEmpty());
    }

    // Enter released on an assembly inserts it in one go, appended and then at the cursor.
    void assemblyInsertByKeys()
    {
        openWith({{"1", "2"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_A, Qt::AltModifier);
        QVERIFY(w->edAssembly->hasFocus());
        QTest::keyClicks(w->edAssembly, "light");
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(w->GridAss->model()->rowCount(), 1);
        w->edQty->setText("3");
        QTest::keyClick(w->edAssembly, Qt::Key_F2);
        QTest::keyClick(w->GridAss, Qt::Key_Return);
        QCOMPARE(lines(), 4);
        QCOMPARE(w->edQty->text(), QString("1"));
        QCOMPARE(w->EstimateData->qryItem.recNo(), 3);
        checkTotals();

        // At the cursor on the second line: the new lines come before it, and the list returns there.
        w->EstimateData->qryItem.setRecNo(1);
        const qint64 cursor = w->EstimateData->qryItem.field("INDEXID").asInteger();
        w->Insert1Click();
        QTest::keyClick(w->edAssembly, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(lines(), 6);
        QVERIFY(!w->EstimateData->InsertAtCursor);
        QCOMPARE(w->EstimateData->qryItem.recNo(), 1);
        QCOMPARE(w->EstimateData->qryItem.field("INDEXID").asInteger(), cursor);
        QCOMPARE(w->EstimateData->qryItem.field("BILLNAME").asString(), QString("Lighting kit"));
        checkTotals();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    void deleteByKeys()
    {
        openWith({{"1", "2"}, {"2", "T"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        w->EstimateData->qryItem.setRecNo(1);
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(lines(), 2);
        checkTotals();
        w->EstimateData->qryItem.setRecNo(0);
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(lines(), 0);
        checkTotals();
        QTest::keyClick(w->GridItem, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"No part selected!"});
    }

    // Copy takes the selected lines in list order; paste puts them back, Cancel does nothing.
    void copyAndPaste()
    {
        openWith({{"6", "2"}, {"1", "T"}, {"3", "1.5"}});
        w->GridItem->setFocus();
        w->GridItem->clearSelection();
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"No Row(s) Selected for Copy"});
        Dialogs::clearScript();
        auto* selection = w->GridItem->selectionModel();
        selection->select(w->GridItem->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(w->GridItem->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(w->GridItem, Qt::Key_C, Qt::ControlModifier);
        Query q(bench->connection(), "SELECT I.INDEXID FROM CLIPBOARD C JOIN ITEM I ON I.ID_NO = C.ID_NO "
                                     "WHERE C.USERID = :U ORDER BY C.INDEXID");
        q.param("U").setAsString(fx->main().session().sessionUser);
        q.open();
        QList<qint64> copied;
        for (; !q.eof(); q.next())
            copied << q.field("INDEXID").asInteger();
        bench->connection().rollback();
        QCOMPARE(copied.size(), 2);
        QVERIFY(copied[0] < copied[1]);

        Dialogs::queueAnswer(int(Dialogs::Cancel));
        QTest::keyClick(w->GridItem, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(lines(), 3);
        Dialogs::queueAnswer(int(Dialogs::Yes));
        QTest::keyClick(w->GridItem, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(lines(), 5);
        QCOMPARE(w->EstimateData->qryItem.recNo(), 4);
        checkTotals();
    }
};

QTEST_MAIN(TestCostingList)
#include "test_costing_list.moc"
