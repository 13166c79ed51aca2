#include "ReportGrid.h"

#include <algorithm>
#include <cmath>

namespace ReportGrid {

namespace {

constexpr double ColumnTolerance = 1.0;   // millimetres

PlacedLine placed(const TextItem& item, const TextLine& line)
{
    PlacedLine p;
    p.text = line.text;
    p.left = line.rect.left() + (line.runs.empty() ? 0 : line.runs.front().x);
    p.right = line.rect.right();
    p.top = line.rect.top();
    p.bottom = line.rect.bottom();
    p.alignment = line.runs.empty() ? item.horizontal & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    p.item = &item;
    return p;
}

std::vector<PlacedLine> placedLines(const ReportPage& page, Take take)
{
    std::vector<PlacedLine> out;
    for (const PageItem& item : page.items) {
        const auto* text = std::get_if<TextItem>(&item);
        if (!text || text->lines.empty())
            continue;
        if (take == Take::Lines) {
            for (const TextLine& line : text->lines) {
                if (!line.text.isEmpty())
                    out.push_back(placed(*text, line));
            }
        } else if (text->data) {
            PlacedLine whole = placed(*text, text->lines.front());
            for (size_t i = 1; i < text->lines.size(); ++i)
                whole.text += u'\n' + text->lines[i].text;
            if (!whole.text.isEmpty())
                out.push_back(std::move(whole));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const PlacedLine& a, const PlacedLine& b) { return a.top < b.top; });
    return out;
}

int spaced(int index, int spacing)
{
    return index * (1 + std::max(0, spacing));
}

}

std::vector<std::vector<Row>> pageRows(const PreparedReport& report, Take take)
{
    std::vector<std::vector<Row>> pages;
    pages.reserve(report.pages.size());
    for (const ReportPage& page : report.pages) {
        std::vector<Row>& rows = pages.emplace_back();
        for (PlacedLine& line : placedLines(page, take)) {
            const bool joins = !rows.empty()
                && line.top < rows.back().front().top + (rows.back().front().bottom - rows.back().front().top) / 2;
            if (!joins)
                rows.emplace_back();
            rows.back().push_back(std::move(line));
        }
        for (Row& row : rows)
            std::stable_sort(row.begin(), row.end(), [](const PlacedLine& a, const PlacedLine& b) { return a.left < b.left; });
    }
    return pages;
}

Cells cells(const PreparedReport& report, Take take, int rowSpacing, int columnSpacing)
{
    const std::vector<std::vector<Row>> pages = pageRows(report, take);
    // Columns: the left edges of the whole report, those within a millimetre of a column's
    // first edge joining it.
    std::vector<double> lefts;
    for (const auto& rows : pages)
        for (const Row& row : rows)
            for (const PlacedLine& line : row)
                lefts.push_back(line.left);
    std::sort(lefts.begin(), lefts.end());
    std::vector<double> columns;
    for (double left : lefts) {
        if (columns.empty() || left >= columns.back() + ColumnTolerance)
            columns.push_back(left);
    }
    const auto columnOf = [&](double left) {
        const auto it = std::upper_bound(columns.begin(), columns.end(), left + 1e-9);
        return static_cast<int>(it - columns.begin()) - 1;
    };

    Cells out;
    int row = 0;
    for (const auto& rows : pages) {
        for (const Row& line : rows) {
            const int r = spaced(row++, rowSpacing);
            for (const PlacedLine& placed : line) {
                const int c = spaced(columnOf(placed.left), columnSpacing);
                if (!out.cells.empty() && out.cells.back().row == r && out.cells.back().column == c) {
                    out.cells.back().text += u' ' + placed.text;
                    continue;
                }
                out.cells.push_back(Cell{r, c, placed.text, placed.alignment});
                out.columnCount = std::max(out.columnCount, c + 1);
            }
            out.rowCount = r + 1;
        }
    }
    return out;
}

}
