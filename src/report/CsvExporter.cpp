#include "Exporters.h"

#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "ReportGrid.h"

#include <QIODevice>

namespace {

// Comma-separated values (RFC 4180, UTF-8): a record per printed line of the data bands, a field
// per column of the report, a text of several lines kept whole in its field.
class CsvExporter : public ReportExporter {
public:
    CsvExporter() : ReportExporter(ExportFormat::Csv) {}

    bool showOptions(QWidget* parent) override
    {
        ExportOptionsDialog dialog(ReportExport::filterDescription(format()), parent);
        dialog.addText(QStringLiteral("edDelimiter"), QObject::tr("Delimiter"), &m_delimiter);
        if (!dialog.run())
            return false;
        if (m_delimiter.isEmpty())
            m_delimiter = QStringLiteral(",");
        return true;
    }

    void write(const PreparedReport& report, const QString& path) override
    {
        const QByteArray text = render(report).toUtf8();
        ExportFile::save(path, [&](QIODevice& device) { device.write(text); });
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

    QString render(const PreparedReport& report) const
    {
        const ReportGrid::Cells grid = ReportGrid::cells(report, ReportGrid::Take::DataItems);
        QString out;
        auto cell = grid.cells.begin();
        for (int r = 0; r < grid.rowCount; ++r) {
            QStringList fields;
            for (int c = 0; c < grid.columnCount; ++c) {
                const bool here = cell != grid.cells.end() && cell->row == r && cell->column == c;
                fields.append(here ? field((cell++)->text) : QString());
            }
            out += fields.join(m_delimiter) + QLatin1String("\r\n");
        }
        return out;
    }

    QString m_delimiter = QStringLiteral(",");
};

}

std::unique_ptr<ReportExporter> Exporters::csv()
{
    return std::make_unique<CsvExporter>();
}
