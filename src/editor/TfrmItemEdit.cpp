#include "editor/TfrmItemEdit.h"

#include "data/ConnectionParams.h"
#include "data/DataBinders.h"
#include "data/DisplayFormat.h"
#include "data/Query.h"
#include "data/UpdateSql.h"
#include "data/WriteRetry.h"
#include "editor/ItemEditMath.h"
#include "editor/ItemWrite.h"
#include "editor/LineAmounts.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemInsert.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"
#include "shared/TKelmIntEdit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString WarningFirstLine =
    QStringLiteral("IMPORTANT. Be sure that you have read and understood the following before proceeding!");
const QString WarningQuestion =
    QStringLiteral("Do you want to continue receiving this warning during the current session?");
const QString WarningEditGroup =
    QStringLiteral("It is better to use \"Edit Group\" rather than Edit Item to alter this field");
const QString WarningAssemblies = QStringLiteral("For ASSEMBLIES/KITS GROUPS");
const QString WarningRemove =
    QStringLiteral("    To REMOVE this item from the group. Delete the Group Name AND set the Group ID to Zero");
const QString WarningAddMove =
    QStringLiteral("    To ADD/MOVE this item to an existing Group. First, locate the Group Name AND ID on an item "
                   "belonging to the other group (in this section). Then Set the Name AND ID of this item to match "
                   "the Group you wish to include this item in.");

QString lines(const QStringList& list)
{
    return list.join(QLatin1Char('\r'));
}

TKelmFloatEdit* floatEdit(const char* name, bool negatives)
{
    auto* box = new TKelmFloatEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setAllowNegative(negatives);
    return box;
}

} // namespace

TfrmItemEdit::TfrmItemEdit(TfrmEstimate& estimate, Opener opener, QWidget* owner)
    : SectionDialog(estimate, QStringLiteral("Edit Item"), "frmItemEdit"), m_opener(opener)
{
    if (owner)
        setParent(owner, windowFlags());
    m_data = new TDataModuleData(ConnectionParams::fromSession(estimate.session()), this);
    useBoldFont();
    build();
    previewKeys();
    edQty->setFocus();
}

TfrmItemEdit::~TfrmItemEdit() = default;

void TfrmItemEdit::build()
{
    edQty = floatEdit("edQty", false);
    edQty->setToolTip(QStringLiteral("Value is Multiplied by the Bill/Group Quantity"));
    edFit = floatEdit("edFit", false);
    TfrmItemInsert::followTimeHint(edFit);
    Description = new QLineEdit;
    Description->setObjectName(QStringLiteral("Description"));
    MatType = new QComboBox;
    MatType->setObjectName(QStringLiteral("MatType"));
    MatType->setMaxVisibleItems(10);
    LabType = new QComboBox;
    LabType->setObjectName(QStringLiteral("LabType"));
    LabType->setMaxVisibleItems(10);
    edPrice = floatEdit("edPrice", false);
    edDisc = floatEdit("edDisc", false);
    edCost = floatEdit("edCost", false);
    edCost->setToolTip(QStringLiteral("You can set item cost for entire estimate from the \"Section - Edit Estimate\" "
                                      "menu using \"Special Item Price\""));
    edSupplier = new QComboBox;
    edSupplier->setObjectName(QStringLiteral("edSupplier"));
    edSupplier->setMaxVisibleItems(20);
    const QString groupHint = QStringLiteral("Use edit \"Group\" not edit Item to alter this field");
    BillGroup = new QLineEdit;
    BillGroup->setObjectName(QStringLiteral("BillGroup"));
    BillGroup->setToolTip(groupHint);
    edBillQty = floatEdit("edBillQty", true);
    edBillQty->setToolTip(groupHint);
    edGroupID = new TKelmIntEdit;
    edGroupID->setObjectName(QStringLiteral("edGroupID"));
    edGroupID->setToolTip(QStringLiteral("Do not edit without understanding the implications"));
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("#"));
    SpeedButton1->setToolTip(QStringLiteral("Generate New Group ID"));
    lbMeasure = new QLabel;
    lbMeasure->setObjectName(QStringLiteral("lbMeasure"));
    auto* rgAutoUpdate = new QGroupBox(QStringLiteral("&Auto Update"));
    rgAutoUpdate->setObjectName(QStringLiteral("rgAutoUpdate"));
    rgAutoUpdate->setToolTip(QStringLiteral("Auto update on record move"));
    rbAutoYes = new QRadioButton(QStringLiteral("Yes"));
    rbAutoYes->setObjectName(QStringLiteral("rbAutoYes"));
    rbAutoNo = new QRadioButton(QStringLiteral("No"));
    rbAutoNo->setObjectName(QStringLiteral("rbAutoNo"));
    rbAutoYes->setChecked(true);
    auto* autoRow = new QHBoxLayout(rgAutoUpdate);
    autoRow->addWidget(rbAutoYes);
    autoRow->addWidget(rbAutoNo);

    auto* bar = new QToolBar;
    ActionUpdate = addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { OKBtnClick(); });
    ActionUpdate->setShortcuts({QKeySequence(QStringLiteral("Alt+U"))});
    ActionPreviousItem = addCommand(bar, QStringLiteral("&Previous"), "ActionPreviousItem",
                                    [this] { ActionPreviousItemExecute(); }, QStringLiteral("Alt+P"));
    ActionPreviousItem->setToolTip(QStringLiteral("Move to Previous Item"));
    ActionNextItem = addCommand(bar, QStringLiteral("&Next"), "ActionNextItem", [this] { ActionNextItemExecute(); },
                                QStringLiteral("Alt+N"));
    ActionNextItem->setToolTip(QStringLiteral("Move to Next Item"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* groupIdRow = new QHBoxLayout;
    groupIdRow->addWidget(edGroupID);
    groupIdRow->addWidget(SpeedButton1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Quantity"), edQty);
    form->addRow(QStringLiteral("&Time"), edFit);
    form->addRow(QStringLiteral("&Description"), Description);
    form->addRow(QStringLiteral("&Material Group Type"), MatType);
    form->addRow(QStringLiteral("&Labour/Time Group Type"), LabType);
    form->addRow(QStringLiteral("&Trade"), edPrice);
    form->addRow(QStringLiteral("Disc&ount"), edDisc);
    form->addRow(QStringLiteral("C&ost"), edCost);
    form->addRow(QStringLiteral("&Supplier"), edSupplier);
    form->addRow(QStringLiteral("&Group Name"), BillGroup);
    form->addRow(QStringLiteral("Group Qt&y"), edBillQty);
    // The box stands in a row with its button: the caption's letter is given to the box itself.
    auto* groupIdCaption = new QLabel(QStringLiteral("Group &ID"));
    groupIdCaption->setBuddy(edGroupID);
    form->addRow(groupIdCaption, groupIdRow);
    form->addRow(QString(), lbMeasure);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rgAutoUpdate);
    layout->addWidget(bar);

    connect(edPrice, &QLineEdit::textChanged, this, guarded([this] { edPriceChange(); }));
    connect(edDisc, &QLineEdit::textChanged, this, guarded([this] { edDiscChange(); }));
    connect(edCost, &QLineEdit::textChanged, this, guarded([this] { edCostChange(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
}

void TfrmItemEdit::showEvent(QShowEvent* event)
{
    SectionDialog::showEvent(event);
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

// ---- loading ----------------------------------------------------------------------------------

void TfrmItemEdit::fillTypes(QComboBox* list, const QStringList& names, qint64 type)
{
    list->clear();
    list->addItems(names);
    list->setCurrentIndex(type >= 1 && type <= 10 ? int(type - 1) : -1);
}

void TfrmItemEdit::edSupplierEnter()
{
    // The list is read again so that it is current; the supplier chosen stays chosen.
    const QVariant keep = edSupplier->currentIndex() >= 0 ? edSupplier->currentData() : m_loadedSupplier;
    Query& suppliers = m_data->qrySupplier;
    suppliers.close();
    suppliers.open();
    edSupplier->clear();
    for (int row = 0; row < suppliers.recordCount(); ++row)
        edSupplier->addItem(suppliers.value(row, 1).toString(), suppliers.value(row, 0));
    const int at = keep.isValid() ? edSupplier->findData(keep) : -1;
    edSupplier->setCurrentIndex(at);
}

void TfrmItemEdit::FormShow()
{
    const Query& q = EstimateWindow.EstimateData->qryItem;
    if (!q.active() || q.isEmpty())
        return;
    // The boxes show what the row holds: loading recomputes nothing.
    m_loading = true;
    const auto done = qScopeGuard([this] { m_loading = false; });
    // A text line shows what it holds itself, with only its description to edit.
    const bool text = ItemWrite::isTextLine(q);
    for (QWidget* box : std::initializer_list<QWidget*>{edQty, edFit, MatType, LabType, edPrice, edDisc, edCost,
                                                        edSupplier, BillGroup, edBillQty, edGroupID})
        box->setEnabled(!text);
    const auto f = [&q](const char* name) -> Field& { return q.field(QString::fromLatin1(name)); };
    // Each figure as the costing list shows it; the boxes give back the stored figures while the
    // user leaves them alone.
    const auto show = [&](TKelmFloatEdit* box, Money value, const char* column) {
        box->loadFigure(value, columnFormat(column));
    };
    const TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    fillTypes(MatType, data.materialTypeNames(), f("MATTYPE").asInteger());
    fillTypes(LabType, data.labourTypeNames(), f("LABTYPE").asInteger());
    m_loadedSupplier = f("SUPPLIER").value();
    edSupplier->setCurrentIndex(-1);
    edSupplierEnter();
    const Money billQty = f("BILLQTY").asMoney();
    show(edQty, ItemEditMath::perGroupUnit(f("QTY").asMoney(), billQty), "QTY");
    show(edFit, f("FIT").asMoney(), "FIT");
    show(edPrice, f("ACTUALTRADE").asMoney(), "ACTUALTRADE");
    show(edDisc, f("DISC").asMoney(), "DISC");
    show(edCost, f("ACTUALCOST").asMoney(), "ACTUALCOST");
    limitToField(Description, f("DESCRIPTION"));
    limitToField(BillGroup, f("BILLNAME"));
    Description->setText(f("DESCRIPTION").asString());
    BillGroup->setText(f("BILLNAME").asString());
    show(edBillQty, billQty, "BILLQTY");
    // A line without a group id shows an empty box, which reads as the 0 it was loaded with.
    edGroupID->loadFigure(Money::fromInt(f("GROUPID").asInteger()), QStringLiteral("0"));
    edGroupID->setText(f("GROUPID").asString());
    lbMeasure->setText(QStringLiteral("Measure: ") + f("TOM").asString());
    m_line = f("ID_NO").value();
    m_loaded = boxes();
}

QStringList TfrmItemEdit::boxes() const
{
    return {Description->text(), BillGroup->text(), QString::number(MatType->currentIndex()),
            QString::number(LabType->currentIndex()), edSupplier->currentData().toString()};
}

QList<KelmEdit*> TfrmItemEdit::figureBoxes() const
{
    return {edQty, edFit, edPrice, edDisc, edCost, edBillQty, edGroupID};
}

bool TfrmItemEdit::changed() const
{
    // A text line has only its description to change.
    if (ItemWrite::isTextLine(EstimateWindow.EstimateData->qryItem))
        return Description->text() != m_loaded.value(0);
    const QList<KelmEdit*> figures = figureBoxes();
    return boxes() != m_loaded || std::any_of(figures.begin(), figures.end(), [](const KelmEdit* box) { return box->changed(); });
}

// ---- saving -----------------------------------------------------------------------------------

TfrmItemEdit::Figures TfrmItemEdit::readFigures() const
{
    if (ItemWrite::isTextLine(EstimateWindow.EstimateData->qryItem))
        return {};
    // Only what the user changed is written; every box is read all the same, so that one holding no
    // figure is told, not ignored (the cost too, which is not stored: the discount is).
    for (const KelmEdit* box : figureBoxes())
        box->figure();
    refuseUnderivedCost();
    const bool groupChanged = BillGroup->text() != m_loaded.value(1) || edGroupID->changed();
    return {edQty->changedFigure(), edFit->changedFigure(), edPrice->changedFigure(), edDisc->changedFigure(),
            edBillQty->changedFigure(),
            groupChanged ? std::optional<int>(BillGroup->text().isEmpty() ? 0 : edGroupID->Value()) : std::nullopt};
}

TfrmItemEdit::LineChange TfrmItemEdit::lineChange(const Figures& figures) const
{
    const Query& q = EstimateWindow.EstimateData->qryItem;
    const auto stored = [&q](const char* name) { return q.field(QString::fromLatin1(name)).asMoney(); };
    // Each figure is written only when its box changed, and what follows from a figure (the quantity
    // from the group quantity, the cost from the trade price and discount) only when that did.
    LineChange change;
    const Money oldBillQty = stored("BILLQTY");
    const Money billQty = figures.billQty.value_or(oldBillQty);
    change.billQty = figures.billQty;
    // The box shows the quantity per group unit at four decimals: multiplying that back would move a
    // quantity the user never touched, so an untouched box keeps (or exactly rescales) the stored one.
    if (figures.qty)
        change.qty = billQty > Money() ? *figures.qty * billQty : *figures.qty;
    else if (billQty != oldBillQty && billQty > Money())
        change.qty = ItemEditMath::regrouped(stored("QTY"), oldBillQty, billQty);
    change.fit = figures.fit;
    if (figures.trade || figures.disc) {
        change.trade = figures.trade.value_or(stored("ACTUALTRADE"));
        change.disc = figures.disc.value_or(stored("DISC"));
        change.cost = TDataModuleEstimate::percentOf(*change.trade, Money(100) - *change.disc);
    }
    return change;
}

void TfrmItemEdit::refuseUnderivedCost() const
{
    // The cost is stored through the discount it makes from the trade price: a cost whose discount
    // cannot be held is refused, not dropped.
    const Money trade = edPrice->figure();
    if (!edCost->changed() || trade.isZero())
        return;
    const auto derivable = [trade](Money cost) {
        try {
            (void)ItemEditMath::linkedDiscount(trade, cost);
            return true;
        } catch (const MoneyError&) {
            return false;
        }
    };
    if (!derivable(edCost->figure()))
        throw LineAmounts::tooLarge(edCost, edCost->figureRange(), derivable,
                                    QStringLiteral("the discount it makes from the Trade price"));
}

void TfrmItemEdit::assignRow(const Figures& figures)
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& q = data.qryItem;
    const auto f = [&q](const char* name) -> Field& { return q.field(QString::fromLatin1(name)); };
    if (ItemWrite::isTextLine(q)) {
        f("DESCRIPTION").setAsString(Description->text());
        return;
    }
    const LineChange change = lineChange(figures);
    const auto set = [&](const char* name, const std::optional<Money>& value) {
        if (value)
            f(name).setAsMoney(*value);
    };
    f("BILLNAME").setAsString(BillGroup->text());
    set("BILLQTY", change.billQty);
    if (figures.groupId)
        f("GROUPID").setAsInteger(*figures.groupId);
    set("QTY", change.qty);
    if (change.fit) {
        f("FIT").setAsMoney(*change.fit);
        const Money adjustment = data.sectionFitAdj(static_cast<int>(f("SECTIONNO").asInteger()));
        f("ORGFIT").setAsMoney(ItemEditMath::originalTime(*change.fit, adjustment, f("ORGFIT").asMoney()));
    }
    if (!Description->text().isEmpty())
        f("DESCRIPTION").setAsString(Description->text());
    f("CARTONSPLIT").setAsString(QStringLiteral("C"));
    set("ACTUALTRADE", change.trade);
    set("DISC", change.disc);
    set("ACTUALCOST", change.cost);
    f("SUPPLIER").setValue(edSupplier->currentIndex() >= 0 ? edSupplier->currentData() : m_loadedSupplier);
    if (MatType->currentIndex() >= 0)
        f("MATTYPE").setAsInteger(MatType->currentIndex() + 1);
    if (LabType->currentIndex() >= 0)
        f("LABTYPE").setAsInteger(LabType->currentIndex() + 1);
}

void TfrmItemEdit::refuseTooLargeLine(const Figures& figures)
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    if (ItemWrite::isTextLine(data.qryItem))
        return;
    const ItemEditMath::LineFigures stored = LineAmounts::current(data);
    const auto fits = [&](const Figures& tried) {
        ItemEditMath::LineFigures line = stored;
        try {
            const LineChange change = lineChange(tried);
            line.qty = change.qty.value_or(line.qty);
            line.fit = change.fit.value_or(line.fit);
            line.trade = change.trade.value_or(line.trade);
            line.cost = change.cost.value_or(line.cost);
        } catch (const MoneyError&) {
            return false;
        }
        return ItemEditMath::amountsFit(line);
    };
    if (fits(figures))
        return;
    // The line was held as stored: the changed figure that makes its amounts (the one without which
    // they are held, else the first changed) is refused.
    using Figure = std::optional<Money> Figures::*;
    const std::pair<Figure, TKelmFloatEdit*> boxes[] = {
        {&Figures::qty, edQty}, {&Figures::billQty, edBillQty}, {&Figures::fit, edFit}, {&Figures::trade, edPrice}};
    const std::pair<Figure, TKelmFloatEdit*>*first = nullptr, *alone = nullptr;
    for (const auto& candidate : boxes) {
        if (!(figures.*candidate.first))
            continue;
        if (!first)
            first = &candidate;
        Figures without = figures;
        (without.*candidate.first).reset();
        if (fits(without)) {
            alone = &candidate;
            break;
        }
    }
    const auto* blamed = alone ? alone : first;
    if (!blamed)
        return;
    const auto [figure, box] = *blamed;
    throw LineAmounts::tooLarge(box, box->figureRange(), [&, figure = figure](Money typed) {
        Figures tried = figures;
        tried.*figure = typed;
        return fits(tried);
    }, LineAmounts::OfThisLine);
}

void TfrmItemEdit::OKBtnClick()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& q = data.qryItem;
    // A refused save reads the list again: when it no longer holds the line the boxes show (another
    // user deleted it, or its section), the save is refused again, never written to the line that
    // is current now.
    const bool onItsLine = q.active() && !q.isEmpty() && q.field(QStringLiteral("ID_NO")).value() == m_line;
    if (m_line.isValid() && !onItsLine) {
        data.refuseIfShownSectionGone();
        throw UpdateSql::changedSinceRead();
    }
    if (!q.active() || q.isEmpty())
        return;
    // Every box is read before anything is written: a figure refused leaves the row as stored. Boxes
    // left as they were shown write nothing.
    const Figures figures = readFigures();
    if (!changed())
        return;
    WaitCursor wait;
    const QVariant line = q.bookmark();
    const auto rereadSections = [&] {
        if (EstimateWindow.plTotals->isVisible())
            data.RefreshSections();
    };
    try {
        ItemWrite::run(data, [&] {
            ItemWrite::edit(data);
            refuseTooLargeLine(figures);
            assignRow(figures);
            ItemWrite::post(data);
        });
    } catch (...) {
        // The write rule has returned the cached row to its stored values; the estimate window's list
        // is read again so that it shows what the database holds.
        if (m_opener == Opener::Estimate) {
            data.ReopenItems();
            q.gotoBookmark(line);
        }
        rereadSections();
        throw;
    }
    if (m_opener == Opener::Filter) {
        const QVariant section = data.qrySection.bookmark();
        data.RefreshTotals();
        data.qrySection.gotoBookmark(section);
    }
    rereadSections();
    // What is stored now is what the next save measures the boxes against.
    for (KelmEdit* box : figureBoxes())
        box->keepFigure();
    m_loaded = boxes();
}

void TfrmItemEdit::move(bool forward)
{
    Query& q = EstimateWindow.EstimateData->qryItem;
    if (rbAutoYes->isChecked() && changed())
        OKBtnClick();
    forward ? q.next() : q.prior();
    FormShow();
}

void TfrmItemEdit::ActionNextItemExecute()
{
    move(true);
}

void TfrmItemEdit::ActionPreviousItemExecute()
{
    move(false);
}

// ---- linked Trade, Discount and Cost --------------------------------------------------------

QString TfrmItemEdit::columnFormat(const char* column) const
{
    return EstimateWindow.EstimateData->qryItem.field(QString::fromLatin1(column)).displayFormat();
}

// A box whose text is no number (yet), or figures whose result money cannot hold, derive nothing:
// the other box keeps its value.
void TfrmItemEdit::showLinked(TKelmFloatEdit* box, const char* column, const std::function<Money()>& derive)
{
    try {
        box->showFigure(derive(), columnFormat(column));
    } catch (const MoneyError&) {
    }
}

void TfrmItemEdit::showLinkedCost()
{
    const std::optional<Money> trade = edPrice->typedFigure(), disc = edDisc->typedFigure();
    if (trade && disc)
        showLinked(edCost, "ACTUALCOST", [&] { return ItemEditMath::linkedCost(*trade, *disc); });
}

void TfrmItemEdit::edPriceChange()
{
    if (!m_loading && !m_discFlag && !m_costFlag)
        showLinkedCost();
}

void TfrmItemEdit::edDiscChange()
{
    if (!m_loading && !m_costFlag && !m_tradeFlag)
        showLinkedCost();
}

void TfrmItemEdit::edCostChange()
{
    if (m_loading || m_discFlag || m_tradeFlag)
        return;
    // With no trade price there is no discount to derive: the Discount box keeps its value.
    const std::optional<Money> trade = edPrice->typedFigure(), cost = edCost->typedFigure();
    if (trade && cost && !trade->isZero())
        showLinked(edDisc, "DISC", [&] { return ItemEditMath::linkedDiscount(*trade, *cost); });
}

// ---- group warnings and the next group id ------------------------------------------------------

void TfrmItemEdit::warn(bool& flag, const QString& text)
{
    if (flag && Dialogs::message(Dialogs::Kind::Warning, text, Dialogs::Yes | Dialogs::No, Dialogs::Yes) == Dialogs::No)
        flag = false;
}

void TfrmItemEdit::BillGroupEnter()
{
    warn(EstimateWindow.ShowGroupNameWarning,
         lines({WarningFirstLine, QString(), WarningAssemblies, WarningRemove,
                QStringLiteral("    To CHANGE this item Group Name (where one has previously been set). You MUST also "
                               "edit this field for ALL the other items in THIS Group."),
                WarningAddMove, QString(), WarningEditGroup, QString(), WarningQuestion}));
}

void TfrmItemEdit::edGroupIDEnter()
{
    warn(EstimateWindow.ShowGroupIDWarning,
         lines({WarningFirstLine, QString(), WarningAssemblies, WarningRemove, WarningAddMove, QString(),
                QStringLiteral("NOTE. These ID numbers are automatically generated by the system. Do NOT enter your "
                               "own. If you need a new Group ID click the Group ID button to generate the next "
                               "available Group ID number"),
                QString(), WarningQuestion}));
}

void TfrmItemEdit::edBillQtyEnter()
{
    warn(EstimateWindow.ShowGroupQtyWarning,
         lines({WarningFirstLine, QString(),
                QStringLiteral("If you Edit this field, you MUST also edit this field for ALL the other items in THIS "
                               "Group"),
                QString(), WarningEditGroup, QString(), WarningQuestion}));
}

void TfrmItemEdit::SpeedButton1Click()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    // Drawing the number takes the estimate's write lock: it ends with its own transaction, not
    // whenever this window next writes.
    qint64 id = 0;
    runWriteRetrying(data.dbEstimate, [&] { id = ItemWrite::nextGroupId(data); });
    Dialogs::information(lines({QStringLiteral("IMPORTANT. Be sure that you understand the implications before "
                                               "changing the Group ID!"),
                                QString(),
                                QStringLiteral("If you are building an assembly group which does not currently exist "
                                               "in this section: "),
                                QStringLiteral("The next GROUP ID to use is: ") + QString::number(id) + QStringLiteral(".")}));
}

// ---- keys and focus ---------------------------------------------------------------------------

bool TfrmItemEdit::listDroppedDown() const
{
    for (const QComboBox* list : {MatType, LabType, edSupplier})
        if (list->view()->isVisible())
            return true;
    return false;
}

bool TfrmItemEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool in = event->type() == QEvent::FocusIn;
        bool* flag = watched == edPrice ? &m_tradeFlag : watched == edDisc ? &m_discFlag : watched == edCost ? &m_costFlag : nullptr;
        if (flag) {
            if (in)
                m_tradeFlag = m_discFlag = m_costFlag = false;
            *flag = in;
        }
        // The focus coming back with the dialog (after the warning's own box, or from another
        // window) is no new entry: one answer, one box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (in && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == BillGroup)
                runGuarded([this] { BillGroupEnter(); });
            else if (watched == edGroupID)
                runGuarded([this] { edGroupIDEnter(); });
            else if (watched == edBillQty)
                runGuarded([this] { edBillQtyEnter(); });
            else if (watched == edSupplier)
                runGuarded([this] { edSupplierEnter(); });
        }
    }
    if (event->type() == QEvent::KeyPress) {
        if (listDroppedDown())
            return QDialog::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            runGuarded([this, key] { key == Qt::Key_Down ? ActionNextItemExecute() : ActionPreviousItemExecute(); });
            return true;
        }
    }
    return SectionDialog::eventFilter(watched, event);
}
