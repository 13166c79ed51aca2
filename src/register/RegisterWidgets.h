#pragma once
#include <QStyledItemDelegate>

// Small pieces that the register's windows share.

// The number column of an estimate grid stands out in the tool-tip colour.
class NumberColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
