#include "shared/TKelmFloatEdit.h"

#include <QLocale>
#include <cmath>

TKelmFloatEdit::TKelmFloatEdit(QWidget* parent) : KelmEdit(parent) {}

double TKelmFloatEdit::Value() const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text(), &ok);
    return ok ? value : 0.0;
}

void TKelmFloatEdit::setValue(double value)
{
    setText(std::isfinite(value) ? QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest)
                                 : QStringLiteral("0"));
}

bool TKelmFloatEdit::acceptsChar(QChar c, const QString& text, bool wholeSelected) const
{
    return decimalCharAllowed(c, text, wholeSelected, m_allowNegative);
}
