// brenvo-createdb: creates a new estimating database from the DDL beside the program, or brings an
// existing one up to date (--update: the re-runnable scripts of db/update, as its owner KELMDBA).
//
//   brenvo-createdb [path] [--demo] [--if-missing] [--server ADDRESS]
//   brenvo-createdb [path] --update [--server ADDRESS]
//
// Without a path the database is the default one, <application data>/Valdorian/Data/KELMEST.FDB.
// The administrative passwords come from BRENVO_SYSDBA_PASSWORD and BRENVO_KELMDBA_PASSWORD when set
// (never from a command line; they are kept in the per-user credentials file once the server has
// accepted them), otherwise from that file. Through a server, KELMDBA is added to the server first when it is not there yet.
#include "data/DbError.h"
#include "platform/AdminCredentials.h"
#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/KnownFolders.h"
#include "schema/DatabaseCreator.h"
#include "schema/ServerUsers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

QByteArray givenPassword(const QString& user)
{
    return qgetenv(("BRENVO_" + user.toLatin1() + "_PASSWORD").constData());
}

QString passwordFor(const QString& user)
{
    const QByteArray given = givenPassword(user);
    return given.isEmpty() ? AdminCredentials::password(user) : QString::fromUtf8(given);
}

void keepGivenPassword(const QString& user)
{
    const QByteArray given = givenPassword(user);
    if (!given.isEmpty() && AdminCredentials::password(user) != QString::fromUtf8(given))
        AdminCredentials::setPassword(user, QString::fromUtf8(given));
}

}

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
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Create the database through this Firebird server (the path is then "
                                                   "the path on the server)."),
                                    QStringLiteral("address"));
    const QCommandLineOption update(QStringLiteral("update"),
                                    QStringLiteral("Bring an existing database up to date instead of creating one "
                                                   "(it may be run again at any time)."));
    parser.addOption(demo);
    parser.addOption(ifMissing);
    parser.addOption(server);
    parser.addOption(update);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1) {
        err << "Give at most one database path.\n";
        return 2;
    }
    if (parser.isSet(update) && (parser.isSet(demo) || parser.isSet(ifMissing))) {
        err << "--demo and --if-missing are for a new database; give them without --update.\n";
        return 2;
    }

    // Passwords given in the environment are used for this run and kept only once the server has
    // accepted them, so that a mistyped one never replaces a good one.
    const QString sysdbaPassword = passwordFor(QStringLiteral("SYSDBA"));
    const QString serverAddress = parser.value(server);
    DatabaseCreator::Options options;
    if (serverAddress.isEmpty()) {
        options.target = DatabaseCreator::ownerTarget(paths.isEmpty() ? defaultDatabasePath()
                                                                      : QFileInfo(paths.first()).absoluteFilePath());
    } else {
        if (paths.isEmpty()) {
            err << "Give the path of the database on the server.\n";
            return 2;
        }
        options.target = DatabaseCreator::ownerTarget(paths.first());
        options.target.server = serverAddress;
        options.target.protocol = ConnectionParams::Protocol::TcpIp;
    }
    options.target.password = passwordFor(options.target.user);
    options.demo = parser.isSet(demo);

    if (parser.isSet(update)) {
        try {
            DatabaseCreator::update(options.target);
        } catch (const AppError& e) {
            err << e.message() << '\n';
            return 1;
        }
        keepGivenPassword(options.target.user);
        out << "The database " << options.target.path << " is up to date.\n";
        return 0;
    }
    if (serverAddress.isEmpty() && parser.isSet(ifMissing) && QFileInfo::exists(options.target.path)) {
        out << "The database " << options.target.path << " exists already.\n";
        return 0;
    }
    try {
        if (!serverAddress.isEmpty()) {
            // A KELMDBA the server has already is the usual case, not worth a word.
            QString refusal;
            const ServerUsers::AddUserResult added = ServerUsers::addUser(
                serverAddress, sysdbaPassword, options.target.user, options.target.password, &refusal);
            keepGivenPassword(QStringLiteral("SYSDBA"));   // the service manager let SYSDBA in
            if (added == ServerUsers::Added) {
                keepGivenPassword(options.target.user);
                out << "Added the user " << options.target.user << " to the server " << serverAddress << ".\n";
            } else if (added == ServerUsers::Refused) {
                err << "The server " << serverAddress << " did not add the user " << options.target.user << ": "
                    << refusal << '\n';
            }
        }
        try {
            DatabaseCreator::create(options);
        } catch (const DbError& e) {
            if (serverAddress.isEmpty() || !e.hasCode(DbError::NoPermission))
                throw;
            // A server lets only users it has been told to create databases; that grant lives in the
            // server's security database, which clients may not reach, so the administrator gives it.
            throw AppError(QStringLiteral("The server %1 does not let %2 create databases, so %3 was not created.\n"
                                          "Grant it once on the server as SYSDBA, connected to its security database "
                                          "(isql-fb -user SYSDBA security.db):\n"
                                          "    GRANT CREATE DATABASE TO USER %2;\n"
                                          "then run this command again.")
                               .arg(serverAddress, options.target.user, options.target.path));
        }
    } catch (const AppError& e) {
        err << e.message() << '\n';
        return 1;
    }
    keepGivenPassword(QStringLiteral("SYSDBA"));
    keepGivenPassword(options.target.user);
    out << "Created the database " << options.target.path << (options.demo ? " with the demonstration catalogue" : "") << ".\n";
    return 0;
}
