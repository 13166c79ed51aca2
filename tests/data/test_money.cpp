/*
 * Tests Money, a fixed-point value held as a 64-bit count of ten-thousandths: "12" parses to raw
 * 120000. Data tables cover plain and locale parsing, rejected text, fixed-place and locale
 * formatting, arithmetic, combined multiply-divide, overflow, scaled-integer and double
 * conversion, rounding, comparison and display formats. Parsing, arithmetic, scaling and round()
 * round half to even at four places. toString, roundHalfUp and formatNumber round half away from
 * zero instead. Every result outside the 64-bit range must throw MoneyError.
 */
#include "data/DisplayFormat.h"
#include "data/Money.h"

#include <QtTest>
#include <limits>

namespace {
// As Money, Max is 922337203685477.5807 and Min is -922337203685477.5808.
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();
Money raw(qint64 r) { return Money::fromRaw(r); }
}

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void parseRejects_data();
    void parseRejects();
    void parseLocale_data();
    void parseLocale();
    void format_data();
    void format();
    void formatLocale();
    void arithmetic_data();
    void arithmetic();
    void mulDiv_data();
    void mulDiv();
    void overflow_data();
    void overflow();
    void fromScaled_data();
    void fromScaled();
    void toScaled_data();
    void toScaled();
    void fromDouble_data();
    void fromDouble();
    void fromDoubleRejects_data();
    void fromDoubleRejects();
    void rounding_data();
    void rounding();
    void comparisons();
    void displayFormats_data();
    void displayFormats();
};

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("integer") << "12" << qint64(120000);
    QTest::newRow("decimals") << "12.3456" << qint64(123456);
    QTest::newRow("blanks and plus") << "  +1.5 " << qint64(15000);
    QTest::newRow("negative") << "-0.0001" << qint64(-1);
    QTest::newRow("leading point") << ".25" << qint64(2500);
    QTest::newRow("trailing point") << "7." << qint64(70000);
    // 0.00005 is exactly half a unit: half to even gives 0. 0.00015 is 1.5 units and goes to 2.
    QTest::newRow("half to even down") << "0.00005" << qint64(0);
    QTest::newRow("half to even up") << "0.00015" << qint64(2);
    QTest::newRow("above half") << "0.000051" << qint64(1);
    // Any non-zero digit after the 5 makes it more than half, so it rounds up to 1.
    QTest::newRow("half, later digit") << "0.0000500001" << qint64(1);
    // -20002.5 goes to the even -20002, and -20003.5 to -20004.
    QTest::newRow("negative half even") << "-2.00025" << qint64(-20002);
    QTest::newRow("negative half odd") << "-2.00035" << qint64(-20004);
    QTest::newRow("maximum") << "922337203685477.5807" << Max;
    QTest::newRow("minimum") << "-922337203685477.5808" << Min;
    // The fifth decimal rounds 5806.9 up to 5807, which still fits.
    QTest::newRow("many decimals round to max") << "922337203685477.58069" << Max;
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(qint64, raw);
    QCOMPARE(Money::parse(text).raw(), raw);
}

void TestMoney::parseRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing garbage") << "12x";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("sign only") << "-";
    QTest::newRow("point only") << ".";
    // Without a locale only the plain form is read, so a group separator is refused.
    QTest::newRow("comma in plain form") << "1,000";
    QTest::newRow("above maximum") << "922337203685477.5808";
    QTest::newRow("below minimum") << "-922337203685477.5809";
    // Rounding gives .5808, one unit past the maximum, so the text is refused even though it
    // starts below it.
    QTest::newRow("rounds above maximum") << "922337203685477.58075";
    QTest::newRow("huge") << "100000000000000000000000";
    QTest::newRow("exponent") << "1e5";
    // Only ASCII digits count; other scripts' digits are refused.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662");
}

void TestMoney::parseRejects()
{
    QFETCH(QString, text);
    // A failed tryParse must leave the target untouched (still raw 42), while parse must throw for
    // the same text.
    Money m = Money::fromRaw(42);
    QVERIFY(!Money::tryParse(text, m));
    QCOMPARE(m.raw(), qint64(42));
    QVERIFY_THROWS_EXCEPTION(MoneyError, Money::parse(text));
}

void TestMoney::parseLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");
    // 1,234,567.89 is 12345678900 ten-thousandths. Group separators must sit between digits, one
    // at a time.
    QTest::newRow("en grouped") << "en_GB" << "1,234,567.89" << true << qint64(12345678900);
    QTest::newRow("en plain") << "en_GB" << "-3.5" << true << qint64(-35000);
    QTest::newRow("en double group") << "en_GB" << "1,,234" << false << qint64(0);
    QTest::newRow("en trailing group") << "en_GB" << "1234," << false << qint64(0);
    QTest::newRow("en leading group") << "en_GB" << ",123" << false << qint64(0);
    // In de_DE the point groups and the comma is the decimal mark. In 1,2,3 two decimal commas
    // make the text fail.
    QTest::newRow("de decimal comma") << "de_DE" << "1.234,5" << true << qint64(12345000);
    QTest::newRow("de point is a group") << "de_DE" << "1,2,3" << false << qint64(0);
    // A plain space is accepted as the group separator.
    QTest::newRow("fr space group") << "fr_FR" << "1 234,25" << true << qint64(12342500);
}

void TestMoney::parseLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    Money m;
    QCOMPARE(Money::tryParse(text, QLocale(locale), m), ok);
    if (ok)
        QCOMPARE(m.raw(), raw);
}

void TestMoney::format_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("four") << qint64(123456) << 4 << "12.3456";
    QTest::newRow("padding") << qint64(10001) << 4 << "1.0001";
    // 12250 is 1.2250, a tie at two places: toString goes away from zero to 1.23, unlike round().
    QTest::newRow("two, half away from zero") << qint64(12250) << 2 << "1.23";
    QTest::newRow("two, negative half") << qint64(-12250) << 2 << "-1.23";
    QTest::newRow("zero decimals") << qint64(25000) << 0 << "3";
    // -1 is -0.0001, which shows as 0.00 with no minus sign.
    QTest::newRow("no negative zero") << qint64(-1) << 2 << "0.00";
    QTest::newRow("minimum") << Min << 4 << "-922337203685477.5808";
    // Formatting Max at no places yields 922337203685478, past the range, without throwing;
    // round(0) on the same value must throw.
    QTest::newRow("maximum rounded") << Max << 0 << "922337203685478";
}

void TestMoney::format()
{
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(Money::fromRaw(raw).toString(decimals), text);
}

void TestMoney::formatLocale()
{
    QCOMPARE(raw(-12345678900).toString(2, QLocale("en_GB")), QStringLiteral("-1,234,567.89"));
    // The third argument false leaves out group separators.
    QCOMPARE(raw(12345678900).toString(2, QLocale("en_GB"), false), QStringLiteral("1234567.89"));
    QCOMPARE(raw(12345000).toString(1, QLocale("de_DE")), QStringLiteral("1.234,5"));
    QCOMPARE(raw(1000).toString(2, QLocale("en_GB")), QStringLiteral("0.10"));
    // What is written in the locale's form reads back.
    const Money m = raw(-98765432101234);
    // Text written in the French form must parse back in that locale to the same value.
    QCOMPARE(Money::parse(m.toString(4, QLocale("fr_FR")), QLocale("fr_FR")), m);
}

void TestMoney::arithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QChar>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("result");
    QTest::newRow("add") << "1.0001" << QChar('+') << "2.9999" << "4.0000";
    QTest::newRow("subtract") << "1" << QChar('-') << "2.5" << "-1.5000";
    // 1.5 × 2.25 is exactly 3.375. The next rows are ties: 0.00005 goes to 0.0000 and 0.00015 to
    // 0.0002.
    QTest::newRow("multiply exact") << "1.5" << QChar('*') << "2.25" << "3.3750";
    QTest::newRow("multiply half even down") << "0.0001" << QChar('*') << "0.5" << "0.0000";
    QTest::newRow("multiply half even up") << "0.0003" << QChar('*') << "0.5" << "0.0002";
    QTest::newRow("multiply negative half") << "-0.0003" << QChar('*') << "0.5" << "-0.0002";
    // The raw product is 9e15 × 1e7 = 9e22, beyond 64 bits. Scaled back it is 9e18 raw, which
    // fits.
    QTest::newRow("multiply wide intermediate") << "900000000000" << QChar('*') << "1000" << "900000000000000.0000";
    QTest::newRow("multiply tiny") << "0.0001" << QChar('*') << "0.0001" << "0.0000";
    QTest::newRow("divide thirds") << "1" << QChar('/') << "3" << "0.3333";
    // 0.66666… rounds up to 0.6667.
    QTest::newRow("divide two thirds") << "2" << QChar('/') << "3" << "0.6667";
    QTest::newRow("divide half even") << "0.0001" << QChar('/') << "2" << "0.0000";
    QTest::newRow("divide half even up") << "0.0003" << QChar('/') << "2" << "0.0002";
    QTest::newRow("divide negative") << "-1" << QChar('/') << "8" << "-0.1250";
    // 900000000000000 / 0.5 is 1.8e15, above the maximum of about 9.2e14, so it must throw.
    QTest::newRow("divide wide") << "900000000000000" << QChar('/') << "0.5" << "-";
    // Scaling the dividend by 10^4 goes past 64 bits, yet the quotient is exactly 1.
    QTest::newRow("divide large by large") << "922337203685477" << QChar('/') << "922337203685477" << "1.0000";
}

void TestMoney::arithmetic()
{
    QFETCH(QString, a);
    QFETCH(QChar, op);
    QFETCH(QString, b);
    QFETCH(QString, result);
    const Money x = Money::parse(a), y = Money::parse(b);
    auto run = [&] {
        switch (op.unicode()) {
        case '+': return x + y;
        case '-': return x - y;
        case '*': return x * y;
        default: return x / y;
        }
    };
    // A result of "-" marks a case that must throw MoneyError.
    if (result == QLatin1String("-")) {
        QVERIFY_THROWS_EXCEPTION(MoneyError, run());
        return;
    }
    // toString() with no places gives four decimals, which is why results are written like 4.0000.
    QCOMPARE(run().toString(), result);
}

// One rounding of the exact product and quotient, whatever the size of the product.
void TestMoney::mulDiv_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("numerator");
    QTest::addColumn<QString>("denominator");
    QTest::addColumn<QString>("result");   // "-": a MoneyError
    // 12.345 × 2.5 / 100 is exactly 0.308625, which rounds down to 0.3086.
    QTest::newRow("percentage") << "12.345" << "2.5" << "100" << "0.3086";
    QTest::newRow("half to even down") << "0.0001" << "1" << "2" << "0.0000";
    QTest::newRow("half to even up") << "0.0003" << "1" << "2" << "0.0002";
    QTest::newRow("negative half") << "-0.0003" << "1" << "2" << "-0.0002";
    QTest::newRow("share") << "150" << "649.127" << "2255.4164" << "43.1712";
    // 9e11 × 9e11 is 8.1e23, beyond 64 bits; divided by 9e11 the exact result fits again, with one
    // rounding.
    QTest::newRow("product beyond 64 bits") << "900000000000" << "900000000000" << "900000000000" << "900000000000.0000";
    // 8.1e23 / 0.0001 is 8.1e27, beyond range.
    QTest::newRow("result beyond range") << "900000000000" << "900000000000" << "0.0001" << "-";
    QTest::newRow("zero denominator") << "1" << "1" << "0" << "-";
}

void TestMoney::mulDiv()
{
    QFETCH(QString, value);
    QFETCH(QString, numerator);
    QFETCH(QString, denominator);
    QFETCH(QString, result);
    const auto run = [&] { return Money::mulDiv(Money::parse(value), Money::parse(numerator), Money::parse(denominator)); };
    if (result == QLatin1String("-")) {
        QVERIFY_THROWS_EXCEPTION(MoneyError, run());
        return;
    }
    QCOMPARE(run().toString(), result);
}

void TestMoney::overflow_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("add") << 0;
    QTest::newRow("subtract") << 1;
    QTest::newRow("multiply") << 2;
    QTest::newRow("divide by zero") << 3;
    QTest::newRow("negate minimum") << 4;
    QTest::newRow("abs minimum") << 5;
    QTest::newRow("whole number") << 6;
    QTest::newRow("round up past maximum") << 7;
}

void TestMoney::overflow()
{
    QFETCH(int, which);
    auto run = [&] {
        switch (which) {
        case 0: return raw(Max) + raw(1);
        case 1: return raw(Min) - raw(1);
        // 1e9 × 1e9 = 1e18 is above the largest whole value, about 9.2e14.
        case 2: return Money::fromInt(1000000000) * Money::fromInt(1000000000);
        case 3: return Money(1) / Money();
        // Min has no positive counterpart in 64 bits, so negation and abs() must both throw.
        case 4: return -raw(Min);
        case 5: return raw(Min).abs();
        // Max / 1000 is about 9.2e15 whole units, ten thousand times more than the range allows.
        case 6: return Money::fromInt(Max / 1000);
        // Rounding Max to no places would need 922337203685478, one past the range.
        default: return raw(Max).round(0);
        }
    };
    QVERIFY_THROWS_EXCEPTION(MoneyError, run());
}

void TestMoney::fromScaled_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<qint64>("raw");
    // The value is value × 10^scale, so scale -4 is the raw count itself. -12345 at scale -2 is
    // -123.45, raw -1234500.
    QTest::newRow("numeric 18,4") << qint64(123456) << -4 << qint64(123456);
    QTest::newRow("numeric 9,2") << qint64(-12345) << -2 << qint64(-1234500);
    QTest::newRow("numeric 9,3") << qint64(1) << -3 << qint64(10);
    QTest::newRow("integer") << qint64(7) << 0 << qint64(70000);
    // 250005000 at scale -8 is 2.50005000: a tie that goes to even 25000. The next rows give 25002
    // for 2.50015 and 25001 just past the half.
    QTest::newRow("scale -8 half even down") << qint64(250005000) << -8 << qint64(25000);
    QTest::newRow("scale -8 half even up") << qint64(250015000) << -8 << qint64(25002);
    QTest::newRow("scale -8 above half") << qint64(250005001) << -8 << qint64(25001);
    QTest::newRow("scale -8 negative") << qint64(-250015000) << -8 << qint64(-25002);
    // Max at scale -8 is 92233720368.54775807; .5807 of a unit rounds up to 922337203685478.
    QTest::newRow("scale -8 extreme") << Max << -8 << qint64(922337203685478);
    QTest::newRow("scale -30 is zero") << Max << -30 << qint64(0);
    // A positive scale multiplies: 5 × 10^2 = 500, raw 5000000.
    QTest::newRow("scale 2") << qint64(5) << 2 << qint64(5000000);
    QTest::newRow("scale -4 minimum") << Min << -4 << Min;
}

void TestMoney::fromScaled()
{
    QFETCH(qint64, value);
    QFETCH(int, scale);
    QFETCH(qint64, raw);
    QCOMPARE(Money::fromScaled(value, scale).raw(), raw);
}

void TestMoney::toScaled_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("scale");
    QTest::addColumn<qint64>("value");
    QTest::newRow("to 4 places") << qint64(123456) << -4 << qint64(123456);
    // 12250 is 1.2250, or 122.50 hundredths: a tie, so the even 122. 12350 gives 123.50 and goes
    // to 124.
    QTest::newRow("to 2 half even down") << qint64(12250) << -2 << qint64(122);
    QTest::newRow("to 2 half even up") << qint64(12350) << -2 << qint64(124);
    QTest::newRow("to 2 above half") << qint64(12251) << -2 << qint64(123);
    QTest::newRow("to 2 negative") << qint64(-12350) << -2 << qint64(-124);
    // 12345 is 1234.5 thousandths and goes to even 1234; 12355 is 1235.5 and goes to 1236.
    QTest::newRow("to 3") << qint64(12345) << -3 << qint64(1234);
    QTest::newRow("to 3 odd") << qint64(12355) << -3 << qint64(1236);
    QTest::newRow("to 0") << qint64(25000) << 0 << qint64(2);
    // At scale -8 the count grows: -0.0003 is -30000 hundred-millionths.
    QTest::newRow("to scale -8") << qint64(-3) << -8 << qint64(-30000);
}

void TestMoney::toScaled()
{
    QFETCH(qint64, raw);
    QFETCH(int, scale);
    QFETCH(qint64, value);
    QCOMPARE(Money::fromRaw(raw).toScaled(scale), value);
}

void TestMoney::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("typed") << 12.3456 << qint64(123456);
    // Doubles that are inexact in binary, such as 0.1 and 0.1 + 0.2, must still give the exact
    // decimal raw value.
    QTest::newRow("binary inexact") << 0.1 << qint64(1000);
    QTest::newRow("sum of doubles") << (0.1 + 0.2) << qint64(3000);
    // The rows treat the decimal as written: ties go to even, 2.00005 to 20000 and 2.00015 to
    // 20002.
    QTest::newRow("as shown, half even down") << 2.00005 << qint64(20000);
    QTest::newRow("as shown, half even up") << 2.00015 << qint64(20002);
    // -12345.6 units rounds to -12346.
    QTest::newRow("negative") << -1.23456 << qint64(-12346);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    QTest::newRow("tiny") << 1e-300 << qint64(0);
    QTest::newRow("large") << 123456789012.5 << qint64(1234567890125000);
}

void TestMoney::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    QCOMPARE(Money::fromDouble(value).raw(), raw);
}

void TestMoney::fromDoubleRejects_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    // 1e15 is above the largest value, about 9.2e14.
    QTest::newRow("too large") << 1e15;
    QTest::newRow("too small") << -1e300;
}

void TestMoney::fromDoubleRejects()
{
    QFETCH(double, value);
    QVERIFY_THROWS_EXCEPTION(MoneyError, Money::fromDouble(value));
}

void TestMoney::rounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("halfEven");
    QTest::addColumn<QString>("halfUp");
    // 1.2250 at two places is a tie: half to even gives 1.22 and half up 1.23. At three places
    // 0.0005 gives 0.000 against 0.001.
    QTest::newRow("2: half, even below") << "1.2250" << 2 << "1.2200" << "1.2300";
    QTest::newRow("2: half, odd below") << "1.2350" << 2 << "1.2400" << "1.2400";
    QTest::newRow("2: below half") << "1.2249" << 2 << "1.2200" << "1.2200";
    QTest::newRow("3: half") << "0.0005" << 3 << "0.0000" << "0.0010";
    QTest::newRow("0: half") << "2.5" << 0 << "2.0000" << "3.0000";
    QTest::newRow("4: unchanged") << "1.2345" << 4 << "1.2345" << "1.2345";
    // Adding half a unit and cutting off toward zero moves negative values up.
    QTest::newRow("2: negative") << "-1.2360" << 2 << "-1.2400" << "-1.2300";
    QTest::newRow("2: negative half") << "-1.2250" << 2 << "-1.2200" << "-1.2200";
    // Both roundings bring -0.0004 to a zero that shows without a sign.
    QTest::newRow("3: small negative") << "-0.0004" << 3 << "0.0000" << "0.0000";
}

void TestMoney::rounding()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, halfEven);
    QFETCH(QString, halfUp);
    const Money m = Money::parse(value);
    QCOMPARE(m.round(places).toString(), halfEven);
    QCOMPARE(m.roundHalfUp(places).toString(), halfUp);
    // Places must lie between 0 and 4; 5 and -1 throw.
    QVERIFY_THROWS_EXCEPTION(MoneyError, m.round(5));
    QVERIFY_THROWS_EXCEPTION(MoneyError, m.roundHalfUp(-1));
}

void TestMoney::comparisons()
{
    QVERIFY(Money::parse("1.0001") > Money(1));
    QVERIFY(Money::parse("-0.0001") < Money());
    // Equality compares values, so trailing zeros in the text make no difference.
    QVERIFY(Money::parse("2.50") == Money::parse("2.5"));
    QVERIFY(Money(3) != Money::parse("3.0001"));
    QVERIFY(raw(Min) < raw(Max));
    QCOMPARE(Money::parse("-4").sign(), -1);
    QVERIFY(Money().isZero());
    // Stored in a QVariant and back unchanged.
    const QVariant v = QVariant::fromValue(raw(Min));
    // Min must survive storage in a QVariant, so the type is registered with Qt's meta-type
    // system.
    QCOMPARE(v.value<Money>(), raw(Min));
}

void TestMoney::displayFormats_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped three places") << "1234567.5" << "#,###,##0.000" << "1,234,567.500";
    QTest::newRow("grouped, small") << "0.25" << "#,###,##0.000" << "0.250";
    QTest::newRow("grouped, negative") << "-1234.5678" << "#,###,##0.00" << "-1,234.57";
    // Two places are required and two optional: 2.12346 parses to 2.1235 and keeps both extras,
    // while 2.5 shows as 2.50.
    QTest::newRow("optional decimals kept") << "2.12346" << "0.00##" << "2.1235";
    QTest::newRow("optional decimals dropped") << "2.5" << "0.00##" << "2.50";
    QTest::newRow("time") << "1.25" << "0.000#" << "1.250";
    // Display formats round ties away from zero, so 0.125 shows as 0.13 and -0.125 as -0.13.
    QTest::newRow("half away from zero") << "0.125" << "0.00" << "0.13";
    QTest::newRow("negative half") << "-0.125" << "0.00" << "-0.13";
    QTest::newRow("no negative zero") << "-0.001" << "0.00" << "0.00";
    QTest::newRow("four places") << "0.1" << "0.0000" << "0.1000";
    QTest::newRow("hashes only") << "123" << "######" << "123";
    // A format of hashes alone shows nothing for zero.
    QTest::newRow("hashes only, zero") << "0" << "#" << "";
    QTest::newRow("literal prefix") << "12" << "£#,##0.00" << "£12.00";
    // An empty format gives the shortest text, without trailing zeros.
    QTest::newRow("no format") << "12.5000" << "" << "12.5";
}

void TestMoney::displayFormats()
{
    QFETCH(QString, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // A fixed UK English locale keeps comma grouping and a decimal point whatever the machine's
    // locale is.
    const QLocale c(QLocale::English, QLocale::UnitedKingdom);
    QCOMPARE(formatNumber(Money::parse(value), format, c), text);
    // For each non-empty format the double overload must give the same text, except the two rows
    // containing 0.125.
    if (!format.isEmpty() && !value.contains("0.125"))
        QCOMPARE(formatNumber(Money::parse(value).toDouble(), format, c), text);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
