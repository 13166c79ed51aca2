#pragma once
// Helpers of the new-estimate, numbering and delete tests: the numbering defaults, bare estimates
// and an estimator's logon, read and written on connections of their own.
#include "RegisterFixture.h"

namespace EstimateTests {

using RegisterFixture::runSql;

inline QString readOne(const ConnectionParams& params, const QString& sql)
{
    return RegisterFixture::readRows(params, sql).value(0);
}

inline qint64 count(const ConnectionParams& params, const QString& sql)
{
    return readOne(params, sql).toLongLong();
}

inline qint64 nextEstimateNo(const ConnectionParams& params)
{
    return count(params, QStringLiteral("select NEXTESTIMATENO from DEFAULTS"));
}

inline void setNumbering(const ConnectionParams& params, const QString& prefix, qint64 next)
{
    runSql(params, {QStringLiteral("update DEFAULTS set ESTIMATE_NO_PREFIX = '%1', NEXTESTIMATENO = %2")
                        .arg(prefix)
                        .arg(next)});
}

// Bare HEADER rows for the numbers.
inline void addHeaders(const ConnectionParams& params, const QStringList& numbers)
{
    QStringList statements;
    for (const QString& n : numbers)
        statements << QStringLiteral("insert into HEADER (ESTIMATE) values ('%1')").arg(n);
    runSql(params, statements);
}

// prefix followed by first .. last.
inline QStringList numbers(const QString& prefix, int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << prefix + QString::number(i);
    return out;
}

// A user who logs on with the role ESTIMATOR (the database trusts the name in embedded mode, and
// grants are enforced).
inline ConnectionParams estimatorUser(const ConnectionParams& owner, const QString& user = QStringLiteral("ALICE"))
{
    runSql(owner, {QStringLiteral("grant ESTIMATOR to %1").arg(user)});
    ConnectionParams p = owner;
    p.user = user;
    p.role = QStringLiteral("ESTIMATOR");
    return p;
}

} // namespace EstimateTests
