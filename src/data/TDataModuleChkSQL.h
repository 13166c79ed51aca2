#pragma once
#include "data/ConnectionParams.h"

#include <QObject>

class Connection;
class Query;

// The small data module of the start-up schema check: its own connection and one query.
class TDataModuleChkSQL : public QObject {
    Q_OBJECT
public:
    // Connects as every data module does: a failure is shown once and the module stays unconnected.
    explicit TDataModuleChkSQL(const ConnectionParams& params, QObject* parent = nullptr);
    ~TDataModuleChkSQL() override;

    bool connected() const;

    Connection* db;
    Query* qry;
};

// The schema version this program needs: a row of SQLVER with at least this VER_ID. Raised with
// every change of the schema the program relies on, together with the update script that makes it
// (27: sections carry their identity, db/update/020-section-identity.sql; 28: the clipboard finds its
// lines by their identity, db/update/030-clipboard-by-identity.sql).
inline constexpr int RequiredSchemaVersion = 28;

// The outcomes of the schema-version check that the caller acts on.
enum class SchemaCheckOutcome {
    Current,           // a schema version of RequiredSchemaVersion or more
    NotConnected,      // the connection failed (shown once)
    RequiresUpdate,    // no such version
    MayRequireUpdate,  // the version could not be read
    NoPrivilege,       // the role may not read the version
};

// Reads the schema version, saying nothing but a failure to connect (shown once, as every data
// module's). For MayRequireUpdate, `error` receives the server's text.
SchemaCheckOutcome readSchemaVersion(const ConnectionParams& params, QString* error = nullptr);

// The schema-version check of start-up: reads the version as above, shows the messages of the
// outcome and starts the update tool where due. The update tool is the file UpdateSQLZVTR in
// programDir, started without waiting; where it cannot start, the message says so and names the
// command that brings the database up to date. A missing privilege (the role cannot read the
// version) raises an AppError with the authorisation message, after the module is freed: that ends
// start-up early. Never returns NoPrivilege.
SchemaCheckOutcome checkSchemaVersion(const ConnectionParams& params, const QString& programDir);

// Starts the schema-update tool from programDir; a failure to start is shown, with the command
// that brings the database of `params` up to date.
void startSchemaUpdateTool(const ConnectionParams& params, const QString& programDir);

// A command line of the program that creates and updates databases (brenvo-createdb, beside this
// program) with its arguments, each quoted for a shell as it must be.
QString schemaToolCommand(const QString& programDir, const QStringList& arguments);
// The command that brings the database of `params` up to date.
QString schemaUpdateCommand(const ConnectionParams& params, const QString& programDir);
