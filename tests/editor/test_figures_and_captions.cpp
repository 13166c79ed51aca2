// What the estimate window shows as the user reads it: every figure of its grids in the one display
// rule of its kind (money, price, quantity, a line's time, hours added up, percentage), and every
// dialog wide enough for the window manager to draw its whole caption in the title bar (in real
// windows: an X display with a window manager of the test's own).
#include "EditorFixture.h"
#include "EveryDialog.h"
#include "GridFigures.h"
#include "RealDisplay.h"
#include "TestSupport.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "platform/WindowBounds.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

using GridFigures::Kind;
using TotalsCheck::exec;

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// The window's title bar as the window manager drew it: the strip of the screen above its client
// area, as high as the top of its frame; null while the window manager has not framed it yet.
QImage titleBar(const QWidget* window)
{
    const QRect frame = RealDisplay::frameOnScreen(window);
    const QRect client = RealDisplay::clientOnScreen(window);
    if (frame.isNull() || client.top() == frame.top())
        return {};
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(frame.left(), frame.top(), frame.width(),
                                                                           client.top() - frame.top());
}

// Whether `part` stands somewhere in `whole`, at the same height.
bool containsStrip(const QImage& whole, const QImage& part)
{
    if (part.isNull() || part.height() != whole.height())
        return false;
    for (int x = 0; x + part.width() <= whole.width(); ++x)
        if (whole.copy(x, 0, part.width(), part.height()) == part)
            return true;
    return false;
}

// The title bar of `window`, newly shown, as drawn once it is active and nothing changes any more;
// null when that never comes. The window manager need not give a new window the focus, but it
// follows a request to activate it as a pager's.
QImage settledTitleBar(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return {};
    if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }, 1000))
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window->winId())});
    QImage drawn;
    const bool settled = QTest::qWaitFor([&] {
        const QImage before = titleBar(window);
        RealInput::settle(100);
        drawn = titleBar(window);
        return window->isActiveWindow() && drawn == before && !drawn.isNull();
    }, 10000);
    return settled ? drawn : QImage();
}

// Whether the window manager draws the whole title of `window`, newly shown: the middle of its title
// bar, between the icon and the buttons, is found in the title bar of a wider window of that title.
// A title cut short shows an ellipsis there that the whole one never does.
bool titleShownWhole(QWidget* window)
{
    const QImage bar = settledTitleBar(window);
    QDialog wide;
    wide.setWindowTitle(window->windowTitle());
    wide.resize(std::min(window->width() + 400, QGuiApplication::primaryScreen()->availableGeometry().width() - 40), 60);
    wide.show();
    const QImage whole = settledTitleBar(&wide);
    // Generously past the icon and the buttons, and no wider than the wider window's own middle.
    constexpr int Icon = 30, Buttons = 80;
    const int middle = std::min(bar.width(), whole.width() - 40) - Icon - Buttons;
    const int centre = (Icon + bar.width() - Buttons) / 2;
    return !bar.isNull() && !whole.isNull() && middle > 0
        && containsStrip(whole, bar.copy(centre - middle / 2, 0, middle, bar.height()));
}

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
    TestFiguresAndCaptions() : EstimateWindowTest(QStringLiteral("FC")) { qApp->installEventFilter(&m_titleBarRule); }

private:
    WindowRule m_titleBarRule;   // as the program installs it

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

    // Every dialog opens wide enough for the window manager to draw its whole caption; before, it
    // cut "Enter Line Text", "Add Non Dispersed Cost" and "Export Options - Adobe PDF Files (*.pdf)"
    // in the middle.
    void dialogCaptionsShownWhole()
    {
        w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
        QVERIFY(w->TotalData);
        SessionState& session = fx->main().session();
        QStringList cut;
        for (const auto& make : everyDialog(w, session)) {
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            if (!titleShownWhole(dialog.get()))
                cut << QStringLiteral("\"%1\", %2 wide").arg(dialog->windowTitle()).arg(dialog->width());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut in the title bar: ") + cut.join(QStringLiteral("; "))));
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestFiguresAndCaptions)
#include "test_figures_and_captions.moc"
