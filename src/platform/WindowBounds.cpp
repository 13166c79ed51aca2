#include "platform/WindowBounds.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

Bounds clampToWorkArea(const Bounds& b, const QRect& workArea, const QSize& defaultSize)
{
    const Bounds area = Bounds::fromGeometry(workArea);
    Bounds c{qMax(area.left, b.left), qMax(area.top, b.top), qMin(area.right, b.right), qMin(area.bottom, b.bottom)};
    if (c.right > c.left && c.bottom > c.top)
        return c;
    const QSize size = defaultSize.boundedTo(workArea.size());
    const QRect centred(workArea.x() + (workArea.width() - size.width()) / 2,
                        workArea.y() + (workArea.height() - size.height()) / 2, size.width(), size.height());
    return Bounds::fromGeometry(centred);
}

QRect primaryWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect clientWorkArea(const QWidget* window)
{
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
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
    return metrics.horizontalAdvance(window->windowTitle()) + ButtonsAndMargins * metrics.height();
}

bool TitleBarRule::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    const int needed = titleBarWidth(dialog);
    if (dialog->width() >= needed)
        return false;
    // An explicit minimum, which the dialog's layout keeps; a dialog of fixed size grows with it.
    dialog->setMinimumWidth(needed);
    dialog->setMaximumWidth(std::max(dialog->maximumWidth(), needed));
    dialog->resize(needed, dialog->height());
    return false;
}
