/*
 * Runs the global parts update as SQL statements built by GlobalUpdateStatements. GlobalUpdate
 * checks the role and the record, then runs UpdateParts inside runWriteSequence on dbData.
 * UpdateParts runs the PART statement on qryPartMaint and then, when the record's flags ask for
 * them, the MAN and MANSUB statements on their own queries. A PART failure is shown and raised
 * again, so the manufacturer statements after it are not run, while a MAN or MANSUB failure is
 * only shown. After the write sequence, the window's manufacturer rows are posted through
 * postAndApply, and a failure there still leaves the parts count as the answer.
 */
#include "masterdata/TDataModulePartMaint.h"

#include "data/WriteStyles.h"
#include "masterdata/GlobalUpdateStatements.h"
#include "masterdata/PendingChanges.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

namespace {

// Prepares, runs and unprepares one statement of the update; answers the rows it changed.
qint64 run(Query& query, const GlobalUpdateStatement& statement)
{
    // The statement's SQL replaces whatever the query held, which the unprepare at the end leaves
    // ready for the next statement.
    query.setSql(statement.sql);
    for (auto it = statement.params.begin(); it != statement.params.end(); ++it)
        query.param(it.key()).setValue(it.value());
    query.execute();
    // The count is taken before unprepare, so it is that of the execution just run.
    const qint64 rows = query.rowsAffected();
    query.unprepare();
    return rows;
}

// Runs an optional MAN or MANSUB statement; a failure is reported and stops there.
void runReported(Query& query, const std::optional<GlobalUpdateStatement>& statement, const QString& failure)
{
    // No statement built means nothing is asked of this table, so nothing is run and no message is
    // shown.
    if (!statement)
        return;
    try {
        run(query, *statement);
    } catch (const std::exception&) {
        // The exception ends here after the message, so UpdateParts still answers its parts count
        // and the caller's write goes on.
        Dialogs::error(failure);
    }
}

}

TDataModulePartMaint::TDataModulePartMaint(const ConnectionParams& params, QObject* parent)
    : QObject(parent), qryPartMaint(dbData), qryManMaint(dbData), qryManSubMaint(dbData)
{
    // The three queries above are already bound to dbData, which connects only now with the given
    // params.
    connectDataModule(dbData, params);
}

TDataModulePartMaint::~TDataModulePartMaint()
{
    // No exception may leave the destructor, so a failed disconnect is ignored.
    try {
        dbData.disconnect();
    } catch (...) {
    }
}

bool TDataModulePartMaint::MayUpdate(const QString& role)
{
    // Surrounding spaces and letter case are ignored: " supervisor " passes, "SUPERVISORS" does
    // not.
    return role.trimmed().compare(QLatin1String("SUPERVISOR"), Qt::CaseInsensitive) == 0;
}

qint64 TDataModulePartMaint::UpdateParts(const TGlobalUpdateParams& p)
{
    // Checked here as well, since UpdateParts can be called without GlobalUpdate; an empty text
    // means the record may run.
    const QString refused = GlobalUpdateStatements::refusal(p);
    if (!refused.isEmpty())
        throw AppError(refused);
    qint64 count = 0;
    try {
        // The connected user and the present time are passed into the PART statement.
        count = run(qryPartMaint, GlobalUpdateStatements::part(p, dbData.params().user, QDateTime::currentDateTime()));
    } catch (const std::exception&) {
        Dialogs::error(QStringLiteral("Unable To Update Parts Detail."));
        // Raised again so that the caller's write sequence fails as a whole; MAN and MANSUB are
        // not reached.
        throw;
    }
    if (p.UpdateMan)
        UpdateManufacturer(p);
    if (p.UpdateManSub)
        UpdateManufacturerRange(p);
    return count;
}

void TDataModulePartMaint::UpdateManufacturer(const TGlobalUpdateParams& p)
{
    runReported(qryManMaint, GlobalUpdateStatements::manufacturer(p), QStringLiteral("Unable To Update Manufactuters Detail."));
}

void TDataModulePartMaint::UpdateManufacturerRange(const TGlobalUpdateParams& p)
{
    runReported(qryManSubMaint, GlobalUpdateStatements::manufacturerRange(p),
                QStringLiteral("Unable To Update Manufactuters Sub Range Detail."));
}

std::optional<qint64> TDataModulePartMaint::GlobalUpdate(const TGlobalUpdateParams& p, const QString& role,
                                                         const QList<Query*>& manRows)
{
    if (!MayUpdate(role)) {
        Dialogs::information(QString::fromUtf8(NoPermissionMessage));
        return std::nullopt;
    }
    const QString refused = GlobalUpdateStatements::refusal(p);
    if (!refused.isEmpty()) {
        Dialogs::warning(refused);
        return std::nullopt;
    }

    qint64 count = 0;
    try {
        // count is set only when UpdateParts returns inside the write sequence on dbData.
        runWriteSequence(dbData, nullptr, [&] { count = UpdateParts(p); });
    } catch (...) {
        Dialogs::error(QStringLiteral("Error on Update! Re-Enter."));
        // The window's manufacturer edits are dropped as well before the error goes on to the
        // caller.
        discardPending(manRows);
        throw;
    }

    // The window's manufacturer row goes second, on its own attachment: the parts stay committed
    // when it cannot be saved.
    try {
        // Each row is posted and applied in turn; the first failure ends the loop, and the rows
        // after it are not posted.
        for (Query* q : manRows)
            postAndApply(*q);
    } catch (const std::exception&) {
        Dialogs::error(QStringLiteral("Unable to update Manufacturer Details."));
    }
    // The parts count is answered even when a manufacturer row failed.
    return count;
}
