/*
 * Builds the Kits/Assemblies page and routes its commands either to the page's own
 * TDataModuleAssembly or to the window's lookup module. The constructor lays out a search box, a
 * tool bar whose actions call page handlers through toolAction, three read-only grids in a
 * vertical splitter and a part search panel. It also installs the page as event filter on the
 * grids, the box and the window's page control. pageEnter creates the assemblies module and binds
 * the two upper grids to its queries; pageLeave settles pending edits, unbinds and frees it.
 * Because the module can therefore be absent, every handler checks connectedModule or
 * hasCurrentAssembly before touching it.
 */
#include "masterdata/AssembliesKitsPage.h"

#include "data/ConnectionParams.h"
#include "data/DbGrid.h"
#include "data/FigureRange.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "data/UpdateSql.h"
#include "masterdata/MultiLineTabs.h"
#include "masterdata/PageControls.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/TDataModuleAssembly.h"
#include "masterdata/TfrmAssDetail.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Object names and the search caption handed to this page's PartSearchPanel, in the order its
// Names value takes them, so each page's panel gets widgets and actions named for that page.
const PartSearchPanel::Names PanelNames{"Panel10",           "edCatalogueAss",  "edDescriptionAss",
                                        "edDescriptionAss_OR", "dbluManWideAss", "dbluManSubAss",
                                        "rgCatAss",          "Code &No: Search:", "atbDbAssemblyPartSearch", "ActionDbAssemblyPartSearch",
                                        "ActionDbAssemblyPartClear"};

using PageControls::isEnter;

// Every grid on the page is read-only, selects whole rows and cannot be made lower than
// MinimumGridHeight; the hint and columns go unchanged to PageControls::hintedGrid.
DbGrid* grid(QWidget* parent, const char* name, const QString& hint, const QList<GridColumn>& columns)
{
    DbGrid* g = PageControls::hintedGrid(parent, name, hint, columns);
    g->setReadOnly(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setMinimumHeight(AssembliesKitsPage::MinimumGridHeight);
    return g;
}

} // namespace

AssembliesKitsPage::AssembliesKitsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    edAssembly = new QLineEdit(this);
    edAssembly->setObjectName(QStringLiteral("edAssembly"));
    searchRow->addWidget(PageControls::labelFor(QStringLiteral("&Assembly:"), edAssembly));
    searchRow->addWidget(edAssembly, 1);
    layout->addLayout(searchRow);

    atbDbAssembly = new QToolBar(this);
    atbDbAssembly->setObjectName(QStringLiteral("atbDbAssembly"));
    // Each toolAction appends to atbDbAssembly, so the tool bar shows its commands in the order of
    // these calls, with Search alone before the separator.
    ActionDbAssemblySearch = toolAction("ActionDbAssemblySearch", QStringLiteral("Sea&rch"), {}, &AssembliesKitsPage::btnAssSearchClick);
    atbDbAssembly->addSeparator();
    ActionNewAssembly = toolAction("ActionNewAssembly", QStringLiteral("&New"), QStringLiteral("Create new assembly"),
                                  &AssembliesKitsPage::ActionNewAssemblyExecute);
    ActionDbAssemblyCopy = toolAction("ActionDbAssemblyCopy", QStringLiteral("Cop&y"), QStringLiteral("Copy assembly to new name"),
                                     &AssembliesKitsPage::btnAssCopyClick);
    ActionRenameAssembly = toolAction("ActionRenameAssembly", QStringLiteral("R&ename"), QStringLiteral("Rename selected assembly"),
                                     &AssembliesKitsPage::ActionRenameAssemblyExecute);
    ActionDeleteAssembly = toolAction("ActionDeleteAssembly", QStringLiteral("&Del Ass"),
                                     QStringLiteral("Delete entire selected assembly"), &AssembliesKitsPage::ActionDeleteAssemblyExecute);
    ActionDeleteAssemblyItem = toolAction("ActionDeleteAssemblyItem", QStringLiteral("De&l Item"), QStringLiteral("Delete selected assembly item"),
                                         &AssembliesKitsPage::ActionDeleteAssemblyItemExecute);
    ActionEditAssDetail = toolAction("ActionEditAssDetail", QStringLiteral("Ed&it Item"), {}, &AssembliesKitsPage::ActionEditAssDetailExecute);
    // The help action is made by the window for HelpContext and added by hand, after every
    // toolAction, so it is the last button.
    ActionDbAssemblyHelp = form.helpAction("ActionDbAssemblyHelp", QStringLiteral("&Help"), HelpContext, this);
    atbDbAssembly->addAction(ActionDbAssemblyHelp);
    layout->addWidget(atbDbAssembly);

    grids = new QSplitter(Qt::Vertical, this);
    // Together with each grid's minimum height, this keeps a splitter drag from hiding any of the
    // three grids.
    grids->setChildrenCollapsible(false);
    dbGridAss = grid(grids, "dbGridAss", QStringLiteral("F4 to select"), {GridColumn{QStringLiteral("NAME"), 300, QStringLiteral("Assembly Name")}});
    dbGridAssDetail = grid(grids, "dbGridAssDetail", QStringLiteral("F3 to select"),
                           {GridColumn{QStringLiteral("QTY"), 70, QStringLiteral("Qty")},
                            GridColumn{QStringLiteral("DESCRIPTION"), 300, QStringLiteral("Assembly Items")},
                            GridColumn{QStringLiteral("FIT"), 70, QStringLiteral("Time")}});
    dbGridAssParts = grid(grids, "dbGridAssParts", QStringLiteral("F2 to select"), PartSearchPanel::resultColumns());
    // The splitter's indices follow this order (0 assemblies, 1 items, 2 parts), which the stretch
    // factor and PageControl1Resize rely on.
    for (QWidget* g : {static_cast<QWidget*>(dbGridAss), static_cast<QWidget*>(dbGridAssDetail), static_cast<QWidget*>(dbGridAssParts)})
        grids->addWidget(g);
    // The window's size sets the upper two; the parts take what is left.
    grids->setStretchFactor(2, 1);
    // A QSplitter's handle 0 is never shown, so the two visible handles between the grids are 1
    // and 2.
    grids->handle(1)->setObjectName(QStringLiteral("Splitter3"));
    grids->handle(2)->setObjectName(QStringLiteral("Splitter4"));
    layout->addWidget(grids, 1);

    Panel10 = new PartSearchPanel(form, PanelNames, this);
    layout->addWidget(Panel10);

    // Each keystroke in the box reaches edAssemblyChange, which searches only when the session has
    // auto-search on.
    connect(edAssembly, &QLineEdit::textChanged, this, guarded([this] { edAssemblyChange(); }));
    connect(dbGridAssParts, &QAbstractItemView::doubleClicked, this, guarded([this] { dbGridAssPartsDblClick(); }));
    connect(dbGridAssDetail, &QAbstractItemView::doubleClicked, this, guarded([this] { ActionEditAssDetailExecute(); }));
    // Enter adds on the press: a release would follow the closing of the quantity prompt.
    connect(Panel10->edCatalogue, &QLineEdit::returnPressed, this, guarded([this] { dbGridAssPartsDblClick(); }));
    // The filter catches Enter on the parts grid, focus leaving the assemblies grid and resizes of
    // the page control; other keys go on to DatabasePage::eventFilter.
    dbGridAssParts->installEventFilter(this);
    dbGridAss->installEventFilter(this);
    edAssembly->installEventFilter(this);
    form.PageControl1->installEventFilter(this);
    firstFocus = edAssembly;
}

AssembliesKitsPage::~AssembliesKitsPage()
{
    // bind(false) never dereferences AssemblyData, so it also runs when the page was never entered
    // or its module was freed.
    bind(false);
}

QAction* AssembliesKitsPage::toolAction(const char* name, const QString& caption, const QString& hint,
                                        void (AssembliesKitsPage::*handler)())
{
    // The member-function pointer is bound to this page, so each action calls its handler on this
    // instance.
    return PageControls::addCommand(atbDbAssembly, name, caption, [this, handler] { (this->*handler)(); }, hint);
}

// --- page steps ---

void AssembliesKitsPage::pageEnter()
{
    // Set before the lookup check, so it is true even when entering stops early.
    m_form.PartSearchActive = true;
    if (!m_form.ensureLookupData())
        return;
    TDataModuleData& lookup = *m_form.LookupData;
    // The parts grid is pointed at the lookup part query only when it is not already, so
    // re-entering the page keeps the grid as it is.
    if (dbGridAssParts->query() != &lookup.qryPart)
        dbGridAssParts->setQuery(&lookup.qryPart);
    if (!AssemblyData) {
        // A failed connection has been shown; the page stays unbound.
        AssemblyData = std::make_unique<TDataModuleAssembly>(ConnectionParams::fromSession(m_form.session()));
        if (!AssemblyData->dbData.connected()) {
            AssemblyData.reset();
            return;
        }
    }
    bind(true);
    // Without auto-search the assemblies grid stays empty until Search is used.
    if (m_form.session().autoSearchEnabled)
        AssemblyData->SearchAssemblies(edAssembly->text());
    Panel10->openLists();
}

bool AssembliesKitsPage::pageLeave()
{
    m_form.PartSearchActive = false;
    if (!AssemblyData)
        return true;
    // A refusal keeps the page, its module and its bindings exactly as they were, and the leave is
    // cancelled.
    if (!saveOrDiscardPending({&AssemblyData->qryAss, &AssemblyData->qryAssDetail}))
        return false;
    bind(false);
    AssemblyData.reset();
    return true;
}

void AssembliesKitsPage::bind(bool on)
{
    // With on false the conditional picks nullptr without evaluating the module branch.
    dbGridAss->setQuery(on ? &AssemblyData->qryAss : nullptr);
    dbGridAssDetail->setQuery(on ? &AssemblyData->qryAssDetail : nullptr);
}

bool AssembliesKitsPage::connectedModule() const
{
    return AssemblyData && AssemblyData->dbData.connected();
}

void AssembliesKitsPage::partSearch()
{
    Panel10->btnSearchPartClick();
}

// --- assemblies ---

void AssembliesKitsPage::edAssemblyChange()
{
    if (m_form.session().autoSearchEnabled)
        btnAssSearchClick();
}

void AssembliesKitsPage::btnAssSearchClick()
{
    // Without a connected module the search does nothing.
    if (connectedModule())
        AssemblyData->SearchAssemblies(edAssembly->text());
}

void AssembliesKitsPage::dbGridAssExit()
{
    // The grid edits nothing, so nothing is pending; the list is brought up to date.
    if (connectedModule())
        AssemblyData->RereadAssemblies();
}

void AssembliesKitsPage::showAssembly(int id, const QString& name)
{
    // The blocker keeps the new text from firing textChanged, which with auto-search on would
    // search again and replace the list just arranged.
    if (AssemblyData->showAssembly(id, name)) {
        const QSignalBlocker quiet(edAssembly);
        edAssembly->setText(name);
    }
}

void AssembliesKitsPage::ActionNewAssemblyExecute()
{
    if (!connectedModule())
        return;
    const QString name = Dialogs::inputBox(QStringLiteral("Input"), QStringLiteral("Enter New Assembly Name"), QString());
    // Cancel or a blank name leaves everything unchanged.
    if (name.trimmed().isEmpty())
        return;
    refuseLongName(name);
    // NewAssembly's result is passed as the ID that showAssembly makes current.
    showAssembly(AssemblyData->NewAssembly(name), name);
}

void AssembliesKitsPage::btnAssCopyClick()
{
    if (!hasCurrentAssembly())
        return;
    QString name;
    // inputQuery returns false on cancel, which leaves everything unchanged.
    if (!Dialogs::inputQuery(QStringLiteral("Copy Assembly"), QStringLiteral("Save As:"), name))
        return;
    refuseLongName(name);
    showAssembly(AssemblyData->CopyAssembly(name), name);
}

void AssembliesKitsPage::ActionRenameAssemblyExecute()
{
    if (!hasCurrentAssembly())
        return;
    const QString current = AssemblyData->qryAss.field(QStringLiteral("NAME")).asString();
    const QString name = Dialogs::inputBox(QStringLiteral("Rename"), QStringLiteral("Enter Replacement Assembly Name"), current);
    // The current name is offered for editing; a blank or unchanged answer writes nothing.
    if (name.trimmed().isEmpty() || name == current)
        return;
    refuseLongName(name);
    reportFailure(RenameFailedMessage, [&] { AssemblyData->RenameAssembly(name); });
}

void AssembliesKitsPage::ActionDeleteAssemblyExecute()
{
    if (hasCurrentAssembly())
        reportFailure(DeleteFailedMessage, [this] { AssemblyData->DeleteAssembly(); });
}

void AssembliesKitsPage::refuseLongName(const QString& name) const
{
    // The limit is read for column NAME of table ASS through the module's connection.
    PageControls::refuseLongName(AssemblyData->dbData, QStringLiteral("ASS"), QStringLiteral("NAME"), name,
                                 QStringLiteral("assembly name"));
}

bool AssembliesKitsPage::hasCurrentAssembly() const
{
    if (!connectedModule())
        return false;
    // An ID of zero or below counts as no assembly; this throws rather than returning false, so
    // the calling handler stops at once.
    if (AssemblyData->currentAssemblyId() <= 0)
        throw AppError(QString::fromLatin1(TDataModuleAssembly::NoAssemblyMessage));
    return true;
}

void AssembliesKitsPage::reportFailure(const char* message, const std::function<void()>& write)
{
    // The module has rolled back and shows what the database holds; the page's message says it all,
    // unless a colleague's change since the list was read, or the role, is the reason: that message
    // says so.
    try {
        write();
    } catch (const DroppedChangeError& e) {
        // Caught before std::exception so this error's own explanation is shown instead of the
        // command's fixed message.
        Dialogs::error(e.message());
    } catch (const std::exception&) {
        // Any other standard exception is replaced by the fixed message; exceptions of other types
        // are not caught here.
        Dialogs::error(QString::fromLatin1(message));
    }
}

// --- items ---

void AssembliesKitsPage::dbGridAssPartsDblClick()
{
    // Without the lookup module the add silently does nothing.
    if (!m_form.LookupData || !hasCurrentAssembly())
        return;
    const Query& part = m_form.LookupData->qryPart;
    if (!part.active() || part.isEmpty())
        throw AppError(QString::fromLatin1(NoPartMessage));
    // A quantity the line cannot hold, or one that is no number, is refused in words; nothing is added.
    const std::optional<Money> qty = askFigure(QStringLiteral("Quantity"), QStringLiteral("Enter Item Quantity"),
                                               QStringLiteral("1"), FigureRange::assemblyQuantity(),
                                               QStringLiteral("quantity"));
    // Empty when the prompt was cancelled or its answer refused.
    if (!qty)
        return;
    // The unit, fit, commissioning and maintenance times are copied from the part row selected in
    // the lookup query.
    AssemblyData->AddAssDetail(part.field(QStringLiteral("UN")).asString(), *qty, part.field(QStringLiteral("FIT1")).asMoney(),
                               part.field(QStringLiteral("COMTIME")).asMoney(), part.field(QStringLiteral("MAINTTIME")).asMoney());
    // Focus moves to the items grid, where the new line shows.
    dbGridAssDetail->setFocus();
}

void AssembliesKitsPage::ActionDeleteAssemblyItemExecute()
{
    if (!connectedModule())
        return;
    // The item is deleted without a prompt; the refresh re-reads the items so the grid matches the
    // database.
    AssemblyData->DeleteAssDetail();
    AssemblyData->RefreshAssDetail();
}

void AssembliesKitsPage::ActionEditAssDetailExecute()
{
    if (!connectedModule())
        return;
    // The modal dialog works directly on this page's module and is destroyed when exec returns.
    TfrmAssDetail dialog(*AssemblyData, &m_form);
    dialog.exec();
}

// --- layout and keys ---

void AssembliesKitsPage::PageControl1Resize()
{
    // The rows of tabs beyond the first come out of the two upper grids, so that the parts grid
    // keeps its height.
    const int moreTabRows = m_form.PageTabs->height() - m_form.PageTabs->tabRect(0).height();
    // Example: a 780-pixel window with one tab row gives moreTabRows 0 and height max(40, 600/3 -
    // 0) = 200; two extra 25-pixel rows give (51)/2 = 25 off, so 175.
    const int height = std::max(MinimumGridHeight, (m_form.height() - 180) / 3 - (moreTabRows + 1) / 2);
    // Example: a 600-pixel splitter with 5-pixel handles and height 200 leaves 600 - 400 - 10 =
    // 190 for the parts grid, never less than 40.
    const int rest = grids->height() - 2 * height - 2 * grids->handleWidth();
    grids->setSizes({height, height, std::max(MinimumGridHeight, rest)});
}

bool AssembliesKitsPage::pageKey(const QKeyEvent& event)
{
    // Function keys act with any modifier but Ctrl (which the window keeps for its pages).
    DbGrid* target = event.key() == Qt::Key_F4 ? dbGridAss
                   : event.key() == Qt::Key_F3 ? dbGridAssDetail
                   : event.key() == Qt::Key_F2 ? dbGridAssParts
                                               : nullptr;
    // Only F4, F3 and F2 are claimed; any other key returns false for the window to handle.
    if (target)
        target->setFocus();
    return target != nullptr;
}

// Alt+S and Alt+L reach the part search panel's actions; the other letters reach this page's tool
// bar.
QAction* AssembliesKitsPage::altCommand(int key) const
{
    // The key table, then the letters of the tool bar's New, Rename and Edit Item; no Alt letter
    // deletes an assembly or an item without asking.
    return PageControls::commandFor(key, {{Qt::Key_S, Panel10->ActionSearch},
                                          {Qt::Key_L, Panel10->ActionClear},
                                          {Qt::Key_R, ActionDbAssemblySearch},
                                          {Qt::Key_Y, ActionDbAssemblyCopy},
                                          {Qt::Key_H, ActionDbAssemblyHelp},
                                          {Qt::Key_N, ActionNewAssembly},
                                          {Qt::Key_E, ActionRenameAssembly},
                                          {Qt::Key_I, ActionEditAssDetail}});
}

bool AssembliesKitsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form.PageControl1) {
        // After the page control has laid out its pages, so that the splitter has its new height.
        if (event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, [this] { PageControl1Resize(); }, Qt::QueuedConnection);
        // False lets the page control handle its own resize as usual.
        return false;
    }
    // Leaving the grid for another control of the window; not for a dialog or a menu.
    if (watched == dbGridAss && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or a popup is ignored, so opening a dialog from the grid
        // does not re-read the list.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            runGuarded([this] { dbGridAssExit(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return DatabasePage::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Enter with no modifier adds the part just as a double-click does; returning true keeps the
    // grid from also acting on the key.
    if (watched == dbGridAssParts && isEnter(key) && key.modifiers() == Qt::NoModifier) {
        runGuarded([this] { dbGridAssPartsDblClick(); });
        return true;
    }
    // Every other key press on the watched widgets goes to the base page's filter.
    return DatabasePage::eventFilter(watched, event);
}
