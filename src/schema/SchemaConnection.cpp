/*
 * Wraps the Firebird C API for creating a database and applying its schema. createDatabase fills
 * db_, the attachment handle used by executeImmediate, detach and dropDatabase. detach and
 * dropDatabase zero it, and the destructor detaches quietly if it is still set. Each status vector
 * goes through check, which turns an error into an AppError with the server's messages.
 */
#include "schema/SchemaConnection.h"

#include "platform/Errors.h"

#include <ibase.h>

#include <QByteArray>
#include <QStringList>

namespace {

// The server's messages for a status vector, one per line, each said once.
QString statusText(const ISC_STATUS* status)
{
    QStringList lines;
    const ISC_STATUS* cursor = status;
    char buffer[1024];
    // fb_interpret moves cursor past one message per call and returns its length, ending the loop
    // when none remain; only a line equal to the one before it is dropped.
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        const QString line = QString::fromUtf8(buffer);
        if (lines.isEmpty() || lines.last() != line)
            lines.append(line);
    }
    return lines.join(u'\n');
}

void check(const ISC_STATUS* status, const QString& doing)
{
    // Firebird marks an error with isc_arg_gds (1) first and a non-zero code after it.
    if (status[0] == 1 && status[1] != 0)
        throw AppError(doing + QStringLiteral(":\n") + statusText(status));
}

void addString(QByteArray& dpb, char tag, const QByteArray& value)
{
    dpb.append(tag);
    dpb.append(char(value.size()));
    dpb.append(value);
}

void addInt(QByteArray& dpb, char tag, quint32 value)
{
    dpb.append(tag);
    dpb.append(char(4));
    // Little-endian: a page size of 8192 (0x2000) becomes the bytes 00 20 00 00.
    for (int i = 0; i < 4; ++i)
        dpb.append(char((value >> (8 * i)) & 0xff));
}

QByteArray connectionString(const SchemaConnection::Target& target)
{
    // An empty server or "localhost" in any case gives the bare path; otherwise "db1" and
    // "/data/x.fdb" give "db1:/data/x.fdb".
    const bool local = target.server.isEmpty() || target.server.compare(u"localhost", Qt::CaseInsensitive) == 0;
    return (local ? target.path : target.server + u':' + target.path).toUtf8();
}

}

SchemaConnection::~SchemaConnection()
{
    if (db_) {
        ISC_STATUS_ARRAY status;
        // The status is ignored; a destructor cannot report it.
        isc_detach_database(status, &db_);
    }
}

void SchemaConnection::createDatabase(const Target& target, int pageSize, bool forcedWrites)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    addString(dpb, isc_dpb_user_name, target.user.toUtf8());
    if (!target.password.isEmpty())
        addString(dpb, isc_dpb_password, target.password.toUtf8());
    addString(dpb, isc_dpb_lc_ctype, "UTF8");
    addString(dpb, isc_dpb_set_db_charset, "UTF8");
    addInt(dpb, isc_dpb_sql_dialect, 3);
    addInt(dpb, isc_dpb_set_db_sql_dialect, 3);
    addInt(dpb, isc_dpb_page_size, quint32(pageSize));
    addInt(dpb, isc_dpb_force_write, forcedWrites ? 1 : 0);

    const QByteArray name = connectionString(target);
    ISC_STATUS_ARRAY status;
    isc_create_database(status, short(name.size()), name.constData(), &db_, short(dpb.size()), dpb.constData(), 0);
    check(status, QStringLiteral("Unable to create the database %1").arg(target.path));
}

void SchemaConnection::executeImmediate(const QString& sql)
{
    ISC_STATUS_ARRAY status;
    // The API needs a zero handle before starting a transaction.
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &db_, 0, nullptr);
    check(status, QStringLiteral("Unable to start a transaction"));

    const QByteArray text = sql.toUtf8();
    isc_dsql_execute_immediate(status, &db_, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    if (status[0] == 1 && status[1] != 0) {
        const QString message = statusText(status);
        ISC_STATUS_ARRAY ignored;
        // The rollback's status is discarded so the statement's message is what gets thrown.
        isc_rollback_transaction(ignored, &tr);
        throw AppError(message);
    }
    isc_commit_transaction(status, &tr);
    check(status, QStringLiteral("Unable to commit"));
}

void SchemaConnection::detach()
{
    if (!db_)
        return;
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &db_);
    // Zeroed before check throws, so the destructor does not try a failed detach again.
    db_ = 0;
    check(status, QStringLiteral("Unable to detach from the database"));
}

void SchemaConnection::dropDatabase()
{
    if (!db_)
        return;
    ISC_STATUS_ARRAY status;
    isc_drop_database(status, &db_);
    db_ = 0;
    check(status, QStringLiteral("Unable to remove the unfinished database"));
}
