#pragma once
#include "platform/Errors.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>

// A failed conversion or an overflow of a Money value. Never silently 0.
class MoneyError : public AppError {
public:
    using AppError::AppError;
};

// Fixed-point decimal for money, prices, quantities and times: a 64-bit integer counting
// ten-thousandths. Arithmetic runs through a 128-bit intermediate and rounds to four places,
// halves to the even neighbour; any result outside the 64-bit range is a MoneyError.
class Money {
public:
    static constexpr int Places = 4;
    static constexpr qint64 Unit = 10000;   // raw value of 1

    constexpr Money() = default;
    // Whole numbers: Money(5) is 5.0000.
    Money(int whole) : m_raw(checked(static_cast<__int128>(whole) * Unit)) {}
    static Money fromInt(qint64 whole) { return fromRaw(checked(static_cast<__int128>(whole) * Unit)); }
    static constexpr Money fromRaw(qint64 raw) { Money m; m.m_raw = raw; return m; }
    constexpr qint64 raw() const { return m_raw; }

    // A value stored as value x 10^scale, scale as the client library reports it (-2 for
    // NUMERIC(9,2), -8 for a product of two 4-place values). Exact, rounded half-even to 4 places.
    static Money fromScaled(qint64 value, int scale);
    // The value as an integer at value x 10^scale (e.g. -2 for a 2-place column), rounded half-even.
    qint64 toScaled(int scale) const;

    // A double from a floating edit box, rounded half-even to 4 places on the shortest decimal
    // text that reads back as the same double (what the box showed). NaN, infinity and overflow
    // are errors.
    static Money fromDouble(double value);
    // For display widgets that work in doubles only; never for arithmetic.
    double toDouble() const { return static_cast<double>(m_raw) / Unit; }

    // Parsing. Leading/trailing blanks are ignored; an optional sign; digits with at most one
    // decimal separator; more than 4 decimals are rounded half-even. Empty or malformed text is
    // an error. parse() takes "." only; the locale form also accepts the locale's group
    // separators between digits.
    static Money parse(const QString& text);
    static Money parse(const QString& text, const QLocale& locale);
    static bool tryParse(const QString& text, Money& out);
    static bool tryParse(const QString& text, const QLocale& locale, Money& out);

    // Text with "." and exactly `decimals` decimals (0..4), no group separators. A value with more
    // decimals than shown is rounded half away from zero, as printed figures are.
    QString toString(int decimals = Places) const;
    // The same in the locale's form; groupSeparators adds the locale's thousands separators.
    QString toString(int decimals, const QLocale& locale, bool groupSeparators = true) const;

    // Rounded to `places` (0..4) decimals, halves to even.
    Money round(int places) const;
    // Adds half a unit of the last kept decimal and cuts off the rest toward zero (the rounding
    // that some dialogs do themselves).
    Money roundHalfUp(int places) const;

    Money abs() const;
    int sign() const { return (m_raw > 0) - (m_raw < 0); }
    bool isZero() const { return m_raw == 0; }

    Money operator-() const;
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator*(Money other) const;
    Money operator/(Money other) const;   // division by zero is a MoneyError
    // value x numerator / denominator with one half-even rounding to four places, as the database's
    // MONEY_MULDIV has it (percentages, shares, quantities rescaled); a zero denominator or a result
    // beyond money's range is a MoneyError.
    static Money mulDiv(Money value, Money numerator, Money denominator);
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    Money& operator*=(Money other) { return *this = *this * other; }
    Money& operator/=(Money other) { return *this = *this / other; }

    friend constexpr bool operator==(Money a, Money b) = default;
    friend constexpr std::strong_ordering operator<=>(Money a, Money b) { return a.m_raw <=> b.m_raw; }

    // Integer division of n by d (d > 0 or < 0), the quotient rounded half to even.
    static __int128 divideHalfEven(__int128 n, __int128 d);
    static qint64 checked(__int128 value);

private:
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
