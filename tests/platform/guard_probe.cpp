// A stand-in program for the guard tests: registers itself and reports what happens to it.
#include "platform/InstanceGuard.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (IsPreviousInstance(1)) {
        std::printf("previous\n");
        return 3;
    }
    QWidget window;
    window.setObjectName("probe");
    window.show();
    window.showMinimized();
    setInstanceWindow(&window);
    std::printf("registered\n");
    std::fflush(stdout);
    // A raise request restores the window from minimised: report it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.isMinimized()) {
            std::printf("raised\n");
            std::fflush(stdout);
            window.showMinimized();
        }
    });
    poll.start(50);
    QTimer::singleShot(20000, &app, &QApplication::quit);
    return app.exec();
}
