#pragma once
#include <QDialog>

class QAction;
class QLabel;
class QRadioButton;
class TDataModuleAssembly;
class TKelmFloatEdit;

// The item dialog of the Kits/Assemblies page: the quantity and time of the current item of the
// assembly module's item list, written by Update (or Enter) and, with Auto Update on, when the user
// moves on to another item after a change. It stays open after Update.
class TfrmAssDetail : public QDialog {
    Q_OBJECT
public:
    TfrmAssDetail(TDataModuleAssembly& data, QWidget* parent = nullptr);

    // Handlers.
    void FormShow();
    void OKBtnClick() { SaveItem(); }
    void ActionNextItemExecute();
    void ActionPreviousItemExecute();
    // A key released anywhere in the dialog; true when it was used.
    bool FormKeyUp(const QKeyEvent& event);
    void ActionHelpExecute();
    // Writes the boxes into the item shown; no item shown writes nothing.
    void SaveItem();

    QLabel* Description = nullptr;
    TKelmFloatEdit *edQty = nullptr, *edFit = nullptr;
    QRadioButton *rbAutoUpdateYes = nullptr, *rbAutoUpdateNo = nullptr;   // rgAutoUpdate
    QAction *ActionUpdate = nullptr, *ActionPreviousItem = nullptr, *ActionNextItem = nullptr, *ActionHelp = nullptr;

    // The key of the item shown (0 and empty when none is) and whether its boxes changed since.
    int ItemAssID = 0;
    QString ItemUN;
    bool ItemChanged = false;

    static constexpr int HelpContext = 7;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addCommand(const char* name, const QString& caption, const QString& hint, void (TfrmAssDetail::*handler)());
    void moveItem(bool forward);

    TDataModuleAssembly& m_data;
};
