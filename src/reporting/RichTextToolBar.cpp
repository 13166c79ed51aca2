/*
 * Provides a formatting tool bar that edits whichever QTextEdit is attached with setEditor. Button
 * clicks build a partial QTextCharFormat and merge it into the editor's selection, or into the
 * format for text typed next. Changes of cursor, selection or character format call
 * SelectionChange, which sets every button and box to match the text under the caret. While it
 * does so, m_updating is set, and every formatting handler returns at once, because setChecked and
 * setValue emit the same signals a user does. A null or destroyed editor makes each command do
 * nothing.
 */
#include "reporting/RichTextToolBar.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <cmath>

namespace {

// A tool-bar hint "short|long": the short part as the tip, the long part on the status line.
void setHint(QWidget* w, const QString& hint)
{
    // Example: "Cut|Cut the selection to the clipboard" gives the tip "Cut" and the status text
    // after the bar; a hint without a bar, such as "Bold", is used for both.
    const qsizetype bar = hint.indexOf(u'|');
    w->setToolTip(bar < 0 ? hint : hint.left(bar));
    w->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}

RichTextToolBar::RichTextToolBar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("StandardToolBar"));
    // A toggle button is checkable, so its toggled(bool) signal carries the pressed state to the
    // Bold, Italic, Underline, alignment and Bullets handlers.
    auto button = [this](const char* name, const QString& text, const QString& hint, bool toggle) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        b->setCheckable(toggle);
        b->setFocusPolicy(Qt::NoFocus);   // the caret stays in the text
        setHint(b, hint);
        addWidget(b);
        return b;
    };
    CutButton = button("CutButton", tr("Cut"), tr("Cut|Cut the selection to the clipboard"), false);
    CopyButton = button("CopyButton", tr("Copy"), tr("Copy|Copy the selection to the clipboard"), false);
    PasteButton = button("PasteButton", tr("Paste"), tr("Paste|Paste from the clipboard"), false);
    UndoButton = button("UndoButton", tr("Undo"), tr("Undo|Undo the last change"), false);
    addSeparator();

    FontName = new QComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);   // a font this machine lacks still shows its name
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->setMaxVisibleItems(10);
    FontName->setMinimumContentsLength(14);
    setHint(FontName, QStringLiteral("Font Name|Select font name"));
    addWidget(FontName);
    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // The spin box holds whole points from 1 to 1638, and SelectionChange rounds the editor's size
    // into this box.
    FontSize->setRange(1, 1638);
    setHint(FontSize, QStringLiteral("Font Size|Select font size"));
    addWidget(FontSize);
    addSeparator();

    BoldButton = button("BoldButton", tr("B"), tr("Bold"), true);
    ItalicButton = button("ItalicButton", tr("I"), tr("Italic"), true);
    UnderlineButton = button("UnderlineButton", tr("U"), tr("Underline"), true);
    addSeparator();
    LeftAlign = button("LeftAlign", tr("Left"), tr("Align Left"), true);
    CenterAlign = button("CenterAlign", tr("Centre"), tr("Centre"), true);
    RightAlign = button("RightAlign", tr("Right"), tr("Align Right"), true);
    // The group ids are the AlignTag values that AlignButtonClick indexes its table by; the group
    // is exclusive, so one press releases the others.
    m_alignGroup = new QButtonGroup(this);
    m_alignGroup->addButton(LeftAlign, AlignLeftTag);
    m_alignGroup->addButton(CenterAlign, AlignCentreTag);
    m_alignGroup->addButton(RightAlign, AlignRightTag);
    addSeparator();
    BulletsButton = button("BulletsButton", tr("Bullets"), QStringLiteral("Bullets|Enter bullet mode"), true);
    ToolButton25 = button("ToolButton25", tr("Colour"), tr("Colour|Text colour"), false);
    SpeedButton1 = button("SpeedButton1", tr("Help"), tr("Help"), false);

    // Each edit command checks m_editor, which the QPointer sets to null when the editor is
    // destroyed.
    connect(CutButton, &QToolButton::clicked, this, [this] { if (m_editor) m_editor->cut(); });
    connect(CopyButton, &QToolButton::clicked, this, [this] { if (m_editor) m_editor->copy(); });
    connect(PasteButton, &QToolButton::clicked, this, [this] { if (m_editor) m_editor->paste(); });
    connect(UndoButton, &QToolButton::clicked, this, [this] { if (m_editor) m_editor->undo(); });
    // textActivated fires only on a user's choice, so setEditText in SelectionChange and
    // GetFontNames applies no font by itself.
    connect(FontName, &QComboBox::textActivated, this, &RichTextToolBar::FontNameChange);
    // valueChanged also fires on SelectionChange's setValue, which is why FontSizeChange checks
    // m_updating.
    connect(FontSize, &QSpinBox::valueChanged, this, &RichTextToolBar::FontSizeChange);
    connect(BoldButton, &QToolButton::toggled, this, &RichTextToolBar::BoldButtonClick);
    connect(ItalicButton, &QToolButton::toggled, this, &RichTextToolBar::ItalicButtonClick);
    connect(UnderlineButton, &QToolButton::toggled, this, &RichTextToolBar::UnderlineButtonClick);
    connect(m_alignGroup, &QButtonGroup::idClicked, this, &RichTextToolBar::AlignButtonClick);
    connect(BulletsButton, &QToolButton::toggled, this, &RichTextToolBar::BulletsButtonClick);
    connect(ToolButton25, &QToolButton::clicked, this, &RichTextToolBar::ToolButton25Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &RichTextToolBar::SpeedButton1Click);
}

void RichTextToolBar::setEditor(QTextEdit* editor)
{
    // The old editor's connections are dropped first, so a detached editor no longer drives the
    // buttons.
    for (const auto& c : m_editorConnections)
        disconnect(c);
    m_editorConnections.clear();
    m_editor = editor;
    if (!editor)
        return;
    m_editorConnections << connect(editor, &QTextEdit::cursorPositionChanged, this, &RichTextToolBar::SelectionChange)
                        << connect(editor, &QTextEdit::currentCharFormatChanged, this, &RichTextToolBar::SelectionChange)
                        << connect(editor, &QTextEdit::selectionChanged, this, &RichTextToolBar::SelectionChange);
    // The buttons are brought in line with the new editor right away, without waiting for its
    // first signal.
    SelectionChange();
}

QTextCharFormat RichTextToolBar::CurrText() const
{
    return m_editor ? m_editor->currentCharFormat() : QTextCharFormat();
}

void RichTextToolBar::mergeCurrText(const QTextCharFormat& format)
{
    // With a selection the editor formats it; without one it keeps the format for what is typed next.
    if (m_editor)
        m_editor->mergeCurrentCharFormat(format);
}

void RichTextToolBar::GetFontNames()
{
    // Sorting ignores case, so "arial" and "Arial Black" sit next to "Courier" in alphabetical
    // order.
    QStringList names = QFontDatabase::families();
    names.sort(Qt::CaseInsensitive);
    // The rollback restores m_updating on every exit, including when an exception is thrown.
    const QScopedValueRollback updating(m_updating, true);
    // clear() empties the edit text, so the name that was shown is saved and put back after the
    // list is refilled.
    const QString shown = FontName->currentText();
    FontName->clear();
    FontName->addItems(names);
    FontName->setEditText(shown);
}

// The font of the selection, with what its format leaves unset taken from the document.
QFont RichTextToolBar::currentFont() const
{
    // This needs a non-null m_editor. resolve fills in whatever the format leaves unset, such as a
    // size, from the document's default font.
    return CurrText().font().resolve(m_editor->document()->defaultFont());
}

void RichTextToolBar::SelectionChange()
{
    if (!m_editor)
        return;
    const QScopedValueRollback updating(m_updating, true);
    const QFont font = currentFont();
    BoldButton->setChecked(font.bold());
    ItalicButton->setChecked(font.italic());
    UnderlineButton->setChecked(font.underline());
    BulletsButton->setChecked(m_editor->textCursor().currentList() != nullptr);
    // pointSizeF is not positive when the font is sized in pixels: 16 px at a logical DPI of 96
    // gives 16 × 72 / 96 = 12 points.
    double points = font.pointSizeF();
    if (points <= 0)
        points = font.pixelSize() * 72.0 / m_editor->logicalDpiY();
    // std::lround rounds halves away from zero, so 10.5 points shows as 11.
    FontSize->setValue(static_cast<int>(std::lround(points)));
    FontName->setEditText(font.family());
    const Qt::Alignment align = m_editor->alignment();
    // Justified text presses none of the three.
    QAbstractButton* pressed = (align & Qt::AlignHCenter) ? CenterAlign
                               : (align & Qt::AlignJustify) ? nullptr
                               : (align & Qt::AlignRight)   ? RightAlign
                                                            : LeftAlign;
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while all three are set, allowing all three to be released for justified text.
    m_alignGroup->setExclusive(false);
    for (QAbstractButton* b : m_alignGroup->buttons())
        b->setChecked(b == pressed);
    m_alignGroup->setExclusive(true);
}

void RichTextToolBar::FontNameChange(const QString& name)
{
    // An empty name typed into the box is ignored rather than clearing the family.
    if (m_updating || name.isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeCurrText(f);
}

void RichTextToolBar::FontSizeChange(int points)
{
    if (m_updating)
        return;
    QTextCharFormat f;
    // Only the point size is set in the format, so merging it changes the size and leaves family,
    // weight and colour as they were.
    f.setFontPointSize(points);
    mergeCurrText(f);
}

void RichTextToolBar::BoldButtonClick(bool down)
{
    if (m_updating)
        return;
    QTextCharFormat f;
    // Releasing Bold sets Normal weight explicitly; an empty format would merge as no change.
    f.setFontWeight(down ? QFont::Bold : QFont::Normal);
    mergeCurrText(f);
}

void RichTextToolBar::ItalicButtonClick(bool down)
{
    if (m_updating)
        return;
    QTextCharFormat f;
    f.setFontItalic(down);
    mergeCurrText(f);
}

void RichTextToolBar::UnderlineButtonClick(bool down)
{
    if (m_updating)
        return;
    QTextCharFormat f;
    f.setFontUnderline(down);
    mergeCurrText(f);
}

void RichTextToolBar::AlignButtonClick(int tag)
{
    if (m_updating || !m_editor)
        return;
    // The table is indexed by AlignTag: 0 Left, 1 Right, 2 Centre; any other id is ignored.
    static const Qt::Alignment byTag[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    if (tag >= 0 && tag < 3)
        m_editor->setAlignment(byTag[tag]);
}

void RichTextToolBar::BulletsButtonClick(bool down)
{
    if (m_updating || !m_editor)
        return;
    QTextCursor cursor = m_editor->textCursor();
    // Pressing the button turns the caret's paragraph, or the selected paragraphs, into a disc
    // list at indent 1.
    if (down) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        list.setIndent(1);
        cursor.createList(list);
        return;
    }
    // Every paragraph the selection touches leaves its list.
    QTextBlock block = m_editor->document()->findBlock(cursor.selectionStart());
    const QTextBlock last = m_editor->document()->findBlock(cursor.selectionEnd());
    // All removals form one edit block, so a single Undo restores the whole list.
    cursor.beginEditBlock();
    for (;; block = block.next()) {
        if (QTextList* list = block.textList()) {
            list->remove(block);
            QTextCursor at(block);
            QTextBlockFormat f = block.blockFormat();
            f.setIndent(0);
            at.setBlockFormat(f);
        }
        // The loop also stops on an invalid block, so it cannot run past the end of the document.
        if (block == last || !block.isValid())
            break;
    }
    cursor.endEditBlock();
}

void RichTextToolBar::ToolButton25Click()
{
    if (m_updating || !m_editor)
        return;
    // The dialog opens on the current text colour, and chooseColor writes the user's choice back
    // into color.
    QColor color = CurrText().foreground().color();
    if (!Dialogs::chooseColor(color))
        return;   // cancelled: nothing changes
    QTextCharFormat f;
    f.setForeground(color);
    mergeCurrText(f);
}

void RichTextToolBar::SpeedButton1Click()
{
    // With the help context left at its default of 0, the help button does nothing.
    if (m_updating || m_helpContext <= 0)
        return;
    showHelpContext(QStringLiteral("Brenvo"), m_helpContext);
}
