#pragma once
#include "data/Statement.h"

#include <QVariant>

// The kinds of value a field holds, and the QVariant type that carries each in this layer.
enum class FieldType {
    String,    // QString (CHAR, VARCHAR)
    Integer,   // int (SMALLINT, INTEGER) or qlonglong (BIGINT)
    Money,     // Money (NUMERIC and DECIMAL with decimals)
    Double,    // double (FLOAT, DOUBLE PRECISION)
    Date,      // QDate
    Time,      // QTime
    DateTime,  // QDateTime (TIMESTAMP)
    Memo,      // QString (text blob)
    Blob,      // QByteArray (binary blob, OCTETS text)
    Boolean,   // bool
    Unknown
};

FieldType fieldTypeOf(const SqlColumn& column);
// A column description for a value computed by the program (calculated fields).
SqlColumn columnForType(FieldType type, int size = 0);

// Converts value to the canonical type of column: text no longer than the column, numbers within the
// column's range and rounded half-even to its decimals, text read as a number or date. An invalid
// QVariant (and blank text for a non-text column) is NULL. Any value that does not fit is a DbError
// whose message names `what` (e.g. "parameter ESTIMATE").
QVariant normalizeValue(const SqlColumn& column, const QVariant& value, const QString& what);

// Characters of a text, counting a surrogate pair as one.
int characterCount(const QString& text);
// The first n characters of a text, never splitting a surrogate pair.
QString leftCharacters(const QString& text, int n);

// Typed reading of a canonical value, as fields offer it. NULL reads as 0, empty text or an invalid
// date; text that is not a number is an error naming `what`.
qint64 variantToInteger(const QVariant& value, const QString& what);
class Money;
Money variantToMoney(const QVariant& value, const QString& what);
double variantToDouble(const QVariant& value, const QString& what);
QString variantToString(const QVariant& value);
