#pragma once
#include "data/FigureRange.h"
#include "data/Money.h"

#include <QLineEdit>
#include <optional>

// The digit characters 0..9 only (not other scripts' digits).
inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Common ground of the numeric edit boxes: a single-line edit that filters every character that
// would enter it, reports each refused character through OnInputError, and never stays empty
// once the focus has left it.
//
// Typed characters are checked one at a time by acceptsChar(). Text that arrives in one piece
// (paste from the clipboard or the selection, a drop, an input-method commit) is checked as if
// it were typed character by character at the insertion point, and is refused whole when any
// character would be refused. Enter, Escape and Tab are never filtered, so that dialogs keep
// their default and cancel buttons and the focus chain; keys that type nothing (arrows, Home,
// Delete) keep their ordinary meaning, and Ctrl+A selects the whole text as in every text box,
// so that typing replaces it. Any other Ctrl combination that types a character is refused, so
// these boxes have no clipboard shortcuts.
//
// The box knows the range of the column its figure is stored in and the name its messages give
// it. Its figure is read by one rule: a text that is no number, or a number the column cannot
// hold, is an InputError naming the box and its largest value (the window's handler shows it and
// returns the focus to the box with its text selected), never 0 or another value.
class KelmEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit KelmEdit(QWidget* parent = nullptr);

    // The column's range (money's by default; an INTEGER's for whole numbers).
    const FigureRange& figureRange() const { return m_range; }
    void setFigureRange(const FigureRange& range) { m_range = range; }
    // The box's name in messages: by default the caption of the label that leads to it.
    QString figureName() const;
    void setFigureName(const QString& name) { m_name = name; }

    // Shows value in a display format of the grids (its grouping left out, which the boxes do not
    // type); while the text stays as shown, the box's figure is value itself, not the rounded text.
    void showFigure(Money value, const QString& format = {});
    // Shows a stored value as showFigure() does, and keeps it as what the box was loaded with: a
    // window writes the box's figure only when it is other than that, so that a box the user left
    // alone never writes back a figure worked out from its display.
    void loadFigure(Money value, const QString& format = {});
    // The figure now in the box is taken as the loaded one (once it is stored), its text kept; a text
    // that is no figure leaves the box loaded with nothing.
    void keepFigure();
    // Whether the box's figure is other than the one it was loaded with (a text that is no number
    // counts as a change, and so does every figure of a box that was never loaded).
    bool changed() const;
    // The figure, for writing, when it changed (an InputError when the text is no number within the
    // range); nothing while it is the loaded one.
    std::optional<Money> changedFigure() const;
    // What the text makes of the figure.
    FigureRange::Reading reading() const;
    // The figure, for writing: an InputError when the text is no number within the range.
    Money figure() const;
    // The figure while typing: nothing when the text is no number within the range (yet).
    std::optional<Money> typedFigure() const;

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
    // The text as a plain number (the money box takes its grouping out).
    virtual QString plainText() const { return text(); }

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

    FigureRange m_range = FigureRange::money();
    QString m_name;
    // The text showFigure() put in, and the exact value it stands for.
    QString m_shownText;
    Money m_shownValue;
    bool m_shown = false;
    std::optional<Money> m_loaded;
};
