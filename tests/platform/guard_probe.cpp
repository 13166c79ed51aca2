// A stand-in program for the guard tests: registers itself and reports what happens to it.
//   guard_probe            a minimised window; reports "raised" when a later start restores it
//   guard_probe maximised  a maximised window, minimised; reports "raised maximised" or "raised normal"
//   guard_probe modal      a hidden window behind a modal dialog (as during the logon); reports
//                          "dialog raised" when a later start brings the minimised dialog back
#include "platform/Application.h"
#include "platform/InstanceGuard.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    const QString mode = app.arguments().value(1);
    if (IsPreviousInstance(1)) {
        say("previous");
        return 3;
    }
    QWidget window;
    window.setObjectName("probe");
    setInstanceWindow(&window);
    QTimer::singleShot(20000, &app, &QApplication::quit);
    QTimer poll;
    poll.start(50);

    if (mode == QLatin1String("modal")) {
        QDialog dialog(&window);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (dialog.isVisible() && !dialog.isMinimized() && dialog.isActiveWindow()) {
                say("dialog raised");
                dialog.showMinimized();
            }
        });
        QTimer::singleShot(0, &dialog, [&] {
            dialog.showMinimized();
            say("registered");
        });
        dialog.exec();
        return 0;
    }

    if (mode == QLatin1String("maximised"))
        window.showMaximized();
    else
        window.show();
    window.showMinimized();
    say("registered");
    // A raise request restores the window from minimised: report it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.isMinimized()) {
            say(mode == QLatin1String("maximised") ? (window.isMaximized() ? "raised maximised" : "raised normal")
                                                  : "raised");
            window.showMinimized();
        }
    });
    return app.exec();
}
