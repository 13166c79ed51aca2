/*
 * Checks that the Estimates analysis template, loaded from the build's Reports folder, prints the
 * expected rows, group headers and summary figures for three sample estimates. Each case loads the
 * template and binds the in-memory rows under both dataset names the template uses. It then sets
 * the totals that the program would work out itself, and can swap in a group expression. After
 * preparing, it reads the printed page back as text lines. The data-driven case runs once per
 * grouping choice, including the template's own grouping, and a second case prepares the template
 * over no rows at all.
 */
#include "ReportTestData.h"
#include "TestSupport.h"

#include "platform/Dialogs.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ReportTestData;

namespace {

// Parses a Latin-1 literal into Money, so the table below can hold exact decimals such as "40.125"
// without going through floating point.
Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Each row of estimates() lists its values in this order, so a value added or moved here must be
// added or moved in every row as well.
const QStringList AnalysisColumns{
    "ESTIMATE", "ESTIMATOR", "DATESTART", "DATEREQUIRED", "CLIENT", "SITE", "STATUS", "TOTALFITUPLIFT", "TOTALMATUPLIFT",
    "TOTALMATLABCOST", "GROSSMATLABSELL", "AVEMARKUP", "PRINTED_COST", "PRINTED_SELL", "PRINTED_PROFIT"};

// The analysis report's rows as the open-estimate window's query returns them, ordered by date:
// the exact figures and the cost, sell and profit as printed.
std::unique_ptr<MemoryDataSet> estimates()
{
    // E1002 shares E1001's start date, which the Date grouping depends on. E1003 has an empty
    // ReportValue for DATEREQUIRED, and its printed sell of 900.13 is the exact 900.125 rounded,
    // so the exact and printed columns differ there.
    return dataSet(AnalysisColumns,
                   {{"E1001", "Ann", QDate(2024, 3, 5), QDate(2024, 4, 1), "Harbour Homes", "Quay Street", "Won",
                     m("150.25"), m("49.75"), m("1000"), m("1200"), m("20"), m("1000"), m("1200"), m("200")},
                    {"E1002", "Bob", QDate(2024, 3, 5), QDate(2024, 5, 1), "City Council", "Town Hall", "Lost",
                     m("10"), m("5"), m("500.50"), m("515.50"), m("3"), m("500.50"), m("515.50"), m("15")},
                    {"E1003", "Ann", QDate(2024, 6, 9), ReportValue(), "Harbour Homes", "Dock Road", "Won",
                     m("60"), m("40.125"), m("800"), m("900.125"), m("12.5"), m("800"), m("900.13"), m("100.13")}});
}

QString templatePath()
{
    // The template is read from beside the test binary. initTestCase checks that it exists, so a
    // missing file fails once, with its path, instead of failing in every case.
    return TestSupport::binDir() + QStringLiteral("/Reports/Estimates.frf");
}

}

class TestReportEstimates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The UK locale makes dates print day first (05/03/2024) and groups thousands with commas
        // (2,615.63). Every expected string in this file depends on that.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TestSupport::scriptDialogs();
        QVERIFY2(QFileInfo::exists(templatePath()), qPrintable(templatePath()));
    }

    void groupsByTheChosenOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("headers");
        // Date gives two headers because E1001 and E1002 fall on the same day and stand next to
        // each other. The other fields give three, Ann then Bob then Ann, because a new header
        // starts wherever the value changes from one row to the next, not once per distinct value.
        QTest::newRow("Date") << "DATESTART" << "Date: " << QStringList{"Date: 05/03/2024", "Date: 09/06/2024"};
        QTest::newRow("Estimator") << "ESTIMATOR" << "Estimator: " << QStringList{"Estimator: Ann", "Estimator: Bob", "Estimator: Ann"};
        QTest::newRow("Status") << "STATUS" << "Status: " << QStringList{"Status: Won", "Status: Lost", "Status: Won"};
        QTest::newRow("Client") << "CLIENT" << "Client: " << QStringList{"Client: Harbour Homes", "Client: City Council", "Client: Harbour Homes"};
        // For AVEMARKUP the test body appends "%" to the caption expression, and the Money prints
        // with two places, so a markup of 20 shows as "Profit Margin: 20.00%".
        QTest::newRow("Profit") << "AVEMARKUP" << "Profit Margin: " << QStringList{"Profit Margin: 20.00%", "Profit Margin: 3.00%", "Profit Margin: 12.50%"};
        // An empty field leaves the template's own group expressions in place, and an empty
        // caption collects no lines, so the expected header list is empty.
        QTest::newRow("Estimate") << "" << "" << QStringList{};
    }

    void groupsByTheChosenOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QStringList, headers);
        auto rows = estimates();
        Report r;
        QVERIFY(r.load(templatePath()));
        // The same rows are bound under two names, the one the bands iterate and the qualified one
        // that the expressions and group references use; the test treats both as one query.
        r.setDataSet(QStringLiteral("frDBDataSet1"), rows.get());
        r.setDataSet(QStringLiteral("DataModulebrwEstimate.qryEstimate"), rows.get());
        // The template only prints these counts and averages and does not compute them, so the
        // summary checks further down see these values, for example Won 2 of Total 3.
        r.setVariable(QStringLiteral("Won"), 2);
        r.setVariable(QStringLiteral("Lost"), 1);
        r.setVariable(QStringLiteral("Total"), 3);
        r.setVariable(QStringLiteral("TotalProfit"), m("300.125"));
        r.setVariable(QStringLiteral("AveProfit"), m("150.0625"));
        r.setVariable(QStringLiteral("AveMarkup"), m("16.25"));
        if (!field.isEmpty()) {
            // Builds a reference in the report's expression syntax, for example
            // [DataModulebrwEstimate.qryEstimate."ESTIMATOR"], which serves as both the break
            // condition and the header's shown value.
            const QString ref = QStringLiteral("[DataModulebrwEstimate.qryEstimate.\"%1\"]").arg(field);
            r.setExpressionVariable(QStringLiteral("GroupHeaderCondition"), ref);
            r.setExpressionVariable(QStringLiteral("GroupHeaderFieldMemo"), caption + ref + (field == u"AVEMARKUP" ? QStringLiteral("%") : QString()));
        }
        r.prepare();
        // All checks read page 0 only, so the template must fit the three rows and the summary on
        // one page.
        QCOMPARE(r.pages().pageCount(), 1);
        const QStringList lines = pageLines(r, 0);
        QStringList shownHeaders;
        for (const QString& l : lines) {
            // Collects, in print order, every line that begins with the caption; the collected
            // list must equal the expected headers in count and in order.
            if (!caption.isEmpty() && l.startsWith(caption))
                shownHeaders << l;
        }
        QCOMPARE(shownHeaders, headers);
        QCOMPARE(lines.first(), QStringLiteral("Estimates Analysis"));
        QVERIFY(lines.contains(QStringLiteral("Page 1 of 1")));
        // A row: dates in the locale, money with two places, its own profit.
        const qsizetype row = lines.indexOf(QStringLiteral("E1003"));
        QVERIFY(row > 0);
        // The nine lines after the estimate number are that row's cells in reading order: start
        // date, estimator, client, site, status, cost, sell and profit as printed.
        QCOMPARE(lines.mid(row, 9), (QStringList{"E1003", "09/06/2024", "Ann", "Harbour Homes", "Dock Road", "Won", "800.00", "900.13", "100.13"}));
        // The summary: every row, and the won and lost figures the program worked out.
        QVERIFY(lines.contains(QStringLiteral("3 estimates listed")));
        QVERIFY(lines.contains(QStringLiteral("2,615.63")));   // 1200 + 515.50 + 900.125
        // This is 200 + 15 + 100.13, the printed profits, not the exact 100.125.
        QVERIFY(lines.contains(QStringLiteral("315.13")));     // profit of all listed rows
        QVERIFY(lines.contains(QStringLiteral("300.13")));     // TotalProfit of the won ones
        // AveProfit of 150.0625 shown with two decimal places.
        QVERIFY(lines.contains(QStringLiteral("150.06")));
        QVERIFY(lines.contains(QStringLiteral("16.25 %")));
        // The win rate printed with one decimal place, matching 2 won of 3 in total.
        QVERIFY(lines.contains(QStringLiteral("66.7 %")));
        if (field == u"ESTIMATOR") {
            // Group footers add up their own rows only.
            QVERIFY(lines.contains(QStringLiteral("1 estimate")));
            // With estimator grouping, Ann's first group holds E1001 alone, so its footer sums to
            // that row's 1,200.00.
            QVERIFY(lines.contains(QStringLiteral("1,200.00")));
        }
    }

    void noEstimatesWon()
    {
        // No rows at all: the template must still prepare and print its summary.
        auto rows = dataSet(AnalysisColumns, {});
        Report r;
        QVERIFY(r.load(templatePath()));
        r.setDataSet(QStringLiteral("frDBDataSet1"), rows.get());
        for (const char* name : {"Won", "Lost", "Total"})
            r.setVariable(QString::fromLatin1(name), 0);
        for (const char* name : {"TotalProfit", "AveProfit", "AveMarkup"})
            r.setVariable(QString::fromLatin1(name), Money());
        r.prepare();
        const QStringList lines = pageLines(r, 0);
        QVERIFY(lines.contains(QStringLiteral("0 estimates listed")));
        // With Won and Total both 0, the rate shows as 0.0 %.
        QVERIFY(lines.contains(QStringLiteral("0.0 %")));
    }
};

QTEST_MAIN(TestReportEstimates)
#include "test_report_estimates.moc"
