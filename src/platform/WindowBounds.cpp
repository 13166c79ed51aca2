#include "platform/WindowBounds.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    // The icon and three buttons are about a line high and wide each; their spacing and the
    // frame's edges take about three lines more.
    constexpr int ButtonsAndMargins = 7;
    return metrics.horizontalAdvance(window->windowTitle()) + ButtonsAndMargins * metrics.height();
}
