#pragma once
#include "ReportExport.h"
#include "ReportGrid.h"

#include <QByteArray>

class QWidget;

// What the spreadsheet formats share: cells laid out from the report's positions (labels only,
// figures as the text shown), their row and column spacing options, the limit of the format's
// sheet, and files of records (a 16-bit type, a 16-bit length and the data, little-endian).
namespace SheetExport {

struct Spacing {
    int rows = -1;      // -1: rows as the lines lie; n > 0: n empty rows between lines
    int columns = -1;
};

// The spacing options dialog of a format; false when cancelled.
bool showOptions(const QString& formatName, Spacing& spacing, QWidget* parent);

// The cells of the report; ReportError when they do not fit the format's sheet.
ReportGrid::Cells cells(const PreparedReport& report, const Spacing& spacing, const QString& formatName, int maxRows, int maxColumns);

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
