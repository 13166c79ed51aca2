#pragma once
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QKeyEvent;

// The one rule for the keys of a window (an estimate window, the Database window, a dialog): the
// window gives only its table of keys.
//
// - A table command acts on the release of a key whose press the window itself saw, so the closing
//   Enter or Alt+letter of a dialog never acts again in the window below it. A press counts as seen
//   even when a menu shortcut took it: a shortcut that does nothing in the current state leaves the
//   key to the table, and one that acts ends where the table puts it as well.
// - Alt with a letter counts while Alt is held when the letter is released. A letter the table
//   gives a command is taken at the press (no control, label or menu sees it); one it gives none
//   may be taken otherwise (`altOther`, e.g. a tab caption's letter); any other Alt+letter types
//   nothing into a control.
//
// The filter watches the window and every control in it, controls made later included; other
// windows (dialogs) keep their own keys. Commands run through runGuarded: an error is shown and
// the window goes on.
class KeyTable : public QObject {
    Q_OBJECT
public:
    explicit KeyTable(QWidget* window);

    // Alt with a letter, Alt the only modifier held: the letter (Qt::Key_A..Qt::Key_Z); 0 otherwise.
    static int altLetter(const QKeyEvent* event);

    // The command Alt with this letter gives now; empty when none.
    std::function<std::function<void()>(int letter)> altCommand;
    // Alt with a letter that is no command: true when the window took it some other way.
    std::function<bool(int letter)> altOther;
    // Any other key released whose press the window saw.
    std::function<void(QKeyEvent* event)> released;

    // A table command that would lose data at once (a delete), for a key that is easily pressed on
    // the way to something else: it asks first, Yes or No with No the default, and runs only on
    // Yes. The question is made as the key acts; an empty one (nothing to lose) runs the command
    // without asking.
    static std::function<void()> askingFirst(std::function<QString()> question, std::function<void()> command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    std::function<void()> commandOf(const QKeyEvent* event) const;

    QWidget* m_window;
    int m_takenAltKey = 0;   // the Alt letter taken at its press: the press reaches no control
    QSet<int> m_pressedKeys;   // the keys pressed in the window and not yet released
};

// Reloading data never moves the focus: for the life of the object, the control that had the
// focus keeps it (Qt moves the focus on when a control hides for a moment during a reload); it
// is given back only while it can still take it.
class KeptFocus {
public:
    KeptFocus();
    ~KeptFocus();
    KeptFocus(const KeptFocus&) = delete;
    KeptFocus& operator=(const KeptFocus&) = delete;

private:
    QPointer<QWidget> m_focus;
};

// The box of a window that the user leaves for another window of the program (another child
// window of the main window): the window keeps the box that had the focus last, the box's exit
// step runs as the window is left (its focus-out, which a dialog in between may have taken with
// it: the window is then left while it is not the active one), and the box gets the focus back
// when the window is activated again.
class KeptWindowFocus : public QObject {
    Q_OBJECT
public:
    explicit KeptWindowFocus(QWidget* window);

    // Another window has become the active one.
    void left();
    // The window is being activated, before the focus goes to its first control.
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* box);

    QWidget* m_window;
    QPointer<QWidget> m_box;
    bool m_exitPending = false;   // the box has had the focus since it was last left
};
