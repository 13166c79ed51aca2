#include "shell/StartupRules.h"

#include "platform/Settings.h"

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

LogonDecision decideLogon(bool usersExist, bool userGiven)
{
    if (userGiven)
        return {usersExist, Logon::CommandLineUser};
    return {usersExist, usersExist ? Logon::LogonDialog : Logon::BuiltInUser};
}

Bounds readSavedBounds(const Settings& settings, const QRect& workArea)
{
    const QString section = QStringLiteral("FormSize");
    const int top = settings.readInteger(section, QStringLiteral("frmMainTop"), 999);
    if (top == 999)
        return Bounds::fromGeometry(workArea);
    Bounds b;
    b.top = top;
    const int left = settings.readInteger(section, QStringLiteral("frmMainLeft"), 999);
    if (left != 999)
        b.left = left;
    if (settings.readInteger(section, QStringLiteral("frmMainWidth"), 800) > 20)
        b.right = settings.readInteger(section, QStringLiteral("frmMainRight"), 800);
    if (settings.readInteger(section, QStringLiteral("frmMainHeight"), 600) > 20)
        b.bottom = settings.readInteger(section, QStringLiteral("frmMainBottom"), 600);
    return b;
}

void writeBounds(Settings& settings, const QRect& g)
{
    const QString section = QStringLiteral("FormSize");
    settings.writeInteger(section, QStringLiteral("frmMainTop"), g.y());
    settings.writeInteger(section, QStringLiteral("frmMainLeft"), g.x());
    settings.writeInteger(section, QStringLiteral("frmMainRight"), g.x() + g.width());
    settings.writeInteger(section, QStringLiteral("frmMainBottom"), g.y() + g.height());
}

std::optional<Bounds> activationBounds(const Bounds& saved, const QRect& workArea)
{
    const Bounds area = Bounds::fromGeometry(workArea);
    if (qMin(area.right, saved.right) == 0 || qMin(area.bottom, saved.bottom) == 0)
        return std::nullopt;
    return clampToWorkArea(saved, workArea, DefaultSize);
}

}
