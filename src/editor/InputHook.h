#pragma once
#include <QEvent>
#include <QObject>
#include <functional>

class QWidget;

// A key or mouse hook on one control: `hook` sees every event of `type` and returns true to consume
// it. An error in the hook is shown and the event is passed on.
class InputHook : public QObject {
public:
    InputHook(QWidget* widget, QEvent::Type type, std::function<bool(QEvent*)> hook);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type m_type;
    std::function<bool(QEvent*)> m_hook;
};

// Enter (or Return) on the control runs `command` and goes no further; `type` is the key event it
// acts on, the press unless the control acts on the release.
void onEnter(QWidget* widget, std::function<void()> command, QEvent::Type type = QEvent::KeyPress);
