#include "platform/InputError.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

void InputError::returnToControl() const
{
    QWidget* control = m_control;
    if (!control || !control->isEnabled())
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        spin->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

QString captionOf(const QWidget* control)
{
    if (!control)
        return {};
    // A name given to the control itself (a box in a grid of boxes under one heading) comes first.
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    for (const QLabel* label : control->window()->findChildren<QLabel*>()) {
        if (label->buddy() != control)
            continue;
        QString text = label->text();
        // "&&" is a literal ampersand, a single "&" marks the letter.
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(u'\x01', u'&');
        // Colons join a caption to its box (": Qty" beside "Group: Name", "Time:"): not its name.
        const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("[^:\\s]")));
        const qsizetype last = text.lastIndexOf(QRegularExpression(QStringLiteral("[^:\\s]")));
        return first < 0 ? QString() : text.mid(first, last - first + 1);
    }
    return {};
}
