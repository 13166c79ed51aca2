#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What the DbMinder tests share: small real databases made with isql-fb, a process that holds a
// database open, and a real SMTP listener on 127.0.0.1.
namespace DbMinderTest {

// Creates a database at path with table T (A integer) holding the values 1..rows. Throws on failure.
void createDatabase(const QString& path, int rows);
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
    // user and password: the only login the listener accepts (it offers AUTH without TLS).
    bool start(const QString& user = QStringLiteral("mailer"), const QString& password = QStringLiteral("secret"));
    void stop();
    int port() const { return m_port; }
    // The messages received so far, oldest first.
    QList<ReceivedMail> received() const;
    // Waits (processing events) until count messages have arrived; false when they did not come.
    bool waitFor(int count);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

QString listenerScript();

}
