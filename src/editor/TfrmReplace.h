#pragma once
#include "editor/SectionDialog.h"
#include "editor/SectionRef.h"

class QAction;
class QLabel;
class QLineEdit;
class TKelmIntEdit;

// Replaces every item of one part, found by its catalogue number in the costing list, by the part
// selected in the costing list's parts search. The costing list shows each item asked about and
// comes back on the line it showed before, whatever happens.
class TfrmReplace : public SectionDialog {
    Q_OBJECT
public:
    explicit TfrmReplace(TfrmEstimate& estimate);

    void ActionUpdateExecute();
    // Replaces the part of the costing list's current item (the one the user confirmed) by the
    // selected part in the section scanned (or the whole estimate), then re-reads the totals and
    // sections.
    void UpdateItems();

    QLineEdit* Edit1 = nullptr;
    // The replacement: description and catalogue number of the part selected in the parts search.
    QLabel* DBText1 = nullptr;
    QLabel* DBText2 = nullptr;
    TKelmIntEdit* edSection = nullptr;
    QAction *ActionUpdate = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 220;

    // The scans: the whole estimate, or one section, in index order.
    static const char* const EstimateScanSql;
    static const char* const SectionScanSql;

protected:
    void mainAction() override { ActionUpdateExecute(); }
    // Enter keeps its ordinary meaning: only Update searches.
    bool keepsEnter(QObject*) const override { return true; }

private:
    // Puts the costing list on the scan and asks about each matching item in turn; true leaves it
    // on the item the user confirmed.
    bool chooseItem();
    // An empty scan of a section another user has deleted since the list was read is refused as such
    // (SectionGoneError), not told as a part not found.
    void refuseIfSectionGone();
    // The costing list of the section on show again, on the given line or else on its last.
    void restoreCostingList(const QVariant& line);

    // The section to scan: the one on show, or the one the section list showed under the number
    // typed (held by its identity); none for the whole estimate.
    SectionRef m_section;
};
