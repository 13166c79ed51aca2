#pragma once
#include "PreparedReport.h"

#include <QFont>
#include <vector>

class QTextDocument;

// Rich text (read from RTF) broken into lines of formatted runs at a width, in the page model's
// terms: each line's rectangle starts at (0, top of the line) and is `width` millimetres wide.
namespace RichTextLayout {

// `base` (in points) stands for whatever the document leaves unset; `color` for text without a
// colour of its own. `plain`, when given, gets the document's text, a paragraph a line (a bullet
// as the lines show it), which each line's `source` points into.
std::vector<TextLine> lines(const QTextDocument& document, const QFont& base, const QColor& color, double width,
                            QString* plain = nullptr);

}
