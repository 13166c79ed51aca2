#pragma once
#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>

class DbGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class TDataModuleCustomer;
class TDataModuleSite;
class TDataModulebrwEstimate;
struct SessionState;

// What the delete window looks for. Empty texts are no criterion.
struct DeleteCriteria {
    QString estimate;    // the number starts with it
    QString estimator;   // the estimator starts with it, letter case counting
    QString client;      // the whole client name
    QString site;        // the whole site name
    QDate startedFrom;   // started on this day or later
    QDate startedTo;     // started on this day (at any time) or earlier
};

// The delete-estimates window: finds estimates by number, estimator, client, site and start dates,
// and deletes the ones the user highlights in the grid, each with every row it has, one estimate at
// a time. An estimate that is open in a window of the program is left alone.
//
// The main window creates it, shows it modally only when connected() (otherwise the window has told
// the user already), and releases it; nothing is handed back.
class TfrmEstDelete : public QDialog {
    Q_OBJECT
public:
    // Whether an estimate of that number is open in a window of the program.
    using EstimateIsOpen = std::function<bool(const QString&)>;

    TfrmEstDelete(SessionState& session, EstimateIsOpen isOpen, QWidget* parent = nullptr);
    ~TfrmEstDelete() override;

    bool connected() const;

    TDataModulebrwEstimate* BrowseData = nullptr;   // the search result, and the deletes
    TDataModuleCustomer* CustomerData = nullptr;    // the client pick list
    TDataModuleSite* SiteData = nullptr;            // the site pick list

    // Handlers.
    void btnSearchClick();
    void btnClearClick();
    void btnDeleteClick();
    void ActionHelpExecute();
    void RunAutoSearch();
    void dbluCustomerCloseUp();
    void dbluSiteCloseUp();

    // What the criteria boxes ask for.
    DeleteCriteria criteria() const;
    // The search of the criteria: the header rows in database order.
    static QString searchSql(const DeleteCriteria& criteria);
    // The numbers of the rows highlighted in the grid, top to bottom.
    QStringList selectedEstimates() const;

    // Controls, named as the window's user guide names them.
    DbGrid* DBGrid1 = nullptr;
    QLineEdit *edEstimate = nullptr, *edEstimator = nullptr;
    QComboBox *dbluCustomer = nullptr, *dbluSite = nullptr;
    QDateEdit *edDateStart = nullptr, *edDateFinish = nullptr;
    QAction *ActionSearch = nullptr, *ActionClear = nullptr, *ActionDelete = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 360;
    static constexpr const char* DeleteWarning =
        "WARNING! \rYou are about to delete the selected Estimate(s) AND associated files in the Quorvane. \rAre you "
        "sure you want to Continue?";
    // The message naming the chosen estimates that are open in windows and so were not deleted.
    static QString openEstimatesMessage(const QStringList& numbers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FormCreate();
    void createControls();
    void createActions();
    void reopenSearch();
    void clearHighlight();

    SessionState& m_session;
    EstimateIsOpen m_isOpen;
};
