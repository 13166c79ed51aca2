#include "platform/WheelToArrowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

int WheelToArrowKeys::keyForWheelDelta(int delta)
{
    return delta > 0 ? Qt::Key_Up : Qt::Key_Down;
}

bool WheelToArrowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    QObject* target = QApplication::focusWidget();
    if (!target)
        target = watched;
    const int key = keyForWheelDelta(delta.y() != 0 ? delta.y() : delta.x());
    // The press alone: a notch is no keystroke, so what windows do when a key is let go (search,
    // open, close) does not happen once per notch.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    return true;
}
