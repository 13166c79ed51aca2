#pragma once
#include "Expression.h"
#include "PreparedReport.h"

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <optional>
#include <vector>

// Report units are what the program uses for margins and positions: millimetres x 2.777.
namespace ReportUnits {
constexpr double PerMillimetre = 2.777;
inline double toMillimetres(double units) { return units / PerMillimetre; }
}

enum class BandType { ReportTitle, PageHeader, ColumnHeader, MasterData, DetailData, GroupHeader, GroupFooter,
                      PageFooter, Summary, Overlay };

QString bandTypeName(BandType type);

// A length of the template: millimetres, or an expression whose value is in report units.
struct Length {
    double millimetres = 0;
    std::optional<Expression> expression;
};

// A condition: a constant, or an expression evaluated when the band or object is printed.
struct Condition {
    bool constant = true;
    std::optional<Expression> expression;
};

struct ReportObject {
    enum class Kind { Text, RichText, Picture, Line, Rect };

    Kind kind = Kind::Text;
    int sourceLine = 0;
    Length x, y, width, height;   // a line runs from (x, y) to (x + width, y + height)
    Condition visible;

    // Text and rich text.
    TemplateText text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::Alignment vertical = Qt::AlignTop;
    bool wrap = false;
    bool grow = false;
    QString format;
    double padding = 0.5;

    // Frame and fill (text and rectangles), line width and colour (lines).
    int frameSides = 0;
    double lineWidth = 0.2;
    QColor lineColor = Qt::black;
    QColor fill;   // invalid: no fill

    // Picture.
    TemplateText file;
    bool keepAspect = true;
};

struct BandDef {
    BandType type = BandType::MasterData;
    QString name;
    int sourceLine = 0;
    Length height;
    Condition visible;
    bool canSplit = false;
    bool pageBreakAfter = false;
    // The room of objects that print nothing closes up: what stands below moves up and the band
    // is shorter by it, where no printed object shares that room.
    bool closeUp = false;
    std::vector<ReportObject> objects;
};

struct GroupDef {
    TemplateText condition;
    std::optional<BandDef> header;
    std::optional<BandDef> footer;
};

struct DetailDef {
    QString dataSet;
    QString key;         // field of the detail data set
    QString masterKey;   // field of the master data set (the same name when not given)
    BandDef band;
};

struct MasterDef {
    QString dataSet;     // empty: the report's main data set
    std::vector<GroupDef> groups;   // outermost first
    BandDef band;
    std::vector<DetailDef> details;
};

struct PageDef {
    QPageSize size = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Length left, right, top, bottom;
    std::optional<Length> firstTop;   // top margin of the first page
};

struct ReportTemplate {
    QString sourcePath;
    QString title;
    QFont font;
    PageDef page;
    std::optional<BandDef> overlay, reportTitle, pageHeader, columnHeader, pageFooter, summary;
    std::vector<MasterDef> masters;
};
