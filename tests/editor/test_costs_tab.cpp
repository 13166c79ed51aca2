// The Dispersed/Gen Costs tab as the user works it: its keys open the add and edit dialogs, which
// write through the totals module on a real database; a write the database refuses keeps the dialog
// open; the changed-flags bring the totals in line on the Markup tab, and only a recalculation that
// succeeded clears them.
#include "DialogDriver.h"
#include "EditorFixture.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmPSumEdit.h"
#include "editor/TfrmPrelimEdit.h"
#include "platform/Dialogs.h"
#include "shared/TKelmCurrEdit.h"
#include "shell/TfrmMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Pricing;

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

void typeOver(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(edit, text);
}

}

class TestCostsTab : public EstimateWindowTest {
    Q_OBJECT
public:
    TestCostsTab() : EstimateWindowTest(QStringLiteral("CT")) {}

private:
    // Section 1: material 200 and labour 120 (3 hours at 40); section 2: nothing; one dispersed
    // and one non-dispersed cost.
    QString createEstimate()
    {
        Estimate e(db(), bench->nextNumber());
        Pricing::Settings s;
        s.labRate.fill(Money(40));
        s.labMarkup.fill(Money(25));
        s.matMarkup.fill(Money(10));
        e.create(s);
        e.addSection(1, 1);
        e.addSection(2, 1);
        Item line;
        line.qty = Money(2);
        line.trade = line.cost = Money(100);
        line.fit = dec("1.5");
        e.insertItem(line);
        e.addPrelim(1, QStringLiteral("M"), Money(), Money(30));
        e.addPsum(0, dec("99.95"));
        e.recalc();
        db().commit();
        return e.number();
    }

    QVariantList row(const QString& sql)
    {
        Query q(db(), sql);
        q.param("E").setAsString(estimate);
        q.open();
        QVariantList values;
        for (int i = 0; !q.isEmpty() && i < q.fieldCount(); ++i)
            values << q.field(i).value();
        db().rollback();
        return values;
    }

    // Presses the tab's Alt key on a grid; the dialog it opens goes to `handle`.
    QString onDialog(DbGrid* grid, Qt::Key key, const std::function<void(QWidget*)>& handle)
    {
        grid->setFocus();
        const QString shown = EditorFixture::withModal([&] { QTest::keyClick(grid, key, Qt::AltModifier); }, handle);
        activate();
        return shown;
    }

    // Alt+D is also the main window's Database menu: the tab is chosen with the mouse.
    void clickCostsTab()
    {
        QTabBar* bar = w->pcEstimate->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(TfrmEstimate::PrelimsPSumsTab).center());
    }

    void activate() { DialogDriver::activate(&fx->main()); }

    // Alt with the delete letter on the grid, answered Yes: the question names the cost.
    void deleteByKey(DbGrid* grid, Qt::Key key)
    {
        const QString description = grid->query()->field("DESCRIPTION").asString();
        grid->setFocus();
        Dialogs::queueAnswer(int(Dialogs::Yes));
        QTest::keyClick(grid, key, Qt::AltModifier);
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().contains(QStringLiteral("\"%1\"").arg(description)),
                 qPrintable(Dialogs::shownTexts().first()));
        Dialogs::clearScript();
    }

    // Another attachment changes the row and holds it; our writes must not wait for it.
    void holdRow(const QString& sql)
    {
        Query q(db(), sql);
        q.param("E").setAsString(estimate);
        q.execute();
        for (Connection* db : {&w->TotalData->dbEstimate, &w->EstimateData->dbEstimate}) {
            db->setLockTimeoutSeconds(0);
            if (db->inTransaction())   // only reads are open: the next transaction refuses at once
                db->commit();
        }
    }

    void prepareTest() override
    {
        estimate = createEstimate();
        w = fx->open(estimate);
        QVERIFY(w);
        activate();
        clickCostsTab();
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        QCOMPARE(w->GridPrelim->model()->rowCount(), 1);
        QCOMPARE(w->GridPSum->model()->rowCount(), 1);
    }

private slots:
    // A percentage decides the cost (rounded to the two places PRELIM keeps); the spread box takes
    // only the known codes; the Markup tab then brings the totals in line and clears the flag.
    void percentageCostThenTotalsOnTheMarkupTab()
    {
        const QString shown = onDialog(w->GridPrelim, Qt::Key_A, [](QWidget* d) {
            auto* dialog = qobject_cast<TfrmPrelimEdit*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Add Dispersed (Hidden) Cost"));
            QTest::keyClicks(dialog->edDescription, "Scaffold");
            typeOver(dialog->edSpread->lineEdit(), "x");
            QCOMPARE(dialog->edSpread->currentText(), QString("A"));
            typeOver(dialog->edSpread->lineEdit(), "r");
            QCOMPARE(dialog->edSpread->currentText(), QString("R"));
            typeOver(dialog->edSpread->lineEdit(), "l");
            typeOver(dialog->edPercentage, "12.345");
            typeOver(dialog->edCost, "999");
            dialog->edSectionNo->setFocus();
            QTest::keyClick(dialog->edSectionNo, Qt::Key_Down);
            QTest::keyClick(dialog->edDescription, Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(shown, QString("TfrmPrelimEdit"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        // 12.34 % of the labour cost 120.
        QCOMPARE(row("SELECT SECTIONNO, PERCENTAGE, COST, LABMATCOMMAINTALL FROM PRELIM WHERE ESTIMATE = :E "
                     "AND DESCRIPTION = 'Scaffold'"),
                 (QVariantList{1, QVariant::fromValue(dec("12.34")), QVariant::fromValue(dec("14.808")), "L"}));
        QCOMPARE(w->GridPrelim->model()->rowCount(), 2);
        QVERIFY(w->PrelimsChanged && !w->PSumsChanged);

        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QVERIFY(!w->PrelimsChanged && !w->PSumsChanged);
        QCOMPARE(w->TotalData->qryMarkup.field("PRELIM_TOTAL").asMoney(), dec("44.808"));
        checkTotals();
    }

    // The cost stored for a percentage, whatever its sign; a fixed cost with 0 %; a section
    // without the chosen cost refused with the dialog left open as typed.
    void dispersedCostByPercentage_data()
    {
        QTest::addColumn<int>("down");         // rows below " ALL SECTIONS" in the section box
        QTest::addColumn<QString>("spread");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::newRow("10 % of labour 120") << 1 << "L" << "10" << "0" << "12";
        QTest::newRow("-0.5 % of material 200") << 1 << "M" << "-0.5" << "0" << "-1";
        QTest::newRow("0 %: the typed cost") << 0 << "A" << "0" << "75" << "75";
        QTest::newRow("no labour in section 2") << 2 << "L" << "10" << "5" << "";
    }

    void dispersedCostByPercentage()
    {
        QFETCH(int, down);
        QFETCH(QString, spread);
        QFETCH(QString, percentage);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        bool open = false;
        onDialog(w->GridPrelim, Qt::Key_A, [&](QWidget* d) {
            auto* dialog = qobject_cast<TfrmPrelimEdit*>(d);
            QTest::keyClicks(dialog->edDescription, "Hire");
            typeOver(dialog->edSpread->lineEdit(), spread);
            typeOver(dialog->edPercentage, percentage);
            typeOver(dialog->edCost, typed);
            dialog->edSectionNo->setFocus();
            for (int i = 0; i < down; ++i)
                QTest::keyClick(dialog->edSectionNo, Qt::Key_Down);
            QTest::keyClick(dialog->edDescription, Qt::Key_Return);
            open = dialog->isVisible();
            if (open) {
                QCOMPARE(dialog->edPercentage->text(), percentage);
                QCOMPARE(dialog->edCost->text(), typed);
            }
        });
        const QVariantList row = this->row("SELECT COST FROM PRELIM WHERE ESTIMATE = :E AND DESCRIPTION = 'Hire'");
        if (stored.isEmpty()) {
            QVERIFY(open);
            QCOMPARE(Dialogs::shownTexts(),
                     QStringList{"The selected Section(s) contain no Labour cost to spread Input entry over!\r"
                                 "Entry Cancelled."});
            QVERIFY(row.isEmpty());
            QVERIFY(!w->PrelimsChanged);
        } else {
            QVERIFY(!open);
            QCOMPARE(row, QVariantList{QVariant::fromValue(Money::parse(stored))});
            QVERIFY(w->PrelimsChanged);
        }
    }

    // Closing the window while this tab shows, after a cost changed, leaves the stored totals as a
    // full recalculation makes them: the estimates analysis reads them once the window is gone.
    void closingAfterAChangedCostBringsTheTotalsInLine_data()
    {
        QTest::addColumn<Qt::Key>("deleteKey");   // Alt with it on its grid deletes a cost
        QTest::newRow("dispersed deleted") << Qt::Key_L;
        QTest::newRow("non-dispersed deleted") << Qt::Key_M;
    }

    void closingAfterAChangedCostBringsTheTotalsInLine()
    {
        QFETCH(Qt::Key, deleteKey);
        DbGrid* grid = deleteKey == Qt::Key_L ? w->GridPrelim : w->GridPSum;
        deleteByKey(grid, deleteKey);
        QCOMPARE(grid->model()->rowCount(), 0);
        QVERIFY(w->PrelimsChanged || w->PSumsChanged);
        // The delete wrote the totals with it.
        QVERIFY2(fx->recalcDifferences(estimate).isEmpty(), qPrintable(fx->recalcDifferences(estimate).join('\n')));

        QPointer<TfrmEstimate> window(w);
        w->closeWindow();
        QTRY_VERIFY(!window);
        w = nullptr;
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
    }

    // Every cost the dialogs save is committed with the totals that follow from it: they equal a full
    // recalculation at once, before any tab change (the program may end first).
    void everyCostSaveCommitsItsTotals_data()
    {
        QTest::addColumn<bool>("dispersed");
        QTest::addColumn<bool>("adding");
        QTest::newRow("dispersed added") << true << true;
        QTest::newRow("dispersed edited") << true << false;
        QTest::newRow("non-dispersed added") << false << true;
        QTest::newRow("non-dispersed edited") << false << false;
    }

    void everyCostSaveCommitsItsTotals()
    {
        QFETCH(bool, dispersed);
        QFETCH(bool, adding);
        const Qt::Key key = dispersed ? (adding ? Qt::Key_A : Qt::Key_I) : (adding ? Qt::Key_S : Qt::Key_U);
        onDialog(dispersed ? w->GridPrelim : w->GridPSum, key, [](QWidget* d) {
            auto* dialog = static_cast<CostDialog*>(d);
            typeOver(dialog->edDescription, "Skip hire");
            typeOver(dialog->edCost, "432.1");
            QTest::keyClick(dialog->edDescription, Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
        });
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(row(dispersed ? "SELECT COST FROM PRELIM WHERE ESTIMATE = :E AND DESCRIPTION = 'Skip hire'"
                               : "SELECT COST FROM PSUM WHERE ESTIMATE = :E AND DESCRIPTION = 'Skip hire'"),
                 QVariantList{QVariant::fromValue(dec("432.1"))});
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        checkTotals();
    }

    // A colleague changes the cost after this window read the list. An edit from the older read
    // changes only what the user typed and keeps the colleague's change; one that types over what the
    // colleague changed is refused in words, and the dialog shows the row as it is now.
    void editFromAnOlderReadKeepsTheColleaguesChange_data()
    {
        QTest::addColumn<bool>("dispersed");
        QTest::addColumn<bool>("typeCost");
        QTest::newRow("dispersed renamed") << true << false;
        QTest::newRow("dispersed cost typed") << true << true;
        QTest::newRow("non-dispersed renamed") << false << false;
        QTest::newRow("non-dispersed cost typed") << false << true;
    }

    void editFromAnOlderReadKeepsTheColleaguesChange()
    {
        QFETCH(bool, dispersed);
        QFETCH(bool, typeCost);
        const QString table = dispersed ? "PRELIM" : "PSUM";
        {
            Connection colleague(bench->params());
            colleague.connect();
            Query change(colleague, "UPDATE " + table + " SET COST = 4321 WHERE ESTIMATE = :E");
            change.param("E").setAsString(estimate);
            change.execute();
            Query spread(colleague, "EXECUTE PROCEDURE CALC_PRELIM(:E)");
            spread.param("E").setAsString(estimate);
            spread.execute();
            colleague.commit();
        }
        QString costShown;
        bool stayedOpen = false;
        onDialog(dispersed ? w->GridPrelim : w->GridPSum, dispersed ? Qt::Key_I : Qt::Key_U, [&](QWidget* d) {
            auto* dialog = static_cast<CostDialog*>(d);
            QVERIFY(dialog->edCost->text() != "4321");   // the older read
            typeOver(dialog->edDescription, "Renamed");
            if (typeCost)
                typeOver(dialog->edCost, "12.5");
            QTest::keyClick(dialog->edDescription, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
            costShown = dialog->edCost->text();
            if (stayedOpen)
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(stayedOpen, typeCost);
        const QVariantList stored = row("SELECT DESCRIPTION, COST FROM " + table + " WHERE ESTIMATE = :E");
        if (typeCost) {
            QCOMPARE(Dialogs::shownTexts(),
                     QStringList{"The row could not be saved: another user has changed or deleted it since it was "
                                 "read. Refresh the list and make the change again."});
            QCOMPARE(costShown, QString("4321"));
            QVERIFY(stored.first().toString() != "Renamed");
        } else {
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
            QCOMPARE(stored, (QVariantList{"Renamed", QVariant::fromValue(dec("4321"))}));
        }
        checkTotals();
    }

    // A cost with thousands separators is read exactly, in the add and the edit dialog.
    void nonDispersedCostWithThousands()
    {
        QCOMPARE(onDialog(w->GridPSum, Qt::Key_S, [](QWidget* d) {
                     auto* dialog = qobject_cast<TfrmPSumEdit*>(d);
                     QTest::keyClicks(dialog->edDescription, "Crane");
                     typeOver(dialog->edCost, "1,234,567.89");
                     QTest::keyClick(dialog->edCost, Qt::Key_Return);
                 }),
                 QString("TfrmPSumEdit"));
        QCOMPARE(row("SELECT COST FROM PSUM WHERE ESTIMATE = :E AND DESCRIPTION = 'Crane'"),
                 QVariantList{QVariant::fromValue(dec("1234567.89"))});
        QVERIFY(w->PSumsChanged && !w->PrelimsChanged);
        QCOMPARE(w->GridPSum->model()->rowCount(), 2);

        w->PSumsChanged = false;
        QVERIFY(w->TotalData->qryPSum.locate("DESCRIPTION", {"Crane"}));
        onDialog(w->GridPSum, Qt::Key_U, [](QWidget* d) {
            auto* dialog = qobject_cast<TfrmPSumEdit*>(d);
            QCOMPARE(dialog->windowTitle(), QString("Edit Non Dispersed Cost"));
            QCOMPARE(dialog->edCost->text(), QString("1234567.89"));
            typeOver(dialog->edCost, "-2,345,678.9");
            QTest::keyClick(dialog->edCost, Qt::Key_Return);
        });
        QCOMPARE(row("SELECT COST FROM PSUM WHERE ESTIMATE = :E AND DESCRIPTION = 'Crane'"),
                 QVariantList{QVariant::fromValue(dec("-2345678.9"))});
        QVERIFY(w->PSumsChanged);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // Another attachment holds the row: the database refuses the write, the dialog says so and stays
    // open with what was typed, and nothing is marked as changed.
    void refusedWriteKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("dispersed");
        QTest::newRow("dispersed") << true;
        QTest::newRow("non-dispersed") << false;
    }

    void refusedWriteKeepsTheDialogOpen()
    {
        QFETCH(bool, dispersed);
        holdRow(dispersed ? "UPDATE PRELIM SET DESCRIPTION = 'held' WHERE ESTIMATE = :E"
                          : "UPDATE PSUM SET DESCRIPTION = 'held' WHERE ESTIMATE = :E");
        bool stayedOpen = false;
        onDialog(dispersed ? w->GridPrelim : w->GridPSum, dispersed ? Qt::Key_I : Qt::Key_U, [&](QWidget* d) {
            auto* dialog = static_cast<CostDialog*>(d);
            typeOver(dialog->edDescription, "Renamed");
            typeOver(dialog->edCost, "12.5");
            QTest::keyClick(dialog->edDescription, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
            QCOMPARE(dialog->edDescription->text(), QString("Renamed"));
            QCOMPARE(dialog->edCost->text(), QString("12.5"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(stayedOpen);
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
        QVERIFY(!w->PrelimsChanged && !w->PSumsChanged);
        db().rollback();
        QVERIFY(row(dispersed ? "SELECT DESCRIPTION FROM PRELIM WHERE ESTIMATE = :E"
                              : "SELECT DESCRIPTION FROM PSUM WHERE ESTIMATE = :E")
                    .first()
                    .toString() != "Renamed");
    }

    // Delete marks its kind even on an empty list; a recalculation that fails keeps both flags, and
    // the next entry to the Markup tab clears them once it succeeds. A dialog left with Escape marks
    // nothing.
    void flagsClearOnlyAfterASuccessfulRecalculation()
    {
        // F3 and F2 move between the lists; a double-click on a line edits it once.
        w->GridPrelim->setFocus();
        QTest::keyClick(w->GridPrelim, Qt::Key_F3);
        QVERIFY(w->GridPSum->hasFocus());
        QTest::keyClick(w->GridPSum, Qt::Key_F2);
        QVERIFY(w->GridPrelim->hasFocus());
        int dialogs = 0;
        const QPoint line = w->GridPSum->visualRect(w->GridPSum->model()->index(0, 0)).center();
        EditorFixture::withModal([&] {
                                     QTest::mouseClick(w->GridPSum->viewport(), Qt::LeftButton, {}, line);
                                     QTest::mouseDClick(w->GridPSum->viewport(), Qt::LeftButton, {}, line);
                                 },
                                 [&](QWidget* d) {
                                     ++dialogs;
                                     QTest::keyClick(d, Qt::Key_Escape);
                                 });
        QCOMPARE(dialogs, 1);
        QVERIFY(!w->PSumsChanged);
        activate();
        deleteByKey(w->GridPSum, Qt::Key_M);
        QCOMPARE(w->GridPSum->model()->rowCount(), 0);
        QVERIFY(w->PSumsChanged && !w->PrelimsChanged);
        QTest::keyClick(w->GridPSum, Qt::Key_M, Qt::AltModifier);   // the list is empty now: nothing to ask
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QVERIFY(w->PSumsChanged);
        QCOMPARE(onDialog(w->GridPrelim, Qt::Key_A, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }),
                 QString("TfrmPrelimEdit"));
        QVERIFY(!w->PrelimsChanged);
        deleteByKey(w->GridPrelim, Qt::Key_L);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        QCOMPARE(w->GridPrelim->model()->rowCount(), 0);
        QVERIFY(w->PrelimsChanged);
        QCOMPARE(row("SELECT COUNT(*) FROM PRELIM WHERE ESTIMATE = :E"), QVariantList{0});

        // The totals rows are held: entering and leaving the Markup tab fail and keep the flags.
        holdRow("UPDATE SECTIONMARKUP SET SECTIONNAME = SECTIONNAME WHERE ESTIMATE = :E");
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        QVERIFY(!Dialogs::shownTexts().isEmpty());
        QVERIFY(w->PrelimsChanged && w->PSumsChanged);
        Dialogs::clearScript();
        clickCostsTab();
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        QVERIFY(!Dialogs::shownTexts().isEmpty());
        QVERIFY(w->PrelimsChanged && w->PSumsChanged);

        db().rollback();
        Dialogs::clearScript();
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QVERIFY(!w->PrelimsChanged && !w->PSumsChanged);
        QCOMPARE(w->TotalData->qryMarkup.field("PRELIM_TOTAL").asMoney(), Money());
        QCOMPARE(w->TotalData->qryMarkup.field("PSUMS").asMoney(), Money());
        checkTotals();
    }
};

QTEST_MAIN(TestCostsTab)
#include "test_costs_tab.moc"
