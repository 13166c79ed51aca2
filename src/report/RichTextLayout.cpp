/*
 * Breaks a QTextDocument into TextLines in millimetres at a given width. lines walks the
 * paragraphs in order, carrying the running top y and the plain text built so far, whose length
 * gives each paragraph's start offset. layoutBlock works out the indents from the paragraph's
 * margins and list level, lays the text out with QTextLayout in layout dots using layout fonts,
 * and then records for each line its plain text, its formatted runs, its baseline, its rectangle
 * and its offset into the plain text. runsOf splits one laid-out line into runs at format changes
 * and break characters, each placed where the layout put its first character.
 */
#include "RichTextLayout.h"

#include "TextMeasure.h"
#include "richtext/Rtf.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

namespace RichTextLayout {

namespace {

// 72 points to the inch and 25.4 mm to the inch: 12 pt is about 4.23 mm.
double pointsToMm(double points)
{
    return points * 25.4 / 72.0;
}

// Tab stops every half inch, as word processors place them by default.
constexpr double TabStopMm = 12.7;

// Holds references only, so a Block lives just for the layoutBlock call it is built for.
struct Block {
    const QTextBlock& block;
    const QFont& base;
    const QColor& color;
    double width;
};

// Properties the character format leaves unset come from the base font; the result is then turned
// into the font used for layout.
QFont layoutFontOf(const QTextCharFormat& format, const QFont& base)
{
    return TextMeasure::layoutFont(format.font().resolve(base));
}

// Uses the format's own foreground colour only when a brush is set and it paints; otherwise the
// fallback colour.
QColor colorOf(const QTextCharFormat& format, const QColor& fallback)
{
    return format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush
               ? format.foreground().color()
               : fallback;
}

// Tabs and line breaks always end a run. Spaces end one only in a stretched justified line, where
// the layout moves each word by itself.
bool breaksRun(QChar c, bool justified)
{
    return c == u'\t' || c == QChar::LineSeparator || (justified && c == u' ');
}

// The runs of one laid-out line: split where the format changes, at tabs and line breaks, and in
// a justified line between words, each run placed where the layout put its first character.
std::vector<TextRun> runsOf(const QTextLine& line, const QTextLayout& layout, const QList<QTextLayout::FormatRange>& formats,
                            const Block& b, double indent, bool justified)
{
    std::vector<TextRun> runs;
    const QString& text = layout.text();
    const int end = line.textStart() + line.textLength();
    int i = line.textStart();
    while (i < end) {
        // Break characters never go into a run; the gap they leave shows in the next run's x.
        if (breaksRun(text.at(i), justified)) {
            ++i;
            continue;
        }
        const QTextLayout::FormatRange* range = nullptr;
        // Linear search for the format range holding position i; with none, the run takes the
        // layout's font and the fallback colour.
        for (const auto& r : formats) {
            if (i >= r.start && i < r.start + r.length) {
                range = &r;
                break;
            }
        }
        // The run ends at whichever comes first: the end of its format range, the end of the line,
        // or a break character.
        int stop = range ? std::min(end, range->start + range->length) : end;
        int j = i;
        while (j < stop && !breaksRun(text.at(j), justified))
            ++j;
        QString piece = text.mid(i, j - i);
        const int start = i;
        i = j;
        // i has already moved past it, so a run of blanks is dropped without stalling the loop.
        if (piece.trimmed().isEmpty())
            continue;
        const QTextCharFormat format = range ? range->format : QTextCharFormat();
        runs.push_back({piece, range ? range->format.font() : layout.font(),
                        colorOf(format, b.color), indent + TextMeasure::toMillimetres(line.cursorToX(start))});
    }
    return runs;
}

QString lineText(const QTextLine& line, const QString& text)
{
    // The line's plain text without line separators or trailing spaces.
    QString t = text.mid(line.textStart(), line.textLength());
    t.remove(QChar::LineSeparator);
    while (t.endsWith(u' '))
        t.chop(1);
    return t;
}

// The bullet that starts the first line of a list's paragraph.
const QString Bullet = QStringLiteral("\u2022 ");

// A paragraph's text as its lines read it: its line breaks "\n", a list's bullet before it.
QString paragraphText(const QTextBlock& block)
{
    QString text = block.text();
    text.replace(QChar::LineSeparator, u'\n');
    // The bullet goes before a list paragraph's text, as its first line shows it.
    return block.textList() ? Bullet + text : text;
}

// `start`: where the paragraph starts in the document's plain text.
void layoutBlock(const Block& b, qsizetype start, double& y, std::vector<TextLine>& out)
{
    const QTextBlockFormat format = b.block.blockFormat();
    const QTextList* list = b.block.textList();
    const double bulletIndent = pointsToMm(Rtf::BulletIndent);
    // Left indent: the paragraph's margin plus, in a list, one bullet indent per indent level and
    // never fewer than one; level 2 gives twice the bullet indent.
    const double left = pointsToMm(format.leftMargin()) + (list ? bulletIndent * std::max(1, list->format().indent()) : 0);
    // A list ignores the first-line indent; its first line holds the bullet instead.
    const double first = list ? 0 : pointsToMm(format.textIndent());
    const QFont blockFont = layoutFontOf(b.block.charFormat(), b.base);

    QList<QTextLayout::FormatRange> formats = b.block.textFormats();
    for (auto& r : formats)
        r.format.setFont(layoutFontOf(r.format, b.base));
    QTextLayout layout(b.block.text(), blockFont);
    layout.setFormats(formats);
    QTextOption option;
    // Wraps at word boundaries, and inside a word only when that word alone is wider than the
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(TextMeasure::toDots(TabStopMm));
    const Qt::Alignment align = format.alignment();
    const bool justified = align & Qt::AlignJustify;
    // Alignment is reduced to one of four choices; justify wins over the others.
    option.setAlignment(justified ? Qt::AlignJustify : (align & Qt::AlignHCenter) ? Qt::AlignHCenter
                                                     : (align & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);

    layout.beginLayout();
    bool firstLine = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const double indent = std::max(0.0, left + (firstLine ? first : 0));
        // The first line's width allows for the first-line indent. The width is at least one dot,
        // so an indent wider than the box (60 mm in a 50 mm box) still gives lines.
        line.setLineWidth(std::max(1.0, TextMeasure::toDots(b.width - indent)));
        firstLine = false;
    }
    layout.endLayout();

    for (int n = 0; n < layout.lineCount(); ++n) {
        const QTextLine line = layout.lineAt(n);
        const double indent = std::max(0.0, left + (n == 0 ? first : 0));
        // The last line of a justified paragraph, and a line ended by a line break, are not stretched.
        const bool lastOfParagraph = n + 1 == layout.lineCount()
                                     || b.block.text().mid(line.textStart(), line.textLength()).contains(QChar::LineSeparator);
        TextLine out_;
        out_.text = lineText(line, b.block.text());
        out_.runs = runsOf(line, layout, formats, b, indent, justified && !lastOfParagraph);
        // The baseline lies below half the leading, which splits the leading between above and
        // below the text.
        out_.baseline = TextMeasure::toMillimetres(line.ascent() + line.leading() / 2);
        const double height = TextMeasure::toMillimetres(line.ascent() + line.descent() + line.leading());
        out_.rect = QRectF(0, y, b.width, height);
        // Offset into the plain text. A list's first line starts on the bullet; later lines skip
        // the bullet's two characters: a list paragraph at 10 whose second line starts at 20 gets
        // 32.
        out_.source = start + line.textStart() + (list && n > 0 ? Bullet.size() : 0);
        if (n == 0 && list) {
            const QColor bulletColor = colorOf(b.block.charFormat(), b.color);
            // The bullet is drawn one bullet indent left of the text, in the room the list indent
            // left for it, coloured like the paragraph.
            out_.runs.insert(out_.runs.begin(), TextRun{QString(QChar(0x2022)), blockFont, bulletColor, left - bulletIndent});
            out_.text.prepend(Bullet);
        }
        // y is shared across paragraphs through the reference, so each paragraph starts below the
        // one before.
        y += height;
        out.push_back(std::move(out_));
    }
}

}

std::vector<TextLine> lines(const QTextDocument& document, const QFont& base, const QColor& color, double width,
                            QString* plain)
{
    std::vector<TextLine> out;
    QString text;
    double y = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Paragraphs are joined by "\n"; text.size() is read before this paragraph's text is
        // added, which makes it the paragraph's start offset.
        if (block != document.begin())
            text += u'\n';
        layoutBlock({block, base, color, width}, text.size(), y, out);
        text += paragraphText(block);
    }
    if (plain)
        *plain = text;
    return out;
}

}
