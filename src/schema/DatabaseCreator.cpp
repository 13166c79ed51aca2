#include "schema/DatabaseCreator.h"

#include "platform/Errors.h"
#include "platform/SpecialFolders.h"
#include "schema/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// Every statement commits on its own, so an isql COMMIT in a script has nothing left to do.
bool isCommit(const QString& statement)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return commit.match(statement).hasMatch();
}

void applyScript(SchemaConnection& db, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QList<SqlStatement> statements;
    try {
        statements = splitSqlScript(readScript(path));
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("%1: %2").arg(name, e.message()));
    }
    for (const SqlStatement& statement : statements) {
        if (isCommit(statement.text))
            continue;
        try {
            db.executeImmediate(statement.text);
        } catch (const AppError& e) {
            throw AppError(QStringLiteral("%1, line %2:\n%3").arg(name).arg(statement.line).arg(e.message()));
        }
    }
}

}

QString DatabaseCreator::defaultSchemaDir()
{
    return appDir() + QStringLiteral("/db");
}

QStringList DatabaseCreator::scriptFiles(const QString& dir)
{
    QStringList files;
    const QDir folder(dir);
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
    if (options.demo) {
        const QStringList demo = scriptFiles(schemaDir + QStringLiteral("/demo"));
        if (demo.isEmpty())
            throw AppError(QStringLiteral("No demonstration catalogue was found in %1/demo.").arg(schemaDir));
        scripts += demo;
    }

    const QString path = options.target.path;
    const bool local = options.target.server.isEmpty()
                       || options.target.server.compare(u"localhost", Qt::CaseInsensitive) == 0;
    if (local) {
        if (QFileInfo::exists(path))
            throw AppError(QStringLiteral("The database %1 exists already; it was left as it is.").arg(path));
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw AppError(QStringLiteral("Unable to create the folder %1.").arg(folder));
    }

    SchemaConnection db;
    db.createDatabase(options.target, options.pageSize, true);
    try {
        for (const QString& script : scripts)
            applyScript(db, script);
        db.detach();
    } catch (...) {
        try {
            db.dropDatabase();
        } catch (const AppError&) {
            // The original failure is what the user needs to see.
        }
        throw;
    }
}
