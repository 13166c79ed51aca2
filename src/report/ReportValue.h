#pragma once
#include "data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <variant>

// A value that report expressions work with. Numbers with decimals are exact (Money); whole
// numbers stay whole until they meet a decimal or a division.
class ReportValue {
public:
    enum class Type { Null, Bool, Integer, Decimal, Text, Date, DateTime };

    ReportValue() = default;
    ReportValue(bool v) : m_v(v) {}
    ReportValue(int v) : m_v(static_cast<qint64>(v)) {}
    ReportValue(qint64 v) : m_v(v) {}
    ReportValue(Money v) : m_v(v) {}
    ReportValue(const QString& v) : m_v(v) {}
    ReportValue(const char* v) : m_v(QString::fromUtf8(v)) {}
    ReportValue(QDate v) : m_v(v) {}
    ReportValue(const QDateTime& v) : m_v(v) {}

    // Converts what a data layer hands over: Money, integers, text, dates, booleans; a null or
    // invalid QVariant is Null; a floating-point value is rounded to four places.
    static ReportValue fromVariant(const QVariant& v);

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Decimal; }

    bool asBool() const { return std::get<bool>(m_v); }
    qint64 asInteger() const { return std::get<qint64>(m_v); }
    Money asDecimal() const { return std::get<Money>(m_v); }
    const QString& asText() const { return std::get<QString>(m_v); }
    QDate asDate() const { return std::get<QDate>(m_v); }
    const QDateTime& asDateTime() const { return std::get<QDateTime>(m_v); }

    // The number as Money: integers and decimals; Null is 0; text is read with "." as the
    // decimal separator. Anything else is a ReportError.
    Money toMoney() const;
    // True for Bool true, a non-zero number, and the text "True" in any letter case.
    bool toBool() const;
    // The text a report shows without a display format: whole numbers plainly, decimals with two
    // to four places in the locale's form, dates in the locale's short form (a timestamp at midnight
    // as a date), "True"/"False".
    QString toText() const;
    // A text that is equal for equal values, whatever their type (1 and 1.0000 give the same).
    QString keyText() const;

    // Comparison for expressions and groups: numbers by value, dates by date, otherwise text.
    static int compare(const ReportValue& a, const ReportValue& b);

    friend bool operator==(const ReportValue& a, const ReportValue& b) { return compare(a, b) == 0; }

private:
    std::variant<std::monostate, bool, qint64, Money, QString, QDate, QDateTime> m_v;
};
