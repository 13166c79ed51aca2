/*
 * Lets the base class fill in the style option first, then replaces only its background brush.
 */
#include "register/RegisterWidgets.h"

void NumberColumnDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->backgroundBrush = option->palette.toolTipBase();
}
