#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/InstanceGuard.h"
#include "platform/WheelToArrowKeys.h"
#include "shell/TfrmMain.h"

#include <QLocale>

int main(int argc, char** argv)
{
    setupFirebirdEnvironment();
    Application app(argc, argv);
    if (IsPreviousInstance(1))
        return 0;
    QLocale::setDefault(QLocale::system());
    app.setApplicationName(QStringLiteral("Valdorian Brenvale"));
    app.installEventFilter(new WheelToArrowKeys(&app));

    TfrmMain frmMain;
    Dialogs::setParent(&frmMain);
    setInstanceWindow(&frmMain);
    runGuarded([&] { frmMain.FormCreate(app.arguments().mid(1)); });
    if (applicationTerminating())
        return 0;
    frmMain.show();
    return app.exec();
}
