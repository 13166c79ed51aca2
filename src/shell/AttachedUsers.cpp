/*
 * Lists the users attached to a Firebird database through the client library's C API: it attaches
 * as a given user, reads MON$ATTACHMENTS in a read-only transaction, and detaches.
 * ListAttachedUsers returns each user name once, in order of first attachment, followed by their
 * count as text; AttachedUserNames strips that count again. AttachedUserCount makes the listing as
 * KELMDBA and turns any std::exception into no value. CountConnectedUsers shows an error and calls
 * terminateApplication when there is no count. Listing owns the handles, so one that stops on an
 * error still releases them.
 */
#include "shell/AttachedUsers.h"

#include "data/Connection.h"
#include "data/ConnectionParams.h"
#include "data/DbError.h"
#include "platform/AdminCredentials.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Scramble.h"
#include "data/SessionState.h"

#include <ibase.h>

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

// StatusVector is passed to the client calls as their status array, so it must match ISC_STATUS in
// element type and length.
static_assert(std::is_same_v<StatusVector::value_type, ISC_STATUS>);
static_assert(std::tuple_size_v<StatusVector> == ISC_STATUS_LENGTH);

namespace {

// Every ordinary attachment but the listing's own, oldest first. The owner sees all of them; the
// server's own workers (garbage collector, cache writer) are system attachments.
const char* const AttachedUsersSql =
    "SELECT CAST(MON$USER AS VARCHAR(63)) FROM MON$ATTACHMENTS "
    "WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
    "ORDER BY MON$ATTACHMENT_ID";

// The largest parameter buffer accepted before attaching.
constexpr int ParameterBufferSize = 1024;

// Version 1, then the user name and the password, each as tag, length byte and bytes.
QByteArray parameterBuffer(const QString& userName, const QString& password)
{
    // Each value's length is a single byte, so a value above 255 bytes is refused; a 300-byte
    // UTF-8 password throws before any attach is tried.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray& value) {
        if (value.size() > 255)
            throw DbError(QStringLiteral("The user name or password is too long to log on with."));
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    add(char(isc_dpb_utf8_filename), QByteArray());   // the name and every text here are UTF-8
    add(char(isc_dpb_user_name), userName.toUtf8());
    add(char(isc_dpb_password), password.toUtf8());
    // The connect timeout item carries a four-byte little-endian integer.
    QByteArray timeout(4, '\0');
    qToLittleEndian<qint32>(ConnectTimeoutSeconds, timeout.data());
    add(char(isc_dpb_connect_timeout), timeout);
    if (dpb.size() > ParameterBufferSize)
        throw DbError(QStringLiteral("The user name or password is too long to log on with."));
    return dpb;
}

// Where a connection string leads, as the client library reads it: a server before the first ":"
// ("server:path", the server perhaps with its port, "host/3051"), a path alone otherwise.
ConnectionParams attachTarget(const QString& connectionString)
{
    // "srv:/db/x.fdb" gives server "srv" and path "/db/x.fdb"; "/db/x.fdb" stays a path because it
    // starts with "/", and so does a string whose colon is its first character.
    ConnectionParams target;
    const qsizetype colon = connectionString.indexOf(u':');
    if (colon > 0 && !connectionString.startsWith(u'/')) {
        target.protocol = ConnectionParams::Protocol::TcpIp;
        target.server = connectionString.left(colon);
        target.path = connectionString.mid(colon + 1);
    } else {
        target.path = connectionString;
    }
    return target;
}

bool failed(const StatusVector& status)
{
    // A status vector holds an error when its first element is 1 and the error code after it is
    // nonzero.
    return status[0] == 1 && status[1] != 0;
}

// The attachment, transaction and statement of one listing, released in every case. The caller's
// status vector keeps the outcome of the failing call; the clean-up uses a vector of its own.
class Listing {
public:
    explicit Listing(StatusVector& status) : m_status(status) {}
    ~Listing()
    {
        // Handles still set here belong to a listing that stopped on an error. They are released
        // statement first, then the transaction (rolled back), then the attachment, writing into a
        // scratch vector so that the caller's status keeps the original error.
        ISC_STATUS_ARRAY ignored;
        if (m_stmt)
            isc_dsql_free_statement(ignored, &m_stmt, DSQL_drop);
        if (m_tr)
            isc_rollback_transaction(ignored, &m_tr);
        if (m_db)
            isc_detach_database(ignored, &m_db);
    }

    void attach(const QString& connectionString, const QByteArray& dpb)
    {
        const QByteArray name = connectionString.toUtf8();
        // The attach call runs through AttachWait, built for the target the connection string
        // names; its outcome lands in the caller's status.
        const AttachWait wait(attachTarget(connectionString));
        wait.run([&] { return isc_attach_database(m_status.data(), 0, name.constData(), &m_db, short(dpb.size()), dpb.constData()); },
                 m_status.data());
    }

    QStringList userNames()
    {
        // A read-only, read-committed transaction with record versions, which reads the latest
        // committed version of each row.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
        isc_start_transaction(m_status.data(), &m_tr, 1, &m_db, short(sizeof tpb), tpb);
        check();
        isc_dsql_allocate_statement(m_status.data(), &m_db, &m_stmt);
        check();

        // The output descriptor is sized for exactly one column.
        std::vector<char> sqldaMemory(XSQLDA_LENGTH(1));
        auto* out = reinterpret_cast<XSQLDA*>(sqldaMemory.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        isc_dsql_prepare(m_status.data(), &m_tr, &m_stmt, 0, AttachedUsersSql, SQL_DIALECT_V6, out);
        check();
        if (out->sqld != 1)
            throw DbError(QStringLiteral("Unexpected answer listing the attached users."));

        XSQLVAR& column = out->sqlvar[0];
        // The low bit of sqltype marks a nullable column and is masked off before the type is
        // compared.
        const int type = column.sqltype & ~1;
        if (type != SQL_VARYING && type != SQL_TEXT)
            throw DbError(QStringLiteral("Unexpected answer listing the attached users."));
        const int capacity = column.sqllen;
        // Room for the two-byte length that a VARYING value starts with, plus the declared length.
        std::vector<char> data(size_t(capacity) + sizeof(short));
        short nullFlag = 0;
        // The data and null indicator are bound once, and each fetch overwrites them.
        column.sqldata = data.data();
        column.sqlind = &nullFlag;

        isc_dsql_execute(m_status.data(), &m_tr, &m_stmt, SQL_DIALECT_V6, nullptr);
        check();

        QStringList names;
        while (true) {
            // A fetch returns 100 past the last row; other failures show in the status vector and
            // are raised by check.
            const ISC_STATUS fetched = isc_dsql_fetch(m_status.data(), &m_stmt, SQL_DIALECT_V6, out);
            if (fetched == 100)
                break;
            check();
            // A null user is skipped, as is a name blank after trimming; trimming also removes the
            // padding of an SQL_TEXT value.
            if (nullFlag < 0)
                continue;
            const QString name = columnText(type, data, capacity).trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    }

    void detach()
    {
        // Each handle is zeroed before its status is checked, so a failure here leaves the
        // destructor nothing to free twice; on success the transaction is committed.
        if (m_stmt) {
            isc_dsql_free_statement(m_status.data(), &m_stmt, DSQL_drop);
            m_stmt = 0;
            check();
        }
        if (m_tr) {
            isc_commit_transaction(m_status.data(), &m_tr);
            m_tr = 0;
            check();
        }
        isc_detach_database(m_status.data(), &m_db);
        m_db = 0;
        check();
    }

private:
    void check()
    {
        if (failed(m_status))
            throw DbError::fromStatus(m_status.data());
    }

    // The text of the column, never read beyond what the server declared for it.
    static QString columnText(int type, const std::vector<char>& data, int capacity)
    {
        if (type == SQL_TEXT)
            return QString::fromUtf8(data.data(), capacity);
        short length = 0;
        // The length is copied out of the buffer's first two bytes and must lie within the
        // declared capacity.
        std::memcpy(&length, data.data(), sizeof length);
        if (length < 0 || length > capacity)
            throw DbError(QStringLiteral("Unexpected answer listing the attached users."));
        return QString::fromUtf8(data.data() + sizeof(short), length);
    }

    StatusVector& m_status;
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    isc_stmt_handle m_stmt = 0;
};

}

QString AttachedUsersConnectionString(int protocol, const QString& server, const QString& path)
{
    ConnectionParams params;
    // SessionState::TcpIp maps to TCP/IP, and any other value maps to a local attachment.
    params.protocol =
        protocol == SessionState::TcpIp ? ConnectionParams::Protocol::TcpIp : ConnectionParams::Protocol::Local;
    params.server = server;
    params.path = path;
    return params.attachString();
}

QStringList ListAttachedUsers(StatusVector& status, const QString& connectionString, const QString& userName,
                              const QString& password)
{
    // Cleared first, so that after a throw it holds only what this listing left.
    status.fill(0);
    // The stored password is unscrambled here, straight into the parameter buffer.
    const QByteArray dpb = parameterBuffer(userName, UnscrambleText(password));
    Listing listing(status);
    listing.attach(connectionString, dpb);

    // A user attached several times appears once, at their first attachment: attachments by A, B,
    // A give A, B and then "2".
    QStringList list;
    for (const QString& name : listing.userNames())
        if (!list.contains(name))
            list.append(name);
    const qsizetype count = list.size();
    list.append(QString::number(count));

    // Reached only after a complete listing; on any throw before it the Listing destructor
    // releases the handles.
    listing.detach();
    return list;
}

QStringList ListAttachedUsers(const QString& connectionString, const QString& userName, const QString& password)
{
    StatusVector status{};
    return ListAttachedUsers(status, connectionString, userName, password);
}

QStringList AttachedUserNames(const QStringList& listing)
{
    // Drops the trailing count; an empty list stays empty.
    return listing.mid(0, std::max<qsizetype>(listing.size() - 1, 0));
}

std::optional<int> AttachedUserCount(int protocol, const QString& server, const QString& path)
{
    try {
        const QStringList listing = ListAttachedUsers(AttachedUsersConnectionString(protocol, server, path),
                                                      QStringLiteral("KELMDBA"), AdminCredentials::password(QStringLiteral("KELMDBA")));
        // The entries less the trailing count, the number of distinct users.
        return int(listing.size()) - 1;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AttachedUserCountFailed()
{
    Dialogs::error(QString::fromLatin1(ErrorLoggingOnMessage));
    terminateApplication();
}

int CountConnectedUsers(int protocol, const QString& server, const QString& path)
{
    const std::optional<int> count = AttachedUserCount(protocol, server, path);
    if (!count)
        AttachedUserCountFailed();
    // 0 is returned only when no count was read.
    return count.value_or(0);
}
