/*
 * Adds the part the estimate's part query is on as a new line of the shown section, using the
 * figures in the Add Item dialog. The constructor fills the boxes from that part. OKBtnClick reads
 * and checks every box, then hands a write to insertLine, which runs it through
 * ItemWrite::runShown and restores the list and cursor afterwards. Inside the write,
 * startGroupedLine starts the line with its group, the part's columns and price are copied, and
 * placeQuantity sets the quantity last, refusing it or the time when the line's amounts cannot
 * hold them. The helpers above the constructor use only what they are passed, never the dialog's
 * own boxes.
 */
#include "editor/TfrmItemInsert.h"

#include "data/DataBinders.h"
#include "data/DisplayFormat.h"
#include "data/FigureRange.h"
#include "data/Query.h"
#include "data/WriteStyles.h"
#include "editor/ItemWrite.h"
#include "editor/LineAmounts.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/InputError.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

// Keeps the box's tool tip showing the typed hours as minutes. With now set, the tip is filled at
// once; otherwise it first appears on the next change. Text that cannot be read leaves the last
// tip in place. The box is the connection's context, so the connection goes when the box does.
void TfrmItemInsert::followTimeHint(QLineEdit* box, bool now)
{
    const auto refresh = [box] {
        const QString hint = timeHint(box->text());
        if (!hint.isEmpty())
            box->setToolTip(hint);
    };
    if (now)
        refresh();
    QObject::connect(box, &QLineEdit::textChanged, box, refresh);
}

// Text that Money cannot parse gives an empty string. For example, 0.1234 hours is 7.404 minutes,
// rounded to two significant digits as 7.4 and shown as "7.40 analogue mins"; 2 hours is 120
// minutes, shown as "1.2E+02 analogue mins".
QString TfrmItemInsert::timeHint(const QString& hours)
{
    Money time;
    if (!Money::tryParse(hours.trimmed(), time))
        return QString();
    // Minutes to two significant digits; from 100 minutes on in exponent notation.
    const double minutes = time.toDouble() * 60;
    // 'E' with one decimal gives the same two significant digits that the rounding below gives for
    // smaller values.
    if (std::abs(minutes) >= 100)
        return QString::number(minutes, 'E', 1) + QStringLiteral(" analogue mins");
    const double rounded = minutes == 0 ? 0 : QString::number(minutes, 'g', 2).toDouble();
    return QString::number(rounded, 'f', 2) + QStringLiteral(" analogue mins");
}

// The group quantity counts only when its box holds text Money can parse. It is then kept even
// when zero or negative, but multiplies the quantity only when above zero. With quantity 3: "2"
// gives billQty 2 and qty 6; "0" gives billQty 0 and qty 3; blank or unreadable text gives no bill
// quantity and qty 3.
TfrmItemInsert::Group TfrmItemInsert::groupRule(const QString& billName, const QString& billQtyText, Money qty)
{
    Group group;
    group.billName = billName;
    group.qty = qty;
    Money billQty;
    if (!billQtyText.trimmed().isEmpty() && Money::tryParse(billQtyText.trimmed(), billQty)) {
        group.hasBillQty = true;
        group.billQty = billQty;
        if (billQty > Money())
            group.qty = qty * billQty;
    }
    return group;
}

// In assembly build mode the line also takes the build's quantity, takes the build's name when its
// own is blank, and always gets a bill quantity. With quantity 2 and build quantity 5: group
// quantity 3 gives qty 30 and billQty 3, while a blank or zero group quantity gives billQty 5 and
// qty 10.
TfrmItemInsert::Group TfrmItemInsert::groupRule(const TfrmEstimate& window, const QString& billName,
                                                const KelmEdit* groupQuantityBox, Money qty, KelmEdit* quantityBox)
{
    try {
        Group group = groupRule(billName, groupQuantityBox->text(), qty);
        if (!window.AssemblyBuildMode)
            return group;
        if (group.billName.isEmpty())
            group.billName = window.BuildAssemblyName;
        group.hasBillQty = true;
        if (group.billQty > Money()) {
            group.qty = qty * window.BuildAssemblyQty * group.billQty;
        } else {
            group.billQty = window.BuildAssemblyQty;
            group.qty = qty * window.BuildAssemblyQty;
        }
        return group;
    } catch (const MoneyError&) {
        // Each box holds its figure, but the line's quantity is their product.
        const QString product = QStringLiteral("%1 times the %2").arg(quantityBox->figureName(), groupQuantityBox->figureName());
        // The refusal is an InputError on the quantity box. Called from OKBtnClick, it propagates
        // before insertLine is reached, so nothing is written.
        throw InputError(quantityBox, FigureRange::money().refusal(product, {FigureRange::Verdict::TooLarge, {}}, {}));
    }
}

// Sets QTY only when the line's amounts still fit with the grouped quantity; otherwise it throws,
// and the choice of box to blame rests on a probe with quantity 1. If one unit fits, the quantity
// is too large and the refusal goes on the quantity box. If even one unit does not fit, the time
// is at fault and the refusal goes on the time box.
void TfrmItemInsert::placeQuantity(const TfrmEstimate& window, const Group& group, const QString& billName,
                                   KelmEdit* quantityBox, const KelmEdit* groupQuantityBox, QWidget* timeBox,
                                   const FigureRange& timeRange)
{
    TDataModuleEstimate& data = *window.EstimateData;
    // The other figures come from the line as set so far; in OKBtnClick the price, times and types
    // are already set when this runs.
    ItemEditMath::LineFigures line = LineAmounts::current(data);
    line.qty = group.qty;
    if (ItemEditMath::amountsFit(line)) {
        data.qryItem.field(QStringLiteral("QTY")).setAsMoney(group.qty);
        return;
    }
    // Tries a quantity as it would be typed, passed through the same group rule, so the largest
    // quantity tooLarge reports already includes the group and build multipliers. A product too
    // large for Money counts as not fitting.
    const auto withQuantity = [&](Money typed) {
        ItemEditMath::LineFigures tried = line;
        try {
            tried.qty = groupRule(window, billName, groupQuantityBox, typed, quantityBox).qty;
        } catch (const InputError&) {
            return false;
        }
        return ItemEditMath::amountsFit(tried);
    };
    if (withQuantity(Money(1)))
        throw LineAmounts::tooLarge(quantityBox, quantityBox->figureRange(), withQuantity, LineAmounts::OfThisLine);
    // A probed time is adjusted by the line's own section before it is tested, just as FIT holds
    // the adjusted time.
    const Money adjustment = data.sectionFitAdj(static_cast<int>(data.qryItem.field(QStringLiteral("SECTIONNO")).asInteger()));
    const auto withTime = [&](Money typed) {
        ItemEditMath::LineFigures tried = line;
        tried.fit = TDataModuleEstimate::adjustedTime(typed, adjustment);
        return ItemEditMath::amountsFit(tried);
    };
    throw LineAmounts::tooLarge(timeBox, timeRange, withTime, LineAmounts::OfThisLine);
}

// Runs write inside ItemWrite::runShown, then restores the list and cursor; returns whether the
// line was written. write is told whether the line goes in at the cursor.
bool TfrmItemInsert::insertLine(TfrmEstimate& window, const std::function<void(bool atCursor)>& write,
                                bool lineInList, const QList<Query*>& alsoCached)
{
    TDataModuleEstimate& data = *window.EstimateData;
    // The flag is used up by this Add, whether or not it succeeds.
    const bool atCursor = data.InsertAtCursor && !data.qryItem.isEmpty();
    data.InsertAtCursor = false;
    // The current line's bookmark is kept only for an at-cursor insert, so that returnToLine can
    // go back to it.
    const QVariant line = atCursor ? data.qryItem.bookmark() : QVariant();
    WaitCursor wait;
    const bool written = ItemWrite::runShown(
        data,
        [&] {
            // Checking inside the write makes a missing section fail like any database error in
            // runShown, before write is called.
            if (data.shownSection().isNone())
                throw DbError(QStringLiteral("The estimate has no section to add the item to."));
            write(atCursor);
        },
        alsoCached);
    // The list is reread when the line went in at the cursor, or when the caller says the new line
    // will not show in the list as it stands. A line appended to a list that shows it needs no
    // reread.
    if (written && (atCursor || !lineInList))
        data.ReopenItems();
    // returnToLine is always called; it is told to go to the bookmarked line only after a
    // successful at-cursor write.
    ItemWrite::returnToLine(data, line, written && atCursor);
    // Section totals are refreshed whenever the totals panel is visible, even when nothing was
    // written.
    if (window.plTotals->isVisible())
        data.RefreshSections();
    return written;
}

// Starts the new line and sets its group columns first: the window's current group id, the group
// name, and the bill quantity, or null when the group has none.
void TfrmItemInsert::startGroupedLine(TfrmEstimate& window, bool atCursor, const Group& group)
{
    TDataModuleEstimate& data = *window.EstimateData;
    ItemWrite::startNewLine(data, atCursor);
    const auto item = [&](const char* n) -> Field& { return data.qryItem.field(QString::fromLatin1(n)); };
    item("GROUPID").setAsInteger(window.CurrentGroupID);
    item("BILLNAME").setAsString(group.billName);
    if (group.hasBillQty)
        item("BILLQTY").setAsMoney(group.billQty);
    else
        item("BILLQTY").setValue(QVariant());
}

// Does nothing outside assembly build mode. A database error while adding to the assembly is shown
// and not rethrown, so the line itself can still be written.
void TfrmItemInsert::addToBuild(TfrmEstimate& window, const QString& un, Money qty, Money fit)
{
    if (!window.AssemblyBuildMode)
        return;
    try {
        ItemWrite::addToAssembly(window.EstimateData->dbEstimate, window.BuildAssemblyID, {un, qty, fit, Money(), Money()});
    } catch (const DbError&) {
        Dialogs::error(QStringLiteral("Unable to Add Item to New Assembly"));
    }
}

// Every box starts from the part the part query is on now, except three: quantity starts at 1, and
// the group name and group quantity repeat the last ones entered.
TfrmItemInsert::TfrmItemInsert(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("Add Item"), "frmItemInsert")
{
    useBoldFont();
    TDataModuleEstimate& data = *estimate.EstimateData;
    const auto part = [&](const QString& n) -> Field& { return data.qryPart.field(n); };
    // Figures are shown in the C locale, with a decimal point whatever the user's locale, and
    // negative figures are refused.
    const auto floatEdit = [](const char* name, Money value) {
        auto* edit = new TKelmFloatEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAllowNegative(false);
        edit->setText(formatNumber(value, QString(), QLocale::c()));
        return edit;
    };
    Measure = new QLabel(QStringLiteral("(") + part(QStringLiteral("TOM")).asString() + QStringLiteral(")"));
    Measure->setObjectName(QStringLiteral("Measure"));
    edDesc = new QLineEdit(part(QStringLiteral("DESCRIPTION")).asString());
    edDesc->setObjectName(QStringLiteral("edDesc"));
    // Click focus only, so Tab never stops in the description, which already holds the part's.
    edDesc->setFocusPolicy(Qt::ClickFocus);
    limitToColumn(edDesc, data.dbEstimate, QStringLiteral("ITEM"), QStringLiteral("DESCRIPTION"));
    edQty = floatEdit("edQty", Money(1));
    edQty->setToolTip(QStringLiteral("Number of this item to add"));
    edFit1 = floatEdit("edFit1", part(QStringLiteral("FIT1")).asMoney());
    edFit2 = floatEdit("edFit2", part(QStringLiteral("FIT2")).asMoney());
    edFit3 = floatEdit("edFit3", part(QStringLiteral("FIT3")).asMoney());
    // The alternate times are the catalogue's own, written back only to the part.
    for (TKelmFloatEdit* box : {edFit2, edFit3})
        box->setFigureRange(FigureRange::catalogueTime());
    for (TKelmFloatEdit* box : {edFit1, edFit2, edFit3})
        followTimeHint(box);
    edDisc = floatEdit("edDisc", part(QStringLiteral("PDISC")).asMoney());
    edBillName = new QLineEdit(data.LastBillName);
    edBillName->setObjectName(QStringLiteral("edBillName"));
    edBillName->setMaxLength(35);
    edBillName->setToolTip(QStringLiteral("Bill Ref - If working form a Bill of Quantities"));
    edBillQty = floatEdit("edBillQty", data.LastBillQty);
    edBillQty->setFigureName(QStringLiteral("Group Qty"));
    edBillQty->setToolTip(QStringLiteral("Bill Quantity - If working form a Bill of Quantities"));

    // Shows the name for the part's type: 1 to 10 picks that item, and anything else picks the
    // first name. currentIndex stays -1, so an untouched box makes OKBtnClick write the part's own
    // type. A part with MATTYPE 3 shows the third name.
    const auto typeBox = [&](const char* name, const QStringList& names, const char* typeColumn) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->addItems(names);
        const int type = static_cast<int>(part(QString::fromLatin1(typeColumn)).asInteger());
        box->setCurrentIndex(-1);
        box->setEditText(box->itemText(type >= 1 && type <= 10 ? type - 1 : 0));
        return box;
    };
    MatType = typeBox("MatType", data.materialTypeNames(), "MATTYPE");
    MatType->setToolTip(QStringLiteral("Used to split product types for markup"));
    LabType = typeBox("LabType", data.labourTypeNames(), "LABTYPE");
    LabType->setToolTip(QStringLiteral("Used to split labour types for markup"));

    // One look-up per supplier of the part, on the lookup connection.
    auto* suppliers = new QGroupBox(QStringLiteral("&Use Alternative Supplier/Discount"));
    suppliers->setObjectName(QStringLiteral("radiogroupSupplier"));
    suppliers->setToolTip(QStringLiteral("Alternate discount"));
    auto* supplierRows = new QVBoxLayout(suppliers);
    radiogroupSupplier = new QButtonGroup(this);
    radiogroupSupplier->setObjectName(QStringLiteral("radiogroupSupplier"));
    const auto addSupplier = [&](int n, const QString& text) {
        auto* button = new QRadioButton(text);
        radiogroupSupplier->addButton(button, n);
        supplierRows->addWidget(button);
    };
    addSupplier(0, figureText(part(QStringLiteral("PDISC")).asMoney()) + QStringLiteral("%  Default Estimating Discount"));
    // Without a lookup connection only button 0, the default discount, exists. No supplier button
    // starts checked, and OKBtnClick reads that as the preferred supplier.
    if (estimate.LookupData) {
        Query name(estimate.LookupData->dbData, QStringLiteral("Select NAME From Supplier Where ID = :ID "));
        for (int n = 1; n <= 10; ++n) {
            name.close();
            name.param(QStringLiteral("ID")).setValue(part(QStringLiteral("SUP%1").arg(n)).value());
            name.open();
            // A supplier id with no Supplier row still gets its button, showing the discount and
            // no name.
            const QString found = name.isEmpty() ? QString() : name.field(QStringLiteral("NAME")).asString();
            addSupplier(n, figureText(part(QStringLiteral("DISC%1").arg(n)).asMoney()) + QStringLiteral("%  ") + found);
        }
        name.close();
    }
    connect(radiogroupSupplier, &QButtonGroup::idClicked, this, guarded([this](int id) { radiogroupSupplierClick(id); }));

    // Button ids count up from 0 in the order of items, so Alternate's 0 is Time 2 and 1 is Time
    // 3. Their captions show those times as they stood when the dialog opened.
    const auto buttonRow = [&](QButtonGroup*& group, const QString& caption, const char* name, const QStringList& items) {
        auto* box = new QGroupBox(caption);
        box->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(box);
        group = new QButtonGroup(this);
        group->setObjectName(QString::fromLatin1(name));
        for (const QString& text : items) {
            auto* button = new QRadioButton(text);
            group->addButton(button, group->buttons().size());
            row->addWidget(button);
        }
        return box;
    };
    // No mnemonic on this caption: Alt+A is Add's.
    QGroupBox* alternateBox = buttonRow(Alternate, QStringLiteral("Use Alternate Time"), "Alternate",
                                        {edFit2->text(), edFit3->text()});
    connect(Alternate, &QButtonGroup::idClicked, this, guarded([this](int id) { AlternateClick(id); }));
    QGroupBox* updateBox = buttonRow(update, QStringLiteral("Update &Times"), "update",
                                     {QStringLiteral("Yes"), QStringLiteral("No")});
    updateBox->setToolTip(QStringLiteral("Select Yes to change Install, Comm, Maint times on database"));
    // With No as the default, times are written to the catalogue only when Yes is chosen.
    update->button(No)->setChecked(true);

    auto* bar = new QToolBar;
    ActionAdd = addCommand(bar, QStringLiteral("&Add"), "ActionAdd", [this] { OKBtnClick(); },
                           QStringLiteral("Alt+A"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* form = new QFormLayout;
    form->addRow(edDesc);
    form->addRow(QStringLiteral("&Quantity"), edQty);
    form->addRow(Measure);
    form->addRow(QStringLiteral("Time &1"), edFit1);
    form->addRow(QStringLiteral("Time &2"), edFit2);
    form->addRow(QStringLiteral("Time &3"), edFit3);
    form->addRow(QStringLiteral("&Lab/Time Group"), LabType);
    form->addRow(QStringLiteral("&Mat Group"), MatType);
    form->addRow(QStringLiteral("&Discount%"), edDisc);
    form->addRow(QStringLiteral("&Group: Name"), edBillName);
    form->addRow(QStringLiteral(": Qt&y"), edBillQty);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(alternateBox);
    layout->addWidget(updateBox);
    layout->addWidget(suppliers);
    layout->addWidget(bar);
    previewKeys();
    edQty->setFocus();
    edQty->selectAll();
}

// Ids 1 to 10 show that supplier's DISCn; any other id shows the part's PDISC. Only the discount
// box changes here, while OKBtnClick takes the price supplier from the checked id.
void TfrmItemInsert::radiogroupSupplierClick(int index)
{
    Query& part = EstimateWindow.EstimateData->qryPart;
    const QString column = index >= 1 && index <= 10 ? QStringLiteral("DISC%1").arg(index) : QStringLiteral("PDISC");
    edDisc->setText(formatNumber(part.field(column).asMoney(), QString(), QLocale::c()));
}

// Button 1 copies FIT3 into Time 1 and any other button copies FIT2, both from the part query
// rather than from the alternate boxes. Time 1 is the time the line is written with.
void TfrmItemInsert::AlternateClick(int index)
{
    const Query& part = EstimateWindow.EstimateData->qryPart;
    const QString column = index == 1 ? QStringLiteral("FIT3") : QStringLiteral("FIT2");
    edFit1->setText(formatNumber(part.field(column).asMoney(), QString(), QLocale::c()));
}

void TfrmItemInsert::OKBtnClick()
{
    TfrmEstimate& window = EstimateWindow;
    TDataModuleEstimate& data = *window.EstimateData;
    // Remembered on every press, before anything is tested.
    data.LastBillName = edBillName->text();
    data.LastBillQty = edBillQty->figure();
    Query& part = data.qryPart;
    // With no part (an empty UN), the press does nothing and the dialog stays open.
    if (part.field(QStringLiteral("UN")).asString().isEmpty())
        return;
    // Every box is read before anything is written; with Update Times the three times go to the
    // catalogue, which keeps times to three places.
    const bool timesToCatalogue = update->checkedId() == Yes;
    // The range is set before figure() reads Time 1, so the check matches where the time will be
    // stored.
    edFit1->setFigureRange(timesToCatalogue ? FigureRange::catalogueTime() : FigureRange::money());
    const Money qty = edQty->figure();
    const Money fit = edFit1->figure();
    const Money fit2 = edFit2->figure();
    const Money fit3 = edFit3->figure();
    // groupRule may throw here, which is still before any write starts.
    const Group group = groupRule(window, edBillName->text(), edBillQty, qty, edQty);
    // -1 when no supplier button is checked.
    const int supplier = radiogroupSupplier->checkedId();
    const Money discount = edDisc->figure();
    const bool written = insertLine(window, [&](bool atCursor) {
        startGroupedLine(window, atCursor, group);
        const auto item = [&](const char* n) -> Field& { return data.qryItem.field(QString::fromLatin1(n)); };
        const auto from = [&](const char* n) -> Field& { return part.field(QString::fromLatin1(n)); };
        // The part is added to the build assembly before the line's columns are filled; a failure
        // there is only shown.
        addToBuild(window, from("UN").asString(), qty, fit);
        for (const auto& [to, source] : {std::pair{"UN", "UN"}, {"MAN", "MANUFACTURER"}, {"RANGE", "RANGE"},
                                         {"MANDESC", "MANDESC"}, {"CAT", "CATALOGUE"}, {"TOM", "TOM"},
                                         {"MAINTAINED", "MAINTAINED"}})
            item(to).setValue(from(source).value());
        // An emptied description box falls back to the part's description.
        item("DESCRIPTION").setAsString(edDesc->text().isEmpty() ? from("DESCRIPTION").asString() : edDesc->text());
        item("ITEM_TYPE").setAsString(QStringLiteral("N"));
        item("FIX").setAsString(QStringLiteral("1"));
        // Prices the line from the part: from the checked supplier, or from the preferred one when
        // none is checked, with the discount typed in the box.
        data.SetItemPriceFromPart(0, supplier < 0 ? TDataModuleEstimate::PreferredSupplier : supplier, discount, false);
        // FIT holds the time adjusted by the shown section's FITADJ, while ORGFIT keeps the time
        // as typed.
        item("FIT").setAsMoney(
            TDataModuleEstimate::adjustedTime(fit, data.qrySection.field(QStringLiteral("FITADJ")).asMoney()));
        item("ORGFIT").setAsMoney(fit);
        for (const char* zero : {"COMTIME", "MAINTTIME", "ORGCOMTIME", "ORGMAINTTIME"})
            item(zero).setAsMoney(Money());
        // A type counts only when an item is chosen and its text left unchanged; the item at index
        // i is written as type i + 1. Otherwise the part's own type is copied.
        item("MATTYPE").setValue(MatType->currentIndex() >= 0 && MatType->currentText() == MatType->itemText(MatType->currentIndex())
                                     ? QVariant(MatType->currentIndex() + 1)
                                     : from("MATTYPE").value());
        item("LABTYPE").setValue(LabType->currentIndex() >= 0 && LabType->currentText() == LabType->itemText(LabType->currentIndex())
                                     ? QVariant(LabType->currentIndex() + 1)
                                     : from("LABTYPE").value());
        // The quantity goes last so the amounts test sees every other figure of the line. A
        // refusal throws out of the write before ItemWrite::post runs.
        placeQuantity(window, group, edBillName->text(), edQty, edBillQty, edFit1, edFit1->figureRange());
        ItemWrite::post(data);
    });
    // A failed write leaves the dialog open with its boxes as typed, and the catalogue is not
    // touched.
    if (!written)
        return;
    if (timesToCatalogue) {
        // Only the three fitting times: the part's other times may have changed since it was read.
        try {
            // This update runs only after the line is written, in its own write sequence. If it
            // fails the user is told, but the line stays and the dialog still closes.
            Query times(data.dbEstimate,
                        QStringLiteral("UPDATE PART SET FIT1 = :FIT1, FIT2 = :FIT2, FIT3 = :FIT3 WHERE UN = :UN"));
            runWriteSequence(data.dbEstimate, nullptr, [&] {
                times.param(QStringLiteral("FIT1")).setAsMoney(fit);
                times.param(QStringLiteral("FIT2")).setAsMoney(fit2);
                times.param(QStringLiteral("FIT3")).setAsMoney(fit3);
                times.param(QStringLiteral("UN")).setAsString(part.field(QStringLiteral("UN")).asString());
                times.execute();
            });
        } catch (const std::exception&) {
            Dialogs::message(Dialogs::Kind::Information, QStringLiteral("Could not update Database"),
                             Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok);
        }
    }
    // Reached after a written line whether or not the catalogue update succeeded.
    accept();
}
