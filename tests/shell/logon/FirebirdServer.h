#pragma once
#include "data/ConnectionParams.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A Firebird server of the test's own on 127.0.0.1: a free port, its own configuration, lock folder
// and security database (SYSDBA and KELMDBA created first, Srp authentication), started from the
// installed server program and stopped by its process id when the object goes. Databases live in
// the server's folder and are reached by TCP paths ("127.0.0.1/port:/path").
class FirebirdServer {
public:
    // Starts the server; throws AppError saying what failed (the server's log included).
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    static QString serverProgram();   // /usr/sbin/firebird
    static QString isqlProgram();

    QString address() const;           // "127.0.0.1/<port>"
    int port() const { return m_port; }
    qint64 processId() const;
    QString folder() const { return m_dir.path(); }
    QString sysdbaPassword() const { return m_sysdbaPassword; }
    QString kelmdbaPassword() const { return m_kelmdbaPassword; }

    // Stores the two administrative passwords where the programs look for them.
    void storeAdminCredentials() const;

    // A fresh estimating database in the server's folder, created through the server by KELMDBA
    // (its owner) from the project's db/ folder, or from schemaDir when given. Returns its path on
    // the server.
    QString createDatabase(const QString& fileName = QStringLiteral("KELMEST.FDB"), const QString& schemaDir = {});

    ConnectionParams params(const QString& databasePath, const QString& user, const QString& password) const;

    // Server users, managed as SYSDBA through a database of the server.
    void createUser(const QString& databasePath, const QString& user, const QString& password);
    void dropUser(const QString& databasePath, const QString& user);
    // Grants a role of the database to a user, as its owner.
    void grantRole(const QString& databasePath, const QString& role, const QString& user);

    // A client program (isql) of its own attached (see LogonTestSupport::attachWithIsql) to the database as the user; it stays attached
    // until the returned process is closed. Returns once the server lists the attachment.
    std::unique_ptr<QProcess> attachFromOtherProcess(const QString& databasePath, const QString& user,
                                                     const QString& password);

private:
    void writeConfiguration();
    void createSecurityDatabase();
    bool start(QString& failure);
    void stop();
    QString serverLog() const;

    QTemporaryDir m_dir;
    int m_port = 0;
    QString m_sysdbaPassword;
    QString m_kelmdbaPassword;
    QProcess m_server;
};
