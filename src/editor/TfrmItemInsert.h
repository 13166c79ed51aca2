#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class TKelmFloatEdit;

// Adds the part current in the estimate window's parts grid to the current section's costing list,
// with the user's quantity, time, types, discount and group; the line is written through the item
// write rule, so the running totals stay equal to a full recalculation.
class TfrmItemInsert : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmItemInsert(TfrmEstimate& estimate);

    void OKBtnClick();
    void radiogroupSupplierClick(int index);
    void AlternateClick(int index);

    QLineEdit* edDesc = nullptr;
    QLabel* Measure = nullptr;
    TKelmFloatEdit *edQty = nullptr, *edFit1 = nullptr, *edFit2 = nullptr, *edFit3 = nullptr, *edDisc = nullptr,
                   *edBillQty = nullptr;
    QComboBox *LabType = nullptr, *MatType = nullptr;
    QButtonGroup *radiogroupSupplier = nullptr, *Alternate = nullptr, *update = nullptr;
    enum UpdateTimes { Yes = 0, No = 1 };
    QLineEdit* edBillName = nullptr;
    QAction *ActionAdd = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 160;

    // The group name, group quantity and line quantity the rule gives outside assembly build mode:
    // the group quantity as typed (empty is none), the line quantity multiplied by it when above 0.
    struct Group {
        QString billName;
        bool hasBillQty = false;
        Money billQty, qty;
    };
    // The hint of a time box: the hours typed, in minutes; empty when the text is not a number.
    static QString timeHint(const QString& hours);
    static Group groupRule(const QString& billName, const QString& billQtyText, Money qty);

protected:
    void mainAction() override { OKBtnClick(); }
};
