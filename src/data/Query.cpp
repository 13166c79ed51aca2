/*
 * Runs one SQL statement through a Statement on a Connection, loads every result row into memory
 * and offers those rows as a dataset with fields, a current-row cursor, filtering, editing and
 * cached updates. Rows are created by newRow, and their cells come from pooled blocks. m_rows
 * keeps all loaded rows in order, m_view keeps the ones the filter accepts, and m_current indexes
 * m_view. An edit works on a copy in m_edit. post writes it at once through applyUpdate or, with
 * cached updates, queues the row in m_pending until applyUpdates, then commitUpdates or
 * cancelUpdates. m_override temporarily makes another row the active one for calculations,
 * filters, writes and RowScope.
 */
#include "data/Query.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/UpdateSql.h"
#include "platform/ErrorHandling.h"

#include <algorithm>

namespace {

// Wraps an identifier in double quotes and doubles any quote inside it, so a name with blanks,
// mixed case or quotes reaches the statement exactly as written; ab"c becomes "ab""c".
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Used by locate with the row's value as a and the target as b. The CaseInsensitive and PartialKey
// options apply only when both values hold a QString, and PartialKey then tests whether the row's
// text starts with the target. Every other pair uses plain QVariant equality, so the options have
// no effect on numbers or dates.
bool sameValue(const QVariant& a, const QVariant& b, int options)
{
    if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString) {
        const Qt::CaseSensitivity cs = (options & Query::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString x = a.toString(), y = b.toString();
        return (options & Query::PartialKey) ? x.startsWith(y, cs) : x.compare(y, cs) == 0;
    }
    return a == b;
}

} // namespace

// The query registers with its connection on construction; the destructor unregisters it only
// while m_connection is still set.
Query::Query(Connection& connection, QObject* parent) : QObject(parent), m_connection(&connection)
{
    connection.registerQuery(this);
}

Query::Query(Connection& connection, const QString& sql, QObject* parent) : Query(connection, parent)
{
    setSql(sql);
}

Query::~Query()
{
    // The statement is built on the connection, so it is released before the query leaves that
    // connection.
    m_statement.reset();
    if (m_connection)
        m_connection->unregisterQuery(this);
}

// Each database step goes through here, so a query whose connection pointer is null fails with a
// DbError instead of dereferencing it.
Connection& Query::connection() const
{
    if (!m_connection)
        throw DbError(QStringLiteral("The connection of the query no longer exists."));
    return *m_connection;
}

// --- SQL and parameters ---

void Query::setSql(const QString& sql)
{
    // Setting the SQL always closes, so that the next open reads again; the same text stays prepared.
    close();
    // Only non-empty text identical to the current SQL keeps the prepared statement and the
    // parameter values; setting empty text again still unprepares and reparses.
    if (sql == m_sql && !m_sql.isEmpty())
        return;
    // Drops the statement prepared for the old text; the next ensurePrepared prepares the new one.
    unprepare();
    m_sql = sql;
    reparse();
}

// Turning parameter parsing on or off changes the SQL sent to the server (parsed form or raw
// text), so the query closes, drops its statement and parses again.
void Query::setParamCheck(bool check)
{
    if (check == m_paramCheck)
        return;
    close();
    unprepare();
    m_paramCheck = check;
    reparse();
}

void Query::reparse()
{
    // With checking on, ParsedSql supplies the server SQL, the parameter names and one name per
    // placeholder position. With it off, the text goes as written and the query has no parameters
    // at all.
    if (m_paramCheck) {
        m_parsed = ParsedSql::parse(m_sql);
    } else {
        m_parsed = ParsedSql();
        m_parsed.sql = m_sql;
    }
    // The map is rebuilt from the names in the new SQL. A parameter found in both keeps its Param
    // and its value, a new name starts with a fresh Param, and names no longer used are dropped.
    std::map<QString, Param> params;
    for (const QString& name : m_parsed.names) {
        auto old = m_params.find(name);
        params.emplace(name, old != m_params.end() ? old->second : Param(name));
    }
    m_params = std::move(params);
}

bool Query::hasParam(const QString& name) const
{
    // Parameter names are looked up in upper case, so "id" and "ID" reach the same parameter.
    return m_params.count(name.toUpper()) > 0;
}

Param& Query::param(const QString& name)
{
    auto it = m_params.find(name.toUpper());
    if (it == m_params.end())
        throw DbError(QStringLiteral("Parameter %1 not found in the query.").arg(name));
    return it->second;
}

bool Query::prepared() const
{
    return m_statement && m_statement->prepared();
}

void Query::prepare()
{
    ensurePrepared();
}

// Lazy preparation: open, execute and prepare all come here, so the first use after setSql or
// setParamCheck prepares the new text. Empty SQL is reported before a missing connection, and a
// new Statement replaces any earlier one.
void Query::ensurePrepared()
{
    if (prepared())
        return;
    if (m_sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("The query has no SQL."));
    if (!connection().connected())
        throw DbError(QStringLiteral("The database is not connected."));
    m_statement = std::make_unique<Statement>(connection());
    m_statement->prepare(m_parsed.sql, m_parsed.positions);
    // The output columns are known only once the statement is prepared, so fields are bound to
    // them here.
    bindFields();
}

void Query::unprepare()
{
    // Closes without the beforeClose and afterClose handlers, then releases the server statement.
    closeQuietly();
    if (m_statement)
        m_statement->unprepare();
}

// Fields outlive preparations in m_fields, so Field references taken earlier stay usable, and each
// preparation binds them again by output position. Calculated fields always come after the
// columns: with 3 outputs and 2 calculated fields, the calculated ones get indexes 3 and 4.
void Query::bindFields()
{
    // Unbinding first means taken() sees only the columns bound in this pass; a field still bound
    // from the previous SQL would otherwise push a column's name to a "_1" form.
    for (auto& [name, f] : m_fields)
        if (!f->m_calculated)
            f->m_index = -1;
    m_fieldOrder.clear();
    const QList<SqlColumn>& outputs = m_statement->outputs();
    m_columnCount = static_cast<int>(outputs.size());
    for (int i = 0; i < m_columnCount; ++i) {
        QString name = outputs.at(i).name;
        // A name used twice in the select list gets a number, as "DESCRIPTION_1"; so does a column
        // named like a calculated field, which the calculated value stands in for.
        const auto taken = [this](const QString& n) {
            const Field* f = findField(n);
            return f && (f->m_index >= 0 || f->m_calculated);
        };
        // The suffix always starts from the output's own name, so suffixes do not stack. For two
        // DESCRIPTION columns, the second becomes DESCRIPTION_1, or DESCRIPTION_2 if that name is
        // taken too.
        for (int n = 1; taken(name); ++n)
            name = outputs.at(i).name + QLatin1Char('_') + QString::number(n);
        Field& f = defineField(name);
        f.m_column = outputs.at(i);
        f.m_index = i;
        m_fieldOrder.push_back(&f);
    }
    for (Field* f : m_calcFields) {
        f->m_index = static_cast<int>(m_fieldOrder.size());
        m_fieldOrder.push_back(f);
    }
}

// positions holds one parameter name per placeholder in order, so a name used twice in the SQL is
// bound twice with the same value.
void Query::bindParams()
{
    for (int i = 0; i < m_parsed.positions.size(); ++i)
        m_statement->setInput(i, m_params.at(m_parsed.positions.at(i)).value());
}

// --- opening and running ---

void Query::takeParamsFromMaster()
{
    // A detail query copies each parameter from the master's field of the same name, but only
    // while the master is open and that field is bound; parameters without a matching field keep
    // their values.
    if (!m_master || !m_master->active())
        return;
    for (auto& [name, p] : m_params) {
        if (Field* f = m_master->findField(name); f && f->bound())
            p.setValue(f->value());
    }
}

// Binds the parameters, executes, then replaces all rows. clearRows also drops the edit buffer and
// any pending cached changes. A select reads every row and reports their count as rowsAffected. A
// statement that is not a select but has output columns yields exactly one row, read from its
// outputs. The view is then rebuilt through the filter.
void Query::execAndLoad()
{
    ensurePrepared();
    bindParams();
    m_statement->execute();
    clearRows();
    if (m_statement->isSelect()) {
        fetchAll();
        m_rowsAffected = static_cast<qint64>(m_rows.size());
    } else {
        m_rowsAffected = m_statement->rowsAffected();
        if (m_columnCount > 0) {
            Row* row = newRow();
            row->cells = allocateCells();
            m_statement->readCells(row->cells, m_heap);
            // This single output row is calculated here; rows of a select are calculated in
            // fetchAll.
            calculate(*row);
            m_rows.push_back(row);
        }
    }
    rebuildView();
}

// Reads the whole result before returning. Calculated fields are filled in a second pass, only
// after every row has been read.
void Query::fetchAll()
{
    Statement& st = *m_statement;
    while (st.fetch()) {
        Row* row = newRow();
        row->cells = allocateCells();
        st.readCells(row->cells, m_heap);
        m_rows.push_back(row);
    }
    if (onCalcFields)
        for (Row* row : m_rows)
            calculate(*row);
}

// Does nothing when already open. beforeOpen runs after the master's values are taken but before
// binding, so a handler can still set parameters. The cursor goes to the first visible row: bof is
// then always true, and eof only when nothing is visible.
void Query::open()
{
    if (active())
        return;
    takeParamsFromMaster();
    if (beforeOpen)
        beforeOpen(*this);
    execAndLoad();
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    setState(State::Browse);
    if (afterOpen)
        afterOpen(*this);
    resetViews();
    if (afterScroll)
        afterScroll(*this);
}

// A select is closed and reopened so that it reads again with its usual handlers. Any other
// statement runs after a quiet close, and the query becomes open in Browse only when the statement
// returned an output row; otherwise it stays inactive.
void Query::execute()
{
    ensurePrepared();
    if (m_statement->isSelect()) {
        close();
        open();
        return;
    }
    closeQuietly();
    execAndLoad();
    if (!m_rows.empty()) {
        m_current = 0;
        m_bof = true;
        m_eof = false;
        setState(State::Browse);
        resetViews();
    }
}

// Same as closeQuietly, but wrapped in beforeClose and afterClose.
void Query::close()
{
    if (!active())
        return;
    if (beforeClose)
        beforeClose(*this);
    closeQuietly();
    if (afterClose)
        afterClose(*this);
}

void Query::closeQuietly()
{
    // The cursor is closed even when the query is inactive, as after an execute whose statement
    // produced no row.
    if (m_statement)
        m_statement->closeCursor();
    if (!active())
        return;
    clearRows();
    m_current = -1;
    m_eof = m_bof = true;
    setState(State::Inactive);
    resetViews();
}

// Needs an open query. An open edit is posted first, and pending cached changes stop the read,
// since execAndLoad would discard them. The bookmark taken before the read is sought with controls
// disabled, so the views get a single reset when enableControls brings the count back to zero. If
// the row is gone, the cursor stays on the first row.
void Query::refresh()
{
    checkActive();
    checkBrowseMode();
    if (updatesPending())
        throw DbError(QStringLiteral("Apply or cancel the pending changes before the rows are read again."));
    const QVariant mark = bookmark();
    execAndLoad();
    m_current = m_view.empty() ? -1 : 0;
    if (mark.isValid()) {
        disableControls();
        gotoBookmark(mark);
        enableControls();
    } else {
        resetViews();
    }
    m_bof = m_current <= 0;
    m_eof = m_view.empty();
}

// Reads only the current row again, through the query's own SQL as derived table R with conditions
// on the key columns; for instance select * from (...) R where R."ID" = ?. The original parameters
// are bound first, then the key values, matching the order of the placeholders in that text.
// Returns false when there is no current row or the row is no longer found.
bool Query::refreshRecord()
{
    checkActive();
    if (editing())
        throw DbError(QStringLiteral("Post or cancel the edit before the row is read again."));
    if (m_keyFields.isEmpty())
        throw DbError(QStringLiteral("The query has no key fields: a row of it cannot be read again on its own."));
    Row* row = currentRow();
    if (!row)
        return false;
    if (row->status != RowStatus::Unchanged)
        throw DbError(QStringLiteral("Apply or cancel the change of the row before it is read again."));
    // The query's own statement as a derived table, so that the row comes back exactly as a full
    // read would give it (the same columns, joins and parameters).
    QStringList names = m_parsed.positions;
    QStringList conditions;
    QVariantList keys;
    for (const QString& key : keyColumnNames()) {
        const Field& f = field(key);
        // The condition names the output column as the derived table exposes it, not the field
        // name, which may carry a "_1" suffix.
        conditions << QStringLiteral("R.%1 = ?").arg(quoted(m_statement->outputs().at(f.m_index).name));
        names << key;
        keys << valueAt(*row, f.m_index);
    }
    Statement st(connection());
    st.prepare(QStringLiteral("select * from (%1\n) R where %2").arg(m_parsed.sql, conditions.join(QStringLiteral(" and "))),
               names);
    int input = 0;
    for (const QString& name : m_parsed.positions)
        st.setInput(input++, m_params.at(name).value());
    for (const QVariant& key : keys)
        st.setInput(input++, key);
    st.execute();
    if (st.outputs().size() != m_columnCount)
        throw DbError(QStringLiteral("The row read again does not have the query's columns."));
    if (!st.fetch())
        return false;
    // The new block is first copied from the row's cells so the calculated slots exist, then the
    // columns are overwritten. The old block stays unused in the pool until clearRows.
    Cell* cells = allocateCells(row->cells);
    st.readCells(cells, m_heap);
    row->cells = cells;
    calculate(*row);
    if (emitting())
        emit rowChanged(m_current);
    return true;
}

// Handlers and stateChanged fire only on a real change of state.
void Query::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (onStateChange)
        onStateChange(*this);
    if (emitting())
        emit stateChanged();
}

void Query::checkActive() const
{
    if (!active())
        throw DbError(QStringLiteral("The query is not open."));
}

void Query::checkBrowseMode()
{
    // Any move, read or filter change first posts an open edit; if the post throws, the cursor
    // stays where it was.
    if (editing())
        post();
}

// --- navigation ---

void Query::moveTo(int row, bool force)
{
    // force lets a move to the same index still run the scroll handlers. bof and eof are left to
    // the callers.
    if (row == m_current && !force)
        return;
    if (beforeScroll)
        beforeScroll(*this);
    m_current = row;
    if (emitting())
        emit currentRowChanged();
    if (afterScroll)
        afterScroll(*this);
}

void Query::first()
{
    checkActive();
    checkBrowseMode();
    // On an empty view the cursor does not move, and bof and eof both end up true.
    if (!m_view.empty())
        moveTo(0);
    m_bof = true;
    m_eof = m_view.empty();
}

void Query::last()
{
    checkActive();
    checkBrowseMode();
    if (!m_view.empty())
        moveTo(recordCount() - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

void Query::next()
{
    checkActive();
    checkBrowseMode();
    // At the last row only eof is set and the cursor stays: with 3 rows and current 2, the row
    // stays 2 and eof becomes true. bof and eof are cleared only by a real move.
    if (m_current + 1 < recordCount()) {
        moveTo(m_current + 1);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_current > 0) {
        moveTo(m_current - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void Query::setRecNo(int row)
{
    checkActive();
    // Rows are 0-based here but shown 1-based in the error. The same row returns before any open
    // edit is posted.
    if (row < 0 || row >= recordCount())
        throw DbError(QStringLiteral("Row %1 does not exist.").arg(row + 1));
    if (row == m_current)
        return;
    checkBrowseMode();
    moveTo(row);
    m_bof = m_eof = false;
}

bool Query::locate(const QString& fields, const QVariantList& values, int options)
{
    checkActive();
    checkBrowseMode();
    // Field names are separated by ";", for example "CUSTOMER;DATE", with the values in the same
    // order.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw DbError(QStringLiteral("Locate needs one value for each of the fields %1.").arg(fields));
    std::vector<int> indexes;
    QVariantList targets;
    for (int i = 0; i < names.size(); ++i) {
        const Field& f = field(names.at(i).trimmed());
        indexes.push_back(f.m_index);
        try {
            QVariant v = values.at(i);
            // A partial key is text compared with the start of the value.
            targets.append((options & PartialKey) && f.type() == FieldType::String ? QVariant(v.toString())
                                                                                    : normalizeValue(f.m_column, v, f.what()));
        } catch (const DbError&) {
            // Only a DbError from the conversion is treated this way; the cursor does not move.
            return false;   // a value that cannot be in the field matches no row
        }
    }
    // A linear scan of the visible rows only; the cursor moves to the first row whose values all
    // match.
    for (int r = 0; r < recordCount(); ++r) {
        bool match = true;
        for (size_t k = 0; k < indexes.size() && match; ++k)
            match = sameValue(valueAt(*m_view[r], indexes[k]), targets.at(static_cast<int>(k)), options);
        if (match) {
            moveTo(r);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

QStringList Query::keyColumnNames() const
{
    QStringList names;
    // Key fields may be given as TABLE.COLUMN; the part after the last dot names the field, so
    // "ORDERS.ID" gives ID.
    for (const QString& k : m_keyFields)
        names.append(k.section(QLatin1Char('.'), -1).trimmed());
    return names;
}

void Query::setKeyFields(const QStringList& keyFields)
{
    // Stored as given. A table prefix on the first key tells writeByKeys which table to write.
    m_keyFields = keyFields;
}

QVariant Query::bookmarkOf(const Row& row) const
{
    // Without key fields the bookmark is the row's view index, which finds the same row after a
    // read only if the row order is unchanged. With keys it is the list of key values, which
    // gotoBookmark finds through locate.
    if (m_keyFields.isEmpty())
        return viewIndexOf(&row);
    QVariantList keys;
    for (const QString& name : keyColumnNames())
        keys.append(valueAt(row, field(name).m_index));
    return keys;
}

QVariant Query::bookmark() const
{
    const Row* row = currentRow();
    if (!row)
        return {};
    // While editing, the key values are taken from the edit buffer, that is, the values the row
    // will have once posted.
    return bookmarkOf(editing() ? m_edit : *row);
}

bool Query::gotoBookmark(const QVariant& mark)
{
    if (!mark.isValid() || !active())
        return false;
    // A key list is found by value through locate, which may return false; an index is checked
    // against the visible rows.
    if (mark.metaType().id() == QMetaType::QVariantList)
        return locate(keyColumnNames().join(QLatin1Char(';')), mark.toList());
    const int row = mark.toInt();
    if (row < 0 || row >= recordCount())
        return false;
    checkBrowseMode();
    moveTo(row);
    m_bof = m_eof = false;
    return true;
}

void Query::disableControls()
{
    // The count nests; only the enable that brings it back to zero resets the views, and an enable
    // with no matching disable does nothing.
    ++m_controlsDisabled;
}

void Query::enableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        resetViews();
}

void Query::resetViews()
{
    if (!emitting())
        return;
    // The views first reload all rows, then take up the current row.
    emit rowsReset();
    emit currentRowChanged();
}

// --- fields ---

Field& Query::field(int index) const
{
    // Indexes follow m_fieldOrder: the bound columns first, then the calculated fields.
    if (index < 0 || index >= fieldCount())
        throw DbError(QStringLiteral("Field number %1 does not exist.").arg(index + 1));
    return *m_fieldOrder[index];
}

Field* Query::findField(const QString& name) const
{
    // Case-insensitive through the upper-case key. This may return a field that is defined but not
    // bound to the current statement; field(name) refuses such fields.
    auto it = m_fields.find(name.toUpper());
    return it == m_fields.end() ? nullptr : it->second.get();
}

Field& Query::field(const QString& name) const
{
    Field* f = findField(name);
    if (!f || !f->bound())
        throw DbError(QStringLiteral("Field %1 not found.").arg(name));
    return *f;
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const Field* f : m_fieldOrder)
        names.append(f->name());
    return names;
}

Field& Query::defineField(const QString& name)
{
    // A field is created once and keeps the name as first spelt. It is held by unique_ptr, so the
    // pointers kept in m_fieldOrder and m_calcFields stay valid.
    const QString key = name.toUpper();
    auto it = m_fields.find(key);
    if (it == m_fields.end())
        it = m_fields.emplace(key, std::make_unique<Field>(*this, name)).first;
    return *it->second;
}

Field& Query::addCalculatedField(const QString& name, FieldType type, int size)
{
    // Rows already loaded hold cells for the earlier field count and would have no slot for a new
    // field.
    if (active())
        throw DbError(QStringLiteral("Calculated field %1 must be added while the query is closed.").arg(name));
    Field& f = defineField(name);
    f.m_column = columnForType(type, size);
    // Adding an existing calculated field again only updates its column type.
    if (f.m_calculated)
        return f;
    f.m_calculated = true;
    m_calcFields.push_back(&f);
    // A prepared query gets the field appended at once; otherwise bindFields places it at the next
    // preparation.
    if (prepared()) {
        f.m_index = static_cast<int>(m_fieldOrder.size());
        m_fieldOrder.push_back(&f);
    }
    return f;
}

QVariant Query::value(int row, int fieldIndex) const
{
    // Out-of-range input gives an invalid QVariant instead of an error. The current row read
    // during an edit shows the edit buffer, so views display unposted changes.
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const Row* r = (row == m_current && editing()) ? &m_edit : m_view[row];
    return valueAt(*r, fieldIndex);
}

Query::Row* Query::activeRow() const
{
    // The active row, in order of precedence: an override, then the edit buffer, then the current
    // row.
    if (m_override)
        return m_override;
    if (editing())
        return const_cast<Row*>(&m_edit);
    return currentRow();
}

const Cell* Query::activeOldCells() const
{
    // The values as read from the database: none for a new row, the saved old cells for a changed
    // one, and otherwise the row's present cells. writeByKeys uses these for the where clause and
    // to skip unchanged columns.
    const Row* row = m_override ? m_override : currentRow();
    if (!row || row->status == RowStatus::New)
        return nullptr;
    return row->old ? row->old : row->cells;
}

bool Query::sameCells(const Cell* a, const Cell* b) const
{
    // Only stored columns are compared, so a difference in calculated cells alone does not count
    // as a change when posting.
    for (int i = 0; i < m_columnCount; ++i)
        if (!a[i].sameAs(b[i], m_heap))
            return false;
    return true;
}

// A bump allocator. Blocks hold at least 16384 cells, and each request takes fieldCount cells, or
// at least 1. With 10 fields, one block serves 1638 requests, and its last 4 cells go unused.
// Cells are never freed one by one, only all at once in clearRows. copyFrom must point to at least
// fieldCount cells.
Cell* Query::allocateCells(const Cell* copyFrom)
{
    const size_t n = static_cast<size_t>(std::max(fieldCount(), 1));
    if (m_cellsFree < n) {
        const size_t size = std::max<size_t>(n, 16384);
        m_cellBlocks.emplace_back(new Cell[size]);
        m_cellsNext = m_cellBlocks.back().get();
        m_cellsFree = size;
    }
    Cell* cells = m_cellsNext;
    m_cellsNext += n;
    m_cellsFree -= n;
    if (copyFrom)
        std::copy(copyFrom, copyFrom + n, cells);
    return cells;
}

Query::Row* Query::currentRow() const
{
    // Null when no row is current, or when m_current lies beyond the view.
    return (m_current >= 0 && m_current < recordCount()) ? m_view[m_current] : nullptr;
}

void Query::calculate(Row& row)
{
    if (!onCalcFields)
        return;
    // Points the override at the row so field access inside onCalcFields works on that row. The
    // previous override is restored on every path, including an exception, so calculations can
    // nest inside filters and writes.
    Row* saved = m_override;
    m_override = &row;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_override = saved;
        throw;
    }
    m_override = saved;
}

void Query::fieldChanged()
{
    // While an override is set, value changes made by calculations, filters or RowScope do not
    // start another calculation.
    if (m_override)
        return;
    calculate(m_edit);
    if (emitting())
        emit rowChanged(m_current);
}

// --- filtering ---

void Query::setFilter(std::function<bool(const Query&)> accept)
{
    m_filter = std::move(accept);
    // Replacing the predicate on an active filtered query applies it at once: clearing the flag
    // makes setFiltered(true) rebuild the view fully.
    if (m_filtered && active()) {
        m_filtered = false;   // reapplied below
        setFiltered(true);
    }
}

void Query::setFilterContains(const QString& fieldName, const QString& text)
{
    // Case-insensitive substring match. The field is looked up for each row, so a missing field
    // throws while filtering.
    setFilter([fieldName, text](const Query& q) {
        return q.field(fieldName).asString().contains(text, Qt::CaseInsensitive);
    });
}

void Query::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    // An open edit is posted first. On an inactive query only the flag is recorded, and
    // rebuildView applies it at the next open.
    if (active())
        checkBrowseMode();
    const Row* keep = currentRow();
    m_filtered = filtered;
    if (!active())
        return;
    rebuildView();
    // The cursor stays on the same row if it is still visible, and otherwise goes to the first
    // row.
    const int index = viewIndexOf(keep);
    m_current = index >= 0 ? index : (m_view.empty() ? -1 : 0);
    m_bof = m_current <= 0;
    m_eof = m_view.empty();
    resetViews();
}

bool Query::accepts(Row& row)
{
    // A new, unposted row always passes, so the row being inserted stays visible. The filter runs
    // with the override on the row under test and restores it on every path.
    if (!m_filtered || !m_filter || row.status == RowStatus::New)
        return true;
    Row* saved = m_override;
    m_override = &row;
    bool ok = false;
    try {
        ok = m_filter(*this);
    } catch (...) {
        m_override = saved;
        throw;
    }
    m_override = saved;
    return ok;
}

void Query::rebuildView()
{
    // The view keeps the order of m_rows.
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (Row* row : m_rows)
        if (accepts(*row))
            m_view.push_back(row);
}

int Query::viewIndexOf(const Row* row) const
{
    // A linear search; gives -1 for null or for a row that is not visible.
    auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : static_cast<int>(it - m_view.begin());
}

Query::Row* Query::newRow()
{
    // Rows are owned by m_arena; m_rows, m_view and m_pending only hold pointers into it, and
    // clearRows drops them all together.
    return &m_arena.emplace_back();
}

void Query::clearRows()
{
    // The edit buffer's cells live in the blocks released below, so the buffer is reset too.
    m_edit = Row();
    m_rows.clear();
    m_view.clear();
    m_pending.clear();
    m_arena.clear();
    m_cellBlocks.clear();
    m_cellsNext = nullptr;
    m_cellsFree = 0;
    m_heap.clear();
}

void Query::removeFromRows(Row* row)
{
    const int index = viewIndexOf(row);
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end()) {
        // deletedAt keeps the row's place in m_rows so cancelUpdates can put the row back there.
        row->deletedAt = static_cast<size_t>(it - m_rows.begin());
        m_rows.erase(it);
    }
    if (index < 0)
        return;
    m_view.erase(m_view.begin() + index);
    // Removing a row before the cursor moves it back by one, as index 1 with current 3 gives 2.
    // Removing the current row leaves the same index, now on the next row, unless it was the last
    // row: with 5 rows, removing index 4 moves current from 4 to 3. An emptied view leaves current
    // at -1.
    if (m_current > index || m_current >= recordCount())
        --m_current;
    if (m_current < 0 && !m_view.empty())
        m_current = 0;
    if (emitting())
        emit rowRemoved(index);
}

// --- editing ---

bool Query::canModify() const
{
    // Cached mode counts as writable even without keys or update statements; such rows can still
    // be written by onUpdateRecord, since the default writer needs one of the two.
    return m_cached || updateSql() || !m_keyFields.isEmpty();
}

void Query::insert()
{
    beginInsert(false);
}

void Query::append()
{
    beginInsert(true);
}

// The new row goes before the current row (insert) or at the end (append), both in m_rows and in
// the view, and is visible to views at once. The row itself stays New with empty cells, while
// m_edit works on its own copy. If onNewRecord or the calculation throws, cancel removes the row
// before the exception goes on.
void Query::beginInsert(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    if (!canModify())
        throw DbError(QStringLiteral("The query is read-only."));
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    Row* row = newRow();
    row->cells = allocateCells();
    row->status = RowStatus::New;
    // With no current row, insert behaves as append.
    Row* before = (atEnd || m_current < 0) ? nullptr : m_view[m_current];
    m_rows.insert(before ? std::find(m_rows.begin(), m_rows.end(), before) : m_rows.end(), row);
    const int index = before ? m_current : recordCount();
    m_view.insert(m_view.begin() + index, row);
    m_current = index;
    m_edit = *row;
    m_edit.cells = allocateCells(row->cells);
    m_bof = m_eof = false;
    setState(State::Insert);
    if (emitting()) {
        emit rowInserted(index);
        emit currentRowChanged();
    }
    try {
        if (onNewRecord)
            onNewRecord(*this);
        calculate(m_edit);
    } catch (...) {
        cancel();
        throw;
    }
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

void Query::edit()
{
    // Does nothing during an edit or an insert. The buffer gets its own cells, so cancel only has
    // to drop the buffer.
    checkActive();
    if (editing())
        return;
    if (!currentRow())
        throw DbError(QStringLiteral("There is no row to edit."));
    if (!canModify())
        throw DbError(QStringLiteral("The query is read-only."));
    if (beforeEdit)
        beforeEdit(*this);
    m_edit = *currentRow();
    m_edit.cells = allocateCells(currentRow()->cells);
    setState(State::Edit);
    if (afterEdit)
        afterEdit(*this);
}

void Query::post()
{
    checkActive();
    if (!editing())
        return;
    // Editors hand over their pending text first, so beforePost and the required check see the
    // values shown on screen. The required check also covers calculated fields.
    flushEditors();
    if (beforePost)
        beforePost(*this);
    for (const Field* f : m_fieldOrder)
        if (f->required() && m_edit.cells[f->m_index].kind == Cell::Null)
            throw DbError(QStringLiteral("Field '%1' must have a value.").arg(f->displayLabel()));

    Row* row = currentRow();
    const bool inserting = m_state == State::Insert;
    // An insert always counts as a change; an edit counts only if a stored column differs.
    const bool changed = inserting || !sameCells(m_edit.cells, row->cells);
    // Live mode. If applyUpdate throws, the state and the row stay unchanged, so the edit can be
    // corrected and posted again.
    if (!m_cached) {
        // Live: written at once in the connection's transaction; the edit buffer is the new row.
        if (changed)
            applyUpdate(inserting ? UpdateKind::Insert : UpdateKind::Modify);
        row->cells = m_edit.cells;
        row->status = RowStatus::Unchanged;
        row->old = nullptr;
    } else if (inserting) {
        row->cells = m_edit.cells;
        row->status = RowStatus::Inserted;
        m_pending.push_back(row);
    } else if (changed) {
        // The first change to a row keeps its cells as read in old and queues it once. Later edits
        // replace only cells, so the write is still made against the values as read. An Inserted
        // row edited again stays Inserted and is not queued twice.
        if (row->status == RowStatus::Unchanged) {
            row->old = row->cells;
            row->status = RowStatus::Modified;
            m_pending.push_back(row);
        }
        row->cells = m_edit.cells;
    }
    // The row's cells were replaced, so its calculated values are filled again.
    calculate(*row);
    m_edit = Row();
    setState(State::Browse);
    if (emitting())
        emit rowChanged(m_current);
    if (afterPost)
        afterPost(*this);
}

void Query::cancel()
{
    if (!editing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    const bool inserting = m_state == State::Insert;
    m_edit = Row();
    // Out of the edit first: a view told that the new row goes may move to another row, and must
    // find nothing left to post.
    setState(State::Browse);
    // A cancelled insert removes its new row; a cancelled edit leaves the row as it was, since the
    // changes lived only in the buffer.
    if (inserting) {
        if (Row* row = currentRow())
            removeFromRows(row);
    }
    if (emitting()) {
        if (inserting)
            emit currentRowChanged();
        else
            emit rowChanged(m_current);
    }
    if (afterCancel)
        afterCancel(*this);
}

void Query::deleteRecord()
{
    checkActive();
    // During an insert, deleting just cancels the new row; any other edit is cancelled before the
    // current row is deleted.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (!currentRow())
        throw DbError(QStringLiteral("There is no row to delete."));
    if (!canModify())
        throw DbError(QStringLiteral("The query is read-only."));
    if (beforeDelete)
        beforeDelete(*this);
    Row* row = currentRow();
    // Live mode: the row is written through the override, so the writer sees this row and its old
    // cells.
    if (!m_cached) {
        Row* saved = m_override;
        m_override = row;
        try {
            applyUpdate(UpdateKind::Delete);
        } catch (...) {
            m_override = saved;
            throw;
        }
        m_override = saved;
    } else if (row->status == RowStatus::Inserted) {
        m_pending.erase(std::find(m_pending.begin(), m_pending.end(), row));
    } else {
        // Any other row is marked Deleted and queued once; a row already changed keeps the old
        // cells saved at its first change.
        if (row->status == RowStatus::Unchanged) {
            row->old = row->cells;
            m_pending.push_back(row);
        }
        row->status = RowStatus::Deleted;
    }
    // The row leaves m_rows and the view but stays in the arena, and in m_pending when cached,
    // until clearRows.
    removeFromRows(row);
    if (emitting())
        emit currentRowChanged();
    m_eof = m_view.empty();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
}

// Writes values the database already holds into a row that was read, without making them a change:
// the cells, the saved old cells and, during an edit, the buffer all get the same cell, so nothing
// differs when posting or writing.
void Query::takeStoredValues(const QVariantMap& values)
{
    checkActive();
    Row* row = currentRow();
    if (!row || m_state == State::Insert || row->status == RowStatus::New)
        throw DbError(QStringLiteral("Only a row that was read has stored values."));
    const bool inEdit = m_state == State::Edit;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Field& f = field(it.key());
        if (f.m_calculated)
            throw DbError(QStringLiteral("The calculated %1 has no stored value.").arg(f.what()));
        const Cell cell = Cell::fromVariant(normalizeValue(f.m_column, it.value(), f.what()), m_heap);
        row->cells[f.m_index] = cell;
        if (row->old)
            row->old[f.m_index] = cell;
        if (inEdit)
            m_edit.cells[f.m_index] = cell;
    }
    calculate(*row);
    if (inEdit)
        calculate(m_edit);
    if (emitting())
        emit rowChanged(m_current);
}

void Query::addEditorFlush(QObject* editor, std::function<void()> flush)
{
    // Each editor has one flush; registering it again replaces the earlier one.
    removeEditorFlush(editor);
    m_editorFlushes.emplace_back(editor, std::move(flush));
}

void Query::flushEditors()
{
    // Loops over a copy, so a flush may add or remove flushes; entries whose editor has become
    // null are skipped.
    for (auto& [editor, flush] : std::vector(m_editorFlushes))
        if (editor)
            flush();
}

void Query::removeEditorFlush(QObject* editor)
{
    // Also drops every entry whose editor has become null.
    std::erase_if(m_editorFlushes, [editor](const auto& e) { return e.first == editor || !e.first; });
}

// --- cached updates ---

void Query::setCachedUpdates(bool cached)
{
    if (cached == m_cached)
        return;
    // Pending rows and an open edit would be handled by the other mode's rules, so switching is
    // refused until they are written or gone.
    if (active() && (editing() || updatesPending()))
        throw DbError(QStringLiteral("Post and apply the pending changes before switching cached updates."));
    m_cached = cached;
}

void Query::setUpdateSql(UpdateSql* updateSql)
{
    m_updateSql = updateSql;
    m_updateSqlGuard = updateSql;
}

void Query::applyUpdates()
{
    // Clears every applied flag first, then writes the queue in order, working on a copy. Rows are
    // only marked applied here; commitUpdates removes them from the queue. An exception stops the
    // pass, and rows written before it stay marked applied.
    checkActive();
    checkBrowseMode();
    for (Row* row : m_pending)
        row->applied = false;
    for (Row* row : std::vector(m_pending))
        applyRow(row);
}

void Query::applyRow(Row* row)
{
    // The kind follows the row's status; Modified rows and any other status write as Modify.
    const UpdateKind kind = row->status == RowStatus::Inserted ? UpdateKind::Insert
                          : row->status == RowStatus::Deleted  ? UpdateKind::Delete
                                                               : UpdateKind::Modify;
    // Loops only for Retry. onUpdateRecord may write the row itself and return its action; without
    // it the default writer runs. Abort passes straight through. Other exceptions go to
    // onUpdateError, and without that handler, or when it answers Fail, the exception goes on to
    // the caller.
    for (;;) {
        UpdateAction action = UpdateAction::Applied;
        Row* saved = m_override;
        m_override = row;
        try {
            if (onUpdateRecord)
                action = onUpdateRecord(*this, kind);
            else
                applyUpdate(kind);
            if (action == UpdateAction::Fail)
                throw DbError(QStringLiteral("The change could not be written."));
            // The override is restored on each path before the action is handled, so onUpdateError
            // and the recalculation below see the usual active row.
            m_override = saved;
        } catch (const Abort&) {
            m_override = saved;
            throw;
        } catch (const std::exception& e) {
            m_override = saved;
            action = onUpdateError ? onUpdateError(*this, kind, e) : UpdateAction::Fail;
            if (action == UpdateAction::Fail)
                throw;
        }
        switch (action) {
        case UpdateAction::Retry:
            continue;
        case UpdateAction::Abort:
            throw Abort();
        case UpdateAction::Applied:
            row->applied = true;
            if (kind != UpdateKind::Delete) {
                calculate(*row);
                const int index = viewIndexOf(row);
                if (index >= 0 && emitting())
                    emit rowChanged(index);
            }
            return;
        // Skip leaves applied false, so commitUpdates keeps the row queued.
        default:   // Skip: stays pending
            return;
        }
    }
}

void Query::applyUpdate(UpdateKind kind)
{
    // Statements given by setUpdateSql take precedence; otherwise SQL is built from the key
    // fields.
    if (UpdateSql* update = updateSql())
        update->apply(*this, kind);
    else
        writeByKeys(kind);
}

void Query::writeByKeys(UpdateKind kind)
{
    if (m_keyFields.isEmpty())
        throw DbError(QStringLiteral("The query has neither update statements nor key fields: its changes cannot be written."));
    const QStringList keys = keyColumnNames();
    // The table comes from the prefix of the first key, such as ORDERS in ORDERS.ID, or else from
    // the source relation of the first key's column. Only non-calculated fields whose source
    // column belongs to that table are written.
    QString table = m_keyFields.first().contains(QLatin1Char('.')) ? m_keyFields.first().section(QLatin1Char('.'), 0, 0).trimmed()
                                                                   : field(keys.first()).column().relation;
    std::vector<const Field*> columns;   // the fields that are columns of the table
    for (const Field* f : m_fieldOrder)
        if (!f->m_calculated && !f->column().column.isEmpty() && f->column().relation.compare(table, Qt::CaseInsensitive) == 0)
            columns.push_back(f);

    Row& active = *activeRow();
    const Cell* old = activeOldCells();
    // A new row has no old cells, so its old values are invalid QVariants.
    auto oldValue = [&](int index) { return old ? old[index].toVariant(m_heap) : QVariant(); };
    QStringList parts, names;
    QVariantList args;
    auto whereKeys = [&] {
        QStringList conditions;
        for (const QString& k : keys) {
            const Field& f = field(k);
            conditions.append(quoted(f.column().column) + QStringLiteral(" = ?"));
            // The OLD_ names keep key values apart from new values in the same statement. The keys
            // always use the old values, so a row whose key was changed is still found.
            names.append(QStringLiteral("OLD_") + f.name());
            args.append(oldValue(f.m_index));
        }
        return conditions.join(QStringLiteral(" and "));
    };
    QString sql;
    // Only columns that differ from the old cells are set, for example update "ORDERS" set "QTY" =
    // ? where "ID" = ?. When nothing differs, no statement runs.
    if (kind == UpdateKind::Modify) {
        for (const Field* f : columns) {
            if (old && active.cells[f->m_index].sameAs(old[f->m_index], m_heap))
                continue;
            parts.append(quoted(f->column().column) + QStringLiteral(" = ?"));
            names.append(f->name());
            args.append(valueAt(active, f->m_index));
        }
        if (parts.isEmpty())
            return;
        sql = QStringLiteral("update %1 set %2 where ").arg(quoted(table), parts.join(QStringLiteral(", ")));
        sql += whereKeys();
    } else if (kind == UpdateKind::Insert) {
        QStringList returning;
        for (const Field* f : columns) {
            returning.append(quoted(f->column().column));
            // Null columns are left out, so the table's defaults apply; every column of the table
            // is read back through returning.
            if (active.cells[f->m_index].kind == Cell::Null)
                continue;
            parts.append(quoted(f->column().column));
            names.append(f->name());
            args.append(valueAt(active, f->m_index));
        }
        sql = parts.isEmpty() ? QStringLiteral("insert into %1 default values").arg(quoted(table))
                              : QStringLiteral("insert into %1 (%2) values (%3)")
                                    .arg(quoted(table), parts.join(QStringLiteral(", ")),
                                         QStringList(parts.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (!returning.isEmpty())
            sql += QStringLiteral(" returning ") + returning.join(QStringLiteral(", "));
    } else {
        sql = QStringLiteral("delete from %1 where ").arg(quoted(table)) + whereKeys();
    }
    Statement st(connection());
    st.prepare(sql, names);
    for (int i = 0; i < args.size(); ++i)
        st.setInput(i, args.at(i));
    st.execute();
    if (kind == UpdateKind::Insert) {
        // Outputs carry the table's column names; map them back to the fields.
        for (int i = 0; i < st.outputs().size(); ++i) {
            for (const Field* f : columns)
                if (f->column().column == st.outputs().at(i).column)
                    setValueAt(active, f->m_index, normalizeValue(f->m_column, st.output(i), f->what()));
        }
    }
}

// Stores another statement's outputs into the active row, matching output names to bound,
// non-calculated fields; unmatched outputs are ignored.
void Query::storeReturned(const Statement& statement)
{
    Row* row = activeRow();
    if (!row)
        return;
    for (int i = 0; i < statement.outputs().size(); ++i) {
        const Field* f = findField(statement.outputs().at(i).name);
        if (f && f->bound() && !f->m_calculated)
            setValueAt(*row, f->m_index, normalizeValue(f->m_column, statement.output(i), f->what()));
    }
}

void Query::commitUpdates()
{
    // Meant for after the writes are committed. Applied rows become Unchanged and drop their old
    // cells; applied deletions only leave the queue. Rows not applied stay queued with their
    // status.
    for (Row* row : m_pending) {
        if (!row->applied || row->status == RowStatus::Deleted)
            continue;
        row->status = RowStatus::Unchanged;
        row->old = nullptr;
    }
    std::erase_if(m_pending, [](const Row* row) { return row->applied; });
}

void Query::cancelUpdates()
{
    cancel();
    if (m_pending.empty())
        return;
    const Row* keep = currentRow();
    // Undone in reverse, so each deleted row returns to its recorded place. With A B C, deleting B
    // (place 1) and then C (place 1 again) is undone as C at 1 then B at 1, giving A B C again; in
    // forward order the result would be A C B. The place is clamped to the list size.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        Row* row = *it;
        switch (row->status) {
        // A queued insert is simply dropped; changed and deleted rows get back the cells they had
        // as read.
        case RowStatus::Inserted:
            m_rows.erase(std::find(m_rows.begin(), m_rows.end(), row));
            break;
        case RowStatus::Deleted:
            m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(std::min(row->deletedAt, m_rows.size())), row);
            [[fallthrough]];
        default:
            row->cells = row->old;
            row->old = nullptr;
            row->status = RowStatus::Unchanged;
            calculate(*row);
            break;
        }
    }
    m_pending.clear();
    rebuildView();
    const int index = viewIndexOf(keep);
    // The cursor stays on the same row if it is still visible, and otherwise goes to the first
    // row.
    m_current = index >= 0 ? index : (m_view.empty() ? -1 : 0);
    m_eof = m_view.empty();
    resetViews();
}

// --- master-detail ---

void Query::setMaster(Query* master)
{
    // Any earlier master's connections are dropped first; a null master only detaches.
    disconnect(m_masterRowConnection);
    disconnect(m_masterResetConnection);
    m_master = master;
    if (!master)
        return;
    // The detail follows both a move of the master's cursor and a full reset of its rows.
    auto follow = [this] { runGuarded([this] { masterChanged(); }); };
    m_masterRowConnection = QObject::connect(master, &Query::currentRowChanged, this, follow);
    m_masterResetConnection = QObject::connect(master, &Query::rowsReset, this, follow);
}

void Query::masterChanged()
{
    // Only an open detail is reopened. close and open run their handlers, and open takes the
    // master's new field values as parameters.
    if (!active())
        return;
    close();
    open();
}

// --- RowScope ---

RowScope::RowScope(const Query& query, int row) : m_query(const_cast<Query&>(query)), m_saved(query.m_override)
{
    if (row == query.m_current && query.editing())
        m_query.m_override = &m_query.m_edit;
    else if (row >= 0 && row < query.recordCount())
        m_query.m_override = query.m_view[row];
}

RowScope::~RowScope()
{
    m_query.m_override = m_saved;
}
