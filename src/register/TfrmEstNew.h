#pragma once
#include "register/EstimateCreation.h"
#include "shared/EstimateNumbering.h"

#include <QDialog>

class DbGrid;
class QAction;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class Query;
class TDataModuleCustomer;
class TDataModuleData;
class TDataModuleSite;
class TDataModulebrwEstimate;
struct SessionState;

// The new-estimate dialog: gives the estimate a number (automatically from the defaults, or typed),
// takes its estimator, dates, client, site, note and pricing choice, and on OK creates it. The client
// and site can be picked from the address books, and a typed one added to them.
//
// The main window creates it, shows it modally only when connected() (otherwise the dialog has told
// the user already), and on Accepted opens the estimate whose number edEstimate holds.
class TfrmEstNew : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEstNew(SessionState& session, QWidget* parent = nullptr);
    ~TfrmEstNew() override;

    // Whether the register data module could connect; the dialog is useless otherwise.
    bool connected() const;

    TDataModulebrwEstimate* BrowseData = nullptr;   // every write of the dialog goes through its connection
    TDataModuleData* LookupData = nullptr;          // the defaults the dialog starts from
    TDataModuleCustomer* CustomerData = nullptr;
    TDataModuleSite* SiteData = nullptr;

    // Handlers.
    void FormShow();
    void OKBtnClick();
    void BtnCancelClick();
    void ActionHelpExecute();
    void cbAutoClick();
    void edEstimateExit();
    void btnClientInsertClick();
    void btnSiteInsertClick();
    void btnSearchCustomersClick();
    void btnSearchSitesClick();
    void luCustomerDblClick();   // also Enter in the list
    void luSiteDblClick();

    // What the boxes hold, as the new estimate's header.
    NewEstimateHeader header() const;

    // Controls, named as the dialog's user guide names them.
    QLineEdit* edEstimate = nullptr;
    QCheckBox* cbAuto = nullptr;
    QLineEdit* edEstimator = nullptr;
    QDateEdit *edDateStart = nullptr, *edDateRequired = nullptr;
    QLineEdit *edCName = nullptr, *edCAdd1 = nullptr, *edCAdd2 = nullptr, *edCTown = nullptr, *edCCounty = nullptr,
              *edCPostCode = nullptr, *edCPhone = nullptr, *edCFax = nullptr, *edCEmail = nullptr,
              *edCTitle = nullptr, *edCFirst_Name = nullptr, *edCLast_Name = nullptr;
    QLineEdit *edSName = nullptr, *edSAdd1 = nullptr, *edSAdd2 = nullptr, *edSTown = nullptr, *edSCounty = nullptr,
              *edSPostCode = nullptr, *edSPhone = nullptr, *edSFax = nullptr, *edSContact = nullptr,
              *edSEmail = nullptr;
    QPlainTextEdit* edNote = nullptr;
    QButtonGroup* edTradeNet = nullptr;   // Trade or Net
    DbGrid *luCustomer = nullptr, *luSite = nullptr;
    QToolButton *btnSearchCustomers = nullptr, *btnSearchSites = nullptr, *btnClientInsert = nullptr,
                *btnSiteInsert = nullptr;
    QAction *ActionOK = nullptr, *ActionCancel = nullptr, *ActionHelp = nullptr;

    enum TradeNet { Trade = 0, Net = 1 };
    static constexpr int HelpContext = 320;

    static constexpr const char* EstimateExistsMessage = ::EstimateExistsMessage;
    static constexpr const char* AllAutoNumbersTakenMessage = ::AllAutoNumbersTakenMessage;
    static constexpr const char* NoEstimateCodeMessage = ::NoEstimateCodeMessage;
    static constexpr const char* CustomerExistsMessage = "Customer already Exist. Re-Enter Name";
    static constexpr const char* SiteExistsMessage = "Site already Exist. Re-Enter Name";
    static constexpr const char* BlankCustomerMessage =
        "Enter the client's name before adding the address to the Clients database.";
    static constexpr const char* BlankSiteMessage =
        "Enter the site's name before adding the address to the Sites database.";

public slots:
    // Cancel, Esc and closing the window: the number box is emptied, so that nothing is opened.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FormCreate();
    void createControls();
    void createActions();
    QLineEdit* addEdit(const QString& objectName, int maxLength, const QString& hint = {});
    // The numbering steps of OK; false when the dialog is not to create the estimate now.
    bool handleKey(QObject* watched, const QKeyEvent* key);

    SessionState& m_session;
    bool m_shown = false;
    bool m_closing = false;   // the boxes lose their focus as the dialog goes; that is no leaving
};
