#include "masterdata/PageControls.h"

#include "data/DbGrid.h"
#include "data/Field.h"
#include "data/Query.h"
#include "data/Statement.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"

#include <QAction>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>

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

QAction* addCommand(QToolBar* bar, const char* name, const QString& caption, const std::function<void()>& handler,
                    const QString& hint)
{
    QAction* action = bar->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    QObject::connect(action, &QAction::triggered, bar, guarded(handler));
    return action;
}

QAction* commandFor(int key, std::initializer_list<std::pair<int, QAction*>> commands)
{
    for (const auto& [letter, action] : commands)
        if (letter == key)
            return action;
    return nullptr;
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

void refuseLongName(Connection& connection, const QString& table, const QString& column, const QString& typed,
                    const QString& name)
{
    const int most = Statement::describeColumn(connection, table, column).charLength();
    if (characterCount(typed) > most)
        throw AppError(textTooLongText(name, most));
}

}
