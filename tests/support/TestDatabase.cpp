#include "TestDatabase.h"

#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "schema/DatabaseCreator.h"

#include <QDir>

TestDatabase::TestDatabase(bool demo)
{
    setupFirebirdEnvironment(TestSupport::binDir());
    if (!m_dir.isValid())
        throw AppError(QStringLiteral("No temporary folder for the test database: %1").arg(m_dir.errorString()));
    m_path = m_dir.filePath(QStringLiteral("TEST.FDB"));

    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(m_path);
    options.schemaDir = schemaDir();
    options.demo = demo;
    DatabaseCreator::create(options);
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
    if (!source.isEmpty() && QDir(source + QStringLiteral("/db")).exists())
        return source + QStringLiteral("/db");
    return TestSupport::binDir() + QStringLiteral("/db");
}
