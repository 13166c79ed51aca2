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
// headers. It hides itself when the focus leaves it for another control (not when the window loses
// the focus or a popup opens); `filter`, when given, also watches its events (its keys).
DbGrid* createPickList(QWidget* parent, const QString& name, QObject* filter = nullptr);
// Shows the NAME of the address book's rows in the pick list.
void bindPickList(DbGrid* list, Query& rows);
// Hides a showing pick list; otherwise reads its rows again, shows it and gives it the focus.
void togglePickList(DbGrid* list, Query& rows);
