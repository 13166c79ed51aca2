#include "data/Connection.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "platform/ErrorHandling.h"
#include "platform/PaintedWait.h"

#include <QScopedValueRollback>

#include <ibase.h>
#include <type_traits>

static_assert(std::is_same_v<FB_API_HANDLE, unsigned int>, "handles are kept as unsigned int");

namespace {

// A parameter block: version byte, then tagged items.
class ParamBlock {
public:
    explicit ParamBlock(char version) { m_bytes.append(version); }
    void addString(char tag, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        if (utf8.size() > 255)
            throw DbError(QStringLiteral("Connection parameter too long: %1").arg(value));
        m_bytes.append(tag);
        m_bytes.append(static_cast<char>(utf8.size()));
        m_bytes.append(utf8);
    }
    void addInt(char tag, qint32 value)
    {
        m_bytes.append(tag);
        m_bytes.append(char(4));
        for (int i = 0; i < 4; ++i)
            m_bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void addByte(char tag, char value)
    {
        m_bytes.append(tag);
        m_bytes.append(char(1));
        m_bytes.append(value);
    }
    void addTag(char tag) { m_bytes.append(tag); }
    const char* data() const { return m_bytes.constData(); }
    short size() const { return static_cast<short>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

void addCredentials(ParamBlock& dpb, const ConnectionParams& params)
{
    // Every text of the block, the file name included, is UTF-8 as it stands: without this flag the
    // client library converts them from the process's character set, which fails for a name with
    // any non-ASCII character where the locale is not UTF-8 (a job started by cron, env -i).
    dpb.addString(isc_dpb_utf8_filename, QString());
    if (!params.user.isEmpty())
        dpb.addString(isc_dpb_user_name, params.user);
    if (!params.password.isEmpty())
        dpb.addString(isc_dpb_password, params.password);
    dpb.addString(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    dpb.addInt(isc_dpb_connect_timeout, ConnectTimeoutSeconds);
}

} // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::Connection(const ConnectionParams& params, QObject* parent) : QObject(parent), m_params(params) {}

Connection::~Connection()
{
    // The owner's handlers may already be gone: no query events here, only the detach, which ends
    // the transaction and frees every statement on the server.
    if (!connected())
        return;
    ISC_STATUS_ARRAY status;
    if (m_tr)
        isc_rollback_transaction(status, &m_tr);
    isc_detach_database(status, &m_db);
}

void Connection::connect(const ConnectionParams& params)
{
    m_params = params;
    connect();
}

void Connection::connect()
{
    if (connected())
        return;
    ParamBlock dpb(isc_dpb_version1);
    addCredentials(dpb, m_params);
    dpb.addInt(isc_dpb_sql_dialect, 3);
    if (!m_params.role.isEmpty())
        dpb.addString(isc_dpb_sql_role_name, m_params.role);

    ISC_STATUS_ARRAY status;
    const QByteArray name = m_params.attachString().toUtf8();
    isc_db_handle db = 0;
    const AttachWait wait(m_params);
    wait.run([&] { return isc_attach_database(status, 0, name.constData(), &db, dpb.size(), dpb.data()); }, status);
    m_db = db;
    ++m_generation;
}

void Connection::disconnect()
{
    checkFree();
    if (!connected())
        return;
    std::exception_ptr firstError;
    for (Query* q : QList<Query*>(m_queries)) {
        try {
            q->close();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
        q->closeQuietly();
        q->unprepare();
    }
    ISC_STATUS_ARRAY status;
    if (m_tr)
        isc_rollback_transaction(status, &m_tr);
    m_tr = 0;
    const bool failed = isc_detach_database(status, &m_db) != 0;
    m_db = 0;
    if (firstError)
        std::rethrow_exception(firstError);
    if (failed)
        throw DbError::fromStatus(status);
}

void Connection::startTransaction()
{
    checkFree();
    if (!connected())
        throw DbError(QStringLiteral("The database is not connected."));
    if (m_tr)
        throw DbError(QStringLiteral("A transaction is already active."));
    ParamBlock tpb(isc_tpb_version3);
    tpb.addTag(isc_tpb_write);
    if (m_isolation == Isolation::ReadCommitted) {
        tpb.addTag(isc_tpb_read_committed);
        tpb.addTag(isc_tpb_rec_version);
    } else {
        tpb.addTag(isc_tpb_concurrency);
    }
    if (m_lockTimeout > 0) {
        tpb.addTag(isc_tpb_wait);
        tpb.addInt(isc_tpb_lock_timeout, m_lockTimeout);
    } else {
        tpb.addTag(isc_tpb_nowait);
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &m_db, static_cast<unsigned short>(tpb.size()), tpb.data()))
        throw DbError::fromStatus(status);
    m_tr = tr;
}

void Connection::startUnlessActive()
{
    if (!m_tr)
        startTransaction();
}

void Connection::commit()
{
    checkFree();
    if (!m_tr)
        return;
    ISC_STATUS_ARRAY status;
    if (isc_commit_transaction(status, &m_tr))
        throw DbError::fromStatus(status);
    m_tr = 0;
}

void Connection::rollback()
{
    checkFree();
    if (!m_tr)
        return;
    ISC_STATUS_ARRAY status;
    const bool failed = isc_rollback_transaction(status, &m_tr) != 0;
    // A failed rollback still ends the transaction for us: the server undoes it when the
    // attachment goes.
    m_tr = 0;
    if (failed)
        throw DbError::fromStatus(status);
}

unsigned int* Connection::transactionHandle()
{
    checkFree();
    startUnlessActive();
    return &m_tr;
}

void Connection::checkFree() const
{
    if (m_inCall)
        throw DbError(QStringLiteral("The database is still busy with the change being saved. Try again when it is done."));
}

void Connection::waitingCall(const std::function<void()>& call)
{
    checkFree();
    const QScopedValueRollback inCall(m_inCall, true);
    PaintedWait::run(call, QString::fromLatin1(WaitingText));
}

void Connection::executeImmediate(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_tr_handle* tr = transactionHandle();
    ISC_STATUS failed = 0;
    waitingCall([&] { failed = isc_dsql_execute_immediate(status, &m_db, tr, 0, text.constData(), 3, nullptr); });
    if (failed)
        throw DbError::fromStatus(status);
}

void Connection::applyUpdates(const QList<Query*>& queries)
{
    startUnlessActive();
    try {
        for (Query* q : queries)
            q->applyUpdates();
        commit();
    } catch (...) {
        try {
            rollback();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    for (Query* q : queries)
        q->commitUpdates();
}

void Connection::createDatabase(const ConnectionParams& params, int pageSize, bool forcedWrites)
{
    ParamBlock dpb(isc_dpb_version1);
    addCredentials(dpb, params);
    dpb.addInt(isc_dpb_page_size, pageSize);
    dpb.addByte(isc_dpb_force_write, forcedWrites ? 1 : 0);
    dpb.addString(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
    dpb.addInt(isc_dpb_sql_dialect, 3);

    ISC_STATUS_ARRAY status;
    const QByteArray name = params.attachString().toUtf8();
    isc_db_handle db = 0;
    const AttachWait wait(params);
    wait.run([&] { return isc_create_database(status, 0, name.constData(), &db, dpb.size(), dpb.data(), 0); }, status);
    if (isc_detach_database(status, &db))
        throw DbError::fromStatus(status);
}

void Connection::registerQuery(Query* query)
{
    if (!m_queries.contains(query))
        m_queries.append(query);
}

void Connection::unregisterQuery(Query* query)
{
    m_queries.removeAll(query);
}

AttachWait::AttachWait(const ConnectionParams& params)
    : m_server(params.embedded() ? QString() : params.server.trimmed()), m_text(waitText(params))
{
    m_timer.start();
}

QString AttachWait::waitText(const ConnectionParams& params)
{
    return params.embedded() ? QStringLiteral("Opening the database ...")
                             : QStringLiteral("Connecting to the database server %1 ...").arg(params.server.trimmed());
}

void AttachWait::run(const std::function<intptr_t()>& attach, const intptr_t* status) const
{
    intptr_t failed = 0;
    PaintedWait::run([&] { failed = attach(); }, m_text);
    if (failed)
        throw error(status);
}

DbError AttachWait::error(const intptr_t* status) const
{
    DbError error = DbError::fromStatus(status);
    // The client library says only that the connection was rejected; what the user needs is which
    // server kept them waiting. A quicker failure is the server's own answer and names itself.
    if (m_server.isEmpty() || !connectWaitRanOut(m_timer.elapsed()))
        return error;
    return DbError(serverDidNotAnswer(m_server) + u'\n' + error.message(),
                   error.codes() + QList<long>{DbError::ServerDidNotAnswer}, error.sqlCode());
}

bool connectDataModule(Connection& connection, const ConnectionParams& params)
{
    if (connection.connected())
        return true;
    connection.setParams(params);
    runGuarded([&] { connection.connect(); });
    return connection.connected();
}
