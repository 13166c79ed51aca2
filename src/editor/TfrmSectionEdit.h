#pragma once
#include "editor/SectionDialog.h"
#include "editor/SectionRef.h"

#include <QString>
#include <tuple>

class QAction;
class QCheckBox;
class QLineEdit;
class TKelmIntEdit;

// Renames, requantifies or completes the estimate window's current section.
class TfrmSectionEdit : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmSectionEdit(TfrmEstimate& estimate);

    // Fills the boxes from the window's current section: what the edit changes is told apart from it.
    void FormShow();
    void edQtyChange();
    void OKBtnClick();

    QLineEdit* edName = nullptr;
    TKelmIntEdit* edQty = nullptr;
    QCheckBox* cbCompleted = nullptr;
    QAction *ActionUpdate = nullptr, *Action1 = nullptr;
    // The section as the dialog read it (when it opened, or after a refused edit): only what the user
    // changed from it is written, and only while the section still holds it.
    QString OriginalName;
    int OriginalQty = 0;
    bool OriginalCompleted = false;
    // The section edited, as the list showed it when the dialog read it.
    SectionRef Section;

    static constexpr int HelpContext = 270;

protected:
    void mainAction() override { OKBtnClick(); }

private:
    // Name, quantity and completed flag of the window's current section.
    std::tuple<QString, int, bool> readSection() const;
    // A quantity of the section whose amounts the totals cannot hold is refused in words naming the
    // box and the largest quantity they can.
    void refuseTooManyCopies();
};
