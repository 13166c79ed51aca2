#pragma once
#include <QDialog>
#include <functional>

class QAction;
class QBoxLayout;
class QToolBar;
class TfrmEstimate;

// What the estimate window's small dialogs share: they work on their estimate window's data,
// Escape closes them with Cancel, Enter runs their main action, and their commands stand on a
// tool bar.
class SectionDialog : public QDialog {
    Q_OBJECT
public:
    SectionDialog(TfrmEstimate& estimate, const QString& caption, const char* objectName);

    TfrmEstimate& EstimateWindow;

protected:
    // The command Enter runs.
    virtual void mainAction() = 0;
    // Whether Enter in this control is the control's own (the default-section list).
    virtual bool keepsEnter(QObject* control) const { return false; }
    QAction* addCommand(QToolBar* bar, const QString& text, const char* name, std::function<void()> handler,
                        const QString& shortcut = {});
    QAction* addHelp(QToolBar* bar, const char* name, int context, const QString& shortcut = {});
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Keys reach the dialog before its controls.
    void previewKeys();
    // The item dialogs' bold font, for the dialog and every control in it.
    void useBoldFont();
};
