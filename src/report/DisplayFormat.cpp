#include "DisplayFormat.h"

namespace {

struct NumberPattern {
    QString prefix, suffix;
    int minWhole = 1;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouped = false;
};

// Splits a number pattern into literal text and the digit specification; text in single or
// double quotes is always literal.
NumberPattern parsePattern(const QString& pattern)
{
    struct Ch { QChar c; bool literal; };
    QList<Ch> chars;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            for (qsizetype j = i + 1; j < stop; ++j)
                chars.append({pattern.at(j), true});
            i = stop;
            continue;
        }
        chars.append({c, false});
    }
    auto isSpec = [](const Ch& ch) { return !ch.literal && QStringLiteral("0#,.").contains(ch.c); };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (isSpec(chars[i])) {
            if (first < 0)
                first = i;
            if (chars[i].c != u',')
                last = i;
        }
    }
    NumberPattern p;
    if (first < 0) {
        for (const Ch& ch : chars)
            p.prefix += ch.c;
        return p;
    }
    p.minWhole = 0;
    bool inFraction = false;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const Ch& ch = chars[i];
        if (i < first) {
            p.prefix += ch.c;
        } else if (i > last) {
            p.suffix += ch.c;
        } else if (isSpec(ch)) {
            if (ch.c == u'.')
                inFraction = true;
            else if (ch.c == u',')
                p.grouped = p.grouped || !inFraction;
            else if (inFraction) {
                ++p.maxDecimals;
                if (ch.c == u'0')
                    p.minDecimals = p.maxDecimals;
            } else if (ch.c == u'0') {
                ++p.minWhole;
            }
        }
    }
    return p;
}

}

namespace DisplayFormat {

bool isNumberPattern(const QString& pattern)
{
    return pattern.contains(u'0') || pattern.contains(u'#');
}

QString formatNumber(Money value, const QString& pattern, const QLocale& locale)
{
    const NumberPattern p = parsePattern(pattern);
    const int shown = std::min(p.maxDecimals, Money::Places);
    QString digits = value.abs().toString(shown, locale, p.grouped);
    const QString point = locale.decimalPoint();
    qsizetype pointAt = shown > 0 ? digits.lastIndexOf(point) : -1;
    if (pointAt >= 0) {
        // Optional decimals ("#") are dropped when they are zero.
        qsizetype keep = digits.size();
        const qsizetype minEnd = pointAt + point.size() + std::min(p.minDecimals, shown);
        while (keep > minEnd && digits.at(keep - 1) == u'0')
            --keep;
        digits.truncate(keep);
        if (digits.size() == pointAt + point.size())
            digits.truncate(pointAt);
    }
    if (p.minDecimals > shown) {
        if (pointAt < 0 || digits.size() <= pointAt)
            digits += point;
        digits += QString(p.minDecimals - shown, u'0');
    }
    pointAt = digits.indexOf(point);
    qsizetype wholeLength = pointAt < 0 ? digits.size() : pointAt;
    if (p.minWhole == 0 && wholeLength == 1 && digits.at(0) == u'0' && pointAt > 0)
        digits.remove(0, 1);
    else if (wholeLength < p.minWhole)
        digits.prepend(QString(p.minWhole - wholeLength, u'0'));

    bool allZero = true;
    for (QChar c : digits)
        allZero = allZero && !(c.isDigit() && c != u'0');
    const QString sign = value.sign() < 0 && !allZero ? locale.negativeSign() : QString();
    return sign + p.prefix + digits + p.suffix;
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
        return isNumberPattern(pattern) ? formatNumber(value.toMoney(), pattern, locale) : value.toText();
    case ReportValue::Type::Text: {
        Money m;
        if (isNumberPattern(pattern) && Money::tryParse(value.asText(), m))
            return formatNumber(m, pattern, locale);
        return value.asText();
    }
    default:
        return value.toText();
    }
}

}
