#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

#include <QMetaObject>

#include <cstring>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showHandlerException(std::current_exception());
        return false;
    }
}

void terminateApplication()
{
    Dialogs::setTerminating(true);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool applicationTerminating()
{
    return Dialogs::terminating();
}

void hideCommandLineArgument(int argc, char** argv, int index)
{
    if (index > 0 && index < argc && argv[index])
        std::memset(argv[index], 0, std::strlen(argv[index]));
}
