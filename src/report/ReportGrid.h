#pragma once
#include "PreparedReport.h"

#include <QString>
#include <functional>
#include <vector>

// The printed text of built pages laid on rows and columns by position, for the formats that
// hold text in lines or cells (plain text, spreadsheets, comma-separated values). Work is done a
// page at a time, so that a long report's file is written without holding it all twice.
namespace ReportGrid {

// One printed text line with its place on its page (millimetres).
struct PlacedLine {
    QString text;
    double left = 0, right = 0, top = 0, bottom = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Lines of one page that stand on the same printed line, left to right.
using Row = std::vector<PlacedLine>;

// What is laid out: every printed line; every text item whole (the text it was laid out from,
// neither wrapped nor cut at its box, placed by its first line); or every paragraph of a text
// whole (what its own line breaks part, neither wrapped nor cut), placed by the line it starts
// on, where the paragraphs the print leaves out of a box join the last it shows. Whichever band
// printed it.
enum class Take { Lines, Items, Paragraphs };

// A page's rows, top to bottom: a line joins a row when its top lies within half a line of the
// row's first line.
std::vector<Row> rows(const ReportPage& page, Take take = Take::Lines);

struct Cell {
    int row = 0;
    int column = 0;
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Cells of the whole report, one page after the other: a row per printed line, a column per
// distinct left edge (within a millimetre) of the lines that stand within one column; a line wider
// than its column (over the start of another) stands where its words are printed: at its right
// end when aligned to the right, at its middle when centred, else at its start. So no column is
// only the start of a heading or of the company's name at the top right, empty below. Lines falling
// in one cell are joined by a blank. Spacing above 0 leaves that many empty rows (columns) between
// used ones.
class Cells {
public:
    Cells(const PreparedReport& report, Take take, int rowSpacing = -1, int columnSpacing = -1);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    // Every used row with its cells left to right, top to bottom.
    void forEachRow(const std::function<void(int row, const std::vector<Cell>& cells)>& visit) const;
    // Every cell, by row, then column.
    void forEachCell(const std::function<void(const Cell& cell)>& visit) const;

private:
    int column(const PlacedLine& line) const;

    const PreparedReport& m_report;
    Take m_take;
    int m_rowSpacing, m_columnSpacing;
    std::vector<double> m_columns;
    int m_rowCount = 0;
    int m_columnCount = 0;
};

}
