/*
 * Shows a built report in a dialog one page at a time, with page navigation, zoom, text search,
 * printing, saving as PDF or as a prepared report, and optionally loading a saved report. The
 * shared report, the page index m_page, the factor m_zoom and the last find position m_found are
 * changed by each action, and refresh() then carries them into the page label, the buttons and the
 * canvas. PageCanvas paints the current page through ReportRenderer at the logical DPI times the
 * zoom, then overlays the found text. The two fit choices are kept as negative combo-box values
 * and are recomputed from the viewport on each resize.
 */
#include "ReportPreview.h"

#include "ReportRenderer.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/WindowBounds.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// Negative values mark the fit choices, so zoomChosen and applyFitZoom can tell them from a real
// factor, which is always positive.
constexpr double PageWidthZoom = -1;
constexpr double WholePageZoom = -2;
}

class ReportPreview::PageCanvas : public QWidget {
public:
    explicit PageCanvas(ReportPreview* preview) : QWidget(preview), m_preview(preview)
    {
        setAutoFillBackground(false);
    }

    // At 96 logical DPI and 150%, this gives 144 dots per inch.
    double dpi() const { return logicalDpiX() * m_preview->m_zoom; }

    QSize pageSize() const
    {
        if (m_preview->m_report->isEmpty())
            return {};
        // Millimetres are converted to pixels at the zoomed DPI. A 210 mm width at 96 DPI gives
        // 210 × 96 / 25.4 ≈ 793.7, which rounds to 794.
        const QSizeF mm = m_preview->m_report->pages[static_cast<size_t>(m_preview->m_page)].size();
        return QSize(qRound(mm.width() * dpi() / 25.4), qRound(mm.height() * dpi() / 25.4));
    }

    // refresh resizes the canvas to this hint, and the scroll area's range follows it.
    QSize sizeHint() const override { return pageSize(); }

    QRect toPixels(const QRectF& mm) const
    {
        const double f = dpi() / 25.4;
        // toAlignedRect rounds outward, so the pixel rectangle covers the whole millimetre
        // rectangle.
        return QRectF(mm.x() * f, mm.y() * f, mm.width() * f, mm.height() * f).toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Background filling is off, so the white is painted here; an empty report shows only the
        // white area.
        painter.fillRect(rect(), Qt::white);
        if (m_preview->m_report->isEmpty())
            return;
        ReportRenderer::paintPage(painter, m_preview->m_report->pages[static_cast<size_t>(m_preview->m_page)], dpi(), dpi());
        // The translucent mark is drawn after the page, so the found text stays visible beneath
        // it.
        const QRectF mark = m_preview->highlight();
        if (!mark.isEmpty())
            painter.fillRect(toPixels(mark), QColor(255, 200, 0, 90));
    }

private:
    ReportPreview* m_preview;
};

// A null report becomes an empty PreparedReport, so the other methods can dereference m_report
// without checking it.
ReportPreview::ReportPreview(std::shared_ptr<const PreparedReport> report, QWidget* parent)
    : QDialog(parent), m_report(report ? std::move(report) : std::make_shared<PreparedReport>())
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_report->title.isEmpty() ? tr("Report Preview") : m_report->title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* bar = new QHBoxLayout;
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoomBox->addItem(tr("Page width"), PageWidthZoom);
    m_zoomBox->addItem(tr("Whole page"), WholePageZoom);
    for (int percent : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Starts at 100%, the item whose data is 1.0 (100 / 100.0).
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(1.0));
    // activated is emitted only when the user picks an item. The index that sizeToPage sets takes
    // effect through applyFitZoom on the next resize instead.
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    bar->addWidget(m_zoomBox);

    auto button = [&](const char* name, const QString& text, const QString& tip, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    m_first = button("btnFirst", QStringLiteral("|<"), tr("First page"), &ReportPreview::firstPage);
    m_prior = button("btnPrior", QStringLiteral("<"), tr("Previous page"), &ReportPreview::priorPage);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(m_pageLabel);
    m_next = button("btnNext", QStringLiteral(">"), tr("Next page"), &ReportPreview::nextPage);
    m_last = button("btnLast", QStringLiteral(">|"), tr("Last page"), &ReportPreview::lastPage);
    bar->addSpacing(12);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("edFind"));
    m_findEdit->setPlaceholderText(tr("Find text"));
    m_findEdit->setClearButtonEnabled(true);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    // Editing the search text drops the previous find, so its highlight disappears and the next
    // search gets an empty position.
    connect(m_findEdit, &QLineEdit::textChanged, this, [this] { m_found = {}; refresh(); });
    bar->addWidget(m_findEdit);
    button("btnFind", tr("&Find"), tr("Find the next place (F3)"), &ReportPreview::findNext);
    bar->addSpacing(12);
    m_load = button("btnLoad", tr("&Load..."), tr("Open a saved report"), &ReportPreview::loadReport);
    // Load and Help stay hidden until setLoadAllowed or setHelpContext shows them.
    m_load->hide();
    button("btnPrint", tr("&Print..."), tr("Print the report"), &ReportPreview::printReport);
    button("btnSave", tr("&Save..."), tr("Save the report as a PDF file or as a prepared report"), &ReportPreview::saveAsPdf);
    m_help = button("btnHelp", tr("&Help"), tr("Help on this report"), &ReportPreview::showHelp);
    m_help->hide();
    button("btnClose", tr("&Close"), tr("Close the preview"), &ReportPreview::reject);
    bar->addStretch();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("saPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new PageCanvas(this);
    m_scroll->setWidget(m_canvas);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);

    new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { nextPage(); });
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { priorPage(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, [this] { firstPage(); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, [this] { lastPage(); });
    new QShortcut(QKeySequence::Find, this, [this] { m_findEdit->setFocus(); m_findEdit->selectAll(); });
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { findNext(); });
    // The page label is filled before sizeToPage reads the toolbar's size hint.
    refresh();
    sizeToPage();
}

void ReportPreview::sizeToPage()
{
    ensurePolished();
    const QRect room = roomFor(this);
    if (m_report->isEmpty()) {
        // With no page to fit, the window takes a fixed size bounded by the available room.
        resize(QSize(900, 1000).boundedTo(room.size()));
        return;
    }
    // The page at its actual size in the scroll area, with room for its vertical scroll bar, and the
    // rows of buttons above and the status below it.
    auto* column = static_cast<QVBoxLayout*>(layout());
    const QMargins margins = column->contentsMargins();
    // The frame is counted once for each side.
    const int scrollChrome = 2 * m_scroll->frameWidth() + 4;
    const QSize page = m_canvas->pageSize();
    const int width = page.width() + scrollChrome + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll)
        + margins.left() + margins.right();
    const int height = column->itemAt(0)->sizeHint().height() + m_status->sizeHint().height() + 2 * column->spacing()
        + page.height() + scrollChrome + margins.top() + margins.bottom();
    // A screen too narrow for the page shows it at the width the window has, so that no column of
    // it is out of sight.
    if (width > room.width())
        m_zoomBox->setCurrentIndex(m_zoomBox->findData(PageWidthZoom));
    // The width is never less than the minimum hint, so the toolbar fits. Both sides are then
    // bounded by the room.
    resize(QSize(std::max(width, minimumSizeHint().width()), height).boundedTo(room.size()));
}

QRectF ReportPreview::highlight() const
{
    // No mark shows when there is no find or when the find is on another page.
    return m_found.valid() && m_found.page == m_page ? m_found.rect : QRectF();
}

void ReportPreview::setPage(int page)
{
    if (m_report->isEmpty())
        return;
    // On a 10-page report, 12 becomes 9. Asking for the shown page changes nothing, and the scroll
    // position is kept.
    const int clamped = std::clamp(page, 0, pageCount() - 1);
    if (clamped == m_page)
        return;
    m_page = clamped;
    refresh();
    // A newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom)
{
    // A fit computed for a tiny viewport still never drops below 10%.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    refresh();
}

void ReportPreview::zoomChosen(int index)
{
    const double choice = m_zoomBox->itemData(index).toDouble();
    if (choice > 0)
        setZoom(choice);
    else
        applyFitZoom();
}

void ReportPreview::applyFitZoom()
{
    const double choice = m_zoomBox->currentData().toDouble();
    // With a fixed factor, resizing the window leaves the zoom as it is.
    if (choice > 0 || m_report->isEmpty())
        return;
    const QSizeF mm = m_report->pages[static_cast<size_t>(m_page)].size();
    const double pixelsPerMm = logicalDpiX() / 25.4;
    const QSize room = m_scroll->viewport()->size() - QSize(4, 4);
    // A 210 mm page at 96 DPI is about 793.7 px. An 800 px viewport leaves 796, so the zoom is
    // about 1.003. Whole page takes the smaller of the width and height ratios, so the page fits
    // both ways.
    double zoom = room.width() / (mm.width() * pixelsPerMm);
    if (choice == WholePageZoom)
        zoom = std::min(zoom, room.height() / (mm.height() * pixelsPerMm));
    setZoom(zoom);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Re-fits after each resize while a fit choice is selected.
    applyFitZoom();
}

bool ReportPreview::findNext()
{
    const QString text = m_findEdit->text();
    if (text.isEmpty())
        return false;
    // The last found position is passed in along with the text.
    const PreparedReport::Position found = m_report->find(text, m_found);
    if (!found.valid()) {
        m_found = {};
        m_status->setText(tr("\"%1\" was not found").arg(text));
        refresh();
        return false;
    }
    m_found = found;
    m_status->setText(tr("Found on page %1").arg(found.page + 1));
    // m_page is set directly rather than through setPage, which would scroll to the top (or do
    // nothing for the same page) before ensureVisible brings the find into view.
    m_page = found.page;
    refresh();
    const QRect r = m_canvas->toPixels(found.rect);
    m_scroll->ensureVisible(r.center().x(), r.center().y(), 50, 100);
    return true;
}

void ReportPreview::printReport()
{
    if (m_report->isEmpty())
        return;
    try {
        QPrinter printer(QPrinter::HighResolution);
        // The printer takes the first page's layout. setFromTo(0, 0) sets no page range before the
        // print dialog opens.
        printer.setPageLayout(m_report->pages.front().layout());
        printer.setFromTo(0, 0);
        if (!Dialogs::print(&printer))
            return;
        ReportRenderer::print(*m_report, printer);
    } catch (const std::exception& e) {
        // Any exception from setup or printing is shown as an error, and the dialog stays open.
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}

namespace {
// The same description as the PDF entry in the export formats.
const QString PdfFilter = QStringLiteral("Adobe PDF Files (*.pdf)");
QString preparedFilter()
{
    return QStringLiteral("Prepared reports (*.%1)").arg(QLatin1String(PreparedReport::FileSuffix));
}
}

void ReportPreview::saveAsPdf()
{
    if (m_report->isEmpty())
        return;
    Dialogs::FileOptions options;
    options.caption = tr("Save Report");
    options.fileName = m_report->title;
    options.filter = PdfFilter + QStringLiteral(";;") + preparedFilter();
    options.defaultSuffix = QStringLiteral("pdf");
    QString path = Dialogs::saveFile(options);
    if (path.isEmpty())
        return;
    // The suffix decides the format: the prepared suffix saves the report itself, and any other
    // name is written as PDF. "Quote" becomes "Quote.pdf", and "Quote.txt" becomes
    // "Quote.txt.pdf".
    const bool prepared = path.endsWith(u'.' + QLatin1String(PreparedReport::FileSuffix), Qt::CaseInsensitive);
    if (!prepared && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    try {
        if (prepared)
            m_report->save(path);
        else
            ReportRenderer::writePdf(*m_report, path);
        // The status changes only after the save succeeds; a throw skips it.
        m_status->setText(tr("Saved %1").arg(path));
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
}

void ReportPreview::setLoadAllowed(bool allowed)
{
    m_load->setVisible(allowed);
}

void ReportPreview::setHelpContext(int context)
{
    m_helpContext = context;
    // Zero or a negative context hides Help, and showHelp then does nothing.
    m_help->setVisible(context > 0);
}

void ReportPreview::loadReport()
{
    Dialogs::FileOptions options;
    options.caption = tr("Load Report");
    options.filter = preparedFilter();
    options.defaultSuffix = QLatin1String(PreparedReport::FileSuffix);
    const QString path = Dialogs::openFile(options);
    if (path.isEmpty())
        return;
    try {
        // The report is replaced only when loading succeeds; after a failure the current report
        // stays shown.
        m_report = std::make_shared<const PreparedReport>(PreparedReport::load(path));
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
        return;
    }
    setWindowTitle(m_report->title.isEmpty() ? tr("Report Preview") : m_report->title);
    // Page and find are reset, since the old index and position belong to the previous report.
    m_page = 0;
    m_found = {};
    m_status->setText(tr("Loaded %1").arg(path));
    // A fit choice is recomputed for the new report's first page, and refresh covers the
    // fixed-factor case.
    applyFitZoom();
    refresh();
}

void ReportPreview::showHelp()
{
    if (m_helpContext > 0)
        showHelpContext(QStringLiteral("Brenvo"), m_helpContext);
}

void ReportPreview::refresh()
{
    const int count = pageCount();
    // When there are no pages, the label reads "No pages" and all four navigation buttons are
    // disabled.
    m_pageLabel->setText(count ? tr("Page %1 of %2").arg(m_page + 1).arg(count) : tr("No pages"));
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
    // The canvas is resized to the page at the current zoom, so the scroll area's range follows
    // zoom and page changes.
    m_canvas->resize(m_canvas->sizeHint());
    m_canvas->update();
}
