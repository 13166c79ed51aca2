/*
 * Checks the report expression language, placeholder text and display formatting through Qt's
 * data-driven tests. Each `_data` slot adds named rows whose columns the matching slot fetches.
 * Every expression is evaluated against the stub context below, which serves variables from a hash
 * and fixed page numbers. `initTestCase` runs first and pins the default locale, so the expected
 * separators and date text do not depend on the machine.
 */
#include "report/DisplayFormat.h"
#include "report/Expression.h"
#include "report/ReportError.h"

#include <QHash>
#include <QtTest>

namespace {

// Stub evaluation context: any name missing from the hash yields a default-constructed
// `ReportValue`, which the unset-variable rows rely on.
class Context : public EvalContext {
public:
    QHash<QString, ReportValue> variables;
    ReportValue variable(const QString& name) override { return variables.value(name); }
    // Fixed page numbers, so the page-of-pages row always expects "Page 2 of 5".
    int page() override { return 2; }
    int totalPages() override { return 5; }
};

}

class TestReportExpressions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // UK English gives "1,234.50" style separators and dates such as "05/03/2024" wherever no
        // locale is passed explicitly.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void evaluates_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole sum") << "1 + 2" << "3";
        // Decimal results show at least two places, and division keeps four. For example, 2 / 3
        // gives 0.6667, and 0.0001 / 2 = 0.00005 rounds half-even at four places to zero, shown as
        // 0.00.
        QTest::newRow("exact decimals") << "0.1 + 0.2" << "0.30";
        QTest::newRow("no binary rounding") << "1.1 * 1.1" << "1.21";
        QTest::newRow("division is exact to four places") << "10 / 4" << "2.50";
        QTest::newRow("division rounds half even") << "0.0001 / 2" << "0.00";
        QTest::newRow("thirds") << "2 / 3" << "0.6667";
        // Traced: -(2 - 5) is 3, times 1.5 is 4.5, plus 1 is 5.5.
        QTest::newRow("precedence") << "-(2 - 5) * 1.5 + 1" << "5.50";
        QTest::newRow("text joins") << "'Section: ' + 3" << "Section: 3";
        QTest::newRow("quote in text") << "'O''Neil'" << "O'Neil";
        QTest::newRow("if false") << "IF(1 > 2, 'yes', 'no')" << "no";
        QTest::newRow("if on text True") << "IF(Notes, 'shown', 'hidden')" << "shown";
        QTest::newRow("decimal equals whole") << "1.10 = 1.1" << "True";
        QTest::newRow("text order") << "'abc' < 'abd'" << "True";
        QTest::newRow("not and or") << "NOT (1 = 1) OR 2 >= 2" << "True";
        // 7 DIV 2 is 3 and 7 MOD 2 * 10 is 10, so MOD and * bind tighter than +, giving 13.
        QTest::newRow("div mod") << "7 DIV 2 + 7 MOD 2 * 10" << "13";
        QTest::newRow("variable") << "Company + ' Ltd'" << "Acme Ltd";
        QTest::newRow("variable any case") << "[Company]" << "Acme";
        QTest::newRow("unset variable is empty") << "Unset" << "";
        QTest::newRow("unset variable in sum") << "Unset + 2" << "2";
        // Net holds 1234.56, so doubling it gives 2469.12 with no binary rounding.
        QTest::newRow("money variable") << "Net * 2" << "2469.12";
        QTest::newRow("page of pages") << "'Page ' + PAGE + ' of ' + TOTALPAGES" << "Page 2 of 5";
        QTest::newRow("format money") << "FORMAT(1234.5, '#,##0.00')" << "1,234.50";
        QTest::newRow("format negative money") << "FORMAT(-1234.5, '#,##0.00')" << "-1,234.50";
        // Unlike division, FORMAT rounds half away from zero, so 0.125 becomes 0.13.
        QTest::newRow("format shown rounds half away") << "FORMAT(0.125, '0.00')" << "0.13";
        QTest::newRow("format no negative zero") << "FORMAT(-0.001, '0.00')" << "0.00";
        QTest::newRow("format optional decimals") << "FORMAT(2.5, '0.00##')" << "2.50";
        QTest::newRow("format four decimals") << "FORMAT(2.12346, '0.00##')" << "2.1235";
        QTest::newRow("format three places") << "FORMAT(3, '0.000')" << "3.000";
        QTest::newRow("format no whole digit") << "FORMAT(0.5, '#.##')" << ".5";
        QTest::newRow("format literal text") << "FORMAT(12.5, '0.0 %')" << "12.5 %";
        // A pattern made only of optional digits shows nothing for zero.
        QTest::newRow("format zero in optional digits") << "FORMAT(0, '#')" << "";
        QTest::newRow("format whole") << "FORMAT(1234567, '#,##0')" << "1,234,567";
        QTest::newRow("format date") << "FORMAT(Started, 'dd MMM yyyy')" << "05 Mar 2024";
        QTest::newRow("date in locale") << "Started" << "05/03/2024";
        QTest::newRow("date order") << "Started < Finished" << "True";
    }

    void evaluates()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        Context c;
        c.variables.insert(QStringLiteral("Company"), QStringLiteral("Acme"));
        c.variables.insert(QStringLiteral("Notes"), QStringLiteral("True"));
        c.variables.insert(QStringLiteral("Net"), Money::parse(QStringLiteral("1234.56")));
        c.variables.insert(QStringLiteral("Started"), QDate(2024, 3, 5));
        c.variables.insert(QStringLiteral("Finished"), QDate(2024, 4, 1));
        // Parse, evaluate against the seeded context, then compare the text form with the row's
        // expectation.
        QCOMPARE(Expression::parse(expression).evaluate(c).toText(), expected);
    }

    void decimalsStayExact()
    {
        // A long chain of additions that binary floating point cannot hold exactly.
        Context c;
        // Builds "0 + 0.01 + ..." with 100 terms. The sum must stay a Decimal and equal exactly 1.
        QString text = QStringLiteral("0");
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral(" + 0.01");
        const ReportValue v = Expression::parse(text).evaluate(c);
        QCOMPARE(v.type(), ReportValue::Type::Decimal);
        QCOMPARE(v.asDecimal(), Money(1));
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("division by zero") << "1 / 0" << "Division by zero";
        QTest::newRow("unclosed bracket") << "(1 + 2" << "expected \")\"";
        QTest::newRow("unknown function") << "FOO(1)" << "unknown function";
        QTest::newRow("text as number") << "'abc' * 2" << "not a number";
        QTest::newRow("missing argument") << "IF(1, 2)" << "wrong number of arguments";
        QTest::newRow("unclosed quote") << "'abc" << "unclosed quote";
        QTest::newRow("sum outside footer") << "SUM(1)" << "SUM can only be used";
        // Adding one to the largest 64-bit integer must raise an error whose message quotes that
        // operand.
        QTest::newRow("whole overflow into money overflow") << "9223372036854775807 + 1" << "9223372036854775807";
    }

    void refuses()
    {
        QFETCH(QString, expression);
        QFETCH(QString, fragment);
        Context c;
        // Passes only if a `ReportError` is thrown. Reaching `QFAIL` means evaluation succeeded
        // when it should not have.
        try {
            Expression::parse(expression).evaluate(c);
            QFAIL("no error");
        } catch (const ReportError& e) {
            // On mismatch the full message is printed to show what was raised instead.
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        }
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "No placeholders" << "No placeholders";
        QTest::newRow("two") << "Total: [1 + 1] and [ 'x' ]" << "Total: 2 and x";
        // A bracket inside a quoted string does not end the placeholder.
        QTest::newRow("bracket inside quotes") << "[IF(1 = 1, '[a]', 'b')]" << "[a]";
        QTest::newRow("nested brackets") << "[[Company] + '!']" << "Acme!";
        // A variable's value is inserted as-is, so placeholder-like text inside it is not expanded
        // again.
        QTest::newRow("value not re-read") << "[Bracketed]" << "[Company]";
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Context c;
        c.variables.insert(QStringLiteral("Company"), QStringLiteral("Acme"));
        c.variables.insert(QStringLiteral("Bracketed"), QStringLiteral("[Company]"));
        QCOMPARE(TemplateText::parse(text).expand(c), expected);
    }

    void placeholderMustClose()
    {
        // An unterminated placeholder makes parsing itself throw.
        QVERIFY_THROWS_EXCEPTION(ReportError, TemplateText::parse(QStringLiteral("Total [1 + 1")));
    }

    void formatsBySetting()
    {
        // Another locale's separators.
        const QLocale german(QLocale::German, QLocale::Germany);
        // Passing a locale overrides the default, so German swaps the separators and gives
        // "1.234,50".
        QCOMPARE(DisplayFormat::format(Money::parse(QStringLiteral("1234.5")), QStringLiteral("#,##0.00"), german),
                 QStringLiteral("1.234,50"));
        // Text that reads as a number is formatted like one, while non-numeric text and an empty
        // value pass through unchanged.
        QCOMPARE(DisplayFormat::format(ReportValue(QStringLiteral("12.5")), QStringLiteral("0.000")), QStringLiteral("12.500"));
        QCOMPARE(DisplayFormat::format(ReportValue(QStringLiteral("n/a")), QStringLiteral("0.000")), QStringLiteral("n/a"));
        QCOMPARE(DisplayFormat::format(ReportValue(), QStringLiteral("0.000")), QString());
    }
};

// Runs without a GUI application. The `.moc` include is needed because the `Q_OBJECT` class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestReportExpressions)
#include "test_report_expressions.moc"
