#pragma once
#include "data/Query.h"
#include "editor/SectionDialog.h"

class QAction;
class QLineEdit;

// Adds a line of text to the current section's costing list, at the cursor or after the last line:
// a description with the remembered group and nothing else. A text line counts for nothing in the
// totals, so no totals procedure runs.
class TfrmItemText : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmItemText(TfrmEstimate& estimate);

    void OKBtnClick();

    QLineEdit* EditText = nullptr;
    QAction *ActionAdd = nullptr, *ActionHelp = nullptr;
    Query qryAddText;

    static constexpr int HelpContext = 210;

protected:
    void mainAction() override { OKBtnClick(); }
};
