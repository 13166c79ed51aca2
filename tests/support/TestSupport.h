#pragma once
#include <QString>
#include <QStringList>

namespace TestSupport {
// Scripted dialogs for the whole test: nothing modal is ever shown.
void scriptDialogs();
// The folder that holds the built programs (the tests' own folder).
QString binDir();
// The repository's source folder.
QString sourceDir();
// Removes the settings file so that the test starts from defaults.
void clearSettings();
}
