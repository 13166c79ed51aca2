#include "Exporters.h"

#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "ReportGrid.h"

#include <QIODevice>
#include <cmath>

namespace {

// The character grid's pitch: twelve characters to the inch, a report printer's small type.
constexpr double CharacterWidth = 25.4 / 12;

int column(double millimetres)
{
    return static_cast<int>(std::lround(millimetres / CharacterWidth));
}

// UTF-8 text with the lines of each page laid on a character grid by their positions.
class TextExporter : public ReportExporter {
public:
    TextExporter() : ReportExporter(ExportFormat::Text) {}

    bool showOptions(QWidget* parent) override
    {
        ExportOptionsDialog dialog(ReportExport::filterDescription(format()), parent);
        dialog.addCheck(QStringLiteral("cbPageEndLines"), QObject::tr("Page-end lines"), &m_pageEndLines);
        dialog.addNumber(QStringLiteral("seColumnSpacing"), QObject::tr("Column spacing"), &m_columnSpacing, 0, 20);
        return dialog.run();
    }

    void write(const PreparedReport& report, const QString& path) override
    {
        const QByteArray text = render(report).toUtf8();
        ExportFile::save(path, [&](QIODevice& device) { device.write(text); });
    }

private:
    QString render(const PreparedReport& report) const
    {
        QString out;
        const auto pages = ReportGrid::pageRows(report);
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const ReportGrid::Row& row : pages[p])
                out += line(row) + u'\n';
            if (m_pageEndLines)
                out += QString(column(report.pages[p].size().width()), u'-') + u'\n';
        }
        return out;
    }

    // A row's texts at their columns: left-aligned texts start at their left edge, right-aligned
    // ones end at their right edge, centred ones centre; a text that would run into the one
    // before it moves right, keeping the column spacing between them.
    QString line(const ReportGrid::Row& row) const
    {
        QString out;
        for (const ReportGrid::PlacedLine& placed : row) {
            const int width = static_cast<int>(placed.text.size());
            int at = column(placed.left);
            if (placed.alignment & Qt::AlignRight)
                at = column(placed.right) - width;
            else if (placed.alignment & Qt::AlignHCenter)
                at = column((placed.left + placed.right) / 2) - width / 2;
            if (!out.isEmpty())
                at = std::max(at, static_cast<int>(out.size()) + m_columnSpacing);
            out = out.leftJustified(std::max(at, 0), u' ') + placed.text;
        }
        return out;
    }

    bool m_pageEndLines = true;
    int m_columnSpacing = 1;
};

}

std::unique_ptr<ReportExporter> Exporters::text()
{
    return std::make_unique<TextExporter>();
}
