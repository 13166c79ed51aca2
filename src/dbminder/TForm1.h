#pragma once
#include "dbminder/NotificationMail.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class Settings;
class TovIbGbak;

// The database utility's window: backs up and restores the estimating database through gbak, keeps
// the database path, server and protocol that Brenvo reads, and mails a report after each backup.
// With the parameter "backup" it runs one backup unattended. Without a display (headless) the window
// is never shown: messages go to standard error and nothing goes to the clipboard.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    enum class Display { Window, Headless };

    // parameters: the command line without the program's name.
    explicit TForm1(const QStringList& parameters, Display display = Display::Window, QWidget* parent = nullptr);
    ~TForm1() override;

    bool unattended() const { return m_unattended; }
    bool busy() const { return FBusy; }
    // Outcome of the last backup run (false also when it could not start).
    bool lastBackupSucceeded() const { return m_lastBackupSucceeded; }

    // Handlers.
    void btnBackupClick();
    void btnRestoreClick();
    void btnBrowseClick();
    void btnBackupToClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void cbOverwriteDatabaseOnRestoreClick();
    void edDatabaseExit();
    void edBackupExit();
    void edServerLocationExit();
    void cbProtocolChange();
    void cbProtocolExit();
    void TimerTimer();
    void TimerEndAppTimer();
    void SetDefaultStatusFileName();

    void SendNotification(bool success);
    NotificationMessage BuildNotificationMessage(bool success) const;
    void LoadEmailSettings();
    void SaveEmailSettings();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildBackupPage();
    QWidget* buildEmailPage();
    void connectHandlers();

    void FormCreate();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();

    struct EmailBox {
        const char* name;
        QLineEdit* edit;
        QString defaultValue;
    };
    QList<EmailBox> emailBoxes() const;
    void readGbakSettings();
    void writeSettings();
    bool readFlag(const QString& section, const QString& name) const;
    void writeFlag(const QString& section, const QString& name, bool value);
    void writeProtocol();

    // Steps shared by backup and restore.
    void checkServiceOption(const QString& operation);
    bool locateGbak();
    void setUpGbakConnection();

    enum class StatusColour { Yellow, Teal, Green, Red };
    void setStatus(StatusColour colour, const QString& caption);
    void showDetail(const QStringList& reasons);
    void reportLeftOverRestoreCopies();
    void showStatusBar(const QString& text);
    void warnOnStatusBar(const QString& text);   // also on standard error in an unattended run
    void setBusy(bool busy);

    // A question; an unattended run takes No without asking.
    bool askYesNo(bool warning, const QString& text);
    void report(const QString& text) const;

    const bool m_headless;
    const bool m_unattended;
    bool m_lastBackupSucceeded = false;

    QString FDatabasePath;
    QString FBackupPath;
    QString FAppDir;
    std::unique_ptr<Settings> FSettings;
    int FConnectionProtocol = 0;
    bool FBusy = false;
    bool FUnattendedStarted = false;

    TovIbGbak* Gbak = nullptr;
    QTimer* Timer = nullptr;
    QTimer* TimerEndApp = nullptr;

    QTabWidget* PageControl = nullptr;
    QLineEdit* edDatabase = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLineEdit* edBackup = nullptr;
    QPushButton* btnBackupTo = nullptr;
    QLineEdit* edServerLocation = nullptr;
    QComboBox* cbProtocol = nullptr;
    QCheckBox* cbEmailNotification = nullptr;
    QCheckBox* cbGarbageCollection = nullptr;
    QCheckBox* cbIgnoreItemsInLimbo = nullptr;
    QCheckBox* cbChecksum = nullptr;
    QCheckBox* cbUseService = nullptr;
    QCheckBox* cbOverwriteDatabaseOnRestore = nullptr;
    QLineEdit* edStatusMsgFile = nullptr;
    QCheckBox* cbStatusFile = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QComboBox* cbPageSize = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* BitBtn1 = nullptr;

    QLineEdit* EdHost = nullptr;
    QLineEdit* EdPort = nullptr;
    QLineEdit* EdUserID = nullptr;
    QLineEdit* EdSenderName = nullptr;
    QLineEdit* edFrom = nullptr;
    QLineEdit* EdOrganisation = nullptr;
    QLineEdit* edSMTPPassword = nullptr;
    QComboBox* cbAuthenticationScheme = nullptr;
    QLineEdit* edAddress = nullptr;
    QLineEdit* EdCcAdd = nullptr;
    QLineEdit* EdBccAdd = nullptr;
    QLineEdit* edSubject = nullptr;
    QPushButton* BitBtn4 = nullptr;

    QLabel* Status = nullptr;
    QLabel* StatusDetail = nullptr;   // why the last run failed, and where gbak's report is
    QStatusBar* StatusBar1 = nullptr;
};
