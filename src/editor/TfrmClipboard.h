#pragma once
#include <QDialog>

class DbGrid;
class QAction;
class TfrmEstimate;

// The user's clipboard of copied items: which lines to paste (Selected) and their quantities,
// edited in place in one transaction on the estimate's connection. Paste writes the edits and
// pastes into the current section (Costing List tab) or as a new section (Sections tab); closing
// without Paste gives the edits up.
class TfrmClipboard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClipboard(TfrmEstimate& estimate);

    void FormCreate();
    bool FormCloseQuery();
    void ActionClipboardPasteExecute();
    void ActionClipboardHelpExecute();

    TfrmEstimate& EstimateWindow;
    DbGrid* DBGrid1 = nullptr;
    QAction* ActionClipboardPaste = nullptr;

    static constexpr int HelpContext = 62;

public slots:
    void reject() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
