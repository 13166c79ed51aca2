/*
 * Builds name pick lists over a query's rows. A combo box is refilled from the NAME column each
 * time the query resets its rows. A hidden, read-only grid is shown by togglePickList after its
 * query is read again. An event filter hides the grid when the focus moves elsewhere.
 */
#include "shared/PickLists.h"

#include "data/DbGrid.h"
#include "data/Query.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QSignalBlocker>

void bindPickList(QComboBox* box, Query& list)
{
    const auto fill = [box, &list] {
        // Blocking stops clear and addItem from sending index-change signals to the box's
        // listeners during the refill.
        const QSignalBlocker blocker(box);
        box->clear();
        if (list.active()) {
            // The column is found by name on every fill, so a reopened query with a different
            // column order still supplies NAME.
            const int name = static_cast<int>(list.fieldNames().indexOf(QStringLiteral("NAME")));
            for (int row = 0; row < list.recordCount(); ++row)
                box->addItem(list.value(row, name).toString());
        }
        // No entry is chosen after a refill, even when the box had one before.
        box->setCurrentIndex(-1);
    };
    // The box is the context object, so the connection ends when either the box or the query is
    // destroyed.
    QObject::connect(&list, &Query::rowsReset, box, fill);
    fill();
}

namespace {

class HideWhenLeft : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Losing the focus to another window or to a popup keeps the list shown. Any other
            // loss, such as Tab or a click on another control, hides it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                static_cast<QWidget*>(watched)->hide();
        }
        // Returning false lets the grid still receive the focus-out event.
        return false;
    }
};

} // namespace

DbGrid* createPickList(QWidget* parent, const QString& name, QObject* filter)
{
    auto* list = new DbGrid(parent);
    list->setObjectName(name);
    list->setReadOnly(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->horizontalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->hide();
    // The filter is parented to the grid, so it is deleted with it. Qt runs filters installed
    // later first, so the optional filter below sees events before this one.
    list->installEventFilter(new HideWhenLeft(list));
    if (filter)
        list->installEventFilter(filter);
    return list;
}

void bindPickList(DbGrid* list, Query& rows)
{
    list->setQuery(&rows);
    list->setColumns({GridColumn{QStringLiteral("NAME"), 200, QStringLiteral("Name")}});
}

void togglePickList(DbGrid* list, Query& rows)
{
    if (list->isVisible()) {
        list->hide();
        return;
    }
    // Closing before opening makes the query read its rows again even when it was already open.
    rows.close();
    rows.open();
    list->show();
    list->setFocus();
}
