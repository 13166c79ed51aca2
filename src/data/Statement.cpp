/*
 * Runs SQL through the Firebird/InterBase C client API and converts between its wire buffers and
 * Qt values. prepare() allocates a statement handle on the connection, describes the output and
 * parameter variables into XSQLDA blocks, and lays each block over one owned byte buffer.
 * setInput() converts and stores each parameter, execute() runs the statement, and fetch() refills
 * the output buffer row by row, which output() or readCells() then decode. A handle counts as
 * prepared only while the connection's generation matches the one recorded at prepare time. Cell
 * packs a decoded value into a small fixed record with a side heap, and ParsedSql turns named
 * :PARAMS into positional markers.
 */
#include "data/Statement.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "data/SqlValue.h"

#include <QDateTime>
#include <cstdlib>
#include <cstring>
#include <ibase.h>
#include <vector>

namespace {

// Days between the server's day 0 (17 November 1858) and the Julian day count's.
constexpr qint64 JulianDayOffset = 2400001;

// Releases with std::free because allocSqlda obtains the block with calloc.
struct SqldaDeleter {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

// n is clamped to at least 1, so XSQLDA_LENGTH always leaves room for one variable. calloc zeroes
// every field, and sqln records the capacity that the server compares with the count it reports in
// sqld.
SqldaPtr allocSqlda(int n)
{
    n = std::max(n, 1);
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(n);
    return SqldaPtr(p);
}

// The low bit of sqltype is the nullable flag and the rest is the type. For example, 449 gives
// type SQL_VARYING (448) with nullable true.
SqlColumn describe(const XSQLVAR& v)
{
    SqlColumn c;
    c.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
    c.column = QString::fromUtf8(v.sqlname, v.sqlname_length);
    c.relation = QString::fromUtf8(v.relname, v.relname_length);
    c.type = static_cast<short>(v.sqltype & ~1);
    c.subType = v.sqlsubtype;
    c.scale = v.sqlscale;
    c.length = v.sqllen;
    c.nullable = (v.sqltype & 1) != 0;
    return c;
}

// Lays out data and null indicator of every variable in one buffer.
void layoutBuffers(XSQLDA* da, std::vector<char>& buffer)
{
    // Each variable's data starts on an 8-byte boundary and takes at least 8 bytes, plus a 2-byte
    // length prefix for VARCHAR. Its short null indicator follows on a 2-byte boundary. For
    // example, VARCHAR(10) takes bytes 0–11 with its indicator at 12, and the next variable starts
    // at 16.
    size_t size = 0;
    std::vector<size_t> offsets;
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        size_t bytes = static_cast<size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        size = (size + 7) & ~size_t(7);
        offsets.push_back(size);
        size += std::max<size_t>(bytes, 8);
        size = (size + 1) & ~size_t(1);
        size += sizeof(short);
    }
    // The 8 spare bytes pad the end, and the zero fill clears every slot. The second loop must
    // compute the same offsets as the first, since it repoints sqldata and sqlind into the new
    // storage.
    buffer.assign(size + 8, 0);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        v.sqldata = buffer.data() + offsets[i];
        const size_t bytes = std::max<size_t>(static_cast<size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0), 8);
        v.sqlind = reinterpret_cast<short*>(buffer.data() + ((offsets[i] + bytes + 1) & ~size_t(1)));
        *v.sqlind = 0;
    }
}

// CHAR values arrive padded with spaces to the column's byte length, so only trailing spaces are
// stripped, before the UTF-8 decode.
QString trimmedRight(const char* data, int length)
{
    while (length > 0 && data[length - 1] == ' ')
        --length;
    return QString::fromUtf8(data, length);
}

// Reads the blob in segments of up to 32768 bytes in the connection's current transaction. An
// isc_segment status means the segment was larger than the buffer; the part received is kept and
// reading continues. Any other error closes the blob, ignoring that close's status, and throws the
// read error. text yields a UTF-8 QString, otherwise a QByteArray.
QVariant readBlob(Connection& connection, const ISC_QUAD& id, bool text)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    if (isc_open_blob2(status, connection.dbHandle(), connection.transactionHandle(), &blob, &blobId, 0, nullptr))
        throw DbError::fromStatus(status);
    QByteArray bytes;
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS r = isc_get_segment(status, &blob, &got, sizeof segment, segment);
        if (r == 0 || status[1] == isc_segment) {
            bytes.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof)
            break;
        ISC_STATUS_ARRAY ignored;
        isc_close_blob(ignored, &blob);
        throw DbError::fromStatus(status);
    }
    if (isc_close_blob(status, &blob))
        throw DbError::fromStatus(status);
    if (text)
        return QString::fromUtf8(bytes);
    return bytes;
}

// Creates a blob in the current transaction and writes it in chunks of at most 32768 bytes, which
// fits the unsigned short length. For example, 70000 bytes go as 32768, 32768 and 4464. Empty
// bytes give a blob with no segments. On a write error the blob is cancelled rather than closed.
// The returned id is what the parameter stores.
ISC_QUAD writeBlob(Connection& connection, const QByteArray& bytes)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(status, connection.dbHandle(), connection.transactionHandle(), &blob, &id, 0, nullptr))
        throw DbError::fromStatus(status);
    for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
        const auto n = static_cast<unsigned short>(std::min<qsizetype>(32768, bytes.size() - pos));
        if (isc_put_segment(status, &blob, n, bytes.constData() + pos)) {
            ISC_STATUS_ARRAY ignored;
            isc_cancel_blob(ignored, &blob);
            throw DbError::fromStatus(status);
        }
    }
    if (isc_close_blob(status, &blob))
        throw DbError::fromStatus(status);
    return id;
}

// A nullable variable with a negative indicator is NULL. Scaled integers become Money, and
// unscaled ones become int or qlonglong. ISC_TIME counts tenths of a millisecond, so the division
// by 10 drops sub-millisecond precision. Unlisted types decode to an invalid QVariant.
QVariant decode(const XSQLVAR& v, Connection& connection)
{
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return {};
    const char* data = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
        // Character set 1 in the low byte of the subtype returns the raw bytes untrimmed.
        if ((v.sqlsubtype & 0xFF) == 1)
            return QByteArray(data, v.sqllen);
        return trimmedRight(data, v.sqllen);
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, sizeof length);
        if ((v.sqlsubtype & 0xFF) == 1)
            return QByteArray(data + 2, length);
        return QString::fromUtf8(data + 2, length);
    }
    case SQL_SHORT: {
        ISC_SHORT n;
        std::memcpy(&n, data, sizeof n);
        return v.sqlscale ? QVariant::fromValue(Money::fromScaled(n, v.sqlscale)) : QVariant(int(n));
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, data, sizeof n);
        return v.sqlscale ? QVariant::fromValue(Money::fromScaled(n, v.sqlscale)) : QVariant(int(n));
    }
    case SQL_INT64: {
        ISC_INT64 n;
        std::memcpy(&n, data, sizeof n);
        // A scale equal to Money's own places is already Money's raw form, so no rescaling is
        // needed.
        if (v.sqlscale == -Money::Places)
            return QVariant::fromValue(Money::fromRaw(n));
        return v.sqlscale ? QVariant::fromValue(Money::fromScaled(n, v.sqlscale)) : QVariant(qlonglong(n));
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, data, sizeof f);
        return double(f);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, data, sizeof d);
        return d;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        return QDate::fromJulianDay(d + JulianDayOffset);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        // For example, 360000000 gives 36000000 ms, which is 10:00:00.
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return QDateTime(QDate::fromJulianDay(ts.timestamp_date + JulianDayOffset),
                         QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.timestamp_time / 10)));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        // Blob subtype 1 is read as text and every other subtype as bytes. The read happens now,
        // so the transaction must still be open.
        return readBlob(connection, id, v.sqlsubtype == 1);
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN*>(data) != 0;
    default:
        return {};
    }
}

// The same as decode(), straight into a cell: the fetch of every row goes through here.
Cell decodeCell(const XSQLVAR& v, Connection& connection, std::vector<QVariant>& heap)
{
    // Integers, doubles, dates, times, timestamps and booleans are stored inline in n, plus day
    // for timestamps. Dates are kept as Julian day numbers so that Cell::toVariant needs no
    // offset. Text, blobs, FLOAT and the remaining types go through decode() into heap, and n
    // holds their index there.
    Cell c;
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return c;
    const char* data = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 n;
        if ((v.sqltype & ~1) == SQL_SHORT) {
            ISC_SHORT x;
            std::memcpy(&x, data, sizeof x);
            n = x;
        } else if ((v.sqltype & ~1) == SQL_LONG) {
            ISC_LONG x;
            std::memcpy(&x, data, sizeof x);
            n = x;
        } else {
            std::memcpy(&n, data, sizeof n);
        }
        if (v.sqlscale == 0) {
            c.kind = (v.sqltype & ~1) == SQL_INT64 ? Cell::Int64 : Cell::Int32;
            c.n = n;
        } else {
            c.kind = Cell::Money4;
            // For example, NUMERIC with scale -2 holding 1234 (12.34) is rescaled to Money's raw
            // places; scale -Money::Places is copied unchanged.
            c.n = v.sqlscale == -Money::Places ? n : Money::fromScaled(n, v.sqlscale).raw();
        }
        return c;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, data, sizeof d);
        c.kind = Cell::Double;
        // The double's bits are copied into the integer field, so they round-trip exactly.
        std::memcpy(&c.n, &d, sizeof d);
        return c;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        c.kind = Cell::Date;
        c.n = d + JulianDayOffset;
        return c;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        c.kind = Cell::Time;
        c.n = t / 10;
        return c;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        c.kind = Cell::DateTime;
        c.day = static_cast<qint32>(ts.timestamp_date + JulianDayOffset);
        c.n = ts.timestamp_time / 10;
        return c;
    }
    case SQL_BOOLEAN:
        c.kind = Cell::Bool;
        c.n = *reinterpret_cast<const FB_BOOLEAN*>(data) != 0;
        return c;
    default:
        c.kind = Cell::Heap;
        c.n = static_cast<qint64>(heap.size());
        heap.push_back(decode(v, connection));
        return c;
    }
}

// Whether a text (or bytes) is longer than the text column it is given for.
bool longerThanColumn(const SqlColumn& c, const QVariant& value)
{
    // Non-text columns and NULL never count as too long. Bytes are compared with the column's byte
    // length, and so is UTF-8 text for character set 1. Other text is too long when it exceeds
    // either charLength() in characters or length in UTF-8 bytes; for example, four letters
    // overrun a column whose charLength() is 3.
    if ((c.type != SQL_TEXT && c.type != SQL_VARYING) || !value.isValid())
        return false;
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray().size() > c.length;
    if (value.metaType().id() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    if (c.charsetId() == 1)
        return text.toUtf8().size() > c.length;
    return characterCount(text) > c.charLength() || text.toUtf8().size() > c.length;
}

// Copies the raw bytes into the variable's slot, so T must match the size of the described type.
template <class T>
void store(XSQLVAR& v, T value)
{
    std::memcpy(v.sqldata, &value, sizeof value);
}

} // namespace

// handle 0 means no statement. generation is the connection generation at prepare time, and type
// is the server's statement-type code. inText owns the bytes that text parameters point at, so
// they must outlive execute(). inSlots keeps each input's original buffer position, because
// setInput repoints text variables elsewhere.
struct Statement::Impl {
    isc_stmt_handle handle = 0;
    quint64 generation = 0;
    int type = 0;
    bool cursorOpen = false;
    SqldaPtr in, out;
    std::vector<char> inBuffer, outBuffer;
    std::vector<QByteArray> inText;   // variable-length text of each input
    std::vector<char*> inSlots;       // each input's fixed place in inBuffer
    QList<SqlColumn> inputs, outputs;
    QStringList paramNames;
};

Statement::Statement(Connection& connection) : m_connection(&connection), d(std::make_unique<Impl>()) {}

// Throws when the statement no longer has a connection, so every caller fails with a DbError
// rather than dereferencing null.
Connection& Statement::db() const
{
    if (!m_connection)
        throw DbError(QStringLiteral("The connection of the statement no longer exists."));
    return *m_connection;
}

Statement::~Statement()
{
    unprepare();
}

bool Statement::prepared() const
{
    // Comparing generations makes a handle from an earlier attachment count as unprepared, so it
    // is never passed to the server again.
    return d->handle != 0 && m_connection && d->generation == m_connection->generation();
}

void Statement::unprepare()
{
    // The server-side statement is dropped only while it still belongs to the live attachment;
    // otherwise the handle is just forgotten. The buffers stay allocated until the next prepare.
    if (prepared() && m_connection->connected()) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &d->handle, DSQL_drop);
    }
    d->handle = 0;
    d->cursorOpen = false;
    d->inputs.clear();
    d->outputs.clear();
}

void Statement::prepare(const QString& sql, const QStringList& paramNames)
{
    // Order: drop any previous statement, allocate a handle, prepare with a 20-variable output
    // guess, describe the parameters, then query the statement type. Any failure after allocation
    // frees the handle before rethrowing, so prepared() stays false.
    unprepare();
    if (!db().connected())
        throw DbError(QStringLiteral("The database is not connected."));
    ISC_STATUS_ARRAY status;
    if (isc_dsql_allocate_statement(status, db().dbHandle(), &d->handle))
        throw DbError::fromStatus(status);
    d->generation = db().generation();
    try {
        const QByteArray text = sql.toUtf8();
        d->out = allocSqlda(20);
        // The 3 is the SQL dialect. The output block is filled during prepare; if the statement
        // has more columns than sqln, it is described again into a block of the exact size.
        if (isc_dsql_prepare(status, db().transactionHandle(), &d->handle, 0, text.constData(), 3, d->out.get()))
            throw DbError::fromStatus(status);
        if (d->out->sqld > d->out->sqln) {
            d->out = allocSqlda(d->out->sqld);
            if (isc_dsql_describe(status, &d->handle, 1, d->out.get()))
                throw DbError::fromStatus(status);
        }
        d->in = allocSqlda(20);
        if (isc_dsql_describe_bind(status, &d->handle, 1, d->in.get()))
            throw DbError::fromStatus(status);
        if (d->in->sqld > d->in->sqln) {
            d->in = allocSqlda(d->in->sqld);
            if (isc_dsql_describe_bind(status, &d->handle, 1, d->in.get()))
                throw DbError::fromStatus(status);
        }

        const char item = isc_info_sql_stmt_type;
        char info[16];
        if (isc_dsql_sql_info(status, &d->handle, 1, &item, sizeof info, info))
            throw DbError::fromStatus(status);
        // The reply is the item byte, a 2-byte little-endian length, then the value of that
        // length.
        const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
        d->type = static_cast<int>(isc_vax_integer(info + 3, len));
    } catch (...) {
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &d->handle, DSQL_drop);
        d->handle = 0;
        throw;
    }

    d->outputs.clear();
    for (int i = 0; i < d->out->sqld; ++i)
        d->outputs.append(describe(d->out->sqlvar[i]));
    layoutBuffers(d->out.get(), d->outBuffer);

    d->inputs.clear();
    for (int i = 0; i < d->in->sqld; ++i) {
        d->inputs.append(describe(d->in->sqlvar[i]));
        // Forcing the nullable bit makes the server read every input's indicator, which is how
        // setInput sends NULL.
        d->in->sqlvar[i].sqltype |= 1;   // every input may be NULL
    }
    layoutBuffers(d->in.get(), d->inBuffer);
    d->inText.assign(d->in->sqld, QByteArray());
    d->inSlots.clear();
    for (int i = 0; i < d->in->sqld; ++i) {
        d->inSlots.push_back(d->in->sqlvar[i].sqldata);
        *d->in->sqlvar[i].sqlind = -1;
    }
    d->paramNames = paramNames;
}

SqlColumn Statement::describeColumn(Connection& connection, const QString& table, const QString& column)
{
    Statement statement(connection);
    // The names are pasted into the text as given. The statement is only prepared, never executed,
    // and a default SqlColumn results when there is no output.
    statement.prepare(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    return statement.outputs().value(0);
}

const QList<SqlColumn>& Statement::inputs() const
{
    return d->inputs;
}

const QList<SqlColumn>& Statement::outputs() const
{
    return d->outputs;
}

bool Statement::isSelect() const
{
    // Covers SELECT and SELECT ... FOR UPDATE. This decides both whether execute() opens a cursor
    // and how setInput treats overlong text.
    return d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd;
}

void Statement::setInput(int i, const QVariant& raw)
{
    const SqlColumn& c = d->inputs.at(i);
    XSQLVAR& v = d->in->sqlvar[i];
    // An SQL_NULL type comes from markers such as "? IS NULL"; the data is never read, so only the
    // indicator is set.
    if (c.type == SQL_NULL) {   // as in "? is null": only whether there is a value counts
        *v.sqlind = raw.isValid() ? 0 : -1;
        return;
    }
    // A parameter without a name is reported by its 1-based position.
    const QString name = i < d->paramNames.size() ? d->paramNames.at(i) : QString::number(i + 1);
    // A text longer than the column it is compared with is in no row of that column: what is looked
    // for cannot be found. In a select it is given as NULL, which no comparison holds for, so that
    // the search finds nothing (and another condition of an OR still counts) instead of refusing.
    const bool unmatchable = isSelect() && longerThanColumn(c, raw);
    const QVariant value = unmatchable ? QVariant() : normalizeValue(c, raw, QStringLiteral("parameter %1").arg(name));
    // Restore the described shape; text below points the variable at its own bytes.
    v.sqltype = static_cast<ISC_SHORT>(c.type | 1);
    v.sqllen = c.length;
    v.sqlsubtype = c.subType;
    v.sqldata = d->inSlots[i];
    if (!value.isValid()) {
        *v.sqlind = -1;
        return;
    }
    *v.sqlind = 0;
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        QByteArray& bytes = d->inText[i];
        // Text is always sent as SQL_TEXT of exactly its byte length, pointing at bytes owned by
        // inText, which stay valid until the next call for this input.
        bytes = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = static_cast<ISC_SHORT>(bytes.size());
        v.sqldata = bytes.data();
        if (c.charsetId() != 1)
            v.sqlsubtype = 4;   // the attachment's UTF8
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // Scaled columns take Money at the column's scale; for example, 12.34 at scale -2 stores
        // 1234.
        const qint64 n = c.scale < 0 ? value.value<Money>().toScaled(c.scale) : value.toLongLong();
        if (c.type == SQL_SHORT)
            store<ISC_SHORT>(v, static_cast<ISC_SHORT>(n));
        else if (c.type == SQL_LONG)
            store<ISC_LONG>(v, static_cast<ISC_LONG>(n));
        else
            store<ISC_INT64>(v, n);
        break;
    }
    case SQL_FLOAT:
        store<float>(v, static_cast<float>(value.toDouble()));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        store<double>(v, value.toDouble());
        break;
    case SQL_TYPE_DATE:
        // The reverse of decode(): Julian day minus the offset, and milliseconds times 10 in
        // tenths of a millisecond.
        store<ISC_DATE>(v, static_cast<ISC_DATE>(value.toDate().toJulianDay() - JulianDayOffset));
        break;
    case SQL_TYPE_TIME:
        store<ISC_TIME>(v, static_cast<ISC_TIME>(value.toTime().msecsSinceStartOfDay()) * 10);
        break;
    case SQL_TIMESTAMP: {
        const QDateTime dt = value.toDateTime();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = static_cast<ISC_DATE>(dt.date().toJulianDay() - JulianDayOffset);
        ts.timestamp_time = static_cast<ISC_TIME>(dt.time().msecsSinceStartOfDay()) * 10;
        store(v, ts);
        break;
    }
    case SQL_BLOB: {
        const QByteArray bytes = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        // The blob is created and written now, in the current transaction and before execute(),
        // and each call creates a new blob.
        store(v, writeBlob(db(), bytes));
        break;
    }
    case SQL_BOOLEAN:
        store<FB_BOOLEAN>(v, value.toBool() ? FB_TRUE : FB_FALSE);
        break;
    default:
        throw DbError(QStringLiteral("Parameter %1: the column's type is not supported.").arg(name));
    }
}

void Statement::execute()
{
    if (!prepared())
        throw DbError(QStringLiteral("The statement is not prepared."));
    // Any open cursor is closed first, so executing a select again restarts it. A statement with
    // no parameters passes a null input block.
    closeCursor();
    ISC_STATUS_ARRAY status;
    XSQLDA* in = d->in->sqld > 0 ? d->in.get() : nullptr;
    isc_tr_handle* tr = db().transactionHandle();
    if (isSelect()) {
        // Reading takes no lock and never waits for another attachment.
        if (isc_dsql_execute(status, tr, &d->handle, 1, in))
            throw DbError::fromStatus(status);
        d->cursorOpen = true;
    } else {
        // A write may wait for a row another attachment holds, up to the lock timeout.
        XSQLDA* out = d->out->sqld > 0 ? d->out.get() : nullptr;
        ISC_STATUS failed = 0;
        // The call runs inside waitingCall and its result is captured by the lambda, because the
        // connection wraps calls that may block.
        db().waitingCall([&] { failed = isc_dsql_execute2(status, tr, &d->handle, 1, in, out); });
        if (failed)
            throw DbError::fromStatus(status);
    }
}

bool Statement::fetch()
{
    // Returns false unless execute() opened a cursor. A return of 0 leaves the next row in the
    // output buffer, and 100 means no more rows. Both the end and an error close the cursor, and
    // an error then throws.
    if (!d->cursorOpen)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS r = isc_dsql_fetch(status, &d->handle, 1, d->out.get());
    if (r == 0)
        return true;
    if (r == 100) {
        closeCursor();
        return false;
    }
    closeCursor();
    throw DbError::fromStatus(status);
}

void Statement::closeCursor()
{
    if (!d->cursorOpen)
        return;
    // The flag is cleared before the call, so the cursor counts as closed even when the server
    // reports an error, which is ignored.
    d->cursorOpen = false;
    ISC_STATUS_ARRAY status;
    // The cursor is gone already when its transaction ended; nothing to report then.
    isc_dsql_free_statement(status, &d->handle, DSQL_close);
}

QVariant Statement::output(int i) const
{
    // Decodes column i of the row last fetched, reading any blob at this point.
    return decode(d->out->sqlvar[i], db());
}

// dest must have room for one cell per output column; heap only grows, with one entry per
// heap-kind cell.
void Statement::readCells(Cell* dest, std::vector<QVariant>& heap) const
{
    Connection& connection = db();
    const int n = d->out->sqld;
    for (int i = 0; i < n; ++i)
        dest[i] = decodeCell(d->out->sqlvar[i], connection, heap);
}

// The reply is the item byte, a 2-byte length, then sub-items, each a kind byte, a 2-byte length
// and a value, ending at isc_info_end. Insert, update and delete counts are summed, and the select
// count only for selects; for example, updating 3 rows gives 3. Without a prepared handle or the
// item, the result is 0.
qint64 Statement::rowsAffected() const
{
    if (!prepared())
        return 0;
    const char item = isc_info_sql_records;
    char info[64];
    ISC_STATUS_ARRAY status;
    if (isc_dsql_sql_info(status, &d->handle, 1, &item, sizeof info, info))
        throw DbError::fromStatus(status);
    if (info[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    const char* p = info + 3;
    while (*p != isc_info_end) {
        const char kind = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const qint64 count = isc_vax_integer(p, len);
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            total += count;
        else if (kind == isc_info_req_select_count && isSelect())
            total += count;
    }
    return total;
}

QVariant Cell::toVariant(const std::vector<QVariant>& heap) const
{
    // The inverse of decodeCell and fromVariant, so it must be given the same heap that filled the
    // cell.
    switch (kind) {
    case Null: return {};
    case Int32: return QVariant(static_cast<int>(n));
    case Int64: return QVariant(static_cast<qlonglong>(n));
    case Money4: return QVariant::fromValue(Money::fromRaw(n));
    case Double: {
        double d;
        std::memcpy(&d, &n, sizeof d);
        return d;
    }
    case Date: return QDate::fromJulianDay(n);
    case Time: return QTime::fromMSecsSinceStartOfDay(static_cast<int>(n));
    case DateTime: return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(n)));
    case Bool: return n != 0;
    case Heap: return heap[static_cast<size_t>(n)];
    }
    return {};
}

// Valid values of the plain types are stored inline, and everything else goes to heap unchanged.
// Invalid dates and times, and date-times not in local time, also go to heap, because the inline
// form would lose their exact value.
Cell Cell::fromVariant(const QVariant& value, std::vector<QVariant>& heap)
{
    Cell c;
    if (!value.isValid())
        return c;
    switch (value.metaType().id()) {
    case QMetaType::Int:
        c.kind = Int32;
        c.n = value.toInt();
        return c;
    case QMetaType::LongLong:
        c.kind = Int64;
        c.n = value.toLongLong();
        return c;
    case QMetaType::Double: {
        const double d = value.toDouble();
        c.kind = Double;
        std::memcpy(&c.n, &d, sizeof d);
        return c;
    }
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            break;
        c.kind = Date;
        c.n = value.toDate().toJulianDay();
        return c;
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            break;
        c.kind = Time;
        c.n = value.toTime().msecsSinceStartOfDay();
        return c;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
            break;
        c.kind = DateTime;
        c.day = static_cast<qint32>(dt.date().toJulianDay());
        c.n = dt.time().msecsSinceStartOfDay();
        return c;
    }
    case QMetaType::Bool:
        c.kind = Bool;
        c.n = value.toBool();
        return c;
    default:
        if (value.metaType() == QMetaType::fromType<Money>()) {
            c.kind = Money4;
            c.n = value.value<Money>().raw();
            return c;
        }
        break;
    }
    c.kind = Heap;
    c.n = static_cast<qint64>(heap.size());
    heap.push_back(value);
    return c;
}

bool Cell::sameAs(const Cell& other, const std::vector<QVariant>& heap) const
{
    // Heap cells compare as QVariants. Inline cells compare by kind and bits, so a double 0.0
    // differs from -0.0, and an Int32 differs from an Int64 of the same number.
    if (kind == Heap || other.kind == Heap)
        return toVariant(heap) == other.toVariant(heap);
    return kind == other.kind && n == other.n && day == other.day;
}

ParsedSql ParsedSql::parse(const QString& sql)
{
    ParsedSql result;
    result.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {   // quoted text or identifier
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unterminated quote j reaches n, and mid() copies the rest of the text.
            result.sql += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            result.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            result.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            result.positions.append(name);
            if (!result.names.contains(name))
                result.names.append(name);
            result.sql += QLatin1Char('?');
            i = j;
        } else {
            result.sql += c;
            ++i;
        }
    }
    return result;
}
