#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/OneLineBoxes.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QScopeGuard>

#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A job started by cron has no runtime folder, and the toolkit then warns on every start while it
// falls back to /tmp/runtime-<user>. The same folder is named (and made, owner-only) here, so that a
// scheduled run prints nothing when all is well; a folder that is not the user's own is left to the
// toolkit's warning.
int& withRuntimeFolder(int& argc)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return argc;
    const passwd* user = ::getpwuid(::geteuid());
    if (!user)
        return argc;
    const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/runtime-" + user->pw_name;
    ::mkdir(dir.constData(), 0700);
    struct stat st {};
    if (::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", dir);
    return argc;
}

}

Application::Application(int& argc, char** argv) : QApplication(withRuntimeFolder(argc), argv)
{
    // Every one-line box of both programs holds the text it shows.
    installEventFilter(new OneLineBoxes(this));
}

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
    // A box closed below may itself end the program (the logon dialog gives up when its boxes are
    // empty): that call finds the work under way and leaves it to this one.
    static bool closingBoxes = false;
    Dialogs::setTerminating(true);
    if (closingBoxes)
        return;
    closingBoxes = true;
    const auto done = qScopeGuard([] { closingBoxes = false; });
    // A modal box that is already open (the logon dialog, a start-up message) runs an event loop of
    // its own that quitting the application does not end, and before the main loop runs quitting
    // does nothing at all: such boxes close now, as the later ones will at once. A box that refuses
    // to close is left open rather than asked for ever.
    while (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (!box->isVisible())
            break;
        box->reject();
        if (box == QApplication::activeModalWidget() && box->isVisible())
            break;
    }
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
