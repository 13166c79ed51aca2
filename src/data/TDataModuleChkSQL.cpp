#include "data/TDataModuleChkSQL.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "platform/Dialogs.h"
#include "platform/TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString SchemaTestSql = QStringLiteral("Select * From SQLVER where Ver_ID >= %1").arg(RequiredSchemaVersion);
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

QString schemaToolCommand(const QString& programDir, const QStringList& arguments)
{
    QStringList words{shellWord(QDir(programDir).filePath(QStringLiteral("brenvo-createdb")))};
    for (const QString& argument : arguments)
        words << shellWord(argument);
    return words.join(u' ');
}

QString schemaUpdateCommand(const ConnectionParams& params, const QString& programDir)
{
    QStringList arguments{params.path, QStringLiteral("--update")};
    if (!params.embedded())
        arguments << QStringLiteral("--server") << params.server.trimmed();
    return schemaToolCommand(programDir, arguments);
}

void startSchemaUpdateTool(const ConnectionParams& params, const QString& programDir)
{
    // Only the program's own folder: never whatever a search path offers.
    const QString tool = QDir(programDir).absoluteFilePath(UpdateToolName);
    if (!QFileInfo(tool).isExecutable() || !QProcess::startDetached(tool, {}, programDir))
        Dialogs::error(UpdateToolName + QStringLiteral(" Failed to Launch. Contact Support Before Continuing")
                       + QStringLiteral("\r\rTo bring the database up to date, with every user logged off, run:\r")
                       + schemaUpdateCommand(params, programDir));
}

SchemaCheckOutcome readSchemaVersion(const ConnectionParams& params, QString* error)
{
    TDataModuleChkSQL module(params);
    if (!module.connected())
        return SchemaCheckOutcome::NotConnected;
    try {
        module.qry->setSql(SchemaTestSql);
        module.qry->prepare();
        module.qry->open();
        return module.qry->isEmpty() ? SchemaCheckOutcome::RequiresUpdate : SchemaCheckOutcome::Current;
    } catch (const DbError& e) {
        if (e.hasCode(DbError::NoPermission))
            return SchemaCheckOutcome::NoPrivilege;
        if (error)
            *error = e.message();
        return SchemaCheckOutcome::MayRequireUpdate;
    }
}   // the module is freed (query closed and unprepared, connection detached) in every case

SchemaCheckOutcome checkSchemaVersion(const ConnectionParams& params, const QString& programDir)
{
    QString error;
    const SchemaCheckOutcome outcome = readSchemaVersion(params, &error);
    switch (outcome) {
    case SchemaCheckOutcome::Current:
        return outcome;
    case SchemaCheckOutcome::NotConnected:
        Dialogs::information(NotConnectedText);
        return outcome;
    case SchemaCheckOutcome::NoPrivilege:
        throw AppError(NoAuthorisationText);
    case SchemaCheckOutcome::RequiresUpdate:
        Dialogs::information(RequiresUpdateText);
        break;
    case SchemaCheckOutcome::MayRequireUpdate:
        Dialogs::error(error);
        Dialogs::information(MayRequireUpdateText);
        break;
    }
    startSchemaUpdateTool(params, programDir);
    return outcome;
}
