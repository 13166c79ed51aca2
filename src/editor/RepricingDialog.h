#pragma once
#include "editor/SectionDialog.h"

#include <QVariant>
#include <functional>

class QComboBox;
class QLayout;
class Query;
class StoredProc;
class TDataModuleData;

// What the three repricing dialogs share: a fixed border, centred on the screen, their commands on
// a tool bar at the bottom, Escape closes them; and the one way a repricing runs: the procedure in
// a transaction on the estimate's connection under the hourglass, then the totals and sections
// re-read once with the window's painting held and the section list back on its section. They
// stay open after a run, so that the next choice can follow at once.
class RepricingDialog : public SectionDialog {
    Q_OBJECT
public:
    RepricingDialog(TfrmEstimate& estimate, const QString& caption, const char* objectName);

    // The main action and Help on the tool bar, each with its secondary shortcut.
    QAction *ActionUpdate = nullptr, *ActionHelp = nullptr;

protected:
    // Lays the controls out above the tool bar of the main action and Help, gives the dialog its
    // help topic and fixes its size.
    void arrange(QLayout* controls, const QString& actionText, const char* actionShortcut, int helpContext);
    // Runs the procedure with the inputs set; an error rolls back, re-reads nothing and goes on to
    // the caller.
    void runRepricing(const QString& procedure, const std::function<void(StoredProc&)>& setInputs);
    // Fills a lookup with the shown field of the list's rows, each carrying its key; the row whose
    // key is `select` is chosen, none when there is no such row.
    static void fillLookup(QComboBox* lookup, const Query& list, const QString& keyField, const QString& shownField,
                           const QVariant& select = {});
    // The key of the lookup's choice; null when nothing is chosen.
    static QVariant lookupKey(const QComboBox* lookup);
    // The supplier lookup both price dialogs have, on the lookup module's suppliers, supplier 1 chosen.
    QComboBox* supplierLookup(TDataModuleData& lookups, const QString& hint);
    // Enter belongs to the controls: a repricing runs from its command only.
    bool keepsEnter(QObject*) const override { return true; }
    void showEvent(QShowEvent* event) override;
};
