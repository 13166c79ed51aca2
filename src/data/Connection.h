#pragma once
#include "data/ConnectionParams.h"
#include "data/DbError.h"
#include "platform/BusyCursor.h"
#include "platform/FirebirdEnvironment.h"   // ConnectTimeoutSeconds

#include <QElapsedTimer>

#include <QList>
#include <QObject>
#include <QtGlobal>
#include <QString>
#include <cstdint>
#include <functional>

class Query;

// One attachment to the database (SQL dialect 3, character set UTF8, so text lengths count
// characters) with its default transaction. Every statement of the connection runs in that
// transaction; reading or writing starts it when none is active, and it stays open until the owner
// commits or rolls back. Nothing is committed automatically.
class Connection : public QObject {
    Q_OBJECT
public:
    enum class Isolation {
        ReadCommitted,   // editing: sees other attachments' commits at once (record version, wait)
        Snapshot         // reports: one consistent state for the life of the transaction
    };

    explicit Connection(QObject* parent = nullptr);
    explicit Connection(const ConnectionParams& params, QObject* parent = nullptr);
    ~Connection() override;

    const ConnectionParams& params() const { return m_params; }
    void setParams(const ConnectionParams& params) { m_params = params; }
    Isolation isolation() const { return m_isolation; }
    void setIsolation(Isolation isolation) { m_isolation = isolation; }
    // How long a write waits for a row locked by another transaction before it fails.
    int lockTimeoutSeconds() const { return m_lockTimeout; }
    void setLockTimeoutSeconds(int seconds) { m_lockTimeout = seconds; }

    void connect();
    void connect(const ConnectionParams& params);
    bool connected() const { return m_db != 0; }
    // Closes (running their close handlers) and unprepares every query of the connection, rolls back
    // an open transaction and detaches. The first error is raised after the detach.
    void disconnect();

    // The default transaction.
    void startTransaction();
    void startUnlessActive();
    void commit();
    void rollback();
    bool inTransaction() const { return m_tr != 0; }

    // Runs one statement without parameters or results (DDL, scripts' statements) in the default
    // transaction, started unless active. The caller commits.
    void executeImmediate(const QString& sql);

    // Applies the cached updates of the queries in one transaction: started unless active, every
    // query's updates applied, committed, and the updates marked committed. On an error the
    // transaction is rolled back, the updates stay pending, and the error is raised again.
    void applyUpdates(const QList<Query*>& queries);

    // Creates the database file (UTF8 default character set, SQL dialect 3) and detaches again. The
    // creator becomes the owner; forced writes are set here because only the owner may set them.
    static void createDatabase(const ConnectionParams& params, int pageSize = 8192, bool forcedWrites = true);

    // For the statements of this layer.
    unsigned int* dbHandle()
    {
        checkFree();
        return &m_db;
    }
    // The status line while a write waits for the database (another user's write, a slow server).
    static constexpr const char* WaitingText = "Waiting for the database: another user may be saving the same data ...";
    // Runs a call of the client library on the connection's handles that may wait long (for a row
    // that another attachment holds, for a server slow to answer) with the windows kept painted and
    // the wait shown (PaintedWait). Until it ends, any other use of the connection is refused.
    void waitingCall(const std::function<void()>& call);
    // Changes with every attach, so that statements prepared on an earlier one know they are gone.
    quint64 generation() const { return m_generation; }
    // The transaction, started unless active.
    unsigned int* transactionHandle();
    void registerQuery(Query* query);
    void unregisterQuery(Query* query);

private:
    // Refuses a use of the connection while a waiting call holds it: a handler that ran during the
    // wait would otherwise write in the middle of the waiting write's transaction.
    void checkFree() const;

    ConnectionParams m_params;
    Isolation m_isolation = Isolation::ReadCommitted;
    int m_lockTimeout = 10;
    unsigned int m_db = 0;
    unsigned int m_tr = 0;
    quint64 m_generation = 0;
    QList<Query*> m_queries;
    bool m_inCall = false;
};

// One attach call through the client library: shows the busy cursor while it waits (and, past half
// a second, the wait notice with the windows kept painted), and turns a failure into the error to
// report, naming the server when it did not answer in time.
class AttachWait {
public:
    explicit AttachWait(const ConnectionParams& params);
    // Runs the attach call (returning the client library's result) with the windows kept painted;
    // raises the error of a failed one.
    void run(const std::function<intptr_t()>& attach, const intptr_t* status) const;
    // The error of the failed attach whose status vector is given.
    DbError error(const intptr_t* status) const;
    // What the wait says: the server connected to, or the database file opened.
    static QString waitText(const ConnectionParams& params);

private:
    QString m_server;
    QString m_text;
    BusyCursor m_cursor;
    QElapsedTimer m_timer;
};

// The connection set-up of a data module's creation: unless already connected, connect with the
// session's parameters. A failure is shown once through the application's error display and the
// connection stays unconnected. Returns connected().
bool connectDataModule(Connection& connection, const ConnectionParams& params);
