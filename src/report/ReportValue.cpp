/*
 * Builds ReportValues from QVariants handed over by the data layer and converts them to Money,
 * booleans, display text and grouping keys. compare orders values of mixed types in steps: null
 * and numeric pairs by value as Money, date pairs by moment, a number against numeric text by
 * value, and everything else by display text. Conversions that have no meaning throw ReportError
 * rather than guess.
 */
#include "ReportValue.h"

#include "ReportError.h"
#include "data/DisplayFormat.h"

#include <QLocale>

ReportValue ReportValue::fromVariant(const QVariant& v)
{
    // A null QVariant of any type becomes Null, so an empty database field never reaches the typed
    // cases.
    if (!v.isValid() || v.isNull())
        return {};
    // Money is a registered custom type, so it is matched by its metatype before the switch over
    // fixed type ids.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Unsigned values above the largest qint64 (2^63 - 1) cannot be held and throw; 2^63 - 1
        // itself still fits.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw ReportError(QStringLiteral("The number %1 is too large for a report").arg(u));
        return static_cast<qint64>(u);
    }
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        // Bytes are read as UTF-8 text.
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::Float:
    case QMetaType::Double:
        // A floating-point column is shown as what it holds, to four places; never money.
        return Money::fromDouble(v.toDouble());
    default:
        // Any other type that Qt can turn into a string is shown as that text.
        if (v.canConvert<QString>())
            return v.toString();
        throw ReportError(QStringLiteral("A report cannot show a value of type %1").arg(QString::fromUtf8(v.typeName())));
    }
}

Money ReportValue::toMoney() const
{
    switch (type()) {
    case Type::Null:
        // Null counts as zero.
        return Money();
    case Type::Integer:
        return Money::fromInt(asInteger());
    case Type::Decimal:
        return asDecimal();
    case Type::Bool:
        return Money(asBool() ? 1 : 0);
    case Type::Text: {
        // Text that is empty or only whitespace is zero rather than an error.
        if (asText().trimmed().isEmpty())
            return Money();
        Money m;
        if (Money::tryParse(asText(), m))
            return m;
        throw ReportError(QStringLiteral("The text \"%1\" is not a number").arg(asText()));
    }
    default:
        // Reached for Date and DateTime.
        throw ReportError(QStringLiteral("A date is not a number"));
    }
}

bool ReportValue::toBool() const
{
    switch (type()) {
    case Type::Bool:
        return asBool();
    case Type::Integer:
        return asInteger() != 0;
    case Type::Decimal:
        return !asDecimal().isZero();
    case Type::Text:
        // Only the word "true" in any case counts; texts such as "1" or "yes" are false.
        return asText().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    default:
        // Null, Date and DateTime are false.
        return false;
    }
}

QString ReportValue::toText() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Bool:
        return asBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
        return QString::number(asInteger());
    case Type::Decimal:
        // At least two and at most four decimals: 2.5 shows as "2.50", 1.125 as "1.125".
        return formatNumber(asDecimal(), QStringLiteral("0.00##"), QLocale());
    case Type::Text:
        return asText();
    case Type::Date:
        return QLocale().toString(asDate(), QLocale::ShortFormat);
    case Type::DateTime:
        // A timestamp at midnight is a date kept in a timestamp column: it shows as a date.
        if (asDateTime().time() == QTime(0, 0))
            return QLocale().toString(asDateTime().date(), QLocale::ShortFormat);
        return QLocale().toString(asDateTime(), QLocale::ShortFormat);
    }
    return {};
}

// Every number type goes through toMoney's raw value, so integer 1, Money 1.0000 and Bool true all
// give the same key. The prefixes keep types apart: the text "1" never matches the number 1. A
// date and a midnight timestamp of the same day get different keys.
QString ReportValue::keyText() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("z:");
    case Type::Bool:
    case Type::Integer:
    case Type::Decimal:
        return QStringLiteral("n:") + QString::number(toMoney().raw());
    case Type::Text:
        return QStringLiteral("t:") + asText();
    case Type::Date:
        return QStringLiteral("d:") + asDate().toString(Qt::ISODate);
    case Type::DateTime:
        return QStringLiteral("d:") + asDateTime().toString(Qt::ISODateWithMs);
    }
    return {};
}

namespace {
// Booleans count as numbers when comparing.
bool numeric(const ReportValue& v)
{
    return v.isNumber() || v.type() == ReportValue::Type::Bool;
}
bool dated(const ReportValue& v)
{
    return v.type() == ReportValue::Type::Date || v.type() == ReportValue::Type::DateTime;
}
QDateTime asMoment(const ReportValue& v)
{
    // A date stands for the start of its day, so it equals a timestamp at that midnight.
    return v.type() == ReportValue::Type::Date ? v.asDate().startOfDay() : v.asDateTime();
}
// Three-way result built from operator< alone.
template <typename T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
}

int ReportValue::compare(const ReportValue& a, const ReportValue& b)
{
    if (a.isNull() && b.isNull())
        return 0;
    // Null beside a number compares as 0: Null against -3 gives 1, Null against 4 gives -1.
    if ((numeric(a) || a.isNull()) && (numeric(b) || b.isNull()))
        return order(a.toMoney(), b.toMoney());
    if (dated(a) && dated(b))
        return order(asMoment(a), asMoment(b));
    // Null against a date sorts first.
    if (dated(a) || dated(b)) {
        if (a.isNull())
            return -1;
        if (b.isNull())
            return 1;
    }
    // A number against text compares by value when the text is a number, else as text.
    if (numeric(a) != numeric(b)) {
        Money m;
        const ReportValue& text = numeric(a) ? b : a;
        // 5 against "10" compares by value and gives -1; as text, "5" would come after "10".
        if (text.type() == Type::Text && Money::tryParse(text.asText(), m))
            return order(a.toMoney(), b.toMoney());
    }
    // The last resort compares display texts by QString's case-sensitive order; Null shows as
    // empty text and so comes before any non-empty text.
    const int c = a.toText().compare(b.toText());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
