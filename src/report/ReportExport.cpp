/*
 * Maps each export format to its save-dialog entry and file extension through one fixed table, and
 * builds the dialog filters, output paths and exporters from it. The table's order is the order of
 * both filter lists, and the master-data list leaves out only CSV. exportReport runs an export in
 * this order: get the format's exporter, let it show its options, write to the path derived from
 * the chosen name, then show the exporter's notice if it has one.
 */
#include "ReportExport.h"

#include "ExportFile.h"
#include "Exporters.h"
#include "ReportError.h"
#include "ReportRenderer.h"

#include "platform/Dialogs.h"

#include <array>

namespace {

// One table row: the format, its whole filter entry in the form "description|pattern", and the
// written extension without its dot.
struct FormatInfo {
    ExportFormat format;
    const char* entry;
    const char* extension;
};

// The entries' texts are the program's own and stay exactly as users have always seen them,
// the misspelt CSV entry and Lotus's "(*.wk2)" (it writes ".WK1") included.
constexpr std::array<FormatInfo, 8> Formats{{
    {ExportFormat::Pdf, "Adobe PDF Files (*.pdf)|*.pdf", "pdf"},
    {ExportFormat::Rtf, "Rich Text Format (*.rtf)|*.rtf", "rtf"},
    {ExportFormat::Html, "HyperText Markup Language (*.htm)|*.htm", "htm"},
    {ExportFormat::Xhtml, "Extended HyperText Markup Language (*.htm)|*.htm", "htm"},
    {ExportFormat::Text, "Text Document (*.txt)|*.txt", "txt"},
    {ExportFormat::Spreadsheet, "Microsoft Excel Workbook (*.xls)|*.xls", "xls"},
    {ExportFormat::Lotus, "Lotus 1-2-3 (*.wk2)|*.wk2", "WK1"},
    {ExportFormat::Csv, "Comma Seperated Variables (*.csv)|*.csv", "csv"},
}};

// A linear search over the eight rows; a format value that matches none of the enumerators throws
// rather than returning a row.
const FormatInfo& info(ExportFormat format)
{
    for (const FormatInfo& f : Formats) {
        if (f.format == format)
            return f;
    }
    throw ReportError(QStringLiteral("Unknown export format"));
}

class PdfExporter : public ReportExporter {
public:
    PdfExporter() : ReportExporter(ExportFormat::Pdf) {}
    void write(const PreparedReport& report, const QString& path) override
    {
        // ExportFile::save provides the device to write to, and the renderer is given the target
        // path as well.
        ExportFile::save(path, [&](QIODevice& device) { ReportRenderer::writePdf(report, device, path); });
    }
};

}

// With no options dialog, the answer counts as accepted, so exportReport goes on to write with the
// defaults.
bool ReportExporter::showOptions(QWidget*)
{
    return true;
}

namespace ReportExport {

QList<ExportFormat> formats(FilterList list)
{
    QList<ExportFormat> out;
    for (const FormatInfo& f : Formats) {
        // Estimate keeps all eight rows; MasterData skips only the CSV row, so seven remain in
        // table order.
        if (list == FilterList::Estimate || f.format != ExportFormat::Csv)
            out.append(f.format);
    }
    return out;
}

QString filterEntry(ExportFormat format)
{
    return QString::fromLatin1(info(format).entry);
}

QString filterDescription(ExportFormat format)
{
    // The text before the first "|": "Adobe PDF Files (*.pdf)|*.pdf" gives "Adobe PDF Files
    // (*.pdf)".
    return filterEntry(format).section(u'|', 0, 0);
}

QString filterText(FilterList list)
{
    QStringList entries;
    for (ExportFormat f : formats(list))
        entries.append(filterEntry(f));
    QString text = entries.join(u'|');
    // Only the master-data text ends in a trailing "|".
    if (list == FilterList::MasterData)
        text += u'|';
    return text;
}

QString dialogFilter(FilterList list)
{
    QStringList entries;
    for (ExportFormat f : formats(list))
        entries.append(filterDescription(f));
    return entries.join(QLatin1String(";;"));
}

std::optional<ExportFormat> formatOfFilter(const QString& filter)
{
    for (const FormatInfo& f : Formats) {
        // HTML and XHTML share a pattern but have different descriptions, so each description
        // identifies one format.
        if (filter == filterEntry(f.format) || filter == filterDescription(f.format))
            return f.format;
    }
    return std::nullopt;
}

QString extension(ExportFormat format)
{
    return QString::fromLatin1(info(format).extension);
}

QString outputPath(const QString& chosenName, ExportFormat format)
{
    const QString suffix = u'.' + extension(format);
    // "Quote.PDF" stays as it is for PDF, "Quote" becomes "Quote.pdf", and "sheet.wk1" matches
    // ".WK1" for Lotus. CSV skips the test, so "data.csv" becomes "data.csv.csv".
    if (format != ExportFormat::Csv && chosenName.endsWith(suffix, Qt::CaseInsensitive))
        return chosenName;
    return chosenName + suffix;
}

std::unique_ptr<ReportExporter> exporter(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf:
        return std::make_unique<PdfExporter>();
    case ExportFormat::Rtf:
        return Exporters::rtf();
    case ExportFormat::Html:
        return Exporters::html(false);
    case ExportFormat::Xhtml:
        return Exporters::html(true);
    case ExportFormat::Text:
        return Exporters::text();
    case ExportFormat::Spreadsheet:
        return Exporters::spreadsheet();
    case ExportFormat::Lotus:
        return Exporters::lotus();
    case ExportFormat::Csv:
        return Exporters::csv();
    }
    // Reached only for a value outside the enumerators, since each case returns.
    throw ReportError(QStringLiteral("Unknown export format"));
}

QString exportReport(const PreparedReport& report, ExportFormat format, const QString& chosenName,
                     bool showOptions, QWidget* parent)
{
    const std::unique_ptr<ReportExporter> e = exporter(format);
    // A cancelled dialog returns before any path is built or any file is written.
    if (showOptions && !e->showOptions(parent))
        return {};
    const QString path = outputPath(chosenName, format);
    e->write(report, path);
    // The notice is shown only after write returns. If write throws, the ReportError propagates
    // and nothing is shown here.
    if (!e->notice().isEmpty())
        Dialogs::information(e->notice());
    return path;
}

}
