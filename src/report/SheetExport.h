#pragma once
#include "ReportExport.h"
#include "ReportGrid.h"

#include <QByteArray>

// What the spreadsheet formats share: cells laid out from the report's positions (labels only,
// figures as the text shown; each paragraph of a text whole in one cell, on the row of the line it
// starts on, however the print wraps or cuts it), their row and column spacing options, the limit of the format's
// sheet, and files of records (a 16-bit type, a 16-bit length and the data, little-endian).
namespace SheetExport {

// A spreadsheet format: its spacing options dialog and the report's cells within its sheet.
class SheetExporter : public ReportExporter {
public:
    bool showOptions(QWidget* parent) override;

protected:
    // sheetName names the format in the messages; maxLabel is the longest text a cell holds.
    SheetExporter(ExportFormat format, const QString& sheetName, int maxRows, int maxColumns, int maxLabel)
        : ReportExporter(format), m_sheetName(sheetName), m_maxRows(maxRows), m_maxColumns(maxColumns), m_maxLabel(maxLabel) {}

    // The cells of the report, starting a write with nothing to tell yet; ReportError when they do
    // not fit the format's sheet.
    ReportGrid::Cells cells(const PreparedReport& report);
    // A cell's text as a cell holds it: a longer one is cut, and the write says so once.
    QString label(const QString& text);

private:
    QString m_sheetName;
    int m_maxRows, m_maxColumns, m_maxLabel;
    bool m_cut = false;
    int m_rowSpacing = -1;      // -1: rows as the lines lie; n > 0: n empty rows between lines
    int m_columnSpacing = -1;
};

class Records {
public:
    void add(quint16 type, const QByteArray& data);
    qsizetype size() const { return m_bytes.size(); }
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Little-endian fields of a record's data.
void append16(QByteArray& data, quint16 value);
void append32(QByteArray& data, quint32 value);

}
