#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"

#include <QList>
#include <functional>

class FigureRange;
class KelmEdit;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class Query;
class QWidget;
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
    // The box's hint follows the time it holds, from now on every change (and at once when `now`).
    static void followTimeHint(QLineEdit* box, bool now = true);
    static Group groupRule(const QString& billName, const QString& billQtyText, Money qty);
    // The rule as the window's assembly build mode has it: while an assembly is being built an empty
    // group name is the assembly's, the line quantity is multiplied by the build quantity, and a
    // group quantity that is none or 0 becomes the build quantity. A line quantity so worked out
    // that no line can hold is refused in words naming both boxes, returning the user to
    // `quantityBox`.
    static Group groupRule(const TfrmEstimate& window, const QString& billName, const KelmEdit* groupQuantityBox,
                           Money qty, KelmEdit* quantityBox);
    // Within insertLine, the new line's other values set: its quantity, the group's. A line whose
    // amounts the totals cannot hold is refused in words naming the quantity box, or the time box (of
    // `timeRange`) when even one of the line is too many, and the largest figure it can take.
    static void placeQuantity(const TfrmEstimate& window, const Group& group, const QString& billName,
                              KelmEdit* quantityBox, const KelmEdit* groupQuantityBox, QWidget* timeBox,
                              const FigureRange& timeRange);

    // The road by which the item dialogs add a line to the current section: the window's
    // insert-at-cursor flag is used up (on an empty list the line is appended), `write` makes the
    // line within the item write rule (told whether it goes in at the cursor), a failure is shown;
    // then the list is read again when the line went in at the cursor or `write` did not put it into
    // the item list, goes to the new line (else to its last line), and the sections are re-read when
    // the totals strip shows them. True when the line was written.
    static bool insertLine(TfrmEstimate& window, const std::function<void(bool atCursor)>& write,
                           bool lineInList = true, const QList<Query*>& alsoCached = {});
    // Within insertLine: the new line started, with the window's current group id and the group's
    // name and quantity (its own quantity goes in last, by placeQuantity).
    static void startGroupedLine(TfrmEstimate& window, bool atCursor, const Group& group);
    // Within insertLine, in assembly build mode: the part joins the assembly being built, in the
    // item's transaction, so that a failed item takes the row with it; a refused row is reported
    // and the item still goes in.
    static void addToBuild(TfrmEstimate& window, const QString& un, Money qty, Money fit);

protected:
    void mainAction() override { OKBtnClick(); }
};
