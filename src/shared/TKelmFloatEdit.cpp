/*
 * Reads and writes a double in the C locale, whatever the user's locale, while typed characters
 * pass the shared decimal rule under AllowNegative.
 */
#include "shared/TKelmFloatEdit.h"

#include "platform/InputError.h"

#include <QLocale>
#include <cmath>

TKelmFloatEdit::TKelmFloatEdit(QWidget* parent) : KelmEdit(parent) {}

double TKelmFloatEdit::Value() const
{
    // Only a text that is no number is refused; other range verdicts still read, and a blank text
    // reads 0.
    const FigureRange::Reading read = figureRange().read(text());
    if (read.verdict == FigureRange::Verdict::NotANumber)
        throw InputError(const_cast<TKelmFloatEdit*>(this), figureRange().refusal(figureName(), read, text()));
    return text().trimmed().isEmpty() ? 0.0 : QLocale::c().toDouble(text().trimmed());
}

void TKelmFloatEdit::setValue(double value)
{
    // Infinity and NaN are written as 0.
    setText(std::isfinite(value) ? QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest)
                                 : QStringLiteral("0"));
}

bool TKelmFloatEdit::acceptsChar(QChar c, const QString& text, bool wholeSelected) const
{
    return decimalCharAllowed(c, text, wholeSelected, m_allowNegative);
}
