#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QStringList>
#include <vector>

// Text is laid out and drawn in dots of 1/1200 inch with fonts sized in those dots, so the
// measurements made while building pages hold for the preview, the printer and PDF alike.
namespace TextMeasure {

constexpr double DotsPerInch = 1200.0;
inline double toMillimetres(double dots) { return dots * 25.4 / DotsPerInch; }
inline double toDots(double millimetres) { return millimetres * DotsPerInch / 25.4; }

// The font as it is measured and drawn: its point size turned into a size in dots.
QFont layoutFont(const QFont& font);
// The point size of a layout font (for listings).
double pointSize(const QFont& layoutFont);

// Height of one line of the layout font, in millimetres.
double lineHeight(const QFont& layoutFont);
// Width of a single line of text, in millimetres.
double textWidth(const QFont& layoutFont, const QString& text);
// A single line that fits `width` millimetres: unchanged when it fits, else cut and ended with
// "…", so that what is missing shows.
// `metrics` are those of the layout font.
QString elide(const QString& line, const QFontMetricsF& metrics, double width);
// The text with every line break ("\r\n", "\r") made "\n".
QString plainLineBreaks(const QString& text);

// A line of a text: what it shows (without the blanks where it was broken) and where it starts in
// the text.
struct TextPiece {
    QString text;
    qsizetype start = 0;
};
// The text (its line breaks "\n") broken into lines no wider than `width` millimetres: at its own
// line breaks, between words, and inside a word that is wider than the whole line.
std::vector<TextPiece> wrap(const QString& text, const QFont& layoutFont, double width);

}
