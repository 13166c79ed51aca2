#pragma once
#include "platform/GridLayout.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class Connection;
class DbGrid;
class QEvent;
class QKeyEvent;
class QAction;
class QLabel;
class QToolBar;
class QWidget;

// Small builders and key tests that the pages of the Database window share.
namespace PageControls {

// A label beside the box it names; its & letter moves the focus to the box.
QLabel* labelFor(const QString& text, QWidget* buddy);
// A grid with its object name, the hint that names its function key, and its columns.
DbGrid* hintedGrid(QWidget* parent, const char* name, const QString& hint, const QList<GridColumn>& columns);
// A command at the end of the tool bar: its object name, caption and hint, running the handler
// through the guarded error display.
QAction* addCommand(QToolBar* bar, const char* name, const QString& caption, const std::function<void()>& handler,
                    const QString& hint = {});
// The command a page's key table lists for Alt with this letter; null for an unlisted letter.
QAction* commandFor(int key, std::initializer_list<std::pair<int, QAction*>> commands);
bool isEnter(int key);
bool isEnter(const QKeyEvent& event);
bool isRightPress(const QEvent* event);
// A name asked for in an input box, for the text column `column` of `table`: one longer than the
// column holds is refused in words naming it as the box asks for it (`name`, "assembly name").
void refuseLongName(Connection& connection, const QString& table, const QString& column, const QString& typed,
                    const QString& name);

}
