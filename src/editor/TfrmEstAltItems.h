#pragma once
#include "editor/SectionDialog.h"
#include "editor/SectionRef.h"

class QAction;
class QComboBox;
class TDataModuleAltPart;
class TDataModuleData;
class TKelmIntEdit;

// Swaps the estimate's items (or one section's) from one manufacturer's parts to another's within
// the alternate-part groups, then recalculates and re-reads the estimate.
class TfrmEstSpecAltPart : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmEstSpecAltPart(TfrmEstimate& estimate);

    void BtnOkClick();
    void btnClearClick();
    // A right-button click empties the lookup.
    void edGroupMouseUp(Qt::MouseButton button);
    void edOldManMouseUp(Qt::MouseButton button);
    void edNewManMouseUp(Qt::MouseButton button);

    TKelmIntEdit* edSection = nullptr;
    // Each lookup's first entry is empty: nothing chosen.
    QComboBox* edGroup = nullptr;
    QComboBox* edOldMan = nullptr;
    QComboBox* edNewMan = nullptr;
    QAction *ActionUpdate = nullptr, *ActionClear = nullptr, *ActionHelp = nullptr;

    // The dialog's own lists, each on an attachment of its own, freed with the dialog.
    TDataModuleData* Data = nullptr;
    TDataModuleAltPart* AltData = nullptr;

    static constexpr int HelpContext = 260;

protected:
    void mainAction() override { BtnOkClick(); }
    // Enter keeps its ordinary meaning: only Update swaps the parts.
    bool keepsEnter(QObject*) const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runAltParts(int sectionNo);

    // The section of the number typed, held by its identity (SectionList's holdNumberedSection).
    SectionRef m_section;
};
