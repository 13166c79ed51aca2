/*
 * Builds the add or edit dialog for a non-dispersed cost on CostDialog's shared description, cost
 * and section boxes, and writes the cost through the totals data's UpdatePSum.
 */
#include "editor/TfrmPSumEdit.h"

#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "shared/TKelmCurrEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TfrmPSumEdit::TfrmPSumEdit(TfrmEstimate& estimate, Query* editing)
    : CostDialog(estimate, editing,
                 editing ? QStringLiteral("Edit Non Dispersed Cost") : QStringLiteral("Add Non Dispersed Cost"),
                 editing ? "frmPSumEdit" : "frmPSumAdd")
{
    loadEditedRow();
    layOut([this](QFormLayout* form) {
        form->addRow(QStringLiteral("&Description"), edDescription);
        form->addRow(QStringLiteral("&Cost"), edCost);
        form->addRow(QStringLiteral("&Section No"), edSectionNo);
    });
}

void TfrmPSumEdit::OKbtnClick()
{
    TDataModuleTotal& data = *EstimateWindow.TotalData;
    const Money cost = edCost->figure();
    // A refused write returns at once and leaves the dialog open with what was typed; only a
    // successful write reopens the sums list and closes the dialog.
    if (!write(data.UpdatePSum, {{QStringLiteral("ESTIMATE"), data.EstimateNo},
                                 {QStringLiteral("DESCRIPTION"), edDescription->text()},
                                 {QStringLiteral("COST"), QVariant::fromValue(cost)}}))
        return;
    data.OpenPSums();
    accept();
}
