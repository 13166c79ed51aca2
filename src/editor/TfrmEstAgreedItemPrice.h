#pragma once
#include "editor/RepricingDialog.h"

class QComboBox;
class QLineEdit;
class TDataModuleData;
class TKelmFloatEdit;

// Gives every item of one part, found by its catalogue number and confirmed by the user, an agreed
// net price from a supplier.
class TfrmEstSpecialItemPrice : public RepricingDialog {
    Q_OBJECT
public:
    explicit TfrmEstSpecialItemPrice(TfrmEstimate& estimate);

    void UpdateBtnClick();
    // Asks about each item of the estimate with this catalogue number in turn; the part key of the
    // one the user confirms, or empty when none is (No to every one, or Cancel). Text lines and
    // one-off items are passed over: every one of them shares its key with all the others.
    QString FindItemByCatalogue(const QString& catalogue);

    TDataModuleData* LookupData = nullptr;
    QLineEdit* edCat = nullptr;
    TKelmFloatEdit* edPrice = nullptr;
    QComboBox* edSup = nullptr;

    static constexpr int HelpContext = 61;

protected:
    void mainAction() override { UpdateBtnClick(); }
};
