#include "data/TDataModuleChkSQL.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// 28: the clipboard finds its lines by their identity (db/update/030-clipboard-by-identity.sql).
const QString SchemaTestSql = QStringLiteral("Select * From SQLVER where Ver_ID >= 28");
const QString UpdateToolName = QStringLiteral("UpdateSQLZVTR");

const QString NotConnectedText = QStringLiteral("Database not connected. Terminating Application");
const QString RequiresUpdateText = QStringLiteral("SQL Requires Updating\rSQLUpdate will launch & run when you click OK");
const QString MayRequireUpdateText = QStringLiteral("SQL May Require Updating\rSQLUpdate will launch & run when you click OK");
const QString NoAuthorisationText = QStringLiteral(
    "You do not have the correct Authoriation.\r\rCheck that you entered your correct role at Logon.\r\r"
    "If you are Certain that your logon entry is correct, \rask you system administrator to Delete and \r"
    "Re-Add your user Name,Password and Role \rusing the \"Database Utility\" administrator on the server \r"
    "to ensure that you have all the required permissions.");

} // namespace

TDataModuleChkSQL::TDataModuleChkSQL(const ConnectionParams& params, QObject* parent)
    : QObject(parent), db(new Connection(this)), qry(new Query(*db, this))
{
    connectDataModule(*db, params);
}

TDataModuleChkSQL::~TDataModuleChkSQL()
{
    // Nothing was written: closing and detaching cannot lose anything, and a failing detach has
    // nobody left to tell.
    try {
        qry->unprepare();
        db->disconnect();
    } catch (...) {
    }
}

bool TDataModuleChkSQL::connected() const
{
    return db->connected();
}

void startSchemaUpdateTool(const QString& programDir)
{
    // Only the program's own folder: never whatever a search path offers.
    const QString tool = QDir(programDir).absoluteFilePath(UpdateToolName);
    if (!QFileInfo(tool).isExecutable() || !QProcess::startDetached(tool, {}, programDir))
        Dialogs::error(UpdateToolName + QStringLiteral(" Failed to Launch. Contact Support Before Continuing"));
}

SchemaCheckOutcome checkSchemaVersion(const ConnectionParams& params, const QString& programDir)
{
    bool noPrivilege = false;
    SchemaCheckOutcome outcome = SchemaCheckOutcome::Current;
    {
        TDataModuleChkSQL module(params);
        if (!module.connected()) {
            Dialogs::information(NotConnectedText);
            return SchemaCheckOutcome::NotConnected;
        }
        try {
            module.qry->setSql(SchemaTestSql);
            module.qry->prepare();
            module.qry->open();
            if (module.qry->isEmpty())
                outcome = SchemaCheckOutcome::RequiresUpdate;
        } catch (const DbError& e) {
            noPrivilege = e.hasCode(DbError::NoPermission);
            if (!noPrivilege) {
                Dialogs::error(e.message());
                outcome = SchemaCheckOutcome::MayRequireUpdate;
            }
        }
    }   // the module is freed (query closed and unprepared, connection detached) in every case
    if (noPrivilege)
        throw AppError(NoAuthorisationText);
    if (outcome == SchemaCheckOutcome::RequiresUpdate)
        Dialogs::information(RequiresUpdateText);
    else if (outcome == SchemaCheckOutcome::MayRequireUpdate)
        Dialogs::information(MayRequireUpdateText);
    if (outcome != SchemaCheckOutcome::Current)
        startSchemaUpdateTool(programDir);
    return outcome;
}
