/*
 * Builds the filter dialog's two panes, turns each checked condition into one SQL line with a
 * bound parameter, and reruns the estimate's item query with those lines. build creates and lays
 * out the widgets, and FormCreate then binds the grid's columns to that query and closes it. Each
 * ApplyBtnClick closes, rewrites, reprepares and reopens the query, so the grid shows the
 * conditions of the last Apply. A double-click or Enter on a row opens the line editor on the
 * query's current row. done closes the query again before the dialog finishes.
 */
#include "editor/TfrmItemFilter.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/InputHook.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEdit.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/TKelmCurrEdit.h"
#include "shared/TKelmIntEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The only comparisons a condition may make; the first is the one a box falls back to.
const QStringList Comparisons = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")};

// Creates a captioned check box whose object name is the member name it is stored in.
QCheckBox* checkBox(const QString& caption, const char* name)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Creates a default-constructed widget of any type and gives it the object name passed, as
// checkBox does for check boxes.
template <class Edit>
Edit* named(const char* name)
{
    auto* edit = new Edit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

const QString TfrmItemFilter::TextLineMessage = QStringLiteral("Can not edit a text item, delete and replace");

// All widgets exist before FormCreate runs, because FormCreate sets up DBGrid1's columns; the
// dialog is a child of the estimate window and keeps a reference to it.
TfrmItemFilter::TfrmItemFilter(TfrmEstimate& estimate) : QDialog(&estimate), EstimateWindow(estimate)
{
    setObjectName(QStringLiteral("frmItemFilter"));
    setWindowTitle(QStringLiteral("Filter Takeoff"));
    setSizeGripEnabled(true);
    resize(1000, 600);
    build();
    runGuarded([this] { FormCreate(); });
}

// The box is editable so a comparison can be typed, but NoInsert means typed text never adds an
// item, so the list stays exactly Comparisons.
QComboBox* TfrmItemFilter::comparisonBox(const char* name)
{
    auto* box = named<QComboBox>(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(Comparisons);
    // Anything typed but a comparison the query knows snaps back to "=", selected, so that the
    // next key typed replaces it.
    connect(box, &QComboBox::editTextChanged, box, [box](const QString& text) {
        // For example, typing ">" keeps ">", but typing ">=" turns the box back to "=" on the
        // second key.
        if (Comparisons.contains(text))
            return;
        // setEditText raises editTextChanged again with "=", which is in the list, so the handler
        // returns on that call instead of looping.
        box->setEditText(Comparisons.first());
        box->lineEdit()->selectAll();
    });
    return box;
}

// Creates every widget before laying any out. The figure boxes start at Money() and the section
// box at 0, the two type spin boxes start at 1, and All is the default match.
void TfrmItemFilter::build()
{
    cbItemCode = checkBox(QStringLiteral("Item Code like"), "cbItemCode");
    edCode = named<QLineEdit>("edCode");
    cbItemDescription = checkBox(QStringLiteral("Item Description Like"), "cbItemDescription");
    edDescription = named<QLineEdit>("edDescription");
    cbItemCost = checkBox(QStringLiteral("Item Cost"), "cbItemCost");
    edItemCondition = comparisonBox("edItemCondition");
    edCost = named<TKelmCurrEdit>("edCost");
    cbLabourTime = checkBox(QStringLiteral("Time"), "cbLabourTime");
    edLabourCondition = comparisonBox("edLabourCondition");
    edLabour = named<TKelmCurrEdit>("edLabour");
    cbItemQty = checkBox(QStringLiteral("Item Qty"), "cbItemQty");
    edQtyCondition = comparisonBox("edQtyCondition");
    edQty = named<TKelmCurrEdit>("edQty");
    cbSectionID = checkBox(QStringLiteral("Section ID"), "cbSectionID");
    edSectionIDCondition = comparisonBox("edSectionIDCondition");
    edSectionID = named<TKelmIntEdit>("edSectionID");
    cbManGroup = checkBox(QStringLiteral("Man Group ="), "cbManGroup");
    edManGroup = named<QLineEdit>("edManGroup");
    cbLabType = checkBox(QStringLiteral("Labour/Time Type ="), "cbLabType");
    edLabType = named<QSpinBox>("edLabType");
    cbMatType = checkBox(QStringLiteral("Material Type ="), "cbMatType");
    edMatType = named<QSpinBox>("edMatType");
    for (TKelmCurrEdit* box : {edCost, edLabour, edQty})
        box->setValue(Money());
    edSectionID->setValue(0);
    // The boxes stand beside check boxes, which name them in messages.
    edCost->setFigureName(QStringLiteral("item cost"));
    edLabour->setFigureName(QStringLiteral("time"));
    edQty->setFigureName(QStringLiteral("item qty"));
    edSectionID->setFigureName(QStringLiteral("section ID"));
    // A spin box cannot go below 1 or above 10, so a checked type condition always asks for a type
    // from 1 to 10.
    for (QSpinBox* box : {edLabType, edMatType}) {
        box->setRange(1, 10);
        box->setValue(1);
    }

    auto* conditions = new QGridLayout;
    // Appends one grid row. When there is a comparison box it goes in column 1 and the value in
    // column 2; otherwise the value spans columns 1 and 2, so every value box ends at the same
    // right edge.
    const auto row = [&](QCheckBox* check, QWidget* comparison, QWidget* value) {
        const int at = conditions->rowCount();
        conditions->addWidget(check, at, 0);
        if (comparison)
            conditions->addWidget(comparison, at, 1);
        conditions->addWidget(value, at, comparison ? 2 : 1, 1, comparison ? 1 : 2);
    };
    row(cbItemCode, nullptr, edCode);
    row(cbItemDescription, nullptr, edDescription);
    row(cbItemCost, edItemCondition, edCost);
    row(cbLabourTime, edLabourCondition, edLabour);
    row(cbItemQty, edQtyCondition, edQty);
    row(cbSectionID, edSectionIDCondition, edSectionID);
    row(cbManGroup, nullptr, edManGroup);
    row(cbLabType, nullptr, edLabType);
    row(cbMatType, nullptr, edMatType);

    // All or Any only decides how the checked conditions are joined to each other; queryLines
    // always keeps the estimate test.
    auto* rgMatch = new QGroupBox(QStringLiteral("Match Conditions"));
    rgMatch->setObjectName(QStringLiteral("rgMatch"));
    rbAll = named<QRadioButton>("rbAll");
    rbAll->setText(QStringLiteral("All"));
    rbAny = named<QRadioButton>("rbAny");
    rbAny->setText(QStringLiteral("Any"));
    rbAll->setChecked(true);
    auto* match = new QHBoxLayout(rgMatch);
    match->addWidget(rbAll);
    match->addWidget(rbAny);

    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each command becomes a toolbar button and an action of the dialog with its shortcut, and
    // guarded wraps its handler.
    const auto command = [&](const QString& text, const char* name, const char* key, std::function<void()> run) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        addAction(action);
        connect(action, &QAction::triggered, this, guarded(std::move(run)));
        return action;
    };
    ActionApply = command(QStringLiteral("&Apply"), "ActionApply", "Alt+A", [this] { ApplyBtnClick(); });
    ActionApply->setToolTip(QStringLiteral("Apply fliter"));
    ActionClear = command(QStringLiteral("C&lear"), "ActionClear", "Alt+L", [this] { ClearBtnClick(); });
    ActionHelp = command(QStringLiteral("&Help"), "ActionHelp", "Alt+H",
                         [] { showHelpContext(QStringLiteral("Brenvo"), HelpContext); });

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("plConditions"));
    auto* left = new QVBoxLayout(panel);
    left->addLayout(conditions);
    left->addWidget(rgMatch);
    left->addWidget(bar);
    left->addStretch(1);

    // Only one row can be selected, and the double-click handler reads the query's current row
    // rather than the selection.
    DBGrid1 = named<DbGrid>("DBGrid1");
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded([this] { DBGrid1DblClick(); }));
    // Enter in the list opens the line, as a double-click does.
    onEnter(DBGrid1, [this] { DBGrid1DblClick(); });

    // Neither pane can be collapsed or made narrower than MinimumPaneWidth. Stretch factor 1 on
    // pane 1 gives any extra width to the grid.
    Splitter1 = named<QSplitter>("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    for (QWidget* pane : {panel, static_cast<QWidget*>(DBGrid1)}) {
        pane->setMinimumWidth(MinimumPaneWidth);
        Splitter1->addWidget(pane);
    }
    Splitter1->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter1);
}

// Binds the grid to the estimate's item query and sets its thirteen columns.
void TfrmItemFilter::FormCreate()
{
    Query& items = EstimateWindow.EstimateData->qryItem;
    // Descriptions run to a hundred characters: their column shows a good part of one.
    const int descriptionWidth = DBGrid1->fontMetrics().horizontalAdvance(QString(40, u'x'));
    // An empty caption takes the field's display label, or the bare field name when the query has
    // no such field. Each column is 80 pixels wide except DESCRIPTION, which is the width of forty
    // 'x' characters.
    const auto title = [&items, descriptionWidth](const char* name, const char* caption) {
        const QString field = QString::fromLatin1(name);
        const int width = field == u"DESCRIPTION" ? descriptionWidth : 80;
        if (*caption)
            return GridColumn{field, width, QString::fromLatin1(caption)};
        const Field* f = items.findField(field);
        return GridColumn{field, width, f ? f->displayLabel() : field};
    };
    DBGrid1->setQuery(&items);
    DBGrid1->setColumns({title("SECTIONNO", "Sec ID"), title("MANDESC", "Man Group"), title("CAT", "Code"),
                         title("DESCRIPTION", ""), title("QTY", ""), title("DISC", ""),
                         title("ACTUALCOST", "Item Cost"), title("FIT", "Time"), title("MATTYPE", "Mat Type"),
                         title("LABTYPE", "Lab/Time Type"), title("BILLNAME", "Group Name"),
                         title("BILLQTY", "Group Qty"), title("SUPPLIER", "")});
    // No heading cut short: a column starts at least as wide as its title.
    QHeaderView* header = DBGrid1->horizontalHeader();
    // sectionSizeHint follows the title text. For example, an 80-pixel column whose title needs
    // 110 pixels grows to 110, while a column already wider than its title keeps its width.
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
    // The query is left closed, so the grid shows no lines until ApplyBtnClick opens it with the
    // filter's SQL; DBGrid1DblClick ignores a closed query.
    items.close();
}

// ---- the query ----------------------------------------------------------------------------------

QString TfrmItemFilter::comparison(const QComboBox* box)
{
    // indexOf gives -1 for text not in the list, and max turns that into 0, so a box showing "<>"
    // reads as "=". The result always comes from Comparisons, never from the typed text, so only
    // those three strings reach the SQL.
    return Comparisons.at(std::max<qsizetype>(0, Comparisons.indexOf(box->currentText())));
}

// Adds one condition per checked box, in the fixed order of the boxes rather than the order they
// were checked. Text values are upper-cased to match the Upper() each text line applies to its
// column.
QList<TfrmItemFilter::Condition> TfrmItemFilter::checkedConditions() const
{
    QList<Condition> list;
    const auto add = [&list](const QCheckBox* check, const QString& line, const char* param, const QVariant& value) {
        if (check->isChecked())
            list.append({line, QString::fromLatin1(param), value});
    };
    // With the time box set to ">", this builds " I.Fit > :LabourTime". Only the comparison is
    // written into the text; the value always goes in through the parameter.
    const auto compared = [](const char* column, const QComboBox* box, const char* param) {
        return QStringLiteral(" I.%1 %2 :%3").arg(QString::fromLatin1(column), comparison(box), QString::fromLatin1(param));
    };
    // The wildcards are joined on by the query: the parameter is the typed text, which a text longer
    // than the column matches in no line.
    add(cbItemCode, QStringLiteral(" Upper(I.Cat) like '%' || :ItemCode || '%'"), "ItemCode", edCode->text().toUpper());
    add(cbItemDescription, QStringLiteral(" Upper(I.Description) like '%' || :ItemDescription || '%'"), "ItemDescription",
        edDescription->text().toUpper());
    add(cbItemCost, compared("ActualCost", edItemCondition, "ItemCost"), "ItemCost", QVariant::fromValue(edCost->Value()));
    add(cbLabourTime, compared("Fit", edLabourCondition, "LabourTime"), "LabourTime",
        QVariant::fromValue(edLabour->Value()));
    add(cbItemQty, compared("Qty", edQtyCondition, "Qty"), "Qty", QVariant::fromValue(edQty->Value()));
    add(cbSectionID, compared("SectionNo", edSectionIDCondition, "SectionNo"), "SectionNo",
        QVariant::fromValue<qlonglong>(edSectionID->Value()));
    add(cbManGroup, QStringLiteral(" Upper(I.ManDesc) = :ManDesc"), "ManDesc", edManGroup->text().toUpper());
    add(cbLabType, QStringLiteral("I.LabType = :LabType"), "LabType", QVariant::fromValue<qlonglong>(edLabType->value()));
    add(cbMatType, QStringLiteral(" I.MatType = :MatType"), "MatType", QVariant::fromValue<qlonglong>(edMatType->value()));
    return list;
}

// With two conditions and any set, the lines are: the Select line, " Where I.Estimate =
// :Estimate", " And ( ", the first condition, " Or ", the second, " ) " and the Order by line. The
// brackets stop the Or from reaching past the estimate test. With no conditions the bracket lines
// are left out, and every line of the estimate is listed.
QStringList TfrmItemFilter::queryLines(const QList<Condition>& conditions, bool any)
{
    QStringList lines = {QStringLiteral("Select I.* From Item I"), QStringLiteral(" Where I.Estimate = :Estimate")};
    if (!conditions.isEmpty())
        lines << QStringLiteral(" And ( ");
    for (const Condition& condition : conditions) {
        // Comparing addresses puts the joiner before every condition except the first, even when
        // two conditions have the same text.
        if (&condition != &conditions.first())
            lines << (any ? QStringLiteral(" Or ") : QStringLiteral(" And "));
        lines << condition.line;
    }
    if (!conditions.isEmpty())
        lines << QStringLiteral(" ) ");
    lines << QStringLiteral(" Order by I.SectionNo, I.IndexID");
    return lines;
}

// The query is closed and unprepared before its SQL is replaced. Parameters are set only after
// setSql, because they belong to the new text. Estimate is always set; each checked condition sets
// the one parameter its line names.
void TfrmItemFilter::ApplyBtnClick()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    const QList<Condition> conditions = checkedConditions();
    Query& items = data.qryItem;
    items.close();
    if (items.prepared())
        items.unprepare();
    items.setSql(queryLines(conditions, rbAny->isChecked()).join(QLatin1Char('\n')));
    items.param(QStringLiteral("Estimate")).setAsString(data.EstimateNo);
    for (const Condition& condition : conditions)
        items.param(condition.param).setValue(condition.value);
    items.prepare();
    items.open();
}

// Empties the code and description boxes and resets cost and time to Money(). The check boxes,
// comparisons, the other value boxes and the listed lines are left as they are until Apply runs
// again.
void TfrmItemFilter::ClearBtnClick()
{
    edCode->clear();
    edDescription->clear();
    edCost->setValue(Money());
    edLabour->setValue(Money());
}

// ---- editing a line -------------------------------------------------------------------------------

void TfrmItemFilter::DBGrid1DblClick()
{
    // A closed or empty list, such as before the first Apply, does nothing. A text line is refused
    // with TextLineMessage. Any other line opens the line editor modally on the query's current
    // row, marked as opened from the filter.
    const Query& items = EstimateWindow.EstimateData->qryItem;
    if (!items.active() || items.isEmpty())
        return;
    if (ItemWrite::isTextLine(items)) {
        Dialogs::information(TextLineMessage);
        return;
    }
    TfrmItemEdit(EstimateWindow, TfrmItemEdit::Opener::Filter, this).exec();
}

// ---- closing ----------------------------------------------------------------------------------------

void TfrmItemFilter::FormCloseQuery()
{
    // Closes the item query the estimate window shares and turns off its filtering, so the
    // dialog's found lines are not left in it.
    Query& items = EstimateWindow.EstimateData->qryItem;
    items.close();
    items.setFiltered(false);
}

// The cleanup runs first and QDialog::done after it, so the item query is closed before the dialog
// reports its result, whether it was accepted or rejected.
void TfrmItemFilter::done(int result)
{
    runGuarded([this] { FormCloseQuery(); });
    QDialog::done(result);
}
