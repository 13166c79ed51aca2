/*
 * Rewrites edit-box input into capitals inside validate, so every input is accepted.
 */
#include "platform/UpperCaseInput.h"

QValidator::State UpperCaseInput::validate(QString& input, int&) const
{
    input = upperCase(input);
    return Acceptable;
}

QString UpperCaseInput::upperCase(const QString& text)
{
    // Works on code points rather than UTF-16 units, so a surrogate pair is upper-cased as one
    // character.
    QList<uint> characters = text.toUcs4();
    for (uint& c : characters)
        c = QChar::toUpper(char32_t(c));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
}
