// What the estimate window shows as the user reads it: every figure of its grids in the one display
// rule of its kind (money, price, quantity, a line's time, hours added up, percentage), and every
// dialog wide enough for its whole caption in the title bar.
#include "EditorFixture.h"
#include "GridFigures.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstAgreedItemPrice.h"
#include "editor/TfrmEstDiscLevel.h"
#include "editor/TfrmEstDiscPref.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemAssNew.h"
#include "editor/TfrmItemNew.h"
#include "editor/TfrmItemText.h"
#include "editor/TfrmPSumEdit.h"
#include "editor/TfrmPrelimEdit.h"
#include "editor/TfrmReplace.h"
#include "editor/TfrmSectionEdit.h"
#include "editor/TfrmSectionFitAdj.h"
#include "editor/TfrmSectionInsert.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

using GridFigures::Kind;
using TotalsCheck::exec;

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// The kind of every column of figures in the window's grids.
const QMap<QString, Kind> Kinds{
    {"GridSection.COST", Kind::Money},          {"GridSection.FITTIME", Kind::Hours},
    {"GridSection.FITADJ", Kind::Percentage},   {"GridSection.TOTALMATCOST", Kind::Money},
    {"GridSection.TOTALFITTIME", Kind::Hours},  {"GridItem.QTY", Kind::Quantity},
    {"GridItem.ACTUALTRADE", Kind::Price},      {"GridItem.DISC", Kind::Percentage},
    {"GridItem.ACTUALCOST", Kind::Price},       {"GridItem.FIT", Kind::Time},
    {"GridItem.TOTALCOST", Kind::Price},        {"GridItem.TOTALFITTIME", Kind::Time},
    {"GridItem.BILLQTY", Kind::Quantity},       {"GridPart.NET2", Kind::Price},
    {"GridPart.PDISC", Kind::Percentage},       {"GridPart.CARTONCOST", Kind::Price},
    {"GridPart.FIT1", Kind::Time},              {"GridAssDetail.QTY", Kind::Quantity},
    {"GridAssDetail.FIT", Kind::Time},          {"GridPrelim.PERCENTAGE", Kind::Percentage},
    {"GridPrelim.COST", Kind::Money},           {"GridPSum.COST", Kind::Money},
    {"GridSections.TOTALMATCOST", Kind::Money}, {"GridSections.TOTALMATSELL", Kind::Money},
    {"GridSections.TOTALFITTIME", Kind::Hours}, {"GridSections.TOTALFITCOST", Kind::Money},
    {"GridSections.TOTALFITSELL", Kind::Money}, {"GridSections.AVEMARKUP", Kind::Percentage},
    {"GridSections.TOTALMATUPLIFT", Kind::Money}, {"GridSections.TOTALFITUPLIFT", Kind::Money},
    {"GridSections.TOTALMATLABUPLIFT", Kind::Money}, {"GridSections.TOTALMATLABSELL", Kind::Money},
    {"GridSections.GROSSMATLABSELL", Kind::Money},
};

}

class TestFiguresAndCaptions : public EstimateWindowTest {
    Q_OBJECT
public:
    TestFiguresAndCaptions() : EstimateWindowTest(QStringLiteral("FC")) {}

private:
    void prepareDatabase(Connection& c) override
    {
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, CARTONCOST, FIT1, TOM, MATTYPE, LABTYPE) "
                "VALUES ('FC1', 'FCX1', 'Gland', 0.98, 32.5, 0.6615, 14.2, 'E', 1, 1)");
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, CARTONCOST, FIT1, TOM, MATTYPE, LABTYPE) "
                "VALUES ('FC2', 'FCX2', 'Clip', 1234.5, 0, 1234.5, 0.25, 'E', 1, 1)");
        exec(c, "INSERT INTO ASS (ID, NAME) VALUES (951, 'Gland kit')");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (951, 'FC1', 2.5, 0.75, 0, 0)");
        exec(c, "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) VALUES (951, 'FC2', 1, 1.125, 0, 0)");
    }

    // Two sections; lines with quarter hours and odd prices; a dispersed cost by percentage and a
    // fixed one, and a fixed sum.
    void prepareTest() override
    {
        Pricing::Estimate e(db(), bench->nextNumber());
        Pricing::Settings s;
        s.labRate.fill(Money(40));
        e.create(s);
        e.addSection(1, 2);
        e.addSection(2, 1);
        for (const auto& [qty, cost, fit] : {std::tuple{"2.5", "1.2345", "2.6425"}, std::tuple{"1", "1234.5", "6.75"}}) {
            Pricing::Item line;
            line.qty = dec(qty);
            line.trade = line.cost = dec(cost);
            line.fit = dec(fit);
            e.insertItem(line);
        }
        e.addPrelim(1, QStringLiteral("M"), dec("2.5"), Money());
        e.addPrelim(0, QStringLiteral("A"), Money(), dec("1234.5"));
        e.addPsum(2, dec("1234.5"));
        e.recalc();
        db().commit();
        estimate = e.number();
        openOnCostingList();
    }

    // The parts found for the code typed, and the assembly's lines.
    void fillSearchGrids()
    {
        w->edCatalogue->setFocus();
        QTest::keyClicks(w->edCatalogue, "FCX");
        w->btnSearchClick();
        QCOMPARE(w->GridPart->model()->rowCount(), 2);
        w->edAssembly->setText(QStringLiteral("Gland"));
        w->btnSearchAssemblyClick();
        QCOMPARE(w->GridAss->model()->rowCount(), 1);
        QCOMPARE(w->GridAssDetail->model()->rowCount(), 2);
    }

    // The narrowest a window can be with its caption whole: the caption in the bold face title bars
    // use, and beside it an icon and three buttons about a line high and wide each, with the
    // spacing between them and the frame's edges, three lines' height more.
    static int captionWidth(const QWidget* window)
    {
        QFont font = QApplication::font();
        font.setBold(true);
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(window->windowTitle()) + 7 * metrics.height();
    }

private slots:
    // Each column of figures shows every cell in its kind's rule, and the figures that came out
    // differently ("2.5", "1234.5", "0.98", "0.6615", "32.5", "14.2") read as their neighbours do;
    // a section's hours (13.3562 beside 0) with three decimals on the Sections and Markup tabs
    // alike.
    void everyGridShowsEachKindOneWay()
    {
        fillSearchGrids();
        w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
        QCOMPARE(w->GridPrelim->model()->rowCount(), 2);
        w->pcEstimate->setCurrentIndex(TfrmEstimate::MarkupTab);
        QCOMPARE(w->GridSections->model()->rowCount(), 3);
        w->pcEstimate->setCurrentIndex(TfrmEstimate::SectionsTab);
        const QList<DbGrid*> grids{w->GridSection, w->GridItem, w->GridPart, w->GridAssDetail, w->GridPrelim, w->GridPSum,
                                   w->GridSections};
        const QStringList wrong = GridFigures::wrongFigures(grids, Kinds);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));

        const struct {
            DbGrid* grid;
            const char* field;
            QStringList shown;
        } expected[] = {
            {w->GridPrelim, "PERCENTAGE", {"2.50", "0.00"}},
            {w->GridPrelim, "COST", {"1,234.50"}},
            {w->GridPSum, "COST", {"1,234.50"}},
            {w->GridPart, "NET2", {"0.980", "1,234.500"}},
            {w->GridPart, "PDISC", {"32.50", "0.00"}},
            {w->GridPart, "CARTONCOST", {"0.662", "1,234.500"}},
            {w->GridPart, "FIT1", {"14.200", "0.250"}},
            {w->GridAssDetail, "QTY", {"2.50", "1.00"}},
            {w->GridAssDetail, "FIT", {"0.750", "1.125"}},
            {w->GridItem, "FIT", {"2.6425", "6.750"}},
            {w->GridSection, "FITTIME", {"13.356", "0.000"}},
            {w->GridSection, "TOTALFITTIME", {"26.712", "0.000"}},
            {w->GridSections, "TOTALFITTIME", {"26.712", "26.712", "0.000"}},
        };
        for (const auto& e : expected) {
            const QStringList shown = GridFigures::columnTexts(e.grid, QString::fromLatin1(e.field));
            for (const QString& text : e.shown)
                QVERIFY2(shown.contains(text), qPrintable(QStringLiteral("%1.%2 shows %3, not %4")
                                                              .arg(e.grid->objectName(), e.field, shown.join(" | "), text)));
        }
    }

    // The estimate window's dialogs open wide enough for their captions; before, the window
    // manager cut "Enter Line Text" and "Add Non Dispersed Cost" in the middle.
    void dialogCaptionsShownWhole()
    {
        w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
        QVERIFY(w->TotalData);
        const std::function<QDialog*()> dialogs[] = {
            [&] { return new TfrmItemText(*w); },
            [&] { return new TfrmPrelimEdit(*w, nullptr); },
            [&] { return new TfrmPrelimEdit(*w, &w->TotalData->qryPrelim); },
            [&] { return new TfrmPSumEdit(*w, nullptr); },
            [&] { return new TfrmPSumEdit(*w, &w->TotalData->qryPSum); },
            [&] { return new TfrmItemNew(*w); },
            [&] { return new TfrmItemAssNew(*w); },
            [&] { return new TfrmReplace(*w); },
            [&] { return new TfrmSectionInsert(*w); },
            [&] { return new TfrmSectionEdit(*w); },
            [&] { return new TfrmSectionFitAdj(*w); },
            [&] { return new TfrmEstDiscLevel(*w); },
            [&] { return new TfrmEstDiscPref(*w); },
            [&] { return new TfrmEstSpecialItemPrice(*w); },
        };
        for (const auto& make : dialogs) {
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            QVERIFY2(dialog->width() >= captionWidth(dialog.get()),
                     qPrintable(QStringLiteral("%1: %2 wide, its caption needs %3")
                                    .arg(dialog->windowTitle()).arg(dialog->width()).arg(captionWidth(dialog.get()))));
        }
    }
};

QTEST_MAIN(TestFiguresAndCaptions)
#include "test_figures_and_captions.moc"
