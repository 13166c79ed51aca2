#include "masterdata/ReportsPage.h"

#include "data/DataBinders.h"
#include "data/Query.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/TfrmDatabase.h"
#include "masterdata/UnavailablePage.h"
#include "platform/ErrorHandling.h"
#include "reporting/RichTextToolBar.h"
#include "shared/TDataModuleData.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

struct QuoteEditor {
    const char* column;
    const char* label;
    const char* hint;
};

const QuoteEditor quoteEditors[] = {
    {"LETTER_TEXT", "Default Cover Letter", "Arial 10 to match report"},
    {"TERMS_HEADER", "Terms Preamble/Notes", "Page for preamble notes before full terms and conditions"},
    {"TERMS", "Terms and Conditions",
     "Choose a smaller font to retain all conditions on one page eg Arial 8 or Arial narrow in condition extend"},
};

} // namespace

ReportsPage::ReportsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* reports = new QLabel(UnavailablePage::message(QStringLiteral("The master-data reports")), this);
    reports->setObjectName(QStringLiteral("lbNotAvailable"));
    reports->setWordWrap(true);
    reports->setAlignment(Qt::AlignCenter);
    layout->addWidget(reports, 1);

    auto* texts = new QVBoxLayout;
    StandardToolBar = new RichTextToolBar(this);
    StandardToolBar->setObjectName(QStringLiteral("StandardToolBar"));
    texts->addWidget(StandardToolBar);
    int tag = 1;
    for (const QuoteEditor& e : quoteEditors) {
        auto* editor = new QTextEdit(this);
        editor->setObjectName(QStringLiteral("DBRichEdit%1").arg(tag));
        editor->setToolTip(QString::fromLatin1(e.hint));
        editor->setTabChangesFocus(false);   // tabs are typed into the text
        editor->setAcceptRichText(true);
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QTextEdit::customContextMenuRequested, this,
                [this, editor](const QPoint& at) { pmEdit->popup(editor->viewport()->mapToGlobal(at)); });
        editor->installEventFilter(this);
        m_binders << new MemoBinder(editor, nullptr, QString::fromLatin1(e.column), true);
        auto* label = new QLabel(QString::fromLatin1(e.label), this);
        label->setBuddy(editor);
        texts->addWidget(label);
        texts->addWidget(editor, 1);
        editors << editor;
        ++tag;
    }
    layout->addLayout(texts, 2);

    // The menu acts on the editor entered last, as the tool bar does.
    pmEdit = new QMenu(this);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    const auto item = [this](const QString& text, const QKeySequence& keys, void (QTextEdit::*slot)()) {
        QAction* a = pmEdit->addAction(text, this, [this, slot] {
            if (QTextEdit* editor = activeEditor())
                (editor->*slot)();
        });
        a->setShortcut(keys);
    };
    item(tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), &QTextEdit::cut);
    item(tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &QTextEdit::copy);
    item(tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &QTextEdit::paste);
    item(tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), &QTextEdit::undo);
    item(tr("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), &QTextEdit::selectAll);
    // The page takes the focus on show: the editors are entered by the user, not by showing.
    setFocusPolicy(Qt::StrongFocus);
}

QTextEdit* ReportsPage::activeEditor() const
{
    return ActiveQuoteEditor > 0 ? editors.value(ActiveQuoteEditor - 1) : nullptr;
}

void ReportsPage::FillFontList()
{
    StandardToolBar->setEditor(nullptr);   // filling the box formats nothing
    StandardToolBar->GetFontNames();
    QStringList names;
    for (int i = 0; i < StandardToolBar->FontName->count(); ++i)
        names << StandardToolBar->FontName->itemText(i).left(MaxFontName);
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    StandardToolBar->FontName->clear();
    StandardToolBar->FontName->addItems(names);
}

void ReportsPage::pageEnter()
{
    ActiveQuoteEditor = 0;
    if (!m_form.ensureLookupData())
        return;
    Query& quote = m_form.LookupData->qryQuote;
    quote.close();
    quote.prepare();
    quote.open();
    for (MemoBinder* binder : m_binders)
        binder->setQuery(&quote);
    FillFontList();
    // The tool bar shows each editor's selection in turn; the last one's state remains, and no
    // editor is formatted until one is entered.
    for (QTextEdit* editor : editors) {
        StandardToolBar->setEditor(editor);
        StandardToolBar->SelectionChange();
    }
    StandardToolBar->setEditor(nullptr);
}

bool ReportsPage::pageLeave()
{
    ActiveQuoteEditor = 0;
    StandardToolBar->setEditor(nullptr);
    if (!m_form.LookupData)
        return true;
    TDataModuleData& data = *m_form.LookupData;
    if (!saveOrDiscardPending({&data.qryDataSheet_Lookup, &data.qryQuote}))
        return false;
    for (MemoBinder* binder : m_binders)
        binder->setQuery(nullptr);
    data.qryDataSheet_Lookup.close();
    data.qryQuote.close();
    return true;
}

void ReportsPage::editorEnter(int tag)
{
    ActiveQuoteEditor = tag;
    StandardToolBar->setEditor(activeEditor());
    StandardToolBar->SelectionChange();
    Query* quote = m_form.LookupData ? &m_form.LookupData->qryQuote : nullptr;
    if (quote && quote->active() && !quote->isEmpty() && !quote->editing())
        quote->edit();
}

bool ReportsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const int index = editors.indexOf(static_cast<QTextEdit*>(watched));
        if (index >= 0)
            runGuarded([&] { editorEnter(index + 1); });
    }
    return DatabasePage::eventFilter(watched, event);
}
