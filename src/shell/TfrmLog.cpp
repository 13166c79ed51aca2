/*
 * Runs the logon dialog. On creation it reads the server's users and takes the role list and save
 * option from the settings; once first shown, it lists, as KELMDBA, the users already attached.
 * Leaving the user box, the Logon action or a released Enter checks the name against the attached
 * users and the server's users, and a checked name fills the saved password and role. When the
 * server's users could not be read, the server judges the name and password by an attach as that
 * user. Every close goes through FormCloseQuery, which copies the entries into the session and
 * writes the saved logon.
 */
#include "shell/TfrmLog.h"

#include "data/DbError.h"
#include "platform/AdminCredentials.h"
#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/HelpKey.h"
#include "platform/Scramble.h"
#include "platform/Settings.h"
#include "platform/UpperCaseInput.h"
#include "platform/WaitNotice.h"
#include "shell/AttachedUsers.h"
#include "shell/TDataModuleSec.h"
#include "shell/TKelmFbUsers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A user's saved logon lives in a subsection below LogonDefaults; see logonDefaultsSection.
const QString LogonDefaults = QStringLiteral("Logon Defaults");
const QString LogonRoles = QStringLiteral("Logon Roles");
// The two built-in roles; fillSavedLogon maps a saved role by these names to places 0 and 1.
const QString Supervisor = QStringLiteral("SUPERVISOR");
const QString Estimator = QStringLiteral("ESTIMATOR");

// The password box shows a star for each character.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

bool isEnter(const QEvent* event)
{
    // The cast is valid only because each caller has already checked that the event is a key press
    // or key release.
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A held key's repeats are not counted as Enter and reach the controls unchanged.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat();
}

}

TfrmLog::TfrmLog(SessionState& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("frmLog"));
    HelpKey::setHelpContext(this, 56);
    setWindowTitle(QStringLiteral("Logon..."));
    // A fixed-size dialog whose title bar has only the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The controls must exist before FormCreate, which refills the role box and sets the save box.
    createControls();
    connect(qApp, &QApplication::focusChanged, this, &TfrmLog::onFocusChanged);
    FormCreate();
}

TfrmLog::~TfrmLog()
{
    // Deleting the controls moves the focus; by then this dialog is no longer whole.
    disconnect(qApp, &QApplication::focusChanged, this, &TfrmLog::onFocusChanged);
}

void TfrmLog::createControls()
{
    KelmFbUsers = new TKelmFbUsers(this);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ActionToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeAction = [this, toolBar](const char* name, const QString& text, const QString& shortcut,
                                      void (TfrmLog::*handler)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(shortcut));
        // Alt+L and Alt+H fire from any control inside the dialog, but not from other windows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
        // Added to the dialog itself as well as the toolbar, so the shortcut belongs to the dialog
        // and its children.
        addAction(action);
        toolBar->addAction(action);
        return action;
    };
    ActionLogon = makeAction("ActionLogon", QStringLiteral("&Logon"), QStringLiteral("Alt+L"), &TfrmLog::ActionLogonExecute);
    ActionHelp = makeAction("ActionHelp", QStringLiteral("&Help"), QStringLiteral("Alt+H"), &TfrmLog::ActionHelpExecute);

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setValidator(new UpperCaseInput(edUser));

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    auto* starStyle = new StarPasswordStyle;
    // QWidget::setStyle does not take ownership, so parenting the style to the password box
    // deletes it with the box.
    starStyle->setParent(edPassword);
    edPassword->setStyle(starStyle);
    edPassword->setEchoMode(QLineEdit::Password);

    edRole = new QComboBox(this);
    edRole->setObjectName(QStringLiteral("edRole"));
    edRole->setEditable(true);
    // Typed text is not added as a new entry, yet currentText still returns it, so a typed role
    // counts.
    edRole->setInsertPolicy(QComboBox::NoInsert);
    edRole->lineEdit()->setValidator(new UpperCaseInput(edRole));
    edRole->addItems({Supervisor, Estimator});
    // Starts empty, so a role must be chosen or typed.
    edRole->setCurrentIndex(-1);

    cbSave = new QCheckBox(QStringLiteral("&Auto Entry of Password and Role on next Logon"), this);
    cbSave->setObjectName(QStringLiteral("cbSave"));
    cbSave->setToolTip(QStringLiteral("Pickup 'Password' and 'Role' on next logon"));

    mUser = new QPlainTextEdit(this);
    mUser->setObjectName(QStringLiteral("mUser"));
    mUser->setReadOnly(true);
    // Click focus only keeps the list out of the Tab chain.
    mUser->setFocusPolicy(Qt::ClickFocus);
    mUser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mUser->setFixedHeight(90);

    auto labelFor = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto* form = new QFormLayout;
    form->addRow(labelFor(QStringLiteral("Enter User &Name"), edUser), edUser);
    form->addRow(labelFor(QStringLiteral("Enter User &Password:"), edPassword), edPassword);
    form->addRow(labelFor(QStringLiteral("Select &Role"), edRole), edRole);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(toolBar);
    layout->addLayout(form);
    layout->addWidget(cbSave);
    layout->addWidget(labelFor(QStringLiteral("Users Currently Connected :"), mUser));
    layout->addWidget(mUser);

    setTabOrder(edUser, edPassword);
    setTabOrder(edPassword, edRole);
    setTabOrder(edRole, cbSave);
    // The combo's inner line edit is watched too, because typed keys reach it rather than the
    // combo.
    for (QWidget* w : {static_cast<QWidget*>(edUser), static_cast<QWidget*>(edPassword), static_cast<QWidget*>(edRole),
                       static_cast<QWidget*>(edRole->lineEdit()), static_cast<QWidget*>(cbSave),
                       static_cast<QWidget*>(mUser)})
        watchKeys(w);
    watchKeys(this);
    edUser->setFocus();
}

// Key preview: the dialog sees Enter before its controls do.
void TfrmLog::watchKeys(QWidget* widget)
{
    widget->installEventFilter(this);
}

void TfrmLog::FormCreate()
{
    // Asks the server for its users while the dialog is being built, before it is shown.
    SecurityData = std::make_unique<TDataModuleSec>(m_session);
    SecurityData->LoadSecurityUsers();

    const Settings settings;
    // The value names of a LogonRoles section replace the two built-in roles.
    if (settings.sectionExists(LogonRoles)) {
        edRole->clear();
        edRole->addItems(settings.valueNames(LogonRoles));
        edRole->setCurrentIndex(-1);
    }
    // ShowSaveOption hides the box only when it is exactly "False"; Save ticks it only when it is
    // exactly "True". A hidden box stays unticked unless fillSavedLogon ticks it.
    const bool showSaveOption =
        settings.readString(LogonDefaults, QStringLiteral("ShowSaveOption"), QStringLiteral("True")) != QLatin1String("False");
    cbSave->setVisible(showSaveOption);
    if (showSaveOption)
        cbSave->setChecked(settings.readString(LogonDefaults, QStringLiteral("Save"), QStringLiteral("False"))
                           == QLatin1String("True"));
}

void TfrmLog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The listing runs only on the first show, queued so it starts after the show event has
    // returned.
    if (!m_started) {
        m_started = true;
        postToSelf(&TfrmLog::WMStartLogon);
    }
}

void TfrmLog::postToSelf(void (TfrmLog::*handler)())
{
    // Queued: the handler runs from the event loop after the caller has returned.
    QMetaObject::invokeMethod(this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); },
                              Qt::QueuedConnection);
}

QString TfrmLog::connectionString() const
{
    // The listing uses the session's own protocol, server and path.
    return AttachedUsersConnectionString(m_session.serverProtocol, m_session.serverAddress, m_session.databasePath);
}

void TfrmLog::WMStartLogon()
{
    // The listing may wait for the server: the dialog is on the screen, drawn, before it begins.
    if (isVisible())
        WaitNotice::showDrawn(*this);
    try {
        try {
            // As owner, KELMDBA sees every attachment; the result ends with a line holding the
            // count.
            AttachedUsers = KelmFbUsers->ListAttachedUsers(connectionString(), QStringLiteral("KELMDBA"),
                                                           AdminCredentials::password(QStringLiteral("KELMDBA")));
        } catch (const std::exception&) {
            // Where the server's users could not be read either, the logon itself asks the server
            // (serverAcceptsLogon); nothing is listed here.
            if (SecurityData->Unreadable)
                return;
            // Otherwise the error is shown and the program terminated. The rethrow then reaches
            // the outer handler, which posts WMLogonError.
            Dialogs::error(QString::fromLatin1(DatabaseLogonErrorMessage));
            terminateApplication();
            throw;
        }
        // The count line is dropped, so {"ALPHA","BETA","2"} shows ALPHA and BETA.
        for (const QString& name : AttachedUserNames(AttachedUsers))
            mUser->appendPlainText(name);
    } catch (const std::exception&) {
        postToSelf(&TfrmLog::WMLogonError);
    }
}

void TfrmLog::WMLogonError()
{
    Dialogs::error(QString::fromLatin1(LogonErrorMessage));
    terminateApplication();
    if (isVisible())
        reject();
}

void TfrmLog::onFocusChanged(QWidget* old, QWidget* now)
{
    // Leaving the user box for another control of the dialog; a message box or another window
    // taking the focus is no exit.
    if (old == edUser && now && now != edUser && isAncestorOf(now) && !m_checkingUser)
        runGuarded([this] { edUserExit(); });
}

void TfrmLog::edUserExit()
{
    checkUser();
}

bool TfrmLog::checkUser()
{
    // The flag stays set for the whole check; the scope guard clears it on every return.
    m_checkingUser = true;
    const auto guard = qScopeGuard([this] { m_checkingUser = false; });
    const QString name = edUser->text();
    // Case-sensitive comparison against the listing. When the listing failed with the users
    // unreadable, AttachedUsers is empty and nobody is refused here.
    if (AttachedUserNames(AttachedUsers).contains(name)) {
        refuseAttachedUser(name);
        return false;
    }
    // With unreadable users UserNames is empty, so this test is skipped and serverAcceptsLogon
    // judges the name instead.
    if (!SecurityData->Unreadable && !SecurityData->UserNames.contains(name)) {
        Dialogs::information(QStringLiteral("'") + name + QStringLiteral("' is not a valid User Name. ") + u'\r'
                             + QStringLiteral("See your administrator to obtain a valid User Name."));
        edUser->setFocus();
        return false;
    }
    // Only an accepted name gets its saved password and role, and the focus moves on.
    fillSavedLogon(name);
    edPassword->setFocus();
    return true;
}

void TfrmLog::refuseAttachedUser(const QString& name)
{
    Dialogs::information(QStringLiteral("User '") + name + QStringLiteral("' is already logged on to the database. ")
                         + QStringLiteral("Only one database connection, per user, is allowed.") + u'\r'
                         + QStringLiteral("If you require concurrent access you may be able to logon as different user, ")
                         + QStringLiteral("or create a new user name and log on as that user.")
                         + QStringLiteral("Alternatively, close the other session Logged on as ") + name);
    // The focus returns to the user box so another name can be entered.
    edUser->setFocus();
}

// Without the server's user list the server itself checks the name and the password, by attaching
// as that user; a refusal is shown in its own words and the dialog stays. The one connection per user
// is then checked with what every user may see: its own other attachments.
bool TfrmLog::serverAcceptsLogon()
{
    const QString name = edUser->text();
    QStringList own;
    try {
        // Attaches as the typed user. A wrong name or password raises DbError, whose message is
        // shown while the dialog stays open.
        own = ListAttachedUsers(connectionString(), name, edPassword->text());
    } catch (const DbError& e) {
        Dialogs::error(e.message());
        edPassword->setFocus();
        edPassword->selectAll();
        return false;
    }
    // A listing made as this user shows only that user's other attachments, so finding the name
    // means another session is already open.
    if (AttachedUserNames(own).contains(name)) {
        refuseAttachedUser(name);
        return false;
    }
    return true;
}

void TfrmLog::fillSavedLogon(const QString& userName)
{
    const Settings settings;
    const QString section = logonDefaultsSection(userName);
    // Nothing is filled unless this user's section holds Save=True exactly.
    if (settings.readString(section, QStringLiteral("Save"), QStringLiteral("False")) != QLatin1String("True"))
        return;
    cbSave->setChecked(true);
    // saveLogon stores the password scrambled, so it is unscrambled here.
    edPassword->setText(UnscrambleText(settings.readString(section, QStringLiteral("PW"))));
    // The saved role picks an entry by its place, whatever the entries are called.
    const QString role = settings.readString(section, QStringLiteral("Role"));
    const int index = role == Supervisor ? 0 : role == Estimator ? 1 : -1;
    // Example: with roles {"A"} from LogonRoles, a saved ESTIMATOR gives index 1, which is not
    // below the count of 1, so the box is left as it is.
    if (index >= 0 && index < edRole->count())
        edRole->setCurrentIndex(index);
}

void TfrmLog::ActionLogonExecute()
{
    // With the focus still in the user box the name has not been checked yet.
    if (focusWidget() == edUser && !checkUser())
        return;
    // Missing entries are asked about when the dialog closes.
    if (SecurityData->Unreadable && entriesComplete() && !serverAcceptsLogon())
        return;
    accept();
}

void TfrmLog::ActionHelpExecute()
{
    // The same help context, 56, that the dialog registers.
    showHelpContext(QStringLiteral("Brenvo"), 56);
}

void TfrmLog::done(int result)
{
    // Accept and reject both end here, so Escape and the close button also pass through
    // FormCloseQuery.
    bool canClose = true;
    runGuarded([&] { canClose = FormCloseQuery(); });
    if (canClose)
        QDialog::done(result);
}

bool TfrmLog::FormCloseQuery()
{
    bool canClose = true;
    if (!entriesComplete()) {
        // Yes returns to the dialog; No terminates the program.
        if (Dialogs::message(Dialogs::Kind::Error, QString::fromLatin1(MustEnterMessage), Dialogs::Yes | Dialogs::No,
                             Dialogs::Yes)
            == Dialogs::Yes)
            canClose = false;
        else
            terminateApplication();
    }
    // The session and the saved logon are written whatever the answer, even when the dialog stays
    // open. The user is upper-cased, and each field is cut to its length.
    m_session.sessionUser = edUser->text().toUpper().left(SessionState::MaxUser);
    m_session.sessionPassword = edPassword->text().left(SessionState::MaxPassword);
    m_session.sessionRole = edRole->currentText().left(SessionState::MaxRole);
    saveLogon();
    return canClose;
}

bool TfrmLog::entriesComplete() const
{
    // A typed role counts as well as a chosen one.
    return !edUser->text().isEmpty() && !edPassword->text().isEmpty() && !edRole->currentText().isEmpty();
}

QString TfrmLog::logonDefaultsSection(const QString& userName)
{
    // "EST1" gives "Logon Defaults/EST1". An empty name writes to the bare section, whose Save
    // value FormCreate reads as the box's default.
    return userName.isEmpty() ? LogonDefaults : LogonDefaults + u'/' + userName;
}

void TfrmLog::saveLogon()
{
    Settings settings;
    const QString section = logonDefaultsSection(edUser->text());
    const bool save = cbSave->isChecked();
    // Unticked, Save becomes False and the user, role and password are blanked, which drops any
    // saved password.
    settings.writeString(section, QStringLiteral("Save"), save ? QStringLiteral("True") : QStringLiteral("False"));
    settings.writeString(section, QStringLiteral("User"), save ? edUser->text() : QString());
    settings.writeString(section, QStringLiteral("Role"), save ? edRole->currentText() : QString());
    // Only the scrambled form of the password is written.
    settings.writeString(section, QStringLiteral("PW"), save ? ScrambleText(edPassword->text()) : QString());
}

bool TfrmLog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter closes the dialog with OK when it is let go, as long as it was pressed here (not in a
    // message box that has just closed); Escape closes it with Cancel.
    if (event->type() == QEvent::KeyPress && isEnter(event)) {
        // Swallowing the press keeps the controls from acting on Enter. The flag marks that the
        // press happened here, so a release left over from a message box's own Enter does not log
        // on.
        m_enterDown = true;
        return true;   // the controls do nothing of their own with Enter
    }
    if (event->type() == QEvent::KeyRelease && isEnter(event)) {
        if (m_enterDown) {
            m_enterDown = false;
            // Runs through ActionLogonExecute, so Enter gets the same checks as the Logon action.
            runGuarded([this] { ActionLogonExecute(); });
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
