#pragma once
#include <QPointer>
#include <QToolBar>

#include <functional>

#include "data/Query.h"
class QAction;

// The row buttons of a list: first, prior, next, last, insert, delete, edit, post, cancel and
// refresh, each shown when asked for. A button's action runs through beforeAction (which may stop
// it by throwing Abort) and is followed by afterAction; errors are shown and end the action.
// Post and cancel also stand for a change that a refused save kept (cached, not yet written): post
// saves it again (the list's afterPost), cancel drops it and reads the list again, so that it shows
// what is stored.
class DbNavigator : public QToolBar {
    Q_OBJECT
public:
    enum Button { First = 0x1, Prior = 0x2, Next = 0x4, Last = 0x8, Insert = 0x10, Delete = 0x20, Edit = 0x40,
                  Post = 0x80, Cancel = 0x100, Refresh = 0x200, All = 0x3ff };
    Q_DECLARE_FLAGS(Buttons, Button)

    DbNavigator(Buttons buttons, QWidget* parent = nullptr);

    void setQuery(Query* query);
    Query* query() const { return m_query; }
    QAction* action(Button button) const;
    // Runs the button's action as a click does.
    void click(Button button);

    std::function<void(Button)> beforeAction;
    std::function<void(Button)> afterAction;

    static constexpr const char* DeleteQuestion = "Delete record?";

private:
    void run(Button button);
    void updateButtons();

    QPointer<Query> m_query;
    QList<QMetaObject::Connection> m_connections;
    QMap<int, QAction*> m_actions;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(DbNavigator::Buttons)
