#include "TestSupport.h"

#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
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
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

}
