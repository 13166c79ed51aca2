#pragma once
#include "editor/SectionDialog.h"
#include "editor/SectionRef.h"

class QAction;
class QButtonGroup;
class TKelmFloatEdit;
class TKelmIntEdit;

// Sets a section's fitting time by a new percentage or to a new total time; the box typed in last
// decides which, unless the user picks in the radio group afterwards.
class TfrmSectionFitAdj : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmSectionFitAdj(TfrmEstimate& estimate);

    void edAdjChange();
    void edTimeChange();
    void OKBtnClick();

    enum SetUsing { Percentage = 0, Time = 1 };

    TKelmIntEdit* edSectionNo = nullptr;
    TKelmFloatEdit* edAdj = nullptr;
    TKelmFloatEdit* edTime = nullptr;
    QButtonGroup* rgSet = nullptr;
    QAction *ActionUpdate = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 300;

protected:
    void mainAction() override { OKBtnClick(); }

private:
    // The section of the number in the box, held by its identity (SectionList's holdNumberedSection).
    SectionRef m_section;
    // A percentage or time whose section time, its cost or its adjustment the totals cannot hold is
    // refused in words naming the box and the largest figure they can.
    void refuseTooLarge(const SectionRef& section, bool byPercentage);
};
