#pragma once
#include "editor/SectionDialog.h"

#include <memory>

class QAction;
class QLineEdit;
class Query;
class TKelmFloatEdit;

// Starts the building of a new assembly from the costing list: stores the assembly under a new name
// in the catalogue and puts the estimate window into assembly build mode, in which every part added
// to the costing list also becomes a line of that assembly, all in one group, until End Build.
class TfrmItemAssNew : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmItemAssNew(TfrmEstimate& estimate);
    ~TfrmItemAssNew() override;

    void OKBtnClick();
    void edNameExit();

    QLineEdit* edName = nullptr;
    TKelmFloatEdit* edQty = nullptr;
    QAction *ActionOK = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 200;

protected:
    void mainAction() override { OKBtnClick(); }

private:
    // The duplicate test: whether an assembly of exactly this name exists; when it does, the user is
    // told and the focus goes back into the name box.
    bool refusedAsDuplicate();
    void refuseName();

    // The one statement object of the dialog, on the catalogue connection of the window.
    std::unique_ptr<Query> m_query;
};
