/*
 * Lets the user choose a manufacturer group, optionally one of its ranges, a supplier and a
 * discount, then runs one of two stored procedures that apply them to the estimate. The
 * constructor builds the boxes and connects the group box, and FormCreate then fills the group
 * list from qryManWide. Each change of group re-reads the ranges through edManWideChange.
 * btnOkClick, reached through mainAction, checks the input and chooses the range or the group
 * procedure.
 */
#include "editor/TfrmEstDiscPref.h"

#include "data/ConnectionParams.h"
#include "data/StoredProc.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/InputError.h"
#include "platform/ErrorHandling.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

namespace {

// Column names shared by the lookup fills and by the locate in edManWideChange.
const QString Code = QStringLiteral("CODE");
const QString SubCode = QStringLiteral("SUBCODE");
const QString Description = QStringLiteral("DESCRIPTION");

} // namespace

TfrmEstDiscPref::TfrmEstDiscPref(TfrmEstimate& estimate)
    : RepricingDialog(estimate, QStringLiteral("Special Preferential Discount"), "frmEstDiscPref")
{
    LookupData = new TDataModuleData(ConnectionParams::fromSession(estimate.session()), this);
    edManWide = new QComboBox;
    edManWide->setObjectName(QStringLiteral("edManWide"));
    edManSub = new QComboBox;
    edManSub->setObjectName(QStringLiteral("edManSub"));
    // This is connected before FormCreate fills the group list, which is why FormCreate blocks the
    // box's signals during that fill.
    connect(edManWide, &QComboBox::currentIndexChanged, this, guarded([this] { edManWideChange(); }));
    edSup = supplierLookup(*LookupData, QString());
    edDisc = new TKelmFloatEdit;
    edDisc->setObjectName(QStringLiteral("edDisc"));
    edDisc->setAllowNegative(false);
    // Starting at 0 means an untouched box passes the 0 to 100 check in btnOkClick.
    edDisc->setText(QStringLiteral("0"));

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Select Range(s) for Update")));
    form->addRow(QStringLiteral("&Manufacturer Group"), edManWide);
    form->addRow(QStringLiteral("&Manufacturer Range"), edManSub);
    form->addRow(new QLabel(QStringLiteral("Setting for Update")));
    form->addRow(QStringLiteral("&Supplier"), edSup);
    form->addRow(QStringLiteral("&Discount%"), edDisc);
    arrange(form, QStringLiteral("&Update"), "Alt+U", HelpContext);
    runGuarded([this] { FormCreate(); });
}

void TfrmEstDiscPref::FormCreate()
{
    // Without a connection the group list is left empty.
    if (!LookupData->dbData.connected())
        return;
    // Closing first makes open read the groups again, even if the query was already open.
    LookupData->qryManWide.close();
    LookupData->qryManWide.open();
    // The fill changes the current index; blocked, it does not run edManWideChange, so the range
    // list stays empty until the user picks a group.
    const QSignalBlocker quiet(edManWide);
    fillLookup(edManWide, LookupData->qryManWide, Code, Description);
}

void TfrmEstDiscPref::edManWideChange()
{
    const QVariant group = lookupKey(edManWide);
    Query& ranges = LookupData->qryManSub;
    // Ranges are opened only once locate has put qryManWide on the chosen group. With no group, or
    // a key locate cannot find, the range query is closed instead.
    if (group.isValid() && LookupData->qryManWide.locate(Code, {group}))
        LookupData->OpenManufacturerRanges();
    else
        ranges.close();
    fillLookup(edManSub, ranges, SubCode, Description);
}

void TfrmEstDiscPref::btnOkClick()
{
    const QVariant group = lookupKey(edManWide);
    // With no group chosen nothing is written and no message is shown.
    if (!group.isValid())
        return;
    // A discount is a share of the trade price: above 100 % every cost would turn negative.
    const FigureRange::Reading typed = edDisc->reading();
    // A reading that does not parse is refused together with values outside 0 to 100; for example
    // 100 passes and 100.01 raises the error on edDisc.
    if (!typed.ok() || typed.value < Money() || typed.value > Money(100))
        throw InputError(edDisc, QStringLiteral("The discount must be a percentage from 0 to 100."));
    const Money discount = typed.value;
    const QVariant range = lookupKey(edManSub);
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    // A chosen range narrows the update to that range, and only that procedure receives the RANGE
    // parameter. Without a range the whole group is updated.
    const QString procedure =
        range.isValid() ? QStringLiteral("SET_DISCOUNT_PREF_MANRANGE") : QStringLiteral("SET_DISCOUNT_PREF_MANGROUP");
    runRepricing(procedure, [&](StoredProc& p) {
        if (range.isValid())
            p.param(QStringLiteral("RANGE")).setValue(range);
        p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
        p.param(QStringLiteral("MANUFACTURER")).setValue(group);
        p.param(QStringLiteral("SUPPLIER")).setValue(lookupKey(edSup));
        p.param(QStringLiteral("DISCOUNT")).setAsMoney(discount);
    });
}
