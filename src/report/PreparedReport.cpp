#include "PreparedReport.h"

#include "TextMeasure.h"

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
                               for (const TextLine& l : t.lines)
                                   out += QStringLiteral("    %1 \"%2\"\n").arg(mm(l.rect.y()), l.text);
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
