/*
 * Builds the Reports page: on the left a tool bar, the list of master-data reports and the
 * destination choices; on the right a formatting tool bar over three rich-text editors bound to
 * columns of the window's qryQuote. pageEnter reopens qryQuote, attaches the editors' binders and
 * the navigator to it, creates the report data module if the window has none, and fills the font
 * box. pageLeave saves or discards pending changes first, and only then detaches, closes both
 * lookup queries and deletes that data module. The event filter turns an editor's focus into the
 * active editor, which the tool bar and the context menu act on, and puts the quote row into edit.
 * Running a report registers the data module's data sets on frReport1, and the begin-document hook
 * applies the layout margins.
 */
#include "masterdata/ReportsPage.h"

#include "data/DataBinders.h"
#include "data/Query.h"
#include "data/WriteRetry.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/PageControls.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/DrawnIcon.h"
#include "platform/ErrorHandling.h"
#include "data/ConnectionParams.h"
#include "reporting/ReportRun.h"
#include "reporting/RichTextToolBar.h"
#include "reporting/TDataModuleRptDb.h"
#include "reporting/TfrmReportLayout.h"
#include "data/SessionState.h"
#include "shared/TDataModuleData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// One quotation text: the column its editor is bound to, the caption over it and the editor's tool
// tip.
struct QuoteEditor {
    const char* column;
    const char* label;
    const char* hint;
};

// The order matters: an entry's position plus one is its editor's tag, the DBRichEdit name suffix
// and the ActiveQuoteEditor value.
const QuoteEditor quoteEditors[] = {
    {"LETTER_TEXT", "Default Cover Letter", "Arial 10 to match report"},
    {"TERMS_HEADER", "Terms Preamble/Notes", "Page for preamble notes before full terms and conditions"},
    {"TERMS", "Terms and Conditions",
     "Choose a smaller font to retain all conditions on one page eg Arial 8 or Arial narrow in condition extend"},
};

// The help button's picture, drawn here: an icon theme may name a help picture it cannot draw.
QIcon helpIcon()
{
    return drawnIcon(QStringLiteral("?"), QColor(0x1f, 0x5f, 0xbf), IconShape::Disc, {16, 24, 32});
}

} // namespace

ReportsPage::ReportsPage(TfrmDatabase& form, QWidget* parent) : DatabasePage(form, parent)
{
    // The report list takes one share of the width and the texts two.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(createReportList(), 1);

    auto* texts = new QVBoxLayout;
    StandardToolBar = new RichTextToolBar(this);
    StandardToolBar->setObjectName(QStringLiteral("StandardToolBar"));
    texts->addWidget(StandardToolBar);
    texts->addWidget(wrapToolBar());
    // Tags start at 1 because ActiveQuoteEditor 0 means no editor.
    int tag = 1;
    for (const QuoteEditor& e : quoteEditors) {
        auto* editor = new QTextEdit(this);
        editor->setObjectName(QStringLiteral("DBRichEdit%1").arg(tag));
        editor->setToolTip(QString::fromLatin1(e.hint));
        editor->setTabChangesFocus(false);   // tabs are typed into the text
        editor->setAcceptRichText(true);
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // pmEdit replaces the editor's own menu; the click point is in viewport coordinates, so it
        // is mapped from the viewport to the screen.
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QTextEdit::customContextMenuRequested, this,
                [this, editor](const QPoint& at) { pmEdit->popup(editor->viewport()->mapToGlobal(at)); });
        // The page watches each editor for FocusIn, which makes it the active editor.
        editor->installEventFilter(this);
        // The binder starts without a query; pageEnter attaches qryQuote and pageLeave detaches
        // it.
        m_binders << new MemoBinder(editor, nullptr, QString::fromLatin1(e.column), true);
        auto* label = new QLabel(QString::fromLatin1(e.label), this);
        label->setBuddy(editor);
        texts->addWidget(label);
        texts->addWidget(editor, 1);
        editors << editor;
        ++tag;
    }
    // There is no insert or delete button, so the editors only change the quote row that the query
    // already holds.
    DBNavigator1 = new DbNavigator(DbNavigator::Edit | DbNavigator::Post | DbNavigator::Cancel | DbNavigator::Refresh, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // A posted text is written at once; a refresh first writes what is being edited, then reads
    // the row again.
    DBNavigator1->beforeAction = [this](DbNavigator::Button button) {
        if (button == DbNavigator::Refresh)
            saveRetrying(*DBNavigator1->query());
    };
    DBNavigator1->afterAction = [this](DbNavigator::Button button) {
        if (button == DbNavigator::Post)
            saveRetrying(*DBNavigator1->query());
    };
    texts->addWidget(DBNavigator1);
    layout->addLayout(texts, 2);

    // The menu acts on the editor entered last, as the tool bar does.
    pmEdit = new QMenu(this);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    // Each action looks up the active editor when it is triggered, not when it is built, so one
    // menu serves all three editors; with no editor entered it does nothing.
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
    // TreeView1 already exists here because createReportList ran earlier in the constructor.
    firstFocus = TreeView1;
}

// A name's position plus one is stored on its tree node; the report itself is chosen by the node's
// text.
const QStringList ReportsPage::ReportNames{"Alternate Part", "Alternate Part Detail", "Assemblies", "Assemblies Detail",
                                           "Customers", "Sites", "Suppliers", "Manufacturers", "Manufacturers Detail"};

// Called after StandardToolBar is created. If no action's widget is BoldButton, nothing moves and
// the second row stays empty.
QToolBar* ReportsPage::wrapToolBar()
{
    // The styles, alignments and bullets go on a second row, so that at the window's default width
    // no command is hidden in an overflow menu.
    auto* row = new QToolBar(this);
    row->setObjectName(QStringLiteral("StandardToolBarRow2"));
    const QList<QAction*> actions = StandardToolBar->actions();
    bool moving = false;
    for (QAction* action : actions) {
        // Once the Bold action is met, moving stays true, so that action and every later one move.
        // For example, with actions font name, font size, Bold and Italic, the first two stay and
        // the last two move.
        moving = moving || StandardToolBar->widgetForAction(action) == StandardToolBar->BoldButton;
        if (!moving)
            continue;
        StandardToolBar->removeAction(action);
        row->addAction(action);
    }
    return row;
}

QWidget* ReportsPage::createReportList()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    auto* bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("atbReports"));
    ActionDbReport = bar->addAction(QStringLiteral("&Report"), this, guarded([this] { ActionDbReportExecute(); }));
    ActionDbReport->setObjectName(QStringLiteral("ActionDbReport"));
    ActionLayout = bar->addAction(QStringLiteral("&Layout"), this, guarded([this] { ActionLayoutExecute(); }));
    ActionLayout->setObjectName(QStringLiteral("ActionLayout"));
    ActionReportHelp = m_form.helpAction("ActionReportHelp", QString(), HelpContext, this);
    ActionReportHelp->setIcon(helpIcon());
    bar->addAction(ActionReportHelp);
    layout->addWidget(bar);

    TreeView1 = new QTreeWidget(box);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    for (int i = 0; i < ReportNames.size(); ++i) {
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{ReportNames[i]});
        // For example, "Alternate Part" gets 1 and "Manufacturers Detail" gets 9.
        node->setData(0, Qt::UserRole, i + 1);   // the state index
    }
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, guarded([this] { ActionDbReportExecute(); }));
    auto* listing = new QLabel(QStringLiteral("Report L&isting"), box);
    listing->setBuddy(TreeView1);
    layout->addWidget(listing);
    layout->addWidget(TreeView1, 1);

    auto* destination = new QGroupBox(QStringLiteral("Re&port to"), box);
    destination->setObjectName(QStringLiteral("rgReport"));
    auto* destinations = new QVBoxLayout(destination);
    rgReport = new QButtonGroup(this);
    int id = 0;
    // Ids 0 to 3 follow this order and are cast to ReportDestination when a report runs.
    for (const char* text : {"Screen", "Printer", "File", "Email"}) {
        auto* button = new QRadioButton(QString::fromLatin1(text), destination);
        rgReport->addButton(button, id++);
        destinations->addWidget(button);
    }
    // Screen is the default destination.
    rgReport->button(0)->setChecked(true);
    layout->addWidget(destination);
    cbShowPrinterSetup = new QCheckBox(QStringLiteral("Show Setup"), box);
    cbShowPrinterSetup->setObjectName(QStringLiteral("cbShowPrinterSetup"));
    cbShowPrinterSetup->setChecked(true);
    cbShowExportOptions = new QCheckBox(QStringLiteral("Show Export Options"), box);
    cbShowExportOptions->setObjectName(QStringLiteral("cbShowExportOptions"));
    cbShowExportOptions->setToolTip(QStringLiteral("provides extra export options on report to file"));
    layout->addWidget(cbShowPrinterSetup);
    layout->addWidget(cbShowExportOptions);

    // The margins are the report's variables from the start of every document.
    frReport1.setBeginDocHook([this] { ReportMargins.setDocumentVariables(frReport1, true); });
    return box;
}

void ReportsPage::ActionDbReportExecute()
{
    // Pages are cleared before the selection is checked, so earlier output goes even when no
    // report is selected.
    frReport1.clearPages();
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    ReportRun run(frReport1, this);
    // Registers the data sets only when the report data module exists; the run goes ahead in
    // either case.
    run.prepare = [this] {
        if (m_form.RptDbData)
            m_form.RptDbData->registerDataSets(frReport1);
        return true;
    };
    ReportRun::Settings settings;
    settings.reportsDir = m_form.session().reportsDir;
    settings.exportDir = m_form.session().exportDir;
    settings.filters = ReportExport::FilterList::MasterData;
    settings.showPrinterSetup = cbShowPrinterSetup->isChecked();
    settings.showExportOptions = cbShowExportOptions->isChecked();
    settings.previewHelpContext = HelpContext;
    settings.previewLoadAllowed = true;
    settings.previewTitle = QString::fromLatin1(ReportTitle);
    // The report is picked by the node's caption and the destination by the checked button's id.
    run.run(node->text(0), ReportDestination(rgReport->checkedId()), settings);
}

void ReportsPage::ActionLayoutExecute()
{
    // The dialog's result is not checked; its settings are read however it closed.
    TfrmReportLayout layout(this);
    layout.exec();
    const ReportLayoutSettings chosen = layout.layoutSettings();
    ReportMargins.marginTitle = chosen.marginTitle;
    ReportMargins.marginTop = chosen.marginTop;
    ReportMargins.marginBottom = chosen.marginBottom;
}

bool ReportsPage::pageKey(const QKeyEvent& event)
{
    // Only F2 is handled here; any other key returns false so the page's caller can handle it.
    if (event.key() != Qt::Key_F2)
        return false;
    TreeView1->setFocus();
    return true;
}

QAction* ReportsPage::altCommand(int key) const
{
    // Alt+R maps to the Report action.
    return PageControls::commandFor(key, {{Qt::Key_R, ActionDbReport}});
}

QTextEdit* ReportsPage::activeEditor() const
{
    // Tags 1 to 3 map to list indexes 0 to 2; value() gives nullptr for an index outside the list.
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
    // Without lookup data the page stays unbound and the font box is not filled.
    if (!m_form.ensureLookupData())
        return;
    Query& quote = m_form.LookupData->qryQuote;
    // Closing and reopening reads the quote row again, picking up changes made elsewhere.
    quote.close();
    quote.prepare();
    quote.open();
    for (MemoBinder* binder : m_binders)
        binder->setQuery(&quote);
    DBNavigator1->setQuery(&quote);
    if (!m_form.RptDbData)
        m_form.RptDbData = new TDataModuleRptDb(ConnectionParams::fromSession(m_form.session()), &m_form);
    // When the report connection fails, the font box is not filled.
    if (!TfrmDatabase::connectionCheck(m_form.RptDbData->connected()))
        return;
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
    // The active editor is cleared before any saving, so the tool bar and the menu act on no
    // editor even if the user chooses to stay.
    ActiveQuoteEditor = 0;
    StandardToolBar->setEditor(nullptr);
    if (!m_form.LookupData)
        return true;
    TDataModuleData& data = *m_form.LookupData;
    // When the user goes back, the editors stay bound and the report module stays alive.
    if (!saveOrDiscardPending({&data.qryDataSheet_Lookup, &data.qryQuote}))
        return false;
    for (MemoBinder* binder : m_binders)
        binder->setQuery(nullptr);
    DBNavigator1->setQuery(nullptr);
    data.qryDataSheet_Lookup.close();
    data.qryQuote.close();
    frReport1.clearDataSets();
    // The report data module lives only while the page is shown; the next pageEnter creates a new
    // one.
    delete m_form.RptDbData;
    m_form.RptDbData = nullptr;
    return true;
}

void ReportsPage::editorEnter(int tag)
{
    ActiveQuoteEditor = tag;
    StandardToolBar->setEditor(activeEditor());
    StandardToolBar->SelectionChange();
    Query* quote = m_form.LookupData ? &m_form.LookupData->qryQuote : nullptr;
    // The row goes into edit on entry so that typed text becomes a pending change. This happens
    // only for an open, non-empty query not already editing; with no quote row, nothing is edited.
    if (quote && quote->active() && !quote->isEmpty() && !quote->editing())
        quote->edit();
}

bool ReportsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Only pointers are compared, so any object that is not an editor gives -1 and is ignored.
        const int index = editors.indexOf(static_cast<QTextEdit*>(watched));
        if (index >= 0)
            runGuarded([&] { editorEnter(index + 1); });
    }
    // The event is always passed on, so the editor still gets its focus.
    return DatabasePage::eventFilter(watched, event);
}
