#pragma once
#include "masterdata/DatabasePage.h"

#include <memory>

class DbGrid;
class PartSearchPanel;
class QAction;
class QLineEdit;
class QSplitter;
class TDataModuleAltPart;

// The Alternate Parts page: alternate-part groups found by description, created, renamed (also in
// their grid) and deleted, and catalogue parts added to the current group or removed from it. The
// page works through a TDataModuleAltPart of its own, made when the page is entered and freed when
// it is left.
class AlternatePartsPage : public DatabasePage {
    Q_OBJECT
public:
    explicit AlternatePartsPage(TfrmDatabase& form, QWidget* parent = nullptr);
    ~AlternatePartsPage() override;

    void pageEnter() override;
    bool pageLeave() override;
    bool pageKey(const QKeyEvent& event) override;
    QAction* altCommand(int key) const override;
    void partSearch() override;

    // Handlers.
    void edAltChange();
    void btnAltSearchClick();
    void ActionNewAltPartExecute();
    void ActionRenameAltPartExecute();
    void ActionDeleteAltPartExecute();
    void ActionDeleteAltPartItemExecute();
    void dbGridAltExit();
    void dbGridAltPartsDblClick();

    // The page's module, while the page is active.
    TDataModuleAltPart* AltPartData() const { return m_altPartData.get(); }

    QLineEdit* edAlt = nullptr;
    DbGrid *dbGridAlt = nullptr, *dbGridAltDetail = nullptr, *dbGridAltParts = nullptr;
    QSplitter* splitter = nullptr;
    PartSearchPanel* Panel13 = nullptr;
    QAction *ActionDbAltPartGroupSearch = nullptr, *ActionNewAltPart = nullptr, *ActionRenameAltPart = nullptr,
            *ActionDeleteAltPart = nullptr, *ActionDeleteAltPartItem = nullptr, *ActionDbAltPartHelp = nullptr;

    static constexpr int HelpContext = 60;
    static constexpr int MinimumGridHeight = 40;
    static constexpr const char* InsertFailedMessage = "Unable to Insert selected Item to this group";
    static constexpr const char* RenameFailedMessage = "Unable to Rename Group - Check it does not already exist";
    static constexpr const char* DeleteFailedMessage = "Unable to Delete Alternate Part Group";
    static constexpr const char* NoGroupMessage = "Select or create an alternate-part group first.";
    static constexpr const char* NoPartMessage = "Search for the part to add and select it first.";

private:
    QWidget* createGroupBar();
    void focusChanged(QWidget* old, QWidget* now);
    // Commits a description typed into the group grid; a refusal is rolled back and shown (false).
    bool commitGroupEdit();
    // A name longer than a group's name can be is refused in words before anything is written.
    void refuseLongName(const QString& name) const;
    // The current group's ID; null when there is none.
    QVariant currentGroup() const;

    std::unique_ptr<TDataModuleAltPart> m_altPartData;
};
