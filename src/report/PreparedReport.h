#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QStringList>
#include <variant>
#include <vector>

// The built pages of a report: placed primitives in millimetres from the top-left paper corner.

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// A piece of a rich-text line in one font and colour.
struct TextRun {
    QString text;
    QFont font;                 // a layout font, sized in dots (see TextMeasure)
    QColor color = Qt::black;
    double x = 0;               // millimetres from the line's left edge
};

// One line of a text item. A plain line is drawn in the item's font, colour and alignment; a line
// of rich text carries its runs, each placed on the line's baseline, and `text` is what they read.
struct TextLine {
    QString text;
    QRectF rect;
    std::vector<TextRun> runs;
    double baseline = 0;        // millimetres below the line's top, for the runs
    // Where the line starts in its item's whole text: the paragraphs of a text (what its own line
    // breaks part) are known by it. -1 when the item keeps no whole text; ContinuedParagraph for a
    // line of a paragraph that a page break cut, which the part before holds whole.
    qsizetype source = -1;
    static constexpr qsizetype ContinuedParagraph = -2;
};

struct TextItem {
    QRectF rect;
    QFont font;                 // a layout font, sized in dots (see TextMeasure)
    QColor color = Qt::black;
    Qt::Alignment horizontal = Qt::AlignLeft;
    std::vector<TextLine> lines;
    int frameSides = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    QColor fill;                // invalid: none
    // The text the lines were laid out from, whole, where the lines may show it wrapped or cut at
    // the box's edge, its line breaks "\n"; of rich text, its plain text, a paragraph a line. A
    // text cut between pages keeps in each part the paragraphs that start there, whole. What a
    // cell of a comma-separated file holds.
    QString whole;
};

struct LineItem {
    QPointF from, to;
    double width = 0.2;
    QColor color = Qt::black;
};

struct RectItem {
    QRectF rect;
    double lineWidth = 0.2;
    QColor color = Qt::black;
    QColor fill;
};

struct PictureItem {
    QRectF rect;
    QImage image;
    QString file;
    bool keepAspect = true;
};

using PageItem = std::variant<TextItem, LineItem, RectItem, PictureItem>;

void translate(PageItem& item, double dx, double dy);
// Top and bottom of an item, in millimetres.
double itemTop(const PageItem& item);
double itemBottom(const PageItem& item);

struct ReportPage {
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<PageItem> items;

    QSizeF size() const;   // millimetres, oriented
    QPageLayout layout() const;
    // Every text line of the page, in the order drawn.
    QStringList lines() const;
};

class PreparedReport {
public:
    QString title;
    std::vector<ReportPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    bool isEmpty() const { return pages.empty(); }

    // A listing of every page and primitive, one per line, for checking the layout.
    QString dump() const;
    // Every text line of every page, with "--- page N" before each page.
    QString text() const;

    // The engine's own file of built pages: every primitive as it stands, so that loading it
    // shows the report exactly as it was saved. Both throw ReportError.
    void save(const QString& path) const;
    static PreparedReport load(const QString& path);
    static constexpr const char* FileSuffix = "brp";

    // A place where found text is; page -1 when nothing is found.
    struct Position {
        int page = -1;
        int item = -1;
        int line = -1;
        QRectF rect;
        bool valid() const { return page >= 0; }
    };
    // The next text line holding `text` (any letter case) after `after`, from the start when
    // `after` is invalid; wraps round to the first page once.
    Position find(const QString& text, const Position& after) const;
    Position find(const QString& text) const { return find(text, Position()); }
};
