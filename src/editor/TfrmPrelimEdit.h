#pragma once
#include "editor/CostDialog.h"

// Adds a dispersed (hidden) cost to the estimate, or edits the current one: a fixed cost, or a
// percentage of the labour, material, commissioning or maintenance cost (or all four) of a
// section or of the whole estimate.
class TfrmPrelimEdit : public CostDialog {
    Q_OBJECT
public:
    // Adding when `editing` is null.
    TfrmPrelimEdit(TfrmEstimate& estimate, Query* editing);

    void edSpreadChange();
    void OKBtnClick();

    TKelmCurrEdit* edPercentage = nullptr;
    QComboBox* edSpread = nullptr;

protected:
    void mainAction() override { OKBtnClick(); }
    void showRow(const QVariantMap& read) override;
};
