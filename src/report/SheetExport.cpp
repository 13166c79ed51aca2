#include "SheetExport.h"

#include "ExportOptionsDialog.h"
#include "ReportError.h"

#include <QLocale>
#include <QtEndian>

namespace SheetExport {

bool showOptions(const QString& formatName, Spacing& spacing, QWidget* parent)
{
    ExportOptionsDialog dialog(formatName, parent);
    dialog.addNumber(QStringLiteral("seRowSpacing"), QObject::tr("Row spacing (-1: as laid out)"), &spacing.rows, -1, 20);
    dialog.addNumber(QStringLiteral("seColumnSpacing"), QObject::tr("Column spacing (-1: as laid out)"), &spacing.columns, -1, 20);
    return dialog.run();
}

ReportGrid::Cells cells(const PreparedReport& report, const Spacing& spacing, const QString& formatName, int maxRows, int maxColumns)
{
    ReportGrid::Cells grid(report, ReportGrid::Take::Lines, spacing.rows, spacing.columns);
    if (grid.rowCount() > maxRows || grid.columnCount() > maxColumns) {
        const QLocale locale;
        throw ReportError(QStringLiteral("The report is too large for a %1 sheet, which holds at most %2 rows and %3 columns. "
                                         "Export it to another format.")
                              .arg(formatName, locale.toString(maxRows), locale.toString(maxColumns)));
    }
    return grid;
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
