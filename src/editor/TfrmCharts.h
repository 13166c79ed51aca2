#pragma once
#include "platform/WindowBounds.h"

#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QTabWidget;
class QTimer;
class QToolButton;
class TDataModuleTotal;

// The cost make-up of the estimate in the active estimate window: three pies (material and time,
// uplift, cost) and two bar charts (every section's make-up, and the section shown on the Markup
// tab). One window serves the whole program (frmCharts); closing it only hides it, and every
// activation reads the charts again for the estimate window active at that moment.
class TfrmCharts : public QWidget {
    Q_OBJECT
public:
    // `sessionUser` owns the chart rows; `exportDir` is where Save proposes its files;
    // `activeTotals` gives the totals module of the active estimate window (null when it has none);
    // that is the main window's QMdiArea::currentSubWindow(), since activeSubWindow() is null
    // while this window has the focus.
    TfrmCharts(const QString& sessionUser, const QString& exportDir,
               std::function<TDataModuleTotal*()> activeTotals, QWidget* parent = nullptr);
    ~TfrmCharts() override;

    enum Page { MatLabPage = 0, UpliftPage, CostPage, BreakdownPage, SelectedSectionPage, PageCount };

    // Reads the charts of `totals` (its EstimateNo; the section is the current row of its
    // qryMarkup). Null: every series and title is cleared and nothing is created.
    void RefreshCharts(TDataModuleTotal* totals);

    // Handlers.
    void FormActivate();
    void FormResize();
    void FormCloseQuery();
    void btnPrintClick();
    void btnSaveClick();

    // A pie's slices from (label, value) pairs: values of 0 or less left out, the ones under 1 % of
    // the rest gathered into one slice "Other" (after the others); each label is followed by its
    // percentage, which `percentage` also holds alone ("12.5 %").
    struct Slice {
        QString label;
        double value = 0;
        QString percentage = {};
    };
    static QList<Slice> pieSlices(const QList<Slice>& values);
    // The file name Save proposes for a page of estimate `estimate`, without the folder.
    static QString proposedFileName(const QString& estimate, int page);
    // Where the window goes: the remembered rectangle cut to the work area.
    static Bounds placement(const Bounds& remembered, const QRect& workArea);

    QChart* chart(int page) const;
    // The marks of the selected section's bars, a bar each in the bars' order.
    const QList<QGraphicsSimpleTextItem*>& barMarks() const { return m_barMarks; }
    // The printer Print uses (the default printer; tests point it at a file).
    QPrinter& printer() { return m_printer; }
    // The rectangle read at creation, kept up to date as the window is moved and resized.
    Bounds RememberedBounds;

    QTabWidget* PageControl1 = nullptr;
    QToolButton *btnPrint = nullptr, *btnSave = nullptr;
    QChartView *DBChartMatLab = nullptr, *DBChartUplift = nullptr, *DBChartCost = nullptr,
               *DBChartCostUplift = nullptr, *DBChartCostUpliftSelection = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    QChartView* chartView(int page) const;
    void clearChart(int page);
    void clearCharts();
    void setTitles(const QString& estimate);
    void fillPies(TDataModuleTotal& totals);
    void fillBars(TDataModuleTotal& totals);
    // The two bar charts read again from the markup rows of the module last read.
    void refreshBars();
    // The bar charts follow the module's markup rows, as the Markup tab changes or moves them.
    void followMarkup(TDataModuleTotal* totals);
    // The selected section's amounts at the ends of their bars, wherever the plot lies now.
    void placeBarMarks();
    // The chart of the active page as SVG text; empty when it could not be drawn.
    QByteArray svgOfActivePage() const;

    QString m_sessionUser;
    QString m_exportDir;
    std::function<TDataModuleTotal*()> m_activeTotals;
    QPointer<TDataModuleTotal> m_totals;   // the module last read
    QList<QMetaObject::Connection> m_markupConnections;
    QTimer* m_barsRefresh = nullptr;       // gathers the markup rows' changes into one refresh
    QList<QGraphicsSimpleTextItem*> m_barMarks;   // the selected section's amounts, a bar each
    QPrinter m_printer;
    bool m_created = false;
    bool m_placing = false;
    bool m_skipActivation = false;
    bool m_fittingMarks = false;   // the selected section's axis is being stretched to its marks
};

// The program's charts window; empty until "Display Charts" creates it, emptied when it is freed.
extern QPointer<TfrmCharts> frmCharts;
