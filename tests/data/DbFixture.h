#pragma once
#include "data/Connection.h"
#include "platform/FirebirdEnvironment.h"

#include "TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A fresh database in a temporary folder, created through the data layer, with the tables a test
// needs; removed with the fixture.
class TempDatabase {
public:
    explicit TempDatabase(const QStringList& ddl = {}, const QString& user = QStringLiteral("SYSDBA"))
    {
        params.path = m_dir.filePath(QStringLiteral("test.fdb"));
        params.user = user;
        Connection::createDatabase(params);
        run(ddl);
    }

    // Runs each statement and commits it, as the owner.
    void run(const QStringList& statements) const
    {
        Connection c(params);
        c.connect();
        for (const QString& sql : statements) {
            c.executeImmediate(sql);
            c.commit();
        }
    }

    // A connection of its own, connected, with another user or role when given.
    std::unique_ptr<Connection> connect(Connection::Isolation isolation = Connection::Isolation::ReadCommitted,
                                        const QString& user = QString(), const QString& role = QString()) const
    {
        ConnectionParams p = params;
        if (!user.isEmpty())
            p.user = user;
        p.role = role;
        auto c = std::make_unique<Connection>(p);
        c->setIsolation(isolation);
        c->connect();
        return c;
    }

    ConnectionParams params;

private:
    QTemporaryDir m_dir;
};

// Every test program's first step: the embedded engine beside the test programs.
inline void initDataTests()
{
    setupFirebirdEnvironment(TestSupport::binDir());
    TestSupport::scriptDialogs();
}
