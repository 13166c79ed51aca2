#include "TextMeasure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace TextMeasure {

QFont layoutFont(const QFont& font)
{
    QFont f = font;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * DotsPerInch / 72.0))));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

double pointSize(const QFont& layoutFont)
{
    return layoutFont.pixelSize() * 72.0 / DotsPerInch;
}

double lineHeight(const QFont& layoutFont)
{
    static QHash<QString, double> cache;
    const QString key = layoutFont.key();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const double h = toMillimetres(QFontMetricsF(layoutFont).lineSpacing());
    cache.insert(key, h);
    return h;
}

double textWidth(const QFont& layoutFont, const QString& text)
{
    return toMillimetres(QFontMetricsF(layoutFont).horizontalAdvance(text));
}

QString elide(const QString& line, const QFontMetricsF& metrics, double width)
{
    const double dots = std::max(0.0, toDots(width));
    return metrics.horizontalAdvance(line) <= dots ? line : metrics.elidedText(line, Qt::ElideRight, dots);
}

QString plainLineBreaks(const QString& text)
{
    QString plain = text;
    return plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
}

std::vector<TextPiece> wrap(const QString& text, const QFont& layoutFont, double width)
{
    std::vector<TextPiece> lines;
    const double widthDots = std::max(1.0, toDots(width));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qsizetype start = 0;
    for (const QString& paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines.push_back({QString(), start});
            ++start;
            continue;
        }
        QTextLayout layout(paragraph, layoutFont);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthDots);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            lines.push_back({part, start + line.textStart()});
        }
        layout.endLayout();
        start += paragraph.size() + 1;
    }
    return lines;
}

}
