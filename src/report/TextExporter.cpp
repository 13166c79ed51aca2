#include "Exporters.h"

#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "ReportGrid.h"
#include "TextMeasure.h"

#include <QFontMetricsF>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The character grid's pitch, in millimetres: the average character width of the font most
// lines of the first page are printed in, so that texts of that font fit their boxes. Of fonts
// with as many lines, the one printed first counts, so that a report always gives the same file.
double pitch(const PreparedReport& report)
{
    constexpr double TenPerInch = 25.4 / 10;
    if (report.isEmpty())
        return TenPerInch;
    std::vector<std::pair<QFont, int>> fonts;   // lines per font, in the order first printed
    for (const PageItem& item : report.pages.front().items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& f) { return f.first.key() == text->font.key(); });
            if (it == fonts.end())
                it = fonts.insert(fonts.end(), {text->font, 0});
            it->second += static_cast<int>(text->lines.size());
        }
    }
    const auto most = std::max_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == fonts.end() ? TenPerInch : TextMeasure::toMillimetres(QFontMetricsF(most->first).averageCharWidth());
}

// UTF-8 text with the lines of each page laid on a character grid by their positions.
class TextExporter : public ReportExporter {
public:
    TextExporter() : ReportExporter(ExportFormat::Text) {}

    bool showOptions(QWidget* parent) override
    {
        ExportOptionsDialog dialog(format(), parent);
        dialog.addCheck(QStringLiteral("cbPageEndLines"), QObject::tr("Page-end lines"), &m_pageEndLines);
        dialog.addNumber(QStringLiteral("seColumnSpacing"), QObject::tr("Column spacing"), &m_columnSpacing, 0, 20);
        return dialog.run();
    }

    void write(const PreparedReport& report, const QString& path) override
    {
        m_pitch = pitch(report);
        ExportFile::save(path, [&](QIODevice& device) {
            for (const ReportPage& page : report.pages)
                device.write(render(page).toUtf8());
        });
    }

private:
    QString render(const ReportPage& page) const
    {
        QString out;
        for (const ReportGrid::Row& row : ReportGrid::rows(page))
            out += line(row) + u'\n';
        if (m_pageEndLines)
            out += QString(column(page.size().width()), u'-') + u'\n';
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

    int column(double millimetres) const
    {
        return static_cast<int>(std::lround(millimetres / m_pitch));
    }

    bool m_pageEndLines = true;
    int m_columnSpacing = 1;
    double m_pitch = 25.4 / 10;
};

}

std::unique_ptr<ReportExporter> Exporters::text()
{
    return std::make_unique<TextExporter>();
}
