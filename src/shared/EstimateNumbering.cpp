#include "shared/EstimateNumbering.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/RunInTransaction.h"

namespace {

const QString DrawSql = QStringLiteral(
    "Update Defaults Set NextEstimateNo = NextEstimateNo + 1 "
    "Returning Old.NextEstimateNo, Estimate_No_Prefix");
const QString ExistsSql = QStringLiteral("Select Estimate from Header Where Estimate = :Estimate");

// Firebird 3 does not restart an update that met a row changed by a transaction committed while it
// waited; it fails with an update conflict and the draw is simply made again.
// Every conflict means another user has just drawn a number, so the draws always make progress;
// the bound only keeps a pathological case from looping for ever.
constexpr int MaxConflictRetries = 50;

// Advances the counter once and returns the number it stood at, with the prefix, committed. A
// number too long is rolled back, so the counter does not move.
QString drawOnce(Connection& db)
{
    return runInTransaction(db, [&db] {
        Query draw(db, DrawSql);
        draw.execute();
        if (draw.rowsAffected() != 1 || draw.field(0).isNull())
            throw DbError(QStringLiteral("The program defaults are missing: there is no next estimate number."));
        const QString number = draw.field(1).asString().trimmed().toUpper() + QString::number(draw.field(0).asInteger());
        if (number.size() > MaxEstimateNumberLength)
            throw AppError(estimateNumberTooLongMessage(number));
        return number;
    });
}

QString drawNumber(Connection& db)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return drawOnce(db);
        } catch (const DbError& error) {
            if (!error.isUpdateConflict() || attempt >= MaxConflictRetries)
                throw;
        }
    }
}

} // namespace

QString estimateNumberTooLongMessage(const QString& number)
{
    return QStringLiteral("Estimate number %1 is longer than 10 characters. Shorten the prefix on the Defaults page.")
        .arg(number);
}

bool EstimateExists(Connection& db, const QString& estimate)
{
    Query lookup(db, ExistsSql);
    lookup.param(QStringLiteral("Estimate")).setAsString(estimate);
    lookup.open();
    return !lookup.isEmpty();
}

std::optional<QString> NextEstimateNumber(Connection& db)
{
    for (int taken = 0; taken < MaxTakenEstimateNumbers; ++taken) {
        const QString number = drawNumber(db);
        if (!runInTransaction(db, [&] { return EstimateExists(db, number); }))
            return number;
    }
    return std::nullopt;
}
