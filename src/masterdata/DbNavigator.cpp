#include "masterdata/DbNavigator.h"

#include "data/Query.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

#include <QAction>

namespace {

struct ButtonInfo {
    DbNavigator::Button button;
    const char* name;
    const char* text;
    const char* hint;
};

const ButtonInfo buttonInfo[] = {
    {DbNavigator::First, "First", "|<", "First record"},     {DbNavigator::Prior, "Prior", "<", "Prior record"},
    {DbNavigator::Next, "Next", ">", "Next record"},         {DbNavigator::Last, "Last", ">|", "Last record"},
    {DbNavigator::Insert, "Insert", "+", "Insert record"},   {DbNavigator::Delete, "Delete", "-", "Delete record"},
    {DbNavigator::Edit, "Edit", "Edit", "Edit record"},      {DbNavigator::Post, "Post", "Post", "Post edit"},
    {DbNavigator::Cancel, "Cancel", "Cancel", "Cancel edit"}, {DbNavigator::Refresh, "Refresh", "Refresh", "Refresh data"},
};

} // namespace

DbNavigator::DbNavigator(Buttons buttons, QWidget* parent) : QToolBar(parent)
{
    for (const ButtonInfo& info : buttonInfo) {
        if (!buttons.testFlag(info.button))
            continue;
        QAction* a = addAction(QString::fromLatin1(info.text));
        a->setObjectName(QString::fromLatin1(info.name));
        a->setToolTip(QString::fromLatin1(info.hint));
        const Button button = info.button;
        connect(a, &QAction::triggered, this, [this, button] { run(button); });
        m_actions.insert(button, a);
    }
    // Every button in sight: a layout short of room does not squeeze the last ones into a menu.
    setSizePolicy(QSizePolicy::Minimum, sizePolicy().verticalPolicy());
    updateButtons();
}

void DbNavigator::setQuery(Query* query)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_query = query;
    if (query) {
        m_connections << connect(query, &Query::stateChanged, this, &DbNavigator::updateButtons)
                      << connect(query, &Query::currentRowChanged, this, &DbNavigator::updateButtons)
                      << connect(query, &Query::rowsReset, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

QAction* DbNavigator::action(Button button) const
{
    return m_actions.value(button);
}

void DbNavigator::click(Button button)
{
    run(button);
}

void DbNavigator::run(Button button)
{
    runGuarded([&] {
        if (!m_query || !m_query->active())
            return;
        if (beforeAction)
            beforeAction(button);
        Query& q = *m_query;
        switch (button) {
        case First: q.first(); break;
        case Prior: q.prior(); break;
        case Next: q.next(); break;
        case Last: q.last(); break;
        case Insert: q.insert(); break;
        case Delete:
            if (q.isEmpty()
                || Dialogs::confirm(QString::fromLatin1(DeleteQuestion), Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok)
                       != Dialogs::Ok)
                return;
            q.deleteRecord();
            break;
        case Edit: q.edit(); break;
        case Post:
            if (q.editing())
                q.post();
            else if (q.updatesPending() && q.afterPost)
                q.afterPost(q);
            break;
        case Cancel:
            if (q.editing()) {
                q.cancel();
            } else {
                q.cancelUpdates();
                q.refresh();
            }
            break;
        case Refresh:
            q.close();
            q.open();
            break;
        default: break;
        }
        if (afterAction)
            afterAction(button);
    });
    updateButtons();
}

void DbNavigator::updateButtons()
{
    const bool open = m_query && m_query->active();
    const bool editing = open && m_query->editing();
    // A change kept after a refused save is still to be saved again or cancelled.
    const bool unsaved = editing || (open && m_query->updatesPending());
    const bool rows = open && !m_query->isEmpty();
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
        bool enabled = open;
        switch (it.key()) {
        case Post:
        case Cancel: enabled = unsaved; break;
        case Delete:
        case Edit: enabled = rows && !editing; break;
        default: break;
        }
        it.value()->setEnabled(enabled);
    }
}
