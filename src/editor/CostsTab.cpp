// The Dispersed/Gen Costs tab of the estimate window: the estimate's dispersed (hidden) and
// non-dispersed (displayed) costs, added, edited and deleted through their dialogs. Each write of a
// cost commits the totals that follow from it (TDataModuleTotal::WriteCostRow); the tab also marks
// what changed, and the Markup tab's entry or exit, or the window's closing, recalculates once more
// (RecalcDispersedCosts).
#include "editor/TfrmEstimate.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmPSumEdit.h"
#include "editor/TfrmPrelimEdit.h"
#include "platform/Desktop.h"
#include "platform/ErrorHandling.h"
#include "platform/GridLayout.h"
#include "platform/KeyTable.h"
#include "platform/Settings.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int CostsHelpContext = 340;
const QString GridPrelimLayout = QStringLiteral("GridPrelim");
const QString GridPSumLayout = QStringLiteral("GridPSum");

const QList<GridColumn> PrelimColumns{
    {"DESCRIPTION", 280, "Dispersed (Hidden) Cost Description"},
    {"PERCENTAGE", 60, "%"},
    {"COST", 100, "Cost"},
    {"LABMATCOMMAINTALL", 80, "Spread Over"},
    {"SECTIONNO", 70, "Section No"},
    {"SECTIONNAME", 200, "Section Name"},
};

const QList<GridColumn> PSumColumns{
    {"DESCRIPTION", 280, "Non Dispersed (Displayed) Cost Description"},
    {"COST", 100, "Cost"},
    {"SECTIONNO", 70, "Section"},
    {"SECTIONNAME", 200, "Section Name"},
};

DbGrid* costGrid(const char* name, const QString& hint)
{
    auto* grid = new DbGrid;
    grid->setObjectName(QString::fromLatin1(name));
    grid->setToolTip(hint);
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

// Adds a cost (editing null) or edits the list's current one; a dialog that ends with OK marks
// its kind of cost as changed.
template <class Dialog>
void runCostDialog(TfrmEstimate& window, Query* editing, bool& changed)
{
    Dialog dialog(window, editing);
    if (dialog.exec() == QDialog::Accepted)
        changed = true;
}

} // namespace

TfrmEstimate::Tab TfrmEstimate::createPrelimsPSumsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPrelimsPSums"));
    auto* box = new QGroupBox;
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("Splitter3"));
    splitter->setChildrenCollapsible(false);

    const auto pane = [&](DbGrid* grid, const char* barName) {
        auto* widget = new QWidget;
        widget->setMinimumHeight(40);
        auto* bar = new QToolBar;
        bar->setObjectName(QString::fromLatin1(barName));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid, 1);
        layout->addWidget(bar);
        splitter->addWidget(widget);
        return bar;
    };
    GridPrelim = costGrid("GridPrelim",
                          QStringLiteral("Auto incrementing, add detail and arrow down to enter additional amounts"));
    GridPSum = costGrid("GridPSum", QString());
    GridPrelim->setColumns(PrelimColumns);
    GridPSum->setColumns(PSumColumns);
    QToolBar* atbPrelim = pane(GridPrelim, "atbPrelim");
    QToolBar* atbPSum = pane(GridPSum, "atbPSum");

    // The actions act only once the tab has its data.
    const auto action = [this](QToolBar* bar, const QString& text, const char* name, void (TfrmEstimate::*handler)()) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, guarded([this, handler] {
                    if (connected() && TotalData && TotalData->qryPrelim.active())
                        (this->*handler)();
                }));
        return a;
    };
    ActionAddPrelim = action(atbPrelim, QStringLiteral("&Add"), "ActionAddPrelim", &TfrmEstimate::btnPrelimAddClick);
    ActionEditPrelim = action(atbPrelim, QStringLiteral("Ed&it"), "ActionEditPrelim", &TfrmEstimate::btnPrelimEditClick);
    ActionDeletePrelim =
        action(atbPrelim, QStringLiteral("De&lete"), "ActionDeletePrelim", &TfrmEstimate::btnPrelimDeleteClick);
    ActionHelpPrelims =
        action(atbPrelim, QStringLiteral("&Help"), "ActionHelpPrelims", &TfrmEstimate::ActionHelpPrelimsExecute);
    ActionAddPSum = action(atbPSum, QStringLiteral("Add"), "ActionAddPSum", &TfrmEstimate::btnPSumAddClick);
    ActionEditPSum = action(atbPSum, QStringLiteral("Edit"), "ActionEditPSum", &TfrmEstimate::btnPSumEditClick);
    ActionDeletePSum = action(atbPSum, QStringLiteral("Delete"), "ActionDeletePSum", &TfrmEstimate::btnPSumDeleteClick);
    ActionHelpPSums = action(atbPSum, QStringLiteral("&Help"), "ActionHelpPSums", &TfrmEstimate::ActionHelpPSumsExecute);

    // Double-click or Enter on a line edits it (a double-click activates the line as well, so
    // activation alone opens the dialog once).
    for (auto [grid, edit] : {std::pair{GridPrelim, ActionEditPrelim}, std::pair{GridPSum, ActionEditPSum}})
        connect(grid, &QAbstractItemView::activated, edit, &QAction::trigger);

    auto* inner = new QVBoxLayout(box);
    inner->addWidget(splitter);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);

    Tab tab;
    tab.page = page;
    tab.caption = QStringLiteral("&Dispersed/Gen Costs");
    tab.enter = &TfrmEstimate::PrelimsPSumsTabEnter;
    tab.leave = &TfrmEstimate::PrelimsPSumsTabLeave;
    tab.resize = &TfrmEstimate::PrelimsPSumsTabResize;
    tab.keyUp = &TfrmEstimate::PrelimsPSumsTabKeyUp;
    // Its Alt letters are its own: Alt+L deletes a dispersed cost (once the user says so) rather than
    // showing the Letter tab.
    tab.altCommand = &TfrmEstimate::PrelimsPSumsTabAltCommand;
    tab.loadLayout = &TfrmEstimate::PrelimsPSumsTabLoadLayout;
    tab.saveLayout = &TfrmEstimate::PrelimsPSumsTabSaveLayout;
    return tab;
}

void TfrmEstimate::bindCostsTab()
{
    GridPrelim->setQuery(&TotalData->qryPrelim);
    GridPSum->setQuery(&TotalData->qryPSum);
}

void TfrmEstimate::PrelimsPSumsTabLoadLayout()
{
    GridPrelim->loadLayout(GridPrelimLayout, PrelimColumns);
    GridPSum->loadLayout(GridPSumLayout, PSumColumns);
}

void TfrmEstimate::PrelimsPSumsTabSaveLayout()
{
    Settings settings;
    SaveGridLayout(settings, GridPrelimLayout, GridPrelim->columns());
    SaveGridLayout(settings, GridPSumLayout, GridPSum->columns());
}

void TfrmEstimate::PrelimsPSumsTabResize()
{
    auto* splitter = qobject_cast<QSplitter*>(GridPrelim->parentWidget()->parentWidget());
    const int third = height() / 3;
    splitter->setSizes({third, std::max(40, splitter->height() - third)});
}

bool TfrmEstimate::PrelimsPSumsTabKeyUp(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_F2 || key == Qt::Key_F3) {
        (key == Qt::Key_F2 ? GridPrelim : GridPSum)->setFocus();
        return true;
    }
    return false;
}

std::function<void()> TfrmEstimate::PrelimsPSumsTabAltCommand(int letter)
{
    const auto trigger = [](QAction* action) { return [action] { action->trigger(); }; };
    // Alt+L and Alt+M are also the letters of the Letter and Markup tabs: a delete they reach asks
    // first, naming the cost, so that a key pressed on the way to another tab loses nothing.
    const auto deleting = [this, trigger](QAction* action, Query TDataModuleTotal::*list, const char* kind) {
        return KeyTable::askingFirst(
            [this, list, kind] {
                const Query* rows = TotalData ? &(TotalData->*list) : nullptr;
                if (!rows || !rows->active() || rows->isEmpty())
                    return QString();
                return QStringLiteral("Delete the %1 \"%2\"?")
                    .arg(QString::fromLatin1(kind), rows->field(QStringLiteral("DESCRIPTION")).asString());
            },
            trigger(action));
    };
    switch (letter) {
    case Qt::Key_A: return trigger(ActionAddPrelim);
    case Qt::Key_I: return trigger(ActionEditPrelim);
    case Qt::Key_L: return deleting(ActionDeletePrelim, &TDataModuleTotal::qryPrelim, "dispersed (hidden) cost");
    case Qt::Key_S: return trigger(ActionAddPSum);
    case Qt::Key_U: return trigger(ActionEditPSum);
    case Qt::Key_M: return deleting(ActionDeletePSum, &TDataModuleTotal::qryPSum, "non-dispersed (displayed) cost");
    default: return {};
    }
}

void TfrmEstimate::PrelimsPSumsTabEnter()
{
    setMenus(MarkupMenu);
    if (!connected() || !CreateTotalData())
        return;
    TotalData->EstimateNo = EstimateData->EstimateNo;
    PaintingLocked locked(this);
    TotalData->OpenPrelims();
    TotalData->OpenPSums();
    TotalData->OpenMarkup();   // the dialogs' section lists
    PrelimsPSumsTabResize();
}

bool TfrmEstimate::PrelimsPSumsTabLeave()
{
    LastTabName = QStringLiteral("Prelims");
    return true;
}

// ---- the actions ------------------------------------------------------------------------------

void TfrmEstimate::btnPrelimAddClick()
{
    runCostDialog<TfrmPrelimEdit>(*this, nullptr, PrelimsChanged);
}

void TfrmEstimate::btnPrelimEditClick()
{
    if (!TotalData->qryPrelim.isEmpty())
        runCostDialog<TfrmPrelimEdit>(*this, &TotalData->qryPrelim, PrelimsChanged);
}

void TfrmEstimate::btnPSumAddClick()
{
    runCostDialog<TfrmPSumEdit>(*this, nullptr, PSumsChanged);
}

void TfrmEstimate::btnPSumEditClick()
{
    if (!TotalData->qryPSum.isEmpty())
        runCostDialog<TfrmPSumEdit>(*this, &TotalData->qryPSum, PSumsChanged);
}

void TfrmEstimate::btnPrelimDeleteClick()
{
    PrelimsChanged = true;
    deleteCostRow(TotalData->qryPrelim, TotalData->UpdatePrelim);
}

void TfrmEstimate::btnPSumDeleteClick()
{
    PSumsChanged = true;
    deleteCostRow(TotalData->qryPSum, TotalData->UpdatePSum);
}

void TfrmEstimate::deleteCostRow(Query& list, UpdateSql& update)
{
    if (list.isEmpty())
        return;
    // The list shows what the database holds, also after a failed delete.
    const auto reread = [&] {
        &list == &TotalData->qryPrelim ? TotalData->OpenPrelims() : TotalData->OpenPSums();
    };
    try {
        TotalData->WriteCostRow(update, Query::UpdateKind::Delete, TDataModuleTotal::costRowKey(list));
    } catch (...) {
        reread();
        throw;
    }
    reread();
}

void TfrmEstimate::ActionHelpPrelimsExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), CostsHelpContext);
}

void TfrmEstimate::ActionHelpPSumsExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), CostsHelpContext);
}

// ---- the totals -------------------------------------------------------------------------------

void TfrmEstimate::RecalcDispersedCosts()
{
    // A failure raises with both flags still set: the next entry to or exit from the Markup tab
    // tries again.
    TotalData->RecalcDispersedCosts(PrelimsChanged, PSumsChanged);
    PrelimsChanged = PSumsChanged = false;
    ReopenMarkup();
}

void TfrmEstimate::RecalcChangedCosts()
{
    // Once the window is gone nothing else would: the stored totals, which the estimates analysis
    // reads, must not keep a cost that was changed or deleted. A failure is shown and the window
    // still closes (the costs themselves are stored; the next entry to the Markup tab recalculates).
    if (TotalData && (PrelimsChanged || PSumsChanged))
        runGuarded([this] { RecalcDispersedCosts(); });
}
