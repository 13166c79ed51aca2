#pragma once
#include "platform/BusyCursor.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QStatusBar;
class QWidget;

// Long work shows the wait the same way in every window: the busy cursor over every window and a
// line on the main window's status bar, for the life of the object (made on the main thread; on
// another it shows nothing). Before the program's main window is up (its start: the first
// connections, the logon dialog), a small window of its own ("WaitNotice") shows the line instead,
// over the active window or in the middle of the screen.
//
// The work it wraps runs on the window's own thread, which paints nothing until it is done, so the
// notice is shown and painted at once rather than after a delay that could never come; wrap with
// it only work that grows with the estimate and may take longer than half a second. (A call to the
// database that waits shows its own notice, unless one shows already: PaintedWait.) Notices may
// nest: each puts back the line it found.
class WaitNotice {
public:
    // `near`: a widget of the window whose main window shows the line (a dialog's owner will do);
    // null: the active window's.
    WaitNotice(QWidget* near, const QString& text);
    ~WaitNotice();
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    // The status bar that shows the lines of `near`'s main window; null without one.
    static QStatusBar* statusBarOf(QWidget* near);
    // Whether a notice is showing.
    static bool showing() { return s_showing > 0; }

    // While one exists (the program's start, before its main window is up), every notice shows in
    // a window of its own.
    class InOwnWindow {
    public:
        InOwnWindow() { ++s_ownWindow; }
        ~InOwnWindow() { --s_ownWindow; }
        InOwnWindow(const InOwnWindow&) = delete;
        InOwnWindow& operator=(const InOwnWindow&) = delete;
    };

    // Shows a window and draws it, before a call that blocks the window thread: a window that is not
    // yet on the screen when the call starts would stay blank until it ends. The window system shows
    // it (past the window manager) in a moment; it is drawn once it is. Nothing but the window
    // system's events is handled meanwhile.
    static void showDrawn(QWidget& window);

private:
    bool m_shown = false;
    std::optional<BusyCursor> m_cursor;
    QPointer<QStatusBar> m_status;
    std::unique_ptr<QWidget> m_window;   // the notice's own window, where no status bar shows
    QString m_text, m_previous;
    static inline int s_showing = 0;
    static inline int s_ownWindow = 0;
};
