#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace TestSupport {
// Scripted dialogs for the whole test: nothing modal is ever shown.
void scriptDialogs();
// The folder that holds the built programs (the tests' own folder).
QString binDir();
// The repository's source folder.
QString sourceDir();
// Removes the settings file so that the test starts from defaults.
void clearSettings();
// Makes the widget's window the active one and waits until the application counts it active: that
// comes later than the window system's report that QTest::qWaitForWindowActive waits for, and only
// then do the window's shortcuts fire. False when it did not become active in time.
bool activate(QWidget* window);
// Runs `trigger`; the modal dialog it opens is handed to `handle`, and closed afterwards if still
// open, so that a handler stopped by a failed check never leaves the test hanging. Returns the class
// name of that dialog, or empty when none opened.
QString withModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& handle);
}
