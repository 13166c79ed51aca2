/*
 * Accepts typed characters by the shared decimal rule, always allowing a minus sign.
 */
#include "shared/TKelmDigitEdit.h"

TKelmDigitEdit::TKelmDigitEdit(QWidget* parent) : KelmEdit(parent) {}

bool TKelmDigitEdit::acceptsChar(QChar c, const QString& text, bool wholeSelected) const
{
    return decimalCharAllowed(c, text, wholeSelected, true);
}
