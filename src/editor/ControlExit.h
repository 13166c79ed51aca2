#pragma once
#include <QList>
#include <functional>

class QWidget;

// Runs `handler` when the focus leaves `controls` (one box, or the buttons of one group) for another
// control of the same window: the check a box makes on being left. The window closing, a message box
// taking the focus or the focus being taken away for a command does not run it.
void onControlExit(const QList<QWidget*>& controls, std::function<void()> handler);
