#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"
#include "editor/TfrmItemInsert.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class TDataModuleData;
class TKelmFloatEdit;

// Adds to the current section a line for a part that is not in the catalogue. The part is typed
// into a new row of the window's parts list; with "Add to Database" on "Yes" it is stored in the
// catalogue under a new "SP" key together with the line, otherwise the line is a one-off
// ("SP_NON_DB") and the part row is dropped. One transaction on the estimate's connection is open
// while the dialog is: Add commits it with the line (and the part), Cancel or closing rolls it back.
class TfrmItemNew : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmItemNew(TfrmEstimate& estimate);
    ~TfrmItemNew() override;

    void okbtnClick();
    void cancelClick();
    void edDescriptionExit();
    void AddToDatabaseExit();
    void MatTypeExit();
    void LabTypeExit();
    // The number to use for a new part's key, from the proposed one, in the dialog's transaction.
    int NextFreePartNumber(int start);

    QLineEdit *edCatalogue = nullptr, *edDescription = nullptr, *Net2 = nullptr, *edDisc = nullptr,
              *edFit1 = nullptr, *edFit2 = nullptr, *edFit3 = nullptr, *edBillName = nullptr;
    QComboBox *edMan = nullptr, *edManSub = nullptr, *edMeasure = nullptr, *edSupplier = nullptr,
              *MatType = nullptr, *LabType = nullptr;
    TKelmFloatEdit *edQty = nullptr, *edBillQty = nullptr;
    QButtonGroup* AddToDatabase = nullptr;
    enum Store { No = 0, Yes = 1 };
    QAction *ActionAdd = nullptr, *ActionCancel = nullptr, *ActionHelp = nullptr;
    TDataModuleData* LookupData = nullptr;

    static constexpr int HelpContext = 170;

public slots:
    // Escape, Cancel and closing the window all come here.
    void reject() override;

protected:
    void mainAction() override { okbtnClick(); }
    bool keepsEnter(QObject* control) const override;

private:
    void build();
    // A new row of the parts list with the defaults of a typed-in part, in the dialog's transaction.
    void insertPartRow();
    // The man group a part of this manufacturer is filed under: its short name, "Specials" for none.
    QString manGroup(const QVariant& manufacturer);
    // Tidies the typed part before it is stored: no negative prices, discount or times; values
    // rounded as their columns keep them; the types and man group as shown.
    void cleanPartRow();
    // The item of `group` and (with "Yes") the part, as one write.
    void addLine(bool toDatabase, Money qty, const TfrmItemInsert::Group& group);
    // The new line's part, prices and times from the part row.
    void priceLine();
    // The part under the next free "SP" key, refused when its code is taken for its manufacturer;
    // in build mode it joins the assembly with the typed quantity.
    void storePart(Money qty);
    // The part row is given up and the dialog's transaction rolled back (once).
    void discard();

    bool m_done = false;
};
