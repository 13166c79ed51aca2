#include "shell/TfrmMain.h"

#include "data/ConnectionParams.h"
#include "data/TDataModuleChkSQL.h"
#include "editor/TfrmEstimate.h"
#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/FormBounds.h"
#include "platform/HelpKey.h"
#include "platform/Settings.h"
#include "platform/KnownFolders.h"
#include "platform/WaitNotice.h"
#include "masterdata/TfrmDatabase.h"
#include "register/TfrmEstDelete.h"
#include "reporting/LetterTab.h"
#include "reporting/ReportsTab.h"
#include "register/TfrmEstNew.h"
#include "register/TfrmEstSelect.h"
#include "shell/AttachedUsers.h"
#include "shell/ProgramIcon.h"
#include "shell/StartupRules.h"
#include "shell/TAboutBox.h"
#include "shell/TDataModuleSec.h"
#include "shell/TfrmLog.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

TfrmMain::EstimateWindowFactory& estimateWindowFactory()
{
    static TfrmMain::EstimateWindowFactory factory;
    return factory;
}

// Child windows carry the number of their estimate, so an open estimate is found by its number
// rather than by reading captions.
const char* const EstimateNoProperty = "estimateNo";

// What an estimate window may ask of the main window.
class MainWindowHost : public EstimateWindowHost {
public:
    explicit MainWindowHost(TfrmMain& main) : m_main(main) {}
    SessionState& session() override { return m_main.session(); }
    QWidget* mainWindow() override { return &m_main; }
    void setChildMenus(const QList<QMenu*>& menus) override { m_main.setChildMenus(menus); }
    QAction* actionNew() override { return m_main.ActionNew; }
    QAction* actionOpen() override { return m_main.ActionOpen; }
    int childWindowCount() const override { return static_cast<int>(m_main.mdiArea()->subWindowList().size()); }
    void showToolBar() override { m_main.ToolBar1->show(); }
    void estimateNumberChanged(QWidget* window, const QString& estimateNo) override
    {
        for (QMdiSubWindow* sub : m_main.mdiArea()->subWindowList())
            if (sub->widget() == window)
                sub->setProperty(EstimateNoProperty, estimateNo);
    }
    EstimatePage* createLetterPage(QWidget* parent) override { return new LetterTab(parent); }
    EstimatePage* createReportsPage(QWidget* parent) override
    {
        SessionState& s = m_main.session();
        ReportsTab::Inputs inputs{{}, s.sessionUser, ConnectionParams::fromSession(s), s.reportsDir, s.exportDir};
        auto* page = new ReportsTab(inputs, parent);
        page->reportEstimateChosen = [&s](const QString& estimateNo) { s.reportEstimateNo = estimateNo; };
        return page;
    }
    bool switchReportEstimate(const QString& estimateNo) override
    {
        SessionState& s = m_main.session();
        QStringList openNumbers;
        const QList<QMdiSubWindow*> windows = m_main.mdiArea()->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.crbegin(); it != windows.crend(); ++it)
            openNumbers << (*it)->property(EstimateNoProperty).toString();
        if (ReportsTab::SwitchReportEstimate(estimateNo, s.reportEstimateNo, openNumbers, s.reopenList))
            return true;
        // The windows are closed from outside the handler that asked, this one among them.
        QTimer::singleShot(0, &m_main, [main = &m_main] { main->ReopenEstimates(); });
        return false;
    }

private:
    TfrmMain& m_main;
};

QWidget* createEstimateWindow(TfrmMain& main)
{
    return new TfrmEstimate(std::make_unique<MainWindowHost>(main));
}

// Why no estimate window opens on the database, and the command that mends it.
QString estimatesRefusedText(const SessionState& session, SchemaCheckOutcome outcome)
{
    const ConnectionParams params = ConnectionParams::fromSession(session);
    const QString found = outcome == SchemaCheckOutcome::RequiresUpdate
                              ? QStringLiteral("the database %1 has an older one")
                              : QStringLiteral("that of the database %1 could not be read");
    return QStringLiteral("Estimates cannot be opened until the database is brought up to date: this program needs "
                          "schema version %1, and ")
               .arg(RequiredSchemaVersion)
        + found.arg(params.path)
        + QStringLiteral(".\r\rWith every user logged off, run:\r") + schemaUpdateCommand(params, session.appDir);
}
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Valdorian Brenvale"));
    setWindowIcon(programIcon());
    HelpKey::setHelpContext(this, 1);
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(Qt::white);
    setCentralWidget(m_mdi);
    createActions();
    createMenus();
    m_activationPending.setSingleShot(true);
    connect(&m_activationPending, &QTimer::timeout, this, [this] { activateOnceSettled(); });
    resize(StartupRules::DefaultSize);
    const QRect area = primaryWorkArea();
    move(area.center() - rect().center());
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createActions()
{
    auto make = [this](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon,
                       void (TfrmMain::*handler)()) {
        auto* a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QLatin1String(name));
        a->setStatusTip(hint);
        a->setToolTip(hint.isEmpty() ? QString(text).remove(u'&') : hint);
        connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
        return a;
    };
    ActionNew = make("ActionNew", QStringLiteral("&New"), QStringLiteral("Create a New Tender"),
                     QStyle::SP_FileIcon, &TfrmMain::ActionNewExecute);
    ActionNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    ActionOpen = make("ActionOpen", QStringLiteral("&Open"),
                      QStringLiteral("Select an existing estimate yo Open / or Run Estimates Analysis Report"),
                      QStyle::SP_DialogOpenButton, &TfrmMain::ActionOpenExecute);
    ActionOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    for (QAction* a : {ActionNew, ActionOpen})
        a->setShortcutContext(Qt::ApplicationShortcut);   // also while an estimate window is active
    make("ActionDelete", QStringLiteral("&Delete"), QStringLiteral("Delete an estimate file"),
         QStyle::SP_TrashIcon, &TfrmMain::ActionDeleteExecute);
    make("ActionExit", QStringLiteral("E&xit"), QStringLiteral("Exit this application"),
         QStyle::SP_DialogCloseButton, &TfrmMain::ActionExitExecute);
    make("ActionAbout", QStringLiteral("&About"), QString(), QStyle::SP_MessageBoxInformation,
         &TfrmMain::ActionAboutExecute);
    make("ActionHelp", QStringLiteral("Help"), QString(), QStyle::SP_DialogHelpButton, &TfrmMain::ActionHelpExecute);
}

void TfrmMain::createMenus()
{
    auto action = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("File1"));
    m_fileMenu->addActions({ActionNew, ActionOpen, action("ActionDelete"), action("ActionExit")});

    // "Database" is a command of the menu bar itself, without items.
    m_databaseMenuAction = menuBar()->addAction(QStringLiteral("&Database"));
    m_databaseMenuAction->setObjectName(QStringLiteral("db"));
    connect(m_databaseMenuAction, &QAction::triggered, this, guarded([this] { dbClick(); }));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("Window1"));
    QAction* tile = window->addAction(QStringLiteral("&Tile"));
    tile->setObjectName(QStringLiteral("Tile1"));
    connect(tile, &QAction::triggered, this, guarded([this] { Tile1Click(); }));
    QAction* cascade = window->addAction(QStringLiteral("&Cascade"));
    cascade->setObjectName(QStringLiteral("Cascade1"));
    connect(cascade, &QAction::triggered, this, guarded([this] { Cascade1Click(); }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    HelpKey::setHelpContext(help, 9);
    help->addActions({action("ActionAbout"), action("ActionHelp")});
    QAction* support = help->addAction(QStringLiteral("Technical Support"));
    support->setObjectName(QStringLiteral("TechnicalSupport1"));
    connect(support, &QAction::triggered, this, guarded([this] { TechnicalSupport1Click(); }));

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(25, 25));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addActions({ActionNew, ActionOpen});
    ToolBar1->addSeparator();
    ToolBar1->addAction(action("ActionAbout"));
}

// ---- start-up ------------------------------------------------------------------------------

void TfrmMain::FormCreate(const QStringList& arguments)
{
    const WaitNotice::InOwnWindow notices;   // this window is not up yet to show the waits
    StartupRules::applyCommandLine(m_session, arguments);
    workOutFolders();
    createFolders();
    readSessionSettings();
    promptForDatabase();
    const Settings settings;
    m_session.autoSearchEnabled = settings.readBool(QStringLiteral("Default"), QStringLiteral("AutoSearch"), true);
    m_session.showTakeoffTotals =
        settings.readBool(QStringLiteral("Default"), QStringLiteral("ShowTotalsInTsTakeoff"), true);
    logOn();
    m_session.reopenList.clear();
    if (applicationTerminating())
        return;
    CheckSchemaVersion();   // a missing privilege leaves here: the saved rectangle is not read
    readSavedBounds();
}

void TfrmMain::workOutFolders()
{
    m_session.appDir = appDir();
    m_session.dataDir = defaultDataDir();
    m_session.reportsDir = m_session.appDir + QStringLiteral("/Reports");
    m_session.helpFile = m_session.appDir + QStringLiteral("/Help/Brenvo");
    const QString documents = GetSpecialFolderPath(SpecialFolder::Documents);
    const QString base = documents.isEmpty() ? m_session.appDir : documents + QStringLiteral("/Brenvo");
    m_session.updateDir = base + QStringLiteral("/Update");
    m_session.updateRptDir = base + QStringLiteral("/Update/Rpt");
    m_session.exportDir = base + (documents.isEmpty() ? QStringLiteral("/Export") : QStringLiteral("/Exports"));
}

void TfrmMain::createFolders()
{
    const QList<QPair<QString, QString>> folders{
        {m_session.updateDir, QStringLiteral("Unable to Create Update Folder")},
        {m_session.updateRptDir, QStringLiteral("Unable to Create Update\\Rpt Folder")},
        {m_session.exportDir, QStringLiteral("Unable to Create Export Folder")},
        {m_session.dataDir, QStringLiteral("Unable to Create Data Folder")},
    };
    for (const auto& [folder, message] : folders)
        if (!QDir().mkpath(folder))
            Dialogs::error(message);
}

void TfrmMain::readSessionSettings()
{
    const Settings settings;
    m_session.serverAddress = settings.readString(QStringLiteral("fbServer"), QStringLiteral("Address"));
    m_session.serverProtocol =
        settings.readString(QStringLiteral("fbServer"), QStringLiteral("Protocol"), QStringLiteral("cpLocal"))
                == QLatin1String("cpTCP_IP")
            ? SessionState::TcpIp
            : SessionState::Local;
    m_session.databasePath =
        settings.readString(QStringLiteral("Database"), QStringLiteral("KelmEst"), defaultDatabasePath());
}

void TfrmMain::promptForDatabase()
{
    if (!StartupRules::needsDatabasePrompt(m_session.serverAddress, QFileInfo::exists(m_session.databasePath)))
        return;
    Dialogs::FileOptions odFDB;
    odFDB.directory = GetSpecialFolderPath(SpecialFolder::CommonAppData);
    odFDB.fileName = QStringLiteral("KELMEST.FDB");
    odFDB.defaultSuffix = QStringLiteral("FDB");
    odFDB.filter = QStringLiteral("Firebird database (*.FDB *.fdb);;All files (*)");
    // A first start has no database yet: say where it was looked for and how to make one there.
    const QString hint = StartupRules::createDatabaseHint(m_session.databasePath, m_session.appDir);
    Dialogs::error(QStringLiteral("Database Not Found. Set path to Database 'KELMEST.FDB' before proceeding.") + hint);
    const QString chosen = Dialogs::openFile(odFDB);
    if (chosen.isEmpty()) {
        Dialogs::error(QStringLiteral("Database Not Set. Aborting") + hint);
        terminateApplication();
    } else {
        m_session.databasePath = chosen;
        Settings().writeString(QStringLiteral("Database"), QStringLiteral("KelmEst"), chosen);
    }
    if (!QFileInfo::exists(m_session.databasePath)) {
        Dialogs::information(QStringLiteral("Database Not Set. Aborting"));
        terminateApplication();
    }
}

void TfrmMain::logOn()
{
    StartupRules::ServerUsers users = StartupRules::ServerUsers::None;
    std::optional<DbError> unreachable;
    StartupRules::LogonDecision decision{};
    bool countFailed = false;
    {
        // The first contact with a database server may take up to the connect timeout, and the
        // main window is not up yet: one notice says so from the start, through the server's users
        // and who is attached, and goes before anything is said about them.
        const ConnectionParams params = ConnectionParams::fromSession(m_session);
        std::optional<WaitNotice> notice;
        if (!params.embedded())
            notice.emplace(this, AttachWait::waitText(params));
        TDataModuleSec security(m_session);
        if (security.LoadSecurityUsers())
            users = StartupRules::ServerUsers::Listed;
        else if (security.Unreadable)
            users = StartupRules::ServerUsers::Unreadable;
        unreachable = security.Unreachable;
        decision = StartupRules::decideLogon(users, !m_session.sessionUser.isEmpty());
        if (!unreachable && decision.countAttachedUsers)
            countFailed = !AttachedUserCount(m_session.serverProtocol, m_session.serverAddress, m_session.databasePath);
    }
    if (unreachable) {
        // One message, and no second wait on a server that did not answer the first time.
        Dialogs::error(unreachable->serverDidNotAnswer() ? unreachable->message() : QString::fromLatin1(ErrorLoggingOnMessage));
        terminateApplication();
        return;
    }
    if (countFailed)
        AttachedUserCountFailed();
    switch (decision.logon) {
    case StartupRules::Logon::BuiltInUser:
        m_session.sessionUser = QString::fromLatin1(StartupRules::BuiltInUser);
        m_session.sessionPassword = QString::fromLatin1(StartupRules::BuiltInPassword);
        m_session.sessionRole = QString::fromLatin1(StartupRules::BuiltInRole);
        break;
    case StartupRules::Logon::LogonDialog: {
        if (applicationTerminating())
            break;
        TfrmLog logon(m_session, this);
        if (logon.exec() != QDialog::Accepted)
            terminateApplication();
        break;
    }
    case StartupRules::Logon::CommandLineUser:
        break;
    }
}

void TfrmMain::readSavedBounds()
{
    m_session.savedBounds = FormBounds::read(Settings(), QLatin1String(StartupRules::BoundsPrefix), primaryWorkArea()).toGeometry();
}

// ---- window rectangle ---------------------------------------------------------------------

void TfrmMain::FormActivate()
{
    // The start-up rectangle is for a normal window: a maximised or minimised one keeps its state.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    const Bounds saved = Bounds::fromGeometry(m_session.savedBounds);
    if (const auto bounds = FormBounds::onActivation(saved, clientWorkArea(this), StartupRules::DefaultSize)) {
        m_adjustingGeometry = true;
        setGeometry(bounds->toGeometry());
        m_adjustingGeometry = false;
    }
}

void TfrmMain::FormResize()
{
    if (m_adjustingGeometry || isMinimized() || isMaximized())
        return;
    const Bounds clamped = clampToWorkArea(Bounds::fromGeometry(geometry()), clientWorkArea(this), StartupRules::DefaultSize);
    if (clamped.toGeometry() != geometry()) {
        m_adjustingGeometry = true;
        setGeometry(clamped.toGeometry());
        m_adjustingGeometry = false;
    }
}

void TfrmMain::FormClose()
{
    Settings settings;
    FormBounds::write(settings, QLatin1String(StartupRules::BoundsPrefix), geometry());
    m_session.reopenList.clear();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_stateChanged.start();
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activateOnceSettled();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Showing the window activates it; without a window manager no activation follows, so the
    // rectangle is applied here as well.
    if (!event->spontaneous())
        activateOnceSettled();
}

// A window manager that restores a maximised window from minimised reports it, for a moment, as
// neither minimised nor maximised, and may activate it in that moment: taken for a normal window it
// would be put back to the start-up rectangle. So an activation that follows a change of the
// window's state closely waits until the state has held for a while.
void TfrmMain::activateOnceSettled()
{
    constexpr qint64 SettleMs = 200;
    const qint64 since = m_stateChanged.isValid() ? m_stateChanged.elapsed() : SettleMs;
    if (since < SettleMs) {
        m_activationPending.start(int(SettleMs - since));
        return;
    }
    m_activationPending.stop();
    if (isVisible())
        runGuarded([this] { FormActivate(); });
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();   // an estimate window refused to close
        return;
    }
    runGuarded([this] { FormClose(); });
    event->accept();
}

// ---- actions ------------------------------------------------------------------------------

void TfrmMain::ActionNewExecute()
{
    if (!estimatesMayOpen())
        return;   // nothing is written for a window that could not open
    {
        TfrmEstNew create(m_session, this);
        if (!create.connected())
            return;   // the failure was shown when its data module connected
        m_session.setCurrentEstimateNo(create.exec() == QDialog::Accepted ? create.edEstimate->text() : QString());
    }
    if (m_session.currentEstimateNo.isEmpty())
        return;
    m_session.reopenPending = false;
    openEstimateWindow();
}

void TfrmMain::ActionOpenExecute()
{
    {
        TfrmEstSelect select(m_session, this);
        if (!select.connected())
            return;   // the failure was shown when its data module connected
        m_session.setCurrentEstimateNo(select.exec() == QDialog::Accepted ? select.SelectedEstimate : QString());
    }
    if (m_session.currentEstimateNo.isEmpty())
        return;
    m_session.reopenPending = false;
    openEstimateWindow();
}

void TfrmMain::ActionDeleteExecute()
{
    TfrmEstDelete remove(m_session, [this](const QString& no) { return findEstimateWindow(no) != nullptr; }, this);
    if (remove.connected())
        remove.exec();
}

void TfrmMain::dbClick()
{
    TfrmDatabase database(m_session, this);
    if (database.connected())
        database.exec();
}

// Whether the database's schema is one the estimate windows can use; when it is not, the user is
// told why and how to mend it. A role that may not read the version decides nothing here: the
// windows' own data modules report what it may not do.
bool TfrmMain::estimatesMayOpen()
{
    if (!m_schemaNeedsUpdate)
        return true;
    const SchemaCheckOutcome outcome = readSchemaVersion(ConnectionParams::fromSession(m_session));
    switch (outcome) {
    case SchemaCheckOutcome::Current:
        m_schemaNeedsUpdate = false;
        return true;
    case SchemaCheckOutcome::NoPrivilege:
        return true;
    case SchemaCheckOutcome::NotConnected:
        return false;   // the connection's failure was shown
    case SchemaCheckOutcome::RequiresUpdate:
    case SchemaCheckOutcome::MayRequireUpdate:
        break;
    }
    Dialogs::error(estimatesRefusedText(m_session, outcome));
    return false;
}

void TfrmMain::openEstimateWindow()
{
    QMdiSubWindow* open = findEstimateWindow(m_session.currentEstimateNo);
    if (!open && !estimatesMayOpen())
        return;
    const EstimateWindowFactory& factory =
        estimateWindowFactory() ? estimateWindowFactory() : EstimateWindowFactory(createEstimateWindow);
    ToolBar1->hide();   // shown again when the last estimate window closes
    setUpdatesEnabled(false);
    if (open) {
        m_mdi->setActiveSubWindow(open);
    } else if (QWidget* window = factory(*this)) {
        QMdiSubWindow* sub = m_mdi->addSubWindow(window);
        sub->setWindowIcon(windowIcon());
        sub->setProperty(EstimateNoProperty, m_session.currentEstimateNo);
        sub->showMaximized();
        m_mdi->setActiveSubWindow(sub);
    }
    cascadeWhenSeveral();
    setUpdatesEnabled(true);
}

void TfrmMain::cascadeWhenSeveral()
{
    if (m_mdi->subWindowList().size() > 1)
        Cascade1Click();
}

QMdiSubWindow* TfrmMain::findEstimateWindow(const QString& estimateNo) const
{
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if ((*it)->property(EstimateNoProperty).toString() == estimateNo)
            return *it;
    return nullptr;
}

void TfrmMain::setEstimateWindowFactory(EstimateWindowFactory factory)
{
    estimateWindowFactory() = std::move(factory);
}

void TfrmMain::ReopenEstimates()
{
    if (!estimatesMayOpen())
        return;   // told once for the whole list; the open windows stay

    // Closing the last estimate window forgets the report estimate; the window reopened for it must
    // still find it to enter its Reports tab.
    const QString reportEstimate = m_session.reportEstimateNo;
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
    m_session.reportEstimateNo = reportEstimate;
    m_session.reopenPending = true;
    for (const QString& number : std::as_const(m_session.reopenList)) {
        m_session.setCurrentEstimateNo(number);
        openEstimateWindow();
    }
}

void TfrmMain::setChildMenus(const QList<QMenu*>& menus)
{
    for (QAction* a : std::as_const(m_childMenuActions))
        menuBar()->removeAction(a);
    m_childMenuActions.clear();
    for (QMenu* menu : menus) {
        menuBar()->insertMenu(m_databaseMenuAction, menu);
        m_childMenuActions << menu->menuAction();
    }
    m_fileMenu->menuAction()->setVisible(menus.isEmpty());
}

void TfrmMain::ActionExitExecute()
{
    close();
}

void TfrmMain::ActionAboutExecute()
{
    TAboutBox about(this);
    about.exec();
}

void TfrmMain::ActionHelpExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), 1);
}

// The windows that Tile and Cascade arrange (neither hidden nor minimised) in the order given, each
// restored from maximised; and the least size that every one of them keeps.
QList<QMdiSubWindow*> TfrmMain::arrangedWindows(QMdiArea::WindowOrder order, QSize& least) const
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_mdi->subWindowList(order)) {
        if (window->isHidden() || window->isMinimized())
            continue;
        if (window->isMaximized())
            window->showNormal();
        windows << window;
        least = least.expandedTo(window->minimumSizeHint().expandedTo(window->minimumSize()));
    }
    return windows;
}

// Tiles the area's windows in rows, as many to a row as keep their least width (no more than a
// square's worth), the last row's windows sharing its width. The area's own tiling sets each window to
// its cell even where its least size will not go in, which pushes it past the area's edge; here a
// window that cannot shrink to its cell overlaps its neighbour instead and stays inside the area.
void TfrmMain::Tile1Click()
{
    QSize least;
    const QList<QMdiSubWindow*> windows = arrangedWindows(QMdiArea::CreationOrder, least);
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int count = int(windows.size());
    int columns = int(std::ceil(std::sqrt(double(count))));
    while (columns > 1 && area.width() / columns < least.width())
        --columns;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int inRow = row == rows - 1 ? count - row * columns : columns;
        const int column = i % columns;
        const QRect cell(QPoint(area.width() * column / inRow, area.height() * row / rows),
                         QPoint(area.width() * (column + 1) / inRow - 1, area.height() * (row + 1) / rows - 1));
        QMdiSubWindow* window = windows[i];
        QRect placed(cell.topLeft(), cell.size().expandedTo(window->minimumSizeHint().expandedTo(window->minimumSize())));
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
        window->setGeometry(placed);
    }
}

// Cascades the area's windows from its top-left corner, each a title bar lower and further right than
// the one behind it, the front one last, all of one size: as large as lets the last stand inside the
// area (no smaller than their least size). The area's own cascade gives each window the size its
// contents would like, which differs from window to window and may reach past the area's edge.
void TfrmMain::Cascade1Click()
{
    QSize least;
    const QList<QMdiSubWindow*> windows = arrangedWindows(QMdiArea::StackingOrder, least);
    if (windows.isEmpty())
        return;
    const QSize area = m_mdi->viewport()->size();
    QStyleOptionTitleBar title;
    title.initFrom(windows.first());
    const int step = std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, windows.first()));
    const int count = int(windows.size());
    const QSize size = (area - QSize(step, step) * (count - 1)).expandedTo(least).boundedTo(area);
    // Where windows of that size cannot all step down inside the area, the steps start again at the
    // top; a window as wide (or high) as the area steps the other way only.
    const QSize room = area - size;
    const int steps = 1 + std::max(room.width(), room.height()) / step;
    for (int i = 0; i < count; ++i) {
        const int offset = step * (i % steps);
        windows[i]->setGeometry(QRect(QPoint(std::min(offset, room.width()), std::min(offset, room.height())), size));
    }
}

void TfrmMain::TechnicalSupport1Click()
{
    openWebLink(QString::fromLatin1(TechnicalSupportUrl));
}

void TfrmMain::CheckSchemaVersion()
{
    // A role that may not read the schema version raises the authorisation error out of here: the
    // rest of start-up is skipped, the error is shown and the window still opens.
    const SchemaCheckOutcome outcome = checkSchemaVersion(ConnectionParams::fromSession(m_session), m_session.appDir);
    if (outcome == SchemaCheckOutcome::NotConnected)
        terminateApplication();
    m_schemaNeedsUpdate = outcome == SchemaCheckOutcome::RequiresUpdate || outcome == SchemaCheckOutcome::MayRequireUpdate;
}
