#include "platform/KeyTable.h"

#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QKeyEvent>

KeyTable::KeyTable(QWidget* window) : QObject(window), m_window(window)
{
    watch(window);
}

void KeyTable::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (!child->isWindow())
            child->installEventFilter(this);
}

int KeyTable::altLetter(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    return held == Qt::AltModifier && key >= Qt::Key_A && key <= Qt::Key_Z ? key : 0;
}

std::function<void()> KeyTable::askingFirst(std::function<QString()> question, std::function<void()> command)
{
    return [question = std::move(question), command = std::move(command)] {
        const QString text = question();
        if (text.isEmpty() || Dialogs::confirm(text, Dialogs::Yes | Dialogs::No, Dialogs::No) == Dialogs::Yes)
            command();
    };
}

std::function<void()> KeyTable::commandOf(const QKeyEvent* event) const
{
    const int letter = altLetter(event);
    return letter != 0 && altCommand ? altCommand(letter) : std::function<void()>();
}

bool KeyTable::eventFilter(QObject* watched, QEvent* event)
{
    // Once per key: for the control that has the focus, not again for its parents.
    const bool focused = watched == m_window->window()->focusWidget();
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        if (!focused)
            break;
        // The press is seen here, before any shortcut: one that takes it still leaves the
        // release to the table.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            m_pressedKeys.insert(key->key());
        const int letter = altLetter(key);
        if (letter != 0 && (commandOf(key) || (altOther && altOther(letter)))) {
            // Taken here, the letter reaches no other mnemonic and no menu: it never acts twice,
            // and is never lost between two that share the letter.
            m_takenAltKey = letter;
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (focused && !key->isAutoRepeat())
            m_pressedKeys.insert(key->key());
        if (m_takenAltKey != 0 && key->key() == std::exchange(m_takenAltKey, 0))
            return true;
        // An Alt+letter that reached a control is no command: it types nothing.
        if (focused && altLetter(key) != 0)
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        // Only the release of a key pressed here: the release of a key that a dialog acted on as it
        // closed (Alt+A of its Add, Enter of its OK) reaches this window as well. Keys overlap as
        // people type (the last letter or Shift let go after the next key went down): each release
        // answers its own press.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!focused || key->isAutoRepeat() || !m_pressedKeys.remove(key->key()))
            break;
        runGuarded([this, key] {
            if (const std::function<void()> command = commandOf(key))
                command();
            else if (released)
                released(key);
        });
        break;
    }
    case QEvent::WindowDeactivate:
        // A key pressed before another window came to the front is not this window's any more.
        m_pressedKeys.clear();
        break;
    case QEvent::ChildPolished:
        // Controls made later, such as a grid's cell editor, pass their keys by the table too.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()); child && !child->isWindow())
            watch(child);
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

KeptFocus::KeptFocus() : m_focus(QApplication::focusWidget()) {}

KeptFocus::~KeptFocus()
{
    if (m_focus && QApplication::focusWidget() != m_focus && m_focus->isVisible() && m_focus->isEnabled())
        m_focus->setFocus(Qt::OtherFocusReason);
}

KeptWindowFocus::KeptWindowFocus(QWidget* window) : QObject(window), m_window(window)
{
    // Only a box the user can see: as a window is hidden for a moment (made normal from maximised
    // when another one comes up), Qt hands the focus on to the next control, which is not the user's.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != m_box && now->isVisible() && m_window->isAncestorOf(now))
            follow(now);
    });
}

void KeptWindowFocus::follow(QWidget* box)
{
    if (m_box)
        m_box->removeEventFilter(this);
    m_box = box;
    m_exitPending = true;
    box->installEventFilter(this);
}

bool KeptWindowFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::FocusIn) {
            m_exitPending = true;
        } else if (event->type() == QEvent::FocusOut) {
            // A box left for a dialog or a menu is still the user's: its exit step is to come.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            m_exitPending = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeptWindowFocus::left()
{
    if (!m_box || !m_exitPending)
        return;
    if (m_box->hasFocus()) {
        m_box->clearFocus();
        return;
    }
    // The focus went from a dialog straight to the other window: the box is told it was left.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(m_box, &out);
}

void KeptWindowFocus::activated()
{
    if (m_box && m_box->isVisible() && m_box->isEnabled() && QApplication::focusWidget() != m_box)
        m_box->setFocus(Qt::OtherFocusReason);
}
