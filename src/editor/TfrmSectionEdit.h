#pragma once
#include "editor/SectionDialog.h"

class QAction;
class QCheckBox;
class QLineEdit;
class TKelmIntEdit;

// Renames, requantifies or completes the estimate window's current section.
class TfrmSectionEdit : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmSectionEdit(TfrmEstimate& estimate);

    void edQtyChange();
    void OKBtnClick();

    QLineEdit* edName = nullptr;
    TKelmIntEdit* edQty = nullptr;
    QCheckBox* cbCompleted = nullptr;
    QAction *ActionUpdate = nullptr, *Action1 = nullptr;
    // The section's quantity when the dialog opened: the one a new quantity replaces.
    int OriginalQty = 0;

    static constexpr int HelpContext = 270;

protected:
    void mainAction() override { OKBtnClick(); }
};
