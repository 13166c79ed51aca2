#pragma once
#include <QApplication>

// The application object of both programs. Its notify() is only the backstop for an error that
// escaped a handler without runGuarded(): the error is shown and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Asks the application to end: the running handler finishes, every later dialog returns at once with
// its negative answer, and the program ends when control reaches the event loop.
void terminateApplication();
bool applicationTerminating();

// Overwrites a command-line argument in the process's own memory, so that the process list (which
// every local user can read) no longer shows it. Read the arguments before hiding one.
void hideCommandLineArgument(int argc, char** argv, int index);
