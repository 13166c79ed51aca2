/*
 * Keeps an int: reading goes through figure() under the integer range, and writing goes through
 * QString::number.
 */
#include "shared/TKelmIntEdit.h"

TKelmIntEdit::TKelmIntEdit(QWidget* parent) : KelmEdit(parent)
{
    setFigureRange(FigureRange::integer());
}

int TKelmIntEdit::Value() const
{
    return static_cast<int>(figure().toScaled(0));
}

void TKelmIntEdit::setValue(int value)
{
    setText(QString::number(value));
}

bool TKelmIntEdit::acceptsChar(QChar c, const QString&, bool) const
{
    // Where a minus stands is judged only on reading.
    return isAsciiDigit(c) || c == u'-';
}
