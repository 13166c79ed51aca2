// The Sections tab of the estimate window: the section list with the estimate's totals, and the
// commands that add, change, delete, re-order, copy and paste sections.
#include "editor/TfrmEstimate.h"

#include "data/DataBinders.h"
#include "data/DbGrid.h"
#include "data/SessionState.h"
#include "data/StoredProc.h"
#include "data/WriteRetry.h"
#include "editor/GridColours.h"
#include "editor/ItemWrite.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmClipboard.h"
#include "editor/TfrmEstAgreedItemPrice.h"
#include "editor/TfrmEstAltItems.h"
#include "editor/TfrmEstDiscLevel.h"
#include "editor/TfrmEstDiscPref.h"
#include "editor/TfrmItemFilter.h"
#include "editor/TfrmSectionEdit.h"
#include "editor/TfrmSectionFitAdj.h"
#include "editor/TfrmSectionInsert.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/GridLayout.h"
#include "platform/Settings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Key under which the section grid's column layout is both loaded and saved. SectionsTabLoadLayout
// and SectionsTabSaveLayout must use the same key, or saved widths and order would never come
// back.
const QString GridSectionLayout = QStringLiteral("GridSection");
// Topic number passed unchanged to showHelpContext by the section Help action.
constexpr int SectionHelpContext = 310;

// Columns of the section grid in display order, each given as field, default width and caption.
// SECTIONNO is shown under "ID", but it is the section's number, which is only its place in the
// list. It is not its SECTIONID identity, so it can change when a colleague moves sections.
const QList<GridColumn> SectionColumns{
    {QStringLiteral("SECTIONNO"), 40, QStringLiteral("ID")},
    {QStringLiteral("SECTIONQTY"), 40, QStringLiteral("Qty")},
    {QStringLiteral("SECTIONNAME"), 260, QStringLiteral("Description")},
    {QStringLiteral("COST"), 90, QStringLiteral("Item Cost")},
    {QStringLiteral("FITTIME"), 70, QStringLiteral("Time")},
    {QStringLiteral("FITADJ"), 70, QStringLiteral("Time Adj")},
    {QStringLiteral("TOTALMATCOST"), 100, QStringLiteral("Total Item Cost")},
    {QStringLiteral("TOTALFITTIME"), 80, QStringLiteral("Total Time")},
    {QStringLiteral("COMPLETED"), 60, QStringLiteral("Complete")},
};

// Per-column colours that colourColumns applies after the layout is loaded. The quantity column
// gets its own text and background colours; the money columns share one colour and the time
// columns share another.
const QList<ColumnColour> SectionColours{
    {QStringLiteral("SECTIONQTY"), Qt::black, QPalette::ToolTipBase},
    {QStringLiteral("COST"), GridColours::Green},
    {QStringLiteral("TOTALMATCOST"), GridColours::Green},
    {QStringLiteral("FITTIME"), GridColours::Navy},
    {QStringLiteral("TOTALFITTIME"), GridColours::Navy},
};

// Enter pressed in the section list shows the section's items.
class EnterShowsItems : public QObject {
public:
    // The grid is this filter's parent, so the filter lives as long as the grid. `show` is the
    // ShowSectionItems command.
    EnterShowsItems(QObject* parent, std::function<void()> show) : QObject(parent), m_show(std::move(show)) {}

protected:
    // Both the main Return key and the keypad Enter key open the section's items. Returning true
    // swallows the press, so the grid's own key handling never sees it. Every other event passes
    // on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                runGuarded(m_show);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_show;
};

// Message text for the information dialogs, reading what() as UTF-8.
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Builds the widgets, toolbar and menus of the tab and returns a Tab that ties the page to its
// enter, leave, key and layout handlers. The grid gets no query here. SectionsTabLoadLayout binds
// it and the totals labels later.
TfrmEstimate::Tab TfrmEstimate::createSectionsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSections"));

    GridSection = new DbGrid;
    GridSection->setObjectName(QStringLiteral("GridSection"));
    // The grid only displays sections, one row selected at a time. Every change goes through a
    // command that acts on the current row of qrySection.
    GridSection->setReadOnly(true);
    GridSection->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSection->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont bold = GridSection->horizontalHeader()->font();
    bold.setBold(true);
    GridSection->horizontalHeader()->setFont(bold);
    GridSection->setContextMenuPolicy(Qt::CustomContextMenu);
    // pmSection is created further down this method. The lambda reads it only when the user
    // right-clicks, by which time it exists. The click position is given in viewport coordinates
    // and is mapped to global coordinates for the popup.
    connect(GridSection, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmSection->popup(GridSection->viewport()->mapToGlobal(at)); });
    // A double-click opens the current section's items, the same command as the Enter key filter
    // below.
    connect(GridSection, &QAbstractItemView::doubleClicked, this, guarded(command(&TfrmEstimate::ShowSectionItems)));
    GridSection->installEventFilter(new EnterShowsItems(GridSection, command(&TfrmEstimate::ShowSectionItems)));

    auto* plTotal = new QWidget;
    plTotal->setObjectName(QStringLiteral("plTotal"));
    auto* totals = new QHBoxLayout(plTotal);
    // Adds a caption and then a value label to the totals row and returns the value label.
    // SectionsTabLoadLayout later binds that label to a qryTotal column.
    const auto figure = [&](const QString& caption, const char* name) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(100);
        totals->addWidget(new QLabel(caption));
        totals->addWidget(label);
        return label;
    };
    totals->addWidget(new QLabel(QStringLiteral("Totals:")));
    lbTotalTrade = figure(QStringLiteral("Trade"), "lbTotalTrade");
    lbTotalNet = figure(QStringLiteral("Net"), "lbTotalNet");
    lbTotalTime = figure(QStringLiteral("Time"), "lbTotalTime");
    totals->addStretch();

    abtSection = new QToolBar;
    abtSection->setObjectName(QStringLiteral("abtSection"));
    abtSection->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each toolbar action runs its handler through command() wrapped in guarded(), the same way as
    // the grid's double-click.
    const auto action = [this](const QString& text, void (TfrmEstimate::*handler)()) {
        QAction* a = abtSection->addAction(text);
        connect(a, &QAction::triggered, this, guarded(command(handler)));
        return a;
    };
    action(QStringLiteral("&Add Section"), &TfrmEstimate::InsertSectionClick);
    action(QStringLiteral("&View Clipboard"), &TfrmEstimate::ViewClipboard1Click);
    action(QStringLiteral("&Copy Section"), &TfrmEstimate::CopySectionClick);
    action(QStringLiteral("&Paste Section"), &TfrmEstimate::PasteSection1Click);
    // "Edit Section Time" on the toolbar runs the same handler as the menu's "Time Against Items".
    action(QStringLiteral("&Edit Section Time"), &TfrmEstimate::SiteFactor2Click);
    // The toolbar's filter runs FilterTakeoff1Click, while the menu's "Filter Takeoff" runs
    // FiteredTakeoff1Click. They differ in whether the costing list is read before the dialog
    // opens.
    action(QStringLiteral("&Filter Section Items"), &TfrmEstimate::FilterTakeoff1Click);
    action(QStringLiteral("&Help"), &TfrmEstimate::ActionSectionHelpExecute);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(abtSection);
    layout->addWidget(GridSection, 1);
    layout->addWidget(plTotal);

    QMenu* edit = newMenu(QStringLiteral("&Edit Estimate"));
    addItem(edit, QStringLiteral("&Insert Section"), QStringLiteral("Ctrl+I"), &TfrmEstimate::InsertSectionClick);
    addItem(edit, QStringLiteral("Edit Section &Qty/Description"), QStringLiteral("Ctrl+Q"),
            &TfrmEstimate::SectionDescriptionEditClick);
    addItem(edit, QStringLiteral("&Delete Section"), QString(), &TfrmEstimate::DeleteSectionClick);
    QMenu* reorder = edit->addMenu(QStringLiteral("Re-order Section"));
    addItem(reorder, QStringLiteral("Select Highlighted Section for Move"), QStringLiteral("Ctrl+Ins"),
            &TfrmEstimate::SelectHighlightedSectionforMoveClick);
    addItem(reorder, QStringLiteral("Move Selected Section to New Highlighted Position"), QStringLiteral("Shift+Ins"),
            &TfrmEstimate::MoveSelectedSectiontoNewHighlightedPosition1Click);
    edit->addSeparator();
    addItem(edit, QStringLiteral("Time Against I&tems"), QStringLiteral("Ctrl+T"), &TfrmEstimate::SiteFactor2Click)
        ->setStatusTip(QStringLiteral("+/- % fit time on section"));
    edit->addSeparator();
    addItem(edit, QStringLiteral("&View Clipboard"), QString(), &TfrmEstimate::ViewClipboard1Click);
    addItem(edit, QStringLiteral("&Copy Section"), QStringLiteral("Ctrl+C"), &TfrmEstimate::CopySectionClick);
    addItem(edit, QStringLiteral("&Paste Section"), QStringLiteral("Ctrl+V"), &TfrmEstimate::PasteSection1Click);
    edit->addSeparator();
    addItem(edit, QStringLiteral("Specif&y Alternate Items "), QStringLiteral("Ctrl+Y"),
            &TfrmEstimate::ReSpecifyAlternateParts1Click);
    addItem(edit, QStringLiteral("&Special Agreed Item Price"), QStringLiteral("Ctrl+P"),
            &TfrmEstimate::SpecifySpecialItemPrice1Click);
    addItem(edit, QStringLiteral("Special Preferential &Discount"), QStringLiteral("Ctrl+D"),
            &TfrmEstimate::SpecifySpecialDiscount1Click);
    addItem(edit, QStringLiteral("Supplier Discount &Level"), QStringLiteral("Ctrl+L"),
            &TfrmEstimate::SupplierDiscountLevel1Click);
    edit->addSeparator();
    addItem(edit, QStringLiteral("&Filter Takeoff"), QStringLiteral("Ctrl+F"), &TfrmEstimate::FiteredTakeoff1Click);
    addItem(edit, QStringLiteral("&Project Notes"), QStringLiteral("Ctrl+H"), &TfrmEstimate::HeaderForm1Click);
    // The menus that setMenus installs each time the tab is entered.
    SectionMenu = {fileMenu(true, true, &TfrmEstimate::Close1Click), edit};

    // The context menu repeats the re-order, copy, paste, insert, edit and delete commands. The
    // move entry's status tip says where the moved section lands relative to the highlighted one.
    pmSection = newMenu(QStringLiteral("pmSection"));
    pmSection->setObjectName(QStringLiteral("pmSection"));
    addItem(pmSection, QStringLiteral("Select Highlighted Section for Move"), QString(),
            &TfrmEstimate::SelectHighlightedSectionforMoveClick);
    addItem(pmSection, QStringLiteral("Move Selected Section to New Highlighted Position"), QString(),
            &TfrmEstimate::MoveSelectedSectiontoNewHighlightedPosition1Click)
        ->setStatusTip(QStringLiteral("Section is placed BEFORE Highlighted if moved up, and AFTER if moved down"));
    pmSection->addSeparator();
    addItem(pmSection, QStringLiteral("Copy Section"), QString(), &TfrmEstimate::CopySectionClick);
    addItem(pmSection, QStringLiteral("Paste Section"), QString(), &TfrmEstimate::PasteSection1Click);
    pmSection->addSeparator();
    addItem(pmSection, QStringLiteral("Insert Section"), QString(), &TfrmEstimate::InsertSectionClick);
    addItem(pmSection, QStringLiteral("Edit Section Qty/Name"), QString(), &TfrmEstimate::SectionDescriptionEditClick);
    addItem(pmSection, QStringLiteral("Delete Section"), QString(), &TfrmEstimate::DeleteSectionClick);

    // The estimate window calls these handlers on tab changes, key release and layout load and
    // save.
    Tab tab;
    tab.page = page;
    tab.caption = QStringLiteral("Secti&ons");
    tab.enter = &TfrmEstimate::SectionsTabEnter;
    tab.leave = &TfrmEstimate::SectionsTabLeave;
    tab.keyUp = &TfrmEstimate::SectionsTabKeyUp;
    tab.loadLayout = &TfrmEstimate::SectionsTabLoadLayout;
    tab.saveLayout = &TfrmEstimate::SectionsTabSaveLayout;
    return tab;
}

// ---- tab routines -----------------------------------------------------------------------

void TfrmEstimate::SectionsTabLoadLayout()
{
    // Runs once the data module exists. The grid shows qrySection, and the three totals labels
    // show the TRADE, COST and FITTIME columns of qryTotal, the estimate's totals row.
    GridSection->setQuery(&EstimateData->qrySection);
    GridSection->loadLayout(GridSectionLayout, SectionColumns);
    colourColumns(GridSection, SectionColours);
    new LabelBinder(lbTotalTrade, &EstimateData->qryTotal, QStringLiteral("TRADE"));
    new LabelBinder(lbTotalNet, &EstimateData->qryTotal, QStringLiteral("COST"));
    new LabelBinder(lbTotalTime, &EstimateData->qryTotal, QStringLiteral("FITTIME"));
}

void TfrmEstimate::SectionsTabSaveLayout()
{
    Settings settings;
    // Saves the grid's current columns under the same key that SectionsTabLoadLayout reads.
    SaveGridLayout(settings, GridSectionLayout, GridSection->columns());
}

bool TfrmEstimate::SectionsTabKeyUp(QKeyEvent* event)
{
    // F2 puts focus back on the section grid. Any other key returns false, meaning it was not
    // handled here.
    if (event->key() != Qt::Key_F2)
        return false;
    GridSection->setFocus();
    return true;
}

void TfrmEstimate::SectionsTabEnter()
{
    // The tab's menus are switched in even without a connection; the data is refreshed only when
    // connected.
    setMenus(SectionMenu);
    if (!connected())
        return;
    // RefreshTotals reopens the totals and the section list, so other users' changes appear. The
    // bookmark saved on leaving the tab puts the list back on the section the user left, and
    // qrySection's key is SECTIONID.
    EstimateData->RefreshTotals();
    if (SectionBookmark.isValid())
        EstimateData->qrySection.gotoBookmark(SectionBookmark);
}

bool TfrmEstimate::SectionsTabLeave()
{
    // The bookmark is taken only with a live connection, so SectionsTabEnter never returns to one
    // from a closed list.
    LastTabName = QStringLiteral("Sections");
    if (connected())
        SectionBookmark = EstimateData->qrySection.bookmark();
    return true;
}

// Switches to the costing tab with m_switchingQuietly raised, sets the tab bookkeeping by hand and
// calls TakeOffTabEnter itself, so the entry runs with Sections recorded as the previous tab.
void TfrmEstimate::ShowSectionItems()
{
    m_switchingQuietly = true;
    pcEstimate->setCurrentIndex(TakeOffTab);
    m_switchingQuietly = false;
    // Entered from the Sections tab: the section shown is the one the user has just chosen there.
    m_previousTab = SectionsTab;
    m_currentTab = TakeOffTab;
    TakeOffTabEnter();
}

void TfrmEstimate::RefreshTotalsKeepingSection()
{
    // The bookmark is taken before RefreshTotals because reopening the list loses the current row.
    // Painting stays locked until the list is back on that row, so it is not seen jumping.
    PaintingLocked locked(this);
    const QVariant current = EstimateData->qrySection.bookmark();
    EstimateData->RefreshTotals();
    EstimateData->qrySection.gotoBookmark(current);
}

// ---- the default section ------------------------------------------------------------------

bool TfrmEstimate::CreateDefaultSection()
{
    // Inserts a section named "Section" with quantity 1, zero time adjustments and no
    // sub-sections. A failure is shown as a message, but the lists are refreshed either way.
    try {
        runProcedure(QStringLiteral("SPSECTION_INSERT"), [this](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(EstimateData->EstimateNo);
            p.param(QStringLiteral("SECTIONNAME")).setAsString(QStringLiteral("Section"));
            p.param(QStringLiteral("SECTIONQTY")).setAsInteger(1);
            for (const char* name : {"FITADJ", "COMADJ", "MAINTADJ"})
                p.param(QString::fromLatin1(name)).setAsMoney(Money());
            p.param(QStringLiteral("USESUBSECTIONS")).setAsInteger(0);
        });
    } catch (const std::exception& e) {
        Dialogs::information(errorText(e));
    }
    EstimateData->RefreshTotals();
    // True whenever the refreshed list has a current section. This also holds when the insert
    // failed but another section was already stored.
    return EstimateData->currentSectionNo() != 0;
}

// ---- dialogs ----------------------------------------------------------------------------

void TfrmEstimate::InsertSectionClick()
{
    // The dialog is given the window and does its own work; nothing is refreshed here afterwards.
    TfrmSectionInsert dialog(*this);
    dialog.exec();
}

void TfrmEstimate::SectionDescriptionEditClick()
{
    // currentSectionNo is 0 when the section list is closed or empty; the list itself never holds
    // a section numbered 0.
    if (EstimateData->currentSectionNo() == 0) {
        Dialogs::information(QStringLiteral(
            "INFORMATION. You can not Edit a Section that has not been created. If you need to create a Section "
            "select New Section"));
        return;
    }
    TfrmSectionEdit dialog(*this);
    dialog.exec();
}

void TfrmEstimate::SiteFactor2Click()
{
    TfrmSectionFitAdj dialog(*this);
    dialog.exec();
}

void TfrmEstimate::ViewClipboard1Click()
{
    TfrmClipboard dialog(*this);
    dialog.exec();
}

void TfrmEstimate::FiteredTakeoff1Click()
{
    // OpenItems records the current section and reads its lines, so the filter starts from them.
    // Reading them again afterwards replaces whatever lines the filter left in qryItem.
    TfrmItemFilter dialog(*this);
    // The list starts with the current section's lines.
    EstimateData->OpenItems();
    dialog.exec();
    EstimateData->OpenItems();
}

void TfrmEstimate::FilterTakeoff1Click()
{
    // Unlike FiteredTakeoff1Click, the dialog starts from whatever qryItem last held. Only
    // afterwards is the current section's list read again.
    TfrmItemFilter dialog(*this);
    dialog.exec();
    EstimateData->OpenItems();
}

// ---- repricing -----------------------------------------------------------------------------

void TfrmEstimate::ReSpecifyAlternateParts1Click()
{
    // The repricing and discount commands each just run their dialog modally with this window.
    TfrmEstSpecAltPart dialog(*this);
    dialog.exec();
}

// ---- discount and agreed prices --------------------------------------------------------------

void TfrmEstimate::SpecifySpecialItemPrice1Click()
{
    TfrmEstSpecialItemPrice dialog(*this);
    dialog.exec();
}

void TfrmEstimate::SpecifySpecialDiscount1Click()
{
    TfrmEstDiscPref dialog(*this);
    dialog.exec();
}

void TfrmEstimate::SupplierDiscountLevel1Click()
{
    TfrmEstDiscLevel dialog(*this);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------

void TfrmEstimate::ActionSectionHelpExecute()
{
    // Opens the help file at the Sections topic.
    showHelpContext(QStringLiteral("Brenvo"), SectionHelpContext);
}

// ---- delete, move, copy, paste ----------------------------------------------------------

void TfrmEstimate::DeleteSectionClick()
{
    // The section is captured before the confirmation, so what is deleted is the section the user
    // named. storedSection resolves it by identity and refuses with SectionGoneError if it is
    // gone; that error is shown through the std::exception handler. For example, if the user read
    // section 3 and a colleague has since moved it to 5, SECTION_DELETE receives 5.
    const SectionRef section = EstimateData->currentSection();
    if (section.isNone())
        return;
    if (Dialogs::confirm(QStringLiteral("Are you Sure you want to Delete:\rSection: ") + section.name +
                         QStringLiteral("\rAnd Any Sub Sections within this section?")) != Dialogs::Yes)
        return;
    {
        WaitCursor wait;
        try {
            // The section the user confirmed, wherever a colleague has moved it since.
            runProcedure(QStringLiteral("SECTION_DELETE"), [&](StoredProc& p) {
                p.param(QStringLiteral("ESTIMATE")).setAsString(EstimateData->EstimateNo);
                p.param(QStringLiteral("SECTIONNO")).setAsInteger(EstimateData->storedSection(section).no);
            });
        } catch (const std::exception& e) {
            Dialogs::information(errorText(e));
        }
        // The lists are refreshed whether or not the delete succeeded. RefreshTotals reopens the
        // section list without returning to a bookmark.
        PaintingLocked locked(this);
        EstimateData->RefreshTotals();
    }
}

// Only a press made while the grid has focus picks a section, so the shortcut used elsewhere
// chooses nothing. The choice is kept as a SectionRef, that is by identity, not by number.
void TfrmEstimate::SelectHighlightedSectionforMoveClick()
{
    if (GridSection->hasFocus())
        SectionToMove = EstimateData->currentSection();
}

void TfrmEstimate::MoveSelectedSectiontoNewHighlightedPosition1Click()
{
    if (!GridSection->hasFocus())
        return;
    // The checks run in order: a section must have been chosen, a target must be current, and the
    // two must differ by identity, so the same section now under another number still counts as
    // the same.
    const SectionRef to = EstimateData->currentSection();
    if (SectionToMove.isNone()) {
        Dialogs::information(QStringLiteral("You need to Select a Section for moving first"));
        return;
    }
    if (to.isNone()) {
        Dialogs::information(QStringLiteral("You need to Select a Position to move to"));
        return;
    }
    if (to.id == SectionToMove.id) {
        Dialogs::information(QStringLiteral("Nothing to do. Selected move From and To positions are the same"));
        return;
    }
    WaitCursor wait;
    // A copy of the chosen section, because SectionToMove is cleared on success but the list must
    // still find the moved section afterwards.
    const SectionRef moving = SectionToMove;
    bool moved = false;
    try {
        // Both sections as the user chose them, at the places they have when the move is made.
        runProcedure(QStringLiteral("MOVE_SECTION"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(EstimateData->EstimateNo);
            // Each number is resolved when the procedure runs and may throw SectionGoneError. If
            // the user chose section 2 to go to section 6, and a colleague's move has since
            // renumbered them to 1 and 5, then FROM_POS 1 and TO_POS 5 are passed.
            p.param(QStringLiteral("FROM_POS")).setAsInteger(EstimateData->storedSection(SectionToMove).no);
            p.param(QStringLiteral("TO_POS")).setAsInteger(EstimateData->storedSection(to).no);
        });
        SectionToMove = {};
        moved = true;
    } catch (const SectionGoneError& e) {
        // A section chosen for moving that is gone can never be moved: it is chosen no more.
        if (e.section.id == SectionToMove.id)
            SectionToMove = {};
        Dialogs::information(errorText(e));
    } catch (const std::exception& e) {
        Dialogs::information(errorText(e));
    }
    // The lists are refreshed on every outcome and stay on the highlighted row. Only a successful
    // move then moves the list to the moved section by its SECTIONID.
    RefreshTotalsKeepingSection();
    // The list shows the moved section in its new place, where the highlighted one stood.
    if (moved)
        EstimateData->qrySection.locate(QStringLiteral("SECTIONID"), {moving.id});
}

void TfrmEstimate::CopySectionClick()
{
    const SectionRef section = EstimateData->currentSection();
    // One transaction: a copy that fails leaves the user's previous clipboard as it was.
    Connection& db = EstimateData->dbEstimate;
    // The clipboard delete and the copy procedure are built once, outside the retry, and reused by
    // every attempt. The copy procedure is prepared again in each attempt.
    StoredProc copy(db, QStringLiteral("CLIPBOARD_COPY_SECTION"));
    Query empty(db, QStringLiteral("DELETE FROM CLIPBOARD WHERE USERID = :USERID"));
    try {
        runWriteRetrying(db, [&] {
            // The section the list shows, wherever a colleague has moved it since.
            const int sectionNo = EstimateData->storedSection(section).no;
            empty.param(QStringLiteral("USERID")).setAsString(session().sessionUser);
            empty.execute();
            copy.prepare();
            copy.param(QStringLiteral("USERID")).setAsString(session().sessionUser);
            copy.param(QStringLiteral("ESTIMATE")).setAsString(EstimateData->EstimateNo);
            copy.param(QStringLiteral("SECTIONNO")).setAsInteger(sectionNo);
            copy.param(QStringLiteral("SUBSECTIONNO")).setAsInteger(0);
            copy.execute();
        });
    } catch (const SectionGoneError&) {
        RefreshTotalsKeepingSection();
        throw;
    }
}

void TfrmEstimate::PasteSection1Click()
{
    // The target is captured before the question, so the paste goes into the section the dialog
    // named.
    const SectionRef section = EstimateData->currentSection();
    if (section.isNone()) {
        Dialogs::information(QStringLiteral("You need to enter a Section to copy into first!"));
        return;
    }
    const Dialogs::Button answer = Dialogs::confirm(
        QStringLiteral("Pasting Contents of Clipboard into:  Section: ") + QString::number(section.no) +
            QLatin1Char(' ') + section.name +
            QStringLiteral("\rDo you wish to use the 'Current' times as they exist on the materials Now?"
                           "\rSelect No to use the 'Original' times that you set when you Added the materials to "
                           "the estimate.\rSelect Cancel to exit"),
        Dialogs::Yes | Dialogs::No | Dialogs::Cancel);
    // Cancel, or closing the dialog, does nothing. Yes pastes with the current times and No with
    // the original times, which is why the flag passed below is `answer != Dialogs::Yes` (true for
    // No).
    if (answer != Dialogs::Yes && answer != Dialogs::No)
        return;
    // -1 means no count came back, either because the paste failed or because the procedure has no
    // LINES output. Only an explicit 0 reports an empty clipboard.
    qint64 lines = -1;
    {
        WaitCursor wait;
        try {
            runProcedure(
                QStringLiteral("CLIPBOARD_PASTE"),
                [&](StoredProc& p) {
                    // The section the user named, wherever a colleague has moved it since.
                    ItemWrite::setPasteTarget(p, session().sessionUser, EstimateData->EstimateNo,
                                              EstimateData->storedSection(section), 0, answer != Dialogs::Yes);
                },
                [&](StoredProc& p) {
                    // LINES is read only when the procedure returns such an output.
                    if (p.outputNames().contains(QStringLiteral("LINES")))
                        lines = p.field(QStringLiteral("LINES")).asInteger();
                });
        } catch (const std::exception& e) {
            Dialogs::information(errorText(e));
        }
        // The lists are refreshed whether or not the paste succeeded, keeping the current section.
        RefreshTotalsKeepingSection();
    }
    if (lines == 0)
        Dialogs::information(QStringLiteral("Nothing was pasted: the clipboard is empty."));
}
