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

// The outcomes of the schema-version check that the caller acts on.
enum class SchemaCheckOutcome {
    Current,           // a schema version of 26 or more
    NotConnected,      // the message is shown; the caller terminates the program
    RequiresUpdate,    // no such version: told, and the update tool started
    MayRequireUpdate,  // the version could not be read: the error and the notice shown, the tool started
};

// The schema-version check of start-up: creates the check module, reads the version, frees the
// module, shows the messages of the outcome and starts the update tool where due. The update tool
// is the file UpdateSQLZVTR in programDir, started without waiting. A missing privilege (the role
// cannot read the version) raises an AppError with the authorisation message, after the module is
// freed: that ends start-up early.
SchemaCheckOutcome checkSchemaVersion(const ConnectionParams& params, const QString& programDir);

// Starts the schema-update tool from programDir; a failure to start is shown.
void startSchemaUpdateTool(const QString& programDir);
