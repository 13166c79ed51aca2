#include "shared/KelmEdit.h"

#include "data/DisplayFormat.h"
#include "platform/InputError.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

KelmEdit::KelmEdit(QWidget* parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
}

bool KelmEdit::acceptsInsertion(const QString& text, QString current, int selectionStart, int selectionLength) const
{
    for (const QChar c : text) {
        const bool wholeSelected = selectionLength == current.size();
        if (!acceptsChar(c, current, wholeSelected))
            return false;
        current.replace(selectionStart, selectionLength, c);
        ++selectionStart;
        selectionLength = 0;
    }
    return true;
}

QString KelmEdit::fixedOnExit(const QString& text) const
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

void KelmEdit::refuse()
{
    emit OnInputError(this);
}

void KelmEdit::insertChecked(const QString& text)
{
    if (isReadOnly() || text.isEmpty())
        return;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (acceptsInsertion(text, this->text(), start, selectedText().size()))
        insert(text);
    else
        refuse();
}

void KelmEdit::pasteChecked()
{
    insertChecked(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void KelmEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }

    // Select-all as in every text box, so that what is typed next replaces the text.
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }

    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Keys that type nothing keep their ordinary meaning; Shift+Insert pastes, checked.
    if (typed.isEmpty() || event->key() == Qt::Key_Delete) {
        if (event->matches(QKeySequence::Paste))
            pasteChecked();
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    // Alt with a letter is a mnemonic for the dialog, never typed into the box.
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Backspace && !(modifiers & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A Ctrl combination types a control character, refused like any other.
    const bool controlCharacter = (modifiers & Qt::ControlModifier)
        || std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (controlCharacter || !acceptsInsertion(typed, text(), start, selectedText().size())) {
        event->accept();
        refuse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void KelmEdit::focusOutEvent(QFocusEvent* event)
{
    // A context menu takes the focus only for a moment; the user is still in the box.
    const bool leaving = event->reason() != Qt::PopupFocusReason;
    if (leaving) {
        const QString fixed = fixedOnExit(text());
        if (fixed != text())
            setText(fixed);
    }
    QLineEdit::focusOutEvent(event);
    // Switching to another application is not leaving the control.
    if (leaving && event->reason() != Qt::ActiveWindowFocusReason)
        emit OnExit(this);
}

// The box's own menu: the standard commands, with Paste checked like typing and without the
// Ctrl shortcuts, which these boxes refuse.
void KelmEdit::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !isReadOnly();
    const bool selection = hasSelectedText();
    auto add = [menu](const QString& text, bool enabled, auto&&... target) {
        QAction* action = menu->addAction(text, target...);
        action->setEnabled(enabled);
        return action;
    };
    add(tr("&Undo"), editable && isUndoAvailable(), this, &QLineEdit::undo);
    add(tr("&Redo"), editable && isRedoAvailable(), this, &QLineEdit::redo);
    menu->addSeparator();
    add(tr("Cu&t"), editable && selection, this, &QLineEdit::cut);
    add(tr("&Copy"), selection, this, &QLineEdit::copy);
    add(tr("&Paste"), editable && !QGuiApplication::clipboard()->text().isEmpty(), this, &KelmEdit::pasteChecked)
        ->setObjectName(QStringLiteral("edit-paste"));
    add(tr("Delete"), editable && selection, this, [this] { del(); });
    menu->addSeparator();
    add(tr("Select All"), !text().isEmpty(), this, &QLineEdit::selectAll);
    menu->popup(event->globalPos());
}

void KelmEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the X selection: checked like any other paste.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        if (rect().contains(event->position().toPoint())) {
            deselect();
            insertChecked(clipboard->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void KelmEdit::dropEvent(QDropEvent* event)
{
    const QString dropped = event->mimeData()->text();
    if (!dropped.isEmpty() && !isReadOnly()) {
        const int position = cursorPositionAt(event->position().toPoint());
        if (!acceptsInsertion(dropped, text(), position, 0)) {
            event->ignore();
            refuse();
            return;
        }
    }
    QLineEdit::dropEvent(event);
}

void KelmEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        int start = hasSelectedText() ? selectionStart() : cursorPosition();
        int length = selectedText().size();
        if (event->replacementLength() > 0) {
            start = cursorPosition() + event->replacementStart();
            length = event->replacementLength();
        }
        if (!acceptsInsertion(commit, text(), start, length)) {
            refuse();
            // Keep the composition the input method shows, but commit nothing.
            QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
            QLineEdit::inputMethodEvent(&withoutCommit);
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

QString KelmEdit::figureName() const
{
    if (!m_name.isEmpty())
        return m_name;
    const QString caption = captionOf(this);
    return caption.isEmpty() ? objectName() : caption;
}

void KelmEdit::showFigure(Money value, const QString& format)
{
    QString plain = format;
    plain.remove(u',');
    m_shownText = formatNumber(value, plain, QLocale::c());
    m_shownValue = value;
    m_shown = true;
    setText(m_shownText);
}

void KelmEdit::loadFigure(Money value, const QString& format)
{
    showFigure(value, format);
    m_loaded = value;
}

void KelmEdit::keepFigure()
{
    const FigureRange::Reading read = reading();
    if (!read.ok()) {
        m_loaded.reset();
        return;
    }
    m_shownText = text();
    m_shownValue = read.value;
    m_shown = true;
    m_loaded = read.value;
}

bool KelmEdit::changed() const
{
    const FigureRange::Reading read = reading();
    return !m_loaded || !read.ok() || read.value != *m_loaded;
}

std::optional<Money> KelmEdit::changedFigure() const
{
    return changed() ? std::optional<Money>(figure()) : std::nullopt;
}

FigureRange::Reading KelmEdit::reading() const
{
    if (m_shown && text() == m_shownText)
        return {FigureRange::Verdict::Ok, m_shownValue};
    return m_range.read(plainText());
}

Money KelmEdit::figure() const
{
    const FigureRange::Reading read = reading();
    if (!read.ok())
        throw InputError(const_cast<KelmEdit*>(this), m_range.refusal(figureName(), read, text()));
    return read.value;
}

std::optional<Money> KelmEdit::typedFigure() const
{
    const FigureRange::Reading read = reading();
    return read.ok() ? std::optional<Money>(read.value) : std::nullopt;
}
