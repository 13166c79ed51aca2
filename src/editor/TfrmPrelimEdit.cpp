#include "editor/TfrmPrelimEdit.h"

#include "data/Query.h"
#include "data/SqlValue.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "platform/ErrorHandling.h"
#include "shared/TKelmCurrEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TfrmPrelimEdit::TfrmPrelimEdit(TfrmEstimate& estimate, Query* editing)
    : CostDialog(estimate, editing,
                 editing ? QStringLiteral("Edit Dispersed (Hidden) Cost") : QStringLiteral("Add Dispersed (Hidden) Cost"),
                 editing ? "frmPrelimEdit" : "frmPrelimAdd")
{
    edPercentage = new TKelmCurrEdit;
    edPercentage->setObjectName(QStringLiteral("edPercentage"));
    edPercentage->setAllowNegative(true);
    edPercentage->setFigureRange(FigureRange::rate());
    edSpread = new QComboBox;
    edSpread->setObjectName(QStringLiteral("edSpread"));
    edSpread->setEditable(true);
    edSpread->setInsertPolicy(QComboBox::NoInsert);
    edSpread->addItems({QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("M")});
    edPercentage->setValue(Money());
    edSpread->setEditText(QStringLiteral("A"));
    loadEditedRow();
    edSpreadChange();
    connect(edSpread, &QComboBox::editTextChanged, this, guarded([this] { edSpreadChange(); }));
    layOut([this](QFormLayout* form) {
        form->addRow(QStringLiteral("&Description"), edDescription);
        form->addRow(QStringLiteral("&Percentage"), edPercentage);
        form->addRow(QStringLiteral("&Cost"), edCost);
        form->addRow(QStringLiteral("Spread &over (L)abour Time/(M)aterial Item/(A)ll"), edSpread);
        form->addRow(QStringLiteral("&Section No"), edSectionNo);
    });
}

void TfrmPrelimEdit::showRow(const QVariantMap& read)
{
    CostDialog::showRow(read);
    edPercentage->setValue(variantToMoney(read.value(QStringLiteral("PERCENTAGE")), QStringLiteral("PERCENTAGE")));
    edSpread->setEditText(read.value(QStringLiteral("LABMATCOMMAINTALL")).toString());
}

void TfrmPrelimEdit::edSpreadChange()
{
    const QString code = TDataModuleTotal::spreadCode(edSpread->currentText());
    if (edSpread->currentText() != code)
        edSpread->setEditText(code);
}

void TfrmPrelimEdit::OKBtnClick()
{
    TDataModuleTotal& data = *EstimateWindow.TotalData;
    const Money percentage = edPercentage->figure().round(2);   // PRELIM keeps two places
    Money cost = edCost->figure();
    const QString code = TDataModuleTotal::spreadCode(edSpread->currentText());
    // A section without the chosen kind of cost is refused (the message shown); the dialog keeps
    // what was typed.
    std::optional<Money> computed;
    try {
        computed = data.CalcPrelimCost(section(), code, percentage);
    } catch (const SectionGoneError& e) {
        sectionGone(e);
        return;
    }
    if (!computed)
        return;
    // A percentage decides the cost, whatever its sign; without one the typed cost is a fixed cost.
    if (!percentage.isZero()) {
        cost = *computed;
        edCost->setValue(cost);
    }
    // The amount of a percentage cost being edited is not the user's to change: the write's own
    // spread sets it from the section's costs as stored then.
    const QVariant costWritten =
        !adding() && !percentage.isZero() ? m_read.value(QStringLiteral("COST")) : QVariant::fromValue(cost);
    if (!write(data.UpdatePrelim, {{QStringLiteral("ESTIMATE"), data.EstimateNo},
                                   {QStringLiteral("DESCRIPTION"), edDescription->text()},
                                   {QStringLiteral("PERCENTAGE"), QVariant::fromValue(percentage)},
                                   {QStringLiteral("COST"), costWritten},
                                   {QStringLiteral("LABMATCOMMAINTALL"), code}}))
        return;
    data.OpenPrelims();
    accept();
}
