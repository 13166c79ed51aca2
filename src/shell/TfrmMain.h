#pragma once
#include "platform/WindowBounds.h"
#include "data/SessionState.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class Settings;

// The multiple-document main window. It owns the session state for the whole run, opens the
// register dialogs, the estimate windows and the master-data window, and keeps its own position.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    SessionState& session() { return m_session; }
    const SessionState& session() const { return m_session; }

    // The start-up sequence: command line, folders, settings, database prompt, logon, schema check,
    // window rectangle. Afterwards applicationTerminating() tells whether the program is to end.
    void FormCreate(const QStringList& arguments);
    void CheckSchemaVersion();

    // Closes every estimate window and opens one per number in the reopen list.
    void ReopenEstimates();

    // Seams used by the estimate windows.
    QAction* ActionNew = nullptr;
    QAction* ActionOpen = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QMdiArea* mdiArea() const { return m_mdi; }
    // The open estimate window of an estimate (child windows carry their number), or null.
    QMdiSubWindow* findEstimateWindow(const QString& estimateNo) const;
    // The active child puts its own menus where File stands, before Database; empty restores File.
    void setChildMenus(const QList<QMenu*>& menus);

    // Creates the window of CurrentEstimateNo: the estimate editor's window unless another factory
    // is set (null restores the editor's).
    using EstimateWindowFactory = std::function<QWidget*(TfrmMain&)>;
    static void setEstimateWindowFactory(EstimateWindowFactory factory);

    // Handlers.
    void ActionNewExecute();
    void ActionOpenExecute();
    void ActionDeleteExecute();
    void ActionExitExecute();
    void ActionAboutExecute();
    void ActionHelpExecute();
    void dbClick();
    void Tile1Click();
    void Cascade1Click();
    void TechnicalSupport1Click();
    void FormActivate();
    void FormResize();
    void FormClose();

    static constexpr const char* TechnicalSupportUrl = "https://support.valdorian.co.uk/brenvo";

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void workOutFolders();
    void createFolders();
    void readSessionSettings();
    void promptForDatabase();
    void logOn();
    void readSavedBounds();
    void activateOnceSettled();
    void openEstimateWindow();
    bool estimatesMayOpen();
    void cascadeWhenSeveral();
    QList<QMdiSubWindow*> arrangedWindows(QMdiArea::WindowOrder order, QSize& least) const;

    SessionState m_session;
    QMdiArea* m_mdi = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_databaseMenuAction = nullptr;
    QList<QAction*> m_childMenuActions;
    bool m_adjustingGeometry = false;
    QElapsedTimer m_stateChanged;   // since the window's state last changed
    QTimer m_activationPending;     // an activation waiting for the state to settle
    // The schema check found the database older than the estimate windows need; read again before
    // each window, so that a database brought up to date meanwhile is used at once.
    bool m_schemaNeedsUpdate = false;
};
