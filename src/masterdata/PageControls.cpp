#include "masterdata/PageControls.h"

#include "data/DbGrid.h"
#include "data/Query.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace PageControls {

QLabel* labelFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

DbGrid* hintedGrid(QWidget* parent, const char* name, const QString& hint, const QList<GridColumn>& columns)
{
    auto* grid = new DbGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setToolTip(hint);
    grid->setColumns(columns);
    return grid;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isEnter(const QKeyEvent& event)
{
    return isEnter(event.key());
}

bool isRightPress(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonPress
        && static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

}
