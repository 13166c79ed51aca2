/*
 * Small helpers shared by the tests: folders taken from environment variables, settings reset,
 * window activation, and handling of a modal dialog that a blocking call opens.
 */
#include "TestSupport.h"

#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace TestSupport {

void scriptDialogs()
{
    Dialogs::setScripted(true);
    Dialogs::clearScript();
}

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("BRENVO_BIN_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

QString sourceDir()
{
    return qEnvironmentVariable("BRENVO_SOURCE_DIR");
}

void clearSettings()
{
    QFile::remove(Settings::filePath());
}

bool activate(QWidget* window)
{
    window->activateWindow();
    // qWaitFor gives up after its default timeout and then returns false.
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

QString withModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& handle)
{
    QString shown;
    QTimer poll;
    poll.setInterval(10);
    // The trigger blocks inside the modal's own event loop, and this timer fires from that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the handler runs, so the same modal is not handled again while the
        // handler spins an event loop.
        poll.stop();
        shown = QString::fromLatin1(modal->metaObject()->className());
        handle(modal);
        if (modal->isVisible())   // a handler that stopped at a failed check leaves nothing open
            modal->close();
    });
    poll.start();
    trigger();
    // Reached once the trigger returns, which covers the case where no modal opened.
    poll.stop();
    return shown;
}

}
