#include "RealDisplay.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts a program in a child that dies with the test (so a crashed test leaves no X server behind).
pid_t spawn(const QStringList& command, int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The tests point the data folders at their own home; the window manager needs the system's
    // to find its theme and configuration.
    setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& part : command)
        storage.push_back(part.toLocal8Bit());
    for (QByteArray& part : storage)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

bool childAlive(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Whether a window manager has announced itself on the display's root window.
bool windowManagerRuns(const QString& display)
{
    const QByteArray command = "xprop -display " + display.toLocal8Bit()
        + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
    FILE* out = popen(command.constData(), "r");
    if (!out)
        return false;
    char line[256] = {};
    const bool found = fgets(line, sizeof line, out) && strstr(line, "window id");
    pclose(out);
    return found;
}

// Keys pressed through press() and not yet released: a key whose press opens a modal box stays
// held while the box's event loop runs, and a person lifts it before answering the box.
QStringList& heldKeys()
{
    static QStringList keys;
    return keys;
}

void xdotool(const QStringList& arguments)
{
    if (QProcess::execute(QStringLiteral("xdotool"), arguments) != 0)
        qWarning("xdotool %s failed", qPrintable(arguments.join(u' ')));
}

} // namespace

RealDisplay::RealDisplay(QSize screen) : m_screen(screen)
{
    // Two servers started at the same moment by tests running side by side may both pick one display
    // number; the one that loses cannot listen there and no client reaches it. Another server is
    // started then, which picks another number.
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        m_failure.clear();
        if (startServer() && startWindowManager())
            return;
        stop(m_windowManager);
        stop(m_server);
    }
}

RealDisplay::~RealDisplay()
{
    stop(m_windowManager);
    stop(m_server);
}

bool RealDisplay::startServer()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m_failure = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    // -displayfd: the server picks a free display number and writes it once it accepts clients.
    m_server = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(pipeFds[1]),
                      QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height()),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                     pipeFds[1]);
    close(pipeFds[1]);
    QByteArray number;
    pollfd reader{pipeFds[0], POLLIN, 0};
    const QDeadlineTimer deadline(20000);
    while (!number.endsWith('\n') && !deadline.hasExpired()
           && poll(&reader, 1, int(deadline.remainingTime())) > 0) {
        char buffer[16];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    close(pipeFds[0]);
    if (!number.endsWith('\n')) {
        m_failure = QStringLiteral("Xvfb did not start (is the package xvfb installed?)");
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    setenv("DISPLAY", m_display.toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

bool RealDisplay::startWindowManager()
{
    m_windowManager = spawn({QStringLiteral("openbox"), QStringLiteral("--sm-disable")});
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!childAlive(m_windowManager)) {
            m_windowManager = 0;
            m_failure = QStringLiteral("openbox did not start (is the package openbox installed?)");
            return false;
        }
        if (windowManagerRuns(m_display))
            return true;
        QThread::msleep(50);
    }
    m_failure = QStringLiteral("openbox did not take the display within 20 seconds");
    return false;
}

bool RealDisplay::windowManagerTakesWindows()
{
    constexpr int Attempts = 5;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        QWidget probe;
        probe.resize(40, 40);
        probe.show();
        if (QTest::qWaitForWindowActive(&probe, 2000))
            return true;
    }
    return false;
}

namespace {

// What an X tool prints about the window, as the X server knows it.
QString xWindowInfo(const QString& tool, const QWidget* window, const QStringList& arguments = {})
{
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("-id"), QString::number(window->winId())} + arguments);
    return p.waitForFinished() ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
}

int xNumber(const QString& text, const QString& label)
{
    const QRegularExpressionMatch m = QRegularExpression(label + QStringLiteral(":\\s*(-?\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

QRect RealDisplay::frameOnScreen(const QWidget* window)
{
    const QRegularExpressionMatch extents = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
        .match(xWindowInfo(QStringLiteral("xprop"), window, {QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (!extents.hasMatch() || extents.captured(3).toInt() == 0)
        return {};
    const int left = extents.captured(1).toInt(), right = extents.captured(2).toInt();
    const int top = extents.captured(3).toInt(), bottom = extents.captured(4).toInt();
    return clientOnScreen(window).adjusted(-left, -top, right, bottom);
}

QRect RealDisplay::clientOnScreen(const QWidget* window)
{
    const QString info = xWindowInfo(QStringLiteral("xwininfo"), window);
    return QRect(xNumber(info, QStringLiteral("Absolute upper-left X")), xNumber(info, QStringLiteral("Absolute upper-left Y")),
                 xNumber(info, QStringLiteral("Width")), xNumber(info, QStringLiteral("Height")));
}

void RealDisplay::stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && childAlive(pid); ++i)
        QThread::msleep(20);
    if (childAlive(pid)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

namespace RealInput {

void settle(int ms)
{
    QTest::qWait(ms);
}

void press(const QString& key)
{
    heldKeys().append(key);
    xdotool({QStringLiteral("keydown"), key});
    settle(20);
}

void release(const QString& key)
{
    if (!heldKeys().removeOne(key))
        return;   // already lifted when a modal box came up
    xdotool({QStringLiteral("keyup"), key});
    settle(20);
}

void tap(const QString& key, int holdMs)
{
    press(key);
    settle(holdMs);
    release(key);
    settle();
}

void chord(const QStringList& modifiers, const QString& key, int holdMs)
{
    for (const QString& modifier : modifiers)
        press(modifier);
    tap(key, holdMs);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        release(*it);
    settle();
}

void type(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    settle();
}

void click(QWidget* widget, QPoint pos)
{
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    const QPoint global = widget->mapToGlobal(pos);
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    settle(30);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    settle(40);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle();
}

void whenModal(const std::function<void(QWidget*)>& handle, int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle, deadline, timeoutMs] {
        // Only once the window manager has given the box the focus: a key sent earlier would
        // reach the window below, as it would for a person typing before the box came up.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && QApplication::activeWindow() == modal) {
            timer->stop();
            timer->deleteLater();
            while (!heldKeys().isEmpty())
                release(heldKeys().constLast());
            handle(modal);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            qWarning("No modal window opened within %d ms", timeoutMs);
        }
    });
    timer->start(30);
}

} // namespace RealInput

BoxAnswerer::BoxAnswerer() : m_timer(new QTimer)
{
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only once the window manager has given the box the focus, as a person answers it.
        if (!box || box == m_last || !box->isVisible() || QApplication::activeWindow() != box)
            return;
        m_last = box;
        texts << box->text();
        while (!heldKeys().isEmpty())
            RealInput::release(heldKeys().constLast());
        RealInput::tap(QStringLiteral("Return"));
    });
    m_timer->start(30);
}

BoxAnswerer::~BoxAnswerer()
{
    delete m_timer;
}
