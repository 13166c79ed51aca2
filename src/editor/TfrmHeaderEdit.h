#pragma once
#include <QDialog>
#include <QMap>
#include <QVariant>

class DbGrid;
class QAction;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class Query;
class TDataModuleCustomer;
class TDataModuleSite;
class TDataModulebrwEstimate;
class TfrmEstimate;
struct AddressColumn;

// The estimate header dialog: estimator, dates, status, note and the client's and the site's
// details of the estimate in its window, which can also be taken over from the address books. On
// Update the columns the user changed (and only those, so that what others wrote meanwhile stays)
// are written in one transaction, and then the estimate's budget cost is set again.
class TfrmHeaderEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHeaderEdit(TfrmEstimate& window);
    ~TfrmHeaderEdit() override;

    TfrmEstimate& EstimateWindow;
    TDataModulebrwEstimate* BrowseData = nullptr;   // its connection reads and writes the header
    TDataModuleCustomer* CustomerData = nullptr;
    TDataModuleSite* SiteData = nullptr;

    // Handlers.
    void OKBtnClick();
    void CancelBtnClick();
    void ActionHelpExecute();
    void btnSearchCustomersClick();
    void btnSearchSitesClick();
    void luCustomerDblClick();
    void luSiteDblClick();

    // The columns changed since the header was read, with their new values ("edit mode" when any).
    const QMap<QString, QVariant>& changes() const { return m_changes; }

    QLineEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr;
    QDateEdit *DBEdit15 = nullptr, *DBEdit16 = nullptr, *DBEdit4 = nullptr;
    QComboBox* dbluStatus = nullptr;
    QLineEdit* edStatus = nullptr;
    QLineEdit *edCName = nullptr, *edCAdd1 = nullptr, *edCAdd2 = nullptr, *edCTown = nullptr, *edCCounty = nullptr,
              *edCPostCode = nullptr, *edCPhone = nullptr, *edCFax = nullptr, *edCEmail = nullptr,
              *edCTitle = nullptr, *edCFirst_Name = nullptr, *edCLast_Name = nullptr;
    QLineEdit *edSName = nullptr, *edSAdd1 = nullptr, *edSAdd2 = nullptr, *edSTown = nullptr, *edSCounty = nullptr,
              *edSPostCode = nullptr, *edSPhone = nullptr, *edSFax = nullptr, *edSContact = nullptr,
              *edSEmail = nullptr;
    QPlainTextEdit* notes = nullptr;
    QButtonGroup* Discount = nullptr;
    DbGrid *luCustomer = nullptr, *luSite = nullptr;
    QToolButton *btnSearchCustomers = nullptr, *btnSearchSites = nullptr;
    QAction *ActionUpdate = nullptr, *ActionCancel = nullptr, *ActionHelp = nullptr;

    enum TradeNet { Trade = 0, Net = 1 };
    static constexpr int HelpContext = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void createControls();
    QLineEdit* textBox(const char* column, const QString& name, int maxLength = 0);
    QDateEdit* dateBox(const char* column, const QString& name);
    void readHeader();
    void showHeader(const Query& header);
    void openStatusList();
    // Takes the current entry of `list` over into the boxes and the changes.
    void takeOver(const Query& list, const DbGrid* grid, const QList<AddressColumn>& columns);
    QLineEdit* boxOf(const char* column) const;
    void writeChanges();

    QMap<QString, QLineEdit*> m_textBoxes;   // HEADER column -> box
    QMap<QString, QDateEdit*> m_dateBoxes;
    QMap<QString, QVariant> m_changes;
    bool m_loading = false;
};
