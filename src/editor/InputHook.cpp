#include "editor/InputHook.h"

#include "platform/ErrorHandling.h"

#include <QKeyEvent>
#include <QWidget>

InputHook::InputHook(QWidget* widget, QEvent::Type type, std::function<bool(QEvent*)> hook)
    : QObject(widget), m_type(type), m_hook(std::move(hook))
{
    widget->installEventFilter(this);
}

bool InputHook::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != m_type)
        return false;
    bool consumed = false;
    runGuarded([&] { consumed = m_hook(event); });
    return consumed;
}

void onEnter(QWidget* widget, std::function<void()> command, QEvent::Type type)
{
    new InputHook(widget, type, [command = std::move(command)](QEvent* event) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        command();
        return true;
    });
}
