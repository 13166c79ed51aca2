#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QByteArray;
class QIODevice;
class QSize;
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

// Writes pages whose content stands at fixed places (a report's built pages): each line of text
// and each picture in a frame positioned from the page's top-left corner, a page break between
// pages. The same 7-bit RTF as `write`, with its font and colour tables. Without positions the
// frames become ordinary paragraphs in the order given.
class PageWriter {
public:
    explicit PageWriter(bool positioned = true);
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Starts a page of the given size in points; the first page's size is the document's paper.
    void beginPage(const QSizeF& size);

    // A piece of a line in one font (sized in points) and colour.
    struct Run {
        QString text;
        QFont font;
        QColor color = Qt::black;
    };
    // One line of text in a frame at `box` (points), aligned in it.
    void textFrame(const QRectF& box, const std::vector<Run>& runs, Qt::Alignment alignment);
    // A JPEG picture of `pixels` shown at the box's size, written as hexadecimal text.
    void pictureFrame(const QRectF& box, const QByteArray& jpeg, const QSize& pixels);
    // Drawing objects placed on the page (points): a line and a rectangle's outline. They are
    // never filled, since a drawing object lies over the text. Readers without drawing objects
    // skip them; without positions there are none.
    void line(const QPointF& from, const QPointF& to, double width, const QColor& color);
    void rectangle(const QRectF& box, double lineWidth, const QColor& color);

    // Writes the document of every page begun so far.
    void finish(QIODevice& out);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}
