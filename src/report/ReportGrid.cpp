#include "ReportGrid.h"

#include "TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <set>
#include <tuple>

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
    return p;
}

// An item's text whole: the text it was laid out from where the item keeps it (not wrapped, not
// cut at the box), else its lines joined by line breaks; lines of a paragraph that a part on an
// earlier page holds whole are left to it.
QString wholeText(const TextItem& item)
{
    if (!item.whole.isEmpty())
        return TextMeasure::plainLineBreaks(item.whole);
    QString text;
    for (const TextLine& line : item.lines) {
        if (line.source != TextLine::ContinuedParagraph)
            text += line.text + u'\n';
    }
    text.chop(1);
    return text;
}

// Whether every line of the item knows where it starts in the item's whole text (or continues a
// paragraph that an earlier part holds).
bool knowsParagraphs(const TextItem& item)
{
    return std::all_of(item.lines.begin(), item.lines.end(), [&](const TextLine& l) {
        return l.source == TextLine::ContinuedParagraph || (l.source >= 0 && l.source <= item.whole.size());
    });
}

// Each non-empty paragraph of the item at the line it starts on; a paragraph that starts beyond
// the last line shown (a box that does not grow) joins that line's. Reports have many items, so
// the paragraphs are looked at in place rather than copied out.
void placeParagraphs(const TextItem& item, std::vector<PlacedLine>& out)
{
    auto shown = item.lines | std::views::filter([](const TextLine& l) { return l.source >= 0; });
    auto line = shown.begin();
    if (line == shown.end())
        return;
    qsizetype start = 0;
    const TextLine* last = nullptr;   // the line of the paragraph placed last
    for (const QStringView paragraph : QStringView(item.whole).tokenize(u'\n')) {
        for (auto next = std::next(line); next != shown.end() && next->source <= start; next = std::next(line))
            line = next;
        start += paragraph.size() + 1;
        if (paragraph.isEmpty())
            continue;
        if (last == &*line) {
            out.back().text.append(u' ').append(paragraph);
            continue;
        }
        PlacedLine p = placed(item, *line);
        p.text = paragraph.size() == item.whole.size() ? item.whole : paragraph.toString();
        out.push_back(std::move(p));
        last = &*line;
    }
}

std::vector<PlacedLine> placedLines(const ReportPage& page, Take take)
{
    std::vector<PlacedLine> out;
    for (const PageItem& item : page.items) {
        const auto* text = std::get_if<TextItem>(&item);
        if (!text || text->lines.empty())
            continue;
        if (take == Take::Paragraphs && knowsParagraphs(*text)) {
            placeParagraphs(*text, out);
        } else if (take != Take::Items) {
            for (const TextLine& line : text->lines) {
                if (!line.text.isEmpty())
                    out.push_back(placed(*text, line));
            }
        } else {
            PlacedLine whole = placed(*text, text->lines.front());
            whole.text = wholeText(*text);
            while (whole.text.endsWith(u'\n'))   // a block's unused lines
                whole.text.chop(1);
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

std::vector<Row> rows(const ReportPage& page, Take take)
{
    std::vector<Row> out;
    for (PlacedLine& line : placedLines(page, take)) {
        const bool joins = !out.empty() && line.top < out.back().front().top + (out.back().front().bottom - out.back().front().top) / 2;
        if (!joins)
            out.emplace_back();
        out.back().push_back(std::move(line));
    }
    for (Row& row : out)
        std::stable_sort(row.begin(), row.end(), [](const PlacedLine& a, const PlacedLine& b) { return a.left < b.left; });
    return out;
}

namespace {

// Where a line stands: its edges to a hundredth of a millimetre and its alignment.
using Placement = std::tuple<qint64, qint64, int>;

// The distinct left edges, those within a millimetre of an edge's first joining it.
std::vector<double> edges(const std::set<qint64>& lefts)
{
    std::vector<double> out;
    for (qint64 hundredths : lefts) {
        const double left = hundredths / 100.0;
        if (out.empty() || left >= out.back() + ColumnTolerance)
            out.push_back(left);
    }
    return out;
}

// Whether a line reaches over the start of another column (beyond its own).
bool spans(double left, double right, const std::vector<double>& columns)
{
    const auto next = std::upper_bound(columns.begin(), columns.end(), left + ColumnTolerance);
    return next != columns.end() && *next < right - ColumnTolerance;
}

// The columns: the left edges of the lines that stand within one column. A text wider than a
// column (a heading over several, a company's name at the top right) starts no column of its own,
// which only it would fill. Leaving out the edges of wide lines may make another line narrow again,
// so this is done until the columns no longer change.
std::vector<double> columnEdges(const std::set<Placement>& placements)
{
    std::set<qint64> lefts;
    for (const auto& [left, right, alignment] : placements)
        lefts.insert(left);
    std::vector<double> columns = edges(lefts);
    for (int round = 0; round < 8; ++round) {
        std::set<qint64> narrow;
        for (const auto& [left, right, alignment] : placements) {
            if (!spans(left / 100.0, right / 100.0, columns))
                narrow.insert(left);
        }
        std::vector<double> next = narrow.empty() ? columns : edges(narrow);
        if (next == columns)
            break;
        columns = std::move(next);
    }
    return columns;
}

}

Cells::Cells(const PreparedReport& report, Take take, int rowSpacing, int columnSpacing)
    : m_report(report), m_take(take), m_rowSpacing(rowSpacing), m_columnSpacing(columnSpacing)
{
    std::set<Placement> placements;
    int rowCount = 0;
    for (const ReportPage& page : report.pages) {
        for (const Row& row : rows(page, take)) {
            ++rowCount;
            for (const PlacedLine& line : row)
                placements.insert({std::llround(line.left * 100), std::llround(line.right * 100), int(line.alignment)});
        }
    }
    m_columns = columnEdges(placements);
    m_rowCount = rowCount == 0 ? 0 : spaced(rowCount - 1, rowSpacing) + 1;
    m_columnCount = m_columns.empty() ? 0 : spaced(static_cast<int>(m_columns.size()) - 1, columnSpacing) + 1;
}

int Cells::column(const PlacedLine& line) const
{
    const auto at = [&](double x) {
        const auto after = std::upper_bound(m_columns.begin(), m_columns.end(), std::llround(x * 100) / 100.0 + 1e-9);
        return std::max(0, static_cast<int>(after - m_columns.begin()) - 1);
    };
    // A text wider than its column stands where its words are printed: at its right end when it
    // is aligned to the right, at its middle when centred, else at its start.
    int c = at(line.left);
    if (spans(line.left, line.right, m_columns)) {
        if (line.alignment & Qt::AlignRight)
            c = at(line.right - ColumnTolerance);
        else if (line.alignment & Qt::AlignHCenter)
            c = at((line.left + line.right) / 2);
    }
    return spaced(c, m_columnSpacing);
}

void Cells::forEachRow(const std::function<void(int, const std::vector<Cell>&)>& visit) const
{
    int index = 0;
    std::vector<Cell> cells;
    for (const ReportPage& page : m_report.pages) {
        for (const Row& row : rows(page, m_take)) {
            const int r = spaced(index++, m_rowSpacing);
            cells.clear();
            for (const PlacedLine& placed : row) {
                const int c = column(placed);
                if (!cells.empty() && cells.back().column == c)
                    cells.back().text += u' ' + placed.text;
                else
                    cells.push_back(Cell{r, c, placed.text, placed.alignment});
            }
            visit(r, cells);
        }
    }
}

void Cells::forEachCell(const std::function<void(const Cell&)>& visit) const
{
    forEachRow([&](int, const std::vector<Cell>& cells) {
        for (const Cell& cell : cells)
            visit(cell);
    });
}

}
