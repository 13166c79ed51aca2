#pragma once
#include <QList>
#include <QString>

class EstimatePage;
class QAction;
class QMenu;
class QWidget;
struct SessionState;

// What an estimate window needs of the main window that holds it. The main window hands one to
// every estimate window it creates, so the editor never reaches up to the shell.
class EstimateWindowHost {
public:
    virtual ~EstimateWindowHost() = default;

    virtual SessionState& session() = 0;
    // The main window: its painting is held while a tab is entered.
    virtual QWidget* mainWindow() = 0;
    // The active child's menus take the place of the main window's File menu; empty restores it.
    virtual void setChildMenus(const QList<QMenu*>& menus) = 0;
    virtual QAction* actionNew() = 0;
    virtual QAction* actionOpen() = 0;
    virtual int childWindowCount() const = 0;
    virtual void showToolBar() = 0;
    // The window now shows another estimate: the main window finds it by that number from now on.
    virtual void estimateNumberChanged(QWidget* window, const QString& estimateNo) = 0;
    // The Letter tab's page, a child of parent; null leaves the tab a placeholder.
    virtual EstimatePage* createLetterPage(QWidget* parent) { (void)parent; return nullptr; }
    // The Reports tab's page, a child of parent; null leaves the tab a placeholder.
    virtual EstimatePage* createReportsPage(QWidget* parent) { (void)parent; return nullptr; }
    // Whether the window of estimateNo may enter its Reports tab now. False when the last report
    // was run for another estimate while other estimate windows are open: the main window then
    // reopens them, this one last and on its Reports tab.
    virtual bool switchReportEstimate(const QString& estimateNo) { (void)estimateNo; return true; }
};
