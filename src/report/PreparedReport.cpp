#include "PreparedReport.h"

#include "ReportError.h"
#include "TextMeasure.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {
template <class... Ts>
struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

QString mm(double v)
{
    return QString::number(v, 'f', 1);
}
QString rectText(const QRectF& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()));
}
}

void translate(PageItem& item, double dx, double dy)
{
    std::visit(Overloaded{
                   [&](TextItem& t) {
                       t.rect.translate(dx, dy);
                       for (TextLine& l : t.lines)
                           l.rect.translate(dx, dy);
                   },
                   [&](LineItem& l) {
                       l.from += QPointF(dx, dy);
                       l.to += QPointF(dx, dy);
                   },
                   [&](RectItem& r) { r.rect.translate(dx, dy); },
                   [&](PictureItem& p) { p.rect.translate(dx, dy); },
               },
               item);
}

double itemTop(const PageItem& item)
{
    return std::visit(Overloaded{
                          [](const LineItem& l) { return std::min(l.from.y(), l.to.y()); },
                          [](const auto& other) { return other.rect.top(); },
                      },
                      item);
}

double itemBottom(const PageItem& item)
{
    return std::visit(Overloaded{
                          [](const LineItem& l) { return std::max(l.from.y(), l.to.y()); },
                          [](const auto& other) { return other.rect.bottom(); },
                      },
                      item);
}

QSizeF ReportPage::size() const
{
    return layout().fullRect(QPageLayout::Millimeter).size();
}

QPageLayout ReportPage::layout() const
{
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QStringList ReportPage::lines() const
{
    QStringList out;
    for (const PageItem& item : items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            for (const TextLine& l : t->lines)
                out.append(l.text);
        }
    }
    return out;
}

QString PreparedReport::dump() const
{
    QString out;
    for (int i = 0; i < pageCount(); ++i) {
        const ReportPage& page = pages[static_cast<size_t>(i)];
        const QSizeF size = page.size();
        out += QStringLiteral("page %1 %2x%3\n").arg(i + 1).arg(mm(size.width()), mm(size.height()));
        for (const PageItem& item : page.items) {
            std::visit(Overloaded{
                           [&](const TextItem& t) {
                               out += QStringLiteral("  text %1 %2 %3pt").arg(rectText(t.rect), t.font.family())
                                          .arg(TextMeasure::pointSize(t.font));
                               if (t.frameSides)
                                   out += QStringLiteral(" frame %1").arg(t.frameSides);
                               out += u'\n';
                               for (const TextLine& l : t.lines) {
                                   out += QStringLiteral("    %1 \"%2\"\n").arg(mm(l.rect.y()), l.text);
                                   for (const TextRun& r : l.runs)
                                       out += QStringLiteral("      run %1 \"%2\" %3 %4pt%5%6%7 %8\n")
                                                  .arg(mm(r.x), r.text, r.font.family())
                                                  .arg(TextMeasure::pointSize(r.font))
                                                  .arg(r.font.bold() ? QStringLiteral(" bold") : QString(),
                                                       r.font.italic() ? QStringLiteral(" italic") : QString(),
                                                       r.font.underline() ? QStringLiteral(" underline") : QString(),
                                                       r.color.name());
                               }
                           },
                           [&](const LineItem& l) {
                               out += QStringLiteral("  line %1 %2 %3 %4\n").arg(mm(l.from.x()), mm(l.from.y()), mm(l.to.x()), mm(l.to.y()));
                           },
                           [&](const RectItem& r) { out += QStringLiteral("  rect %1\n").arg(rectText(r.rect)); },
                           [&](const PictureItem& p) {
                               out += QStringLiteral("  picture %1 %2\n").arg(rectText(p.rect), p.file);
                           },
                       },
                       item);
        }
    }
    return out;
}

QString PreparedReport::text() const
{
    QString out;
    for (int i = 0; i < pageCount(); ++i) {
        out += QStringLiteral("--- page %1\n").arg(i + 1);
        for (const QString& line : pages[static_cast<size_t>(i)].lines())
            out += line + u'\n';
    }
    return out;
}

PreparedReport::Position PreparedReport::find(const QString& text, const Position& after) const
{
    if (text.isEmpty() || pages.empty())
        return {};
    // Walk every text line once, starting just after `after`.
    struct Place { int page, item, line; };
    std::vector<Place> all;
    for (int p = 0; p < pageCount(); ++p) {
        const auto& items = pages[static_cast<size_t>(p)].items;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            if (const auto* t = std::get_if<TextItem>(&items[static_cast<size_t>(i)])) {
                for (int l = 0; l < static_cast<int>(t->lines.size()); ++l)
                    all.push_back({p, i, l});
            }
        }
    }
    size_t start = 0;
    if (after.valid()) {
        for (size_t k = 0; k < all.size(); ++k) {
            if (all[k].page == after.page && all[k].item == after.item && all[k].line == after.line) {
                start = k + 1;
                break;
            }
        }
    }
    for (size_t n = 0; n < all.size(); ++n) {
        const Place& pl = all[(start + n) % all.size()];
        const auto& t = std::get<TextItem>(pages[static_cast<size_t>(pl.page)].items[static_cast<size_t>(pl.item)]);
        const TextLine& line = t.lines[static_cast<size_t>(pl.line)];
        if (line.text.contains(text, Qt::CaseInsensitive))
            return {pl.page, pl.item, pl.line, line.rect};
    }
    return {};
}

// ---- the prepared-report file -------------------------------------------------------------------

namespace {

constexpr quint32 FileMagic = 0x4250524Eu;   // "BPRN"
constexpr quint16 FileVersion = 3;
constexpr quint16 FirstVersionWithWholeTexts = 2;
constexpr quint16 FirstVersionWithLineSources = 3;

void writeLines(QDataStream& s, const std::vector<TextLine>& lines)
{
    s << quint32(lines.size());
    for (const TextLine& l : lines) {
        s << l.text << l.rect << l.baseline << qint64(l.source) << quint32(l.runs.size());
        for (const TextRun& r : l.runs)
            s << r.text << r.font << r.color << r.x;
    }
}

void writeItem(QDataStream& s, const PageItem& item)
{
    s << quint8(item.index());
    std::visit(Overloaded{
                   [&](const TextItem& t) {
                       s << t.rect << t.font << t.color << qint32(t.horizontal.toInt()) << qint32(t.frameSides) << t.frameWidth
                         << t.frameColor << t.fill;
                       writeLines(s, t.lines);
                       s << t.whole;
                   },
                   [&](const LineItem& l) { s << l.from << l.to << l.width << l.color; },
                   [&](const RectItem& r) { s << r.rect << r.lineWidth << r.color << r.fill; },
                   [&](const PictureItem& p) { s << p.rect << p.image << p.file << p.keepAspect; },
               },
               item);
}

// Counts come from the file: each element read is checked, so a damaged count ends the reading
// with an error instead of a huge allocation.
// readOne answers false to stop at something it does not know.
template <class F>
void readCount(QDataStream& s, F&& readOne)
{
    quint32 n = 0;
    s >> n;
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        if (!readOne()) {
            s.setStatus(QDataStream::ReadCorruptData);
            return;
        }
    }
}

std::vector<TextLine> readLines(QDataStream& s, quint16 version)
{
    std::vector<TextLine> lines;
    readCount(s, [&] {
        TextLine l;
        s >> l.text >> l.rect >> l.baseline;
        if (version >= FirstVersionWithLineSources) {
            qint64 source = -1;
            s >> source;
            l.source = static_cast<qsizetype>(source);
        }
        readCount(s, [&] {
            TextRun r;
            s >> r.text >> r.font >> r.color >> r.x;
            l.runs.push_back(std::move(r));
            return true;
        });
        lines.push_back(std::move(l));
        return true;
    });
    return lines;
}

bool readItem(QDataStream& s, quint16 version, PageItem& item)
{
    quint8 kind = 0;
    s >> kind;
    switch (kind) {
    case 0: {
        TextItem t;
        qint32 horizontal = 0, sides = 0;
        s >> t.rect >> t.font >> t.color >> horizontal >> sides >> t.frameWidth >> t.frameColor >> t.fill;
        t.horizontal = Qt::Alignment::fromInt(horizontal);
        t.frameSides = sides;
        t.lines = readLines(s, version);
        if (version >= FirstVersionWithWholeTexts)
            s >> t.whole;
        // A line that points outside its text (a damaged file) points nowhere.
        for (TextLine& line : t.lines) {
            if (line.source != TextLine::ContinuedParagraph && (line.source < 0 || line.source > t.whole.size()))
                line.source = -1;
        }
        item = std::move(t);
        return true;
    }
    case 1: {
        LineItem l;
        s >> l.from >> l.to >> l.width >> l.color;
        item = l;
        return true;
    }
    case 2: {
        RectItem r;
        s >> r.rect >> r.lineWidth >> r.color >> r.fill;
        item = r;
        return true;
    }
    case 3: {
        PictureItem p;
        s >> p.rect >> p.image >> p.file >> p.keepAspect;
        item = std::move(p);
        return true;
    }
    default:
        return false;
    }
}

}

void PreparedReport::save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_6_0);
    s << FileMagic << FileVersion << title << quint32(pages.size());
    for (const ReportPage& page : pages) {
        s << qint32(page.pageSize.id()) << page.pageSize.size(QPageSize::Millimeter) << qint32(page.orientation)
          << quint32(page.items.size());
        for (const PageItem& item : page.items)
            writeItem(s, item);
    }
    if (s.status() != QDataStream::Ok || !file.commit())
        throw ReportError(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
}

PreparedReport PreparedReport::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    s >> magic >> version;
    if (magic != FileMagic || version < 1 || version > FileVersion)
        throw ReportError(QStringLiteral("The file %1 is not a prepared report").arg(path));
    PreparedReport report;
    s >> report.title;
    readCount(s, [&] {
        ReportPage page;
        qint32 id = 0, orientation = 0;
        QSizeF size;
        s >> id >> size >> orientation;
        page.pageSize = id >= 0 && id < QPageSize::LastPageSize && id != QPageSize::Custom
                            ? QPageSize(static_cast<QPageSize::PageSizeId>(id))
                            : QPageSize(size, QPageSize::Millimeter);
        page.orientation = orientation == QPageLayout::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        readCount(s, [&] {
            PageItem item;
            if (!readItem(s, version, item))
                return false;
            page.items.push_back(std::move(item));
            return true;
        });
        report.pages.push_back(std::move(page));
        return true;
    });
    if (s.status() != QDataStream::Ok)
        throw ReportError(QStringLiteral("The file %1 is damaged and cannot be shown").arg(path));
    return report;
}
