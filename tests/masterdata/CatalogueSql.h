#pragma once
// Plain statements on a test's own connection, and what they read as text.
#include "data/Connection.h"
#include "data/Query.h"

#include <QStringList>

namespace CatalogueSql {

inline void exec(Connection& db, const QString& sql)
{
    Query q(db, sql);
    q.execute();
}

// Every row of a select, one line per row with its values joined by "|" (NULL as "<null>").
inline QStringList rows(Connection& db, const QString& sql)
{
    Query q(db, sql);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The first row of a select.
inline QString value(Connection& db, const QString& sql)
{
    return rows(db, sql).value(0);
}

inline int count(Connection& db, const QString& sql)
{
    return value(db, sql).toInt();
}

}
