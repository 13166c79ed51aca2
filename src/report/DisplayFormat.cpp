/*
 * Turns a report value into its display text according to its type. Dates and date-times use the
 * locale's pattern formatting, numbers and number-like text go through the shared number
 * formatter, and everything else shows its plain text.
 */
#include "DisplayFormat.h"

#include "data/DisplayFormat.h"

namespace DisplayFormat {

bool isNumberPattern(const QString& pattern)
{
    // Any "0" or "#" makes a number pattern, so "0.00" and "#,##0" qualify but "dd/MM/yyyy" does
    // not.
    return pattern.contains(u'0') || pattern.contains(u'#');
}

QString format(const ReportValue& value, const QString& pattern, const QLocale& locale)
{
    if (value.isNull())
        return {};
    if (pattern.isEmpty())
        return value.toText();
    switch (value.type()) {
    case ReportValue::Type::Date:
        return locale.toString(value.asDate(), pattern);
    case ReportValue::Type::DateTime:
        return locale.toString(value.asDateTime(), pattern);
    case ReportValue::Type::Integer:
    case ReportValue::Type::Decimal:
        // A number under a date pattern such as "dd/MM" falls back to its plain text.
        return isNumberPattern(pattern) ? ::formatNumber(value.toMoney(), pattern, locale) : value.toText();
    case ReportValue::Type::Text: {
        Money m;
        // Text such as "12.5" under "0.00" is parsed as money and formatted. Text that does not
        // parse is returned unchanged.
        if (isNumberPattern(pattern) && Money::tryParse(value.asText(), m))
            return ::formatNumber(m, pattern, locale);
        return value.asText();
    }
    default:
        return value.toText();
    }
}

}
