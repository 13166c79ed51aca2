#pragma once
#include "data/ConnectionParams.h"

#include <QString>
#include <QStringList>

// Creates a new estimating database from the project's DDL: the numbered *.sql files of the schema
// folder, applied in the order of their names, each statement committed on its own, then those of
// its update/ sub-folder. The database is created with forced writes by the administrative user
// KELMDBA, which therefore owns it. With the demonstration catalogue, the *.sql files of the
// folder's demo/ sub-folder follow.
//
// The scripts of update/ are re-runnable: applied again to an existing database they bring it up
// to date (update()) and leave a database that is up to date as it is.
//
// The program, the tests and the command-line tool all create databases through this class.
class DatabaseCreator {
public:
    struct Options {
        ConnectionParams target;           // the new file and its creator: see ownerTarget()
        QString schemaDir;                 // empty: defaultSchemaDir()
        bool demo = false;                 // also load the demonstration catalogue
        int pageSize = 8192;
    };

    // The database at path as its creator and owner, KELMDBA (password from the administrative
    // credentials; the embedded engine needs none).
    static ConnectionParams ownerTarget(const QString& path);
    // <program folder>/db, where the build and the installation place the DDL.
    static QString defaultSchemaDir();
    // The *.sql files directly in a folder, in the order they are applied.
    static QStringList scriptFiles(const QString& dir);

    // Creates the database. Refuses a path that exists already (nothing is overwritten). On any
    // failure the unfinished file is removed and an AppError names the script, the line and the
    // server's message; a server that would not create the file raises a DbError with its codes.
    static void create(const Options& options);

    // Applies the re-runnable scripts (the update/ sub-folder of schemaDir, default
    // defaultSchemaDir()) to an existing database, as its owner (target: see ownerTarget()). A
    // failing statement stops there with an AppError naming the script and the line; the
    // statements before it stay, and running the update again completes it.
    static void update(const ConnectionParams& target, const QString& schemaDir = {});
};
