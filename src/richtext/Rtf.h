#pragma once
#include <QString>

class QTextDocument;

// Rich text is stored as RTF (the letter and the quotation texts), which Qt neither reads nor
// writes. This is the one converter between RTF and QTextDocument.
//
// Read: paragraphs with their alignment, indents and bullets; fonts, sizes, bold, italic,
// underline and colours; tabs, line breaks and Unicode. Anything outside that is skipped with its
// text kept; tables of fonts and colours, pictures and other destinations never become text.
// Damaged RTF (cut off, unbalanced braces, unknown words) gives everything read before the damage.
// Text that is not RTF at all is taken as plain text.
//
// Write: 7-bit RTF with a font and a colour table, non-ASCII as \uN?, bullets in the \pn form
// with the bullet also written as text for readers that know no \pn. Reading what was written and
// writing again gives the same bytes.
//
// Lengths in the document (margins, indents) are in points, as font sizes are.
namespace Rtf {

// Whether the text is RTF (starts with "{\rtf").
bool isRtf(const QString& text);
// Replaces the document's content with the RTF (or the plain text when it is not RTF); the
// document is then unmodified, with nothing to undo.
void read(const QString& rtf, QTextDocument& document);
QString write(const QTextDocument& document);

// The width of one bullet indent, in points: the bullet hangs this far left of the text.
constexpr double BulletIndent = 18.0;

}
