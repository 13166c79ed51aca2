/*
 * Hosts one estimate in a tab widget of six pages, each tab described by a Tab record of
 * member-function hooks that the frame calls for entering, leaving, resizing, keys and saving or
 * loading grid layouts. The constructor builds the tabs, then FormCreate opens the estimate data
 * module and the estimate and loads each tab's layouts. Activation inside the MDI area writes the
 * estimate number into the session and puts this window's menus into the main window. Closing
 * saves layouts, records the last-opened time, asks the current tab's leave hook, and recalculates
 * changed costs. m_switchingQuietly lets the code move the tab widget without running any hook.
 */
#include "editor/TfrmEstimate.h"

#include "data/ConnectionParams.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "data/StoredProc.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmCharts.h"
#include "editor/TfrmEstCopy.h"
#include "editor/TfrmHeaderEdit.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/KeyTable.h"
#include "platform/Settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace {
// The message shown when the estimate data module fails to connect.
const char* const UnableToConnect = "Unable to Connect to Database.\rSee your Administrator to Set up connection.";
}

const QString TfrmEstimate::RecalculatingText = QStringLiteral("Recalculating the estimate...");

TfrmEstimate::TfrmEstimate(std::unique_ptr<EstimateWindowHost> host, QWidget* parent)
    : QWidget(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("frmEstimate"));
    setWindowTitle(QStringLiteral("Estimating"));
    setAttribute(Qt::WA_DeleteOnClose);   // freed later, so that a tab's own handler may close it
    // The tabs must exist before FormCreate, which walks m_tabs for the loadLayout hooks.
    createTabs();
    runGuarded([this] { FormCreate(); });
    // Always last, and without the enter routine: the window starts on its sections.
    m_switchingQuietly = true;
    pcEstimate->setCurrentIndex(SectionsTab);
    m_switchingQuietly = false;
    // The quiet switch skips the currentChanged handler, so the current tab and the menus that
    // setMenus installs on activation are set here by hand.
    m_currentTab = SectionsTab;
    m_menus = SectionMenu;
}

TfrmEstimate::~TfrmEstimate()
{
    // The totals module goes before the controls it feeds: its queries tell them as they close,
    // and nothing of the window's own follows them any more.
    if (TotalData) {
        disconnect(&TotalData->qryMarkup, nullptr, this, nullptr);
        delete std::exchange(TotalData, nullptr);
    }
    // The main window's menus are cleared only while they are this window's, so another window's
    // menus are left alone.
    if (ownsMenuBar())
        m_host->setChildMenus({});
}

SessionState& TfrmEstimate::session() const
{
    return m_host->session();
}

bool TfrmEstimate::connected() const
{
    // False before FormCreate has made the data module, and also when that module failed to
    // connect.
    return EstimateData && EstimateData->connected();
}

// ---- creation ---------------------------------------------------------------------------

void TfrmEstimate::createTabs()
{
    pcEstimate = new QTabWidget(this);
    pcEstimate->setObjectName(QStringLiteral("pcEstimate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcEstimate);
    // The order must follow TabIndex, because m_tabs.at(SectionsTab) and the other lookups index
    // by that enum and tab-widget index equals list index.
    m_tabs = {createSectionsTab(), createTakeOffTab(), createPrelimsPSumsTab(),
              createMarkupTab(),   createLetterTab(),  createReportsTab()};
    for (const Tab& tab : std::as_const(m_tabs))
        pcEstimate->addTab(tab.page, tab.caption);
    connect(pcEstimate, &QTabWidget::currentChanged, this, [this](int index) {
        // Re-selecting the current index also happens when the refused change below is put back,
        // and it is ignored here.
        if (m_switchingQuietly || index == m_currentTab)
            return;
        runGuarded([this, index] {
            // currentChanged fires after the page has already changed, so a refused leave is
            // undone by quietly putting the old page back; m_currentTab is untouched and no enter
            // hook runs.
            if (!pcEstimateChanging()) {
                m_switchingQuietly = true;
                pcEstimate->setCurrentIndex(m_currentTab);
                m_switchingQuietly = false;
                return;
            }
            // m_currentTab must be updated before pcEstimateChange, which dispatches on it.
            m_previousTab = std::exchange(m_currentTab, index);
            pcEstimateChange();
        });
    });
    watchKeys();
}

void TfrmEstimate::FormCreate()
{
    EstimateData = new TDataModuleEstimate(ConnectionParams::fromSession(session()), this);
    // On failure EstimateData stays set but unconnected, so connected() is false, EstimateNo stays
    // empty and no layouts are loaded.
    if (!EstimateData->connected()) {
        Dialogs::error(QString::fromLatin1(UnableToConnect));
        return;
    }
    EstimateNo = session().currentEstimateNo;
    EstimateData->EstimateNo = EstimateNo;
    openEstimate();
    for (const Tab& tab : std::as_const(m_tabs))
        if (tab.loadLayout)
            (this->*tab.loadLayout)();
}

void TfrmEstimate::openEstimate()
{
    EstimateData->OpenHeader();
    EstimateData->RefreshTotals();
    setWindowTitle(QStringLiteral("Estimate: ") + EstimateNo);
}

QWidget* TfrmEstimate::placeholderPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* line = new QLabel(QStringLiteral("This page arrives in a later version."));
    line->setObjectName(QStringLiteral("lbLaterVersion"));
    layout->addWidget(line);
    layout->addStretch();
    return page;
}

// ---- menus ------------------------------------------------------------------------------

QMenu* TfrmEstimate::newMenu(const QString& title)
{
    auto* menu = new QMenu(title, this);
    // For example "&File" gives the object name "FileMenu".
    menu->setObjectName(QString(title).remove(u'&').remove(u' ') + QStringLiteral("Menu"));
    return menu;
}

std::function<void()> TfrmEstimate::command(void (TfrmEstimate::*handler)())
{
    // connected() is checked each time the item fires, not when it is built.
    return [this, handler] {
        if (connected())
            (this->*handler)();
    };
}

QAction* TfrmEstimate::addItem(QMenu* menu, const QString& text, const QString& shortcut,
                               void (TfrmEstimate::*handler)())
{
    QAction* item = menu->addAction(text);
    if (!shortcut.isEmpty())
        item->setShortcut(QKeySequence(shortcut));
    // Close items skip the connection check, so a window whose estimate never connected can still
    // be closed from its menu.
    const bool closes = handler == &TfrmEstimate::Close1Click || handler == &TfrmEstimate::Close2Click;
    const std::function<void()> run = closes ? std::function<void()>([this, handler] { (this->*handler)(); })
                                             : command(handler);
    connect(item, &QAction::triggered, this, guarded(run));
    return item;
}

QMenu* TfrmEstimate::fileMenu(bool withNewOpen, bool withSaveAs, void (TfrmEstimate::*close)())
{
    QMenu* file = newMenu(QStringLiteral("&File"));
    if (withNewOpen)
        file->addActions({m_host->actionNew(), m_host->actionOpen()});
    if (withSaveAs)
        addItem(file, QStringLiteral("Save &As"), QStringLiteral("Ctrl+A"), &TfrmEstimate::SaveAs1Click);
    else if (withNewOpen)
        file->addSeparator();
    addItem(file, QStringLiteral("&Close"), QStringLiteral("Ctrl+X"), close);
    return file;
}

void TfrmEstimate::setMenus(const QList<QMenu*>& menus)
{
    m_menus = menus;
    m_host->setChildMenus(menus);
}

bool TfrmEstimate::ownsMenuBar() const
{
    // The menus count as in the bar when the first one's menu action is attached to some object;
    // an empty list never counts.
    return !m_menus.isEmpty() && !m_menus.first()->menuAction()->associatedObjects().isEmpty();
}

// ---- tabs -------------------------------------------------------------------------------

bool TfrmEstimate::runLeave(int index)
{
    const Tab& tab = m_tabs.at(index);
    // A tab without a leave hook never blocks the change.
    return !tab.leave || (this->*tab.leave)();
}

void TfrmEstimate::runEnter(int index)
{
    const Tab& tab = m_tabs.at(index);
    if (tab.enter)
        (this->*tab.enter)();
}

bool TfrmEstimate::pcEstimateChanging()
{
    return runLeave(m_currentTab);
}

void TfrmEstimate::pcEstimateChange()
{
    PaintingLocked locked(m_host->mainWindow());
    // For the Reports tab its enter routine runs only when SwitchReportEstimate returns true; no
    // other hook runs for that tab.
    if (m_currentTab == ReportsTab) {
        if (SwitchReportEstimate())
            ReportsTabEnter();
        return;
    }
    runEnter(m_currentTab);
}

// ---- activation, size, keys -------------------------------------------------------------

void TfrmEstimate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The activation signals are connected once, and only for a window inside an MDI area.
    if (m_activationWatched || !sub || !sub->mdiArea())
        return;
    m_activationWatched = true;
    // Moving between estimate windows leaves the box the user was in as leaving it for another
    // box would, and comes back to it.
    m_windowFocus = new KeptWindowFocus(this);
    connect(sub, &QMdiSubWindow::aboutToActivate, m_windowFocus, &KeptWindowFocus::activated);
    // A null active window (no sub-window active) neither activates this window nor records its
    // focus.
    connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        if (active == sub)
            runGuarded([this] { FormActivate(); });
        else if (active)
            m_windowFocus->left();
    });
    // The sub-window may already be active before the first show, when no activation signal would
    // come, so FormActivate is called directly; the same is done when no sub-window is active.
    if (sub->mdiArea()->activeSubWindow() == sub || !sub->mdiArea()->activeSubWindow())
        runGuarded([this] { FormActivate(); });
}

void TfrmEstimate::FormActivate()
{
    session().setCurrentEstimateNo(EstimateNo);
    // Each activation puts this window's menus back, replacing those another estimate window
    // installed.
    setMenus(m_menus);
    // A pending reopen for this estimate goes straight to the Reports tab without running the
    // leave hook of the tab on show, runs its enter, then clears the flag so later activations do
    // not repeat it.
    if (session().reopenPending && EstimateNo == session().reportEstimateNo) {
        m_switchingQuietly = true;
        pcEstimate->setCurrentIndex(ReportsTab);
        m_switchingQuietly = false;
        m_currentTab = ReportsTab;
        ReportsTabEnter();
        session().reopenPending = false;
    } else if (m_currentTab == ReportsTab && EstimateNo != session().reportEstimateNo) {
        SwitchReportEstimate();
    }
    // The one charts window shows the estimate of the window in front.
    if (frmCharts && frmCharts->isVisible())
        frmCharts->RefreshCharts(TotalData);
    update();
}

void TfrmEstimate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TfrmEstimate::FormResize()
{
    // The guard covers resize events that come before createTabs has filled m_tabs.
    if (m_tabs.isEmpty())
        return;
    const Tab& tab = m_tabs.at(m_currentTab);
    if (tab.resize)
        (this->*tab.resize)();
}

void TfrmEstimate::watchKeys()
{
    auto* keys = new KeyTable(this);
    keys->altCommand = [this](int letter) { return altCommand(letter); };
    keys->altOther = [this](int letter) {
        // A tab caption's letter shows its tab, as the tab bar would, before the labels of the
        // tab on show and the main window's menus ("&Dispersed/Gen Costs" and "&Database"). The
        // letter of the tab already shown is left to a label of that tab ("Ca&t Field Value:").
        const int tab = tabOfMnemonic(letter);
        if (tab < 0 || tab == m_currentTab)
            return false;
        pcEstimate->setCurrentIndex(tab);
        return true;
    };
    keys->released = [this](QKeyEvent* event) { FormKeyUp(event); };
}

std::function<void()> TfrmEstimate::altCommand(int letter)
{
    const Tab& tab = m_tabs.at(m_currentTab);
    // A letter of 0, a tab without the hook, or an unconnected estimate all give an empty
    // function, meaning no command.
    return letter != 0 && tab.altCommand && connected() ? (this->*tab.altCommand)(letter) : std::function<void()>();
}

int TfrmEstimate::tabOfMnemonic(int letter) const
{
    // Alt plus the letter is compared with each enabled caption's mnemonic; letter 'D' finds a
    // caption "&Dispersed/Gen Costs", and -1 means no tab has it.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(letter)));
    for (int i = 0; i < pcEstimate->count(); ++i)
        if (pcEstimate->isTabEnabled(i) && QKeySequence::mnemonic(pcEstimate->tabText(i)) == pressed)
            return i;
    return -1;
}

void TfrmEstimate::FormKeyUp(QKeyEvent* event)
{
    if (!connected())
        return;
    const Tab& tab = m_tabs.at(m_currentTab);
    if (tab.keyUp)
        (this->*tab.keyUp)(event);
}

// ---- closing ----------------------------------------------------------------------------

void TfrmEstimate::closeEvent(QCloseEvent* event)
{
    // The close is refused unless FormCloseQuery actually returns true.
    bool allowed = false;
    runGuarded([&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    runGuarded([this] { FormClose(); });
    event->accept();
}

bool TfrmEstimate::FormCloseQuery()
{
    // Layouts are saved before the leave check, so they are saved even when the tab then refuses
    // the close.
    if (connected())
        for (const Tab& tab : std::as_const(m_tabs))
            if (tab.saveLayout)
                (this->*tab.saveLayout)();
    SaveLastOpened();
    if (!runLeave(m_currentTab))
        return false;
    RecalcChangedCosts();
    // This window is still counted here, so 1 means it is the last child window.
    if (m_host->childWindowCount() == 1)
        m_host->showToolBar();
    return true;
}

void TfrmEstimate::FormClose()
{
    // The report estimate is forgotten once the last estimate window closes.
    if (m_host->childWindowCount() <= 1)
        session().reportEstimateNo.clear();
    if (ownsMenuBar())
        m_host->setChildMenus({});
}

void TfrmEstimate::Close1Click()
{
    closeWindow();
}

void TfrmEstimate::Close2Click()
{
    closeWindow();
}

void TfrmEstimate::closeWindow()
{
    // The child window frame asks this window first, then goes with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfrmEstimate::SaveLastOpened()
{
    // Unconnected there is no estimate to record; a failure is shown and the window still closes,
    // so the program can always end.
    if (!connected())
        return;
    // The settings value is written before the database update and stays even if that update
    // fails.
    Settings().writeString(QStringLiteral("LastOpened"), QStringLiteral("1"), EstimateData->EstimateNo);
    try {
        // The statement is built once; its parameters are set again on each attempt of
        // runWriteRetrying.
        Query update(EstimateData->dbEstimate,
                     QStringLiteral("Update Header Set LASTOPENED = :LASTOPENED Where Estimate = :ESTIMATE"));
        runWriteRetrying(EstimateData->dbEstimate, [&] {
            update.param(QStringLiteral("ESTIMATE")).setAsString(EstimateData->EstimateNo);
            update.param(QStringLiteral("LASTOPENED")).setAsDateTime(QDateTime::currentDateTime());
            update.execute();
        });
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}

// ---- commands of every tab ---------------------------------------------------------------

void TfrmEstimate::SaveAs1Click()
{
    if (!connected())
        return;
    // On success the dialog has switched the whole window, caption included, to the copy.
    TfrmEstCopy dialog(*this);
    dialog.exec();
}

void TfrmEstimate::HeaderForm1Click()
{
    if (!connected())
        return;
    TfrmHeaderEdit dialog(*this);
    dialog.exec();
    // The header dialog can change markup figures, so the markup rows are read again when they are
    // on show.
    if (m_currentTab == MarkupTab && TotalData && TotalData->qryMarkup.active())
        TotalData->OpenMarkup();
}

void TfrmEstimate::SwitchToEstimate(const QString& estimateNo)
{
    EstimateNo = estimateNo;
    EstimateData->EstimateNo = estimateNo;
    m_host->estimateNumberChanged(this, estimateNo);
    session().setCurrentEstimateNo(estimateNo);
    // The bookmark and the section chosen for a move belong to the old estimate and are dropped.
    SectionBookmark = QVariant();
    SectionToMove = {};
    // Items are reopened only if they were open before, since openEstimate does not open them.
    const bool itemsShown = EstimateData->qryItem.active();
    openEstimate();
    if (itemsShown)
        EstimateData->OpenItems();
    if (TotalData) {
        TotalData->EstimateNo = estimateNo;
        if (TotalData->qryMarkup.active())
            TotalData->OpenMarkup();
    }
}

void TfrmEstimate::runProcedure(const QString& name, const std::function<void(StoredProc&)>& setInputs,
                                const std::function<void(StoredProc&)>& readOutputs)
{
    StoredProc proc(EstimateData->dbEstimate, name);
    // Preparing and setting the inputs happen inside each attempt; readOutputs is optional and
    // runs only when given.
    runWriteRetrying(EstimateData->dbEstimate, [&] {
        proc.prepare();
        setInputs(proc);
        proc.execute();
        if (readOutputs)
            readOutputs(proc);
    });
}
