// brenvo-createdb: creates a new estimating database from the DDL beside the program.
//
//   brenvo-createdb [path] [--demo] [--if-missing]
//
// Without a path the database is the default one, <application data>/Valdorian/Data/KELMEST.FDB.
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/KnownFolders.h"
#include "schema/DatabaseCreator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    setupFirebirdEnvironment();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new estimating database."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("The database file to create (default: %1).").arg(defaultDatabasePath()),
                                 QStringLiteral("[path]"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Load a small demonstration catalogue as well."));
    const QCommandLineOption ifMissing(QStringLiteral("if-missing"),
                                       QStringLiteral("Do nothing when the database file exists."));
    parser.addOption(demo);
    parser.addOption(ifMissing);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1) {
        err << "Give at most one database path.\n";
        return 2;
    }

    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(paths.isEmpty() ? defaultDatabasePath()
                                                                  : QFileInfo(paths.first()).absoluteFilePath());
    options.demo = parser.isSet(demo);

    if (parser.isSet(ifMissing) && QFileInfo::exists(options.target.path)) {
        out << "The database " << options.target.path << " exists already.\n";
        return 0;
    }
    try {
        DatabaseCreator::create(options);
    } catch (const AppError& e) {
        err << e.message() << '\n';
        return 1;
    }
    out << "Created the database " << options.target.path << (options.demo ? " with the demonstration catalogue" : "") << ".\n";
    return 0;
}
