#include "editor/TfrmEstAgreedItemPrice.h"

#include "data/ConnectionParams.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/ScreenGuards.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/InputError.h"
#include "platform/UpperCaseInput.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

const QString ItemsOfCatalogueSql = QStringLiteral(
    "Select * From Item Where Estimate = :Estimate And Cat = :Cat Order By SectionNo, SubSectionNo, IndexID");

// Text lines and one-off items: a price given to one of them would reach every one of them.
bool sharesItsKey(const Query& item)
{
    const QString un = item.field(QStringLiteral("UN")).asString().trimmed();
    return item.field(QStringLiteral("ITEM_TYPE")).asString().trimmed() == QLatin1String("T")
        || un == QLatin1String("TEXT") || un == QLatin1String("SP_NON_DB");
}

} // namespace

TfrmEstSpecialItemPrice::TfrmEstSpecialItemPrice(TfrmEstimate& estimate)
    : RepricingDialog(estimate, QStringLiteral("Set Item Net Price"), "frmEstSpecialItemPrice")
{
    LookupData = new TDataModuleData(ConnectionParams::fromSession(estimate.session()), this);
    edCat = new QLineEdit;
    edCat->setObjectName(QStringLiteral("edCat"));
    edCat->setValidator(new UpperCaseInput(edCat));
    edCat->setToolTip(QStringLiteral("Enter catalogue code of item to update"));
    edPrice = new TKelmFloatEdit;
    edPrice->setObjectName(QStringLiteral("edPrice"));
    edPrice->setAllowNegative(false);
    edPrice->setText(QStringLiteral("0"));
    edPrice->setFigureName(QStringLiteral("price"));
    edSup = supplierLookup(*LookupData, QStringLiteral("Enter supplier where special price obtained"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Item Catalogue No. to Update:"), edCat);
    form->addRow(QStringLiteral("&Price to use"), edPrice);
    form->addRow(QStringLiteral("&Supplier"), edSup);
    arrange(form, QStringLiteral("&Update"), "Alt+U", HelpContext);
    edCat->setFocus();
}

void TfrmEstSpecialItemPrice::UpdateBtnClick()
{
    const Money price = edPrice->figure();
    if (price < Money())
        throw InputError(edPrice, QStringLiteral("The price must be a number of 0 or more."));
    if (price == Money()
        && Dialogs::confirm(QStringLiteral("Are you sure you want to set Price to Zero?")) != Dialogs::Yes) {
        edPrice->setFocus();
        return;
    }
    const QString un = FindItemByCatalogue(edCat->text());
    if (un.isEmpty()) {
        Dialogs::information(QStringLiteral("No Matching Items Found!"));
        return;
    }
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    runRepricing(QStringLiteral("SET_SPECIAL_ITEM_PRICE"), [&](StoredProc& p) {
        p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
        p.param(QStringLiteral("UN")).setAsString(un);
        p.param(QStringLiteral("SUPPLIER")).setValue(lookupKey(edSup));
        p.param(QStringLiteral("PRICE")).setAsMoney(price);
    });
}

QString TfrmEstSpecialItemPrice::FindItemByCatalogue(const QString& catalogue)
{
    WaitCursor wait;
    // A statement of its own: the costing list keeps its rows and its place.
    Query items(EstimateWindow.EstimateData->dbEstimate, ItemsOfCatalogueSql);
    items.param(QStringLiteral("Estimate")).setAsString(EstimateWindow.EstimateData->EstimateNo);
    items.param(QStringLiteral("Cat")).setAsString(catalogue);
    items.open();
    for (; !items.eof(); items.next()) {
        if (items.field(QStringLiteral("CAT")).asString().toUpper() != catalogue || sharesItsKey(items))
            continue;
        const Dialogs::Button answer = Dialogs::confirm(
            QStringLiteral("Is this the correct part? -> ") + items.field(QStringLiteral("MANDESC")).asString()
                + QLatin1Char(' ') + items.field(QStringLiteral("DESCRIPTION")).asString(),
            Dialogs::Yes | Dialogs::No | Dialogs::Cancel);
        if (answer == Dialogs::Yes)
            return items.field(QStringLiteral("UN")).asString();
        if (answer != Dialogs::No)
            return {};
    }
    return {};
}
