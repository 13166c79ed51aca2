#pragma once
#include "masterdata/DatabasePage.h"

#include <functional>
#include <memory>

class DbGrid;
class PartSearchPanel;
class QAction;
class QLineEdit;
class QSplitter;
class QToolBar;
class TDataModuleAssembly;

// The Kits/Assemblies page: assemblies found by name, created, copied, renamed and deleted; parts
// of the catalogue added to the current assembly, its items deleted or edited in the item dialog.
// The assemblies live in a module of their own (AssemblyData), created when the page is entered
// and freed when it is left; the parts come from the window's lookup module.
class AssembliesKitsPage : public DatabasePage {
    Q_OBJECT
public:
    explicit AssembliesKitsPage(TfrmDatabase& form, QWidget* parent = nullptr);
    ~AssembliesKitsPage() override;

    void pageEnter() override;
    bool pageLeave() override;
    bool pageKey(const QKeyEvent& event) override;
    QAction* altCommand(int key) const override;
    void partSearch() override;

    // Handlers.
    void edAssemblyChange();
    void btnAssSearchClick();
    void dbGridAssExit();
    void ActionNewAssemblyExecute();
    void btnAssCopyClick();
    void ActionRenameAssemblyExecute();
    void ActionDeleteAssemblyExecute();
    void dbGridAssPartsDblClick();
    void ActionDeleteAssemblyItemExecute();
    void ActionEditAssDetailExecute();
    void PageControl1Resize();

    // The page's module while the page is active; null otherwise.
    std::unique_ptr<TDataModuleAssembly> AssemblyData;

    QLineEdit* edAssembly = nullptr;
    QToolBar* atbDbAssembly = nullptr;
    QAction *ActionDbAssemblySearch = nullptr, *ActionNewAssembly = nullptr, *ActionDbAssemblyCopy = nullptr,
            *ActionRenameAssembly = nullptr, *ActionDeleteAssembly = nullptr, *ActionDeleteAssemblyItem = nullptr,
            *ActionEditAssDetail = nullptr, *ActionDbAssemblyHelp = nullptr;
    QSplitter* grids = nullptr;   // its handles are Splitter3 and Splitter4
    DbGrid *dbGridAss = nullptr, *dbGridAssDetail = nullptr, *dbGridAssParts = nullptr;
    PartSearchPanel* Panel10 = nullptr;

    static constexpr int HelpContext = 7;
    // No grid is made lower than this, by the splitters or the window's size.
    static constexpr int MinimumGridHeight = 40;
    static constexpr const char* NoPartMessage = "There is no part selected: search the catalogue for one first.";
    static constexpr const char* RenameFailedMessage = "Unable to Rename assembly - Check it does not already exist";
    static constexpr const char* DeleteFailedMessage = "Unable to Delete assembly";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* toolAction(const char* name, const QString& caption, const QString& hint, void (AssembliesKitsPage::*handler)());
    void bind(bool on);
    // Makes the new or copied assembly current, showing its name in the search box when the list
    // had to change to show it.
    void showAssembly(int id, const QString& name);
    bool connectedModule() const;
    // Whether the page has its module; without a current assembly the AppError that says so.
    bool hasCurrentAssembly() const;
    // A name longer than an assembly's name can be is refused in words before anything is written.
    void refuseLongName(const QString& name) const;
    // Runs a write of Rename or Del Ass; a failure is told by the command's message alone.
    static void reportFailure(const char* message, const std::function<void()>& write);
};
