/*
 * Implements Money as a signed 64-bit count of ten-thousandths. Arithmetic is done in __int128 and
 * narrowed by checked(), which throws MoneyError when a result leaves qint64. Products, quotients,
 * rescaling and round() round through divideHalfEven, while text output rounds half away from zero
 * in splitDigits. parse, tryParse and fromDouble all read text through parseNumber, using either
 * the plain syntax ("-", "+", ".") or one built from a QLocale.
 */
#include "data/Money.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Plain repeated multiplication; 10^38 is the largest power used, and it fits in signed 128 bits.
constexpr __int128 pow10i(int n)
{
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// The largest power of ten that still fits comfortably in 128 bits.
constexpr int MaxPow10 = 38;

void checkPlaces(int places)
{
    // Any other value throws, which keeps pow10i(Places - places) between 1 and 10^Places for
    // every caller.
    if (places < 0 || places > Money::Places)
        throw MoneyError(QStringLiteral("A money value can be rounded to 0 to 4 decimals, not %1.").arg(places));
}

QString invalidText(const QString& text)
{
    return QStringLiteral("\"%1\" is not a valid number.").arg(text);
}

// Decimal digits with an optional sign, decimal separator and group separators, as parsed from text.
struct NumberSyntax {
    QStringList negativeSigns;
    QStringList positiveSigns;
    QString decimalPoint;
    QStringList groupSeparators;   // empty: no grouping accepted
};

// Parses text into a raw Money value; returns false on any syntax error or overflow.
bool parseNumber(const QString& input, const NumberSyntax& syntax, qint64& raw)
{
    const QString text = input.trimmed();
    qsizetype pos = 0;
    auto startsWithAny = [&](const QStringList& list) -> qsizetype {
        // Gives the length of the first non-empty entry found at pos, so the list's order decides
        // between overlapping signs; 0 means none matched.
        for (const QString& s : list)
            if (!s.isEmpty() && QStringView(text).mid(pos).startsWith(s))
                return s.size();
        return 0;
    };

    bool negative = false;
    // At most one sign, and only before the digits; a sign after them is left over as trailing
    // text and fails.
    if (qsizetype n = startsWithAny(syntax.negativeSigns)) {
        negative = true;
        pos += n;
    } else if (qsizetype p = startsWithAny(syntax.positiveSigns)) {
        pos += p;
    }

    __int128 whole = 0;
    int intDigits = 0;
    bool lastWasGroup = false;
    // 10^16 whole units is beyond qint64's largest raw value divided by 10^4, so stopping here
    // rejects overflow early without whole growing further; smaller overflows fail in the final
    // range check.
    const __int128 wholeLimit = pow10i(16);   // beyond any 64-bit ten-thousandths value
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c.isDigit() && c.unicode() < 128) {
            whole = whole * 10 + (c.unicode() - '0');
            if (whole > wholeLimit)
                return false;
            ++intDigits;
            ++pos;
            lastWasGroup = false;
            continue;
        }
        // A separator is taken only right after a digit and never twice in a row, so "1,,000"
        // fails; groups need not be three digits long.
        if (intDigits > 0 && !lastWasGroup) {
            if (qsizetype g = startsWithAny(syntax.groupSeparators)) {
                pos += g;
                lastWasGroup = true;
                continue;
            }
        }
        break;
    }
    // A separator with nothing after it, as in "1,000," or "1,.5", fails.
    if (lastWasGroup)
        return false;

    int fracDigits = 0;
    __int128 frac = 0;          // the first four decimals
    int roundDigit = 0;         // the fifth decimal
    bool sticky = false;        // any non-zero decimal after the fifth
    if (pos < text.size() && QStringView(text).mid(pos).startsWith(syntax.decimalPoint)) {
        pos += syntax.decimalPoint.size();
        while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
            const int d = text.at(pos).unicode() - '0';
            // Only four decimals are kept exactly; the fifth decides rounding, and any later
            // non-zero digit marks the remainder as above half.
            if (fracDigits < Money::Places)
                frac = frac * 10 + d;
            else if (fracDigits == Money::Places)
                roundDigit = d;
            else if (d != 0)
                sticky = true;
            ++fracDigits;
            ++pos;
        }
    }
    // Trailing characters fail, and so does text with no digit at all, such as "-" or ".".
    if (pos != text.size() || intDigits + fracDigits == 0)
        return false;

    // Fewer than four decimals are padded: "12.3" gives frac 3000 and value 123000.
    for (int i = fracDigits; i < Money::Places; ++i)
        frac *= 10;
    __int128 value = whole * Money::Unit + frac;
    // Half to even on the magnitude, before the sign: 0.00005 stays 0, 0.00015 becomes 0.0002, and
    // 0.000051 becomes 0.0001 because of the sticky digit.
    if (roundDigit > 5 || (roundDigit == 5 && (sticky || (value & 1))))
        ++value;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        return false;
    raw = static_cast<qint64>(value);
    return true;
}

NumberSyntax plainSyntax()
{
    return {{QStringLiteral("-")}, {QStringLiteral("+")}, QStringLiteral("."), {}};
}

NumberSyntax localeSyntax(const QLocale& locale)
{
    NumberSyntax s;
    // Both the locale's sign and the ASCII one are accepted, the locale's tried first.
    s.negativeSigns = {locale.negativeSign(), QStringLiteral("-")};
    s.positiveSigns = {locale.positiveSign(), QStringLiteral("+")};
    s.decimalPoint = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (!group.isEmpty() && group != s.decimalPoint) {
        s.groupSeparators << group;
        // Locales that group with a (narrow) no-break space are typed with an ordinary one.
        if (group == QString(QChar(0x00A0)) || group == QString(QChar(0x202F)))
            s.groupSeparators << QStringLiteral(" ");
    }
    return s;
}

// Splits |raw| rounded half away from zero to `decimals` into whole and decimal digits.
struct Digits {
    bool negative = false;
    QString whole;
    QString fraction;
};

Digits splitDigits(qint64 raw, int decimals)
{
    checkPlaces(decimals);
    __int128 v = raw;
    Digits d;
    d.negative = v < 0;
    if (d.negative)
        v = -v;
    // Adding half a unit before dividing rounds the magnitude half away from zero: raw 12345 with
    // 2 decimals gives (12345 + 50) / 100 = 123, split into "1" and "23".
    const __int128 unit = pow10i(Money::Places - decimals);
    v = (v + unit / 2) / unit;               // half away from zero, on the magnitude
    const __int128 scale = pow10i(decimals);
    const auto whole = static_cast<unsigned long long>(v / scale);
    const auto fraction = static_cast<unsigned long long>(v % scale);
    d.whole = QString::number(whole);
    if (decimals > 0)
        d.fraction = QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    if (whole == 0 && fraction == 0)
        d.negative = false;                  // no "-0.00"
    return d;
}

} // namespace

__int128 Money::divideHalfEven(__int128 n, __int128 d)
{
    if (d == 0)
        throw MoneyError(QStringLiteral("Division by zero."));
    // Division truncates toward zero, and the remainder takes n's sign. When twice its size is
    // above |d|, or equal to it with an odd quotient, the quotient moves one step away from zero:
    // 7/2 gives 4, 5/2 gives 2, -7/2 gives -4.
    __int128 q = n / d;
    const __int128 r = n % d;
    if (r == 0)
        return q;
    const __int128 twiceR = (r < 0 ? -r : r) * 2;
    const __int128 absD = d < 0 ? -d : d;
    const int direction = ((n < 0) != (d < 0)) ? -1 : 1;
    if (twiceR > absD || (twiceR == absD && (q & 1)))
        q += direction;
    return q;
}

qint64 Money::checked(__int128 value)
{
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        throw MoneyError(QStringLiteral("The number is too large."));
    return static_cast<qint64>(value);
}

Money Money::fromScaled(qint64 value, int scale)
{
    // A NUMERIC value 12345 at scale -2 (123.45) has a shift of 2 and becomes raw 1234500; at
    // scale -6 the shift is -2, so it is divided by 100 with half-even rounding.
    const int shift = scale + Places;   // > 0: multiply, < 0: divide
    if (value == 0)
        return Money();
    if (shift >= 0) {
        // Any non-zero value multiplied by more than 10^19 leaves qint64, so 10^38 is passed to
        // checked() to make it throw.
        if (shift > 19)
            return fromRaw(checked(pow10i(MaxPow10)));   // always too large
        return fromRaw(checked(static_cast<__int128>(value) * pow10i(shift)));
    }
    if (-shift > 19)
        return Money();   // |value| < 10^19 is below half of 10^20: rounds to 0
    return fromRaw(checked(divideHalfEven(value, pow10i(-shift))));
}

qint64 Money::toScaled(int scale) const
{
    // The reverse of fromScaled: at scale -2 the shift is -2, so raw 1234550 (123.455) divides by
    // 100 to 12346, the tie going to the even result.
    const int shift = -Places - scale;   // > 0: multiply, < 0: divide
    if (m_raw == 0)
        return 0;
    if (shift >= 0) {
        if (shift > 19)
            return checked(pow10i(MaxPow10));
        return checked(static_cast<__int128>(m_raw) * pow10i(shift));
    }
    if (-shift > 19)
        return 0;
    return checked(divideHalfEven(m_raw, pow10i(-shift)));
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw MoneyError(QStringLiteral("The number is not finite."));
    // The whole part of qint64's largest value divided by 10^4; magnitudes from there up are
    // refused before any text is built.
    if (std::fabs(value) >= 922337203685477.0)
        throw MoneyError(QStringLiteral("The number is too large."));
    // Anything this small rounds to zero; it also keeps the fixed text below short.
    if (std::fabs(value) < 1e-6)
        return Money();
    // The shortest decimal text that reads back as the same double: what the box showed.
    char buffer[128];
    // With no precision given, fixed to_chars writes the shortest digits that round-trip, so 0.1
    // becomes "0.1" and exactly raw 1000.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        throw MoneyError(QStringLiteral("The number cannot be converted."));
    qint64 raw = 0;
    // The text also passes through parseNumber's half-even rounding at the fifth decimal.
    if (!parseNumber(QString::fromLatin1(buffer, result.ptr - buffer), plainSyntax(), raw))
        throw MoneyError(QStringLiteral("The number is too large."));
    return fromRaw(raw);
}

Money Money::parse(const QString& text)
{
    Money m;
    if (!tryParse(text, m))
        throw MoneyError(invalidText(text));
    return m;
}

Money Money::parse(const QString& text, const QLocale& locale)
{
    Money m;
    if (!tryParse(text, locale, m))
        throw MoneyError(invalidText(text));
    return m;
}

bool Money::tryParse(const QString& text, Money& out)
{
    qint64 raw = 0;
    // out is written only when parsing succeeds; on failure it keeps its previous value.
    if (!parseNumber(text, plainSyntax(), raw))
        return false;
    out = fromRaw(raw);
    return true;
}

bool Money::tryParse(const QString& text, const QLocale& locale, Money& out)
{
    qint64 raw = 0;
    if (!parseNumber(text, localeSyntax(locale), raw))
        return false;
    out = fromRaw(raw);
    return true;
}

QString Money::toString(int decimals) const
{
    const Digits d = splitDigits(m_raw, decimals);
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += d.whole;
    if (decimals > 0)
        s += QLatin1Char('.') + d.fraction;
    return s;
}

QString Money::toString(int decimals, const QLocale& locale, bool groupSeparators) const
{
    const Digits d = splitDigits(m_raw, decimals);
    QString whole = d.whole;
    const QString group = locale.groupSeparator();
    if (groupSeparators && !group.isEmpty()) {
        // Separators are inserted from the right every three digits: "1234567" gets one at index
        // 4, then at 1, giving "1,234,567" in an English locale.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, group);
    }
    QString s = d.negative ? locale.negativeSign() : QString();
    s += whole;
    if (decimals > 0)
        s += locale.decimalPoint() + d.fraction;
    return s;
}

Money Money::round(int places) const
{
    checkPlaces(places);
    // Dividing half to even and multiplying back keeps Places decimals: raw 1250 (0.125) at 2
    // places gives 12 hundredths, 0.12, since 12 is even, while 1350 gives 0.14.
    const __int128 unit = pow10i(Places - places);
    return fromRaw(checked(divideHalfEven(m_raw, unit) * unit));
}

Money Money::roundHalfUp(int places) const
{
    checkPlaces(places);
    const __int128 unit = pow10i(Places - places);
    // C++ division truncates toward zero: exactly "cut off the rest".
    return fromRaw(checked((static_cast<__int128>(m_raw) + unit / 2) / unit * unit));
}

Money Money::abs() const
{
    // Negation goes through checked, so the smallest raw value throws MoneyError instead of
    // wrapping.
    return m_raw < 0 ? -*this : *this;
}

Money Money::operator-() const
{
    return fromRaw(checked(-static_cast<__int128>(m_raw)));
}

Money Money::operator+(Money other) const
{
    // The sum is formed in 128 bits, so checked catches overflow instead of letting it wrap.
    return fromRaw(checked(static_cast<__int128>(m_raw) + other.m_raw));
}

Money Money::operator-(Money other) const
{
    return fromRaw(checked(static_cast<__int128>(m_raw) - other.m_raw));
}

Money Money::operator*(Money other) const
{
    // Both raws carry a factor of 10^4, so the product is divided by Unit once: 1.5 × 2.25 is
    // 15000 × 22500 = 337500000, / 10000 = 33750, which is 3.375.
    return fromRaw(checked(divideHalfEven(static_cast<__int128>(m_raw) * other.m_raw, Unit)));
}

Money Money::operator/(Money other) const
{
    return mulDiv(*this, Money(1), other);
}

Money Money::mulDiv(Money value, Money numerator, Money denominator)
{
    if (denominator.m_raw == 0)
        throw MoneyError(QStringLiteral("Division by zero."));
    // value × numerator is formed in 128 bits, so the intermediate may exceed qint64. The scales
    // of numerator and denominator cancel, which leaves a raw result, and only that final quotient
    // is checked.
    return fromRaw(checked(divideHalfEven(static_cast<__int128>(value.m_raw) * numerator.m_raw, denominator.m_raw)));
}
