#pragma once
#include "PreparedReport.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

// The preview window of a built report: zoom, paging, find, print, and save as PDF or as the
// engine's own prepared-report file; where the caller allows it, also load such a file and help.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(std::shared_ptr<const PreparedReport> report, QWidget* parent = nullptr);

    int currentPage() const { return m_page; }   // 0-based
    int pageCount() const { return m_report->pageCount(); }
    double zoom() const { return m_zoom; }
    // The found text's place on the current page, empty when nothing is marked.
    QRectF highlight() const;
    const PreparedReport& report() const { return *m_report; }

    // The "Load" button, opening a saved prepared report in place of the shown one.
    void setLoadAllowed(bool allowed);
    // The "Help" button with the report's help context; 0 hides it.
    void setHelpContext(int context);

public slots:
    void setPage(int page);
    void firstPage() { setPage(0); }
    void priorPage() { setPage(m_page - 1); }
    void nextPage() { setPage(m_page + 1); }
    void lastPage() { setPage(pageCount() - 1); }
    // Zoom as a factor (1 = actual size); the "page width" and "whole page" choices follow the
    // window's size.
    void setZoom(double zoom);
    // Finds the next place holding the text in the find box; false when there is none.
    bool findNext();
    void printReport();
    // Saves as PDF, or as a prepared report when the chosen name ends in ".brp".
    void saveAsPdf();
    void loadReport();
    void showHelp();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageCanvas;

    void zoomChosen(int index);
    void applyFitZoom();
    // Opens as wide as the page at its actual size needs, and as high, within the screen's room.
    void sizeToPage();
    void refresh();

    std::shared_ptr<const PreparedReport> m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    PreparedReport::Position m_found;

    QComboBox* m_zoomBox = nullptr;
    QToolButton *m_first = nullptr, *m_prior = nullptr, *m_next = nullptr, *m_last = nullptr;
    QToolButton *m_load = nullptr, *m_help = nullptr;
    int m_helpContext = 0;
    QLabel* m_pageLabel = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_status = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageCanvas* m_canvas = nullptr;
};
