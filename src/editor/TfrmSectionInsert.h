#pragma once
#include "editor/SectionDialog.h"

class QAction;
class QLineEdit;
class QListView;
class TDataModuleData;
class TKelmDigitEdit;

// Adds sections to the estimate, one after the other: the dialog stays open for the next section
// until it is closed. A name may be picked from the default section names.
class TfrmSectionInsert : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmSectionInsert(TfrmEstimate& estimate);
    ~TfrmSectionInsert() override;

    void BtnAddClick();
    void btnSearchClick();
    // Copies the picked default name into the name box and hides the list.
    void luSectionDblClick();

    QLineEdit* edName = nullptr;
    TKelmDigitEdit* edQty = nullptr;
    TKelmDigitEdit* edFitAdj = nullptr;
    QListView* luSection = nullptr;
    QAction *ActionSearch = nullptr, *ActionAdd = nullptr, *ActionHelp = nullptr;
    TDataModuleData* LookupData = nullptr;

    static constexpr int HelpContext = 310;

protected:
    void mainAction() override { BtnAddClick(); }
    bool keepsEnter(QObject* control) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
