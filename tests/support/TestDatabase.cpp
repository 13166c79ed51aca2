/*
 * Builds a fresh database in its own temporary folder through DatabaseCreator, with the Firebird
 * environment set up first. The plain constructor builds from the current db/ folder. The
 * MadeBefore constructor first copies the base scripts, plus only the update scripts named before
 * firstMissing, into a second temporary folder and builds from that copy.
 */
#include "TestDatabase.h"

#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "schema/DatabaseCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestDatabase::TestDatabase(bool demo)
{
    create(schemaDir(), demo);
}

TestDatabase::TestDatabase(MadeBefore older)
{
    // The copied schema lives only while the database is being created and is removed when the
    // constructor returns.
    const QTemporaryDir schema;
    create(schemaDirBefore(older.firstMissing, schema), false);
}

void TestDatabase::create(const QString& schemaDir, bool demo)
{
    // Set up before the creator runs, from the folder holding the built programs.
    setupFirebirdEnvironment(TestSupport::binDir());
    if (!m_dir.isValid())
        throw AppError(QStringLiteral("No temporary folder for the test database: %1").arg(m_dir.errorString()));
    m_path = m_dir.filePath(QStringLiteral("TEST.FDB"));

    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(m_path);
    options.schemaDir = schemaDir;
    options.demo = demo;
    DatabaseCreator::create(options);
}

QString TestDatabase::schemaDirBefore(const QString& firstMissing, const QTemporaryDir& into)
{
    const QDir copy(into.path());
    if (!into.isValid() || !copy.mkpath(QStringLiteral("update")))
        throw AppError(QStringLiteral("No temporary folder for the older schema."));
    const auto copyFile = [](const QString& from, const QString& to) {
        if (!QFile::copy(from, to))
            throw AppError(QStringLiteral("Unable to copy %1 to %2.").arg(from, to));
    };
    for (const QString& script : DatabaseCreator::scriptFiles(schemaDir()))
        copyFile(script, copy.filePath(QFileInfo(script).fileName()));
    for (const QString& script : DatabaseCreator::scriptFiles(schemaDir() + QStringLiteral("/update")))
        if (QFileInfo(script).fileName() < firstMissing)
            copyFile(script, copy.filePath(QStringLiteral("update/") + QFileInfo(script).fileName()));
    return copy.path();
}

ConnectionParams TestDatabase::params(const QString& user, const QString& role) const
{
    ConnectionParams params;
    params.path = m_path;
    params.user = user;
    params.role = role;
    return params;
}

QString TestDatabase::schemaDir()
{
    const QString source = TestSupport::sourceDir();
    // The source tree's db/ is used only when BRENVO_SOURCE_DIR is set and holds one; otherwise
    // the copy beside the binaries is used.
    if (!source.isEmpty() && QDir(source + QStringLiteral("/db")).exists())
        return source + QStringLiteral("/db");
    return TestSupport::binDir() + QStringLiteral("/db");
}
