/*
 * Keeps top-level windows inside the screen's work area. clampToWorkArea cuts saved rectangles to
 * it. The WindowRule filter catches each non-spontaneous show of a plain window or dialog, widens
 * a dialog for its title and, unless the window is maximised, full-screen or minimised, fits it
 * into roomFor. A window too tall even at its minimum height first has its middle rows moved into
 * a scroll area by scrollBetweenButtons. Then its size and minimum are capped, and a window that
 * was placed is shifted inside. Focus and tab order are recorded before that move and put back
 * after it.
 */
#include "platform/WindowBounds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>

Bounds clampToWorkArea(const Bounds& b, const QRect& workArea, const QSize& defaultSize)
{
    const Bounds area = Bounds::fromGeometry(workArea);
    Bounds c{qMax(area.left, b.left), qMax(area.top, b.top), qMin(area.right, b.right), qMin(area.bottom, b.bottom)};
    // Bounds edges are exclusive, so the cut is empty when right <= left. Example: a window from
    // 2000 to 2800 on a work area from 0 to 1920 leaves left 2000 and right 1920, and falls back
    // to the centred default.
    if (c.right > c.left && c.bottom > c.top)
        return c;
    // The default is first shrunk to the work area, so the centred rectangle stays inside it.
    // Example: 800x600 in a work area of 0,0,1920x1040 starts at 560,220.
    const QSize size = defaultSize.boundedTo(workArea.size());
    const QRect centred(workArea.x() + (workArea.width() - size.width()) / 2,
                        workArea.y() + (workArea.height() - size.height()) / 2, size.width(), size.height());
    return Bounds::fromGeometry(centred);
}

QRect primaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the area is a fixed 1024x768 at the origin.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect clientWorkArea(const QWidget* window)
{
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    // The frame margins are the differences between client and frame geometry. The left and top
    // ones are positive and the right and bottom ones negative, so the area shrinks by the frame
    // on every side.
    return primaryWorkArea().adjusted(client.left() - frame.left(), client.top() - frame.top(),
                                      client.right() - frame.right(), client.bottom() - frame.bottom());
}

int titleBarWidth(const QWidget* window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and three buttons are about a line high and wide each, with about half a line of
    // spacing beside each; the label's own margins and the frame's edges take about four lines more.
    constexpr int ButtonsAndMargins = 10;
    // Example: a title 200 pixels wide in a face 16 pixels high needs 200 + 10 × 16 = 360 pixels.
    return metrics.horizontalAdvance(window->windowTitle()) + ButtonsAndMargins * metrics.height();
}

QRect roomFor(const QWidget* window)
{
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : primaryWorkArea();
    QMargins frame;
    // A window with a frame uses its own margins. Otherwise the largest margin seen on each side
    // among the visible windows is used, so the room allows for the widest frame drawn so far.
    if (window->windowHandle() && window->frameGeometry() != window->geometry()) {
        frame = window->windowHandle()->frameMargins();
    } else {
        for (const QWindow* other : QGuiApplication::topLevelWindows()) {
            if (!other->isVisible())
                continue;
            const QMargins m = other->frameMargins();
            frame = QMargins(std::max(frame.left(), m.left()), std::max(frame.top(), m.top()),
                             std::max(frame.right(), m.right()), std::max(frame.bottom(), m.bottom()));
        }
    }
    return area - frame;
}

namespace {

// A row of buttons: a tool bar, a button box, a button, or a layout of nothing else.
bool isButtonRow(QLayoutItem* item)
{
    if (QWidget* w = item->widget())
        return qobject_cast<QToolBar*>(w) || qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QAbstractButton*>(w);
    QLayout* layout = item->layout();
    if (!layout)
        return false;
    // A layout counts only if it holds at least one button row and nothing but button rows and
    // spacers; an empty or spacers-only layout does not.
    bool buttons = false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* child = layout->itemAt(i);
        if (child->spacerItem())
            continue;
        if (!isButtonRow(child))
            return false;
        buttons = true;
    }
    return buttons;
}

bool staysOutside(QLayoutItem* item)
{
    // Spacers at either end stay in the outer layout along with the button rows, so the scroll
    // area begins at the first real row.
    return item->spacerItem() || isButtonRow(item);
}

// The window's widgets in its focus chain, first to last.
QList<QPointer<QWidget>> focusChain(QWidget* window)
{
    QList<QPointer<QWidget>> chain;
    // The walk starts after the window and stops when it comes back round to it; QPointer lets
    // restoreFocusChain skip a widget deleted meanwhile.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        chain << w;
    return chain;
}

void restoreFocusChain(const QList<QPointer<QWidget>>& chain)
{
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        // Moving widgets under a new parent can reorder the focus chain. The recorded order is
        // linked again, skipping widgets that are gone or cannot take focus.
        if (!w || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// The name lets scrollBetweenButtons find a scroll area it made earlier and refuse to wrap a
// window twice.
constexpr const char* ScrollName = "saWindowContents";

// A scroll area as wide as what it holds needs, its scroll bar beside it: it scrolls only up and down.
class ContentsScroll : public QScrollArea {
public:
    // The width is the contents' own plus the vertical scroll bar and both frame edges, so nothing
    // needs horizontal scrolling; the height is the scroll area's minimum, so it can shrink to a
    // few lines.
    QSize minimumSizeHint() const override { return {fullWidth(widget()->minimumSizeHint()), QScrollArea::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        const QSize wanted = widget()->sizeHint();
        // The preferred height is the whole contents, so with room to spare the window is as tall
        // as it was without the scroll area.
        return {fullWidth(wanted), wanted.height() + 2 * frameWidth()};
    }

private:
    int fullWidth(const QSize& contents) const
    {
        return contents.width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    }
};

} // namespace

bool scrollBetweenButtons(QWidget* window)
{
    auto* top = qobject_cast<QBoxLayout*>(window->layout());
    if (!top || top->direction() != QBoxLayout::TopToBottom
        || window->findChild<QScrollArea*>(QLatin1String(ScrollName), Qt::FindDirectChildrenOnly))
        return false;
    // Example: items [tool bar, spacer, form, grid, button box] give first 2 and last 4, so the
    // form and the grid move.
    int first = 0, last = top->count();
    while (first < last && staysOutside(top->itemAt(first)))
        ++first;
    while (last > first && staysOutside(top->itemAt(last - 1)))
        --last;
    if (first == last)
        return false;

    const QPointer<QWidget> focus = window->focusWidget();
    const QList<QPointer<QWidget>> chain = focusChain(window);
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(top->spacing());
    for (int i = first; i < last; ++i) {
        // takeAt(first) removes the item and the next one slides to index first, so the loop runs
        // last - first times and always reads that index.
        const int stretch = top->stretch(first);
        QLayoutItem* item = top->takeAt(first);
        // A widget item is deleted once its widget is added anew; a nested layout or spacer item
        // is itself moved, and column takes ownership of it.
        if (QWidget* w = item->widget()) {
            column->addWidget(w, stretch, item->alignment());
            delete item;
        } else if (QLayout* l = item->layout()) {
            column->addLayout(l, stretch);
        } else {
            column->addItem(item);
            column->setStretch(column->count() - 1, stretch);
        }
    }
    // The rows of buttons keep what they need; the scroll area takes the rest.
    for (int i = 0; i < top->count(); ++i)
        top->setStretch(i, 0);
    auto* scroll = new ContentsScroll;
    scroll->setObjectName(QLatin1String(ScrollName));
    scroll->setFrameShape(QFrame::NoFrame);
    // With no focus of its own, the scroll area is passed over by Tab, which goes straight to the
    // contents.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(contents);
    // It takes the place of the moved rows with stretch 1, the only non-zero stretch, so it gets
    // all the spare height.
    top->insertWidget(first, scroll, 1);
    // A fixed-size constraint would hold the window at its size hint, the full contents height,
    // and defeat the scroll.
    if (top->sizeConstraint() == QLayout::SetFixedSize)
        top->setSizeConstraint(QLayout::SetDefaultConstraint);
    scroll->setVisible(window->isVisible());
    restoreFocusChain(chain);
    if (focus)
        focus->setFocus();
    // The layout is activated now so the window's minimum reflects the scroll area before
    // fitInside caps it.
    top->activate();
    return true;
}

namespace {

void widenForTitle(QDialog* dialog)
{
    const int needed = titleBarWidth(dialog);
    if (dialog->width() >= needed)
        return;
    // An explicit minimum, which the dialog's layout keeps; a dialog of fixed size grows with it.
    dialog->setMinimumWidth(needed);
    dialog->setMaximumWidth(std::max(dialog->maximumWidth(), needed));
    dialog->resize(needed, dialog->height());
}

void fitInside(QWidget* window, const QRect& room)
{
    // Only a window whose minimum height is itself too tall needs the scroll area; one that can
    // shrink enough is simply resized below.
    if (window->height() > room.height() && window->minimumHeight() > room.height())
        scrollBetweenButtons(window);
    if (window->width() > room.width() || window->height() > room.height()) {
        // The minimum is capped first, since resize never goes below it. Example: a minimum height
        // of 900 in a room 700 high becomes 700, and then so does the window.
        window->setMinimumSize(window->minimumSize().boundedTo(room.size()));
        window->resize(window->size().boundedTo(room.size()));
    }
    // A dialog not placed by its own code is placed over its parent, inside the work area, as it is
    // shown; any other window placed where it would reach past the work area is moved inside it.
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    QRect placed = window->geometry();
    // The left edge is clamped between room.left() and the last left that keeps the right edge
    // inside. Example: in a room from 0 to 1919, a window 800 wide at left 1500 moves to 1120.
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width() + 1)));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height() + 1)));
    if (placed.topLeft() != window->geometry().topLeft())
        window->move(placed.topLeft() - (window->geometry().topLeft() - window->pos()));
}

} // namespace

bool WindowRule::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous show events come from the window system (un-minimising, for example); only the
    // program's own show calls are handled, before the window is on the screen.
    if (event->type() != QEvent::Show || !watched->isWidgetType() || static_cast<QShowEvent*>(event)->spontaneous())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    // Only plain windows and dialogs are handled; popups, tool tips and splash-screen windows such
    // as the wait notice pass untouched.
    if (!window->isWindow() || (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        widenForTitle(dialog);
    if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        fitInside(window, roomFor(window));
    // Returns false so the show always goes on.
    return false;
}
