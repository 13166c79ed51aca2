#pragma once
#include "data/SessionState.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TDataModuleSec;
class TKelmFbUsers;

// The logon dialog: user, password and role, with the users already attached. Whatever closes it
// writes the entries into the session and the saved logon; exec() == Accepted means the session
// fields hold the logon.
class TfrmLog : public QDialog {
    Q_OBJECT
public:
    TfrmLog(SessionState& session, QWidget* parent = nullptr);
    ~TfrmLog() override;

    // Handlers.
    void FormCreate();
    void WMStartLogon();    // lists the attached users once the dialog is shown
    void WMLogonError();
    void edUserExit();
    bool FormCloseQuery();  // true when the dialog may close
    void ActionLogonExecute();
    void ActionHelpExecute();

    // The saved logon of a user: a section per user name below "Logon Defaults", or that section
    // itself for an empty name.
    static QString logonDefaultsSection(const QString& userName);

    QLineEdit* edUser = nullptr;
    QLineEdit* edPassword = nullptr;
    QComboBox* edRole = nullptr;
    QCheckBox* cbSave = nullptr;
    QPlainTextEdit* mUser = nullptr;
    QAction* ActionLogon = nullptr;
    QAction* ActionHelp = nullptr;
    TKelmFbUsers* KelmFbUsers = nullptr;
    std::unique_ptr<TDataModuleSec> SecurityData;
    QStringList AttachedUsers;

    static constexpr const char* DatabaseLogonErrorMessage =
        "Database Logon Error!\r\rInitial Support - Try Checking the following:\rCheck FB Server is Running\r"
        "Check Database Path Settings\rIf Networked, Check Server Connection\r"
        "If Networked, Check Firewall is not Blocking Access\rCheck Permissions";
    static constexpr const char* LogonErrorMessage = "Error Logging on to Database! ";
    static constexpr const char* MustEnterMessage =
        "You must enter User Name, Password and Role!\rWould you like to Re-Enter?";

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void watchKeys(QWidget* widget);
    void onFocusChanged(QWidget* old, QWidget* now);
    // The two checks of leaving the user box and, when they pass, the saved password and role;
    // true when the name may log on.
    bool checkUser();
    void refuseAttachedUser(const QString& name);
    bool serverAcceptsLogon();
    QString connectionString() const;
    bool entriesComplete() const;
    void fillSavedLogon(const QString& userName);
    void saveLogon();
    void postToSelf(void (TfrmLog::*handler)());

    SessionState& m_session;
    bool m_started = false;
    bool m_checkingUser = false;
    bool m_enterDown = false;
};
