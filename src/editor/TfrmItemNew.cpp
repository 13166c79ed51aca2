/*
 * A dialog for typing a new part into a blank row of the estimate's part query and adding a
 * costing line for it to the current section. The constructor opens the lookups, inserts the part
 * row with defaults and builds boxes bound to that row's columns. okbtnClick remembers the group
 * boxes, works out the group, tidies the part row and calls addLine. addLine goes through
 * TfrmItemInsert::insertLine, which prices the line from the part and either stores the part
 * permanently or drops the row. When the Add fails, the typed part row is put back for another
 * try. m_done makes discard (cancel the part row, roll back) run at most once, and not at all
 * after a successful Add.
 */
#include "editor/TfrmItemNew.h"

#include "data/ConnectionParams.h"
#include "data/DataBinders.h"
#include "data/DbError.h"
#include "data/DisplayFormat.h"
#include "data/FigureRange.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/ControlExit.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemInsert.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/UpperCaseInput.h"
#include "shared/NextFreePartNumber.h"
#include "shared/PartCost.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The manufacturer of parts filed under no manufacturer of their own.
constexpr int Specials = 9000;

} // namespace

TfrmItemNew::TfrmItemNew(TfrmEstimate& estimate) : SectionDialog(estimate, QStringLiteral("New Item"), "frmItemNew")
{
    LookupData = new TDataModuleData(ConnectionParams::fromSession(estimate.session()), this);
    useBoldFont();
    TDataModuleEstimate& data = *estimate.EstimateData;
    Query& part = data.qryPart;
    // insertPartRow inserts into qryPart, so the query must be open; when it is not, it is opened
    // with the UN < '1' filter, since only the inserted row is used here.
    if (!part.active()) {
        part.unprepare();
        part.setSql(QStringLiteral("SELECT P.* FROM PART P Where P.UN < '1'"));
        part.open();
    }
    // The lookups are opened only over a live connection; otherwise manGroup finds no open list
    // and names the group "Specials".
    if (LookupData->dbData.connected()) {
        LookupData->OpenManufacturers();
        if (!LookupData->qryManSub.active())
            LookupData->OpenManufacturerRanges();
        // Closing and opening again re-reads the supplier list each time the dialog is built.
        LookupData->qrySupplier.close();
        LookupData->qrySupplier.open();
    }
    // Must come before build: typeBox reads MATTYPE and LABTYPE from this row, and manGroup needs
    // the manufacturer list opened above.
    insertPartRow();
    build();
    previewKeys();
    edCatalogue->setFocus();
}

TfrmItemNew::~TfrmItemNew()
{
    // Does nothing once an Add succeeded or the dialog was already cancelled, because discard
    // checks m_done.
    discard();
}

void TfrmItemNew::insertPartRow()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query& part = data.qryPart;
    // The row is inserted inside the estimate transaction that discard rolls back when the dialog
    // is left without an Add.
    data.dbEstimate.startUnlessActive();
    try {
        part.insert();
        const auto set = [&](const char* name, const QVariant& value) {
            part.field(QString::fromLatin1(name)).setValue(value);
        };
        set("MANUFACTURER", Specials);
        set("MANDESC", manGroup(Specials));
        set("RANGE", 0);
        for (const char* zero : {"NET1", "NET2", "FIT1", "FIT2", "FIT3", "COMTIME", "MAINTTIME", "PDISC"})
            set(zero, QVariant::fromValue(Money()));
        set("FIX", QStringLiteral("1"));
        set("PREFSUP", 1);
        set("TOM", QStringLiteral("E"));
        set("MATTYPE", 1);
        set("LABTYPE", 1);
        set("DATED", QDate::currentDate());
    } catch (...) {
        // Any failure while filling the defaults cancels the row, rolls back and rethrows, so the
        // constructor fails instead of leaving a half-filled row.
        part.cancelUpdates();
        data.dbEstimate.rollback();
        throw;
    }
}

QString TfrmItemNew::manGroup(const QVariant& manufacturer)
{
    Query& makers = LookupData->qryManWide;
    // Gives the SHORTDESC of the row whose CODE matches; an invalid value, a closed list or no
    // match all give "Specials".
    if (manufacturer.isValid() && makers.active() && makers.locate(QStringLiteral("CODE"), {manufacturer}))
        return makers.field(QStringLiteral("SHORTDESC")).asString();
    return QStringLiteral("Specials");
}

void TfrmItemNew::build()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    Query* part = &data.qryPart;
    const auto lineEdit = [&](const char* name, const char* column) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        // The binder ties the box to the named column of the part row, so typed text lands in the
        // row.
        new LineEditBinder(edit, part, QString::fromLatin1(column));
        return edit;
    };
    edCatalogue = lineEdit("edCatalogue", "CATALOGUE");
    edCatalogue->setValidator(new UpperCaseInput(edCatalogue));
    edDescription = lineEdit("edDescription", "DESCRIPTION");
    edDescription->setToolTip(QStringLiteral("Part description should start with Manufacterers name"));
    Net2 = lineEdit("Net2", "NET2");
    Net2->setToolTip(QStringLiteral("Price"));
    edDisc = lineEdit("edDisc", "PDISC");
    edDisc->setToolTip(QStringLiteral("Discount on top of price entered"));
    edFit1 = lineEdit("edFit1", "FIT1");
    edFit1->setToolTip(QStringLiteral("For this part"));
    edFit2 = lineEdit("edFit2", "FIT2");
    edFit3 = lineEdit("edFit3", "FIT3");
    // With false the hint is not set now, only on later changes of the time typed.
    for (QLineEdit* box : {edFit1, edFit2, edFit3})
        TfrmItemInsert::followTimeHint(box, false);

    const auto combo = [](const char* name, int rows) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxVisibleItems(rows);
        return box;
    };
    edMan = combo("edMan", 30);
    new LookupComboBinder(edMan, part, QStringLiteral("MANUFACTURER"), &LookupData->qryManWide, QStringLiteral("CODE"),
                          QStringLiteral("DESCRIPTION"));
    // Every part typed in here is filed under range 0 of its manufacturer.
    edManSub = combo("edManSub", 20);
    edManSub->setEnabled(false);
    edManSub->hide();
    edMeasure = combo("edMeasure", 3);
    edMeasure->addItems({QStringLiteral("E"), QStringLiteral("M"), QStringLiteral("L")});
    // The three choices bound to TOM; the new row starts at "E".
    new ComboBoxBinder(edMeasure, part, QStringLiteral("TOM"));
    edSupplier = combo("edSupplier", 10);
    new LookupComboBinder(edSupplier, part, QStringLiteral("PREFSUP"), &LookupData->qrySupplier, QStringLiteral("ID"),
                          QStringLiteral("NAME"));

    // The types of the new row, by name: what is shown is what the part and the line get.
    const auto typeBox = [&](const char* name, const QStringList& names, const char* typeColumn) {
        QComboBox* box = combo(name, 10);
        box->setToolTip(QStringLiteral("Select from drop down list"));
        box->addItems(names);
        const qint64 type = part->field(QString::fromLatin1(typeColumn)).asInteger();
        // Types 1 to 10 map to list entries 0 to 9, e.g. MATTYPE 3 shows entry 2; 0, 11 or any
        // other value shows entry 0 without writing the field.
        box->setCurrentIndex(type >= 1 && type <= 10 ? static_cast<int>(type) - 1 : 0);
        return box;
    };
    MatType = typeBox("MatType", data.materialTypeNames(), "MATTYPE");
    LabType = typeBox("LabType", data.labourTypeNames(), "LABTYPE");
    connect(MatType, &QComboBox::currentIndexChanged, this, guarded([this] { MatTypeExit(); }));
    connect(LabType, &QComboBox::currentIndexChanged, this, guarded([this] { LabTypeExit(); }));

    const auto floatEdit = [](const char* name, Money value) {
        auto* edit = new TKelmFloatEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAllowNegative(false);
        // The starting figure is written out in the C locale.
        edit->setText(formatNumber(value, QString(), QLocale::c()));
        return edit;
    };
    // The line quantity starts at 1; the group name and quantity come from the last values
    // okbtnClick remembered.
    edQty = floatEdit("edQty", Money(1));
    edBillName = new QLineEdit(data.LastBillName);
    edBillName->setObjectName(QStringLiteral("edBillName"));
    edBillName->setMaxLength(50);
    edBillName->setToolTip(QStringLiteral("Bill/Group Description"));
    edBillQty = floatEdit("edBillQty", data.LastBillQty);

    auto* storeBox = new QGroupBox(QStringLiteral("Add to Data&Base"));
    storeBox->setObjectName(QStringLiteral("AddToDatabase"));
    storeBox->setToolTip(QStringLiteral("Do you want to add the part to the database perminently"));
    auto* storeRow = new QHBoxLayout(storeBox);
    AddToDatabase = new QButtonGroup(this);
    AddToDatabase->setObjectName(QStringLiteral("AddToDatabase"));
    for (const QString& text : {QStringLiteral("No"), QStringLiteral("Yes")}) {
        auto* button = new QRadioButton(text);
        // Ids follow the order of adding, 0 for the first button and 1 for the second; checkedId
        // is compared with Yes and No below.
        AddToDatabase->addButton(button, AddToDatabase->buttons().size());
        storeRow->addWidget(button);
    }
    AddToDatabase->button(Yes)->setChecked(true);

    auto* bar = new QToolBar;
    ActionAdd = addCommand(bar, QStringLiteral("&Add"), "ActionAdd", [this] { okbtnClick(); },
                           QStringLiteral("Alt+A"));
    ActionCancel = addCommand(bar, QStringLiteral("&Cancel"), "ActionCancel", [this] { cancelClick(); },
                              QStringLiteral("Alt+C"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Code"), edCatalogue);
    form->addRow(QStringLiteral("&Description"), edDescription);
    form->addRow(QStringLiteral("&Manufacturer"), edMan);
    form->addRow(QStringLiteral("M&easure"), edMeasure);
    form->addRow(QStringLiteral("C&ost"), Net2);
    form->addRow(QStringLiteral("D&iscount"), edDisc);
    form->addRow(QStringLiteral("Time&1"), edFit1);
    form->addRow(QStringLiteral("Time&2"), edFit2);
    form->addRow(QStringLiteral("Time&3"), edFit3);
    form->addRow(QStringLiteral("S&upplier"), edSupplier);
    form->addRow(QStringLiteral("Materia&l Type"), MatType);
    form->addRow(QStringLiteral("&Labour/Time Type"), LabType);
    form->addRow(QStringLiteral("Input &Qty"), edQty);
    form->addRow(QStringLiteral("&Group"), edBillName);
    form->addRow(QStringLiteral("Group Qt&y"), edBillQty);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(edManSub);
    layout->addWidget(storeBox);
    layout->addWidget(bar);

    // Leaving an empty description, or leaving the store choice at No with no code, tells the user
    // and sends focus back.
    onControlExit({edDescription}, [this] { edDescriptionExit(); });
    onControlExit({AddToDatabase->button(No), AddToDatabase->button(Yes)}, [this] { AddToDatabaseExit(); });
}

// True while any of these lists has its popup open, so Enter picks the entry and does not run the
// Add.
bool TfrmItemNew::keepsEnter(QObject*) const
{
    // Enter in an open list picks the entry.
    for (const QComboBox* list : {edMan, edMeasure, edSupplier, MatType, LabType})
        if (list->view()->isVisible())
            return true;
    return false;
}

void TfrmItemNew::MatTypeExit()
{
    // The inverse of typeBox's mapping: entry 2 writes type 3; no selection (-1) leaves the field
    // as it is.
    if (MatType->currentIndex() >= 0)
        EstimateWindow.EstimateData->qryPart.field(QStringLiteral("MATTYPE")).setAsInteger(MatType->currentIndex() + 1);
}

void TfrmItemNew::LabTypeExit()
{
    if (LabType->currentIndex() >= 0)
        EstimateWindow.EstimateData->qryPart.field(QStringLiteral("LABTYPE")).setAsInteger(LabType->currentIndex() + 1);
}

void TfrmItemNew::edDescriptionExit()
{
    if (!edDescription->text().isEmpty())
        return;
    Dialogs::information(QStringLiteral("Description Required"));
    edDescription->setFocus();
}

void TfrmItemNew::AddToDatabaseExit()
{
    // A code is needed only for a part that is not stored; a stored part with no code gets its
    // number as its code in storePart.
    if (!edCatalogue->text().isEmpty() || AddToDatabase->checkedId() != No)
        return;
    Dialogs::information(QStringLiteral("Catalogue No required for Database item"));
    edCatalogue->setFocus();
}

int TfrmItemNew::NextFreePartNumber(int start)
{
    // The search starts from `start` on the estimate database.
    return ::NextFreePartNumber(EstimateWindow.EstimateData->dbEstimate, start);
}

// Run on each Add, just before addLine, so that the line is priced from figures the part columns
// can hold.
void TfrmItemNew::cleanPartRow()
{
    Query& part = EstimateWindow.EstimateData->qryPart;
    const auto field = [&](const char* name) -> Field& { return part.field(QString::fromLatin1(name)); };
    // A price or time that is not above zero is set to zero, e.g. -5 becomes 0; a negative
    // discount becomes 0 too.
    for (const char* positive : {"NET1", "NET2", "FIT1", "FIT2", "FIT3"})
        if (!(field(positive).asMoney() > Money()))
            field(positive).setAsMoney(Money());
    if (field("PDISC").asMoney() < Money())
        field("PDISC").setAsMoney(Money());
    // Kept as the catalogue keeps them, so that the line is priced from what is stored.
    for (const char* rounded : {"NET1", "NET2", "FIT1", "FIT2", "FIT3", "PDISC"})
        field(rounded).setAsMoney(field(rounded).asMoney().round(field(rounded).decimals()));
    // Commissioning and maintenance times are not typed in this dialog, so they are always zero.
    field("COMTIME").setAsMoney(Money());
    field("MAINTTIME").setAsMoney(Money());
    field("ITEM_TYPE").setAsString(QStringLiteral("N"));
    field("FIX").setAsString(QStringLiteral("1"));
    field("MAINTAINED").setAsInteger(0);
    // Written here as well because a type never changed in its list was only shown, not written,
    // by typeBox.
    MatTypeExit();
    LabTypeExit();
    // A cleared manufacturer falls back to Specials, and MANDESC is derived again from whichever
    // manufacturer is now chosen.
    if (field("MANUFACTURER").isNull())
        field("MANUFACTURER").setAsInteger(Specials);
    field("MANDESC").setAsString(manGroup(field("MANUFACTURER").value()));
}

void TfrmItemNew::okbtnClick()
{
    TfrmEstimate& window = EstimateWindow;
    TDataModuleEstimate& data = *window.EstimateData;
    // Remembered on every press, before anything is tested.
    data.LastBillName = edBillName->text();
    data.LastBillQty = edBillQty->figure();
    // Every box is read before anything is written: what was typed goes into the part row, and a
    // figure it cannot take is refused with the box to correct.
    const Money qty = edQty->figure();
    const TfrmItemInsert::Group group = TfrmItemInsert::groupRule(window, edBillName->text(), edBillQty, qty, edQty);
    data.qryPart.flushEditors();
    // Focus is taken away during the Add and given back after a failure; the QPointer turns null
    // if that widget is destroyed meanwhile, so it is only restored while it exists.
    const QPointer<QWidget> focused = focusWidget();
    if (focused)
        focused->clearFocus();
    const bool toDatabase = AddToDatabase->checkedId() == Yes;
    // A part not stored must carry a code, while a stored part gets one from storePart.
    if (edCatalogue->text().isEmpty() && !toDatabase) {
        Dialogs::information(QStringLiteral("Code Required. Please enter a code"));
        edCatalogue->setFocus();
        return;
    }
    Query& part = data.qryPart;
    // The part as typed, to be offered again when the Add fails.
    QVariantList typed;
    // Every column's value, in column order, so the row can be rebuilt after a failure; it is
    // taken before cleanPartRow, so its changes are undone too.
    const QStringList columns = part.fieldNames();
    for (const QString& column : columns)
        typed << part.field(column).value();
    {
        // The boxes go on showing what was typed while the Add runs and a refusal is told: the
        // part row cancelled by a failure is not shown, and the typed one comes back below.
        part.disableControls();
        // The guard turns the views back on at every way out of this block, including the return
        // on success and any exception.
        const auto views = qScopeGuard([&part] { part.enableControls(); });
        cleanPartRow();
        addLine(toDatabase, qty, group);
        // m_done is set only by addLine after the line was written and the dialog accepted.
        if (m_done)
            return;
        // Whatever the failure left in the part row is cancelled and a fresh row is filled with
        // the typed values, so the user can correct a box and press Add again.
        part.cancelUpdates();
        part.insert();
        for (int i = 0; i < columns.size(); ++i)
            part.field(columns.at(i)).setValue(typed.at(i));
    }
    if (focused)
        focused->setFocus();
}

void TfrmItemNew::addLine(bool toDatabase, Money qty, const TfrmItemInsert::Group& group)
{
    TfrmEstimate& window = EstimateWindow;
    TDataModuleEstimate& data = *window.EstimateData;
    // The range of the FIT1 column, used by placeQuantity to name the time box and the largest
    // time it takes.
    const FigureRange timeRange = data.qryPart.field(QStringLiteral("FIT1")).figureRange();
    const bool written = TfrmItemInsert::insertLine(
        window,
        [&](bool atCursor) {
            // The order matters: the line is started with the group, priced from the part, the
            // part stored or dropped, and its quantity placed last, before ItemWrite::post writes
            // it.
            TfrmItemInsert::startGroupedLine(window, atCursor, group);
            priceLine();
            Field& description = data.qryItem.field(QStringLiteral("DESCRIPTION"));
            if (toDatabase) {
                storePart(qty);
            } else {
                // A part not stored is dropped from the part query and the line is marked with the
                // SP_NON_DB unit number instead.
                data.qryPart.cancelUpdates();
                data.qryItem.field(QStringLiteral("UN")).setAsString(QStringLiteral("SP_NON_DB"));
            }
            // A line with no description shows its catalogue code.
            if (description.asString().isEmpty())
                description.setValue(data.qryItem.field(QStringLiteral("CAT")).value());
            TfrmItemInsert::placeQuantity(window, group, edBillName->text(), edQty, edBillQty, edFit1, timeRange);
            ItemWrite::post(data);
        },
        true, {&data.qryPart});
    // When nothing was written, insertLine has already shown the failure and the dialog stays
    // open.
    if (!written)
        return;
    // Set before accept, so the discard run by the destructor neither cancels nor rolls back what
    // was written.
    m_done = true;
    accept();
}

void TfrmItemNew::priceLine()
{
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    const auto item = [&](const char* n) -> Field& { return data.qryItem.field(QString::fromLatin1(n)); };
    const auto from = [&](const char* n) -> Field& { return data.qryPart.field(QString::fromLatin1(n)); };
    // Pairs of item column and part column whose values are copied straight across.
    for (const auto& [to, source] : {std::pair{"MAN", "MANUFACTURER"}, {"RANGE", "RANGE"}, {"MANDESC", "MANDESC"},
                                     {"CAT", "CATALOGUE"}, {"DESCRIPTION", "DESCRIPTION"}, {"TOM", "TOM"},
                                     {"MATTYPE", "MATTYPE"}, {"LABTYPE", "LABTYPE"}})
        item(to).setValue(from(source).value());
    // Priced from the part row with the preferred supplier and the part's own discount.
    data.SetItemPriceFromPart(0, TDataModuleEstimate::PreferredSupplier, from("PDISC").asMoney(), false);
    const Money fit = from("FIT1").asMoney();
    const Money fitAdj = data.qrySection.field(QStringLiteral("FITADJ")).asMoney();
    // FIT is the part's time adjusted by the section's FITADJ, while ORGFIT keeps the time as
    // typed.
    item("FIT").setAsMoney(TDataModuleEstimate::adjustedTime(fit, fitAdj));
    item("ORGFIT").setAsMoney(fit);
    for (const char* zero : {"COMTIME", "ORGCOMTIME", "MAINTTIME", "ORGMAINTTIME"})
        item(zero).setAsMoney(Money());
    item("ITEM_TYPE").setAsString(QStringLiteral("N"));
    item("FIX").setAsString(QStringLiteral("1"));
    item("MAINTAINED").setAsInteger(0);
}

void TfrmItemNew::storePart(Money qty)
{
    TfrmEstimate& window = EstimateWindow;
    TDataModuleEstimate& data = *window.EstimateData;
    const auto item = [&](const char* n) -> Field& { return data.qryItem.field(QString::fromLatin1(n)); };
    const auto from = [&](const char* n) -> Field& { return data.qryPart.field(QString::fromLatin1(n)); };
    // The stored procedure proposes a unit number; NextFreePartNumber starts from it and gives the
    // number n that is used.
    StoredProc proposal(data.dbEstimate, QStringLiteral("SPGET_NEXT_PART_UN"));
    proposal.prepare();
    proposal.execute();
    const int n = NextFreePartNumber(static_cast<int>(proposal.field(QStringLiteral("UN")).asInteger()));
    // An empty code becomes n as text, and an empty description becomes the code, e.g. n 120 gives
    // code "120".
    if (from("CATALOGUE").asString().isEmpty())
        from("CATALOGUE").setAsString(QString::number(n));
    if (from("DESCRIPTION").asString().isEmpty())
        from("DESCRIPTION").setAsString(from("CATALOGUE").asString());
    const QString code = from("CATALOGUE").asString();
    item("CAT").setAsString(code);
    item("DESCRIPTION").setAsString(from("DESCRIPTION").asString());
    // The code must be new for the manufacturer; the thrown error ends the write before the part
    // row is posted, and okbtnClick then puts the typed row back.
    if (LookupData->CatalogueExists(static_cast<int>(from("MANUFACTURER").asInteger()), code))
        throw DbError(QStringLiteral("Value entered as code (") + code +
                      QStringLiteral(") is not Unique. It must be unique, please enter a new code."));
    // The unit number is "SP" followed by n, e.g. "SP120", and the line refers to the part by it.
    from("UN").setAsString(QStringLiteral("SP%1").arg(n));
    item("UN").setAsString(from("UN").asString());
    showPartCosts(data.qryPart);
    // The part is posted before addToBuild, which is given its new unit number, the line quantity
    // and its FIT1 time.
    data.qryPart.post();
    TfrmItemInsert::addToBuild(window, from("UN").asString(), qty, from("FIT1").asMoney());
}

void TfrmItemNew::cancelClick()
{
    reject();
}

void TfrmItemNew::reject()
{
    // The part row is dropped before the base class closes the dialog.
    discard();
    SectionDialog::reject();
}

void TfrmItemNew::discard()
{
    // Runs once only: a second call, or a call after a successful Add, returns at once.
    if (m_done)
        return;
    m_done = true;
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    data.qryPart.cancelUpdates();
    // Rolls back the transaction the part row was inserted in; a failing rollback is swallowed so
    // that closing the dialog does not throw.
    if (data.dbEstimate.inTransaction()) {
        try {
            data.dbEstimate.rollback();
        } catch (const std::exception&) {
            // Nothing of the dialog's was written; the attachment discards the rest.
        }
    }
}
