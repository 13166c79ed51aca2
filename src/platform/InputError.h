#pragma once
#include "platform/Errors.h"

#include <QPointer>
#include <QWidget>

// A refused entry in one control. Once its message is shown (by the handler's error display), the
// control takes the focus with its whole text selected, so that the user can put it right and
// typing replaces what was refused; the window stays as it was.
class InputError : public AppError {
public:
    InputError(QWidget* control, const QString& message) : AppError(message), m_control(control) {}

    QWidget* control() const { return m_control; }
    // The control given the focus with its text selected, when it is still there.
    void returnToControl() const;

private:
    QPointer<QWidget> m_control;
};

// The caption a control is known by in messages: its accessible name when it has one, else the
// text of the label whose letter leads to it, without the letter's mark and the colons that join it
// to the box; empty when it has neither.
QString captionOf(const QWidget* control);
