#include "shell/StartupRules.h"

#include <QRegularExpression>

namespace {

// A word for a POSIX shell: as it is when nothing in it is special there, otherwise in single quotes.
QString shellWord(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    return u'\'' + QString(text).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}

}

namespace StartupRules {

void applyCommandLine(SessionState& session, const QStringList& arguments)
{
    session.sessionUser = arguments.value(0).left(SessionState::MaxUser);
    session.sessionPassword = arguments.value(1).left(SessionState::MaxPassword);
    session.sessionRole = arguments.value(2).left(SessionState::MaxRole);
}

bool needsDatabasePrompt(const QString& serverAddress, bool fileExists)
{
    const bool local = serverAddress.isEmpty() || serverAddress == QLatin1String("localhost");
    return local && !fileExists;
}

QString createDatabaseHint(const QString& databasePath, const QString& programDir)
{
    return QStringLiteral("\r\rNo database file was found at %1\rTo create one there, run:\r%2 %3")
        .arg(databasePath, shellWord(programDir + QStringLiteral("/brenvo-createdb")), shellWord(databasePath));
}

LogonDecision decideLogon(ServerUsers users, bool userGiven)
{
    const bool listed = users == ServerUsers::Listed;
    if (userGiven)
        return {listed, Logon::CommandLineUser};
    return {listed, users == ServerUsers::None ? Logon::BuiltInUser : Logon::LogonDialog};
}

}
