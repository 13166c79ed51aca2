#include "shared/TKelmIntEdit.h"

TKelmIntEdit::TKelmIntEdit(QWidget* parent) : KelmEdit(parent) {}

int TKelmIntEdit::Value() const
{
    bool ok = false;
    const int value = text().toInt(&ok);
    return ok ? value : 0;
}

void TKelmIntEdit::setValue(int value)
{
    setText(QString::number(value));
}

bool TKelmIntEdit::acceptsChar(QChar c, const QString&, bool) const
{
    return isAsciiDigit(c) || c == u'-';
}
