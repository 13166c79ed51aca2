#include "dbminder/TOvExecApp.h"

#include <QEventLoop>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The show command each TShow value stands for, kept for callers that report it.
int showCommandOf(TShow show)
{
    switch (show) {
    case TShow::SHOW: return 5;
    case TShow::HIDE: return 0;
    case TShow::MAXIMIZE: return 3;
    case TShow::MINIMIZE: return 6;
    case TShow::RESTORE: return 9;
    case TShow::SHOWDEFAULT: return 10;
    case TShow::SHOWMAXIMIZED: return 3;
    case TShow::SHOWMINIMIZED: return 2;
    case TShow::SHOWMINNOACTIVE: return 7;
    case TShow::SHOWNA: return 8;
    case TShow::SHOWNOACTIVATE: return 4;
    case TShow::SHOWNORMAL: return 1;
    }
    return 1;
}
}

TOvExecApp::TOvExecApp(QObject* parent) : QObject(parent) {}

TOvExecApp::~TOvExecApp()
{
    // A program still running when its launcher goes would otherwise be orphaned mid-run.
    KillProcess();
}

void TOvExecApp::setShowWindow(TShow show)
{
    m_show = show;
    m_showCommand = showCommandOf(show);
}

QString TOvExecApp::commandLine() const
{
    return Arguments.isEmpty() ? ApplicationName : ApplicationName + u' ' + Arguments.join(u' ');
}

bool TOvExecApp::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QProcessEnvironment TOvExecApp::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = Environment.cbegin(); it != Environment.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    return env;
}

bool TOvExecApp::StartProgram()
{
    m_exitCode = NoExitCode;
    if (running())
        return false;
    if (ApplicationName.isEmpty()) {
        m_error = NoProgramNamed;
        return false;
    }
    delete m_process;
    m_output.clear();
    m_startFailure.clear();
    m_process = new QProcess(this);
    m_process->setProgram(ApplicationName);
    m_process->setArguments(Arguments);
    m_process->setProcessEnvironment(childEnvironment());
    // Kept for the caller, which reports the program's own error lines when it fails.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TOvExecApp::collectOutput);
    // Runs in the child between fork and exec (async-signal-safe calls only). A program left running
    // by a launcher that was killed would go on writing a backup, or replacing a database, that
    // nobody watches; so the child is ended with its parent.
    const pid_t parent = ::getpid();
    const bool privateFiles = PrivateFiles;
    m_process->setChildProcessModifier([parent, privateFiles] {
        if (privateFiles)
            ::umask(S_IRWXG | S_IRWXO);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)   // the parent went before the request took effect
            ::_exit(127);
    });
    m_process->start();
    if (!m_process->waitForStarted()) {
        m_startFailure = m_process->errorString();
        delete m_process;
        m_process = nullptr;
        m_error = FailedToStart;
        return false;
    }
    m_process->closeWriteChannel();   // nothing is typed into it: a prompt meets end of input
    m_error = Started;
    if (Wait)
        WaitForExit();
    return true;
}

void TOvExecApp::WaitForExit()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Events keep flowing while the program runs, so the window stays responsive; the finished
        // signal is delivered through this same loop, so it cannot be missed between check and exec.
        QEventLoop loop;
        connect(m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    collectOutput();
    // A program ended by a signal has no exit code: ExitCode stays "unknown", which is no success.
    if (m_process->exitStatus() == QProcess::NormalExit)
        m_exitCode = m_process->exitCode();
    m_process->deleteLater();
    m_process = nullptr;
}

void TOvExecApp::collectOutput()
{
    if (m_process)
        m_output += m_process->readAllStandardOutput();
}

void TOvExecApp::KillProcess()
{
    if (!running())
        return;
    m_process->kill();
    m_process->waitForFinished();
}
