#pragma once
#include <QObject>

// Turns every mouse-wheel turn, in every window, into an up- or down-arrow key press for the focused
// control (a wheel turned away from the user, or not at all, is the down arrow), so that grids and
// lists move their current row as the keyboard would.
class WheelToArrowKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
    static int keyForWheelDelta(int delta);
};
