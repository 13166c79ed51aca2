#pragma once
#include "editor/RepricingDialog.h"

class QComboBox;
class TDataModuleData;
class TKelmFloatEdit;

// Gives the estimate's items of one manufacturer group, or of one range of it, a supplier and a
// discount.
class TfrmEstDiscPref : public RepricingDialog {
    Q_OBJECT
public:
    explicit TfrmEstDiscPref(TfrmEstimate& estimate);

    // The group chosen: its ranges are read again and none of them is chosen.
    void edManWideChange();
    void btnOkClick();

    TDataModuleData* LookupData = nullptr;
    QComboBox *edManWide = nullptr, *edManSub = nullptr, *edSup = nullptr;
    TKelmFloatEdit* edDisc = nullptr;

    static constexpr int HelpContext = 5;

protected:
    void mainAction() override { btnOkClick(); }

private:
    void FormCreate();
};
