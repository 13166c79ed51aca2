#pragma once
#include <QStyledItemDelegate>

class QComboBox;
class Query;

// Small pieces that the register's windows share.

// The number column of an estimate grid stands out in the tool-tip colour.
class NumberColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A drop-down pick list of the NAME of every row of an address book's list: filled again whenever
// the list is reopened or closed (closed: empty), with no entry chosen (index -1).
void bindPickList(QComboBox* box, Query& list);
