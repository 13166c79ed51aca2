#include "editor/TfrmCharts.h"

#include "data/DisplayFormat.h"
#include "editor/TDataModuleTotal.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/FormBounds.h"
#include "platform/Settings.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QBuffer>
#include <QScopedValueRollback>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QCloseEvent>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QSaveFile>
#include <QScreen>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

QPointer<TfrmCharts> frmCharts;

namespace {

const QString FormSize = QStringLiteral("FormSize");
const QString BoundsPrefix = QStringLiteral("frmChart");
const QSize DefaultSize(580, 460);

struct PageInfo {
    const char* caption;
    const char* objectName;
    const char* titleSuffix;
    const char* fileSuffix;
};
const PageInfo Pages[TfrmCharts::PageCount] = {
    {"Mat/Time Cost && Uplift %", "DBChartMatLab", " Material / Time Cost & Uplift % Split", " Cost Uplift Split.svg"},
    {"Uplift %", "DBChartUplift", " Uplift % Split", " Uplift Split.svg"},
    {"Cost %", "DBChartCost", " Cost % Split", " Cost Split.svg"},
    {"Estimate Breakdown", "DBChartCostUplift", " Estimate Breakdown", " Breakdown.svg"},
    {"Selected Section", "DBChartCostUpliftSelection", " Selected Section", " Selected Section.svg"},
};

// The bars of both bar charts, in their order: caption, SECTIONMARKUP column, colour. Every colour
// shows on the white plot and in the legend's swatches.
struct BarInfo {
    const char* name;
    const char* column;
    QColor colour;
};
const BarInfo Bars[] = {
    {"Mat Cost", "TOTALMATCOST", Qt::green},         {"Mat Uplift", "TOTALMATUPLIFT", Qt::yellow},
    {"Time Cost", "TOTALFITCOST", Qt::blue},         {"Time Uplift", "TOTALFITUPLIFT", Qt::red},
    {"Dispersed Cost", "PRELIM_TOTAL", Qt::darkCyan}, {"Non-Dispersed Cost", "PSUMS", Qt::gray},
    {"Additional %", "MCDCOST", Qt::magenta},
};

QList<QBarSet*> newBarSets()
{
    QList<QBarSet*> sets;
    for (const BarInfo& bar : Bars) {
        auto* set = new QBarSet(QString::fromLatin1(bar.name));
        set->setColor(bar.colour);
        set->setBorderColor(Qt::black);
        sets << set;
    }
    return sets;
}

// The axis runs from `low` to `high` (taking in 0), marked in money as the Markup tab shows it: at
// the round figures a value axis would choose, each written as money ("1,367.30", not "1367.3").
// An axis across the chart has fewer marks than one up its side: its figures stand side by side.
void setMoneyRange(QCategoryAxis* axis, double low, double high)
{
    QValueAxis nice;
    nice.setRange(std::min(low, 0.0), std::max({high, 0.0, low + 1}));
    nice.setTickCount(axis->orientation() == Qt::Horizontal ? 3 : 5);
    nice.applyNiceNumbers();
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    axis->setStartValue(nice.min());
    const int ticks = std::max(2, nice.tickCount());
    for (int i = 0; i < ticks; ++i) {
        const double value = nice.min() + (nice.max() - nice.min()) * i / (ticks - 1);
        axis->append(formatNumber(value, MoneyFormat), value);
    }
    axis->setRange(nice.min(), nice.max());
}


// Section names along one axis, amounts from `low` to `high` along the other.
void addBarAxes(QChart* chart, QAbstractBarSeries* series, const QStringList& categories, Qt::Alignment categorySide,
                Qt::Alignment valueSide, double low, double high)
{
    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    auto* valueAxis = new QCategoryAxis;
    valueAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->addAxis(categoryAxis, categorySide);
    chart->addAxis(valueAxis, valueSide);
    setMoneyRange(valueAxis, low, high);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
}

// The lowest and highest amounts that bars of these sets reach, stacked or side by side.
std::pair<double, double> barReach(const QList<QBarSet*>& sets, bool stacked)
{
    double low = 0, high = 0;
    const qsizetype count = sets.isEmpty() ? 0 : sets.first()->count();
    for (qsizetype c = 0; c < count; ++c) {
        double below = 0, above = 0;
        for (const QBarSet* set : sets) {
            const double v = set->at(c);
            if (stacked)
                (v < 0 ? below : above) += v;
            else
                below = std::min(below, v), above = std::max(above, v);
        }
        low = std::min(low, below);
        high = std::max(high, above);
    }
    return {low, high};
}

// Above the bars, the grid and the legend.
constexpr qreal MarkZ = 100;

// Slices narrower than this carry no mark of their own: their marks would overlap their
// neighbours'. Every slice stands in the legend with its description and percentage.
constexpr double MinMarkedShare = 0.1;

// A pie on `chart`: the legend entries say what each slice is and, below, its percentage; the
// slices wide enough are marked with the percentage alone.
void addPie(QChart* chart, const QList<TfrmCharts::Slice>& values)
{
    auto* series = new QPieSeries;
    const QList<TfrmCharts::Slice> slices = TfrmCharts::pieSlices(values);
    for (const TfrmCharts::Slice& s : slices)
        series->append(s.label, s.value);
    chart->addSeries(series);
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (int i = 0; i < slices.size(); ++i) {
        QPieSlice* slice = series->slices().at(i);
        slice->setLabel(slices.at(i).percentage);
        slice->setLabelVisible(slice->percentage() >= MinMarkedShare);
        // Description above percentage: on one line the longest would be cut beside a narrow chart.
        const TfrmCharts::Slice& s = slices.at(i);
        markers.at(i)->setLabel(QString(s.label).replace(s.label.size() - s.percentage.size() - 1, 1, QStringLiteral("<br>")));
    }
}

} // namespace

TfrmCharts::TfrmCharts(const QString& sessionUser, const QString& exportDir,
                       std::function<TDataModuleTotal*()> activeTotals, QWidget* parent)
    : QWidget(parent, Qt::Window), m_sessionUser(sessionUser), m_exportDir(exportDir),
      m_activeTotals(std::move(activeTotals))
{
    setObjectName(QStringLiteral("frmCharts"));
    setWindowTitle(QStringLiteral("Charts"));
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    btnPrint = new QToolButton(toolBar);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setText(QStringLiteral("Print"));
    btnSave = new QToolButton(toolBar);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setText(QStringLiteral("Save"));
    toolBar->addWidget(btnPrint);
    toolBar->addWidget(btnSave);
    layout->addWidget(toolBar);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QChartView** views[PageCount] = {&DBChartMatLab, &DBChartUplift, &DBChartCost, &DBChartCostUplift,
                                     &DBChartCostUpliftSelection};
    for (int page = 0; page < PageCount; ++page) {
        auto* chart = new QChart;
        // Beside the chart, in a slightly smaller type, each entry stands whole (the legend may
        // take two fifths of the width); above the chart the entries share one line and are cut.
        chart->legend()->setAlignment(Qt::AlignRight);
        QFont legendFont = chart->legend()->font();
        legendFont.setPointSizeF(legendFont.pointSizeF() * 0.9);
        chart->legend()->setFont(legendFont);
        auto* view = new QChartView(chart, PageControl1);
        view->setObjectName(QString::fromLatin1(Pages[page].objectName));
        view->setRenderHint(QPainter::Antialiasing);
        *views[page] = view;
        PageControl1->addTab(view, QString::fromLatin1(Pages[page].caption));
    }
    layout->addWidget(PageControl1);
    connect(chart(SelectedSectionPage), &QChart::plotAreaChanged, this, [this] { placeBarMarks(); });

    m_barsRefresh = new QTimer(this);
    m_barsRefresh->setSingleShot(true);
    m_barsRefresh->setInterval(0);
    connect(m_barsRefresh, &QTimer::timeout, this, guarded([this] { refreshBars(); }));

    connect(btnPrint, &QToolButton::clicked, this, guarded([this] { btnPrintClick(); }));
    connect(btnSave, &QToolButton::clicked, this, guarded([this] { btnSaveClick(); }));
    FormCreate();
}

TfrmCharts::~TfrmCharts()
{
    // The module's chart queries hold rows for these charts only.
    if (m_totals) {
        m_totals->qryChart.close();
        m_totals->qryChartMatLab.close();
    }
}

void TfrmCharts::FormCreate()
{
    const Settings settings;
    RememberedBounds.left = settings.readInteger(FormSize, BoundsPrefix + "Left", 20);
    RememberedBounds.top = settings.readInteger(FormSize, BoundsPrefix + "Top", 20);
    RememberedBounds.right = settings.readInteger(FormSize, BoundsPrefix + "Right", 600);
    RememberedBounds.bottom = settings.readInteger(FormSize, BoundsPrefix + "Bottom", 480);
    PageControl1->setCurrentIndex(qBound(0, settings.readInteger(FormSize, BoundsPrefix + "ActivePage", 0), PageCount - 1));
    clearCharts();
    m_created = true;
}

QChartView* TfrmCharts::chartView(int page) const
{
    return qobject_cast<QChartView*>(PageControl1->widget(page));
}

QChart* TfrmCharts::chart(int page) const { return chartView(page)->chart(); }

// --- placement and settings ---

Bounds TfrmCharts::placement(const Bounds& remembered, const QRect& workArea)
{
    return clampToWorkArea(remembered, workArea, DefaultSize);
}

void TfrmCharts::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Placed each time it is shown rather than on every activation, so that a window the user
    // has moved does not jump back when it is activated again. Its title bar and frame stay on the
    // screen too.
    m_placing = true;
    setGeometry(placement(RememberedBounds, roomFor(this)).toGeometry());
    m_placing = false;
    RememberedBounds = Bounds::fromGeometry(geometry());
}

void TfrmCharts::FormActivate()
{
    // Coming back from the box that showed a failed refresh is not a new look at the charts:
    // refreshing again would only show the same error again.
    if (std::exchange(m_skipActivation, false))
        return;
    RefreshCharts(m_activeTotals ? m_activeTotals() : nullptr);
}

void TfrmCharts::FormResize()
{
    if (!m_created || m_placing || !isVisible())
        return;
    RememberedBounds = Bounds::fromGeometry(geometry());
    Settings settings;
    FormBounds::write(settings, BoundsPrefix, geometry());
}

void TfrmCharts::FormCloseQuery()
{
    Settings settings;
    FormBounds::write(settings, BoundsPrefix, geometry());
    settings.writeInteger(FormSize, BoundsPrefix + "ActivePage", PageControl1->currentIndex());
}

void TfrmCharts::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_created)
        runGuarded([this] { FormActivate(); });
}

void TfrmCharts::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TfrmCharts::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_created && !m_placing && isVisible())
        RememberedBounds = Bounds::fromGeometry(geometry());
}

void TfrmCharts::closeEvent(QCloseEvent* event)
{
    runGuarded([this] { FormCloseQuery(); });
    event->accept();   // hidden only: the window lives until an estimate window frees it
}

// --- the charts ---

QList<TfrmCharts::Slice> TfrmCharts::pieSlices(const QList<Slice>& values)
{
    double total = 0;
    for (const Slice& s : values)
        total += s.value > 0 ? s.value : 0;
    const auto percent = [total](double v) { return QStringLiteral("%1 %").arg(v * 100 / total, 0, 'f', 1); };
    QList<Slice> slices;
    double other = 0;
    for (const Slice& s : values) {
        if (s.value <= 0)
            continue;
        if (s.value * 100 < total)
            other += s.value;
        else
            slices.append({s.label + u' ' + percent(s.value), s.value, percent(s.value)});
    }
    if (other > 0)
        slices.append({QStringLiteral("Other ") + percent(other), other, percent(other)});
    return slices;
}

QString TfrmCharts::proposedFileName(const QString& estimate, int page)
{
    return estimate + QString::fromLatin1(Pages[page].fileSuffix);
}

void TfrmCharts::clearChart(int page)
{
    if (page == SelectedSectionPage) {
        qDeleteAll(m_barMarks);
        m_barMarks.clear();
    }
    QChart* c = chart(page);
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
}

void TfrmCharts::clearCharts()
{
    for (int page = 0; page < PageCount; ++page)
        clearChart(page);
}

void TfrmCharts::setTitles(const QString& estimate)
{
    for (int page = 0; page < PageCount; ++page)
        chart(page)->setTitle(estimate.isEmpty() ? QString() : estimate + QString::fromLatin1(Pages[page].titleSuffix));
}

void TfrmCharts::RefreshCharts(TDataModuleTotal* totals)
{
    m_skipActivation = false;
    m_totals = totals;
    followMarkup(totals);
    clearCharts();
    setTitles(totals ? totals->EstimateNo : QString());
    if (!totals)
        return;
    try {
        totals->RefreshChart(m_sessionUser);
    } catch (...) {
        m_skipActivation = isActiveWindow();
        throw;
    }
    fillPies(*totals);
    fillBars(*totals);
}

void TfrmCharts::fillPies(TDataModuleTotal& totals)
{
    QList<Slice> costs, uplifts, matLab;
    for (totals.qryChart.first(); !totals.qryChart.eof(); totals.qryChart.next()) {
        const QString label = totals.qryChart.field("DESCRIPTION").asString();
        costs.append({label, totals.qryChart.field("COST").asMoney().toDouble()});
        uplifts.append({label, totals.qryChart.field("UPLIFT").asMoney().toDouble()});
    }
    for (totals.qryChartMatLab.first(); !totals.qryChartMatLab.eof(); totals.qryChartMatLab.next())
        matLab.append({totals.qryChartMatLab.field("DESCRIPTION").asString(),
                       totals.qryChartMatLab.field("VAL").asMoney().toDouble()});
    addPie(chart(MatLabPage), matLab);
    addPie(chart(UpliftPage), uplifts);
    addPie(chart(CostPage), costs);
}

void TfrmCharts::followMarkup(TDataModuleTotal* totals)
{
    for (const QMetaObject::Connection& c : std::as_const(m_markupConnections))
        disconnect(c);
    m_markupConnections.clear();
    m_barsRefresh->stop();
    if (!totals)
        return;
    const Query* markup = &totals->qryMarkup;
    const auto later = [this] { m_barsRefresh->start(); };
    m_markupConnections << connect(markup, &Query::currentRowChanged, this, later)
                        << connect(markup, &Query::rowsReset, this, later)
                        << connect(markup, &Query::rowChanged, this, later)
                        << connect(markup, &Query::rowInserted, this, later)
                        << connect(markup, &Query::rowRemoved, this, later);
}

void TfrmCharts::refreshBars()
{
    clearChart(BreakdownPage);
    clearChart(SelectedSectionPage);
    if (m_totals)
        fillBars(*m_totals);
}

void TfrmCharts::fillBars(TDataModuleTotal& totals)
{
    Query& markup = totals.qryMarkup;
    if (!markup.active() || markup.isEmpty())
        return;
    // Read without moving: the current row is the section that the Markup tab shows.
    const auto rowValues = [&](int row, QList<QBarSet*>& sets) {
        const RowScope scope(markup, row);
        for (int i = 0; i < sets.size(); ++i)
            sets[i]->append(markup.field(QString::fromLatin1(Bars[i].column)).asMoney().toDouble());
        return markup.field("SECTIONNAME").asString();
    };

    auto* breakdown = new QHorizontalStackedBarSeries;
    QList<QBarSet*> sets = newBarSets();
    QStringList sections;
    for (int row = 0; row < markup.recordCount(); ++row)
        sections << rowValues(row, sets);
    const auto [low, high] = barReach(sets, true);
    breakdown->append(sets);
    chart(BreakdownPage)->addSeries(breakdown);
    addBarAxes(chart(BreakdownPage), breakdown, sections, Qt::AlignLeft, Qt::AlignBottom, low, high);

    if (markup.recNo() < 0)
        return;
    auto* selected = new QBarSeries;
    QList<QBarSet*> selectedSets = newBarSets();
    const QString section = rowValues(markup.recNo(), selectedSets);
    const auto [lowest, highest] = barReach(selectedSets, false);
    selected->append(selectedSets);
    QChart* selection = chart(SelectedSectionPage);
    selection->addSeries(selected);
    addBarAxes(selection, selected, {section}, Qt::AlignBottom, Qt::AlignLeft, lowest, highest);
    // Each bar is marked with its amount as money, as the Markup tab shows it (the series' own
    // marks would show the raw value), written upwards so that it stands in its own bar's width
    // and over every bar.
    const RowScope scope(markup, markup.recNo());
    for (const BarInfo& bar : Bars) {
        auto* mark = new QGraphicsSimpleTextItem(formatNumber(markup.field(QString::fromLatin1(bar.column)).asMoney(), MoneyFormat),
                                                 selection);
        mark->setRotation(-90);
        mark->setZValue(MarkZ);
        m_barMarks << mark;
    }
    for (QAbstractAxis* axis : selection->axes(Qt::Vertical))
        connect(static_cast<QValueAxis*>(axis), &QValueAxis::rangeChanged, this, [this] { placeBarMarks(); });
    placeBarMarks();
}

void TfrmCharts::placeBarMarks()
{
    QChart* selection = chart(SelectedSectionPage);
    const QList<QAbstractSeries*> series = selection->series();
    auto* bars = series.isEmpty() ? nullptr : qobject_cast<QBarSeries*>(series.first());
    if (!bars)
        return;
    // A mark, written upwards, is as wide as a line is high and as high as its text is long: the
    // axis reaches far enough beyond the bars for each to stand beyond the end of its own.
    constexpr double Gap = 2;
    double longest = 0;
    for (const QGraphicsSimpleTextItem* mark : std::as_const(m_barMarks))
        longest = std::max(longest, mark->boundingRect().width());
    const QList<QBarSet*> sets = bars->barSets();
    if (auto* axis = qobject_cast<QCategoryAxis*>(selection->axes(Qt::Vertical).value(0)); axis && !m_fittingMarks) {
        const QScopedValueRollback fitting(m_fittingMarks, true);
        const double share = (longest + 2 * Gap) / selection->plotArea().height();   // of the axis's length
        double low = axis->min(), high = axis->max();
        for (const QBarSet* set : sets) {
            const double value = set->at(0);
            if (share < 0.5 && value > 0)
                high = std::max(high, (value - share * axis->min()) / (1 - share));
            else if (share < 0.5 && value < 0)
                low = std::min(low, (value - share * axis->max()) / (1 - share));
        }
        if (high > axis->max() || low < axis->min())
            setMoneyRange(axis, low, high);
    }
    // The sets stand side by side across the series' width around the one category (at 0): each
    // mark over the middle of its bar's end, under it for an amount below 0.
    const double width = bars->barWidth();
    for (qsizetype i = 0; i < m_barMarks.size() && i < sets.size(); ++i) {
        const double value = sets[i]->at(0);
        const double x = -width / 2 + (static_cast<double>(i) + 0.5) * width / static_cast<double>(sets.size());
        const QPointF end = selection->mapToPosition(QPointF(x, value), bars);
        QGraphicsSimpleTextItem* mark = m_barMarks[i];
        const QRectF text = mark->boundingRect();
        mark->setPos(end.x() - text.height() / 2, value < 0 ? end.y() + Gap + text.width() : end.y() - Gap);
    }
}

// --- print and save ---

void TfrmCharts::btnPrintClick()
{
    // Without any printer installed the default printer is a PDF writer with nowhere to write.
    const bool noPrinter = m_printer.outputFormat() == QPrinter::PdfFormat && m_printer.outputFileName().isEmpty();
    if (!m_printer.isValid() || noPrinter) {
        Dialogs::error(QStringLiteral("No printer is available to print the chart on."));
        return;
    }
    const QPageLayout::Orientation before = m_printer.pageLayout().orientation();
    m_printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    const bool printed = painter.begin(&m_printer);
    if (printed) {
        chartView(PageControl1->currentIndex())->render(&painter);
        painter.end();
    }
    m_printer.setPageOrientation(before);
    if (!printed)
        Dialogs::error(QStringLiteral("The chart could not be printed on %1.").arg(m_printer.printerName()));
}

QByteArray TfrmCharts::svgOfActivePage() const
{
    QChartView* view = chartView(PageControl1->currentIndex());
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(view->size());
    generator.setViewBox(QRect(QPoint(), view->size()));
    generator.setTitle(view->chart()->title());
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    view->render(&painter);
    painter.end();
    return buffer.data();
}

void TfrmCharts::btnSaveClick()
{
    const QString estimate = m_totals ? m_totals->EstimateNo : QString();
    Dialogs::FileOptions options;
    options.caption = QStringLiteral("Save Chart");
    options.directory = m_exportDir;
    options.fileName = m_exportDir + '/' + proposedFileName(estimate, PageControl1->currentIndex());
    options.filter = QStringLiteral("Scalable vector graphics (*.svg)");
    options.defaultSuffix = QStringLiteral("svg");
    const QString path = Dialogs::saveFile(options);
    if (path.isEmpty())
        return;
    const QByteArray svg = svgOfActivePage();
    QSaveFile file(path);
    if (svg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit())
        Dialogs::error(QStringLiteral("The chart could not be saved to %1.\r%2")
                           .arg(path, svg.isEmpty() ? QStringLiteral("It could not be drawn.") : file.errorString()));
}
