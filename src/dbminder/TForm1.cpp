/*
 * Main window of a backup and restore utility built on gbak: it builds two tab pages (database
 * paths and gbak options, and the SMTP notification setup), fills them from Settings at creation,
 * and writes them back on close; some boxes are also written as soon as they are left. The Backup
 * and Restore buttons fill the TovIbGbak request from the boxes and run gbak while FBusy disables
 * both buttons, then paint the Status label and list reasons beneath it; a backup can then mail a
 * report through sendNotificationMail. When the first parameter is "backup", the window starts one
 * backup on its first show or activation and answers every question No. Failures are written to
 * standard error, and a run with a window closes itself two seconds after the backup.
 */
#include "dbminder/TForm1.h"

#include "dbminder/ClientLibrary.h"
#include "dbminder/TovIbGbak.h"
#include "platform/AdminCredentials.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/HelpKey.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/Scramble.h"
#include "platform/Settings.h"
#include "platform/KnownFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString HelpProgram = QStringLiteral("DbMinder");
// Counted like an empty box: btnBackupClick refuses to run when the backup box holds exactly this
// text.
const QString UnknownBackupPath = QStringLiteral("Unknown path to KELMEST.FBK");
// Stored by name under fbServer/Protocol. The order matches the protocol box's items (Local,
// NamePipe, TCPIP), so a box index picks its name here, and FormCreate maps a stored name back to
// 0, 1 or 2.
const QStringList ProtocolNames = {QStringLiteral("cpLocal"), QStringLiteral("cpNetBEUI"), QStringLiteral("cpTCP_IP")};

// Settings section names. The gbak section also keeps the protocol, but as a box index, beside the
// name kept in the fbServer section.
const QString GbakSection = QStringLiteral("gbak");
const QString ServerSection = QStringLiteral("fbServer");
const QString DatabaseSection = QStringLiteral("Database");
const QString EmailSection = QStringLiteral("EmailSettings");
const QString DefaultSubject = QStringLiteral("KelmEst.fdb Database Backup Notification");

// These small factories create a child widget that its parent owns and deletes, and give it the
// object name of the member it is stored in.
QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Adding items makes the first one current, so a box starts at index 0 unless it is reset
// afterwards, as cbPageSize is.
QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    return box;
}

// The network protocol the protocol box stands for.
TNetwork networkOf(int protocolIndex, TNetwork current)
{
    // Indices 0, 1 and 2 follow the protocol box's order. Any other index, such as -1 for no
    // selection, keeps current: setUpGbakConnection then leaves the request's protocol as it was,
    // and SetDefaultStatusFileName treats it as local.
    switch (protocolIndex) {
    case 0: return TNetwork::npLocal;
    case 1: return TNetwork::npNamePipe;
    case 2: return TNetwork::npTcpIp;
    default: return current;
    }
}

TPageSize pageSizeOf(const QString& entry)
{
    // Takes the box's text rather than its index, so "None", an empty text (no selection) and
    // "4096" all give ps4096.
    if (entry == QLatin1String("1024")) return TPageSize::ps1024;
    if (entry == QLatin1String("2048")) return TPageSize::ps2048;
    if (entry == QLatin1String("8192")) return TPageSize::ps8192;
    return TPageSize::ps4096;
}

} // namespace

// Only a first parameter equal to "backup", in any case, makes the run unattended: {"BACKUP"}
// does, while an empty list or {"restore", "backup"} does not.
TForm1::TForm1(const QStringList& parameters, Display display, QWidget* parent)
    : QMainWindow(parent),
      m_headless(display == Display::Headless),
      m_unattended(!parameters.isEmpty() && parameters.first().compare(QLatin1String("backup"), Qt::CaseInsensitive) == 0)
{
    setObjectName(QStringLiteral("Form1"));
    HelpKey::setHelpContext(this, 2);
    setWindowTitle(QStringLiteral("Database Utility for Int ''Embedded'' Server v2.32"));
    // The gbak component is a child of the window and is destroyed with it. Its request and
    // options are filled again for each run by setUpGbakConnection and the button handlers.
    Gbak = new TovIbGbak(this);
    Gbak->setObjectName(QStringLiteral("Gbak"));
    Gbak->CommandLineOnClipBoard = !m_headless;
    Gbak->ShowProcess = false;
    // Timer retries closing ten seconds after a close was refused while gbak ran; TimerEndApp
    // closes an unattended window two seconds after its backup. Each handler stops its timer
    // before calling close(), so each fires once per start.
    Timer = new QTimer(this);
    Timer->setInterval(10000);
    TimerEndApp = new QTimer(this);
    TimerEndApp->setInterval(2000);
    // The widgets must exist before connectHandlers connects them and before FormCreate fills
    // them.
    buildWindow();
    connectHandlers();
    // An unattended run has nobody to answer a box, with or without a window: every message, a
    // refusal or an error that escaped a handler alike, goes to the status bar and the job's log.
    if (m_unattended)
        Dialogs::setUnattended([this](const QString& text) { warnOnStatusBar(QString(text).replace(u'\r', u' ')); });
    // Runs last, after the message sink is set, so that start-up messages of an unattended run (a
    // missing client library, left-over restore copies) go to the status bar and not to boxes.
    FormCreate();
}

TForm1::~TForm1()
{
    // Clears the sink set in the constructor, whose function captures this window.
    if (m_unattended)
        Dialogs::setUnattended({});
    // Destroying a visible window moves the focus one last time; the handlers must not run on a
    // half-destroyed window then.
    cbProtocol->removeEventFilter(this);
    // findChildren searches recursively, so the timers, Gbak and every widget stop emitting, and
    // no editingFinished or timeout reaches a handler during teardown.
    for (QObject* component : findChildren<QObject*>())
        component->blockSignals(true);
}

// ---------------------------------------------------------------------------------------------
// Window

void TForm1::buildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    PageControl = new QTabWidget(central);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    PageControl->addTab(buildBackupPage(), QStringLiteral("Backup"));
    PageControl->addTab(buildEmailPage(), QStringLiteral("Email Notification Setup"));
    layout->addWidget(PageControl);

    // A sunken panel whose background setStatus paints; the background fill is what lets the
    // palette's Window colour show.
    Status = new QLabel(QStringLiteral("Status"), central);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setAlignment(Qt::AlignCenter);
    Status->setFrameShape(QFrame::Panel);
    Status->setFrameShadow(QFrame::Sunken);
    Status->setMinimumHeight(32);
    Status->setAutoFillBackground(true);
    layout->addWidget(Status);
    // Plain text, so that gbak messages and paths containing < or & show as written; selectable,
    // so that a path can be copied. It stays hidden until showDetail fills it.
    StatusDetail = new QLabel(central);
    StatusDetail->setObjectName(QStringLiteral("StatusDetail"));
    StatusDetail->setWordWrap(true);
    StatusDetail->setTextFormat(Qt::PlainText);
    StatusDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusDetail->hide();
    layout->addWidget(StatusDetail);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    // The window is at least 560 by 520 and is centred on the primary screen's free area. Without
    // a primary screen it keeps its default place.
    resize(sizeHint().expandedTo(QSize(560, 520)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* TForm1::buildBackupPage()
{
    // Created without a parent; addTab in buildWindow reparents the page to the tab widget, which
    // then owns it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsBackup"));
    auto* layout = new QVBoxLayout(page);

    auto* paths = new QFormLayout;
    edDatabase = lineEdit(page, "edDatabase");
    btnBrowse = button(page, "btnBrowse", QStringLiteral("Browse"));
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(edDatabase);
    databaseRow->addWidget(btnBrowse);
    paths->addRow(QStringLiteral("Database Path and File Name"), databaseRow);
    edBackup = lineEdit(page, "edBackup");
    btnBackupTo = button(page, "btnBackupTo", QStringLiteral("Browse"));
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(edBackup);
    backupRow->addWidget(btnBackupTo);
    paths->addRow(QStringLiteral("Backup/Restore Path and File"), backupRow);
    edServerLocation = lineEdit(page, "edServerLocation");
    edServerLocation->setToolTip(QStringLiteral("'localhost' is default if you use TCP/IP"));
    paths->addRow(QStringLiteral("Server Address"), edServerLocation);
    // The item order must match ProtocolNames and networkOf, which both read this box by index.
    cbProtocol = comboBox(page, "cbProtocol", {QStringLiteral("Local"), QStringLiteral("NamePipe"), QStringLiteral("TCPIP")});
    paths->addRow(QStringLiteral("Protocol"), cbProtocol);
    cbEmailNotification = checkBox(page, "cbEmailNotification", QStringLiteral("Send Email Notification"));
    paths->addRow(QString(), cbEmailNotification);
    layout->addLayout(paths);

    auto* options = new QGroupBox(QStringLiteral("Backup / Restore Options"), page);
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto* optionsLayout = new QVBoxLayout(options);
    cbGarbageCollection = checkBox(options, "cbGarbageCollection", QStringLiteral("Exclude Garbage Collection"));
    cbIgnoreItemsInLimbo = checkBox(options, "cbIgnoreItemsInLimbo", QStringLiteral("Ignore Items In Limbo"));
    cbChecksum = checkBox(options, "cbChecksum", QStringLiteral("Ignore Checksum"));
    // Hidden and disabled, yet still loaded from and saved to the settings, so a stored value can
    // still set options.Service. checkServiceOption unticks it for any backup and for a missing
    // server name.
    cbUseService = checkBox(options, "cbUseService", QStringLiteral("Use Service"));
    cbUseService->setVisible(false);
    cbUseService->setEnabled(false);
    cbOverwriteDatabaseOnRestore = checkBox(options, "cbOverwriteDatabaseOnRestore", QStringLiteral("Overwrite Database On Restore"));
    for (QCheckBox* box : {cbGarbageCollection, cbIgnoreItemsInLimbo, cbChecksum, cbUseService, cbOverwriteDatabaseOnRestore})
        optionsLayout->addWidget(box);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Status Message File:"), options));
    edStatusMsgFile = lineEdit(options, "edStatusMsgFile");
    statusRow->addWidget(edStatusMsgFile, 1);
    BitBtn2 = button(options, "BitBtn2", QStringLiteral("Open"));
    statusRow->addWidget(BitBtn2);
    optionsLayout->addLayout(statusRow);
    // Ticked by default: each Backup or Restore then makes a fresh name through
    // SetDefaultStatusFileName, so gbak never meets an existing report with that name.
    cbStatusFile = checkBox(options, "cbStatusFile", QStringLiteral("Use default Name"));
    cbStatusFile->setChecked(true);
    cbStatusFile->setToolTip(QStringLiteral("If you un check this option the backup/restore will not work if a stsus file withthe same name already exist."));
    optionsLayout->addWidget(cbStatusFile);
    auto* pageSizeRow = new QHBoxLayout;
    pageSizeRow->addWidget(new QLabel(QStringLiteral("Page Size"), options));
    cbPageSize = comboBox(options, "cbPageSize", {QStringLiteral("None"), QStringLiteral("1024"), QStringLiteral("2048"),
                                                  QStringLiteral("4096"), QStringLiteral("8192")});
    // Starts with no selection; readGbakSettings then sets the stored index (-1 when none is
    // stored), and pageSizeOf reads the resulting empty text as 4096.
    cbPageSize->setCurrentIndex(-1);
    pageSizeRow->addWidget(cbPageSize);
    pageSizeRow->addStretch();
    optionsLayout->addLayout(pageSizeRow);
    layout->addWidget(options);

    auto* buttons = new QHBoxLayout;
    btnBackup = button(page, "btnBackup", QStringLiteral("Backup"));
    btnRestore = button(page, "btnRestore", QStringLiteral("Restore"));
    BitBtn1 = button(page, "BitBtn1", QStringLiteral("Help"));
    buttons->addWidget(btnBackup);
    buttons->addWidget(btnRestore);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

QWidget* TForm1::buildEmailPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    HelpKey::setHelpContext(page, 3);
    auto* layout = new QVBoxLayout(page);

    auto* connection = new QGroupBox(QStringLiteral("Email Connection Details"), page);
    auto* connectionForm = new QFormLayout(connection);
    EdHost = lineEdit(connection, "EdHost");
    connectionForm->addRow(QStringLiteral("SMTP mail Host: "), EdHost);
    EdPort = lineEdit(connection, "EdPort");
    // Only a starting text: LoadEmailSettings replaces it with the stored port, or "25" when none
    // is stored.
    EdPort->setText(QStringLiteral("25"));
    connectionForm->addRow(QStringLiteral("Port: "), EdPort);
    EdUserID = lineEdit(connection, "EdUserID");
    connectionForm->addRow(QStringLiteral("User ID: "), EdUserID);
    EdSenderName = lineEdit(connection, "EdSenderName");
    connectionForm->addRow(QStringLiteral("Sender Name: "), EdSenderName);
    edFrom = lineEdit(connection, "edFrom");
    connectionForm->addRow(QStringLiteral("Sender E-Mail Address: "), edFrom);
    EdOrganisation = lineEdit(connection, "EdOrganisation");
    connectionForm->addRow(QStringLiteral("Organisation:"), EdOrganisation);
    // Hidden as typed. The settings keep it passed through ScrambleText on saving and
    // UnscrambleText on loading.
    edSMTPPassword = lineEdit(connection, "edSMTPPassword");
    edSMTPPassword->setEchoMode(QLineEdit::Password);
    connectionForm->addRow(QStringLiteral("SMTP account authentication:"), edSMTPPassword);
    // In SendNotification index 1 means AUTH LOGIN; any other index, 0 included, sends without
    // authentication.
    cbAuthenticationScheme = comboBox(connection, "cbAuthenticationScheme",
                                      {QStringLiteral("None - no authentication is required"),
                                       QStringLiteral("Login - username and password authentication required (AUTH LOGIN)")});
    connectionForm->addRow(QStringLiteral("Authentication Scheme"), cbAuthenticationScheme);
    layout->addWidget(connection);

    auto* details = new QGroupBox(QStringLiteral("Email Details"), page);
    auto* detailsForm = new QFormLayout(details);
    edAddress = lineEdit(details, "edAddress");
    detailsForm->addRow(QStringLiteral("To: "), edAddress);
    EdCcAdd = lineEdit(details, "EdCcAdd");
    detailsForm->addRow(QStringLiteral("CC: "), EdCcAdd);
    EdBccAdd = lineEdit(details, "EdBccAdd");
    // Read-only in the window, so BCC comes only from the settings file through LoadEmailSettings,
    // and SaveEmailSettings writes it back unchanged.
    EdBccAdd->setReadOnly(true);
    detailsForm->addRow(QStringLiteral("BCC: "), EdBccAdd);
    edSubject = lineEdit(details, "edSubject");
    detailsForm->addRow(QStringLiteral("Subject: "), edSubject);
    layout->addWidget(details);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn4 = button(page, "BitBtn4", QStringLiteral("Help"));
    buttons->addWidget(BitBtn4);
    layout->addLayout(buttons);
    layout->addStretch();
    return page;
}

void TForm1::connectHandlers()
{
    // Every handler is connected through guarded, and the eventFilter hook through runGuarded, so
    // each entry point from Qt passes through that wrapper.
    connect(btnBackup, &QPushButton::clicked, this, guarded([this] { btnBackupClick(); }));
    connect(btnRestore, &QPushButton::clicked, this, guarded([this] { btnRestoreClick(); }));
    connect(btnBrowse, &QPushButton::clicked, this, guarded([this] { btnBrowseClick(); }));
    connect(btnBackupTo, &QPushButton::clicked, this, guarded([this] { btnBackupToClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guarded([this] { BitBtn4Click(); }));
    connect(cbOverwriteDatabaseOnRestore, &QCheckBox::toggled, this, guarded([this] { cbOverwriteDatabaseOnRestoreClick(); }));
    // Leaving a box or pressing Enter in it stores its value.
    connect(edDatabase, &QLineEdit::editingFinished, this, guarded([this] { edDatabaseExit(); }));
    connect(edBackup, &QLineEdit::editingFinished, this, guarded([this] { edBackupExit(); }));
    connect(edServerLocation, &QLineEdit::editingFinished, this, guarded([this] { edServerLocationExit(); }));
    // activated fires only on a choice made by the user, not on setCurrentIndex from
    // readGbakSettings, so loading the settings does not write them back.
    connect(cbProtocol, &QComboBox::activated, this, guarded([this] { cbProtocolChange(); }));
    // Losing the focus is an event, not a signal, so it is caught in eventFilter; the destructor
    // removes this filter before the teardown.
    cbProtocol->installEventFilter(this);
    connect(Timer, &QTimer::timeout, this, guarded([this] { TimerTimer(); }));
    connect(TimerEndApp, &QTimer::timeout, this, guarded([this] { TimerEndAppTimer(); }));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbProtocol && event->type() == QEvent::FocusOut)
        runGuarded([this] { cbProtocolExit(); });
    // The event always goes on to the base filter, so the box still handles its own focus loss.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Start-up, activation, closing

void TForm1::FormCreate()
{
    FBusy = false;
    FAppDir = appDir();
    FSettings = std::make_unique<Settings>();

    readGbakSettings();
    const QString protocol = FSettings->readString(ServerSection, QStringLiteral("Protocol"), ProtocolNames.first());
    // "cpTCP_IP" gives 2 and "cpNetBEUI" gives 1; any other stored name, the default "cpLocal"
    // included, gives 0. The box's own index comes from gbak/Protocol in readGbakSettings instead.
    FConnectionProtocol = protocol == ProtocolNames.at(1) ? 1 : protocol == ProtocolNames.at(2) ? 2 : 0;
    edServerLocation->setText(FSettings->readString(ServerSection, QStringLiteral("Address"), QStringLiteral("localhost")));

    FDatabasePath = FSettings->readString(DatabaseSection, QStringLiteral("KelmEst"), defaultDatabasePath());
    FBackupPath = FSettings->readString(GbakSection, QStringLiteral("BackupPath"), defaultDataDir() + QStringLiteral("/KELMEST.FBK"));
    // When the stored value comes back empty, the path is derived from the database path by
    // replacing its last two characters with BK: ".../KELMEST.FDB" gives ".../KELMEST.FBK". A path
    // shorter than two characters is replaced whole, so "a" gives "BK".
    if (FBackupPath.isEmpty())
        FBackupPath = FDatabasePath.chopped(qMin<qsizetype>(2, FDatabasePath.size())) + QStringLiteral("BK");
    edDatabase->setText(FDatabasePath);
    edBackup->setText(FBackupPath);

    // A missing client library is reported and start-up goes on, so that the settings still load and
    // closing does not overwrite them with empty boxes.
    try {
        CheckClientLibrary();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }

    // The default name needs the database, backup and protocol boxes, so this comes after they are
    // filled. A stored name is kept as it is.
    if (edStatusMsgFile->text().isEmpty())
        SetDefaultStatusFileName();
    LoadEmailSettings();
    reportLeftOverRestoreCopies();
}

// A restore that replaced the database and was cut short (DbMinder ended in mid-run) leaves the
// copy of the old database that it made; the user must learn where it is.
void TForm1::reportLeftOverRestoreCopies()
{
    // The path is taken as shown in the box; each copy goes on its own line of one warning, with
    // \r as the line break, as in the other messages.
    const QStringList copies = leftOverRestoreCopies(edDatabase->text());
    if (copies.isEmpty())
        return;
    const QString text = QStringLiteral("A restore over the database \"%1\" did not finish. The database as it was before that restore is kept in:\r%2")
                             .arg(edDatabase->text(), copies.join(u'\r'));
    Dialogs::warning(text);
}

void TForm1::readGbakSettings()
{
    cbProtocol->setCurrentIndex(FSettings->readInteger(GbakSection, QStringLiteral("Protocol"), 0));
    cbGarbageCollection->setChecked(readFlag(GbakSection, QStringLiteral("GarbageCollection")));
    cbChecksum->setChecked(readFlag(GbakSection, QStringLiteral("CheckSum")));
    cbIgnoreItemsInLimbo->setChecked(readFlag(GbakSection, QStringLiteral("IgnoreItemsInLimbo")));
    cbUseService->setChecked(readFlag(GbakSection, QStringLiteral("UseService")));
    edStatusMsgFile->setText(FSettings->readString(GbakSection, QStringLiteral("StatusMsgFile")));
    // Stored as a plain index: -1 (no selection) is the default when nothing is stored.
    cbPageSize->setCurrentIndex(FSettings->readInteger(GbakSection, QStringLiteral("PageSize"), -1));
    // An unattended backup must not stop at the overwrite question.
    if (!m_unattended)
        cbOverwriteDatabaseOnRestore->setChecked(readFlag(GbakSection, QStringLiteral("RestoreType")));
}

bool TForm1::readFlag(const QString& section, const QString& name) const
{
    // Any non-zero integer counts as set, and a missing entry reads as the default 0.
    return FSettings->readInteger(section, name, 0) != 0;
}

void TForm1::writeFlag(const QString& section, const QString& name, bool value)
{
    // Written as the strings "1" and "0", which readFlag reads back as integers.
    FSettings->writeString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TForm1::writeProtocol()
{
    // With no selection (-1) nothing is written, so the stored protocol name stays as it was.
    const int index = cbProtocol->currentIndex();
    if (index >= 0 && index < ProtocolNames.size())
        FSettings->writeString(ServerSection, QStringLiteral("Protocol"), ProtocolNames.at(index));
}

void TForm1::writeSettings()
{
    FSettings->writeInteger(GbakSection, QStringLiteral("Protocol"), cbProtocol->currentIndex());
    writeFlag(GbakSection, QStringLiteral("GarbageCollection"), cbGarbageCollection->isChecked());
    writeFlag(GbakSection, QStringLiteral("CheckSum"), cbChecksum->isChecked());
    writeFlag(GbakSection, QStringLiteral("IgnoreItemsInLimbo"), cbIgnoreItemsInLimbo->isChecked());
    writeFlag(GbakSection, QStringLiteral("UseService"), cbUseService->isChecked());
    FSettings->writeString(GbakSection, QStringLiteral("StatusMsgFile"), edStatusMsgFile->text());
    // Verbose is not chosen in the window: it is on exactly when a status file is named, as
    // options.Verbose is in the Backup and Restore handlers.
    writeFlag(GbakSection, QStringLiteral("Verbose"), !edStatusMsgFile->text().isEmpty());
    FSettings->writeInteger(GbakSection, QStringLiteral("PageSize"), cbPageSize->currentIndex());
    // The unattended run never read the user's choice, so it leaves it as it was.
    if (!m_unattended)
        writeFlag(GbakSection, QStringLiteral("RestoreType"), cbOverwriteDatabaseOnRestore->isChecked());
    FSettings->writeString(GbakSection, QStringLiteral("BackupPath"), edBackup->text());
    FSettings->writeString(ServerSection, QStringLiteral("Address"), edServerLocation->text());
    writeProtocol();
    FSettings->writeString(DatabaseSection, QStringLiteral("KelmEst"), edDatabase->text());
    SaveEmailSettings();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The base handler runs first. FormActivate is called on every activation but acts only once
    // per unattended run.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// A window manager may keep a window started in the background from ever becoming active; an
// unattended backup must not wait for that, so being shown counts as the first activation too.
void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormActivate();
}

void TForm1::FormActivate()
{
    if (!m_unattended || FUnattendedStarted)
        return;
    // Set before the backup is queued, so that a show followed by an activation queues only one
    // backup.
    FUnattendedStarted = true;
    // Run from the event loop rather than inside the activation itself.
    QTimer::singleShot(0, this, guarded([this] { btnBackupClick(); }));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    // canClose is set only when FormCloseQuery returns, so the window closes only on a true
    // answer.
    runGuarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    runGuarded([this] { FormClose(); });
    event->accept();
}

bool TForm1::FormCloseQuery()
{
    if (FBusy) {
        // Closing now would end gbak mid-run: try again in a while.
        Timer->start();
        return false;
    }
    // An unattended run skips this question: askYesNo would answer No, which would keep the window
    // open and block every later run.
    if (edDatabase->text().isEmpty() && !m_unattended
        && !askYesNo(true, QStringLiteral("There is no path set for the Database\rUsers will not be able to use the associated programs\rAre you sure you want to exit?"))) {
        edDatabase->setFocus();
        return false;
    }
    return true;
}

// Some twenty values, written to the file once.
void TForm1::FormClose()
{
    // The batch is declared first, so it outlives writeSettings and covers all of its writes.
    const SettingsBatch batch(FSettings->path());
    writeSettings();
}

void TForm1::TimerTimer()
{
    // close() asks again through closeEvent. If gbak is still running, FormCloseQuery restarts the
    // timer, so closing is retried every ten seconds until the run ends.
    Timer->stop();
    close();
}

void TForm1::TimerEndAppTimer()
{
    // By now the backup has returned and setBusy(false) has run, so FormCloseQuery lets the
    // unattended window close.
    TimerEndApp->stop();
    close();
}

// ---------------------------------------------------------------------------------------------
// Boxes and buttons

void TForm1::edDatabaseExit()
{
    // editingFinished fires on Enter and on losing the focus, so the field and the settings follow
    // the box each time, even when nothing changed.
    FDatabasePath = edDatabase->text();
    FSettings->writeString(DatabaseSection, QStringLiteral("KelmEst"), FDatabasePath);
}

void TForm1::edBackupExit()
{
    FBackupPath = edBackup->text();
    FSettings->writeString(GbakSection, QStringLiteral("BackupPath"), FBackupPath);
}

void TForm1::edServerLocationExit()
{
    FSettings->writeString(ServerSection, QStringLiteral("Address"), edServerLocation->text());
}

void TForm1::cbProtocolChange()
{
    // No selection keeps the previous FConnectionProtocol, and writeProtocol then writes nothing
    // either.
    if (cbProtocol->currentIndex() >= 0)
        FConnectionProtocol = cbProtocol->currentIndex();
    writeProtocol();
}

void TForm1::cbProtocolExit()
{
    writeProtocol();
}

void TForm1::btnBrowseClick()
{
    Dialogs::FileOptions options;
    // The dialog opens in the shared application data folder with KELMEST.FDB proposed. A
    // cancelled dialog returns an empty name and changes nothing.
    options.directory = GetSpecialFolderPath(SpecialFolder::CommonAppData);
    options.fileName = QStringLiteral("KELMEST.FDB");
    options.filter = QStringLiteral("Database (*.fdb *.FDB)");
    const QString file = Dialogs::openFile(options);
    if (file.isEmpty())
        return;
    FDatabasePath = file;
    edDatabase->setText(file);
    FSettings->writeString(DatabaseSection, QStringLiteral("KelmEst"), file);
}

void TForm1::btnBackupToClick()
{
    // The backup file need not exist yet: it is the target of the next backup.
    Dialogs::FileOptions options;
    options.directory = GetSpecialFolderPath(SpecialFolder::CommonAppData);
    options.fileName = QStringLiteral("KELMEST.FBK");
    options.filter = QStringLiteral("Database Backup (*.fbk *.FBK)");
    // The save dialog is used because it accepts a name that does not exist yet. An empty result
    // is a cancel.
    const QString file = Dialogs::saveFile(options);
    if (file.isEmpty())
        return;
    edBackup->setText(file);
    FBackupPath = file;
    FSettings->writeString(GbakSection, QStringLiteral("BackupPath"), file);
}

void TForm1::BitBtn1Click()
{
    showHelpContext(HelpProgram, 2);
}

void TForm1::BitBtn4Click()
{
    showHelpContext(HelpProgram, 3);
}

void TForm1::BitBtn2Click()
{
    const QString file = edStatusMsgFile->text();
    // Only an existing regular file is opened, with the desktop's handler. An empty name or a
    // folder shows the Not Found message instead; for an empty name it starts with " Not Found".
    if (!file.isEmpty() && QFileInfo(file).isFile())
        openUrl(QUrl::fromLocalFile(file));
    else
        Dialogs::information(file + QStringLiteral(" Not Found") + QStringLiteral("\r") + QStringLiteral("If you have not run the Backup, it may not exist yet"));
}

void TForm1::cbOverwriteDatabaseOnRestoreClick()
{
    // This runs on every toggle: the user's, readGbakSettings' at start-up (so a stored tick asks
    // too), and its own setChecked(false) below. Only a tick asks, so unticking here re-enters the
    // handler and returns at once.
    if (!cbOverwriteDatabaseOnRestore->isChecked())
        return;
    if (!askYesNo(true, QStringLiteral("You have selected Restore by 'Overwriting' the current database.\rIf you do this, ENSURE that NO USERS are on the database while it is being restored\rIf you ignore this warning you may well cause corruption to the database\rDo you wish to continue with this setting?")))
        cbOverwriteDatabaseOnRestore->setChecked(false);
}

// The database name without the file's extension (folders may contain dots), " gbakStatus ", the
// date and time, ".txt": a new name for every run, beside the database. A database on a server has
// its path on the server, and gbak cannot write where it may not; then the report goes beside the
// backup file, which gbak writes here anyway.
// A run within the same second as the last one gets " (2)", " (3)"... rather than failing on the
// report the last run left.
void TForm1::SetDefaultStatusFileName()
{
    const QString database = edDatabase->text();
    const qsizetype dot = database.lastIndexOf(u'.');
    // The dot counts only after the last '/': "/a.b/KELMEST" stays whole, while "/a/KELMEST.FDB"
    // gives "/a/KELMEST". Only '/' is checked as a separator.
    QString base = dot > database.lastIndexOf(u'/') ? database.left(dot) : database;
    // Only TCP/IP counts as a server. Local, NamePipe and no selection fall through to the test
    // for a writable database folder.
    const bool onServer = networkOf(cbProtocol->currentIndex(), TNetwork::npLocal) == TNetwork::npTcpIp;
    if (onServer || !QFileInfo(QFileInfo(database).absolutePath()).isWritable())
        base = QFileInfo(edBackup->text()).absoluteDir().filePath(QFileInfo(base).fileName());
    // The stamp takes the form "yyyyMMdd HHmmss" in local time. The stem is fixed before the loop,
    // so a counter is never appended to another counter.
    const QString stem = base + QStringLiteral(" gbakStatus ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss"));
    QString name = stem + QStringLiteral(".txt");
    // The first existing name moves on to "stem (2).txt", the next to "stem (3).txt", and so on
    // until a free name is found.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral(" (%1).txt").arg(n);
    edStatusMsgFile->setText(name);
}

// ---------------------------------------------------------------------------------------------
// Backup and restore

// Through the service manager the server writes the backup itself, straight over the old file, so
// a backup that failed there would leave no good one; a backup runs without it, written here under
// another name and put in place of the last one only once complete.
void TForm1::checkServiceOption(const QString& operation)
{
    if (!cbUseService->isChecked())
        return;
    const QString address = edServerLocation->text();
    QString reason;
    // An address of "localhost" or an empty one refuses the service for either operation. A named
    // server refuses it for a backup only, so a restore to a named server keeps it without a
    // message.
    if (address == QLatin1String("localhost") || address.isEmpty())
        reason = QStringLiteral("You can not use the Service option with '") + address + QStringLiteral("'. ") + QStringLiteral("\r")
                 + QStringLiteral("There must be a Server Name in the server address");
    else if (operation == QLatin1String("Backup"))
        reason = QStringLiteral("You can not use the Service option for a backup: the server would write the backup straight over "
                                "the last good one, so a backup that failed would leave none.");
    else
        return;
    Dialogs::information(reason + QStringLiteral("\r") + QStringLiteral("This ") + operation + QStringLiteral(" will continue without the service option."));
    // Unticked before the caller reads the box into options.Service. writeSettings also saves the
    // change on close.
    cbUseService->setChecked(false);
}

// gbak beside the program when it is there, otherwise the one the system offers.
bool TForm1::locateGbak()
{
    // A file named exactly gbak in the program's folder wins if it can be run. Otherwise
    // findExecutable searches the system PATH.
    const QFileInfo beside(FAppDir + QStringLiteral("/gbak"));
    if (beside.isFile() && beside.isExecutable()) {
        Gbak->gBakDirectory = FAppDir;
        return true;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (found.isEmpty()) {
        Dialogs::error(QStringLiteral("gbak not found"));
        return false;
    }
    // The component takes the folder, not the file, so the folder of the found program is stored.
    Gbak->gBakDirectory = QFileInfo(found).absolutePath();
    return true;
}

void TForm1::setUpGbakConnection()
{
    GbakRequest& r = Gbak->request;
    r.UserName = QStringLiteral("KELMDBA");
    // The user name is fixed, and its password comes from AdminCredentials each run, so nothing in
    // the window or the settings holds it.
    r.PassWord = AdminCredentials::password(QStringLiteral("KELMDBA"));
    r.Server = edServerLocation->text();
    // The request's present protocol is the fallback, so no selection keeps what an earlier run or
    // the component set.
    r.NetworkProtocol = networkOf(cbProtocol->currentIndex(), r.NetworkProtocol);
}

void TForm1::btnBackupClick()
{
    // A click, or the queued unattended call, while a run is going does nothing; setBusy also
    // disables both buttons then.
    if (FBusy)
        return;
    // Reset first, so every early return below leaves the run marked as failed.
    m_lastBackupSucceeded = false;
    // An unattended run closes its window however the backup went, also when it is refused before it
    // begins (gbak missing, no backup file named): a window left open would keep every later run from
    // starting.
    const auto endRun = qScopeGuard([this] {
        if (m_unattended && !m_headless)
            TimerEndApp->start();
    });
    StatusBar1->clearMessage();
    // It must run before the options are read below, since it may untick Service.
    checkServiceOption(QStringLiteral("Backup"));
    if (!locateGbak())
        return;
    setUpGbakConnection();
    if (edBackup->text().isEmpty() || edBackup->text() == UnknownBackupPath) {
        Dialogs::error(QStringLiteral("Restore Path and File Name Not Set!\rSet Path and Filename First; Aborting Procedure"));
        return;
    }
    // The file lists are replaced, not appended to, so only this run's database and backup file
    // are given to gbak.
    Gbak->request.DataBaseFiles = {TovBddFile(edDatabase->text())};
    Gbak->request.BackupFiles = {TovBackupFile{edBackup->text()}};
    // The status name is computed after the paths are in the request, from the boxes as they are
    // now.
    if (cbStatusFile->isChecked())
        SetDefaultStatusFileName();

    TOptionBackup options;
    options.GarbageCollect = cbGarbageCollection->isChecked();
    // Ignore follows the Ignore Checksum box and Limbo follows the Ignore Items In Limbo box.
    options.Ignore = cbChecksum->isChecked();
    options.Limbo = cbIgnoreItemsInLimbo->isChecked();
    options.Service = cbUseService->isChecked();
    options.StatutMessageFile = edStatusMsgFile->text();
    options.Verbose = !options.StatutMessageFile.isEmpty();
    Gbak->setOpBackup(options);
    // A non-empty text is shown as the reason and stops the run before the busy state and the
    // status change.
    if (const QString problem = Gbak->backupFolderProblem(); !problem.isEmpty()) {
        Dialogs::error(problem);
        return;
    }

    setBusy(true);
    // Guards run in reverse order: idle clears the busy state first, then endRun starts the close
    // timer. They run on every way out, rethrown exceptions included.
    const auto idle = qScopeGuard([this] { setBusy(false); });
    setStatus(StatusColour::Yellow, QStringLiteral("Backing Up... Please Wait"));
    try {
        if (Gbak->Backup()) {
            m_lastBackupSucceeded = true;
            // Teal while the notification is being sent, then Green. SendNotification catches
            // std::exception itself, so the Green status still follows.
            setStatus(StatusColour::Teal, QStringLiteral("Backup Complete"));
            if (cbEmailNotification->isChecked())
                SendNotification(true);
            setStatus(StatusColour::Green, QStringLiteral("Backup Complete"));
        } else {
            setStatus(StatusColour::Red, QStringLiteral("Backup Failed"));
            showDetail(Gbak->lastErrors());
            if (cbEmailNotification->isChecked())
                SendNotification(false);
        }
    } catch (const std::exception& e) {
        m_lastBackupSucceeded = false;
        setStatus(StatusColour::Red, QStringLiteral("Backup Failed"));
        showDetail({QString::fromUtf8(e.what())});
        if (cbEmailNotification->isChecked())
            SendNotification(false);
        // An unattended run keeps the exception after reporting it, so the guards still end the
        // run normally. With a user present it goes on to the handler's wrapper.
        if (!m_unattended)
            throw;
    }
}

void TForm1::btnRestoreClick()
{
    if (FBusy)
        return;
    checkServiceOption(QStringLiteral("Restore"));
    if (!locateGbak())
        return;
    // Here the status name is made before the connection is set up, unlike in the backup, but it
    // reads only the boxes.
    if (cbStatusFile->isChecked())
        SetDefaultStatusFileName();
    setUpGbakConnection();
    Gbak->request.RestoreFiles = {TovRestoreFile{edBackup->text()}};
    Gbak->request.DataBaseFiles = {TovBddFile(edDatabase->text())};

    TOptionRestore options;
    // A second question even when the tick was already accepted. An unattended askYesNo answers
    // No, so an overwriting restore never runs unattended.
    if (cbOverwriteDatabaseOnRestore->isChecked()) {
        if (!askYesNo(false, QStringLiteral("Warning, Overwriting an existing database while it is open will cause data corruption. Are you sure no user has the database open?")))
            return;
        options.RestoreType = TRestoreType::rtReplace;
    } else {
        options.RestoreType = TRestoreType::rtCreate;
    }
    options.Service = cbUseService->isChecked();
    options.StatutMessageFile = edStatusMsgFile->text();
    options.Verbose = !options.StatutMessageFile.isEmpty();
    // Reads the box's text; no selection or "None" gives 4096.
    options.setPageSize(pageSizeOf(cbPageSize->currentText()));
    Gbak->setOpRestore(options);

    setBusy(true);
    setStatus(StatusColour::Yellow, QStringLiteral("Restoring Database... Please Wait"));
    try {
        if (Gbak->Restore()) {
            setStatus(StatusColour::Green, QStringLiteral("Restore Complete"));
            if (!Gbak->lastWarnings().isEmpty())
                showDetail(Gbak->lastWarnings());
        } else {
            setStatus(StatusColour::Red, QStringLiteral("Restore Failed. Check Option 'Overwrite Database On Restore'"));
            showDetail(Gbak->lastErrors());
        }
    } catch (...) {
        setStatus(StatusColour::Red, QStringLiteral("Restore Failed"));
        setBusy(false);
        throw;
    }
    setBusy(false);
}

// ---------------------------------------------------------------------------------------------
// Notification

// The text boxes of the notification page and their values in the settings, with their defaults.
QList<TForm1::EmailBox> TForm1::emailBoxes() const
{
    // The names are the keys as stored in the settings, and they must stay as they are for stored
    // values to load. Only Port and Subject have defaults; the other boxes default to empty.
    return {{"Host", EdHost, {}},
            {"Port", EdPort, QStringLiteral("25")},
            {"UserID", EdUserID, {}},
            {"SenderName", EdSenderName, {}},
            {"SenderAddress", edFrom, {}},
            {"Organisation", EdOrganisation, {}},
            {"ReceipientAddress", edAddress, {}},
            {"CCAddress", EdCcAdd, {}},
            {"BCCAddress", EdBccAdd, {}},
            {"Subject", edSubject, DefaultSubject}};
}

void TForm1::LoadEmailSettings()
{
    for (const EmailBox& box : emailBoxes())
        box.edit->setText(FSettings->readString(EmailSection, QLatin1String(box.name), box.defaultValue));
    cbEmailNotification->setChecked(readFlag(EmailSection, QStringLiteral("EmailNotification")));
    // Kept scrambled in the settings; an empty stored value goes through UnscrambleText like any
    // other.
    edSMTPPassword->setText(UnscrambleText(FSettings->readString(EmailSection, QStringLiteral("SMTPPW"))));
    cbAuthenticationScheme->setCurrentIndex(FSettings->readInteger(EmailSection, QStringLiteral("AuthenticationScheme"), 0));
}

void TForm1::SaveEmailSettings()
{
    for (const EmailBox& box : emailBoxes())
        FSettings->writeString(EmailSection, QLatin1String(box.name), box.edit->text());
    writeFlag(EmailSection, QStringLiteral("EmailNotification"), cbEmailNotification->isChecked());
    FSettings->writeString(EmailSection, QStringLiteral("SMTPPW"), ScrambleText(edSMTPPassword->text()));
    FSettings->writeInteger(EmailSection, QStringLiteral("AuthenticationScheme"), cbAuthenticationScheme->currentIndex());
}

NotificationMessage TForm1::BuildNotificationMessage(bool success) const
{
    NotificationMessage m;
    m.textBody = notificationText(success);
    m.htmlBody = notificationHtml(success);
    m.senderAddress = edFrom->text();
    m.senderName = EdSenderName->text();
    m.organisation = EdOrganisation->text();
    m.to = edAddress->text();
    m.cc = EdCcAdd->text();
    m.bcc = EdBccAdd->text();
    m.subject = edSubject->text();
    // Attached only when the status file exists as a regular file when the mail is built, for
    // example after gbak wrote its report.
    if (QFileInfo(edStatusMsgFile->text()).isFile())
        m.attachmentPath = edStatusMsgFile->text();
    return m;
}

// A notification never changes the backup's outcome: its failure only shows in the status bar,
// with the reason. A password that went over an unencrypted connection, or to a server whose
// certificate could not be verified, is said there too.
void TForm1::SendNotification(bool success)
{
    // The wait cursor stacks on the one setBusy set, and is restored once at the end, since the
    // catch below keeps std::exception from skipping that.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showStatusBar(QStringLiteral("Preparing Notification"));
    SmtpAccount account;
    account.host = EdHost->text();
    account.port = EdPort->text();
    account.userName = EdUserID->text();
    account.password = edSMTPPassword->text();
    account.authLogin = cbAuthenticationScheme->currentIndex() == 1;
    MailDelivery delivery;
    try {
        delivery = sendNotificationMail(account, BuildNotificationMessage(success));
    } catch (const std::exception& e) {   // the message could not even be put together
        delivery.failure = QString::fromUtf8(e.what());
    }
    // For example, a refused connection shows "Notification Failed: " followed by the reason, and
    // a delivery that worked shows "Notification Complete".
    const QString text = delivery.failure.isEmpty() ? QStringLiteral("Notification Complete")
                                                    : QStringLiteral("Notification Failed: ") + delivery.failure;
    QString warning;
    // Only one warning is shown; a password sent in clear is named in place of an unverified
    // certificate.
    if (delivery.passwordInClear)
        warning = QStringLiteral(" (the SMTP password was sent unencrypted: the server offered no encryption)");
    else if (delivery.passwordToUnverifiedServer)
        warning = QStringLiteral(" (the SMTP password was sent to a server whose certificate could not be verified)");
    // A clean delivery only shows on the status bar. A failure or a password warning goes through
    // warnOnStatusBar, which also reports it to standard error in a headless or unattended run.
    if (delivery.failure.isEmpty() && warning.isEmpty())
        showStatusBar(text);
    else
        warnOnStatusBar(text + warning);
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Feedback

void TForm1::setStatus(StatusColour colour, const QString& caption)
{
    QColor c;
    switch (colour) {
    // Yellow is for a run in progress, Teal for a backup that is sending its notification, Green
    // for success and Red for failure.
    case StatusColour::Yellow: c = QColor(255, 255, 0); break;
    case StatusColour::Teal: c = QColor(0, 128, 128); break;
    case StatusColour::Green: c = QColor(0, 128, 0); break;
    case StatusColour::Red: c = QColor(255, 0, 0); break;
    }
    QPalette palette = Status->palette();
    palette.setColor(QPalette::Window, c);
    Status->setPalette(palette);
    // A Red caption is reported once: the comparison with the text still shown, before setText,
    // skips a repeat of the same caption.
    if (colour == StatusColour::Red && Status->text() != caption)   // a run that went well says nothing
        report(caption);
    Status->setText(caption);
    if (colour == StatusColour::Yellow) {   // a new run: the last one's reasons no longer apply
        StatusDetail->clear();
        StatusDetail->hide();
    }
}

// The status texts stay as they are; the reasons (or what else the user must know of the run) and
// gbak's report go beneath them.
void TForm1::showDetail(const QStringList& reasons)
{
    QStringList lines = reasons;
    const QString statusFile = edStatusMsgFile->text();
    // gbak's report is named only when that file exists, so a run that failed before gbak wrote
    // anything points at no file.
    if (!statusFile.isEmpty() && QFileInfo(statusFile).isFile())
        lines << QStringLiteral("gbak's report: ") + statusFile;
    // The lines are shown together, one per line, and each is also reported on its own.
    StatusDetail->setText(lines.join(u'\n'));
    StatusDetail->show();
    for (const QString& line : std::as_const(lines))
        report(line);
}

void TForm1::showStatusBar(const QString& text)
{
    StatusBar1->showMessage(text);
}

void TForm1::warnOnStatusBar(const QString& text)
{
    showStatusBar(text);
    report(text);
}

void TForm1::setBusy(bool busy)
{
    // An unchanged state returns at once, so that each override cursor set here is matched by one
    // restore.
    if (busy == FBusy)
        return;
    FBusy = busy;
    btnBackup->setEnabled(!busy);
    btnRestore->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// What a scheduled run must tell (failures, their reasons, warnings) goes to standard error, whether
// or not it has a window; a run that went well is silent there, so that cron mails nobody.
void TForm1::report(const QString& text) const
{
    // Converted to the local 8-bit encoding, with one line per call and the prefix "dbminder: ".
    if (m_headless || m_unattended)
        std::fprintf(stderr, "dbminder: %s\n", text.toLocal8Bit().constData());
}

bool TForm1::askYesNo(bool warning, const QString& text)
{
    // Unattended, every question is answered No without being shown: the overwrite setting is
    // unticked, an overwriting restore stops, and a close is not held back.
    if (m_unattended)
        return false;
    return Dialogs::message(warning ? Dialogs::Kind::Warning : Dialogs::Kind::Confirmation, text,
                            Dialogs::Yes | Dialogs::No, Dialogs::No) == Dialogs::Yes;
}
