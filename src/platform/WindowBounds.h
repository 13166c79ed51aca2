#pragma once
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// A window rectangle as the settings keep it: right = left + width, bottom = top + height.
struct Bounds {
    int left = 0, top = 0, right = 0, bottom = 0;
    static Bounds fromGeometry(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect toGeometry() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const Bounds&) const = default;
};

// Cuts a rectangle to the screen's work area (each edge kept inside it). When what is left is empty
// or negative (a monitor removed since the rectangle was saved) the window gets defaultSize, centred
// in the work area.
Bounds clampToWorkArea(const Bounds& bounds, const QRect& workArea, const QSize& defaultSize);

// The work area of the primary screen.
QRect primaryWorkArea();

// Where a top-level window's own (client) rectangle may go so that its frame, title bar included,
// stays inside the primary screen's work area: the work area less the window's frame. A window not
// shown yet has no frame, and gets the whole work area.
QRect clientWorkArea(const QWidget* window);

// The width a top-level window needs for its whole title to stand in the title bar, beside the
// window's icon and its minimise, maximise and close buttons. Window managers draw titles in a bold
// face of the desktop font; a narrower window has its title cut short in the middle.
int titleBarWidth(const QWidget* window);

// The room a top-level window may take on its screen: the work area less the frame the window manager
// puts round it. A window not shown yet has no frame of its own; it gets the frame of the windows
// already shown (every window of the program is framed alike).
QRect roomFor(const QWidget* window);

// Puts what the window shows between its rows of buttons (the tool bars and button boxes at its top
// and bottom) into a scroll area, so that a window whose boxes need more height than the screen has
// keeps its buttons in sight and every box a scroll away. Only for a window laid out top to bottom;
// false for any other, and for one that scrolls so already.
bool scrollBetweenButtons(QWidget* window);

// Every top-level window of the program as it is shown, whoever built it and however its size came
// about: a dialog is at least titleBarWidth wide; a window larger than roomFor is made to fit it (a
// window whose boxes need more height scrolls them, scrollBetweenButtons), and one placed where it
// would reach past the work area is moved inside it. All before the window reaches the screen.
// Install on the application.
class WindowRule : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
