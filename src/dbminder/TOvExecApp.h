#pragma once
#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

// How the started program's window is to be shown. Console tools such as gbak have no window on
// this desktop; the value is kept (with the show command it stands for) so callers can still state it.
enum class TShow {
    SHOW, HIDE, MAXIMIZE, MINIMIZE, RESTORE, SHOWDEFAULT, SHOWMAXIMIZED, SHOWMINIMIZED,
    SHOWMINNOACTIVE, SHOWNA, SHOWNOACTIVATE, SHOWNORMAL
};

// Starts an external program with an argument list (never through a shell) and, when asked, waits for
// it to end while the application keeps processing its events, then gives the exit code.
class TOvExecApp : public QObject {
    Q_OBJECT
public:
    static constexpr int NoExitCode = 99999;
    enum ErrorCode { Started = 0, FailedToStart = 1, NoProgramNamed = 9 };

    explicit TOvExecApp(QObject* parent = nullptr);
    ~TOvExecApp() override;

    QString ApplicationName;
    QStringList Arguments;
    // Variables set in (or, with an empty value, removed from) the environment the program inherits.
    QMap<QString, QString> Environment;
    bool Wait = false;
    // Files the program creates are readable by their owner only (backups and reports of a
    // database that is not readable by everyone either).
    bool PrivateFiles = false;

    TShow showWindow() const { return m_show; }
    void setShowWindow(TShow show);
    int showCommand() const { return m_showCommand; }

    int error() const { return m_error; }
    int exitCode() const { return m_exitCode; }

    // The program and its arguments as one line, for display.
    QString commandLine() const;

    // True when the program was started (and, with Wait, has ended).
    bool StartProgram();
    // Waits for the started program, keeping the application responsive, and records its exit code.
    void WaitForExit();
    // Ends the started program when it is still running.
    void KillProcess();
    bool running() const;
    // What the last program wrote to its standard output and error.
    QByteArray output() const { return m_output; }
    // Why the last program could not be started (empty when it started).
    QString startFailure() const { return m_startFailure; }

private:
    QProcessEnvironment childEnvironment() const;
    void collectOutput();

    TShow m_show = TShow::SHOWNORMAL;
    int m_showCommand = 1;
    int m_error = Started;
    int m_exitCode = NoExitCode;
    QProcess* m_process = nullptr;
    QByteArray m_output;
    QString m_startFailure;
};
