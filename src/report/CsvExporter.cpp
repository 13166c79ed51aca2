#include "Exporters.h"

#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "ReportGrid.h"

#include <QIODevice>

namespace {

// Comma-separated values (RFC 4180, UTF-8): a record per printed line of every band (titles,
// headers, data, footers, summary) in print order, a field per column of the report, every text
// whole in its field: not cut where the print cuts it at its box, nor broken where the print wraps
// it, its own line breaks kept.
class CsvExporter : public ReportExporter {
public:
    CsvExporter() : ReportExporter(ExportFormat::Csv) {}

    bool showOptions(QWidget* parent) override
    {
        ExportOptionsDialog dialog(format(), parent);
        dialog.addText(QStringLiteral("edDelimiter"), QObject::tr("Delimiter"), &m_delimiter);
        if (!dialog.run())
            return false;
        if (m_delimiter.isEmpty())
            m_delimiter = QStringLiteral(",");
        return true;
    }

    void write(const PreparedReport& report, const QString& path) override
    {
        const ReportGrid::Cells grid(report, ReportGrid::Take::Items);
        ExportFile::save(path, [&](QIODevice& device) {
            QStringList fields;
            grid.forEachRow([&](int, const std::vector<ReportGrid::Cell>& cells) {
                fields.fill(QString(), grid.columnCount());
                for (const ReportGrid::Cell& cell : cells)
                    fields[cell.column] = field(cell.text);
                device.write((fields.join(m_delimiter) + QLatin1String("\r\n")).toUtf8());
            });
        });
    }

private:
    QString field(const QString& value) const
    {
        if (!value.contains(m_delimiter) && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
            return value;
        QString quoted = value;
        quoted.replace(u'"', QLatin1String("\"\""));
        return u'"' + quoted + u'"';
    }

    QString m_delimiter = QStringLiteral(",");
};

}

std::unique_ptr<ReportExporter> Exporters::csv()
{
    return std::make_unique<CsvExporter>();
}
