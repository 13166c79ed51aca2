#pragma once
#include "data/Field.h"
#include "data/Statement.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class Connection;
class UpdateSql;

// A named parameter of a query's SQL (":NAME"). Values are checked against the column when the
// statement runs: text longer than its column, or text that is no number, is an error naming the
// parameter, raised before anything is sent; only a select takes a text too long as one that
// matches no row (Statement::setInput).
class Param {
public:
    explicit Param(const QString& name) : m_name(name) {}
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }
    void setAsString(const QString& text) { m_value = text; }
    void setAsInteger(qint64 n) { m_value = QVariant::fromValue<qlonglong>(n); }
    void setAsMoney(Money m) { m_value = QVariant::fromValue(m); }
    void setAsDouble(double d) { m_value = d; }
    void setAsDate(const QDate& d) { m_value = d; }
    void setAsDateTime(const QDateTime& dt) { m_value = dt; }
    void setNull() { m_value = QVariant(); }
    bool isNull() const { return !m_value.isValid(); }

private:
    QString m_name;
    QVariant m_value;
};

// A dataset over one SQL statement on a connection: the rows of a select are fetched completely
// when it opens and kept on the client, so navigation, record count, locate, filtering and the
// grid never go back to the server. Changes are written
// either at once (live: the update object or the key columns, in the connection's transaction) or
// kept as cached updates until they are applied.
//
// Events are plain handlers; a handler may throw (Abort for a silent stop) to stop the operation.
// Views follow the query through its signals.
class Query : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class UpdateKind { Modify, Insert, Delete };
    enum class UpdateAction { Fail, Abort, Skip, Retry, Applied };
    enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };

    explicit Query(Connection& connection, QObject* parent = nullptr);
    Query(Connection& connection, const QString& sql, QObject* parent = nullptr);
    ~Query() override;

    // The query's connection; a DbError once that is gone.
    Connection& connection() const;

    // --- SQL and parameters ---
    // Setting the SQL closes the query (running beforeClose); other text also unprepares it.
    // Parameter values of the names still used are kept.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    // Whether ":NAME" is read as a parameter (off for PSQL with local variables).
    void setParamCheck(bool check);
    QStringList paramNames() const { return m_parsed.names; }
    bool hasParam(const QString& name) const;
    // The parameter of that name (case-insensitive); an unknown name is a DbError.
    Param& param(const QString& name);

    void prepare();
    void unprepare();
    bool prepared() const;

    // --- opening and running ---
    void open();
    // Runs beforeClose (which may stop the close by throwing), discards the rows and any pending
    // insert, edit or cached update, and runs afterClose.
    void close();
    // Closes without any handler (the connection going away).
    void closeQuietly();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Runs a statement that returns no rows (a select is opened instead). A statement returning one
    // row (EXECUTE PROCEDURE, INSERT ... RETURNING) leaves the query open on that row.
    void execute();
    qint64 rowsAffected() const { return m_rowsAffected; }
    // Reads the rows again with the same parameters and returns to the same row (by key when key
    // fields are set). Pending cached updates are an error: apply or cancel them first.
    void refresh();
    // Reads the current row alone again, found by the key fields' values among the rows the SQL
    // selects with its parameters: the other rows, the position and the edit controls stay as they
    // are (the views are told that the row changed). False when there is no current row or the SQL
    // no longer selects it (it stays as it was). The key fields must be set; the row must have been
    // read, not be edited and have no change pending.
    bool refreshRecord();

    // --- navigation (moving first posts a pending insert or edit) ---
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_view.empty(); }
    int recordCount() const { return static_cast<int>(m_view.size()); }
    // The current row, 0-based; -1 when there is none.
    int recNo() const { return m_current; }
    void setRecNo(int row);
    // Moves to the first row whose fields (separated by ";") equal the values; false leaves the
    // current row unchanged.
    bool locate(const QString& fields, const QVariantList& values, int options = 0);
    // A position that survives reopening: the key fields' values when set, else the row number.
    QVariant bookmark() const;
    bool gotoBookmark(const QVariant& bookmark);
    // Key columns, "FIELD" or "TABLE.FIELD" (the table names the live writes' target).
    void setKeyFields(const QStringList& keyFields);
    const QStringList& keyFields() const { return m_keyFields; }

    // Suspends the signals to views while many moves are made; the views are reset afterwards.
    void disableControls();
    void enableControls();

    // --- fields ---
    int fieldCount() const { return static_cast<int>(m_fieldOrder.size()); }
    Field& field(int index) const;
    // The field of that name; an unknown name or a field not in the statement is a DbError.
    Field& field(const QString& name) const;
    Field* findField(const QString& name) const;
    QStringList fieldNames() const;
    // Declares a field's settings before the query is prepared (labels, formats, hooks).
    Field& defineField(const QString& name);
    // A value the program computes in onCalcFields for every row.
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    // The value of a field in row `row` of the view, without moving.
    QVariant value(int row, int fieldIndex) const;

    // --- filtering (client side) ---
    void setFilter(std::function<bool(const Query&)> accept);
    // Rows whose field contains the text, ignoring letter case.
    void setFilterContains(const QString& fieldName, const QString& text);
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }

    // --- editing ---
    // Whether rows may be changed: cached updates, an update object or key fields.
    bool canModify() const;
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Makes the current row hold these column values (by field name) as read: the row as read, a
    // pending change of it and the edit buffer take them alike, so they are neither a change nor
    // compared as one. For columns that others change without changing the row's own content
    // (where a row stands), taken from the database when the row is written.
    void takeStoredValues(const QVariantMap& values);

    // --- cached updates ---
    void setCachedUpdates(bool cached);
    bool cachedUpdates() const { return m_cached; }
    void setUpdateSql(UpdateSql* updateSql);
    UpdateSql* updateSql() const { return m_updateSqlGuard ? m_updateSql : nullptr; }
    bool updatesPending() const { return !m_pending.empty(); }
    // Writes every pending change in the connection's transaction (a pending edit is posted first),
    // in the order the changes were made, through onUpdateRecord or else the default write. The
    // changes stay pending until commitUpdates.
    void applyUpdates();
    // The changes written by the last applyUpdates are now committed: they are no longer pending
    // (skipped ones stay).
    void commitUpdates();
    // Every pending change is undone in the cache (and a pending insert or edit cancelled).
    void cancelUpdates();
    // The default write of the row being applied: the update object's statement, else the
    // statement made from the key fields. An INSERT ... RETURNING writes its outputs back into the row.
    void applyUpdate(UpdateKind kind);

    // --- master-detail ---
    // While open, the query is reopened whenever the master's current row changes, its parameters
    // taking the master's fields of the same names.
    void setMaster(Query* master);
    Query* master() const { return m_master; }

    // --- events ---
    using Handler = std::function<void(Query&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit, beforePost, afterPost;
    Handler beforeCancel, afterCancel, beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handler onNewRecord, onCalcFields, onStateChange;
    // Writes one cached change; the row being applied is the current row for its fields, and
    // Field::oldValue() gives the values before the change. An exception counts as Fail.
    std::function<UpdateAction(Query&, UpdateKind)> onUpdateRecord;
    // Decides about a failed write: Fail raises the error, Abort stops silently, Skip leaves the
    // change pending and goes on, Retry writes it again, Applied counts it as written.
    std::function<UpdateAction(Query&, UpdateKind, const std::exception&)> onUpdateError;

    // Editors bound to fields put their pending text into the row before it is posted.
    void addEditorFlush(QObject* editor, std::function<void()> flush);
    void removeEditorFlush(QObject* editor);
    // Puts the pending text of every bound editor into the row now (as posting does); an editor's
    // text the row cannot take is an error.
    void flushEditors();

signals:
    void stateChanged();
    void currentRowChanged();
    void rowsReset();
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);

private:
    friend class Field;
    friend class RowScope;
    friend class UpdateSql;
    enum class RowStatus { Unchanged, Modified, Inserted, Deleted, New };
    struct Row {
        Cell* cells = nullptr;  // one per field: the columns, then the calculated fields
        Cell* old = nullptr;    // the cells before the first change, while a change is pending
        RowStatus status = RowStatus::Unchanged;
        size_t deletedAt = 0;   // its place among the rows, while a delete is pending
        bool applied = false;   // written by the last applyUpdates
    };

    // Fields read and write this row: an override (apply, calculation, drawing), the edit buffer
    // or the current row; null when there is none.
    Row* activeRow() const;
    // The cells of the active row before its change (its own cells when unchanged); null for a new row.
    const Cell* activeOldCells() const;
    Row* currentRow() const;
    QVariant valueAt(const Row& row, int index) const { return row.cells[index].toVariant(m_heap); }
    void setValueAt(Row& row, int index, const QVariant& value) { row.cells[index] = Cell::fromVariant(value, m_heap); }
    bool sameCells(const Cell* a, const Cell* b) const;
    Cell* allocateCells(const Cell* copyFrom = nullptr);
    void setState(State state);
    void checkActive() const;
    void checkBrowseMode();
    void ensurePrepared();
    void bindParams();
    void fetchAll();
    void bindFields();
    void calculate(Row& row);
    void rebuildView();
    bool accepts(Row& row);
    void moveTo(int row, bool force = false);
    void resetViews();
    void removeFromRows(Row* row);
    int viewIndexOf(const Row* row) const;
    QVariant bookmarkOf(const Row& row) const;
    void applyRow(Row* row);
    void writeByKeys(UpdateKind kind);
    void beginInsert(bool atEnd);
    Row* newRow();
    void clearRows();
    void takeParamsFromMaster();
    void reparse();
    void execAndLoad();
    void storeReturned(const Statement& statement);
    void fieldChanged();
    void masterChanged();
    bool emitting() const { return m_controlsDisabled == 0; }
    QStringList keyColumnNames() const;

    QPointer<Connection> m_connection;
    QString m_sql;
    bool m_paramCheck = true;
    ParsedSql m_parsed;
    std::map<QString, Param> m_params;
    std::unique_ptr<Statement> m_statement;
    std::map<QString, std::unique_ptr<Field>> m_fields;   // by upper-case name
    std::vector<Field*> m_fieldOrder;                      // columns, then calculated fields
    std::vector<Field*> m_calcFields;                      // in the order they were added
    int m_columnCount = 0;

    State m_state = State::Inactive;
    std::deque<Row> m_arena;          // every row of the open query, fetched or inserted
    std::vector<std::unique_ptr<Cell[]>> m_cellBlocks;   // the cells of those rows
    Cell* m_cellsNext = nullptr;      // the first unused cell of the last block
    size_t m_cellsFree = 0;
    std::vector<QVariant> m_heap;     // text and binary values of the cells
    std::vector<Row*> m_rows;         // the rows in order (pending deletes excluded)
    std::vector<Row*> m_view;         // the rows shown (the filter applied)
    std::vector<Row*> m_pending;    // rows with pending changes, in order of their first change
    int m_current = -1;
    bool m_eof = true, m_bof = true;
    Row m_edit;                       // the edit buffer while inserting or editing
    Row* m_override = nullptr;
    qint64 m_rowsAffected = 0;
    int m_controlsDisabled = 0;

    bool m_cached = false;
    UpdateSql* m_updateSql = nullptr;
    QPointer<QObject> m_updateSqlGuard;   // clears the update object when it is destroyed
    QStringList m_keyFields;
    std::function<bool(const Query&)> m_filter;
    bool m_filtered = false;
    QPointer<Query> m_master;
    QMetaObject::Connection m_masterRowConnection, m_masterResetConnection;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_editorFlushes;
};

// Makes `row` the row that a query's fields read, for as long as it lives.
class RowScope {
public:
    RowScope(const Query& query, int row);
    ~RowScope();
    RowScope(const RowScope&) = delete;
    RowScope& operator=(const RowScope&) = delete;

private:
    Query& m_query;
    Query::Row* m_saved;
};
