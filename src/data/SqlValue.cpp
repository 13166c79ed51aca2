/*
 * Converts values between Qt variants and the typed columns of the Firebird/InterBase client API.
 * normalizeValue picks a FieldType from a column descriptor and sends the value to a text, numeric
 * or temporal helper. Each helper either returns the variant the column stores or throws a DbError
 * that starts with `what`. Numbers pass through toNumber as an exact whole integer or a Money
 * value, are scaled to the column's scale and are checked against the column's integer width. The
 * variantTo* functions read values back for programs, and fieldTypeOf and columnForType map
 * between column descriptors and FieldType.
 */
#include "data/SqlValue.h"

#include "data/DbError.h"
#include "data/Money.h"

#include <QDateTime>
#include <QLocale>
#include <ibase.h>
#include <limits>

namespace {

// Capitalises only the first letter of `what`. With what "amount" and the problem "the number is
// too large for its column.", the message is "Amount: the number is too large for its column.".
DbError valueError(const QString& what, const QString& problem)
{
    QString text = what;
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return DbError(QStringLiteral("%1: %2").arg(text, problem));
}

bool isMoney(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}

// Every built-in integer type counts, the char types included; Bool is not here, and callers test
// it apart.
bool isIntegral(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

// Text typed by a user or a program as a number: a whole number in the full 64-bit range, else a
// decimal with "." or the locale's separators.
bool parseNumberText(const QString& text, bool& whole, qint64& integer, Money& money)
{
    bool ok = false;
    integer = text.toLongLong(&ok);
    whole = ok;
    if (ok)
        return true;
    return Money::tryParse(text, money) || Money::tryParse(text, QLocale(), money);
}

// An exact number as either a whole 64-bit integer or a Money value.
struct Number {
    bool whole = true;
    qint64 integer = 0;
    Money money;
};

// Money and floating values give a non-whole Number; integers, Bool (0 or 1) and whole numeric
// text give a whole one. A double that Money cannot hold, text that is no number, and a type with
// no text form each raise an error naming `what`.
Number toNumber(const QVariant& v, const QString& what)
{
    Number n;
    if (isMoney(v)) {
        n.whole = false;
        n.money = v.value<Money>();
    } else if (isIntegral(v)) {
        // ULongLong is the only integral type that can exceed qint64, so a value that large is
        // refused before toLongLong reads it.
        if (v.metaType().id() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw valueError(what, QStringLiteral("%1 is too large.").arg(v.toULongLong()));
        n.integer = v.toLongLong();
    } else if (v.metaType().id() == QMetaType::Bool) {
        n.integer = v.toBool() ? 1 : 0;
    } else if (isFloating(v)) {
        n.whole = false;
        try {
            n.money = Money::fromDouble(v.toDouble());
        } catch (const MoneyError& e) {
            throw valueError(what, e.message());
        }
    } else if (v.canConvert<QString>()) {
        // Trimming lets text such as " 12 " parse as a whole number.
        const QString text = v.toString().trimmed();
        if (!parseNumberText(text, n.whole, n.integer, n.money))
            throw valueError(what, QStringLiteral("\"%1\" is not a valid number.").arg(text));
    } else {
        throw valueError(what, QStringLiteral("a %1 value cannot be stored in a number.").arg(QString::fromLatin1(v.typeName())));
    }
    return n;
}

// A whole number as a column at `scale` stores it (value x 10^-scale), rounded half-even.
qint64 scaleWhole(qint64 value, int scale)
{
    __int128 factor = 1;
    for (int i = 0; i < (scale < 0 ? -scale : scale); ++i)
        factor *= 10;
    return Money::checked(scale <= 0 ? value * factor : Money::divideHalfEven(value, factor));
}

// The stored integer is computed first, so the range check acts on what the column holds. For
// example, 123.45 in a scale -2 SQL_LONG column stores 12345 and passes, while 30000000.00 stores
// 3000000000, which is above the 32-bit maximum, and is refused.
QVariant normalizeNumeric(const SqlColumn& c, const QVariant& v, const QString& what)
{
    const Number n = toNumber(v, what);
    qint64 scaled = 0;   // the value as the column stores it
    try {
        if (n.whole) {
            scaled = scaleWhole(n.integer, c.scale);
        } else {
            scaled = n.money.toScaled(c.scale);
        }
    } catch (const MoneyError&) {
        throw valueError(what, QStringLiteral("the number is too large for its column."));
    }
    // The default range is the one for SQL_INT64; SQL_SHORT and SQL_LONG narrow it to 16 and 32
    // bits.
    qint64 low = std::numeric_limits<qint64>::min(), high = std::numeric_limits<qint64>::max();
    if (c.type == SQL_SHORT) {
        low = std::numeric_limits<qint16>::min();
        high = std::numeric_limits<qint16>::max();
    } else if (c.type == SQL_LONG) {
        low = std::numeric_limits<qint32>::min();
        high = std::numeric_limits<qint32>::max();
    }
    if (scaled < low || scaled > high)
        throw valueError(what, QStringLiteral("the number is too large for its column."));
    // A column with a negative scale gives back a Money value rebuilt from the scaled integer, not
    // the integer itself.
    if (c.scale < 0) {
        try {
            return QVariant::fromValue(Money::fromScaled(scaled, c.scale));
        } catch (const MoneyError& e) {
            throw valueError(what, e.message());
        }
    }
    if (c.type == SQL_INT64)
        return QVariant::fromValue<qlonglong>(scaled);
    // SQL_SHORT and SQL_LONG values have already passed their range check, so the cast to int
    // keeps them whole.
    return QVariant::fromValue<int>(static_cast<int>(scaled));
}

QVariant normalizeText(const SqlColumn& c, const QVariant& v, const QString& what)
{
    // Byte columns take a QByteArray as it is and other values as UTF-8, and they limit only the
    // byte count against c.length.
    if (c.charsetId() == 1) {   // OCTETS: bytes
        const QByteArray bytes = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        if (bytes.size() > c.length)
            throw valueError(what, QStringLiteral("the value is longer than its column (at most %1 bytes).").arg(c.length));
        return bytes;
    }
    // Money and QDate get explicit text forms; every other value uses QVariant's own conversion to
    // text.
    QString text;
    if (isMoney(v))
        text = v.value<Money>().toString();
    else if (v.metaType().id() == QMetaType::QDate)
        text = v.toDate().toString(Qt::ISODate);
    else
        text = v.toString();
    // Both limits apply: the character count against charLength and the UTF-8 size against the
    // byte length.
    const int max = c.charLength();
    if (characterCount(text) > max || text.toUtf8().size() > c.length)
        throw valueError(what, QStringLiteral("the text is longer than its column (at most %1 characters).").arg(max));
    return text;
}

// ISO form is tried first, then the locale's short format; when neither matches, the result is an
// invalid QDate.
QDate parseDate(const QString& text)
{
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        d = QLocale().toDate(text, QLocale::ShortFormat);
    return d;
}

// Each form is tried only after the ones before it fail: ISO with "T", then ISO with a space
// between date and time, then the locale's short format, and last a date alone, read as midnight.
QDateTime parseDateTime(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!dt.isValid()) {
        const QDate d = parseDate(text);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// A value of the matching Qt type is taken as it is, a QDateTime gives its date or time part, a
// QDate gives a timestamp at midnight, and text is trimmed and parsed. Any other type, or text
// that parses to nothing valid, raises the error. Time text is read only in ISO form.
QVariant normalizeTemporal(FieldType type, const QVariant& v, const QString& what)
{
    const int id = v.metaType().id();
    QVariant result;
    if (type == FieldType::Date) {
        QDate d = id == QMetaType::QDateTime ? v.toDateTime().date() : id == QMetaType::QDate ? v.toDate() : QDate();
        if (id == QMetaType::QString)
            d = parseDate(v.toString().trimmed());
        if (d.isValid())
            result = d;
    } else if (type == FieldType::Time) {
        QTime t = id == QMetaType::QDateTime ? v.toDateTime().time() : id == QMetaType::QTime ? v.toTime() : QTime();
        if (id == QMetaType::QString)
            t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (t.isValid())
            result = t;
    } else {
        QDateTime dt = id == QMetaType::QDateTime ? v.toDateTime()
                     : id == QMetaType::QDate     ? QDateTime(v.toDate(), QTime(0, 0))
                                                  : QDateTime();
        if (id == QMetaType::QString)
            dt = parseDateTime(v.toString().trimmed());
        if (dt.isValid())
            result = dt;
    }
    if (!result.isValid())
        throw valueError(what, QStringLiteral("\"%1\" is not a valid date or time.").arg(v.toString()));
    return result;
}

} // namespace

bool SqlColumn::isText() const
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool SqlColumn::isNumeric() const
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// The byte length is divided by the most bytes one character takes in the charset, so a UTF8
// column of 40 bytes holds 10 characters.
int SqlColumn::charLength() const
{
    switch (charsetId()) {
    case 3: return length / 3;   // UNICODE_FSS
    case 4: return length / 4;   // UTF8
    default: return length;
    }
}

// Counts code points rather than UTF-16 units: a surrogate pair counts once because its low half
// is skipped.
int characterCount(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++n;
    return n;
}

// Cuts just before the (n+1)th code point, so a surrogate pair is never split. Text of n
// characters or fewer comes back whole, and n of 0 gives empty text.
QString leftCharacters(const QString& text, int n)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate())
            continue;
        if (count == n)
            return text.left(i);
        ++count;
    }
    return text;
}

// Text in charset 1 is bytes (Blob), and integer columns with a negative scale are exact decimals
// (Money). Blob sub-type 1 is Memo and any other sub-type is Blob. Types not listed are Unknown,
// which normalizeValue refuses.
FieldType fieldTypeOf(const SqlColumn& c)
{
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return c.charsetId() == 1 ? FieldType::Blob : FieldType::String;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return c.scale < 0 ? FieldType::Money : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Double;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_BLOB: return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

// A String size counts characters: it defaults to 255 and is bounded to 1..8191, and the length
// gives four bytes to each character, so size 100 gives length 400. Unknown returns the default
// descriptor.
SqlColumn columnForType(FieldType type, int size)
{
    SqlColumn c;
    switch (type) {
    case FieldType::String:
        c.type = SQL_VARYING;
        c.subType = 4;
        c.length = static_cast<short>(qBound(1, size > 0 ? size : 255, 8191) * 4);
        break;
    case FieldType::Integer: c.type = SQL_INT64; c.length = 8; break;
    case FieldType::Money: c.type = SQL_INT64; c.scale = -4; c.length = 8; break;
    case FieldType::Double: c.type = SQL_DOUBLE; c.length = 8; break;
    case FieldType::Date: c.type = SQL_TYPE_DATE; c.length = 4; break;
    case FieldType::Time: c.type = SQL_TYPE_TIME; c.length = 4; break;
    case FieldType::DateTime: c.type = SQL_TIMESTAMP; c.length = 8; break;
    case FieldType::Memo: c.type = SQL_BLOB; c.subType = 1; c.length = 8; break;
    case FieldType::Blob: c.type = SQL_BLOB; c.length = 8; break;
    case FieldType::Boolean: c.type = SQL_BOOLEAN; c.length = 1; break;
    case FieldType::Unknown: break;
    }
    return c;
}

// An invalid variant is null and stays null. For columns that are not text, blank text is also
// null, so an empty entry in a number or date column stores null rather than raising an error.
QVariant normalizeValue(const SqlColumn& column, const QVariant& value, const QString& what)
{
    if (!value.isValid())
        return {};
    const FieldType type = fieldTypeOf(column);
    const bool textual = type == FieldType::String || type == FieldType::Memo || type == FieldType::Blob;
    if (!textual && value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case FieldType::String:
        return normalizeText(column, value, what);
    case FieldType::Integer:
    case FieldType::Money:
        return normalizeNumeric(column, value, what);
    // Floating, Money and integer values convert directly; text is read with "." first and then
    // with the locale's separators.
    case FieldType::Double:
        if (isFloating(value))
            return value.toDouble();
        if (isMoney(value))
            return value.value<Money>().toDouble();
        if (isIntegral(value))
            return static_cast<double>(value.toLongLong());
        {
            bool ok = false;
            const QString text = value.toString().trimmed();
            double d = text.toDouble(&ok);
            if (!ok)
                d = QLocale().toDouble(text, &ok);
            if (!ok)
                throw valueError(what, QStringLiteral("\"%1\" is not a valid number.").arg(text));
            return d;
        }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return normalizeTemporal(type, value, what);
    // Memo and Blob values are converted without any length check.
    case FieldType::Memo:
        return isMoney(value) ? value.value<Money>().toString() : value.toString();
    case FieldType::Blob:
        return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    case FieldType::Boolean:
        // Text is compared after trimming and lower-casing, so " TRUE " and "1" both give true.
        if (value.metaType().id() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("1"))
                return true;
            if (t == QLatin1String("false") || t == QLatin1String("0"))
                return false;
            throw valueError(what, QStringLiteral("\"%1\" is not True or False.").arg(value.toString()));
        }
        // Other types use toBool; a Money value is true when it is not zero.
        return isMoney(value) ? !value.value<Money>().isZero() : value.toBool();
    case FieldType::Unknown:
        break;
    }
    throw valueError(what, QStringLiteral("the column's type is not supported."));
}

// Null reads as 0, and integers and Bool pass straight through. Any other value goes through
// toNumber, and a decimal becomes its scale-0 integer by Money::toScaled.
qint64 variantToInteger(const QVariant& value, const QString& what)
{
    if (!value.isValid())
        return 0;
    if (isIntegral(value) || value.metaType().id() == QMetaType::Bool)
        return value.toLongLong();
    const Number n = toNumber(value, what);
    return n.whole ? n.integer : n.money.toScaled(0);
}

// Null reads as a default Money. A whole number that Money cannot hold raises an error naming
// `what`.
Money variantToMoney(const QVariant& value, const QString& what)
{
    if (!value.isValid())
        return Money();
    if (isMoney(value))
        return value.value<Money>();
    const Number n = toNumber(value, what);
    if (!n.whole)
        return n.money;
    try {
        return Money::fromInt(n.integer);
    } catch (const MoneyError& e) {
        throw valueError(what, e.message());
    }
}

// Null reads as 0.0; Money, floating and integer values convert directly, and text goes through
// toNumber.
double variantToDouble(const QVariant& value, const QString& what)
{
    if (!value.isValid())
        return 0.0;
    if (isMoney(value))
        return value.value<Money>().toDouble();
    if (isFloating(value) || isIntegral(value))
        return value.toDouble();
    const Number n = toNumber(value, what);
    return n.whole ? static_cast<double>(n.integer) : n.money.toDouble();
}

// Null gives empty text. Dates use ISO form, timestamps use "yyyy-MM-dd hh:mm:ss" without
// milliseconds, and bytes are decoded as UTF-8.
QString variantToString(const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (isMoney(value))
        return value.value<Money>().toString();
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}
