#include "shared/KelmDigitEdit.h"

TKelmDigitEdit::TKelmDigitEdit(QWidget* parent) : KelmEdit(parent) {}

bool TKelmDigitEdit::acceptsChar(QChar c, const QString& text, bool wholeSelected) const
{
    if (isAsciiDigit(c))
        return true;
    if (c == u'-')
        return minusAllowed(text, wholeSelected, true);
    if (c == u'.')
        return pointAllowed(text, wholeSelected);
    return false;
}
