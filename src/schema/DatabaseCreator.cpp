/*
 * Builds a database from folders of SQL scripts, or brings an existing one up to date. create
 * gathers the scripts of the schema folder, then those of its update/ and optionally demo/
 * sub-folders, and has Connection create the file. It then hands the list to applyScripts, which
 * attaches once and runs every script through applyScript. applyScript executes and commits one
 * statement at a time, so a failure leaves everything before it in place.
 */
#include "schema/DatabaseCreator.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "platform/AdminCredentials.h"
#include "platform/Errors.h"
#include "platform/KnownFolders.h"
#include "schema/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString readScript(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened is reported with its path and Qt's reason; its bytes are taken
    // as UTF-8.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// Every statement commits on its own, so an isql COMMIT in a script has nothing left to do.
bool isCommit(const QString& statement)
{
    // Anchored at both ends, so "COMMIT" and "commit work" are skipped but "COMMIT RETAIN" is
    // executed.
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return commit.match(statement).hasMatch();
}

void applyScript(Connection& db, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QList<SqlStatement> statements;
    try {
        // Reading or splitting errors gain only the file name, having no statement line to point
        // at.
        statements = splitSqlScript(readScript(path));
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("%1: %2").arg(name, e.message()));
    }
    for (const SqlStatement& statement : statements) {
        if (isCommit(statement.text))
            continue;
        try {
            db.executeImmediate(statement.text);
            db.commit();
        } catch (const AppError& e) {
            // The message names the file, the statement's line and the server's text.
            throw AppError(QStringLiteral("%1, line %2:\n%3").arg(name).arg(statement.line).arg(e.message()));
        }
    }
}

// Applies the scripts in order on an attachment of their own, dropped again whatever happens.
void applyScripts(const ConnectionParams& target, const QStringList& scripts)
{
    Connection db(target);
    try {
        db.connect();
        for (const QString& script : scripts)
            applyScript(db, script);
        // Disconnecting inside the try lets a failed disconnect after all scripts succeeded
        // surface as the error.
        db.disconnect();
    } catch (...) {
        try {
            db.disconnect();
        } catch (const AppError&) {
            // The original failure is what the user needs to see.
        }
        throw;
    }
}

QString updateDir(const QString& schemaDir)
{
    return schemaDir + QStringLiteral("/update");
}

}

ConnectionParams DatabaseCreator::ownerTarget(const QString& path)
{
    ConnectionParams params;
    params.path = path;
    params.user = QStringLiteral("KELMDBA");
    params.password = AdminCredentials::password(params.user);
    return params;
}

QString DatabaseCreator::defaultSchemaDir()
{
    return appDir() + QStringLiteral("/db");
}

QStringList DatabaseCreator::scriptFiles(const QString& dir)
{
    QStringList files;
    const QDir folder(dir);
    // Only regular files ending in .sql, sorted by name as text, so numbers need zero-padding:
    // "10.sql" sorts before "9.sql".
    for (const QString& name : folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

void DatabaseCreator::create(const Options& options)
{
    const QString schemaDir = options.schemaDir.isEmpty() ? defaultSchemaDir() : options.schemaDir;
    QStringList scripts = scriptFiles(schemaDir);
    if (scripts.isEmpty())
        throw AppError(QStringLiteral("No database scripts (*.sql) were found in %1.").arg(schemaDir));
    // The update/ folder may be empty or missing; only the main folder and, when asked for, demo/
    // must hold scripts.
    scripts += scriptFiles(updateDir(schemaDir));
    if (options.demo) {
        const QStringList demo = scriptFiles(schemaDir + QStringLiteral("/demo"));
        if (demo.isEmpty())
            throw AppError(QStringLiteral("No demonstration catalogue was found in %1/demo.").arg(schemaDir));
        scripts += demo;
    }

    const QString path = options.target.path;
    const bool local = options.target.embedded();
    // The existence check and the folder creation apply only to an embedded file; a server's path
    // is not checked here.
    if (local) {
        if (QFileInfo::exists(path))
            throw AppError(QStringLiteral("The database %1 exists already; it was left as it is.").arg(path));
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw AppError(QStringLiteral("Unable to create the folder %1.").arg(folder));
    }

    const auto unableToCreate = [&path](const AppError& e) {
        return QStringLiteral("Unable to create the database %1:\n%2").arg(path, e.message());
    };
    try {
        Connection::createDatabase(options.target, options.pageSize, true);
    } catch (const DbError& e) {
        throw DbError(unableToCreate(e), e.codes(), e.sqlCode());   // the codes tell a caller why
    } catch (const AppError& e) {
        throw AppError(unableToCreate(e));
    }
    try {
        applyScripts(options.target, scripts);
    } catch (...) {
        // A half-made database is of no use to anyone; only a local file can be removed here.
        if (local)
            QFile::remove(path);
        throw;
    }
}

void DatabaseCreator::update(const ConnectionParams& target, const QString& schemaDir)
{
    // An empty schemaDir falls back as in create, giving <program folder>/db/update.
    const QString dir = updateDir(schemaDir.isEmpty() ? defaultSchemaDir() : schemaDir);
    const QStringList scripts = scriptFiles(dir);
    if (scripts.isEmpty())
        throw AppError(QStringLiteral("No update scripts (*.sql) were found in %1.").arg(dir));
    // Only an embedded file can be checked beforehand; for a server a missing database is left to
    // the attachment in applyScripts.
    if (target.embedded() && !QFileInfo::exists(target.path))
        throw AppError(QStringLiteral("The database %1 does not exist.").arg(target.path));
    applyScripts(target, scripts);
}
