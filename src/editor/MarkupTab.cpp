// The Markup tab of the estimate window: the rates, mark-ups and profits of the ten labour and
// ten material types, for the whole estimate or one section, with the totals and a grid of all
// sections. Every change is written by a procedure of the totals data module and read back. Its
// menu serves the Dispersed/Gen Costs, Letter and Reports tabs as well.
#include "editor/TfrmEstimate.h"

#include "data/ConnectionParams.h"
#include "data/DataBinders.h"
#include "data/DbGrid.h"
#include "data/DisplayFormat.h"
#include "data/PrintedFigures.h"
#include "data/SessionState.h"
#include "editor/GridColours.h"
#include "editor/MarkupEdit.h"
#include "editor/ScreenGuards.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmCharts.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/GridLayout.h"
#include "platform/KeyTable.h"
#include "platform/Settings.h"
#include "platform/WaitNotice.h"
#include "shared/EstimateChangeMark.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int MarkupHelpContext = 3;
const QString GridSectionsLayout = QStringLiteral("GridSections");

// The columns of a type row, left to right, and their widths.
enum Column { Description, Hours, Rate, PrimeCost, MarkupPercent, Profit, SellingPrice, GrossProfit, ColumnCount };
constexpr int ColumnWidths[ColumnCount] = {190, 70, 90, 110, 80, 110, 120, 70};

const QList<GridColumn> SectionsColumns{
    {"SECTIONNO", 40, "No"},
    {"SECTIONNAME", 180, "Name"},
    {"TOTALMATCOST", 90, "Item Cost"},
    {"TOTALMATSELL", 90, "Item Sell"},
    {"TOTALFITTIME", 70, "Time"},
    {"TOTALFITCOST", 90, "Time Cost"},
    {"TOTALFITSELL", 90, "Time Sell"},
    {"AVEMARKUP", 60, "Ave%"},
    {"TOTALMATUPLIFT", 90, "Item Uplift"},
    {"TOTALFITUPLIFT", 90, "Time Uplift"},
    {"TOTALMATLABUPLIFT", 90, "Total Uplift"},
    {"TOTALMATLABSELL", 90, "Total Sell"},
    {"GROSSMATLABSELL", 90, "Gross Sell"},
};

const QList<ColumnColour> SectionsColours{
    {"AVEMARKUP", Qt::black, QPalette::ToolTipBase},
    {"TOTALMATLABUPLIFT", Qt::black, QPalette::ToolTipBase},
    {"TOTALMATUPLIFT", Qt::black, QPalette::ToolTipBase},
    {"TOTALFITUPLIFT", Qt::black, QPalette::ToolTipBase},
    {"TOTALMATCOST", GridColours::Green},
    {"TOTALMATSELL", GridColours::Green},
    {"TOTALFITTIME", GridColours::Navy},
    {"TOTALFITCOST", GridColours::Navy},
    {"TOTALFITSELL", GridColours::Navy},
};

// The column colours, and the line of the whole estimate in white on silver.
class SectionsDelegate : public ColumnColourDelegate {
public:
    explicit SectionsDelegate(DbGrid* grid) : ColumnColourDelegate(grid, SectionsColours), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        ColumnColourDelegate::initStyleOption(option, index);
        Query* q = m_grid->query();
        if (!q || !q->active() || index.row() >= q->recordCount())
            return;
        const RowScope row(*q, index.row());
        if (q->field(QStringLiteral("SECTIONNO")).asInteger() != 0)
            return;
        option->backgroundBrush = QColor(0xC0, 0xC0, 0xC0);
        option->palette.setColor(QPalette::Text, Qt::white);
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
    }

private:
    DbGrid* m_grid;
};

// One family of boxes: the box names, the column, the hint, the name messages give a box and the
// procedure that writes a change.
struct BoxFamily {
    const char* namePattern;   // %1: the type
    const char* columnPattern;
    const char* hint;
    const char* figureName;
    Column column;
    void (TDataModuleTotal::*write)(const SectionRef& section, Money value, int type);
};

const BoxFamily LabourRate{"DBEditRate%1", "L%1RATE", "Enter hourly rate ", "labour rate %1", Rate,
                           &TDataModuleTotal::SetLabourRate};
const BoxFamily LabourMarkup{"DBEditLabMarkup%1", "L%1MARKUP", "Enter required markup %", "labour mark-up %1",
                             MarkupPercent, &TDataModuleTotal::SetLabourMarkup};
const BoxFamily LabourProfit{"DBEditLabProfit%1", "L%1UPLIFT", "Enter profit required", "labour profit %1", Profit,
                             &TDataModuleTotal::SetLabourUplift};
const BoxFamily MaterialMarkup{"DBEditMatMarkup%1", "MATMARKUP%1", "Enter required markup %", "material mark-up %1",
                               MarkupPercent, &TDataModuleTotal::SetMaterialMarkup};
const BoxFamily MaterialProfit{"Mat%1ProfitEdit", "MATUPLIFT%1", "Enter profit required", "material profit %1", Profit,
                               &TDataModuleTotal::SetMaterialUplift};

// A row of the tab: a panel whose cells stand in the columns of the type rows.
class MarkupRow {
public:
    MarkupRow(QLayout* parent, const QString& name) : panel(new QWidget)
    {
        panel->setObjectName(name);
        m_layout = new QHBoxLayout(panel);
        m_layout->setContentsMargins(4, 1, 4, 1);
        m_layout->setSpacing(4);
        parent->addWidget(panel);
    }
    // Puts the widget in its column; the columns before it that hold nothing stay empty.
    template <class W>
    W* put(Column column, W* widget)
    {
        for (int empty = std::max(m_next, 0); empty < column; ++empty)
            space(empty);
        widget->setFixedWidth(ColumnWidths[column]);
        m_layout->addWidget(widget);
        m_next = column + 1;
        return widget;
    }
    QLabel* text(Column column, const QString& caption, Qt::Alignment align = Qt::AlignLeft)
    {
        auto* label = put(column, new QLabel(caption));
        label->setAlignment(align | Qt::AlignVCenter);
        return label;
    }
    // A caption over the columns from `column` through `last`, so that the cells after it stay in
    // their columns.
    QLabel* caption(Column column, Column last, const QString& caption)
    {
        QLabel* label = text(column, caption);
        int width = 0;
        for (int c = column; c <= last; ++c)
            width += ColumnWidths[c] + (c > column ? m_layout->spacing() : 0);
        label->setFixedWidth(width);
        m_next = last + 1;
        return label;
    }
    // A figure of the markup row, bound when the totals module exists.
    QLabel* figure(Column column, const QString& field, const QString& hint = QString())
    {
        QLabel* label = text(column, QString(), Qt::AlignRight);
        label->setObjectName(field);
        label->setToolTip(hint);
        new LabelBinder(label, nullptr, field);
        return label;
    }
    void finish() { m_layout->addStretch(); }

    QWidget* panel;

private:
    void space(int column) { m_layout->addSpacing(ColumnWidths[column] + m_layout->spacing()); }
    QHBoxLayout* m_layout;
    int m_next = 0;
};

// The sub totals' profit as the tab shows it: the selling price shown less the prime cost shown,
// so that what the row shows adds up, as the Markup reports print it (docs/pricing-model.md §15).
class ShownProfitBinder : public FieldBinder {
public:
    explicit ShownProfitBinder(QLabel* label) : FieldBinder(label, nullptr, QStringLiteral("TOTALUPLIFT")), m_label(label) {}

protected:
    void load() override
    {
        if (!field()) {
            m_label->clear();
            return;
        }
        const auto shown = [this](const char* column) {
            return PrintedFigures::cents(query()->field(QString::fromLatin1(column)).asMoney());
        };
        m_label->setText(formatNumber(shown("TOTALSELL") - shown("TOTALCOST"), MoneyFormat));
    }

private:
    QLabel* m_label;
};

int currentSectionOf(const Query& q)
{
    return q.active() && !q.isEmpty() ? static_cast<int>(q.field(QStringLiteral("SECTIONNO")).asInteger()) : 0;
}

} // namespace

TfrmEstimate::Tab TfrmEstimate::createMarkupTab()
{
    QMenu* edit = newMenu(QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("&Project Notes"), QStringLiteral("Ctrl+H"), &TfrmEstimate::HeaderForm1Click);
    MarkupMenu = {fileMenu(true, false, &TfrmEstimate::Close1Click), edit};

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsMarkup"));
    MarkupScrollBox = new QScrollArea;
    MarkupScrollBox->setObjectName(QStringLiteral("MarkupScrollBox"));
    MarkupScrollBox->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setSpacing(0);

    MarkupRow title(rows, QStringLiteral("plTitle"));
    const char* captions[] = {"Description", "Hours", "Rate", "Prime Costs", "M'up %", "Profit", "Selling Price", "G.P.%"};
    for (int c = 0; c < ColumnCount; ++c)
        title.text(Column(c), QString::fromLatin1(captions[c]), c == Description ? Qt::AlignLeft : Qt::AlignRight)
            ->setStyleSheet(QStringLiteral("font-weight: bold"));
    title.finish();

    const auto box = [this](MarkupRow& row, const BoxFamily& family, int n) {
        QString name = QString::fromLatin1(family.namePattern).arg(n);
        if (&family == &LabourMarkup && n == 1)
            name = QStringLiteral("DBEditLabourMarkup");
        auto* edit = new MarkupEdit(name, QString::fromLatin1(family.columnPattern).arg(n));
        edit->setFigureName(QString::fromLatin1(family.figureName).arg(n));
        row.put(family.column, edit);
        edit->setToolTip(QString::fromLatin1(family.hint));
        edit->write = [this, write = family.write, n](const SectionRef& section, Money value) {
            (TotalData->*write)(section, value, n);
        };
        edit->labourRate = &family == &LabourRate;
        MarkupBoxes << edit;
    };
    for (int n = 1; n <= 10; ++n) {
        const QString l = QStringLiteral("L%1").arg(n);
        MarkupRow row(rows, QStringLiteral("plL%1").arg(n));
        row.text(Description, QString())->setObjectName(l + QStringLiteral("DESC"));
        row.figure(Hours, l + QStringLiteral("FIT"));
        box(row, LabourRate, n);
        row.figure(PrimeCost, l + QStringLiteral("COST"));
        box(row, LabourMarkup, n);
        box(row, LabourProfit, n);
        row.figure(SellingPrice, l + QStringLiteral("SELL"));
        row.figure(GrossProfit, QStringLiteral("GPLab%1").arg(n));
        row.finish();
        LabourRows << row.panel;
    }
    for (int n = 1; n <= 10; ++n) {
        MarkupRow row(rows, QStringLiteral("plM%1").arg(n));
        row.text(Description, QString())->setObjectName(QStringLiteral("MATDESC%1").arg(n));
        row.figure(PrimeCost, QStringLiteral("MATCOST%1").arg(n));
        box(row, MaterialMarkup, n);
        box(row, MaterialProfit, n);
        row.figure(SellingPrice, QStringLiteral("MATSELL%1").arg(n));
        row.figure(GrossProfit, QStringLiteral("GPMat%1").arg(n));
        row.finish();
        MaterialRows << row.panel;
    }

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* totals = new QVBoxLayout(Panel2);
    totals->setContentsMargins(0, 6, 0, 6);
    totals->setSpacing(0);
    {
        MarkupRow sub(totals, QStringLiteral("plSubTotals"));
        sub.text(Description, QStringLiteral("Sub Totals"));
        sub.figure(PrimeCost, QStringLiteral("TOTALCOST"));
        sub.figure(MarkupPercent, QStringLiteral("AVEMARKUP"), QStringLiteral("Average markup"));
        QLabel* profit = sub.text(Profit, QString(), Qt::AlignRight);
        profit->setObjectName(QStringLiteral("TOTALUPLIFT"));
        profit->setToolTip(QStringLiteral("Total Uplift"));
        new ShownProfitBinder(profit);
        sub.figure(SellingPrice, QStringLiteral("TOTALSELL"));
        sub.figure(GrossProfit, QStringLiteral("GPTotal"));
        sub.finish();
        MarkupRow dispersed(totals, QStringLiteral("plDispersed"));
        dispersed.caption(Description, Rate, QStringLiteral("Total Dispersed (Hidden) Cost"))
            ->setToolTip(QStringLiteral("Includeds all Preliminary cost applied to all cost types above"));
        dispersed.figure(SellingPrice, QStringLiteral("PRELIM_TOTAL"));
        dispersed.finish();
        MarkupRow additional(totals, QStringLiteral("plAdditional"));
        additional.caption(Description, Rate, QStringLiteral("Total Additional Percentage Overall"));
        DBEditMCD = additional.put(MarkupPercent, new MarkupEdit(QStringLiteral("DBEditMCD"), QStringLiteral("MCD")));
        DBEditMCD->write = [this](const SectionRef&, Money rate) { TotalData->SetMcd(rate); };
        DBEditMCD->setFigureName(QStringLiteral("additional percentage"));
        MarkupBoxes << DBEditMCD;
        additional.figure(SellingPrice, QStringLiteral("MCDCOST"));
        additional.finish();
        MarkupRow psums(totals, QStringLiteral("plPSums"));
        LabelPsums = psums.caption(Description, Rate, QStringLiteral("Non Dispersed Cost"));
        LabelPsums->setObjectName(QStringLiteral("LabelPsums"));
        psums.figure(SellingPrice, QStringLiteral("PSUMS"));
        psums.finish();
    }
    rows->addWidget(Panel2);

    MarkupRow matLab(rows, QStringLiteral("plTotalMatLab"));
    plTotalMatLab = matLab.panel;
    matLab.text(Description, QStringLiteral("Total Mat/Lab"))
        ->setToolTip(QStringLiteral("Includes Prelim Costs applied to Labour/Material Only And % of All Contingencies"));
    matLab.caption(Hours, Profit, QStringLiteral("(inc. proportion of dispersed cost etc)"));
    edTotalSell = matLab.put(SellingPrice, new MarkupEdit(QStringLiteral("edTotalSell"), QStringLiteral("GROSSMATLABSELL")));
    edTotalSell->write = [this](const SectionRef& section, Money sell) {
        TotalData->SetTotalGrossMatLabSell(section, sell);
    };
    edTotalSell->setFigureName(QStringLiteral("total mat/lab selling price"));
    MarkupBoxes << edTotalSell;
    matLab.finish();

    MarkupRow summary(rows, QStringLiteral("plSummary"));
    plSummary = summary.panel;
    summary.text(Description, QStringLiteral("Summary Table"));
    summary.finish();

    GridSections = new DbGrid;
    GridSections->setObjectName(QStringLiteral("GridSections"));
    GridSections->setReadOnly(true);
    GridSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSections->setSelectionMode(QAbstractItemView::SingleSelection);
    GridSections->setColumns(SectionsColumns);
    GridSections->setItemDelegate(new SectionsDelegate(GridSections));
    rows->addWidget(GridSections);
    rows->addStretch();
    MarkupScrollBox->setWidget(content);

    auto* ButtonPanel = new QWidget;
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto* buttons = new QHBoxLayout(ButtonPanel);
    auto* sectionCaption = new QLabel(QStringLiteral("&Section"));
    luSection = new QComboBox;
    luSection->setObjectName(QStringLiteral("luSection"));
    luSection->setMaxVisibleItems(26);
    luSection->setMinimumWidth(250);
    sectionCaption->setBuddy(luSection);
    btnHelpMarkup = new QPushButton(QStringLiteral("Help"));
    btnHelpMarkup->setObjectName(QStringLiteral("btnHelpMarkup"));
    btnCharts = new QPushButton(QStringLiteral("Display Charts"));
    btnCharts->setObjectName(QStringLiteral("btnCharts"));
    buttons->addWidget(sectionCaption);
    buttons->addWidget(luSection);
    buttons->addStretch();
    buttons->addWidget(btnHelpMarkup);
    buttons->addWidget(btnCharts);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MarkupScrollBox, 1);
    layout->addWidget(ButtonPanel);

    for (MarkupEdit* edit : std::as_const(MarkupBoxes)) {
        connect(edit, &MarkupEdit::entered, this, guarded([this](MarkupEdit* b) {
                    b == edTotalSell ? edTotalSellEnter() : DBEditRate1Enter(b);
                }));
        connect(edit, &QLineEdit::returnPressed, this, guarded([this, edit] { MarkupEditKeyPress(edit); }));
        connect(edit, &KelmEdit::OnExit, this, guarded([this, edit] { MarkupEditExit(edit); }));
    }
    connect(luSection, &QComboBox::activated, this, guarded([this] { luSectionCloseUp(); }));
    connect(btnHelpMarkup, &QPushButton::clicked, this, guarded([this] { btnHelpMarkupClick(); }));
    connect(btnCharts, &QPushButton::clicked, this, guarded(command(&TfrmEstimate::btnChartsClick)));

    Tab tab;
    tab.page = page;
    tab.caption = QStringLiteral("Mar&kup");
    tab.enter = &TfrmEstimate::MarkupTabEnter;
    tab.leave = &TfrmEstimate::MarkupTabLeave;
    tab.resize = &TfrmEstimate::MarkupTabResize;
    tab.loadLayout = &TfrmEstimate::MarkupTabLoadLayout;
    tab.saveLayout = &TfrmEstimate::MarkupTabSaveLayout;
    return tab;
}

void TfrmEstimate::MarkupTabLoadLayout()
{
    QList<GridColumn> columns = SectionsColumns;
    LoadGridLayout(Settings(), GridSectionsLayout, columns);
    GridSections->setColumns(columns);
    // The type names are the estimate's own, from its header.
    for (const QString& prefix : {QStringLiteral("L%1DESC"), QStringLiteral("MATDESC%1")})
        for (int n = 1; n <= 10; ++n)
            if (auto* name = findChild<QLabel*>(prefix.arg(n)))
                new LabelBinder(name, &EstimateData->qryHeader, prefix.arg(n));
}

void TfrmEstimate::MarkupTabSaveLayout()
{
    Settings settings;
    SaveGridLayout(settings, GridSectionsLayout, GridSections->columns());
}

void TfrmEstimate::MarkupTabResize()
{
    const int rows = TotalData && TotalData->qryMarkup.active() ? TotalData->qryMarkup.recordCount() : 0;
    GridSections->setFixedHeight(rows * 18 + 36);
}

bool TfrmEstimate::CreateTotalData()
{
    if (TotalData)
        return true;
    auto* data = new TDataModuleTotal(ConnectionParams::fromSession(session()), this);
    if (!data->connected()) {   // the connection's error has been shown
        delete data;
        return false;
    }
    TotalData = data;
    Query* markup = &TotalData->qryMarkup;
    for (QWidget* page : {m_tabs.at(MarkupTab).page, m_tabs.at(PrelimsPSumsTab).page})
        for (FieldBinder* binder : page->findChildren<FieldBinder*>())
            if (!binder->query())
                binder->setQuery(markup);
    for (MarkupEdit* edit : std::as_const(MarkupBoxes))
        edit->setQuery(markup);
    GridSections->setQuery(markup);
    connect(markup, &Query::currentRowChanged, this, guarded([this] { GridSectionsCellClick(); }));
    connect(markup, &Query::rowsReset, this, guarded([this] {
                fillSectionList(luSection, TotalData->qryMarkup);
                GridSectionsCellClick();
            }));
    bindCostsTab();
    return true;
}

void TfrmEstimate::MarkupTabEnter()
{
    setMenus(MarkupMenu);
    if (!connected())
        return;
    const WaitNotice wait(this, RecalculatingText);
    QString recalculated;
    if (LastTabName != QStringLiteral("Reports"))
        EstimateData->ReCalcEstimateAndRefresh(&recalculated);
    if (!CreateTotalData())
        return;
    TotalData->EstimateNo = EstimateData->EstimateNo;
    // Once more on the module's own connection, unless nothing was committed to the estimate since
    // the recalculation just made.
    if (recalculated.isEmpty() || estimateChangeMark(TotalData->dbEstimate, TotalData->EstimateNo) != recalculated)
        TotalData->ReCalcEstimate();
    {
        PaintingLocked locked(this);
        TotalData->OpenMarkup();
        TotalData->OpenPrelims();
        TotalData->OpenPSums();
        luSection->setCurrentIndex(luSection->findData(0));
        luSectionCloseUp();
        MarkupTabResize();
    }
    TotalSellEntryValue = edTotalSell->fieldValue();
    if (PrelimsChanged || PSumsChanged)
        RecalcDispersedCosts();
}

bool TfrmEstimate::MarkupTabLeave()
{
    LastTabName = QStringLiteral("Markup");
    // The charts window shows a Markup tab's figures: it goes when any window leaves that tab.
    if (frmCharts)
        frmCharts->deleteLater();
    // A recalculation that fails keeps its flags and is tried again on the next entry or exit;
    // the user is not held on the tab by it.
    if (TotalData && (PrelimsChanged || PSumsChanged))
        runGuarded([this] { RecalcDispersedCosts(); });
    return true;
}

void TfrmEstimate::ReopenMarkup()
{
    const KeptFocus focus;
    PaintingLocked locked(this);
    Query& q = TotalData->qryMarkup;
    const QVariant shown = q.active() ? q.bookmark() : QVariant();
    // The tab sees the rows once, as they stand after the reopen: the closed list in between would
    // hide every type row, and the focus would leave the box the user is in for one that stays.
    q.disableControls();
    const auto views = qScopeGuard([&q] { q.enableControls(); });
    TotalData->OpenMarkup();
    if (shown.isValid())
        q.gotoBookmark(shown);
}

// ---- the section on show ------------------------------------------------------------------

void TfrmEstimate::luSectionCloseUp()
{
    if (!TotalData || !TotalData->qryMarkup.active())
        return;
    Query& q = TotalData->qryMarkup;
    const int section = luSection->currentData().toInt();
    if (currentSectionOf(q) != section)
        q.locate(QStringLiteral("SECTIONNO"), {section});   // the row's change shows it
    else
        showMarkupSection();
}

void TfrmEstimate::GridSectionsCellClick()
{
    const int section = currentSectionOf(TotalData->qryMarkup);
    const int index = luSection->findData(section);
    if (index != luSection->currentIndex())
        luSection->setCurrentIndex(index);
    showMarkupSection();
}

void TfrmEstimate::showMarkupSection()
{
    const bool wholeEstimate = currentSectionOf(TotalData->qryMarkup) == 0;
    DBEditMCD->setEnabled(wholeEstimate);
    LabelPsums->setText(wholeEstimate ? QStringLiteral("Non Dispersed Cost")
                                      : QStringLiteral("Non Dispersed Cost (Section Specific)"));
    ShowMarkupRows();
}

void TfrmEstimate::ShowMarkupRows()
{
    PaintingLocked locked(this);
    GridSections->setVisible(true);
    plSummary->setVisible(true);
    plTotalMatLab->setVisible(true);
    const Query* q = TotalData ? &TotalData->qryMarkup : nullptr;
    const bool rowShown = q && q->active() && !q->isEmpty();
    const auto above0 = [&](const QString& field) { return rowShown && q->field(field).asMoney() > Money(); };
    for (int n = 1; n <= 10; ++n) {
        LabourRows.at(n - 1)->setVisible(above0(QStringLiteral("L%1FIT").arg(n)));
        MaterialRows.at(n - 1)->setVisible(above0(QStringLiteral("MATCOST%1").arg(n)));
    }
}

// ---- the boxes ----------------------------------------------------------------------------

void TfrmEstimate::DBEditRate1Enter(MarkupEdit* box)
{
    MarkupEntryValue = box->fieldValue();
}

void TfrmEstimate::edTotalSellEnter()
{
    TotalSellEntryValue = edTotalSell->fieldValue();
}

void TfrmEstimate::MarkupEditKeyPress(MarkupEdit* box)
{
    const Money typed = box->figure();
    const Money& entry = box == edTotalSell ? TotalSellEntryValue : MarkupEntryValue;
    if (typed != entry)
        MarkupEditExit(box);
}

void TfrmEstimate::MarkupEditExit(MarkupEdit* box)
{
    if (!TotalData || !TotalData->qryMarkup.active() || TotalData->qryMarkup.isEmpty())
        return;
    // A text that is no number the box can hold is refused, and the box keeps the focus with it.
    const Money typed = box->figure();
    Money& entry = box == edTotalSell ? TotalSellEntryValue : MarkupEntryValue;
    if (typed == entry) {
        box->load();
        return;
    }
    try {
        // The row on show, found by its identity when the value is written.
        box->write(SectionRef::current(TotalData->qryMarkup), typed);
    } catch (const SectionGoneError&) {
        // The rows are read again: the section is no longer among them.
        ReopenMarkup();
        box->load();
        throw;
    } catch (...) {
        // A refused value does not stay in the box: it shows the stored one again (the entry value
        // is still that), and the user may type anew.
        box->load();
        throw;
    }
    ReopenMarkup();
    // What the database made of the value (a rate to two places, a gross sell up to rounding) is
    // what the next change is measured against.
    entry = box->fieldValue();
    if (box->labourRate)
        ShowMarkupRows();
}

// ---- buttons --------------------------------------------------------------------------------

void TfrmEstimate::btnHelpMarkupClick()
{
    showHelpContext(QStringLiteral("Brenvo"), MarkupHelpContext);
}

void TfrmEstimate::btnChartsClick()
{
    if (!frmCharts) {
        // The charts follow the estimate window in front, found through the main window's area
        // (its active sub-window is none while the charts window has the focus).
        QPointer<QMdiArea> area = m_host->mainWindow()->findChild<QMdiArea*>();
        frmCharts = new TfrmCharts(session().sessionUser, session().exportDir, [area]() -> TDataModuleTotal* {
            QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
            auto* window = sub ? qobject_cast<TfrmEstimate*>(sub->widget()) : nullptr;
            return window ? window->TotalData : nullptr;
        }, m_host->mainWindow());
    }
    frmCharts->show();
    frmCharts->raise();
    frmCharts->activateWindow();
    frmCharts->RefreshCharts(TotalData);
}
