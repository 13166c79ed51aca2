// The utility window on real widgets (offscreen) with real gbak, a real database and a real SMTP
// listener: settings shared with Brenvo, backup, restore, notification, closing rules.
#include "DbMinderTestSupport.h"
#include "TestSupport.h"
#include "dbminder/TForm1.h"
#include "dbminder/TovIbGbak.h"
#include "platform/AdminCredentials.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/HelpKey.h"
#include "platform/Scramble.h"
#include "platform/Settings.h"
#include "platform/KnownFolders.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

using namespace DbMinderTest;

namespace {

QColor statusColour(QWidget& form)
{
    return child<QLabel>(form, "Status")->palette().color(QPalette::Window);
}

QString statusText(QWidget& form)
{
    return child<QLabel>(form, "Status")->text();
}

// The reasons shown beneath the status panel (empty while it is hidden).
QStringList failureDetail(QWidget& form)
{
    auto* detail = child<QLabel>(form, "StatusDetail");
    return detail->isVisibleTo(&form) ? detail->text().split(u'\n') : QStringList();
}

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

} // namespace

class TestDbMinderWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartDefaults();
    void f1OpensThePagesTopic();
    void settingsRoundTrip();
    void overwriteQuestionAtStartUp_data();
    void overwriteQuestionAtStartUp();
    void emptyStoredBackupPathFollowsTheDatabase();
    void unattendedRunLeavesTheRestoreChoice();
    void defaultStatusFileName_data();
    void defaultStatusFileName();
    void statusFileNameNeverTaken();
    void boxesStoreTheirValues();
    void browseStoresTheChoice();

    void backupAndRestore();
    void restoreAsksBeforeReplacing_data();
    void restoreAsksBeforeReplacing();
    void restoreOverAnOpenDatabaseFails_data();
    void restoreOverAnOpenDatabaseFails();
    void missingDatabaseFailsTheBackup();
    void incompleteRequestShownAsFailure();
    void backupPathNotSet();
    void gbakNotFound();
    void serviceOptionNeedsAServer();
    void notificationAfterBackup();
    void notificationFailureKeepsTheBackupResult();
    void notificationOverStartTls();
    void reportBesideTheBackupWhenTheDatabaseFolderIsNotOurs_data();
    void reportBesideTheBackupWhenTheDatabaseFolderIsNotOurs();
    void interruptedRestoreEndsGbakAndTellsWhereTheCopyIs();

    void unattendedBackupClosesTheWindow();
    void unattendedErrorsStayOnThePanel();
    void unattendedWithoutGbakClosesWithoutABox();
    void busyWindowRefusesToClose();
    void closingWithoutDatabasePath_data();
    void closingWithoutDatabasePath();
    void closingWritesTheSettingsFileOnce();
    void helpAndStatusFile();

private:
    std::unique_ptr<TForm1> newForm(const QStringList& parameters = {});
    void useDatabase(TForm1& form, const QString& database, const QString& backup);
    QString path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<QUrl> m_opened;
};

void TestDbMinderWindow::initTestCase()
{
    setupFirebirdEnvironment();
    setUrlHandlerForTests([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    AdminCredentials::setPassword(QStringLiteral("KELMDBA"), QStringLiteral("Adm1n-secret"));
}

void TestDbMinderWindow::init()
{
    TestSupport::scriptDialogs();
    TestSupport::clearSettings();
    m_dir = std::make_unique<QTemporaryDir>();
    m_opened.clear();
}

void TestDbMinderWindow::cleanup()
{
    QCOMPARE(QApplication::overrideCursor(), nullptr);   // every hourglass was taken back
}

std::unique_ptr<TForm1> TestDbMinderWindow::newForm(const QStringList& parameters)
{
    return std::make_unique<TForm1>(parameters);
}

void TestDbMinderWindow::useDatabase(TForm1& form, const QString& database, const QString& backup)
{
    child<QLineEdit>(form, "edDatabase")->setText(database);
    child<QLineEdit>(form, "edBackup")->setText(backup);
}

void TestDbMinderWindow::firstStartDefaults()
{
    auto form = newForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Database Utility for Int ''Embedded'' Server v2.32"));
    QCOMPARE(child<QLineEdit>(*form, "edDatabase")->text(), defaultDatabasePath());
    QCOMPARE(child<QLineEdit>(*form, "edBackup")->text(), defaultDataDir() + QStringLiteral("/KELMEST.FBK"));
    QCOMPARE(child<QLineEdit>(*form, "edServerLocation")->text(), QStringLiteral("localhost"));
    QCOMPARE(child<QComboBox>(*form, "cbProtocol")->currentText(), QStringLiteral("Local"));
    QCOMPARE(child<QComboBox>(*form, "cbPageSize")->currentIndex(), -1);
    QVERIFY(child<QCheckBox>(*form, "cbStatusFile")->isChecked());
    QVERIFY(!child<QCheckBox>(*form, "cbOverwriteDatabaseOnRestore")->isChecked());
    QVERIFY(child<QCheckBox>(*form, "cbUseService")->isHidden());
    QCOMPARE(child<QLineEdit>(*form, "EdPort")->text(), QStringLiteral("25"));
    QCOMPARE(child<QLineEdit>(*form, "edSubject")->text(), QStringLiteral("KelmEst.fdb Database Backup Notification"));
    QVERIFY(child<QLineEdit>(*form, "EdBccAdd")->isReadOnly());
    QCOMPARE(child<QLineEdit>(*form, "edSMTPPassword")->echoMode(), QLineEdit::Password);
    const QString status = child<QLineEdit>(*form, "edStatusMsgFile")->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(defaultDataDir())
                                + QStringLiteral("/KELMEST gbakStatus \\d{8} \\d{6}\\.txt$")).match(status).hasMatch(), qPrintable(status));
    QCOMPARE(statusText(*form), QStringLiteral("Status"));
    QVERIFY(Dialogs::shown().isEmpty());
}

// F1 opens the topic of the page that has the focus: the backup page's, or the e-mail page's.
void TestDbMinderWindow::f1OpensThePagesTopic()
{
    HelpKey helpKey(QStringLiteral("DbMinder"));
    qApp->installEventFilter(&helpKey);
    auto restore = qScopeGuard([&] { qApp->removeEventFilter(&helpKey); });
    auto form = newForm();
    form->show();
    QVERIFY(TestSupport::activate(form.get()));
    for (auto [box, context] : {std::pair<const char*, int>{"edDatabase", 2}, {"edAddress", 3}}) {
        m_opened.clear();
        auto* edit = child<QLineEdit>(*form, box);
        if (auto* tabs = form->findChild<QTabWidget*>())
            tabs->setCurrentWidget(tabs->widget(context == 2 ? 0 : 1));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        QCOMPARE(m_opened, QList<QUrl>{helpUrl(QStringLiteral("DbMinder"), context)});
    }
}

void TestDbMinderWindow::settingsRoundTrip()
{
    {
        Settings s;
        s.writeString("fbServer", "Address", "dbhost");
        s.writeString("fbServer", "Protocol", "cpTCP_IP");
        s.writeString("Database", "KelmEst", "/srv/data/KELMEST.FDB");
        s.writeString("gbak", "Protocol", "2");
        s.writeString("gbak", "GarbageCollection", "1");
        s.writeString("gbak", "CheckSum", "1");
        s.writeString("gbak", "IgnoreItemsInLimbo", "0");
        s.writeString("gbak", "UseService", "1");
        s.writeString("gbak", "StatusMsgFile", "/srv/data/last status.txt");
        s.writeString("gbak", "PageSize", "4");
        s.writeString("gbak", "RestoreType", "0");
        s.writeString("gbak", "BackupPath", "/srv/backup/KELMEST.FBK");
        s.writeString("EmailSettings", "Host", "mail.example.com");
        s.writeString("EmailSettings", "Port", "587");
        s.writeString("EmailSettings", "UserID", "office");
        s.writeString("EmailSettings", "SenderName", "Back Office");
        s.writeString("EmailSettings", "SenderAddress", "backup@example.com");
        s.writeString("EmailSettings", "Organisation", "Valdorian");
        s.writeString("EmailSettings", "ReceipientAddress", "it@example.com");
        s.writeString("EmailSettings", "CCAddress", "boss@example.com");
        s.writeString("EmailSettings", "BCCAddress", "archive@example.com");
        s.writeString("EmailSettings", "Subject", "Nightly backup");
        s.writeString("EmailSettings", "EmailNotification", "1");
        s.writeString("EmailSettings", "SMTPPW", ScrambleText("m@il pass"));
        s.writeString("EmailSettings", "AuthenticationScheme", "1");
    }
    auto form = newForm();
    QCOMPARE(child<QLineEdit>(*form, "edServerLocation")->text(), QStringLiteral("dbhost"));
    QCOMPARE(child<QLineEdit>(*form, "edDatabase")->text(), QStringLiteral("/srv/data/KELMEST.FDB"));
    QCOMPARE(child<QLineEdit>(*form, "edBackup")->text(), QStringLiteral("/srv/backup/KELMEST.FBK"));
    QCOMPARE(child<QComboBox>(*form, "cbProtocol")->currentText(), QStringLiteral("TCPIP"));
    QVERIFY(child<QCheckBox>(*form, "cbGarbageCollection")->isChecked());
    QVERIFY(child<QCheckBox>(*form, "cbChecksum")->isChecked());
    QVERIFY(!child<QCheckBox>(*form, "cbIgnoreItemsInLimbo")->isChecked());
    QVERIFY(child<QCheckBox>(*form, "cbUseService")->isChecked());
    QCOMPARE(child<QLineEdit>(*form, "edStatusMsgFile")->text(), QStringLiteral("/srv/data/last status.txt"));
    QCOMPARE(child<QComboBox>(*form, "cbPageSize")->currentText(), QStringLiteral("8192"));
    QCOMPARE(child<QLineEdit>(*form, "EdHost")->text(), QStringLiteral("mail.example.com"));
    QCOMPARE(child<QLineEdit>(*form, "EdPort")->text(), QStringLiteral("587"));
    QCOMPARE(child<QLineEdit>(*form, "EdBccAdd")->text(), QStringLiteral("archive@example.com"));
    QCOMPARE(child<QLineEdit>(*form, "edSubject")->text(), QStringLiteral("Nightly backup"));
    QVERIFY(child<QCheckBox>(*form, "cbEmailNotification")->isChecked());
    QCOMPARE(child<QLineEdit>(*form, "edSMTPPassword")->text(), QStringLiteral("m@il pass"));
    QCOMPARE(child<QComboBox>(*form, "cbAuthenticationScheme")->currentIndex(), 1);

    // Changes go back at close: Booleans as "1"/"0", the password scrambled, indexes as numbers.
    child<QCheckBox>(*form, "cbGarbageCollection")->setChecked(false);
    child<QCheckBox>(*form, "cbIgnoreItemsInLimbo")->setChecked(true);
    child<QComboBox>(*form, "cbProtocol")->setCurrentIndex(1);
    child<QComboBox>(*form, "cbPageSize")->setCurrentIndex(-1);
    child<QLineEdit>(*form, "edSMTPPassword")->setText(QStringLiteral("new secret"));
    child<QCheckBox>(*form, "cbEmailNotification")->setChecked(false);
    child<QComboBox>(*form, "cbAuthenticationScheme")->setCurrentIndex(0);
    child<QLineEdit>(*form, "edStatusMsgFile")->clear();
    QVERIFY(form->close());

    Settings s;
    QCOMPARE(s.readString("gbak", "GarbageCollection"), QStringLiteral("0"));
    QCOMPARE(s.readString("gbak", "CheckSum"), QStringLiteral("1"));
    QCOMPARE(s.readString("gbak", "IgnoreItemsInLimbo"), QStringLiteral("1"));
    QCOMPARE(s.readString("gbak", "UseService"), QStringLiteral("1"));
    QCOMPARE(s.readString("gbak", "Protocol"), QStringLiteral("1"));
    QCOMPARE(s.readString("gbak", "PageSize"), QStringLiteral("-1"));
    QCOMPARE(s.readString("gbak", "StatusMsgFile"), QString());
    QCOMPARE(s.readString("gbak", "Verbose"), QStringLiteral("0"));
    QCOMPARE(s.readString("gbak", "RestoreType"), QStringLiteral("0"));
    QCOMPARE(s.readString("fbServer", "Protocol"), QStringLiteral("cpNetBEUI"));
    QCOMPARE(s.readString("fbServer", "Address"), QStringLiteral("dbhost"));
    QCOMPARE(s.readString("EmailSettings", "SMTPPW"), ScrambleText(QStringLiteral("new secret")));
    QVERIFY(s.readString("EmailSettings", "SMTPPW").startsWith(QLatin1String(ScrambleMarker)));
    QCOMPARE(s.readString("EmailSettings", "EmailNotification"), QStringLiteral("0"));
    QCOMPARE(s.readString("EmailSettings", "AuthenticationScheme"), QStringLiteral("0"));
    QCOMPARE(s.readString("EmailSettings", "BCCAddress"), QStringLiteral("archive@example.com"));

    // And come back as they were left; an empty password is stored as the bare marker.
    auto again = newForm();
    QCOMPARE(child<QLineEdit>(*again, "edSMTPPassword")->text(), QStringLiteral("new secret"));
    QVERIFY(child<QCheckBox>(*again, "cbIgnoreItemsInLimbo")->isChecked());
    child<QLineEdit>(*again, "edSMTPPassword")->clear();
    child<QLineEdit>(*again, "edStatusMsgFile")->setText(QStringLiteral("/tmp/s.txt"));
    QVERIFY(again->close());
    QCOMPARE(Settings().readString("EmailSettings", "SMTPPW"), QString::fromLatin1(ScrambleMarker));
    QCOMPARE(Settings().readString("gbak", "Verbose"), QStringLiteral("1"));
}

void TestDbMinderWindow::overwriteQuestionAtStartUp_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("yes keeps the setting") << int(Dialogs::Yes) << true;
    QTest::newRow("no clears it") << int(Dialogs::No) << false;
}

void TestDbMinderWindow::overwriteQuestionAtStartUp()
{
    QFETCH(int, answer);
    QFETCH(bool, ticked);
    Settings().writeString("gbak", "RestoreType", "1");
    Dialogs::queueAnswer(answer);
    auto form = newForm();
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Warning);
    QVERIFY(Dialogs::shown().first().text.startsWith(QStringLiteral("You have selected Restore by 'Overwriting' the current database.\r")));
    QCOMPARE(child<QCheckBox>(*form, "cbOverwriteDatabaseOnRestore")->isChecked(), ticked);
}

void TestDbMinderWindow::emptyStoredBackupPathFollowsTheDatabase()
{
    Settings s;
    s.writeString("Database", "KelmEst", "/data/estimates/KELMEST.FDB");
    s.writeString("gbak", "BackupPath", "");
    auto form = newForm();
    QCOMPARE(child<QLineEdit>(*form, "edBackup")->text(), QStringLiteral("/data/estimates/KELMEST.FBK"));
}

void TestDbMinderWindow::unattendedRunLeavesTheRestoreChoice()
{
    Settings().writeString("gbak", "RestoreType", "1");
    auto form = newForm({QStringLiteral("BackUp")});
    QVERIFY(form->unattended());
    QVERIFY(!child<QCheckBox>(*form, "cbOverwriteDatabaseOnRestore")->isChecked());
    QVERIFY(Dialogs::shown().isEmpty());   // no question stops the unattended run
    QVERIFY(form->close());
    QCOMPARE(Settings().readString("gbak", "RestoreType"), QStringLiteral("1"));
}

void TestDbMinderWindow::defaultStatusFileName_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("start");
    // Paths below the test's own folder, which exists and can be written.
    QTest::newRow("extension dropped") << QStringLiteral("data/KELMEST.FDB") << QStringLiteral("data/KELMEST gbakStatus ");
    QTest::newRow("dots in folders stay") << QStringLiteral("srv/v1.2/KELMEST.FDB") << QStringLiteral("srv/v1.2/KELMEST gbakStatus ");
    QTest::newRow("only the last extension") << QStringLiteral("d/my.est.fdb") << QStringLiteral("d/my.est gbakStatus ");
    QTest::newRow("no dot: the whole path") << QStringLiteral("v1.2/KELMEST") << QStringLiteral("v1.2/KELMEST gbakStatus ");
}

void TestDbMinderWindow::defaultStatusFileName()
{
    QFETCH(QString, database);
    QFETCH(QString, start);
    database = path(database);
    start = path(start);
    QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
    auto form = newForm();
    child<QLineEdit>(*form, "edDatabase")->setText(database);
    form->SetDefaultStatusFileName();
    const QString name = child<QLineEdit>(*form, "edStatusMsgFile")->text();
    QVERIFY2(name.startsWith(start), qPrintable(name));
    QVERIFY2(QRegularExpression(QStringLiteral("^ \\d{8} \\d{6}\\.txt$")).match(name.mid(start.size() - 1)).hasMatch(), qPrintable(name));
}

// Two runs within one second must not meet the first run's report.
void TestDbMinderWindow::statusFileNameNeverTaken()
{
    auto form = newForm();
    child<QLineEdit>(*form, "edDatabase")->setText(path(QStringLiteral("KELMEST.FDB")));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        form->SetDefaultStatusFileName();
        const QString name = child<QLineEdit>(*form, "edStatusMsgFile")->text();
        QVERIFY2(!QFile::exists(name) && !names.contains(name), qPrintable(name));
        QFile report(name);
        QVERIFY(report.open(QIODevice::WriteOnly));
        names << name;
    }
}

void TestDbMinderWindow::boxesStoreTheirValues()
{
    auto form = newForm();
    form->show();
    QVERIFY(TestSupport::activate(form.get()));
    auto* database = child<QLineEdit>(*form, "edDatabase");
    database->setFocus();
    database->selectAll();
    QTest::keyClicks(database, QStringLiteral("/typed/KELMEST.FDB"));
    QTest::keyClick(database, Qt::Key_Return);
    QCOMPARE(Settings().readString("Database", "KelmEst"), QStringLiteral("/typed/KELMEST.FDB"));

    auto* server = child<QLineEdit>(*form, "edServerLocation");
    server->setFocus();
    server->selectAll();
    QTest::keyClicks(server, QStringLiteral("dbserver"));
    child<QLineEdit>(*form, "edBackup")->setFocus();   // leaving the box stores it
    QCOMPARE(Settings().readString("fbServer", "Address"), QStringLiteral("dbserver"));

    auto* protocol = child<QComboBox>(*form, "cbProtocol");
    protocol->setCurrentIndex(2);
    emit protocol->activated(2);
    QCOMPARE(Settings().readString("fbServer", "Protocol"), QStringLiteral("cpTCP_IP"));
    form->close();
}

void TestDbMinderWindow::browseStoresTheChoice()
{
    auto form = newForm();
    Dialogs::queueAnswer(QStringLiteral("/picked/KELMEST.FDB"));
    child<QPushButton>(*form, "btnBrowse")->click();
    QCOMPARE(child<QLineEdit>(*form, "edDatabase")->text(), QStringLiteral("/picked/KELMEST.FDB"));
    QCOMPARE(Settings().readString("Database", "KelmEst"), QStringLiteral("/picked/KELMEST.FDB"));
    Dialogs::queueAnswer(QStringLiteral("/picked/KELMEST.FBK"));
    child<QPushButton>(*form, "btnBackupTo")->click();
    QCOMPARE(child<QLineEdit>(*form, "edBackup")->text(), QStringLiteral("/picked/KELMEST.FBK"));
    QCOMPARE(Settings().readString("gbak", "BackupPath"), QStringLiteral("/picked/KELMEST.FBK"));
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::shown().at(0).kind, Dialogs::Kind::OpenFile);
    // Cancelled: nothing changes.
    child<QPushButton>(*form, "btnBrowse")->click();
    QCOMPARE(child<QLineEdit>(*form, "edDatabase")->text(), QStringLiteral("/picked/KELMEST.FDB"));
}

void TestDbMinderWindow::backupAndRestore()
{
    const QString db = path(QStringLiteral("KELMEST.FDB"));
    createDatabase(db, 6);
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("KELMEST.FBK")));
    child<QCheckBox>(*form, "cbGarbageCollection")->setChecked(true);
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QCOMPARE(statusColour(*form), Green);
    QVERIFY(form->lastBackupSucceeded());
    QVERIFY(QFileInfo(path(QStringLiteral("KELMEST.FBK"))).size() > 0);
    const QString status = child<QLineEdit>(*form, "edStatusMsgFile")->text();
    QVERIFY2(status.startsWith(path(QStringLiteral("KELMEST gbakStatus "))) && QFile::exists(status), qPrintable(status));
    const QString clip = QGuiApplication::clipboard()->text();
    QCOMPARE(clip, QStringLiteral(R"(gbak -b -user "KELMDBA" -pas "****" -gar -tra -y "%1" -ver "%2" "%3")")
                       .arg(status, db, path(QStringLiteral("KELMEST.FBK"))));
    QVERIFY(!clip.contains(QStringLiteral("Adm1n-secret")));
    QVERIFY(Dialogs::shown().isEmpty());

    // Restore into a new file with page size "None", which runs with 4096.
    const QString restored = path(QStringLiteral("RESTORED.FDB"));
    child<QLineEdit>(*form, "edDatabase")->setText(restored);
    child<QComboBox>(*form, "cbPageSize")->setCurrentIndex(0);
    child<QPushButton>(*form, "btnRestore")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Restore Complete"));
    QCOMPARE(statusColour(*form), Green);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral(R"(gBak -c -user "KELMDBA" -pas "****" -page 4096 -y ")")));
    QCOMPARE(countRows(restored), 6);

    // A second restore without "overwrite" refuses the existing file.
    child<QPushButton>(*form, "btnRestore")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Restore Failed. Check Option 'Overwrite Database On Restore'"));
    QCOMPARE(statusColour(*form), Red);
    QVERIFY2(failureDetail(*form).first().contains(QStringLiteral("already exists")), qPrintable(failureDetail(*form).join(u'|')));
    QCOMPARE(countRows(restored), 6);
}

void TestDbMinderWindow::restoreAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    QTest::newRow("yes replaces") << int(Dialogs::Yes) << QStringLiteral("Restore Complete") << 3;
    QTest::newRow("no runs nothing") << int(Dialogs::No) << QStringLiteral("Status") << 0;
}

void TestDbMinderWindow::restoreAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(QString, status);
    QFETCH(int, rows);
    const QString db = path(QStringLiteral("REPLACE.FDB"));
    createDatabase(db, 3);
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("REPLACE.FBK")));
    form->btnBackupClick();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    runIsql(QStringLiteral("connect '%1' user 'KELMDBA';\ndelete from T;\ncommit;\n").arg(db));
    child<QLabel>(*form, "Status")->setText(QStringLiteral("Status"));

    Dialogs::queueAnswer(int(Dialogs::Yes));   // the warning when ticking the box
    child<QCheckBox>(*form, "cbOverwriteDatabaseOnRestore")->setChecked(true);
    Dialogs::queueAnswer(answer);              // the question before the run
    child<QPushButton>(*form, "btnRestore")->click();
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::shown().at(1).text, QStringLiteral("Warning, Overwriting an existing database while it is open will cause data corruption. Are you sure no user has the database open?"));
    QCOMPARE(statusText(*form), status);
    QCOMPARE(countRows(db), rows);
}

void TestDbMinderWindow::restoreOverAnOpenDatabaseFails_data()
{
    QTest::addColumn<bool>("otherEngineMode");
    QTest::newRow("held in our engine mode") << false;
    QTest::newRow("held in another engine mode") << true;
}

// Replacing a database that another program has open is refused before gbak starts, with the reason;
// the database stays as it was whichever engine mode the other program runs.
void TestDbMinderWindow::restoreOverAnOpenDatabaseFails()
{
    QFETCH(bool, otherEngineMode);
    const QString db = path(QStringLiteral("OPEN.FDB"));
    createDatabase(db, 4);
    Settings().writeString("gbak", "RestoreType", "1");
    Dialogs::queueAnswer(int(Dialogs::Yes));
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("OPEN.FBK")));
    form->btnBackupClick();
    QVERIFY(form->lastBackupSucceeded());
    DatabaseHolder holder;
    QVERIFY(holder.start(db, otherEngineMode ? writeEngineConfiguration(path(QStringLiteral("super")), QStringLiteral("Super")) : QString()));
    Dialogs::clearScript();
    Dialogs::queueAnswer(int(Dialogs::Yes));
    child<QPushButton>(*form, "btnRestore")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Restore Failed"));
    QCOMPARE(statusColour(*form), Red);
    QCOMPARE(Dialogs::shownTexts().last(),
             QStringLiteral("Error, the database \"%1\" is open in another program; close it there before restoring over it").arg(db));
    QVERIFY(!form->busy());
    holder.stop();
    QCOMPARE(countRows(db), 4);
}

void TestDbMinderWindow::missingDatabaseFailsTheBackup()
{
    auto form = newForm();
    useDatabase(*form, path(QStringLiteral("MISSING.FDB")), path(QStringLiteral("MISSING.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Failed"));
    QCOMPARE(statusColour(*form), Red);
    QVERIFY(!form->lastBackupSucceeded());
    QVERIFY(Dialogs::shown().isEmpty());   // gbak's own errors are in its status file
    QFile status(child<QLineEdit>(*form, "edStatusMsgFile")->text());
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY(status.readAll().contains("MISSING.FDB"));
    // ...and beneath the panel, with where the whole report is.
    const QStringList detail = failureDetail(*form);
    QVERIFY2(detail.contains(QStringLiteral("I/O error during \"open\" operation for file \"%1\"").arg(path(QStringLiteral("MISSING.FDB")))),
             qPrintable(detail.join(u'|')));
    QCOMPARE(detail.last(), QStringLiteral("gbak's report: ") + status.fileName());

    // The next run starts without the last one's reasons.
    const QString db = path(QStringLiteral("PRESENT.FDB"));
    createDatabase(db, 1);
    useDatabase(*form, db, path(QStringLiteral("PRESENT.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QCOMPARE(failureDetail(*form), QStringList());
}

void TestDbMinderWindow::incompleteRequestShownAsFailure()
{
    auto form = newForm();
    useDatabase(*form, QString(), path(QStringLiteral("X.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Failed"));
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("You need to have set the name and location of the database file")});
    QVERIFY(!form->busy());
    QVERIFY(child<QPushButton>(*form, "btnBackup")->isEnabled());

    // An existing status file with "Use default Name" off stops the run before gbak starts.
    Dialogs::clearScript();
    const QString status = path(QStringLiteral("kept status.txt"));
    QFile existing(status);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    useDatabase(*form, path(QStringLiteral("X.FDB")), path(QStringLiteral("X.FBK")));
    child<QCheckBox>(*form, "cbStatusFile")->setChecked(false);
    child<QLineEdit>(*form, "edStatusMsgFile")->setText(status);
    child<QPushButton>(*form, "btnRestore")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Restore Failed"));
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Error, the file already exists on the disk")});
}

void TestDbMinderWindow::backupPathNotSet()
{
    auto form = newForm();
    for (const QString& backup : {QString(), QStringLiteral("Unknown path to KELMEST.FBK")}) {
        Dialogs::clearScript();
        useDatabase(*form, path(QStringLiteral("X.FDB")), backup);
        child<QPushButton>(*form, "btnBackup")->click();
        QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Restore Path and File Name Not Set!\rSet Path and Filename First; Aborting Procedure")});
        QCOMPARE(statusText(*form), QStringLiteral("Status"));
    }
}

void TestDbMinderWindow::gbakNotFound()
{
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    auto form = newForm();
    useDatabase(*form, path(QStringLiteral("X.FDB")), path(QStringLiteral("X.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    child<QPushButton>(*form, "btnRestore")->click();
    qputenv("PATH", savedPath);
    QCOMPARE(Dialogs::shownTexts(), (QStringList{QStringLiteral("gbak not found"), QStringLiteral("gbak not found")}));
    QCOMPARE(statusText(*form), QStringLiteral("Status"));
}

void TestDbMinderWindow::serviceOptionNeedsAServer()
{
    const QString db = path(QStringLiteral("SERVICE.FDB"));
    createDatabase(db, 1);
    Settings().writeString("gbak", "UseService", "1");
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("SERVICE.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral(
        "You can not use the Service option with 'localhost'. \rThere must be a Server Name in the server address\rThis Backup will continue without the service option.")});
    QVERIFY(!child<QCheckBox>(*form, "cbUseService")->isChecked());
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("-ser")));
}

void TestDbMinderWindow::notificationAfterBackup()
{
    SmtpListener listener;
    QVERIFY(listener.start(QStringLiteral("office"), QStringLiteral("m@il")));
    const QString db = path(QStringLiteral("MAILED.FDB"));
    createDatabase(db, 2);
    {
        Settings s;
        s.writeString("EmailSettings", "Host", "127.0.0.1");
        s.writeString("EmailSettings", "Port", QString::number(listener.port()));
        s.writeString("EmailSettings", "UserID", "office");
        s.writeString("EmailSettings", "SMTPPW", ScrambleText("m@il"));
        s.writeString("EmailSettings", "AuthenticationScheme", "1");
        s.writeString("EmailSettings", "SenderAddress", "backup@example.com");
        s.writeString("EmailSettings", "ReceipientAddress", "it@example.com");
        s.writeString("EmailSettings", "BCCAddress", "archive@example.com");
        s.writeString("EmailSettings", "EmailNotification", "1");
    }
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("MAILED.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QCOMPARE(statusColour(*form), Green);
    // The listener offers no encryption: the login went all the same, and the user is told so.
    QCOMPARE(child<QStatusBar>(*form, "StatusBar1")->currentMessage(),
             QStringLiteral("Notification Complete (the SMTP password was sent unencrypted: the server offered no encryption)"));
    QVERIFY(listener.waitFor(1));
    const ReceivedMail mail = listener.received().first();
    QCOMPARE(mail.login, QStringLiteral("office"));
    QCOMPARE(mail.recipients, (QStringList{"it@example.com", "archive@example.com"}));
    QCOMPARE(mail.header(QStringLiteral("Subject")), QStringList{QStringLiteral("KelmEst.fdb Database Backup Notification")});
    QVERIFY(mail.parts.at(0).payload.startsWith("Gbak Reported a successful backup"));
    QCOMPARE(mail.parts.size(), 3);
    QFile status(child<QLineEdit>(*form, "edStatusMsgFile")->text());
    QVERIFY(status.open(QIODevice::ReadOnly));
    QCOMPARE(mail.parts.at(2).payload, status.readAll());

    // A failed backup is mailed too.
    useDatabase(*form, path(QStringLiteral("GONE.FDB")), path(QStringLiteral("GONE.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Failed"));
    QVERIFY(listener.waitFor(2));
    QVERIFY(listener.received().at(1).parts.at(0).payload.startsWith("Gbak Reported a failure on backup"));
}

void TestDbMinderWindow::notificationFailureKeepsTheBackupResult()
{
    const QString db = path(QStringLiteral("NOMAIL.FDB"));
    createDatabase(db, 1);
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("NOMAIL.FBK")));
    child<QCheckBox>(*form, "cbEmailNotification")->setChecked(true);
    child<QLineEdit>(*form, "EdHost")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(*form, "EdPort")->setText(QStringLiteral("twenty-five"));
    child<QLineEdit>(*form, "edAddress")->setText(QStringLiteral("it@example.com"));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(child<QStatusBar>(*form, "StatusBar1")->currentMessage(),
             QStringLiteral("Notification Failed: The port \"twenty-five\" is not a number"));
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QCOMPARE(statusColour(*form), Green);
    QVERIFY(form->lastBackupSucceeded());
    QVERIFY(Dialogs::shown().isEmpty());
}

// A server that offers STARTTLS gets the login over TLS, even with a certificate nobody signed; the
// user is told that the password went to a server that could not be verified.
void TestDbMinderWindow::notificationOverStartTls()
{
    SmtpListener listener;
    QVERIFY(listener.start(QStringLiteral("office"), QStringLiteral("m@il"), SmtpListener::Encryption::StartTls));
    const QString db = path(QStringLiteral("TLS.FDB"));
    createDatabase(db, 1);
    auto form = newForm();
    useDatabase(*form, db, path(QStringLiteral("TLS.FBK")));
    child<QCheckBox>(*form, "cbEmailNotification")->setChecked(true);
    child<QLineEdit>(*form, "EdHost")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(*form, "EdPort")->setText(QString::number(listener.port()));
    child<QLineEdit>(*form, "EdUserID")->setText(QStringLiteral("office"));
    child<QLineEdit>(*form, "edSMTPPassword")->setText(QStringLiteral("m@il"));
    child<QComboBox>(*form, "cbAuthenticationScheme")->setCurrentIndex(1);
    child<QLineEdit>(*form, "edFrom")->setText(QStringLiteral("backup@example.com"));
    child<QLineEdit>(*form, "edAddress")->setText(QStringLiteral("\"IT, Nord\" <it@example.com>"));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(child<QStatusBar>(*form, "StatusBar1")->currentMessage(),
             QStringLiteral("Notification Complete (the SMTP password was sent to a server whose certificate could not be verified)"));
    QVERIFY(listener.waitFor(1));
    const ReceivedMail mail = listener.received().first();
    QVERIFY(mail.tls);
    QCOMPARE(mail.login, QStringLiteral("office"));
    QCOMPARE(mail.recipients, QStringList{QStringLiteral("it@example.com")});
}

// A database on a server has its path there; a database folder that is not ours cannot take the
// report either. The report then goes beside the backup, where gbak can write it and the user find it.
void TestDbMinderWindow::reportBesideTheBackupWhenTheDatabaseFolderIsNotOurs_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("reason");
    QTest::newRow("on a server") << 2 << QStringLiteral("Unable to complete network request to host");
    QTest::newRow("local, folder that cannot be written") << 0 << QStringLiteral("I/O error during \"open\" operation for file");
}

void TestDbMinderWindow::reportBesideTheBackupWhenTheDatabaseFolderIsNotOurs()
{
    QFETCH(int, protocol);
    QFETCH(QString, reason);
    auto form = newForm();
    child<QComboBox>(*form, "cbProtocol")->setCurrentIndex(protocol);
    child<QLineEdit>(*form, "edServerLocation")->setText(QStringLiteral("127.0.0.1/1"));   // nothing listens there
    useDatabase(*form, QStringLiteral("/srv/firebird/data/KELMEST.FDB"), path(QStringLiteral("KELMEST.FBK")));
    child<QPushButton>(*form, "btnBackup")->click();
    QCOMPARE(statusText(*form), QStringLiteral("Backup Failed"));
    const QString status = child<QLineEdit>(*form, "edStatusMsgFile")->text();
    QVERIFY2(status.startsWith(path(QStringLiteral("KELMEST gbakStatus "))) && QFile::exists(status), qPrintable(status));
    const QStringList detail = failureDetail(*form);
    QVERIFY2(detail.first().startsWith(reason), qPrintable(detail.join(u'|')));
    QCOMPARE(detail.last(), QStringLiteral("gbak's report: ") + status);
}

// DbMinder ended in mid-restore: gbak ends with it instead of replacing the database unwatched, and
// the next start says where the copy of the old database is.
void TestDbMinderWindow::interruptedRestoreEndsGbakAndTellsWhereTheCopyIs()
{
    const QString db = path(QStringLiteral("KELMEST.FDB"));
    createLargeDatabase(db, 200000);
    const QString backup = path(QStringLiteral("KELMEST.FBK"));
    TovIbGbak maker;
    maker.request.UserName = QStringLiteral("KELMDBA");
    maker.request.DataBaseFiles = {TovBddFile(db)};
    maker.request.BackupFiles = {TovBackupFile{backup}};
    QVERIFY(maker.Backup());
    QProcess probe;
    probe.start(TestSupport::binDir() + QStringLiteral("/restore_probe"), {db, backup});
    QVERIFY(probe.waitForStarted());
    // Once gbak is well into the restore it is held still, so that it cannot finish by itself.
    qint64 gbak = 0;
    QTRY_VERIFY_WITH_TIMEOUT((gbak = childProcess(probe.processId(), QStringLiteral("gbak"))) > 0 && bytesWritten(gbak) > (1 << 20), 60000);
    ::kill(pid_t(gbak), SIGSTOP);
    // A gbak that outlives the probe is the test's own grandchild: ended by its id, whatever happens.
    const auto endGbak = qScopeGuard([gbak] {
        if (!processEnded(gbak))
            ::kill(pid_t(gbak), SIGKILL);
    });
    probe.kill();   // our own process, by its id
    probe.waitForFinished();
    QTRY_VERIFY2_WITH_TIMEOUT(processEnded(gbak), "gbak outlived the program that started it", 10000);

    const QString copy = db + QStringLiteral(".before-restore");
    QCOMPARE(leftOverRestoreCopies(db), QStringList{copy});
    QCOMPARE(countRows(copy), 200000);
    Settings().writeString("Database", "KelmEst", db);
    auto form = newForm();
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("A restore over the database \"%1\" did not finish. The database as it was before that restore is kept in:\r%2").arg(db, copy)});
}

void TestDbMinderWindow::unattendedBackupClosesTheWindow()
{
    const QString db = path(QStringLiteral("NIGHTLY.FDB"));
    createDatabase(db, 2);
    Settings s;
    s.writeString("Database", "KelmEst", db);
    s.writeString("gbak", "BackupPath", path(QStringLiteral("NIGHTLY.FBK")));
    auto form = newForm({QStringLiteral("BACKUP")});
    form->show();
    QTRY_COMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QVERIFY(form->lastBackupSucceeded());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);   // closed two seconds later
    QVERIFY(QFileInfo(path(QStringLiteral("NIGHTLY.FBK"))).size() > 0);
    form->show();                                           // the backup runs once only
    QTest::qWait(0);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("NIGHTLY gbakStatus *")}).size(), 1);
    form->close();
}

void TestDbMinderWindow::unattendedErrorsStayOnThePanel()
{
    Settings s;
    s.writeString("Database", "KelmEst", path(QStringLiteral("N.FDB")));
    s.writeString("gbak", "BackupPath", path(QStringLiteral("N.FBK")));
    s.writeString("gbak", "Protocol", "2");            // TCP/IP without a server address
    s.writeString("fbServer", "Address", "");
    auto form = newForm({QStringLiteral("backup")});
    form->show();
    QTRY_COMPARE(statusText(*form), QStringLiteral("Backup Failed"));
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
    QVERIFY(Dialogs::shown().isEmpty());                // not raised in an unattended run
}

// No gbak anywhere: an unattended run cannot wait for someone to read a box, nor stay open and keep
// every later run from starting. The refusal stands in the status bar, and the window closes.
void TestDbMinderWindow::unattendedWithoutGbakClosesWithoutABox()
{
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->path()));
    auto form = newForm({QStringLiteral("backup")});
    form->show();
    QTRY_COMPARE(child<QStatusBar>(*form, "StatusBar1")->currentMessage(), QStringLiteral("gbak not found"));
    qputenv("PATH", savedPath);
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!form->lastBackupSucceeded());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 30000);
}

// While gbak runs the window stays responsive, but it neither closes nor starts a second run.
void TestDbMinderWindow::busyWindowRefusesToClose()
{
    // A gbak that runs until the test lets it finish.
    QTemporaryDir bin;
    const QString release = path(QStringLiteral("release"));
    QFile script(bin.filePath(QStringLiteral("gbak")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\nexit 0\n")
                     .arg(path(QStringLiteral("runs")), release).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + savedPath);

    auto form = newForm();
    useDatabase(*form, path(QStringLiteral("B.FDB")), path(QStringLiteral("B.FBK")));
    form->show();
    QVERIFY(TestSupport::activate(form.get()));
    bool refused = false;
    bool timerStarted = false;
    bool buttonsDisabled = false;
    QTimer::singleShot(0, form.get(), [&] {
        buttonsDisabled = !child<QPushButton>(*form, "btnBackup")->isEnabled() && !child<QPushButton>(*form, "btnRestore")->isEnabled();
        form->btnBackupClick();    // a second run is not started
        form->btnRestoreClick();
        refused = !form->close() && form->isVisible();
        const QList<QTimer*> timers = form->findChildren<QTimer*>();
        timerStarted = std::any_of(timers.cbegin(), timers.cend(), [](QTimer* t) { return t->isActive() && t->interval() == 10000; });
        QFile(release).open(QIODevice::WriteOnly);
    });
    child<QPushButton>(*form, "btnBackup")->click();
    qputenv("PATH", savedPath);
    QVERIFY(buttonsDisabled);
    QVERIFY(refused);
    QVERIFY(timerStarted);
    QCOMPARE(statusText(*form), QStringLiteral("Backup Complete"));
    QFile runs(path(QStringLiteral("runs")));
    QVERIFY(runs.open(QIODevice::ReadOnly));
    QCOMPARE(runs.readAll(), QByteArray("run\n"));
    // The retry closes the window once the run is over.
    form->TimerTimer();
    QVERIFY(!form->isVisible());
}

void TestDbMinderWindow::closingWithoutDatabasePath_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("yes closes") << int(Dialogs::Yes) << true;
    QTest::newRow("no stays") << int(Dialogs::No) << false;
}

void TestDbMinderWindow::closingWithoutDatabasePath()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    auto form = newForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    child<QLineEdit>(*form, "edDatabase")->clear();
    Dialogs::queueAnswer(answer);
    QCOMPARE(form->close(), closed);
    QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("There is no path set for the Database\rUsers will not be able to use the associated programs\rAre you sure you want to exit?")});
    QCOMPARE(Settings().valueExists("Database", "KelmEst"), closed);
}

// Every value is written at close; a large settings file must be read and written once for all of
// them, not once for each. Counted as the file's replacements (a new file under its name, made or
// moved there), as the kernel reports them (inotify).
void TestDbMinderWindow::closingWritesTheSettingsFileOnce()
{
    auto form = newForm();
    useDatabase(*form, path(QStringLiteral("ONCE.FDB")), path(QStringLiteral("ONCE.FBK")));
    const QFileInfo settings(Settings::filePath());
    QVERIFY(QDir().mkpath(settings.absolutePath()));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(settings.absolutePath()).constData(), IN_CREATE | IN_MOVED_TO) >= 0);

    QVERIFY(form->close());
    int replaced = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0 && settings.fileName() == QLatin1String(event->name))
                ++replaced;
            p += sizeof(inotify_event) + event->len;
        }
    }
    QCOMPARE(replaced, 1);
    QCOMPARE(Settings().readString("Database", "KelmEst"), path(QStringLiteral("ONCE.FDB")));
    QCOMPARE(Settings().readString("EmailSettings", "Subject"), QStringLiteral("KelmEst.fdb Database Backup Notification"));
}

void TestDbMinderWindow::helpAndStatusFile()
{
    auto form = newForm();
    child<QPushButton>(*form, "BitBtn1")->click();
    child<QPushButton>(*form, "BitBtn4")->click();
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.at(0).fragment(), QStringLiteral("context-2"));
    QCOMPARE(m_opened.at(1).fragment(), QStringLiteral("context-3"));
    QVERIFY(m_opened.at(0).toLocalFile().endsWith(QStringLiteral("/Help/DbMinder/index.html")));
    QFile help(TestSupport::sourceDir() + QStringLiteral("/Help/DbMinder/index.html"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QByteArray page = help.readAll();
    QVERIFY(page.contains("id=\"context-2\"") && page.contains("id=\"context-3\""));

    const QString missing = path(QStringLiteral("none.txt"));
    child<QLineEdit>(*form, "edStatusMsgFile")->setText(missing);
    child<QPushButton>(*form, "BitBtn2")->click();
    QCOMPARE(Dialogs::shownTexts(), QStringList{missing + QStringLiteral(" Not Found\rIf you have not run the Backup, it may not exist yet")});
    QFile present(path(QStringLiteral("present.txt")));
    QVERIFY(present.open(QIODevice::WriteOnly));
    present.close();
    child<QLineEdit>(*form, "edStatusMsgFile")->setText(present.fileName());
    child<QPushButton>(*form, "BitBtn2")->click();
    QCOMPARE(m_opened.last(), QUrl::fromLocalFile(present.fileName()));
}

QTEST_MAIN(TestDbMinderWindow)
#include "test_dbminder_window.moc"
