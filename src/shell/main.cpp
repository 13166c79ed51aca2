/*
 * Starts the program. Before the application object exists it calls the termination-signal and
 * Firebird set-up steps. It then keeps a copy of the arguments, hides the password, and returns at
 * once when an earlier instance answers. Next it installs the application-wide event filters and
 * builds the main window, which runs its start-up sequence. A termination request from outside
 * follows the same path as File > Exit, and a start that was given up never shows the window or
 * enters the event loop.
 */
#include "platform/Application.h"
#include "platform/ComboWidthRule.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/FirebirdEnvironment.h"
#include "platform/HelpKey.h"
#include "platform/InstanceGuard.h"
#include "platform/TerminationSignal.h"
#include "platform/WheelToArrowKeys.h"
#include "platform/WindowBounds.h"
#include "shell/ProgramIcon.h"
#include "shell/TfrmMain.h"

#include <QLocale>

int main(int argc, char** argv)
{
    blockTerminationSignals();
    setupFirebirdEnvironment();
    Application app(argc, argv);
    // brenvo USER PASSWORD ROLE: the password must not stay in the process list.
    const QStringList arguments = app.arguments().mid(1);
    // The arguments were copied just above, so blanking argv[2] (the password after USER) loses
    // nothing the program still needs.
    hideCommandLineArgument(argc, argv, 2);
    if (IsPreviousInstance(1))
        return 0;
    QLocale::setDefault(QLocale::system());
    app.setApplicationName(QStringLiteral("Valdorian Brenvale"));
    app.setWindowIcon(programIcon());
    app.installEventFilter(new WheelToArrowKeys(&app));
    app.installEventFilter(new HelpKey(QStringLiteral("Brenvo"), &app));
    app.installEventFilter(new WindowRule(&app));
    app.installEventFilter(new ComboWidthRule(&app));

    TfrmMain frmMain;
    Dialogs::setParent(&frmMain);
    setInstanceWindow(&frmMain);
    // Ended from outside (logout, kill): as File > Exit; during start-up the start is given up.
    setTerminationHandler([&frmMain] {
        runGuarded([&] {
            if (frmMain.isVisible())
                frmMain.ActionExitExecute();
            // Checked again after the exit path: if the window is still visible, the program is
            // not ended by force. A window not yet shown (during start-up) skips the exit and ends
            // straight away.
            if (!frmMain.isVisible())
                terminateApplication();
        });
    });
    runGuarded([&] { frmMain.FormCreate(arguments); });
    // FormCreate may have given up the start; the program then returns before the window is ever
    // shown.
    if (applicationTerminating())
        return 0;
    frmMain.show();
    return app.exec();
}
