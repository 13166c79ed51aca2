#pragma once
#include "platform/GridLayout.h"

#include <QList>
#include <QString>

class DbGrid;
class QEvent;
class QKeyEvent;
class QLabel;
class QWidget;

// Small builders and key tests that the pages of the Database window share.
namespace PageControls {

// A label beside the box it names; its & letter moves the focus to the box.
QLabel* labelFor(const QString& text, QWidget* buddy);
// A grid with its object name, the hint that names its function key, and its columns.
DbGrid* hintedGrid(QWidget* parent, const char* name, const QString& hint, const QList<GridColumn>& columns);
bool isEnter(int key);
bool isEnter(const QKeyEvent& event);
bool isRightPress(const QEvent* event);

}
