// The Costing List tab of the estimate window: the items of the current section above, the parts
// or assembly search below, and the commands on the items.
#include "editor/TfrmEstimate.h"

#include "data/DataBinders.h"
#include "data/DbError.h"
#include "data/DbGrid.h"
#include "data/DisplayFormat.h"
#include "data/FigureRange.h"
#include "data/SessionState.h"
#include "data/StoredProc.h"
#include "data/WriteStyles.h"
#include "editor/GridColours.h"
#include "editor/InputHook.h"
#include "editor/ItemWrite.h"
#include "editor/ScreenGuards.h"
#include "editor/SectionRef.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmItemAssNew.h"
#include "editor/TfrmItemEdit.h"
#include "editor/TfrmItemEditGroup.h"
#include "editor/TfrmItemInsert.h"
#include "editor/TfrmReplace.h"
#include "editor/TfrmItemNew.h"
#include "editor/TfrmItemText.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/GridLayout.h"
#include "platform/KeyTable.h"
#include "platform/Settings.h"
#include "platform/WaitNotice.h"
#include "shared/PartSearchSql.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int TakeoffHelpContext = 27;
constexpr int SplitterMinimum = 40;
const QString GridItemLayout = QStringLiteral("GridItem");
const QString GridPartLayout = QStringLiteral("GridPart");
const QString GridAssLayout = QStringLiteral("GridAss");
const QString GridAssDetailLayout = QStringLiteral("GridAssDetail");

const QList<GridColumn> ItemColumns{
    {QStringLiteral("QTY"), 50, QString()},
    {QStringLiteral("MANDESC"), 80, QStringLiteral("Man Group")},
    {QStringLiteral("CAT"), 90, QStringLiteral("Code")},
    {QStringLiteral("DESCRIPTION"), 240, QString()},
    {QStringLiteral("ACTUALTRADE"), 80, QStringLiteral("Item Trade")},
    {QStringLiteral("DISC"), 50, QStringLiteral("Disc%")},
    {QStringLiteral("ACTUALCOST"), 80, QStringLiteral("Item Cost")},
    {QStringLiteral("FIT"), 60, QStringLiteral("Time")},
    {QStringLiteral("TOTALCOST"), 80, QStringLiteral("Item Total")},
    {QStringLiteral("TOTALFITTIME"), 70, QStringLiteral("Time Total")},
    {QStringLiteral("MATTYPE"), 50, QString()},
    {QStringLiteral("LABTYPE"), 50, QString()},
    {QStringLiteral("BILLNAME"), 120, QStringLiteral("Group Name")},
    {QStringLiteral("BILLQTY"), 60, QStringLiteral("Group Qty")},
    {QStringLiteral("INDEXID"), 50, QStringLiteral("Index")},
};

const QList<ColumnColour> ItemColours{
    {QStringLiteral("QTY"), Qt::black, QPalette::ToolTipBase},
    {QStringLiteral("ACTUALTRADE"), GridColours::Green},
    {QStringLiteral("ACTUALCOST"), GridColours::Green},
    {QStringLiteral("TOTALCOST"), GridColours::Green},
    {QStringLiteral("FIT"), GridColours::Navy},
    {QStringLiteral("TOTALFITTIME"), GridColours::Navy},
    {QStringLiteral("DISC"), GridColours::Maroon},
};

// The parts grid's columns as stored, with the carton price columns.
const QList<GridColumn> PartColumns{
    {QStringLiteral("MANDESC"), 80, QStringLiteral("Man Group")},
    {QStringLiteral("CATALOGUE"), 100, QStringLiteral("Code")},
    {QStringLiteral("DESCRIPTION"), 260, QString()},
    {QStringLiteral("NET2"), 80, QStringLiteral("Trade")},
    {QStringLiteral("PDISC"), 50, QString()},
    {QStringLiteral("CARTONCOST"), 80, QStringLiteral("Cost")},
    {QStringLiteral("FIT1"), 60, QStringLiteral("Time")},
};

const QList<GridColumn> AssColumns{{QStringLiteral("NAME"), 200, QStringLiteral("Assembly Name")}};

const QList<GridColumn> AssDetailColumns{
    {QStringLiteral("QTY"), 50, QString()},
    {QStringLiteral("DESCRIPTION"), 260, QStringLiteral("Item Description")},
    {QStringLiteral("FIT"), 60, QStringLiteral("Time")},
};

// Each carton price column of the parts grid and the split-pack column shown in its place, each
// with its title.
struct PriceColumn {
    QString field, title;
};
const QList<std::pair<PriceColumn, PriceColumn>> SplitPackColumns{
    {{QStringLiteral("NET2"), QStringLiteral("Trade")}, {QStringLiteral("NET1"), QStringLiteral("Trade (Net1)")}},
    {{QStringLiteral("CARTONCOST"), QStringLiteral("Cost")}, {QStringLiteral("SPLITCARTONCOST"), QStringLiteral("Cost")}},
};

// The price columns switched to the split-pack ones (`split`) or back to the carton ones, with
// their titles; widths and order stay.
void switchPriceColumns(QList<GridColumn>& columns, bool split)
{
    for (GridColumn& c : columns)
        for (const auto& [carton, splitPack] : SplitPackColumns) {
            const PriceColumn& from = split ? carton : splitPack;
            const PriceColumn& to = split ? splitPack : carton;
            if (c.fieldName.compare(from.field, Qt::CaseInsensitive) == 0) {
                c.fieldName = to.field;
                c.title = to.title;
            }
        }
}

// The costing list's colours, and red text on lines that need the estimator's eye.
class ItemDelegate : public ColumnColourDelegate {
public:
    using ColumnColourDelegate::ColumnColourDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        ColumnColourDelegate::initStyleOption(option, index);
        const auto* model = static_cast<const QueryModel*>(index.model());
        const Query* q = model->query();
        if (!q || !q->active())
            return;
        const QStringList names = q->fieldNames();
        const auto value = [&](const char* name) {
            return q->value(index.row(), static_cast<int>(names.indexOf(QString::fromLatin1(name))));
        };
        const auto money = [&](const char* name) {
            const QVariant v = value(name);
            return v.canConvert<Money>() && v.isValid() ? v.value<Money>() : Money();
        };
        if (TfrmEstimate::isRedLine(money("QTY"), money("ACTUALCOST"), value("ITEM_TYPE").toString()))
            option->palette.setColor(QPalette::Text, Qt::red);
    }
};

QToolBar* actionBar(const char* name)
{
    auto* bar = new QToolBar;
    bar->setObjectName(QString::fromLatin1(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

// Alt with a letter is a command of the key table, acted on when the key is released: it types
// nothing into the box.
void ignoreAltLetters(QWidget* box)
{
    new InputHook(box, QEvent::KeyPress,
                  [](QEvent* e) { return KeyTable::altLetter(static_cast<QKeyEvent*>(e)) != 0; });
}

QLineEdit* searchBox(const char* name, const QString& hint)
{
    auto* box = new QLineEdit;
    ignoreAltLetters(box);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    // The right button empties the box; nothing is searched.
    new InputHook(box, QEvent::MouseButtonRelease, [box](QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::RightButton)
            return false;
        box->clear();
        return true;
    });
    box->setContextMenuPolicy(Qt::NoContextMenu);
    return box;
}

} // namespace

bool TfrmEstimate::isRedLine(const Money& qty, const Money& actualCost, const QString& itemType)
{
    const QString type = itemType.trimmed();
    if (type == QLatin1String("T"))
        return true;
    return !(qty > Money() && (actualCost > Money() || type == QLatin1String("I")));
}

// ---- building the page ------------------------------------------------------------------

TfrmEstimate::Tab TfrmEstimate::createTakeOffTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTakeOff"));

    plTotals = new QWidget;
    plTotals->setObjectName(QStringLiteral("plTotals"));
    auto* totals = new QHBoxLayout(plTotals);
    const auto figure = [&](const QString& caption, const char* name) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(90);
        totals->addWidget(new QLabel(caption));
        totals->addWidget(label);
        return label;
    };
    figure(QStringLiteral("Trade"), "lbSectionTrade");
    figure(QStringLiteral("Net"), "lbSectionNet");
    figure(QStringLiteral("Time"), "lbSectionTime");
    dbtGroup = figure(QStringLiteral(" Group:"), "dbtGroup");
    totals->addStretch();
    // The label keeps its own hint while it is held down: the fitting time of the line's group.
    static const QString groupHint = QStringLiteral("Click and hold mouse down for quick view of Group Fit Time");
    dbtGroup->setToolTip(groupHint);
    new InputHook(dbtGroup, QEvent::MouseButtonPress, [this](QEvent*) {
        if (connected())
            dbtGroup->setToolTip(groupFitTime());
        return false;
    });
    new InputHook(dbtGroup, QEvent::MouseButtonRelease, [this](QEvent*) {
        dbtGroup->setToolTip(groupHint);
        return false;
    });

    GridItem = new DbGrid;
    GridItem->setObjectName(QStringLiteral("GridItem"));
    GridItem->setReadOnly(true);
    GridItem->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridItem->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridItem->setToolTip(QStringLiteral("Use 'F4' to select grid"));
    GridItem->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridItem, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmTakeoff->popup(GridItem->viewport()->mapToGlobal(at)); });
    connect(GridItem, &QAbstractItemView::doubleClicked, this, guarded(command(&TfrmEstimate::Edit2Click)));
    onEnter(GridItem, command(&TfrmEstimate::Edit2Click));
    plItems = new QWidget;
    plItems->setObjectName(QStringLiteral("plItems"));
    auto* items = new QVBoxLayout(plItems);
    items->setContentsMargins(0, 0, 0, 0);
    items->addWidget(GridItem);

    plDatabase = createPartsPanel();
    plAssembly = createAssemblyPanel();
    plAssembly->hide();
    plAssembly->setEnabled(false);
    auto* search = new QWidget;
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(plDatabase);
    searchLayout->addWidget(plAssembly);

    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    plItems->setMinimumHeight(SplitterMinimum);
    search->setMinimumHeight(SplitterMinimum);
    Splitter2->addWidget(plItems);
    Splitter2->addWidget(search);

    QToolBar* atbTakeoffEdit = actionBar("atbTakeoffEdit");
    const auto action = [this](QToolBar* bar, const QString& text, void (TfrmEstimate::*handler)()) {
        QAction* a = bar->addAction(text);
        connect(a, &QAction::triggered, this, guarded(command(handler)));
        return a;
    };
    action(atbTakeoffEdit, QStringLiteral("&Edit"), &TfrmEstimate::Edit2Click);
    action(atbTakeoffEdit, QStringLiteral("&Delete"), &TfrmEstimate::Delete1Click);
    action(atbTakeoffEdit, QStringLiteral("&View"), &TfrmEstimate::ViewClipboard1Click);
    action(atbTakeoffEdit, QStringLiteral("&Copy"), &TfrmEstimate::CopytoClipBoard1Click);
    action(atbTakeoffEdit, QStringLiteral("&Paste"), &TfrmEstimate::PastefromClipboardClick);
    ActionBuildNewAssembly = action(atbTakeoffEdit, QStringLiteral("Create Assembly"), &TfrmEstimate::NewAssemblyClick);
    ActionBuildNewAssembly->setObjectName(QStringLiteral("ActionBuildNewAssembly"));
    ActionCreateItem = action(atbTakeoffEdit, QStringLiteral("C&reate Item"), &TfrmEstimate::Part1Click);
    ActionCreateItem->setObjectName(QStringLiteral("ActionCreateItem"));
    action(atbTakeoffEdit, QStringLiteral("&Help"), &TfrmEstimate::ActionTakeoffHelpExecute);
    action(atbTakeoffEdit, QStringLiteral("&Web Link"), &TfrmEstimate::ActionWebLinkExecute);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(plTotals);
    layout->addWidget(Splitter2, 1);
    layout->addWidget(atbTakeoffEdit);

    createTakeoffMenus();

    Tab tab;
    tab.page = page;
    tab.caption = QStringLiteral("Cos&ting List");
    tab.enter = &TfrmEstimate::TakeOffTabEnter;
    tab.leave = &TfrmEstimate::TakeOffTabLeave;
    tab.resize = &TfrmEstimate::TakeOffTabResize;
    tab.keyUp = &TfrmEstimate::TakeOffTabKeyUp;
    tab.altCommand = &TfrmEstimate::TakeOffTabAltCommand;
    tab.loadLayout = &TfrmEstimate::TakeOffTabLoadLayout;
    tab.saveLayout = &TfrmEstimate::TakeOffTabSaveLayout;
    return tab;
}

QWidget* TfrmEstimate::createPartsPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("plDatabase"));
    GridPart = new DbGrid;
    GridPart->setObjectName(QStringLiteral("GridPart"));
    GridPart->setReadOnly(true);
    GridPart->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPart->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPart->setToolTip(QStringLiteral("Use 'F2' to select grid"));
    connect(GridPart, &QAbstractItemView::doubleClicked, this, guarded(command(&TfrmEstimate::GridPartDblClick)));
    onEnter(GridPart, command(&TfrmEstimate::GridPartDblClick));

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("plDataBaseSearch"));
    strip->setToolTip(QStringLiteral("Use 'F3' to select Search"));
    auto* row = new QHBoxLayout(strip);
    const auto labelled = [&](const QString& caption, QWidget* box) {
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
    };
    edCatalogue = searchBox("edCatalogue", QString());
    connect(edCatalogue, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = edCatalogue->cursorPosition();
            edCatalogue->setText(upper);
            edCatalogue->setCursorPosition(at);
        }
    });
    connect(edCatalogue, &QLineEdit::textChanged, this, [this] {
        runGuarded([this] {
            if (!edCatalogue->text().isEmpty() && edDescription->text().isEmpty() &&
                edDescription_OR->text().isEmpty() && rbStartsWith->isChecked() && connected())
                AutoSearchParts();
        });
    });
    dbluManWide = new QComboBox;
    dbluManWide->setObjectName(QStringLiteral("dbluManWide"));
    dbluManWide->setToolTip(QStringLiteral("Select Manufacturer"));
    dbluManWide->setMaxVisibleItems(20);
    connect(dbluManWide, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            if (index > 0)
                LookupData->qryManWide.locate(QStringLiteral("CODE"), {dbluManWide->itemData(index)});
            if (edDescription->text().isEmpty() && edDescription_OR->text().isEmpty() && rbStartsWith->isChecked())
                AutoSearchParts();
        });
    });
    new InputHook(dbluManWide, QEvent::MouseButtonRelease, [this](QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::RightButton)
            return false;
        dbluManWide->setCurrentIndex(0);
        AutoSearchParts();
        return true;
    });
    edDescription = searchBox("edDescription", QStringLiteral("Description MUST contain ALL the text entered here"));
    edDescription_OR =
        searchBox("edDescription_OR", QStringLiteral("Description MUST contain AT LEAST ONE of the texts entered here"));
    for (QLineEdit* box : {edCatalogue, edDescription, edDescription_OR})
        onEnter(box, command(&TfrmEstimate::GridPartDblClick));
    labelled(QStringLiteral("&Code:"), edCatalogue);
    labelled(QStringLiteral("Man &Group:"), dbluManWide);
    labelled(QStringLiteral("&Desc Has:"), edDescription);
    labelled(QStringLiteral("&OR"), edDescription_OR);
    auto* rgCat = new QWidget;
    rgCat->setObjectName(QStringLiteral("rgCat"));
    rgCat->setToolTip(QStringLiteral("Starting with is fastest"));
    auto* cat = new QHBoxLayout(rgCat);
    auto* catCaption = new QLabel(QStringLiteral("Ca&t Field Value:"));
    cat->addWidget(catCaption);
    rbStartsWith = new QRadioButton(QStringLiteral("Starts with"));
    catCaption->setBuddy(rbStartsWith);
    rbContains = new QRadioButton(QStringLiteral("Contains"));
    rbStartsWith->setChecked(true);
    cat->addWidget(rbStartsWith);
    cat->addWidget(rbContains);
    row->addWidget(rgCat);

    QToolBar* atbTakeoffItem = actionBar("atbTakeoffItem");
    const auto action = [&](const QString& text, void (TfrmEstimate::*handler)()) {
        QAction* a = atbTakeoffItem->addAction(text);
        connect(a, &QAction::triggered, this, guarded(command(handler)));
        return a;
    };
    action(QStringLiteral("&Search"), &TfrmEstimate::btnSearchClick);
    ActionAssKit = action(QStringLiteral("&Ass/Kit"), &TfrmEstimate::AssemblySearch1Click);
    ActionEndBuild = action(QStringLiteral("End &Build"), &TfrmEstimate::ActionEndBuildExecute);
    ActionEndBuild->setToolTip(QStringLiteral("Click to end Build of new assembly"));
    ActionEndBuild->setVisible(false);
    action(QStringLiteral("C&lear"), &TfrmEstimate::btnClearClick);
    row->addWidget(atbTakeoffItem);
    row->addStretch();

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridPart, 1);
    layout->addWidget(strip);
    return panel;
}

QWidget* TfrmEstimate::createAssemblyPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("plAssembly"));
    GridAss = new DbGrid;
    GridAss->setObjectName(QStringLiteral("GridAss"));
    GridAss->setReadOnly(true);
    GridAss->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAss->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAss->setToolTip(QStringLiteral("Use 'F2' to select grid"));
    connect(GridAss, &QAbstractItemView::doubleClicked, this, guarded(command(&TfrmEstimate::btnInsertAssemblyClick)));
    onEnter(GridAss, command(&TfrmEstimate::btnInsertAssemblyClick), QEvent::KeyRelease);
    GridAssDetail = new DbGrid;
    GridAssDetail->setObjectName(QStringLiteral("GridAssDetail"));
    GridAssDetail->setToolTip(QStringLiteral("Use 'F5' to select grid"));
    // Editing starts from the grid itself; the current line changing never takes the focus away.
    GridAssDetail->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    auto* Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(GridAss);
    Splitter1->addWidget(GridAssDetail);

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("plAssemblySearch"));
    strip->setToolTip(QStringLiteral("Use 'F3' to select Search"));
    auto* row = new QHBoxLayout(strip);
    edQty = new TKelmFloatEdit;
    edQty->setObjectName(QStringLiteral("edQty"));
    edQty->setAllowNegative(false);
    edQty->setValue(1);
    edQty->setToolTip(QStringLiteral(
        "Use to set Assembly Qty. i.e. the no. of assemblies you want to add - Resets to 1 after input."));
    edAssembly = new QLineEdit;
    edAssembly->setObjectName(QStringLiteral("edAssembly"));
    ignoreAltLetters(edAssembly);
    ignoreAltLetters(edQty);
    connect(edAssembly, &QLineEdit::textChanged, this, [this] {
        runGuarded([this] {
            if (session().autoSearchEnabled && connected() && LookupData)
                btnSearchAssemblyClick();
        });
    });
    new InputHook(edAssembly, QEvent::MouseButtonRelease, [this](QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            edAssemblyClick();
        return false;
    });
    cbRnd = new QCheckBox(QStringLiteral("Rnd"));
    cbRnd->setObjectName(QStringLiteral("cbRnd"));
    cbRnd->setChecked(true);
    cbRnd->setToolTip(QStringLiteral("if checked will round the quantity totals of any non meterage items to a whole "
                                     "number. i.e. for use with linear assemblies"));
    const auto labelled = [&](const QString& caption, QWidget* box) {
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
    };
    labelled(QStringLiteral("&Qty"), edQty);
    labelled(QStringLiteral("Asse&mbly"), edAssembly);
    row->addWidget(cbRnd);
    QToolBar* atbTakeoffAssembly = actionBar("atbTakeoffAssembly");
    const auto action = [&](const QString& text, void (TfrmEstimate::*handler)()) {
        QAction* a = atbTakeoffAssembly->addAction(text);
        connect(a, &QAction::triggered, this, guarded(command(handler)));
        return a;
    };
    action(QStringLiteral("&Search"), &TfrmEstimate::btnSearchAssemblyClick);
    action(QStringLiteral("&Items"), &TfrmEstimate::Database1Click);
    action(QStringLiteral("&Add"), &TfrmEstimate::btnInsertAssemblyClick);
    action(QStringLiteral("&Clear"), &TfrmEstimate::ActionClearAssemblyvaluesExecute)
        ->setToolTip(QStringLiteral("set all Assembly edit box values to defaults"));
    row->addWidget(atbTakeoffAssembly);
    row->addStretch();

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(strip);
    return panel;
}

void TfrmEstimate::createTakeoffMenus()
{
    QMenu* edit = newMenu(QStringLiteral("&Edit Estimate"));
    edit->setStatusTip(QStringLiteral("Edit items"));
    QMenu* insertNew = edit->addMenu(QStringLiteral("Insert &New"));
    insertNew->setStatusTip(QStringLiteral("Add new part or assembly "));
    addItem(insertNew, QStringLiteral("(Non database) Item to Costing"), QStringLiteral("Ctrl+P"),
            &TfrmEstimate::Part1Click);
    NewAssembly = addItem(insertNew, QStringLiteral("&Assembly to Database and Costing"), QStringLiteral("Ctrl+K"),
                          &TfrmEstimate::NewAssemblyClick);
    addItem(insertNew, QStringLiteral("&Text to Costing"), QStringLiteral("Ctrl+T"), &TfrmEstimate::Text1Click);
    addItem(edit, QStringLiteral("&Insert Next Item(s) at Cursor"), QStringLiteral("Ctrl+Ins"), &TfrmEstimate::Insert1Click);
    addItem(edit, QStringLiteral("&Edit Item"), QStringLiteral("Ctrl+E"), &TfrmEstimate::Edit2Click);
    addItem(edit, QStringLiteral("&Delete Item"), QStringLiteral("Ctrl+Del"), &TfrmEstimate::Delete1Click);
    QAction* replace = addItem(edit, QStringLiteral("Search And &Replace"), QStringLiteral("Ctrl+R"),
                               &TfrmEstimate::ActionSearchAndReplaceExecute);
    addItem(edit, QStringLiteral("Edit Selected &Group"), QStringLiteral("Ctrl+G"), &TfrmEstimate::EditSelectedGroup1Click);
    edit->addSeparator();
    addItem(edit, QStringLiteral("&View Clipboard"), QStringLiteral("Ctrl+B"), &TfrmEstimate::ViewClipboard1Click);
    addItem(edit, QStringLiteral("&Copy to ClipBoard"), QStringLiteral("Ctrl+C"), &TfrmEstimate::CopytoClipBoard1Click);
    addItem(edit, QStringLiteral("&Paste from Clipboard"), QStringLiteral("Ctrl+V"), &TfrmEstimate::PastefromClipboardClick);
    edit->addSeparator();
    addItem(edit, QStringLiteral("&Refresh View"), QString(), &TfrmEstimate::Refresh1Click);

    QMenu* navigate = newMenu(QStringLiteral("&Navigate Screen"));
    AssemblySearch1 =
        addItem(navigate, QStringLiteral("&Assembly Search"), QStringLiteral("Ctrl+M"), &TfrmEstimate::AssemblySearch1Click);
    addItem(navigate, QStringLiteral("&Item Search"), QStringLiteral("Ctrl+I"), &TfrmEstimate::Database1Click);
    navigate->addSeparator();
    addItem(navigate, QStringLiteral("Select Active Items/Assembly Data Grid "), QStringLiteral("F2"),
            &TfrmEstimate::SelectActive1Click);
    addItem(navigate, QStringLiteral("Select Search"), QStringLiteral("F3"), &TfrmEstimate::SelectSearch1Click);
    addItem(navigate, QStringLiteral("Select Estimate Costing Grid"), QStringLiteral("F4"),
            &TfrmEstimate::SelectTakeoffGrid1Click);
    addItem(navigate, QStringLiteral("Select Assembly Detail Grid"), QStringLiteral("F5"),
            &TfrmEstimate::SelectAssemblyDetailGrid1Click);
    TakeoffMenu = {fileMenu(false, false, &TfrmEstimate::Close2Click), edit, navigate};

    pmTakeoff = newMenu(QStringLiteral("pmTakeoff"));
    pmTakeoff->setObjectName(QStringLiteral("pmTakeoff"));
    addItem(pmTakeoff, QStringLiteral("Insert &Text"), QString(), &TfrmEstimate::Text1Click);
    addItem(pmTakeoff, QStringLiteral("&Insert Next Item at Cursor"), QString(), &TfrmEstimate::Insert1Click);
    addItem(pmTakeoff, QStringLiteral("&Edit Part"), QString(), &TfrmEstimate::Edit2Click);
    addItem(pmTakeoff, QStringLiteral("&Delete Part"), QString(), &TfrmEstimate::Delete1Click);
    pmTakeoff->addAction(replace);
    addItem(pmTakeoff, QStringLiteral("&Copy Item To Clipboard"), QString(), &TfrmEstimate::CopytoClipBoard1Click);
    addItem(pmTakeoff, QStringLiteral("&Refresh"), QString(), &TfrmEstimate::Refresh1Click);
    addItem(pmTakeoff, QStringLiteral("Edit Selected &Group"), QString(), &TfrmEstimate::EditSelectedGroup1Click);
}

// ---- layouts, size, keys ------------------------------------------------------------------

void TfrmEstimate::TakeOffTabLoadLayout()
{
    GridItem->setQuery(&EstimateData->qryItem);
    GridItem->loadLayout(GridItemLayout, ItemColumns);
    GridItem->setItemDelegate(new ItemDelegate(GridItem, ItemColours));

    GridPart->setQuery(&EstimateData->qryPart);
    QList<GridColumn> parts = PartColumns;
    LoadGridLayout(Settings(), GridPartLayout, parts);
    // The split-pack switch follows the stored layout, so that one estimate's pricing never
    // reaches the layout every estimate shares.
    if (EstimateData->SplitCarton == QLatin1Char('S'))
        switchPriceColumns(parts, true);
    GridPart->setColumns(parts);
    GridPart->widenToTitles();

    // The assembly grids' layouts; the assembly list's is only read, never written back.
    GridAss->loadLayout(GridAssLayout, AssColumns);
    GridAssDetail->loadLayout(GridAssDetailLayout, AssDetailColumns);
    colourColumns(GridAssDetail, {{QStringLiteral("QTY"), Qt::black, QPalette::ToolTipBase}});

    // The strip follows the sections as read and the section the list shows, as long as it stands.
    const auto totals = [this] { showSectionTotals(); };
    for (const auto signal : {&Query::rowsReset, &Query::currentRowChanged})
        connect(&EstimateData->qrySection, signal, plTotals, totals);
    connect(&EstimateData->qrySection, &Query::rowChanged, plTotals, totals);
    connect(&EstimateData->qryItem, &Query::rowsReset, plTotals, totals);
    showSectionTotals();
    new LabelBinder(dbtGroup, &EstimateData->qryItem, QStringLiteral("BILLNAME"));
}

void TfrmEstimate::showSectionTotals()
{
    const Query& sections = EstimateData->qrySection;
    const int row = EstimateData->shownSection().rowIn(sections);
    for (const auto& [label, column] : {std::pair{"lbSectionTrade", "TRADE"}, {"lbSectionNet", "COST"},
                                        {"lbSectionTime", "FITTIME"}}) {
        QString text;
        if (row >= 0) {
            const RowScope at(sections, row);
            text = sections.field(QString::fromLatin1(column)).displayText();
        }
        plTotals->findChild<QLabel*>(QString::fromLatin1(label))->setText(text);
    }
}

void TfrmEstimate::TakeOffTabSaveLayout()
{
    Settings settings;
    QList<GridColumn> parts = GridPart->columns();
    // The layout is stored with the carton columns, whatever this estimate shows.
    switchPriceColumns(parts, false);
    SaveGridLayout(settings, GridPartLayout, parts);
    SaveGridLayout(settings, GridItemLayout, GridItem->columns());
    SaveGridLayout(settings, GridAssDetailLayout, GridAssDetail->columns());
}

void TfrmEstimate::TakeOffTabResize()
{
    const int third = height() / 3;
    Splitter2->setSizes({third, std::max(SplitterMinimum, Splitter2->height() - third)});
}

bool TfrmEstimate::TakeOffTabKeyUp(QKeyEvent* event)
{
    const bool parts = plDatabase->isEnabled();
    const auto focus = [](QWidget* w) {
        w->setFocus();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_F2: return focus(parts ? static_cast<QWidget*>(GridPart) : GridAss);
    case Qt::Key_F3: return focus(parts ? edCatalogue : edAssembly);
    case Qt::Key_F4: return focus(GridItem);
    case Qt::Key_F5: return !parts && focus(GridAssDetail);
    default: return false;
    }
}

std::function<void()> TfrmEstimate::TakeOffTabAltCommand(int letter)
{
    using Handler = void (TfrmEstimate::*)();
    QList<std::pair<int, Handler>> table;
    if (plDatabase->isEnabled()) {
        table = {{Qt::Key_S, &TfrmEstimate::btnSearchClick},
                 {Qt::Key_A, &TfrmEstimate::AssemblySearch1Click},
                 {Qt::Key_L, &TfrmEstimate::btnClearClick}};
        if (ActionEndBuild->isVisible())
            table.append({Qt::Key_U, &TfrmEstimate::ActionEndBuildExecute});
    } else {
        table = {{Qt::Key_S, &TfrmEstimate::btnSearchAssemblyClick},
                 {Qt::Key_I, &TfrmEstimate::Database1Click},
                 {Qt::Key_A, &TfrmEstimate::btnInsertAssemblyClick},
                 {Qt::Key_C, &TfrmEstimate::ActionClearAssemblyvaluesExecute}};
    }
    for (const auto& [key, handler] : std::as_const(table))
        if (key == letter)
            return [this, handler = handler] { (this->*handler)(); };
    return {};
}

void TfrmEstimate::SelectActive1Click()
{
    if (plDatabase->isEnabled())
        GridPart->setFocus();
    else
        GridAss->setFocus();
}

void TfrmEstimate::SelectSearch1Click()
{
    if (plDatabase->isEnabled())
        edCatalogue->setFocus();
    else
        edAssembly->setFocus();
}

void TfrmEstimate::SelectTakeoffGrid1Click()
{
    if (plDatabase->isEnabled())
        GridItem->setFocus();
}

void TfrmEstimate::SelectAssemblyDetailGrid1Click()
{
    if (plAssembly->isEnabled())
        GridAssDetail->setFocus();
}

// ---- entering and leaving ----------------------------------------------------------------

void TfrmEstimate::TakeOffTabEnter()
{
    setMenus(TakeoffMenu);
    if (!connected())
        return;
    if (EstimateData->currentSectionNo() == 0 && CreateDefaultSection())
        Dialogs::information(QStringLiteral("No Sections Existed - A Default Section has been created. \rYou can "
                                            "edit the default section name at any stage by selecting the [Section "
                                            "Tab], then selecting Edit Estimate | Edit Description from the menu"));
    if (!LookupData) {
        LookupData = new TDataModuleData(ConnectionParams::fromSession(session()), this);
        GridAss->setQuery(&LookupData->qryAss);
        GridAssDetail->setQuery(&LookupData->qryAssDetail);
    }
    plTotals->setVisible(session().showTakeoffTotals);
    TakeOffTabResize();
    if (LookupData->dbData.connected()) {
        LookupData->OpenManufacturers();
        LookupData->OpenCommodities();
        fillManufacturers();
    }
    // The current section of the section list becomes the one on show: the caption names it.
    const SectionRef wasShown = EstimateData->shownSection();
    EstimateData->OpenItems();
    setWindowTitle(QStringLiteral("Estimate: ") + EstimateNo + QStringLiteral(" ~ Section: ") +
                   EstimateData->shownSection().name);
    // Off the Sections tab the user chose the section; from any other tab, a list that no longer
    // holds the section shown before has moved to another without the user's word, and says so.
    if (m_previousTab != SectionsTab && !wasShown.isNone() && wasShown.rowIn(EstimateData->qrySection) < 0)
        Dialogs::information(SectionGoneError::movedText(wasShown, EstimateData->shownSection()));
}

bool TfrmEstimate::TakeOffTabLeave()
{
    LastTabName = QStringLiteral("Takeoff");
    setWindowTitle(QStringLiteral("Estimate: ") + EstimateNo);
    if (!connected() || !EstimateData->InsertAtCursor)
        return true;
    // The pending insert at the cursor is given up; the number drawn for it is committed.
    try {
        runProcedure(QStringLiteral("SPGET_NEXT_ITEMINDEXID"), [this](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
        });
    } catch (const std::exception&) {
        showHandlerException(std::current_exception());
    }
    EstimateData->InsertAtCursor = false;
    return true;
}

void TfrmEstimate::fillManufacturers()
{
    const QVariant chosen = dbluManWide->currentData();
    QSignalBlocker blocked(dbluManWide);
    dbluManWide->clear();
    dbluManWide->addItem(QString());
    Query& q = LookupData->qryManWide;
    const QStringList names = q.fieldNames();
    const int description = static_cast<int>(names.indexOf(QStringLiteral("DESCRIPTION")));
    const int code = static_cast<int>(names.indexOf(QStringLiteral("CODE")));
    for (int row = 0; row < q.recordCount(); ++row)
        dbluManWide->addItem(q.value(row, description).toString(), q.value(row, code));
    dbluManWide->setCurrentIndex(std::max(0, dbluManWide->findData(chosen)));
}

// ---- parts search ---------------------------------------------------------------------------

void TfrmEstimate::btnSearchClick()
{
    PartSearchCriteria criteria;
    if (dbluManWide->currentIndex() > 0)
        criteria.manufacturer = dbluManWide->currentData();
    criteria.catalogue = edCatalogue->text();
    criteria.catalogueContains = rbContains->isChecked();
    criteria.allWords = edDescription->text();
    criteria.anyWords = edDescription_OR->text();
    const PartSearchSql search = PartSearchSql::build(criteria);
    if (!search.hasCondition)
        return;
    WaitCursor wait;
    try {
        search.open(EstimateData->qryPart);
    } catch (const std::exception&) {
        EstimateData->qryPart.closeQuietly();
        showHandlerException(std::current_exception());
    }
}

void TfrmEstimate::AutoSearchParts()
{
    if (session().autoSearchEnabled)
        btnSearchClick();
}

void TfrmEstimate::btnClearClick()
{
    dbluManWide->setCurrentIndex(0);
    edCatalogue->clear();
    edDescription->clear();
}

void TfrmEstimate::GridPartDblClick()
{
    if (!EstimateData->qryPart.active() || EstimateData->qryPart.isEmpty())
        return;
    TfrmItemInsert dialog(*this);
    dialog.exec();
}

// ---- panel switch and assemblies --------------------------------------------------------------

void TfrmEstimate::Database1Click()
{
    if (plAssembly->isEnabled()) {
        plAssembly->hide();
        plAssembly->setEnabled(false);
        plDatabase->setEnabled(true);
        plDatabase->show();
        TakeOffTabResize();
        if (LookupData) {
            LookupData->qryAssDetail.closeQuietly();
            LookupData->qryAssDetail.unprepare();
            LookupData->qryAss.closeQuietly();
            LookupData->qryAss.unprepare();
        }
    }
    edCatalogue->setFocus();
}

void TfrmEstimate::AssemblySearch1Click()
{
    if (AssemblyBuildMode)
        return;
    if (plDatabase->isEnabled()) {
        plDatabase->hide();
        plDatabase->setEnabled(false);
        plAssembly->setEnabled(true);
        plAssembly->show();
        TakeOffTabResize();
    }
    edAssembly->setFocus();
    if (!LookupData)
        return;
    Query& ass = LookupData->qryAss;
    ass.close();
    ass.unprepare();
    ass.setSql(QStringLiteral("SELECT A.* FROM ASS A ORDER BY A.NAME"));
    ass.prepare();
    ass.open();
}

void TfrmEstimate::edAssemblyClick()
{
    // A click searches again for what the box holds, as typing would.
    if (session().autoSearchEnabled && connected() && !edAssembly->text().isEmpty())
        btnSearchAssemblyClick();
}

void TfrmEstimate::btnSearchAssemblyClick()
{
    if (!LookupData)
        return;
    Query& ass = LookupData->qryAss;
    ass.close();
    ass.unprepare();
    const QString name = edAssembly->text();
    if (name.isEmpty()) {
        ass.setSql(QStringLiteral("SELECT * FROM ASS ORDER BY NAME"));
    } else {
        ass.setSql(QStringLiteral("SELECT * FROM ASS Where UPPER(NAME) STARTING WITH UPPER(:NAME) ORDER BY NAME"));
        ass.param(QStringLiteral("NAME")).setAsString(name);
    }
    try {
        ass.prepare();
        ass.open();
    } catch (const std::exception&) {
        ass.closeQuietly();
        showHandlerException(std::current_exception());
    }
}

void TfrmEstimate::btnInsertAssemblyClick()
{
    // The number of assemblies, read before anything else happens; an emptied box adds one.
    const Money qty = edQty->text().trimmed().isEmpty() ? Money(1) : edQty->figure();
    if (AssemblyBuildMode)
        ActionEndBuildExecute();
    if (!LookupData || !LookupData->qryAss.active() || LookupData->qryAss.isEmpty())
        return;
    Query& detail = LookupData->qryAssDetail;
    if (detail.editing())
        detail.post();
    QList<ItemWrite::AssemblyLine> lines;
    const auto money = [&](const char* name) { return detail.field(QString::fromLatin1(name)).asMoney(); };
    for (int row = 0; detail.active() && row < detail.recordCount(); ++row) {
        const RowScope at(detail, row);
        lines.append({detail.field(QStringLiteral("UN")).asString(), money("QTY"), money("FIT"), money("COM"),
                      money("MAINT")});
    }
    const QString name = LookupData->qryAss.field(QStringLiteral("NAME")).asString();
    const bool atCursor = EstimateData->InsertAtCursor;
    const QVariant line = atCursor ? EstimateData->qryItem.bookmark() : QVariant();
    {
        // At the cursor the estimate's later lines move to make room, which grows with the estimate.
        const WaitNotice wait(this, QStringLiteral("Adding the assembly..."));
        const bool written = ItemWrite::runShown(*EstimateData, [&] {
            CurrentGroupID = ItemWrite::insertAssembly(*EstimateData, name, qty, cbRnd->isChecked(), lines, atCursor);
        });
        if (written && atCursor)
            EstimateData->ReopenItems();
        CurrentGroupID = 0;
        EstimateData->InsertAtCursor = false;
        returnToLine(line, written && atCursor);
    }
    edQty->setValue(1);
    edAssembly->setFocus();
}

void TfrmEstimate::ActionClearAssemblyvaluesExecute()
{
    edQty->setValue(1);
    edAssembly->clear();
    edAssembly->setFocus();
}

void TfrmEstimate::ActionEndBuildExecute()
{
    setAssemblyBuildMode(false);
}

void TfrmEstimate::setAssemblyBuildMode(bool on)
{
    if (AssemblyBuildMode && !on)
        CurrentGroupID = 0;
    AssemblyBuildMode = on;
    for (QAction* offered : {AssemblySearch1, NewAssembly, ActionBuildNewAssembly})
        offered->setEnabled(!on);
    ActionAssKit->setVisible(!on);
    ActionEndBuild->setVisible(on);
    ActionEndBuild->setToolTip(on ? QStringLiteral("Click to end Build of new assembly ") + BuildAssemblyName
                                  : QStringLiteral("Click to end Build of new assembly"));
}

// ---- item commands ------------------------------------------------------------------------------

void TfrmEstimate::returnToLine(const QVariant& line, bool insertedAtCursor)
{
    ItemWrite::returnToLine(*EstimateData, line, insertedAtCursor);
    if (plTotals->isVisible())
        EstimateData->RefreshSections();
}

QString TfrmEstimate::groupFitTime()
{
    Query& items = EstimateData->qryItem;
    if (!items.active() || items.isEmpty())
        return dbtGroup->toolTip();
    const QString billName = items.field(QStringLiteral("BILLNAME")).asString();
    const qint64 groupId = items.field(QStringLiteral("GROUPID")).asInteger();
    if (billName.isEmpty())
        return dbtGroup->toolTip();
    // The unit fitting times of the group's lines in the section, not times their quantities.
    Query sum(EstimateData->dbEstimate,
              QStringLiteral("Select sum(I.Fit) As Fit From Item I Where I.Estimate = :Estimate And I.SectionNo = "
                             ":SectionNo \n") +
                  (groupId > 0 ? QStringLiteral("And I.GroupID = :Range") : QStringLiteral("And I.BillName = :Range")));
    sum.param(QStringLiteral("Estimate")).setValue(items.field(QStringLiteral("ESTIMATE")).value());
    sum.param(QStringLiteral("SectionNo")).setValue(items.field(QStringLiteral("SECTIONNO")).value());
    if (groupId > 0)
        sum.param(QStringLiteral("Range")).setAsInteger(groupId);
    else
        sum.param(QStringLiteral("Range")).setAsString(billName);
    sum.open();
    const Field& fit = sum.field(QStringLiteral("FIT"));
    return fit.isNull() ? QString() : figureText(fit.asMoney());
}

void TfrmEstimate::Insert1Click()
{
    EstimateData->InsertAtCursor = true;
}

void TfrmEstimate::Edit2Click()
{
    if (!EstimateData->qryItem.active() || EstimateData->qryItem.isEmpty())
        return;
    if (AssemblyBuildMode)
        addLineToBuiltAssembly();
    else
        TfrmItemEdit(*this, TfrmItemEdit::Opener::Estimate).exec();
}

void TfrmEstimate::addLineToBuiltAssembly()
{
    if (!LookupData)
        return;
    // Cancelling ends the command without a word; a quantity the assembly line cannot hold, or one
    // that is no number, ends it with the refusal in words.
    const std::optional<Money> qty = askFigure(QStringLiteral("New Assembly Item"), QStringLiteral("Enter Quantity:"),
                                               QString(), FigureRange::assemblyQuantity(), QStringLiteral("quantity"));
    if (!qty)
        return;
    Query& items = EstimateData->qryItem;
    const ItemWrite::AssemblyLine line{items.field(QStringLiteral("UN")).asString(), *qty,
                                       items.field(QStringLiteral("FIT")).asMoney(),
                                       items.field(QStringLiteral("COMTIME")).asMoney(),
                                       items.field(QStringLiteral("MAINTTIME")).asMoney()};
    // The costing list is not changed: the row goes to the assembly alone, committed on its own.
    // Only a catalogue part can be an assembly line: a text line or a one-off item would leave the
    // assembly one that fails every later insert of it.
    Connection& db = LookupData->dbData;
    Query part(db, QStringLiteral("Select UN From Part Where UN = :UN"));
    try {
        runWriteSequence(db, nullptr, [&] {
            part.param(QStringLiteral("UN")).setAsString(line.un);
            part.open();
            if (part.isEmpty())
                throw DbError(QStringLiteral("\"%1\" is not a part of the catalogue.").arg(line.un));
            part.close();
            ItemWrite::addToAssembly(db, BuildAssemblyID, line);
        });
    } catch (const std::exception&) {
        Dialogs::error(QStringLiteral("Unable to Add Item to New Assembly"));
    }
}

void TfrmEstimate::Delete1Click()
{
    Query& items = EstimateData->qryItem;
    if (!items.active() || items.isEmpty()) {
        Dialogs::information(QStringLiteral("No part selected!"));
        return;
    }
    ItemWrite::runShown(*EstimateData, [this] { ItemWrite::remove(*EstimateData); });
    if (plTotals->isVisible())
        EstimateData->RefreshSections();
}

void TfrmEstimate::Refresh1Click()
{
    EstimateData->ReopenItems();
}

void TfrmEstimate::EditSelectedGroup1Click()
{
    Query& items = EstimateData->qryItem;
    if (!items.active() || items.isEmpty())
        return;
    if ((items.field(QStringLiteral("BILLNAME")).asString().isEmpty() &&
         items.field(QStringLiteral("GROUPID")).asInteger() <= 0) ||
        ItemWrite::isTextLine(items)) {
        Dialogs::information(QStringLiteral("This is not a Group Item"));
        return;
    }
    const QVariant line = items.bookmark();
    TfrmItemEditGroup(*this).exec();
    EstimateData->ReopenItems();
    returnToLine(line);
}

// ---- new lines: one-off item, text line, new assembly ----------------------------------------

void TfrmEstimate::Part1Click()
{
    TfrmItemNew dialog(*this);
    dialog.exec();
}

void TfrmEstimate::Text1Click()
{
    TfrmItemText dialog(*this);
    dialog.exec();
}

void TfrmEstimate::NewAssemblyClick()
{
    // The assembly is stored in the catalogue through the window's lookup connection.
    if (!LookupData || !LookupData->dbData.connected())
        return;
    TfrmItemAssNew dialog(*this);
    dialog.exec();
}

// ---- search and replace ----------------------------------------------------------------------

void TfrmEstimate::ActionSearchAndReplaceExecute()
{
    TfrmReplace dialog(*this);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------

void TfrmEstimate::CopytoClipBoard1Click()
{
    QList<int> rows;
    for (const QModelIndex& index : GridItem->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty()) {
        Dialogs::information(QStringLiteral("No Row(s) Selected for Copy"));
        return;
    }
    std::sort(rows.begin(), rows.end());
    const QVariant line = EstimateData->qryItem.bookmark();
    try {
        ItemWrite::copyToClipboard(*EstimateData, session().sessionUser, rows);
    } catch (const std::exception&) {
        showHandlerException(std::current_exception());
    }
    EstimateData->qryItem.gotoBookmark(line);
}

void TfrmEstimate::PastefromClipboardClick()
{
    const Dialogs::Button answer = Dialogs::confirm(
        QStringLiteral("Pasting Contents of Clipboard.\rDo you wish to use the 'Current' fitting times as they exist "
                       "on the materials Now?\rSelect No to use the 'Original' fitting times that were used when you "
                       "Added the materials to the estimate.\rSelect Cancel to exit."),
        Dialogs::Yes | Dialogs::No | Dialogs::Cancel);
    if (answer == Dialogs::Cancel)
        return;
    const bool atCursor = EstimateData->InsertAtCursor;
    const QVariant line = atCursor ? EstimateData->qryItem.bookmark() : QVariant();
    PaintingLocked locked(this);
    WaitCursor wait;
    bool pasted = false;
    try {
        ItemWrite::pasteFromClipboard(*EstimateData, session().sessionUser, answer == Dialogs::No, atCursor);
        pasted = true;
    } catch (const std::exception&) {
        showHandlerException(std::current_exception());
    }
    EstimateData->InsertAtCursor = false;
    EstimateData->ReopenItems();
    returnToLine(line, pasted && atCursor);
}

// ---- web link and help ----------------------------------------------------------------------------

void TfrmEstimate::ActionWebLinkExecute()
{
    const QString address = LookupData && LookupData->qryManWide.active()
                                ? LookupData->qryManWide.field(QStringLiteral("WEB")).asString()
                                : QString();
    if (address.trimmed().isEmpty()) {
        Dialogs::information(QStringLiteral("No Web Address entry for this Manufacturer"));
        return;
    }
    if (dbluManWide->currentIndex() <= 0) {
        Dialogs::information(QStringLiteral("No Manufacturer Selected"));
        return;
    }
    if (!openWebLink(address))
        Dialogs::information(QStringLiteral("Only web addresses starting with http:// or https:// are opened:\r") +
                             address);
}

void TfrmEstimate::ActionTakeoffHelpExecute()
{
    showHelpContext(QStringLiteral("Brenvo"), TakeoffHelpContext);
}
