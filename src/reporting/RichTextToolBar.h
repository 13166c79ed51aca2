#pragma once
#include <QPointer>
#include <QTextEdit>
#include <QTextCharFormat>
#include <QToolBar>

class QButtonGroup;
class QComboBox;
class QSpinBox;
class QToolButton;

// The formatting tool bar over a rich-text editor, the same for the letter and the quotation
// texts. Its buttons follow the editor's selection; while they are being brought in line (the
// updating flag) the formatting handlers change nothing, so following the selection never formats.
class RichTextToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit RichTextToolBar(QWidget* parent = nullptr);

    // The editor the bar formats; null detaches it.
    void setEditor(QTextEdit* editor);
    QTextEdit* editor() const { return m_editor; }
    // The help context the help button opens.
    void setHelpContext(int context) { m_helpContext = context; }

    // The text attributes the bar changes: the selection's when text is selected, else those the
    // editor gives to text typed next.
    QTextCharFormat CurrText() const;
    void mergeCurrText(const QTextCharFormat& format);

    // The font names of this machine, sorted, into the font-name box.
    void GetFontNames();
    // Brings the buttons and boxes in line with the selection.
    void SelectionChange();
    bool updating() const { return m_updating; }

    QToolButton *CutButton, *CopyButton, *PasteButton, *UndoButton;
    QComboBox* FontName;
    QSpinBox* FontSize;
    QToolButton *BoldButton, *ItalicButton, *UnderlineButton;
    QToolButton *LeftAlign, *CenterAlign, *RightAlign;
    QToolButton *BulletsButton, *ToolButton25, *SpeedButton1;

    // The alignment tags of the alignment buttons.
    enum AlignTag { AlignLeftTag = 0, AlignRightTag = 1, AlignCentreTag = 2 };

private:
    void FontNameChange(const QString& name);
    void FontSizeChange(int points);
    void BoldButtonClick(bool down);
    void ItalicButtonClick(bool down);
    void UnderlineButtonClick(bool down);
    void AlignButtonClick(int tag);
    void BulletsButtonClick(bool down);
    void ToolButton25Click();
    void SpeedButton1Click();
    QFont currentFont() const;

    QPointer<QTextEdit> m_editor;
    QList<QMetaObject::Connection> m_editorConnections;
    QButtonGroup* m_alignGroup;
    bool m_updating = false;
    int m_helpContext = 0;
};
