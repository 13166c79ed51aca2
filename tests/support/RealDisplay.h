#pragma once
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

class QTimer;
class QWidget;

// An X display of the test's own with a real window manager on it, for faults that live in focus,
// keys and modal boxes and that the offscreen platform never shows (a box that really opens and hands
// the focus back, focus that the window manager moves, a key's press and release arriving apart).
// Create it before the QApplication: it starts Xvfb on a display number the server picks itself
// (so parallel tests never collide), starts openbox on it, waits until the window manager runs, and
// points DISPLAY and QT_QPA_PLATFORM=xcb at it. Everything stops when the object goes. The screen
// is 1280x1024 unless another size is asked for (a laptop's 1366x768, for what must fit on it).
class RealDisplay {
public:
    explicit RealDisplay(QSize screen = QSize(1280, 1024));
    ~RealDisplay();
    RealDisplay(const RealDisplay&) = delete;
    RealDisplay& operator=(const RealDisplay&) = delete;

    bool started() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QString display() const { return m_display; }

    // Once the application object exists: the window manager announces itself a moment before it
    // takes windows, and a window shown in that moment is never managed (nor shown, nor active). A
    // small window is shown until one is taken; false when none was.
    static bool windowManagerTakesWindows();

    // The window's frame, title bar and borders included, where the X server has it on the screen
    // (the program's own idea of the frame may lag behind the window manager's); null while the
    // window manager has not framed the window yet.
    static QRect frameOnScreen(const QWidget* window);
    // The window's own (client) area where the X server has it.
    static QRect clientOnScreen(const QWidget* window);

private:
    bool startServer();
    bool startWindowManager();
    void stop(pid_t& pid);

    QSize m_screen;
    pid_t m_server = 0;
    pid_t m_windowManager = 0;
    QString m_display;
    QString m_failure;
};

// Input that goes through the X server as a person's does (XTest, through xdotool): it reaches the
// window that really has the focus, and a press and its release are separate events with the event
// loop running in between. Key names are X keysym names ("F4", "Return", "Tab", "Escape", "a") and
// modifiers "ctrl", "alt", "shift".
namespace RealInput {
void press(const QString& key);
void release(const QString& key);
// Presses, holds for holdMs with the event loop running, releases.
void tap(const QString& key, int holdMs = 60);
// Holds every modifier, taps the key, releases the modifiers: chord({"alt"}, "l").
void chord(const QStringList& modifiers, const QString& key, int holdMs = 60);
// Types text character by character, each key pressed and released.
void type(const QString& text);
// A left click at pos in the widget's coordinates (its centre by default).
void click(QWidget* widget, QPoint pos = QPoint(-1, -1));
// Lets the event loop run so that what the server delivered is handled.
void settle(int ms = 150);
// The next modal window that opens (within timeoutMs) is handed to `handle`; for the key or click
// that opens a box and blocks in it. Call before the input that opens the box.
void whenModal(const std::function<void(QWidget*)>& handle, int timeoutMs = 5000);
}

// Answers every message box that opens while it lives with Enter, as a person would, each box once
// (one still closing is no new box), and keeps the texts of the boxes in the order they came.
class BoxAnswerer {
public:
    BoxAnswerer();
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    QStringList texts;

private:
    QTimer* m_timer;
    QPointer<QWidget> m_last;
};

// A test program whose QApplication runs on a RealDisplay: use in place of QTEST_MAIN.
#define BRENVO_REAL_DISPLAY_MAIN(TestObject) BRENVO_REAL_DISPLAY_MAIN_ON(TestObject, QSize(1280, 1024))

// The same on a screen of the given size.
#define BRENVO_REAL_DISPLAY_MAIN_ON(TestObject, screenSize)                                    \
    int main(int argc, char** argv)                                                            \
    {                                                                                          \
        RealDisplay display(screenSize);                                                       \
        if (!display.started()) {                                                              \
            fprintf(stderr, "No real display: %s\n", qPrintable(display.failure()));           \
            return 1;                                                                          \
        }                                                                                      \
        QApplication app(argc, argv);                                                          \
        if (!RealDisplay::windowManagerTakesWindows()) {                                       \
            fprintf(stderr, "No real display: the window manager takes no windows\n");         \
            return 1;                                                                          \
        }                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                             \
        TestObject tc;                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                  \
    }
