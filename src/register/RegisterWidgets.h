#pragma once
#include <QStyledItemDelegate>

class DbGrid;
class QComboBox;
class QObject;
class QWidget;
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

// The hidden pick list of an address book beside a name box: read only, whole rows, one choice, no
// headers; `filter` watches its keys and focus (leaving the list hides it).
DbGrid* createPickList(QWidget* parent, const QString& name, QObject* filter);
// Hides a showing pick list; otherwise reads its rows again, shows it and gives it the focus.
void togglePickList(DbGrid* list, Query& rows);
