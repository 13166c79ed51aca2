/*
 * Draws prepared pages through QPainter onto the preview, a PDF file or a printer. Item geometry
 * is kept in millimetres; the helpers turn it into layout dots at TextMeasure::DotsPerInch, and
 * paintPage scales the painter from those dots to the device's resolution. paintPage then hands
 * each item to a drawing routine picked by its kind. writePdf and print both open one painter on
 * their device, set each page's layout before starting that page, and call paintPage for it; print
 * first lists the page indices to emit from the printer's range, copy count and collation.
 */
#include "ReportRenderer.h"

#include "ExportFile.h"
#include "ReportError.h"
#include "TextMeasure.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

// Merges several lambdas into one visitor for std::visit; the deduction guide below lets it be
// built from lambdas without naming their types.
template <class... Ts>
struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Millimetres to layout dots; paintPage's scale then maps layout dots to the real device.
double dots(double mm)
{
    return TextMeasure::toDots(mm);
}

QRectF dots(const QRectF& r)
{
    return QRectF(dots(r.x()), dots(r.y()), dots(r.width()), dots(r.height()));
}

// SquareCap carries each end half a pen width past its point, so the frame sides drawn separately
// meet fully at the corners.
QPen pen(const QColor& color, double widthMm)
{
    QPen p(color);
    p.setWidthF(dots(widthMm));
    p.setCapStyle(Qt::SquareCap);
    return p;
}

// Fill comes first so text and frame paint over it. A line with runs (rich text) draws each run at
// its own x on one shared baseline; a line without runs draws its text into its rectangle with the
// item's font, colour and alignment.
void drawText(QPainter& painter, const TextItem& t)
{
    const QRectF box = dots(t.rect);
    if (t.fill.isValid())
        painter.fillRect(box, t.fill);
    for (const TextLine& line : t.lines) {
        if (!line.runs.empty()) {
            // The line's baseline is stored as an offset from the line's top, in millimetres.
            const double baseline = dots(line.rect.top() + line.baseline);
            for (const TextRun& run : line.runs) {
                painter.setFont(run.font);
                painter.setPen(run.color);
                painter.drawText(QPointF(dots(line.rect.left() + run.x), baseline), run.text);
            }
        } else if (!line.text.isEmpty()) {
            painter.setFont(t.font);
            painter.setPen(t.color);
            // The lines are already broken, so TextSingleLine keeps Qt from wrapping a line's text
            // again inside its rectangle.
            painter.drawText(dots(line.rect), static_cast<int>(t.horizontal | Qt::AlignTop | Qt::TextSingleLine), line.text);
        }
    }
    // frameSides is a bit set; each set side is drawn as one line with the frame's pen.
    if (t.frameSides) {
        painter.setPen(pen(t.frameColor, t.frameWidth));
        if (t.frameSides & FrameLeft)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        if (t.frameSides & FrameTop)
            painter.drawLine(box.topLeft(), box.topRight());
        if (t.frameSides & FrameRight)
            painter.drawLine(box.topRight(), box.bottomRight());
        if (t.frameSides & FrameBottom)
            painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
}

}

namespace ReportRenderer {

void paintPage(QPainter& painter, const ReportPage& page, double dpiX, double dpiY)
{
    // save/restore keeps the scale, hints, pen and brush set here from reaching the caller's
    // painter.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Layout dots to device dots; for the PDF, whose resolution is DotsPerInch itself, both
    // factors are 1.
    painter.scale(dpiX / TextMeasure::DotsPerInch, dpiY / TextMeasure::DotsPerInch);
    for (const PageItem& item : page.items) {
        std::visit(Overloaded{
                       [&](const TextItem& t) { drawText(painter, t); },
                       [&](const LineItem& l) {
                           painter.setPen(pen(l.color, l.width));
                           painter.drawLine(QPointF(dots(l.from.x()), dots(l.from.y())), QPointF(dots(l.to.x()), dots(l.to.y())));
                       },
                       [&](const RectItem& r) {
                           // A line width of 0 or less draws no outline, and an invalid fill
                           // colour draws no fill.
                           painter.setPen(r.lineWidth > 0 ? pen(r.color, r.lineWidth) : QPen(Qt::NoPen));
                           painter.setBrush(r.fill.isValid() ? QBrush(r.fill) : QBrush(Qt::NoBrush));
                           painter.drawRect(dots(r.rect));
                           // Leaves the painter without a brush for the items drawn after this
                           // one.
                           painter.setBrush(Qt::NoBrush);
                       },
                       [&](const PictureItem& p) { painter.drawImage(dots(p.rect), p.image); },
                   },
                   item);
    }
    painter.restore();
}

// A report without pages writes nothing; otherwise ExportFile::save supplies the device the
// overload below writes to.
void writePdf(const PreparedReport& report, const QString& path)
{
    if (report.isEmpty())
        return;
    ExportFile::save(path, [&](QIODevice& device) { writePdf(report, device, path); });
}

void writePdf(const PreparedReport& report, QIODevice& device, const QString& name)
{
    QPdfWriter writer(&device);
    // Writing at the layout resolution keeps paintPage's scale at 1.
    writer.setResolution(static_cast<int>(TextMeasure::DotsPerInch));
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Brenvo"));
    // The first page's layout has to be set before painter.begin, which starts that page; a report
    // without pages gets a blank A4 portrait page with no margins.
    writer.setPageLayout(report.isEmpty() ? QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())
                                         : report.pages.front().layout());
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("The file %1 cannot be written").arg(name));
    for (size_t i = 0; i < report.pages.size(); ++i) {
        const ReportPage& page = report.pages[i];
        // Each later page gets its own layout before newPage, so a report that mixes paper sizes
        // or orientations keeps them.
        if (i > 0) {
            writer.setPageLayout(page.layout());
            writer.newPage();
        }
        paintPage(painter, page, TextMeasure::DotsPerInch, TextMeasure::DotsPerInch);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("The file %1 cannot be written").arg(name));
}

void print(const PreparedReport& report, QPrinter& printer)
{
    if (report.isEmpty())
        return;
    // Page numbers here are 1-based, as QPrinter gives them. For 10 pages with fromPage 3 and
    // toPage 20, first is 3 and last is 10; toPage 0 means to the end; fromPage 0 leaves all
    // pages.
    int first = 1, last = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    // A range starting past the end, such as fromPage 12 of 10 pages, prints nothing.
    if (first > last)
        return;
    // A printer that makes copies itself gets each page once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    // Page indices (0-based) in printing order. For pages 1 to 3 in 2 copies, collated gives
    // 0,1,2,0,1,2 and uncollated 0,0,1,1,2,2.
    std::vector<int> order;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p)
                order.push_back(p - 1);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c)
                order.push_back(p - 1);
    }
    // Full-page mode puts the painter's origin at the paper's corner, the place paintPage draws
    // from.
    printer.setFullPage(true);
    // order is not empty here: first <= last and copies is at least 1.
    printer.setPageLayout(report.pages[static_cast<size_t>(order.front())].layout());
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The printer %1 cannot be started").arg(printer.printerName()));
    for (size_t k = 0; k < order.size(); ++k) {
        const ReportPage& page = report.pages[static_cast<size_t>(order[k])];
        if (k > 0) {
            printer.setPageLayout(page.layout());
            printer.newPage();
        }
        paintPage(painter, page, printer.resolution(), printer.resolution());
    }
    painter.end();
}

}
