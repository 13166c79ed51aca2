#pragma once
#include "platform/WindowBounds.h"
#include "shared/TDataModulebrwEstimate.h"
#include "report/Report.h"

#include <QDialog>
#include <QPrinter>

class DbGrid;
class QAction;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class TDataModuleCustomer;
class TDataModuleSite;
struct SessionState;

// The open-estimate window: finds estimates by number, estimator, client, site, status and start
// dates, shows the note of the chosen one and hands its number to the main window; it also runs the
// estimates analysis report.
//
// The main window creates it, shows it modally only when connected() (otherwise the window has
// told the user already), and on Accepted takes SelectedEstimate.
class TfrmEstSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEstSelect(SessionState& session, QWidget* parent = nullptr);
    ~TfrmEstSelect() override;

    // Whether the register data module could connect and the window was built; the window is not
    // to be shown otherwise (the user has been told why).
    bool connected() const;

    // The number of the estimate chosen by Open (empty when the grid was empty).
    QString SelectedEstimate;
    // The rectangle read from the settings when the window was created.
    Bounds SavedBounds;

    TDataModulebrwEstimate* BrowseData = nullptr;
    TDataModuleCustomer* CustomerData = nullptr;
    TDataModuleSite* SiteData = nullptr;

    // Handlers.
    void btnSearchClick();
    void btnClearClick();
    void btnOpenClick();
    void ActionReportEstimatesExecute();
    void ActionHelpExecute();
    void RunAutoSearch();
    void FormActivate();
    void FormResize();
    void FormClose();
    void FormKeyUp(int key);

    // What the criteria boxes ask for, and the chosen order.
    EstimateCriteria criteria() const;
    EstimateOrder order() const;

    // The analysis report and the printer it prints on.
    Report frReport1;
    QPrinter& printer() { return m_printer; }

    // Controls, named as the window's user guide names them.
    DbGrid* DBGrid1 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QLineEdit *edEstimate = nullptr, *edEstimator = nullptr, *edCustomer = nullptr, *edSite = nullptr, *EdStatus = nullptr;
    QDateEdit *edDateStart = nullptr, *edDateFinish = nullptr;
    QComboBox *dbluCustomer = nullptr, *dbluSite = nullptr;
    QButtonGroup *rgOrder = nullptr, *rgReport = nullptr;
    QAction *ActionSearch = nullptr, *ActionClear = nullptr, *ActionOpen = nullptr, *ActionReportEstimates = nullptr,
            *ActionHelp = nullptr;

    static constexpr int HelpContext = 330;
    enum ReportTo { Screen = 0, Printer = 1 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void done(int result) override;

private:
    bool FormCreate();
    void createControls();
    QToolBar* createActions();
    void readSavedBounds();
    void setGeometryQuietly(const Bounds& bounds);
    void pickListMouseDown(QComboBox* box, QLineEdit* edit, Qt::MouseButton button);
    static void copyPick(QComboBox* box, QLineEdit* edit);
    void setGroupVariables();
    void fitDateColumns();
    QObject* focusTarget();

    SessionState& m_session;
    QPrinter m_printer{QPrinter::HighResolution};
    bool m_created = false;
    bool m_adjustingGeometry = false;
    int m_keyPressedHere = 0;   // the last key pressed in this window, until it is let go
};
