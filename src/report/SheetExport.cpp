/*
 * Serves the spreadsheet exporters with an options dialog for row and column spacing, the report's
 * grid checked against the format's sheet limits, and cell texts cut to the format's longest
 * label. cells starts each write by clearing the notice and the cut flag, so it must run before
 * label for that write. Records and the append helpers write little-endian bytes.
 */
#include "SheetExport.h"

#include "ExportOptionsDialog.h"
#include "ReportError.h"

#include <QLocale>
#include <QtEndian>

namespace SheetExport {

bool SheetExporter::showOptions(QWidget* parent)
{
    ExportOptionsDialog dialog(format(), parent);
    // Both spacings range from -1 to 20, and the dialog writes straight into the members that the
    // next cells call reads.
    dialog.addNumber(QStringLiteral("seRowSpacing"), QObject::tr("Row spacing (-1: as laid out)"), &m_rowSpacing, -1, 20);
    dialog.addNumber(QStringLiteral("seColumnSpacing"), QObject::tr("Column spacing (-1: as laid out)"), &m_columnSpacing, -1, 20);
    return dialog.run();
}

ReportGrid::Cells SheetExporter::cells(const PreparedReport& report)
{
    m_notice.clear();
    m_cut = false;
    ReportGrid::Cells grid(report, ReportGrid::Take::Paragraphs, m_rowSpacing, m_columnSpacing);
    if (grid.rowCount() > m_maxRows || grid.columnCount() > m_maxColumns) {
        const QLocale locale;
        throw ReportError(QStringLiteral("The report is too large for a %1 sheet, which holds at most %2 rows and %3 columns. "
                                         "Export it to another format.")
                              .arg(m_sheetName, locale.toString(m_maxRows), locale.toString(m_maxColumns)));
    }
    return grid;
}

QString SheetExporter::label(const QString& text)
{
    // With a limit of 32767, a 40000-unit text keeps 32767 units, or 32766 when unit 32767 is a
    // high surrogate.
    if (text.size() <= m_maxLabel)
        return text;
    if (!m_cut) {
        m_cut = true;
        addNotice(QStringLiteral("Texts longer than a %1 cell holds (%2 characters) were cut.").arg(m_sheetName).arg(m_maxLabel));
    }
    // A character beyond 16 bits is kept whole or left out, never halved.
    return text.left(text.at(m_maxLabel - 1).isHighSurrogate() ? m_maxLabel - 1 : m_maxLabel);
}

void Records::add(quint16 type, const QByteArray& data)
{
    append16(m_bytes, type);
    append16(m_bytes, static_cast<quint16>(data.size()));
    m_bytes += data;
}

void append16(QByteArray& data, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    data.append(reinterpret_cast<const char*>(&le), 2);
}

void append32(QByteArray& data, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    data.append(reinterpret_cast<const char*>(&le), 4);
}

}
