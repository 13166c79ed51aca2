#include "masterdata/KeyNumbers.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "masterdata/SupplierColumns.h"

#include <QStringList>

namespace KeyNumbers {

namespace {

// The highest value of the columns over the table's rows, 0 for none (NULL counts as 0).
QString highestOf(const QString& table, const QStringList& columns)
{
    QStringList values;
    for (const QString& c : columns)
        values << QStringLiteral("COALESCE(%1, 0)").arg(c);
    return QStringLiteral("COALESCE((SELECT MAX(MAXVALUE(%1)) FROM %2), 0)").arg(values.join(QStringLiteral(", ")), table);
}

qint64 highestOfAll(Connection& connection, const QStringList& highest)
{
    Query query(connection, QStringLiteral("SELECT MAXVALUE(%1) FROM RDB$DATABASE").arg(highest.join(QStringLiteral(", "))));
    query.open();
    return query.field(0).asInteger();
}

qint64 draw(Connection& connection, const QString& procedure, qint64 inUse)
{
    if (!StoredProc::exists(connection, procedure))
        return inUse + 1;
    StoredProc next(connection, procedure);
    next.param(QStringLiteral("IN_USE")).setAsInteger(inUse);
    next.execute();
    return next.field(next.outputNames().value(0)).asInteger();
}

// The rows besides MAN that name a manufacturer by its code, with what the user is told they are.
// Estimate lines keep the manufacturer of their part, and the material lists name it by that code
// after the part or the manufacturer has gone; an alternate-part member's manufacturer is the one
// the group lists it under and the one SET_ALT_PARTS matches it by.
struct CodeUsers {
    const char* table;
    const char* column;
    const char* what;
};
const CodeUsers ManufacturerCodeUsers[] = {
    {"PART", "MANUFACTURER", "part(s)"},
    {"ALTDETAIL", "MANCODE", "alternate-part member(s)"},
    {"ITEM", "MAN", "estimate line(s)"},
};

QStringList supplierColumns(QString (*column)(int))
{
    QStringList columns;
    for (int row = 0; row < SupplierColumns::Rows; ++row)
        columns << column(row);
    return columns;
}

}

qint64 manufacturerCodeInUse(Connection& connection)
{
    QStringList highest{highestOf(QStringLiteral("MAN"), {QStringLiteral("CODE")})};
    for (const CodeUsers& users : ManufacturerCodeUsers)
        highest << highestOf(QString::fromLatin1(users.table), {QString::fromLatin1(users.column)});
    return highestOfAll(connection, highest);
}

qint64 nextManufacturerCode(Connection& connection, qint64 inUse)
{
    return draw(connection, QStringLiteral("SPGET_NEXT_MAN_CODE"), inUse);
}

qint64 nextSupplierId(Connection& connection)
{
    const QStringList manSuppliers = supplierColumns(&SupplierColumns::manSupplier);
    const qint64 inUse = highestOfAll(connection, {highestOf(QStringLiteral("SUPPLIER"), {QStringLiteral("ID")}),
                                                   highestOf(QStringLiteral("MAN"), manSuppliers),
                                                   highestOf(QStringLiteral("MANSUB"), manSuppliers),
                                                   highestOf(QStringLiteral("PART"), supplierColumns(&SupplierColumns::partSupplier)),
                                                   highestOf(QStringLiteral("ITEM"), {QStringLiteral("SUPPLIER")})});
    return draw(connection, QStringLiteral("SPGET_NEXT_SUPPLIER_ID"), inUse);
}

QString manufacturerCodeUsers(Connection& connection, qint64 code)
{
    QStringList counts;
    for (const CodeUsers& users : ManufacturerCodeUsers) {
        Query query(connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :CODE").arg(QString::fromLatin1(users.table),
                                                                                                QString::fromLatin1(users.column)));
        query.param(QStringLiteral("CODE")).setAsInteger(code);
        query.open();
        if (const qint64 n = query.field(0).asInteger())
            counts << QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(users.what));
    }
    if (counts.size() > 1)
        counts.last().prepend(QStringLiteral("and "));
    return counts.join(counts.size() > 2 ? QStringLiteral(", ") : QStringLiteral(" "));
}

}
