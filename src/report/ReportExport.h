#pragma once
#include "PreparedReport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

// Every document format a built report can be written to. The save dialog's entries are picked
// by format, never by their position in a list, since the two lists the program offers differ.
enum class ExportFormat { Pdf, Rtf, Html, Xhtml, Text, Spreadsheet, Lotus, Csv };

// Writes built pages to one file of one format. Every exporter writes through QSaveFile: a
// failure leaves no file behind (nor a half-written one in place of an older file).
class ReportExporter {
public:
    virtual ~ReportExporter() = default;
    ExportFormat format() const { return m_format; }

    // The format's options dialog ("Show Export Options"). False when it was cancelled. Without
    // it the defaults apply.
    virtual bool showOptions(QWidget* parent);

    // Writes the pages to `path` (already carrying the format's extension). A report without
    // pages writes a valid empty document. Throws ReportError with the message to show.
    virtual void write(const PreparedReport& report, const QString& path) = 0;

    // What the last write wants the user told once (text the format could not hold); empty when
    // nothing.
    QString notice() const { return m_notice; }

protected:
    explicit ReportExporter(ExportFormat format) : m_format(format) {}
    // Adds a sentence to what the user is told after the write.
    void addNotice(const QString& sentence) { m_notice += (m_notice.isEmpty() ? QString() : QStringLiteral("\n")) + sentence; }
    QString m_notice;

private:
    ExportFormat m_format;
};

namespace ReportExport {

// The two lists of the save dialog: the estimate window's eight entries (CSV last) and the
// master-data Reports page's seven (no CSV).
enum class FilterList { Estimate, MasterData };

QList<ExportFormat> formats(FilterList list);

// The entry of a format as the program has always named it, e.g. "Adobe PDF Files (*.pdf)|*.pdf"
// or "Lotus 1-2-3 (*.wk2)|*.wk2"; its description is the part before "|".
QString filterEntry(ExportFormat format);
QString filterDescription(ExportFormat format);
// The entries of a list joined by "|" (the master-data page's list ends in "|").
QString filterText(FilterList list);
// The list as a Qt file dialog's filter: descriptions joined by ";;".
QString dialogFilter(FilterList list);
// The format of a description the file dialog answers with (its selected filter), or of a whole
// entry; none for anything else.
std::optional<ExportFormat> formatOfFilter(const QString& filter);

// The extension of the written file, without the dot: "pdf", "rtf", "htm", "htm", "txt", "xls",
// "WK1", "csv".
QString extension(ExportFormat format);
// The file written for a chosen name: the name, "." and the extension, unless the name already
// ends in that extension (any letter case). CSV always appends ".csv" to the chosen name.
QString outputPath(const QString& chosenName, ExportFormat format);

// The exporter of a format, with its default options.
std::unique_ptr<ReportExporter> exporter(ExportFormat format);

// Runs an export the way a report run does: the options dialog when asked (cancelled: nothing
// is written and the answer is empty), then the file at outputPath(chosenName, format). Answers
// the written path. Anything the format could not hold is told once through Dialogs. Throws
// ReportError with the exporter's message when the file cannot be written; nothing is left.
QString exportReport(const PreparedReport& report, ExportFormat format, const QString& chosenName,
                     bool showOptions, QWidget* parent = nullptr);

}
