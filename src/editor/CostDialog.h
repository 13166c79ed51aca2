#pragma once
#include "data/Money.h"
#include "editor/SectionDialog.h"
#include "editor/SectionRef.h"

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
// write the database refuses is shown while the dialog stays open. An edit writes only what the
// user changed from the row as the dialog read it; when another user changed that since, the edit
// is refused, the list read again and the dialog shows the row as it is now (a row deleted since
// closes the dialog).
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
    // Shows the columns the dialog edits, as read (TDataModuleTotal::costRowRead), in the boxes.
    virtual void showRow(const QVariantMap& read);
    // Editing: reads the list's current row and shows it (from the concrete dialog's constructor).
    void loadEditedRow();
    // The section chosen, as the box shows it.
    SectionRef section() const;
    // Writes the row by the statement of `update`, with the section chosen (by its identity),
    // OLD_ESTIMATE and OLD_ID added, and for an edit the values read (OLD_ followed by the column's
    // name); false when the database refused it (the error shown). A section another user deleted
    // meanwhile is refused: the section list is read again.
    bool write(UpdateSql& update, QVariantMap values);
    // A section another user deleted meanwhile: the refusal shown and the section list read again.
    void sectionGone(const SectionGoneError& refusal);

    QVariantMap m_oldKey;
    // The edited row as read: what the user's change is told apart from.
    QVariantMap m_read;
    Query* m_editing;

private:
    // The section list filled again from the sections as they are now, the choice kept where it
    // still stands.
    void rereadSections();
    // After a refused edit: the list read again; the dialog shows the row as it is now when another
    // user changed it, and closes when it is gone.
    void rereadEditedRow();
};
