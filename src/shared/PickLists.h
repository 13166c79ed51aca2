#pragma once

class DbGrid;
class QComboBox;
class QObject;
class QString;
class QWidget;
class Query;

// The pick lists over an address book's list that the register's dialogs and the estimate header
// dialogs share.

// A drop-down pick list of the NAME of every row of an address book's list: filled again whenever
// the list is reopened or closed (closed: empty), with no entry chosen (index -1).
void bindPickList(QComboBox* box, Query& list);

// The hidden pick list of an address book beside a name box: read only, whole rows, one choice, no
// headers; `filter` watches its keys and focus (leaving the list hides it).
DbGrid* createPickList(QWidget* parent, const QString& name, QObject* filter);
// Hides a showing pick list; otherwise reads its rows again, shows it and gives it the focus.
void togglePickList(DbGrid* list, Query& rows);
