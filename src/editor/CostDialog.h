#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"

#include <QVariant>

class QAction;
class QComboBox;
class QFormLayout;
class QLineEdit;
class Query;
class TKelmCurrEdit;
class UpdateSql;

// What the dispersed and non-dispersed cost dialogs share. One dialog adds a cost or edits the
// current one; its row reaches the database only through the update object's statement, and a
// write the database refuses is shown while the dialog stays open with what was typed.
class CostDialog : public SectionDialog {
    Q_OBJECT
public:
    // Adding, or editing the current row of `list` (OLD_ESTIMATE and OLD_ID taken from it).
    CostDialog(TfrmEstimate& estimate, Query* editing, const QString& caption, const char* objectName);

    bool adding() const { return !m_editing; }

    QLineEdit* edDescription = nullptr;
    TKelmCurrEdit* edCost = nullptr;
    QComboBox* edSectionNo = nullptr;
    QAction* ActionMain = nullptr;   // ActionAdd or ActionUpdate
    QAction* ActionHelp = nullptr;

    static constexpr int HelpContext = 340;

protected:
    // The boxes of the dialog in a form, and the tool bar below; edSectionNo holds the row's section.
    void layOut(const std::function<void(QFormLayout*)>& boxes);
    // The number typed in the box; a text that is no number is refused with a message.
    static Money typed(TKelmCurrEdit* box);
    int section() const;
    // Writes the row by the statement of `update`, OLD_ESTIMATE and OLD_ID added; false when the
    // database refused it (the error shown).
    bool write(UpdateSql& update, QVariantMap values);

    QVariantMap m_oldKey;
    Query* m_editing;
};
