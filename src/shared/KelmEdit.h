#pragma once
#include "data/Money.h"

#include <QLineEdit>

// The digit characters 0..9 only (not other scripts' digits).
inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number a box holds, exactly as typed (blanks around it ignored); 0 when it holds none.
Money boxMoney(const QLineEdit* box);

// Common ground of the numeric edit boxes: a single-line edit that filters every character that
// would enter it, reports each refused character through OnInputError, and never stays empty
// once the focus has left it.
//
// Typed characters are checked one at a time by acceptsChar(). Text that arrives in one piece
// (paste from the clipboard or the selection, a drop, an input-method commit) is checked as if
// it were typed character by character at the insertion point, and is refused whole when any
// character would be refused. Enter, Escape and Tab are never filtered, so that dialogs keep
// their default and cancel buttons and the focus chain; keys that type nothing (arrows, Home,
// Delete) keep their ordinary meaning. Any Ctrl combination that types a character is refused,
// so these boxes have no clipboard or select-all shortcuts.
class KelmEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit KelmEdit(QWidget* parent = nullptr);

    // Whether typing `text` over the selection [selectionStart, selectionStart + selectionLength)
    // of `current` would be accepted, each character checked against the text as it then stands.
    bool acceptsInsertion(const QString& text, QString current, int selectionStart, int selectionLength) const;

signals:
    // Once for every refused character (once for a refused pasted or dropped text), after it
    // has been dropped.
    void OnInputError(QWidget* edit);
    // The focus moved on to another control; the text is never empty by then.
    void OnExit(QWidget* edit);

protected:
    // Whether the character c may be typed into `text`; wholeSelected tells whether the selected
    // text equals the whole text (always so for an empty text). Backspace is checked before this.
    virtual bool acceptsChar(QChar c, const QString& text, bool wholeSelected) const = 0;
    // The text the box shows after losing the focus, given its current text.
    virtual QString fixedOnExit(const QString& text) const;

    // The rules of the decimal boxes: digits; a minus over the whole text, otherwise only when
    // negatives are allowed and the text holds none yet (where the caret stands plays no part);
    // one decimal point, "." whatever the locale, unless it replaces the whole text.
    static bool decimalCharAllowed(QChar c, const QString& text, bool wholeSelected, bool allowNegative)
    {
        if (isAsciiDigit(c))
            return true;
        if (c == u'-')
            return wholeSelected || (allowNegative && !text.contains(u'-'));
        if (c == u'.')
            return wholeSelected || !text.contains(u'.');
        return false;
    }

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void refuse();
    // Inserts text over the selection when acceptable, otherwise reports one input error.
    void insertChecked(const QString& text);
    void pasteChecked();
};
