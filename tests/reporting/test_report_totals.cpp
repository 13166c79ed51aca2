// What the customer documents and the rate schedules print, read back from their PDFs by another
// program: every document that totals the whole estimate states its price (the Markup reports'
// GROSSSELLTOTAL of row 0, to the cent), the rate schedules that price less the non-dispersed sums,
// and the printed lines of each add up to its printed totals exactly. On the pricing model's
// worked example, also with non-dispersed sums of half a cent, and on generated estimates with
// commissioning, maintenance and dispersed costs. The price is the Markup tab's figure.
#include "CostedEstimate.h"
#include "WorkedExample.h"
#include "TestSupport.h"

#include "data/DisplayFormat.h"
#include "data/Query.h"
#include "report/Report.h"
#include "reporting/ReportLayoutSettings.h"
#include "reporting/TDataModuleReport.h"
#include "reporting/TfrmInvoice.h"

#include <QAction>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Pricing;

namespace {

Money figure(const QString& text) { return Money::parse(QString(text).remove(',')); }

// A figure as the Markup tab shows it and the documents print it: to the cent, halves away from
// zero.
Money printed(Money m) { return figure(formatNumber(m, MoneyFormat, QLocale::c())); }

// The PDF's text line by line, as pdftotext lays it out, ligatures read back as their letters.
QStringList pdfLines(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xFB02), QStringLiteral("fl")).split('\n');
}

// The last money figure of every line that matches `pattern`.
QList<Money> amounts(const QStringList& lines, const QString& pattern)
{
    static const QRegularExpression lastFigure(QStringLiteral("(-?[\\d,]+\\.\\d\\d)\\s*$"));
    const QRegularExpression line(pattern);
    QList<Money> found;
    for (const QString& l : lines) {
        if (!line.match(l).hasMatch())
            continue;
        const QRegularExpressionMatch m = lastFigure.match(l);
        if (m.hasMatch())
            found << figure(m.captured(1));
    }
    return found;
}

Money total(const QList<Money>& values)
{
    Money sum;
    for (Money v : values)
        sum += v;
    return sum;
}

// Every money figure of the one line that matches `pattern`, left to right.
QList<Money> figuresOfLine(const QStringList& lines, const QString& pattern)
{
    static const QRegularExpression anyFigure(QStringLiteral("(?<![\\d.])-?\\d[\\d,]*\\.\\d\\d(?![\\d])"));
    const QStringList matching = lines.filter(QRegularExpression(pattern));
    if (matching.size() != 1)
        throw std::runtime_error(QStringLiteral("%1 lines match %2").arg(matching.size()).arg(pattern).toStdString());
    QList<Money> found;
    for (auto it = anyFigure.globalMatch(matching.first()); it.hasNext();)
        found << figure(it.next().captured());
    return found;
}

// The one figure of a line that matches `pattern`; fails the test when there is not exactly one.
Money single(const QStringList& lines, const QString& pattern)
{
    const QList<Money> found = amounts(lines, pattern);
    if (found.size() != 1)
        throw std::runtime_error(QStringLiteral("%1 lines match %2").arg(found.size()).arg(pattern).toStdString());
    return found.first();
}

const QString SectionLine = QStringLiteral("^\\s*\\d+\\s+(Ground floor|Upper floors|Floor \\d+)\\s");
const QString ItemLine = QStringLiteral("^\\s*Line \\d+\\s");
const QString OtherKinds = QStringLiteral("^\\s*(Commissioning|Maintenance)\\s+[-\\d]");
const QString GrandTotal = QStringLiteral("^\\s*Total\\s+[-\\d]");

}

class TestReportTotals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void documentsStateThePrice_data();
    void documentsStateThePrice();
    void aKindWithoutAmountPrintsNoLine();
    void sectionWithoutPricedLinesKeepsItsAmount();
    void groupsOfTwoSectionsWithOneIdStayApart();
    void materialListsTotalThePrintedLines_data();
    void materialListsTotalThePrintedLines();
    void sectionCostTotalsAddMaterialAndLabourAsPrinted();
    void markupSummaryShowsHoursAsOneTime();
    void schedulesLeaveNoGapForKindsWithoutAmount_data();
    void schedulesLeaveNoGapForKindsWithoutAmount();
    void estimatesOwnLinesStandUnderAHeading_data();
    void estimatesOwnLinesStandUnderAHeading();
    void materialLinesMultiplyOut_data();
    void materialLinesMultiplyOut();
    void sectionCostDetailTotalsWhatItPrints();
    void markupReportsMakeTheirFiguresFromTheirColumns_data();
    void markupReportsMakeTheirFiguresFromTheirColumns();

private:
    // An estimate of awkward figures: unit costs of four decimals (after discounts of 32.5, 13 and
    // 17.5 %), one-off lines of 0.005, a sub-section standing twice in a section of three copies,
    // commissioning and maintenance, mark-ups that leave fractions of a cent, a section whose
    // material and labour round up to a cent more than their sum, an additional percentage, a
    // dispersed cost of the whole estimate and fixed sums of half a cent. Each line a part of its
    // own ("C<INDEXID>", "Part <INDEXID>"). Recalculated for the reports.
    QString writeAwkwardEstimate();
    // Each line of the estimate a part of its own, "C<INDEXID>", "Part <INDEXID>" (`more`: further
    // assignments), committed and recalculated for the reports. Answers the number.
    QString partsOfTheirOwn(const QString& number, const QString& more = QString());
    // An estimate whose costs hold fractions of a cent: section 1 a line of material 555.2025 and
    // 49.6485 hours at 25.00 (labour 1,241.2125); section 2 three one-off lines of cost 0.005 from
    // one supplier and 48 of a part at 3.588 from another. Recalculated for the reports.
    QString writeCostsInFractionsOfACent();
    QStringList print(int stateIndex, const QString& node);
    void prepareReport(Report& report, int stateIndex, const QString& node);
    // `change` (an UPDATE of the estimate's items, :E its number) committed, the lines named
    // "Line <INDEXID>", the estimate recalculated for the reports; row 0 afterwards.
    QMap<QString, Money> prepare(const QString& number, const QString& change);

    std::unique_ptr<Workbench> m_bench;
    std::unique_ptr<TDataModuleReport> m_module;
    QTemporaryDir m_dir;
};

void TestReportTotals::initTestCase()
{
    TestSupport::scriptDialogs();
    m_bench = openWorkbench(QStringLiteral("RS"));
    m_bench->connection().executeImmediate("UPDATE DEFAULTS SET VATRATE = 17.5, AUTOINVOICENO = 0");
    m_bench->connection().commit();
    m_module = std::make_unique<TDataModuleReport>(m_bench->params(), QStringLiteral("ANN"));
}

void TestReportTotals::documentsStateThePrice_data()
{
    QTest::addColumn<quint32>("seed");   // 0: the worked example
    // A fixed sum added to the worked example's 620.00, so that the fixed sums come to the row's.
    QTest::addColumn<QString>("fixedSum");
    for (quint32 seed : {0u, 3u, 7u, 11u})
        QTest::newRow(seed ? qPrintable(QStringLiteral("generated %1").arg(seed)) : "worked example") << seed << QString();
    // Fixed sums of half a cent: printed to the cent, rounded away from zero.
    QTest::newRow("fixed sums -100.005") << 0u << "-720.005";
    QTest::newRow("fixed sums 100.005") << 0u << "-519.995";
    QTest::newRow("fixed sums 100.015") << 0u << "-519.985";   // the tax of the exact net would print a cent less
}

QStringList TestReportTotals::print(int stateIndex, const QString& node)
{
    Report report;
    prepareReport(report, stateIndex, node);
    const QString path = m_dir.filePath(node + ".pdf");
    report.exportPdf(path);
    return pdfLines(path);
}

void TestReportTotals::prepareReport(Report& report, int stateIndex, const QString& node)
{
    if (!report.load(TestSupport::sourceDir() + "/Reports/" + node + ".frf"))
        throw std::runtime_error("no template " + node.toStdString());
    m_module->registerDataSets(report);
    const ReportKind kind = reportKindOf(stateIndex);
    m_module->PrepareWorkTables(kind == ReportKind::Invoice ? ReportKind::SectionRates : kind, 0);
    const ReportQuerySet set = m_module->BuildReportQueries(stateIndex, 0, true);
    report.setMainDataSet(set.mainDataSet);
    report.setVariable("Company", QStringLiteral("Acme Electrical"));
    if (kind == ReportKind::Invoice) {
        TfrmInvoice dialog(*m_module);
        dialog.ActionUpdate->trigger();
        dialog.setReportVariables(report);
    }
    ReportLayoutSettings layout;
    layout.setDocumentVariables(report, false);
    report.prepare();
    m_module->dbReport.commit();
}

QMap<QString, Money> TestReportTotals::prepare(const QString& number, const QString& change)
{
    Query lines(m_bench->connection(),
                QStringLiteral("UPDATE ITEM SET %1, DESCRIPTION = 'Line ' || INDEXID WHERE ESTIMATE = :E "
                               "AND ITEM_TYPE <> 'T'").arg(change));
    lines.param("E").setAsString(number);
    lines.execute();
    m_bench->connection().commit();
    m_module->EstimateNo = number;
    m_module->ReCalcEstimate();
    return Estimate(m_bench->connection(), number).row(0);
}

void TestReportTotals::documentsStateThePrice()
{
    QFETCH(quint32, seed);
    QFETCH(QString, fixedSum);
    QString number;
    if (seed == 0) {
        number = writeWorkedExample(*m_bench);
        if (!fixedSum.isEmpty())
            Estimate(m_bench->connection(), number).addPsum(1, Money::parse(fixedSum));
    } else {
        number = m_bench->nextNumber();
        Estimate estimate(m_bench->connection(), number);
        writeCostedEstimate(estimate, seed);
    }
    const QMap<QString, Money> row0 = prepare(number, QStringLiteral("GROUPID = 0"));
    const Money price = printed(row0["GROSSSELLTOTAL"]);
    const Money sums = printed(row0["PSUMS"]);
    QVERIFY(row0["TOTALCOMCOST"] > Money() && row0["TOTALMAINTCOST"] > Money());
    if (seed == 0 && fixedSum.isEmpty())
        QCOMPARE(price, Money::parse("3748.87"));

    // The customer documents: the sections' lines and the non-dispersed sums make the price.
    for (const auto& [stateIndex, node] : {std::pair{131, QStringLiteral("Section Rates")},
                                           std::pair{137, QStringLiteral("Quotation")},
                                           std::pair{151, QStringLiteral("Invoice")}}) {
        const QStringList text = print(stateIndex, node);
        const QString tag = node + QStringLiteral(", estimate ") + m_module->EstimateNo;
        const Money sectionLines = total(amounts(text, SectionLine));
        QCOMPARE(single(text, QStringLiteral("Non-dispersed sums")), sums);
        QVERIFY2(sectionLines + sums == price, qPrintable(tag));
        if (stateIndex == 151) {
            // The net as printed, its tax, and their sum.
            const Money net = single(text, QStringLiteral("Net amount"));
            const Money tax = single(text, QStringLiteral("Tax at"));
            QVERIFY2(net == price, qPrintable(tag));
            QVERIFY2(tax == printed(TfrmInvoice::taxOf(net, Money::parse("17.5"))), qPrintable(tag));
            QCOMPARE(single(text, QStringLiteral("^\\s*Total\\s")), net + tax);
        } else {
            QVERIFY2(single(text, GrandTotal) == price, qPrintable(tag));
        }
    }

    // The rate schedules: every line, commissioning and maintenance make the price without the
    // non-dispersed sums, section by section and in all.
    for (const auto& [stateIndex, node] : {std::pair{114, QStringLiteral("Unit Rates")},
                                           std::pair{113, QStringLiteral("Unit Rates - Item and Time")},
                                           std::pair{116, QStringLiteral("Unit Rates - Item Only")},
                                           std::pair{117, QStringLiteral("Unit Rates - Time Only")},
                                           std::pair{121, QStringLiteral("Assembly Rates")}}) {
        const QStringList text = print(stateIndex, node);
        const QString tag = node + QStringLiteral(", estimate ") + m_module->EstimateNo;
        const QString extras = QStringLiteral("^\\s*(Material|Labour|Commissioning|Maintenance)\\s+[-\\d]");
        const QList<Money> others = amounts(text, extras);
        const QList<Money> sectionTotals = amounts(text, QStringLiteral("Section total"));
        const Money grandTotal = single(text, GrandTotal);
        QVERIFY2(grandTotal == price - sums, qPrintable(tag));
        QVERIFY2(total(sectionTotals) == grandTotal, qPrintable(tag));
        // The summary repeats the section footers' other kinds: each counts once.
        QVERIFY2(total(amounts(text, ItemLine)) + total(others) / Money(2) == grandTotal, qPrintable(tag));
        QVERIFY2(others.size() >= 4, qPrintable(tag));   // commissioning and maintenance in a section and in all
    }

    // The schedules without quantities print commissioning and maintenance as the others do.
    for (const auto& [stateIndex, node, full] : {std::tuple{115, QStringLiteral("Unit Rates - Without Qty"), 114},
                                                 std::tuple{122, QStringLiteral("Assembly Rates - Without Qty"), 121}}) {
        const QList<Money> withQuantities = amounts(print(full, node.left(node.indexOf(QStringLiteral(" - ")))), OtherKinds);
        const QStringList text = print(stateIndex, node);
        QVERIFY2(withQuantities.size() >= 4, qPrintable(node));
        QVERIFY2(amounts(text, OtherKinds) == withQuantities, qPrintable(node + QStringLiteral(", estimate ") + number));
    }
}

// Without maintenance hours the schedule has no maintenance line, and still adds up.
void TestReportTotals::aKindWithoutAmountPrintsNoLine()
{
    const QMap<QString, Money> row0 = prepare(writeWorkedExample(*m_bench), QStringLiteral("MAINTTIME = 0"));
    const QStringList text = print(114, QStringLiteral("Unit Rates"));
    QCOMPARE(amounts(text, QStringLiteral("Maintenance")).size(), 0);
    QCOMPARE(amounts(text, QStringLiteral("Commissioning")).size(), 3);   // two sections and in all
    QCOMPARE(single(text, QStringLiteral("^\\s*Total\\s+[-\\d]")),
             printed(row0["GROSSSELLTOTAL"]) - printed(row0["PSUMS"]));
}

// A section of notes that carries a dispersed cost of its own: the rate schedules give it a line
// of its own, so that they still add up to the price. The line has no quantity and no rate of its
// own beside its amount; the schedules without quantities show the amount as its rate.
void TestReportTotals::sectionWithoutPricedLinesKeepsItsAmount()
{
    const QString number = writeWorkedExample(*m_bench);
    {
        Estimate estimate(m_bench->connection(), number);
        estimate.addSection(3, 1, QStringLiteral("Preliminaries"));
        Item note{.section = 3, .sectionQty = 1, .text = true};
        estimate.insertItem(note);
        estimate.addPrelim(3, QStringLiteral("A"), Money(), Money(500));
        m_bench->connection().commit();
    }
    const QMap<QString, Money> row0 = prepare(number, QStringLiteral("GROUPID = 0"));
    const Money price = printed(row0["GROSSSELLTOTAL"]) - printed(row0["PSUMS"]);
    const QString ownLine = QStringLiteral("^\\s*Preliminaries\\s+[-\\d]");
    QList<Money> ownAmounts;
    for (const auto& [stateIndex, node] : {std::pair{114, QStringLiteral("Unit Rates")},
                                           std::pair{121, QStringLiteral("Assembly Rates")}}) {
        const QStringList text = print(stateIndex, node);
        QVERIFY2(single(text, GrandTotal) == price, qPrintable(node));
        // The cost and its share of the additional percentage, and no figure beside it.
        ownAmounts << single(text, ownLine);
        QVERIFY2(ownAmounts.last() > Money(500), qPrintable(node));
        QVERIFY2(text.filter(QRegularExpression(ownLine)).first().contains(
                     QRegularExpression(QStringLiteral("^\\s*Preliminaries\\s+[\\d,]+\\.\\d\\d$"))),
                 qPrintable(node + ": " + text.filter(QRegularExpression(ownLine)).first()));
    }
    QCOMPARE(ownAmounts.first(), ownAmounts.last());
    for (const auto& [stateIndex, node] : {std::pair{115, QStringLiteral("Unit Rates - Without Qty")},
                                           std::pair{122, QStringLiteral("Assembly Rates - Without Qty")}}) {
        const QStringList own = print(stateIndex, node).filter(QRegularExpression(ownLine));
        QCOMPARE(own.size(), 1);
        QCOMPARE(figure(own.first().section(QRegularExpression(QStringLiteral("\\s+")), -1)), ownAmounts.first());
    }
}

// Two sections whose groups share an ID (Edit Item stores the ID typed): each section's assembly
// holds its own lines, so the Assembly Rates' sections cost what the Unit Rates' do.
void TestReportTotals::groupsOfTwoSectionsWithOneIdStayApart()
{
    const QString number = writeWorkedExample(*m_bench);
    prepare(number, QStringLiteral("GROUPID = 1, BILLQTY = 1, "
                                   "BILLNAME = IIF(SECTIONNO = 1, 'Panel board', 'Cable run')"));
    const QStringList units = print(114, QStringLiteral("Unit Rates"));
    const QStringList assemblies = print(121, QStringLiteral("Assembly Rates"));
    const QList<Money> sections = amounts(units, QStringLiteral("Section total"));
    QCOMPARE(sections.size(), 2);
    QCOMPARE(amounts(assemblies, QStringLiteral("Section total")), sections);
    // An assembly a section: its lines' material and labour.
    const QList<Money> lines = amounts(units, ItemLine);
    QCOMPARE(amounts(assemblies, QStringLiteral("^\\s*Panel board\\s")), QList<Money>{lines.at(0) + lines.at(1)});
    QCOMPARE(amounts(assemblies, QStringLiteral("^\\s*Cable run\\s")), QList<Money>{lines.at(2) + lines.at(3)});
}

QString TestReportTotals::writeCostsInFractionsOfACent()
{
    const QString number = m_bench->nextNumber();
    Estimate estimate(m_bench->connection(), number);
    Settings settings;
    settings.labRate[0] = Money(25);
    estimate.create(settings);
    estimate.addSection(1, 1, QStringLiteral("Plant room"));
    estimate.addSection(2, 1, QStringLiteral("Small parts"));
    Item plant = line(1, 1, "1", "700", "555.2025", "49.6485", "0", "0", 1, 1);
    estimate.insertItem(plant);
    for (int n = 0; n < 3; ++n) {
        Item washer = line(2, 1, "1", "0.01", "0.005", "0", "0", "0", 1, 1);
        estimate.insertItem(washer);
    }
    Item gland = line(2, 1, "48", "5.98", "3.588", "0", "0", "0", 1, 1);
    estimate.insertItem(gland);
    m_bench->connection().executeImmediate("UPDATE OR INSERT INTO SUPPLIER (ID, NAME) VALUES (31, 'Northgate') MATCHING (ID)");
    m_bench->connection().executeImmediate("UPDATE OR INSERT INTO SUPPLIER (ID, NAME) VALUES (32, 'Riverside') MATCHING (ID)");
    // The one-off washers from one supplier, the rest from the other.
    return partsOfTheirOwn(number, QStringLiteral(", SUPPLIER = IIF(ACTUALCOST = 0.005, 31, 32)"));
}

QString TestReportTotals::partsOfTheirOwn(const QString& number, const QString& more)
{
    Query parts(m_bench->connection(),
                QStringLiteral("UPDATE ITEM SET UN = 'P' || INDEXID, CAT = 'C' || INDEXID, DESCRIPTION = 'Part ' || INDEXID%1 "
                               "WHERE ESTIMATE = :E AND ITEM_TYPE <> 'T'").arg(more));
    parts.param("E").setAsString(number);
    parts.execute();
    m_bench->connection().commit();
    m_module->EstimateNo = number;
    m_module->ReCalcEstimate();
    return number;
}

void TestReportTotals::materialListsTotalThePrintedLines_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    QTest::newRow("material list") << "Material List" << 21;
    QTest::newRow("by supplier") << "Material List by Supplier" << 23;
}

// Every line prints its cost to the cent beside its unit cost as stored, so that it multiplies
// out, and every total is the sum of the lines printed above it: three one-off lines of 0.005
// print 0.01 each and count so.
void TestReportTotals::materialListsTotalThePrintedLines()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    writeCostsInFractionsOfACent();
    const QStringList text = print(stateIndex, node);
    const QString partLine = QStringLiteral("^\\s*C\\d+\\s+Part \\d+\\s");
    QList<Money> lines = amounts(text, partLine);
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (QList<Money>{Money::parse("0.01"), Money::parse("0.01"), Money::parse("0.01"), Money::parse("172.22"),
                                  Money::parse("555.20")}));
    // 48.00 x 3.588 = 172.224.
    QVERIFY2(text.filter(QRegularExpression(QStringLiteral("^\\s*C\\d+\\s+Part \\d+\\s+48\\.00\\s+3\\.588\\s+172\\.22$"))).size() == 1,
             qPrintable(text.join('\n')));
    // The stored material cost is 727.4415; the list totals what it prints.
    QCOMPARE(single(text, GrandTotal), total(lines));
    QCOMPARE(total(lines), Money::parse("727.45"));
    if (stateIndex == 23) {
        // A supplier's total under its lines: the washers', then the plant and the glands'.
        const QList<Money> suppliers = amounts(text, QStringLiteral("^\\s*[\\d,]+\\.\\d\\d$"));
        QCOMPARE(suppliers, (QList<Money>{Money::parse("0.03"), Money::parse("727.42")}));
    }
}

// Every row's "Mat + Lab" is its printed material and labour added up, on the sections' rows and
// on the estimate's; each figure is the row's own, to the cent, as the Markup tab shows it.
void TestReportTotals::sectionCostTotalsAddMaterialAndLabourAsPrinted()
{
    const QString number = writeCostsInFractionsOfACent();
    Estimate estimate(m_bench->connection(), number);
    QCOMPARE(estimate.row(1)["TOTALMATLABCOST"], Money::parse("1796.415"));
    const QStringList text = print(33, QStringLiteral("Section Cost Totals"));
    const auto row = [&](const QString& name) { return figuresOfLine(text, QStringLiteral("^\\s*\\d+\\s+") + name + "\\s").mid(0, 3); };
    QCOMPARE(row(QStringLiteral("Plant room")),
             (QList<Money>{Money::parse("555.20"), Money::parse("1241.21"), Money::parse("1796.41")}));
    QCOMPARE(row(QStringLiteral("Small parts")), (QList<Money>{Money::parse("172.24"), Money(), Money::parse("172.24")}));
    QCOMPARE(row(QStringLiteral("ALL SECTIONS")),
             (QList<Money>{Money::parse("727.44"), Money::parse("1241.21"), Money::parse("1968.65")}));
    for (int section : {0, 1, 2}) {
        const QMap<QString, Money> figures = estimate.row(section);
        const QList<Money> printedRow = row(section == 0 ? QStringLiteral("ALL SECTIONS")
                                                          : section == 1 ? QStringLiteral("Plant room") : QStringLiteral("Small parts"));
        QCOMPARE(printedRow.at(0), printed(figures["TOTALMATCOST"]));
        QCOMPARE(printedRow.at(1), printed(figures["TOTALFITCOST"]));
        QCOMPARE(printedRow.at(2), printedRow.at(0) + printedRow.at(1));
    }
}

// Hours as the Markup tab shows them, three decimals on every row: 49.6485 beside none.
void TestReportTotals::markupSummaryShowsHoursAsOneTime()
{
    writeCostsInFractionsOfACent();
    const QStringList text = print(31, QStringLiteral("Markup Summary"));
    const auto hoursOf = [&](const QString& name) {
        const QStringList line = text.filter(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+") + name + "\\s"));
        return line.size() == 1 ? line.first().section(QRegularExpression(QStringLiteral("\\s+")), -5, -5) : QString();
    };
    QCOMPARE(hoursOf(QStringLiteral("ALL SECTIONS")), QStringLiteral("49.649"));
    QCOMPARE(hoursOf(QStringLiteral("Plant room")), QStringLiteral("49.649"));
    QCOMPARE(hoursOf(QStringLiteral("Small parts")), QStringLiteral("0.000"));
}

void TestReportTotals::schedulesLeaveNoGapForKindsWithoutAmount_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    QTest::addColumn<QString>("closing");   // the line that ends a section
    QTest::newRow("unit rates") << "Unit Rates" << 114 << "Section total";
    QTest::newRow("assembly rates") << "Assembly Rates" << 121 << "Section total";
    QTest::newRow("unit rates without quantities") << "Unit Rates - Without Qty" << 115 << "";
    QTest::newRow("assembly rates without quantities") << "Assembly Rates - Without Qty" << 122 << "";
}

// Without commissioning and maintenance a section's total follows its last line at once, and a
// schedule without totals goes straight on to the next section: no empty lines where the kinds
// without an amount would stand.
void TestReportTotals::schedulesLeaveNoGapForKindsWithoutAmount()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    QFETCH(QString, closing);
    prepare(writeWorkedExample(*m_bench), QStringLiteral("COMTIME = 0, MAINTTIME = 0"));
    Report report;
    prepareReport(report, stateIndex, node);
    const QStringList text = report.pages().text().split('\n');
    QVERIFY2(text.filter(QRegularExpression(QStringLiteral("^(Commissioning|Maintenance)$"))).isEmpty(), qPrintable(text.join(" | ")));
    // From one printed line to the next below it, from the first section on: never more than a
    // line's room.
    int closings = 0;
    for (const ReportPage& page : report.pages().pages) {
        std::vector<QRectF> lines;
        double sections = 1e9;
        for (const PageItem& item : page.items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                for (const TextLine& line : t->lines)
                    lines.push_back(line.rect);
                closings += int(!closing.isEmpty() && t->lines.front().text == closing);
                if (t->lines.front().text.startsWith(QStringLiteral("Section 1:")))
                    sections = t->lines.front().rect.top();
            }
        }
        std::erase_if(lines, [&](const QRectF& line) { return line.top() < sections; });
        std::sort(lines.begin(), lines.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
        for (size_t i = 1; i < lines.size(); ++i)
            QVERIFY2(lines[i].top() - lines[i - 1].bottom() < 5.0,
                     qPrintable(QStringLiteral("%1 mm of nothing above the line at %2 mm: %3")
                                    .arg(lines[i].top() - lines[i - 1].bottom()).arg(lines[i].top()).arg(text.join(" | "))));
    }
    QCOMPARE(closings, closing.isEmpty() ? 0 : 2);
}

void TestReportTotals::estimatesOwnLinesStandUnderAHeading_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    for (const auto& [node, stateIndex] : {std::pair{"Unit Rates - Without Qty", 115}, std::pair{"Assembly Rates - Without Qty", 122},
                                           std::pair{"Unit Rates", 114}, std::pair{"Assembly Rates", 121}})
        QTest::newRow(node) << QString::fromLatin1(node) << stateIndex;
}

// After the last section the whole estimate's commissioning and maintenance follow a heading of
// their own, so that they do not read as the last section's.
void TestReportTotals::estimatesOwnLinesStandUnderAHeading()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    prepare(writeWorkedExample(*m_bench), QStringLiteral("GROUPID = 0"));
    const QStringList text = print(stateIndex, node);
    const auto lineOf = [&](const QString& pattern) {
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i).contains(QRegularExpression(pattern)))
                return i;
        }
        return -1;
    };
    const int lastSection = lineOf(QStringLiteral("Section 2:"));
    const int heading = lineOf(QStringLiteral("^\\s*All sections\\s*$"));
    QVERIFY2(lastSection > 0 && heading > lastSection, qPrintable(text.join('\n')));
    QCOMPARE(text.filter(QStringLiteral("All sections")).size(), 1);
    // The last section's own commissioning and maintenance come before the heading, the
    // estimate's after it.
    const QString other = QStringLiteral("^\\s*(Commissioning|Maintenance)\\s+[-\\d]");
    QCOMPARE(amounts(text.mid(heading), other).size(), 2);
    QCOMPARE(amounts(text.mid(lastSection, heading - lastSection), other).size(), 2);

    // Without them the schedules without totals print no heading either.
    if (node.endsWith(QStringLiteral("Without Qty"))) {
        prepare(writeWorkedExample(*m_bench), QStringLiteral("COMTIME = 0, MAINTTIME = 0"));
        QVERIFY(print(stateIndex, node).filter(QStringLiteral("All sections")).isEmpty());
    }
}

QString TestReportTotals::writeAwkwardEstimate()
{
    const QString number = m_bench->nextNumber();
    Estimate estimate(m_bench->connection(), number);
    Settings settings;
    settings.mcd = Money::parse("2.25");
    settings.comRate = Money(30);
    settings.comMarkup = Money::parse("10");
    settings.maintRate = Money(20);
    settings.maintMarkup = Money::parse("5.5");
    settings.matMarkup[0] = Money::parse("12.5");
    settings.matMarkup[1] = Money::parse("13.3");
    settings.labRate[0] = Money(25);
    settings.labMarkup[0] = Money::parse("17.5");
    estimate.create(settings);
    estimate.addSection(1, 1, QStringLiteral("Plant room"));
    estimate.addSection(2, 3, QStringLiteral("Risers"));
    estimate.addSubsection(2, 1, 2);
    const auto add = [&](Item item, int subsection = 0) {
        item.subsection = subsection;
        item.subsectionQty = subsection ? 2 : 1;
        estimate.insertItem(item);
    };
    add(line(1, 1, "48", "5.98", "3.588", "0.1235", "0", "0", 1, 1));
    add(line(1, 1, "133.5", "0.89", "0.6008", "0.05", "0.01", "0", 1, 1));     // 0.89 less 32.5 %
    add(line(1, 1, "25", "0.481", "0.4185", "0.0333", "0", "0.0125", 2, 1));   // 0.481 less 13 %
    add(line(1, 1, "7", "7.6455", "6.3075", "0.75", "0.1", "0", 2, 1));         // 7.6455 less 17.5 %
    for (int n = 0; n < 3; ++n)
        add(line(1, 1, "1", "0.01", "0.005", "0", "0", "0", 1, 1));
    add(line(2, 3, "10", "2.5", "2.2225", "0.3333", "0", "0", 1, 1));
    add(line(2, 3, "4", "8.9", "7.3335", "1.2345", "0.25", "0.1", 1, 1), 1);
    add(line(2, 3, "2.5", "0.89", "0.6008", "0.0667", "0", "0", 2, 1), 1);
    // Material 173.845 and labour 378.195 (15.1278 hours at 25.00): 173.85 and 378.20 to the cent,
    // 552.04 together.
    estimate.addSection(3, 1, QStringLiteral("Switch room"));
    add(line(3, 1, "1", "200", "173.845", "15.1278", "0", "0", 1, 1));
    estimate.addPrelim(0, QStringLiteral("A"), Money(), Money::parse("33.3333"));
    estimate.addPsum(0, Money::parse("99.995"));
    estimate.addPsum(1, Money::parse("120.005"));
    estimate.addPsum(1, Money::parse("0.0049"));
    return partsOfTheirOwn(number);
}

void TestReportTotals::materialLinesMultiplyOut_data()
{
    materialListsTotalThePrintedLines_data();
}

// A unit cost of four decimals prints all four, so that every line's quantity times its unit cost
// makes its total as printed (133.50 at 0.6008 is 80.21, where 0.601 would make 80.23); three
// decimals still show as three. The list's total is the sum of its lines.
void TestReportTotals::materialLinesMultiplyOut()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    writeAwkwardEstimate();
    const QStringList text = print(stateIndex, node);
    static const QRegularExpression partLine(QStringLiteral("^\\s*C\\d+\\s+Part \\d+\\s+([\\d,.]+)\\s+([\\d,.]+)\\s+([\\d,.]+)$"));
    QStringList units;
    Money lines;
    int count = 0;
    for (const QString& l : text) {
        const QRegularExpressionMatch m = partLine.match(l);
        if (!m.hasMatch())
            continue;
        ++count;
        const Money quantity = figure(m.captured(1)), unit = figure(m.captured(2)), printedTotal = figure(m.captured(3));
        QVERIFY2(printed(quantity * unit) == printedTotal, qPrintable(l));
        units << m.captured(2);
        lines += printedTotal;
    }
    QCOMPARE(count, 11);
    units.sort();
    QCOMPARE(units, (QStringList{"0.005", "0.005", "0.005", "0.4185", "0.6008", "0.6008", "173.845", "2.2225", "3.588", "6.3075",
                                 "7.3335"}));
    QCOMPARE(single(text, GrandTotal), lines);
}

// Every line prints its cost to the cent beside its quantity and its unit cost as stored, so that
// it multiplies out; a sub-section's lines make its total for one copy and that total times its
// quantity; a section's total is the sum of its lines and sub-section totals as printed: one copy
// of the section, its hours exactly the Sections tab's, its cost within the rounding of its lines.
void TestReportTotals::sectionCostDetailTotalsWhatItPrints()
{
    const QString number = writeAwkwardEstimate();
    Estimate estimate(m_bench->connection(), number);
    const QStringList text = print(35, QStringLiteral("Section Cost Detail"));
    const QString f = QStringLiteral("(-?[\\d,]+\\.\\d+)");
    const QRegularExpression itemLine(QStringLiteral("^\\s*C\\d+\\s+Part \\d+\\s+%1\\s+%1\\s+%1\\s+%1$").arg(f));
    const QRegularExpression oneCopy(QStringLiteral("^\\s*Sub-section (\\d+), one copy\\s+%1\\s+%1$").arg(f));
    const QRegularExpression copies(QStringLiteral("^\\s*Sub-section (\\d+) x (\\d+)\\s+%1\\s+%1$").arg(f));
    const QRegularExpression sectionTotal(QStringLiteral("^\\s*%1\\s+%1$").arg(f));
    const QRegularExpression sectionHeading(QStringLiteral("^\\s*Section (\\d+): "));
    const QRegularExpression subsectionHeading(QStringLiteral("^\\s*Sub-section (\\d+): .* \\(x 2\\)$"));
    struct Sum {
        Money cost, hours;
        int lines = 0;
    };
    Sum section, subsection;
    int sectionNo = 0, sections = 0, subsections = 0;
    for (const QString& l : text) {
        if (const QRegularExpressionMatch m = sectionHeading.match(l); m.hasMatch()) {
            sectionNo = m.captured(1).toInt();
            section = subsection = Sum();
        } else if (subsectionHeading.match(l).hasMatch()) {
            // The lines before belong to no sub-section: they count once.
            section.cost += subsection.cost;
            section.hours += subsection.hours;
            section.lines += subsection.lines;
            subsection = Sum();
        } else if (const QRegularExpressionMatch m = itemLine.match(l); m.hasMatch()) {
            const Money cost = figure(m.captured(3));
            QVERIFY2(printed(figure(m.captured(1)) * figure(m.captured(2))) == cost, qPrintable(l));
            subsection.cost += cost;
            subsection.hours += figure(m.captured(4));
            ++subsection.lines;
        } else if (const QRegularExpressionMatch m = oneCopy.match(l); m.hasMatch()) {
            QCOMPARE(figure(m.captured(2)), subsection.cost);
            QCOMPARE(figure(m.captured(3)), subsection.hours);
            ++subsections;
        } else if (const QRegularExpressionMatch m = copies.match(l); m.hasMatch()) {
            const Money times = Money(m.captured(2).toInt());
            QCOMPARE(times, Money(2));
            QCOMPARE(figure(m.captured(3)), subsection.cost * times);
            QCOMPARE(figure(m.captured(4)), subsection.hours * times);
            section.cost += subsection.cost * times;
            section.hours += subsection.hours * times;
            section.lines += subsection.lines;
            subsection = Sum();
        } else if (const QRegularExpressionMatch m = sectionTotal.match(l); m.hasMatch() && sectionNo > 0) {
            section.cost += subsection.cost;
            section.hours += subsection.hours;
            section.lines += subsection.lines;
            QVERIFY2(figure(m.captured(1)) == section.cost, qPrintable(QStringLiteral("section %1: %2").arg(sectionNo).arg(l)));
            QCOMPARE(figure(m.captured(2)), section.hours);
            // One copy of the section, as the Sections tab shows it.
            const QMap<QString, Money> row = estimate.row(sectionNo);
            QCOMPARE(section.hours, row["FITTIME"]);
            const Money off = section.cost - row["COST"];
            QVERIFY2((off < Money() ? -off : off) <= Money::parse("0.005") * Money(section.lines),
                     qPrintable(QStringLiteral("section %1 prints %2 of %3").arg(sectionNo).arg(l, row["COST"].toString())));
            ++sections;
            sectionNo = 0;
        }
    }
    QCOMPARE(sections, 3);
    QCOMPARE(subsections, 1);
    // The one-off lines print a cent each and count so: 172.22 + 80.21 + 10.46 + 44.15 + 0.03.
    QVERIFY2(text.filter(QRegularExpression(QStringLiteral("^\\s*307\\.07\\s+"))).size() == 1, qPrintable(text.join('\n')));
}

void TestReportTotals::markupReportsMakeTheirFiguresFromTheirColumns_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    QTest::newRow("overview") << "Markup Overview" << 30;
    QTest::newRow("detail") << "Markup Detail" << 32;
}

// Every row's printed columns make its printed figures: material, labour, commissioning and
// maintenance its cost; cost and uplift its sell; with the dispersed costs, the additional
// percentage and the non-dispersed sums its price. Cost, sell, sums and price are the row's own
// to the cent, as the Markup tab and the documents show them (the price the Quotation's); every
// other figure is its own to the cent too, but for the last of those that make a total, which
// takes what their cents differ from it. A section's non-dispersed sums listed beneath it make its
// sums.
void TestReportTotals::markupReportsMakeTheirFiguresFromTheirColumns()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    const QString number = writeAwkwardEstimate();
    Estimate estimate(m_bench->connection(), number);
    const QStringList text = print(stateIndex, node);
    const bool overview = stateIndex == 30;
    const auto closes = [](Money printedPart, Money exact) {   // within the cents of up to four parts
        const Money off = printedPart - exact;
        return (off < Money() ? -off : off) < Money::parse("0.03");
    };
    for (const auto& [section, name] : {std::pair{0, QStringLiteral("ALL SECTIONS")}, std::pair{1, QStringLiteral("Plant room")},
                                        std::pair{2, QStringLiteral("Risers")}, std::pair{3, QStringLiteral("Switch room")}}) {
        QMap<QString, Money> row = estimate.row(section);
        const QString tag = node + QStringLiteral(", ") + name;
        const QList<Money> p = figuresOfLine(text, QStringLiteral("^\\s*%1\\s+%2\\s").arg(section).arg(name));
        QVERIFY2(p.size() == (overview ? 10 : 7), qPrintable(tag));
        const QList<Money> parts = overview ? p.mid(0, 4) + p.mid(5, 4) : QList<Money>{p.at(0)} + p.mid(1, 1) + p.mid(3, 3);
        const Money cost = overview ? p.at(4) : p.at(0), uplift = parts.at(parts.size() - 4), dispersed = parts.at(parts.size() - 3),
                    additional = parts.at(parts.size() - 2), sums = parts.last(), price = p.last();
        if (overview) {
            // The kinds but the last that has an amount are their own; that one closes the cost.
            const char* kinds[] = {"TOTALMATCOST", "TOTALFITCOST", "TOTALCOMCOST", "TOTALMAINTCOST"};
            int last = 3;
            while (last > 0 && row[QString::fromLatin1(kinds[last])].isZero())
                --last;
            for (int k = 0; k < 4; ++k) {
                const Money exact = row[QString::fromLatin1(kinds[k])];
                QVERIFY2(k < last ? p.at(k) == printed(exact) : k == last ? closes(p.at(k), exact) : p.at(k).isZero(),
                         qPrintable(tag + QStringLiteral(" ") + kinds[k]));
            }
            QVERIFY2(p.at(0) + p.at(1) + p.at(2) + p.at(3) == cost, qPrintable(tag));
        } else {
            QVERIFY2(cost + uplift == p.at(2), qPrintable(tag));
            QCOMPARE(p.at(2), printed(row["TOTALSELL"]));
        }
        QVERIFY2(cost + uplift + dispersed + additional + sums == price, qPrintable(tag));
        QCOMPARE(cost, printed(row["TOTALCOST"]));
        QCOMPARE(sums, printed(row["PSUMS"]));
        QCOMPARE(price, printed(row["GROSSSELLTOTAL"]));
        QCOMPARE(dispersed, printed(row["PRELIM_TOTAL"]));   // the additional percentage closes the price
        QVERIFY2(closes(uplift, row["TOTALUPLIFT"]) && closes(additional, row["MCDCOST"]) && !additional.isZero(), qPrintable(tag));
    }
    // Material 173.845 and labour 378.195: 173.85 and 378.19 make the cost of 552.04; an additional
    // percentage of 2.25 % closes the price, 104.06 where no column showed it.
    if (overview)
        QCOMPARE(figuresOfLine(text, QStringLiteral("^\\s*3\\s+Switch room\\s")).mid(0, 5),
                 (QList<Money>{Money::parse("173.85"), Money::parse("378.19"), Money(), Money(), Money::parse("552.04")}));
    if (!overview) {
        // Section 1's two fixed sums, 120.005 and 0.0049, print 120.01 and 0.00: its 120.01.
        const QList<Money> listed = amounts(text, QStringLiteral("Non-dispersed: "));
        QCOMPARE(listed, (QList<Money>{Money::parse("100.00"), Money::parse("120.01"), Money()}));
        QCOMPARE(listed.at(1) + listed.at(2), printed(estimate.row(1)["PSUMS"]));
    }
}

QTEST_MAIN(TestReportTotals)
#include "test_report_totals.moc"
