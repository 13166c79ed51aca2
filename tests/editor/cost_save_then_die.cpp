// A user's program that saves a dispersed cost and is then killed, before any tab change could
// recalculate anything: what it leaves committed is what the cost save itself committed.
// Arguments: server address, database path, user, password, estimate.
#include "data/ConnectionParams.h"
#include "editor/TDataModuleTotal.h"
#include "platform/FirebirdEnvironment.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    setupFirebirdEnvironment(QCoreApplication::applicationDirPath());
    ConnectionParams params;
    params.server = args.at(1);
    params.path = args.at(2);
    params.protocol = ConnectionParams::Protocol::TcpIp;
    params.user = args.at(3);
    params.password = args.at(4);
    TDataModuleTotal totals(params);
    if (!totals.connected())
        return 3;
    totals.EstimateNo = args.at(5);
    totals.OpenPrelims();
    totals.WriteCostRow(totals.UpdatePrelim, Query::UpdateKind::Insert,
                        {{QStringLiteral("ESTIMATE"), totals.EstimateNo},
                         {QStringLiteral("SECTIONNO"), 1},
                         {QStringLiteral("DESCRIPTION"), QStringLiteral("Hoist")},
                         {QStringLiteral("PERCENTAGE"), QVariant::fromValue(Money())},
                         {QStringLiteral("COST"), QVariant::fromValue(Money(275))},
                         {QStringLiteral("LABMATCOMMAINTALL"), QStringLiteral("A")}});
    ::kill(::getpid(), SIGKILL);
    return 0;
}
