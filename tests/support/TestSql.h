#pragma once
// Plain SQL for the database tests, each call on a connection of its own, so that what the code
// under test wrote is read back independently of its transactions. Header only: the tests that use
// it link the data layer already.
#include "data/Connection.h"
#include "data/ConnectionParams.h"
#include "data/Query.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <future>

namespace TestSql {

// Runs statements on a connection of its own and commits them.
inline void runSql(const ConnectionParams& params, const QStringList& statements)
{
    Connection connection(params);
    connection.connect();
    for (const QString& sql : statements)
        connection.executeImmediate(sql);
    connection.commit();
    connection.disconnect();
}

// A colleague who holds rows in an open transaction of `connection` and commits it `ms` later, on
// another thread, while the test's own write waits for those rows.
inline std::future<void> commitLater(Connection& connection, int ms)
{
    return std::async(std::launch::async, [&connection, ms] {
        QThread::msleep(ms);
        connection.commit();
    });
}

// A colleague holding an estimate's write lock in an open transaction of an attachment of its own
// (commit or roll back `holder` to end it), while `own` waits at most 1 s for a lock; its wait is
// restored when the colleague goes.
class ColleagueHoldingEstimate {
public:
    ColleagueHoldingEstimate(const ConnectionParams& params, const QString& estimate, Connection& own)
        : holder(params), m_own(own)
    {
        m_own.setLockTimeoutSeconds(1);
        if (m_own.inTransaction())   // only reads are open: the next transaction has the short wait
            m_own.commit();
        holder.connect();
        holder.startTransaction();
        holder.executeImmediate(QStringLiteral("EXECUTE PROCEDURE ESTIMATE_LOCK('%1')").arg(estimate));
    }
    ~ColleagueHoldingEstimate() { m_own.setLockTimeoutSeconds(10); }
    ColleagueHoldingEstimate(const ColleagueHoldingEstimate&) = delete;
    ColleagueHoldingEstimate& operator=(const ColleagueHoldingEstimate&) = delete;

    Connection holder;

private:
    Connection& m_own;
};

// Calls take(query) on every row of a select, on a connection of its own that is rolled back.
template <typename Take>
void eachRow(const ConnectionParams& params, const QString& sql, Take take)
{
    Connection connection(params);
    connection.connect();
    {
        Query query(connection, sql);
        query.open();
        for (query.first(); !query.eof(); query.next())
            take(query);
    }
    connection.rollback();
    connection.disconnect();
}

// Every row of a select, its columns joined by "|", read on a connection of its own.
inline QStringList readRows(const ConnectionParams& params, const QString& sql)
{
    QStringList rows;
    eachRow(params, sql, [&rows](Query& query) {
        QStringList values;
        for (int i = 0; i < query.fieldCount(); ++i)
            values << query.field(i).asString();
        rows << values.join(QLatin1Char('|'));
    });
    return rows;
}

// The first column of every row of a select, read on a connection of its own.
inline QStringList readColumn(const ConnectionParams& params, const QString& sql)
{
    QStringList values;
    eachRow(params, sql, [&values](Query& query) { values << query.field(0).asString(); });
    return values;
}

// One column of every row of an open query.
inline QStringList columnOf(Query& query, const QString& field)
{
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << query.field(field).asString();
    return values;
}

} // namespace TestSql
