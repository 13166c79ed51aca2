#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// What the DbMinder tests share: small real databases made with isql-fb, a process that holds a
// database open, and a real SMTP listener on 127.0.0.1.
namespace DbMinderTest {

// Creates a database at path with table T (A integer) holding the values 1..rows. Throws on failure.
void createDatabase(const QString& path, int rows);
// The same with rows of some width, made quickly: big enough that gbak takes a while over it.
void createLargeDatabase(const QString& path, int rows);

// Zeroes the header of a data page of table T in the second half of the file: the engine then
// refuses that page as the wrong type while a backup copies the table's rows, after the backup file
// has been begun. False when no such page was found.
bool damageADataPage(const QString& path);

// The widget of that object name in form; the test ends when there is none.
template <class T>
T* child(QWidget& form, const char* name)
{
    T* widget = form.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Processes, read from /proc: the first child of parent running program (0 when none); the bytes a
// process has written so far; whether it has ended (gone, or a zombie nobody reaped).
qint64 childProcess(qint64 parent, const QString& program);
qint64 bytesWritten(qint64 pid);
bool processEnded(qint64 pid);
// The number of rows in T, or -1 when the database cannot be read.
int countRows(const QString& path);
// Runs isql-fb with script on its input; returns its output (standard output and error).
QString runIsql(const QString& script, int* exitCode = nullptr);

// A Firebird configuration folder of its own in folder, running the engine in serverMode ("Super",
// "SuperClassic"...): a process pointed at it does not share the programs' configuration.
QString writeEngineConfiguration(const QString& folder, const QString& serverMode);

// Another process (isql-fb) attached to a database until stop() or destruction; with engineFolder it
// runs with FIREBIRD pointing there instead of at the programs' configuration.
class DatabaseHolder {
public:
    ~DatabaseHolder();
    bool start(const QString& path, const QString& engineFolder = {});
    void stop();

private:
    QProcess m_process;
};

// A real X server (Xvfb) of the test's own, stopped with SIGSTOP once it listens: its socket accepts
// connections and nothing ever answers them, as a display whose server hangs. Continued and ended
// by its process id when the object goes.
class StoppedDisplay {
public:
    ~StoppedDisplay();
    bool start();
    QString name() const { return m_name; }   // ":<number>"

private:
    QProcess m_process;
    QString m_name;
};

// A second Unix user made for the test (root only; useradd) and removed with it, in the group
// "firebird" that the embedded engine needs, or outside it.
class SecondUser {
public:
    explicit SecondUser(bool inFirebirdGroup);
    ~SecondUser();
    bool valid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }
    // Gives the user a path (and what lies below it).
    bool give(const QString& path) const;
    // Runs program as the user (runuser) without a display, with HOME and the XDG folders (config,
    // data, runtime) in home and the extra NAME=value settings given; returns the exit code
    // (-1 when it did not end by itself within two minutes) and what it wrote to its standard error.
    int run(const QString& program, const QStringList& arguments, const QString& home, QString* errors,
            const QStringList& environment = {}) const;

private:
    QString m_name;
};

struct ReceivedPart {
    QString contentType;
    QString disposition;
    QString fileName;
    QByteArray payload;   // decoded
};

struct ReceivedMail {
    QByteArray raw;
    QString mailFrom;
    QStringList recipients;       // the envelope
    bool authenticated = false;
    bool tls = false;             // the session was switched to TLS (STARTTLS)
    QString rawDate;              // the Date header as sent
    bool dateValid = false;       // a mail parser read it as a date...
    QDateTime date;               // ...this one
    QMap<QString, QList<QPair<QString, QString>>> addresses;   // "To"/"Cc": display name, address as parsed
    QStringList defects;          // what the parser found wrong in Date, From, To, Cc
    QString mechanism;            // "LOGIN" when the client logged in
    QString login;
    QList<QPair<QString, QString>> headers;
    QString contentType;
    QStringList innerTypes;       // every part's type, in order, containers included
    QList<ReceivedPart> parts;    // leaf parts in order

    QStringList header(const QString& name) const;
};

// An aiosmtpd listener started by the test and stopped by its process id.
class SmtpListener {
public:
    SmtpListener();
    ~SmtpListener();
    enum class Encryption { None, StartTls };
    // user and password: the only login the listener accepts (it offers AUTH without TLS). With
    // StartTls it also offers STARTTLS, with a self-signed certificate made here by openssl.
    bool start(const QString& user = QStringLiteral("mailer"), const QString& password = QStringLiteral("secret"),
               Encryption encryption = Encryption::None);
    // Before start: the listener answers `command` ("RCPT", or "DATA" for the end of the message)
    // with `reply` (lines parted by "\n") and keeps nothing, as a server that refuses the message.
    void refuse(const QString& command, const QString& reply);
    void stop();
    int port() const { return m_port; }
    // The messages received so far, oldest first.
    QList<ReceivedMail> received() const;
    // Waits (processing events) until count messages have arrived; false when they did not come.
    bool waitFor(int count);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QStringList m_refusals;
    int m_port = 0;
};

QString listenerScript();

}
