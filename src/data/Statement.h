#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class Connection;

// The description of one input or output of a statement, as the server gives it.
struct SqlColumn {
    QString name;       // the select list's name (alias) of an output; empty for inputs
    QString column;     // the underlying table column, when there is one
    QString relation;   // its table
    short type = 0;     // SQL_* code without the null flag
    short subType = 0;  // character set (text) or blob sub type
    short scale = 0;
    short length = 0;   // bytes
    bool nullable = true;

    bool isText() const;
    bool isNumeric() const;          // SMALLINT, INTEGER, BIGINT, NUMERIC, DECIMAL
    int charsetId() const { return subType & 0xFF; }
    int charLength() const;          // characters of a text column
};

// SQL text with named parameters (":NAME") turned into the "?" markers the server takes. Names are
// case-insensitive; one name may be used several times. Quoted text, quoted identifiers and comments
// are left alone.
struct ParsedSql {
    QString sql;                // with "?" markers
    QStringList positions;      // the (upper-case) parameter name at each marker
    QStringList names;          // each name once, in order of first use

    static ParsedSql parse(const QString& sql);
};

// One value of a row as queries keep it: numbers, dates and times inline, text and binary data in
// a side list of QVariants (`heap`) that is only ever appended to, so cells copy as plain bytes.
struct Cell {
    enum Kind : quint8 { Null, Int32, Int64, Money4, Double, Date, Time, DateTime, Bool, Heap };
    qint64 n = 0;      // the number, Money's raw value, double bits, day, msecs of the day or heap index
    qint32 day = 0;    // the Julian day of a DateTime
    Kind kind = Null;

    QVariant toVariant(const std::vector<QVariant>& heap) const;
    static Cell fromVariant(const QVariant& value, std::vector<QVariant>& heap);
    bool sameAs(const Cell& other, const std::vector<QVariant>& heap) const;
};

// A prepared DSQL statement with its own input and output buffers. Values cross it as QVariants:
// integers (int, qlonglong), Money for scaled numerics, double, QDate, QTime, QDateTime, QString for
// text and text blobs, QByteArray for binary, bool; an invalid QVariant is NULL.
class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;


    // Prepares text with "?" markers; paramNames name the markers in messages.
    void prepare(const QString& sql, const QStringList& paramNames = {});
    void unprepare();
    bool prepared() const;

    // The column of a table as the database describes it (a statement prepared, never run).
    static SqlColumn describeColumn(Connection& connection, const QString& table, const QString& column);

    const QList<SqlColumn>& inputs() const;
    const QList<SqlColumn>& outputs() const;
    bool isSelect() const;

    // Converts value into input i; a value that does not fit its column (text too long, number out
    // of range, text that is no number) is an error naming the parameter, raised here. In a select a
    // text too long for the column it is compared with matches no row, and is given as NULL instead:
    // the search finds nothing (a pattern should be the text alone, its wildcards joined on by the SQL).
    void setInput(int i, const QVariant& value);

    // Runs the statement in the connection's transaction (started unless active). A select opens its
    // cursor; a statement that returns one row (EXECUTE PROCEDURE, ... RETURNING) makes it current.
    void execute();
    // The next row of an open cursor; false at the end (the cursor is then closed).
    bool fetch();
    void closeCursor();
    // Output i of the current row.
    QVariant output(int i) const;
    // Every output of the current row, into dest[0] .. dest[outputs().size() - 1].
    void readCells(Cell* dest, std::vector<QVariant>& heap) const;
    // Rows inserted, updated or deleted by the last execution.
    qint64 rowsAffected() const;

private:
    struct Impl;
    Connection& db() const;
    QPointer<Connection> m_connection;
    std::unique_ptr<Impl> d;
};
