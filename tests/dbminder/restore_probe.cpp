// Replaces a database from a backup through the gbak component, standing in for a DbMinder that is
// ended in mid-restore. Usage: restore_probe <database> <backup>
#include "dbminder/TovIbGbak.h"
#include "platform/FirebirdEnvironment.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    setupFirebirdEnvironment();
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    TovIbGbak gbak;
    gbak.request.UserName = QStringLiteral("KELMDBA");
    gbak.request.DataBaseFiles = {TovBddFile(QString::fromLocal8Bit(argv[1]))};
    gbak.request.RestoreFiles = {TovRestoreFile{QString::fromLocal8Bit(argv[2])}};
    gbak.request.opRestore.RestoreType = TRestoreType::rtReplace;
    return gbak.Restore() ? 0 : 1;
}
