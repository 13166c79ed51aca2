/*
 * Keeps a fixed, ordered list of delete statements, one per table that holds an estimate's rows,
 * and runs them all for one estimate number inside a single transaction.
 */
#include "register/EstimateDeletion.h"

#include "data/Query.h"
#include "data/RunInTransaction.h"

const QStringList& estimateDeleteStatements()
{
    // A function-local static, built once on the first call and then returned by reference, so
    // callers never rebuild the list.
    static const QStringList statements{
        QStringLiteral("DELETE FROM QV_SUBSECTION WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("DELETE FROM QV_SECTION WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("DELETE FROM QV_TOTAL WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("DELETE FROM QV_BOQ WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("DELETE FROM QV_CSOR WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("DELETE FROM QV_SOR WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From Attachment WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From LabourCalc WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From PSum WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From Prelim WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From Item WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From SubSection WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From SectionMarkup WHERE Estimate = :OLD_ESTIMATE"),
        QStringLiteral("Delete From Header WHERE Estimate = :OLD_ESTIMATE"),
    };
    return statements;
}

void DeleteEstimate(Connection& db, const QString& estimate)
{
    runInTransaction(db, [&] {
        for (const QString& sql : estimateDeleteStatements()) {
            Query command(db, sql);
            // Each statement gets a fresh Query, so the number is bound fourteen times, once per
            // table. A table with no rows for the estimate simply deletes nothing.
            command.param(QStringLiteral("OLD_ESTIMATE")).setAsString(estimate);
            command.execute();
        }
    });
}
