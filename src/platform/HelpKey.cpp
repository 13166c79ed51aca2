#include "platform/HelpKey.h"

#include "platform/Desktop.h"

#include <QKeyEvent>
#include <QWidget>

namespace {
const char* const ContextProperty = "helpContext";
}

HelpKey::HelpKey(const QString& program, QObject* parent) : QObject(parent), m_program(program) {}

void HelpKey::setHelpContext(QWidget* widget, int context)
{
    widget->setProperty(ContextProperty, context);
}

int HelpKey::helpContext(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (const int context = widget->property(ContextProperty).toInt(); context > 0)
            return context;
    return 0;
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    // Key events go to what has the focus (an open menu, else the focused control) and then on to
    // the widgets around it: the first one that comes here is the focused one.
    const auto* focused = qobject_cast<const QWidget*>(watched);
    const int context = helpContext(focused);
    if (context <= 0)
        return false;
    showHelpContext(m_program, context);
    return true;
}
