#include "editor/ControlExit.h"

#include "platform/ErrorHandling.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

void onControlExit(const QList<QWidget*>& controls, std::function<void()> handler)
{
    QList<QPointer<QWidget>> watched;
    for (QWidget* control : controls)
        watched << control;
    QObject::connect(qApp, &QApplication::focusChanged, controls.first(),
                     [watched, handler = std::move(handler)](QWidget* old, QWidget* now) {
                         if (!old || !now || !watched.contains(old) || watched.contains(now) ||
                             now->window() != old->window())
                             return;
                         runGuarded(handler);
                     });
}
