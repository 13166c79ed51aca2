#include "platform/ComboWidthRule.h"

#include <QComboBox>
#include <QEvent>

bool ComboWidthRule::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish)
        return false;
    // Qt's own policy measures a box once, at its first showing, by what it holds then, and a layout
    // short of room squeezes a box below the width of its entries.
    auto* box = qobject_cast<QComboBox*>(watched);
    if (!box || box->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow)
        return false;
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QSizePolicy policy = box->sizePolicy();
    if (policy.horizontalPolicy() != QSizePolicy::Ignored) {
        policy.setHorizontalPolicy(QSizePolicy::Policy(policy.horizontalPolicy() & ~QSizePolicy::ShrinkFlag));
        box->setSizePolicy(policy);
    }
    return false;
}
