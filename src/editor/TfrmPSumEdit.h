#pragma once
#include "editor/CostDialog.h"

// Adds a non-dispersed (displayed) cost to a section or the whole estimate, or edits the
// current one.
class TfrmPSumEdit : public CostDialog {
    Q_OBJECT
public:
    // Adding when `editing` is null.
    TfrmPSumEdit(TfrmEstimate& estimate, Query* editing);

    void OKbtnClick();

protected:
    void mainAction() override { OKbtnClick(); }
};
