// What the printed documents hold, read back by other programs: every export of the invoice, the
// quotation and the section rates carries the figures their summaries print (the comma-separated
// file, read by python3's csv module, the same net, tax, sums and total as the text export and the
// PDF; the other formats read by the readers of the export tests), and those figures are the price
// the Markup tab shows, also with fixed sums of half a cent; the rate schedules print a long
// description whole and their files carry it whole, each kind of figure in one column; a text line
// of the section cost detail prints its text alone.
#include "EstimateReport.h"
#include "WorkedExample.h"
#include "PdfText.h"
#include "TestSupport.h"

#include "data/DisplayFormat.h"
#include "data/Query.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reporting/ReportLayoutSettings.h"
#include "reporting/ReportNodes.h"
#include "reporting/TDataModuleReport.h"
#include "reporting/TfrmInvoice.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMultiMap>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

enum class Fields { Filled, All };

// The records of a CSV file as python3's csv module reads them, each with its empty fields left
// out, or with every field in its column.
QList<QStringList> csvRecords(const QString& path, Fields fields = Fields::Filled)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps([[c for c in r if c or sys.argv[2] == 'all'] for r in csv.reader(f, strict=True)]))"),
             path, fields == Fields::All ? QStringLiteral("all") : QStringLiteral("filled")});
    p.waitForFinished(60000);
    QList<QStringList> out;
    for (const QJsonValue& record : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : record.toArray())
            fields << field.toString();
        out << fields;
    }
    return out;
}

// The figure at the end of the first record (CSV) or line (text) that starts with `label`.
QString figureAfter(const QList<QStringList>& records, const QString& label)
{
    for (const QStringList& r : records) {
        if (r.size() > 1 && r.first().startsWith(label))
            return r.last();
    }
    return QString();
}

QList<QStringList> textLines(const QString& path)
{
    QFile file(path);
    QList<QStringList> out;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            // Columns of the text export stand two or more blanks apart.
            const QStringList columns = line.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
            if (!columns.isEmpty())
                out << columns;
        }
    }
    return out;
}

// Every text a reader found, whatever the shape of its JSON answer.
void collectTexts(const QJsonValue& value, QStringList& out)
{
    if (value.isString())
        out << value.toString();
    for (const QJsonValue& v : value.toArray())
        collectTexts(v, out);
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        collectTexts(it.value(), out);
}

// The texts of an exported file as the reader beside the export tests finds them (unrtf for RTF,
// an HTML or XML parser, xlrd, the WK1 records).
QStringList readBack(ExportFormat format, const QString& path)
{
    static const QMap<ExportFormat, QStringList> readers = {
        {ExportFormat::Rtf, {"read_rtf.py"}},          {ExportFormat::Html, {"read_html.py", "html"}},
        {ExportFormat::Xhtml, {"read_html.py", "xml"}}, {ExportFormat::Spreadsheet, {"read_xls.py"}},
        {ExportFormat::Lotus, {"read_wk1.py"}}};
    QStringList arguments = readers.value(format);
    arguments[0] = TestSupport::sourceDir() + "/tests/report/" + arguments[0];
    arguments.insert(1, path);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), arguments);
    p.waitForFinished(60000);
    const QJsonDocument found = QJsonDocument::fromJson(p.readAllStandardOutput());
    QStringList texts;
    collectTexts(found.isObject() ? QJsonValue(found.object()) : QJsonValue(found.array()), texts);
    return texts;
}

// Every cell of an exported file as "row, column: text": the CSV as python3's csv module reads it,
// the sheets as their readers beside the export tests do.
QMap<std::pair<int, int>, QString> cellsOf(ExportFormat format, const QString& path)
{
    QMap<std::pair<int, int>, QString> cells;
    if (format == ExportFormat::Csv) {
        const QList<QStringList> records = csvRecords(path, Fields::All);
        for (int r = 0; r < records.size(); ++r) {
            for (int c = 0; c < records[r].size(); ++c) {
                if (!records[r][c].isEmpty())
                    cells.insert({r, c}, records[r][c]);
            }
        }
        return cells;
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {TestSupport::sourceDir() + (format == ExportFormat::Spreadsheet ? "/tests/report/read_xls.py" : "/tests/report/read_wk1.py"), path});
    p.waitForFinished(60000);
    const QJsonDocument found = QJsonDocument::fromJson(p.readAllStandardOutput());
    for (const QJsonValue& cell : format == ExportFormat::Spreadsheet ? found.array() : found.object()["labels"].toArray())
        cells.insert({cell[0].toInt(), cell[1].toInt()}, cell[format == ExportFormat::Spreadsheet ? 2 : 3].toString());
    return cells;
}

QString shown(Money amount)
{
    return amount.toString(2, QLocale());
}

}

class TestReportDocuments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void summaryFiguresInEveryExport_data();
    void summaryFiguresInEveryExport();
    void rateSchedulesKeepTextsWholeAndFiguresInColumns_data();
    void rateSchedulesKeepTextsWholeAndFiguresInColumns();
    void sectionCostDetailPrintsNoFiguresOnTextLines();
    void sectionCostDetailShowsHoursAsTime();
    void sheetsHoldDescriptionsAndParagraphsWhole_data();
    void sheetsHoldDescriptionsAndParagraphsWhole();
    void materialListsPrintTextsWhole_data();
    void materialListsPrintTextsWhole();
    void documentsLeaveOutEmptyAddressLines_data();
    void documentsLeaveOutEmptyAddressLines();
    void invoiceHeadsItsLinesWithTheirColumns();
    void exportsHaveNoEmptyColumn_data();
    void exportsHaveNoEmptyColumn();
    void rateSchedulesLabelTheirTotalsInTheDescriptionColumn_data();
    void rateSchedulesLabelTheirTotalsInTheDescriptionColumn();

private:
    // The report of the node, prepared on the worked example as a run prepares it; an invoice
    // takes its amounts from the invoice dialog, which answers them as text.
    void prepare(Report& report, const QString& node, int stateIndex, QStringList* invoiceAmounts = nullptr);

    std::unique_ptr<Pricing::Workbench> m_bench;
    std::unique_ptr<TDataModuleReport> m_module;
    QTemporaryDir m_dir;
    QString m_price;   // as the Markup tab shows it
};

// Longer than any rate schedule's description column.
const QString LongDescription =
    QStringLiteral("Cable tray 300 mm, heavy duty return flange, hot dip galvanised, couplers, brackets, ending here");

void TestReportDocuments::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TestSupport::scriptDialogs();
    m_bench = Pricing::openWorkbench(QStringLiteral("DX"));
    const QString number = writeWorkedExample(*m_bench);
    // A fixed sum of half a cent below 0: it is printed as -100.01 and counted so.
    Pricing::Estimate estimate(m_bench->connection(), number);
    estimate.addPsum(1, Money::parse("-720.005"));
    Query describe(m_bench->connection(), QStringLiteral("UPDATE ITEM SET DESCRIPTION = :D WHERE ESTIMATE = :E AND INDEXID = "
                                                      "(SELECT MIN(INDEXID) FROM ITEM WHERE ESTIMATE = :E AND ITEM_TYPE <> 'T')"));
    describe.param("D").setAsString(LongDescription);
    describe.param("E").setAsString(number);
    describe.execute();
    m_bench->connection().executeImmediate("UPDATE DEFAULTS SET VATRATE = 17.5, INVOICENO = 7, AUTOINVOICENO = 0");
    m_bench->connection().commit();
    m_module = std::make_unique<TDataModuleReport>(m_bench->params(), QStringLiteral("ANN"));
    m_module->EstimateNo = number;
    m_module->ReCalcEstimate();
    m_price = formatNumber(estimate.row(0)["GROSSSELLTOTAL"], MoneyFormat, QLocale());
}

void TestReportDocuments::prepare(Report& report, const QString& node, int stateIndex, QStringList* invoiceAmounts)
{
    QVERIFY(loadEstimateReport(report, *m_module, node, stateIndex));
    report.setVariable("Salutation", QStringLiteral("Ann"));
    ReportLayoutSettings().setDocumentVariables(report, false);
    if (invoiceAmounts) {
        TfrmInvoice dialog(*m_module);
        dialog.ActionUpdate->trigger();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.TotalAmount > Money());
        dialog.setReportVariables(report);
        *invoiceAmounts = {shown(dialog.NetAmount), shown(dialog.VatAmount), shown(dialog.TotalAmount)};
    }
    report.prepare();
    m_module->dbReport.commit();
}

void TestReportDocuments::summaryFiguresInEveryExport_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("invoice") << "Invoice" << QStringList{"Net amount", "Tax at", "Total"};
    QTest::newRow("quotation") << "Quotation" << QStringList{"Non-dispersed sums", "Total"};
    QTest::newRow("section rates") << "Section Rates" << QStringList{"Non-dispersed sums", "Total"};
}

void TestReportDocuments::summaryFiguresInEveryExport()
{
    QFETCH(QString, node);
    QFETCH(QStringList, labels);
    const bool invoice = node == u"Invoice";
    Report report;
    QStringList invoiceAmounts;
    prepare(report, node, invoice ? 151 : node == u"Quotation" ? 137 : 131, invoice ? &invoiceAmounts : nullptr);

    const QString pdf = m_dir.filePath(node + ".pdf");
    report.exportPdf(pdf);
    const QString pdfWords = pdfText(pdf);
    const QList<QStringList> text = textLines(ReportExport::exportReport(report.pages(), ExportFormat::Text, m_dir.filePath(node), false));
    const QList<QStringList> csv = csvRecords(ReportExport::exportReport(report.pages(), ExportFormat::Csv, m_dir.filePath(node), false));
    QStringList figures;
    for (const QString& label : labels) {
        const QString figure = figureAfter(text, label);
        QVERIFY2(!figure.isEmpty(), qPrintable(label + " not in the text export"));
        QVERIFY2(pdfWords.contains(figure), qPrintable(figure + " not in the PDF: " + pdfWords));
        QCOMPARE(figureAfter(csv, label), figure);
        figures << figure;
    }
    for (ExportFormat format : {ExportFormat::Rtf, ExportFormat::Html, ExportFormat::Xhtml, ExportFormat::Spreadsheet, ExportFormat::Lotus}) {
        const QStringList texts = readBack(format, ReportExport::exportReport(report.pages(), format, m_dir.filePath(node), false));
        for (const QString& figure : std::as_const(figures))
            QVERIFY2(texts.filter(figure).size() >= 1,
                     qPrintable(QStringLiteral("%1 not in the %2 export: %3").arg(figure).arg(int(format)).arg(texts.join(" | "))));
    }
    // The price: the net of the invoice, the total of the others; the printed lines make it.
    QCOMPARE(figures.at(invoice ? 0 : 1), m_price);
    if (invoice) {
        QCOMPARE(figures, invoiceAmounts);
        const Money net = Money::parse(QString(figures.at(0)).remove(u','));
        QCOMPARE(figures.at(1), shown(TfrmInvoice::taxOf(net, Money::parse("17.5"))));
        QCOMPARE(figures.at(2), shown(net + Money::parse(QString(figures.at(1)).remove(u','))));
    }
}

void TestReportDocuments::rateSchedulesKeepTextsWholeAndFiguresInColumns_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    for (const auto& [node, stateIndex] : {std::pair{"Unit Rates", 114}, std::pair{"Unit Rates - Item and Time", 113},
                                           std::pair{"Unit Rates - Item Only", 116}, std::pair{"Unit Rates - Time Only", 117},
                                           std::pair{"Assembly Rates", 121}})
        QTest::newRow(node) << QString::fromLatin1(node) << stateIndex;
}

// A description too long for its column wraps in print and stands whole in its field; the line
// totals, the section totals and the total share a column.
void TestReportDocuments::rateSchedulesKeepTextsWholeAndFiguresInColumns()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    Report report;
    prepare(report, node, stateIndex);
    const QString pdf = m_dir.filePath(node + ".pdf");
    report.exportPdf(pdf);
    const QString printedText = pdfText(pdf);
    QVERIFY2(printedText.contains(QStringLiteral("ending here")) && !printedText.contains(QChar(0x2026)), qPrintable(printedText));

    const QList<QStringList> csv = csvRecords(ReportExport::exportReport(report.pages(), ExportFormat::Csv, m_dir.filePath(node), false), Fields::All);
    const auto lastFilled = [](const QStringList& record) {
        for (qsizetype i = record.size() - 1; i >= 0; --i) {
            if (!record.at(i).isEmpty())
                return int(i);
        }
        return -1;
    };
    int lineColumn = -1;
    QList<int> totalColumns;
    Money figure;
    for (const QStringList& record : csv) {
        if (record.contains(LongDescription))
            lineColumn = lastFilled(record);
        else if ((record.contains(QStringLiteral("Section total")) || record.contains(QStringLiteral("Total")))
                 && Money::tryParse(QString(record.value(lastFilled(record))).remove(u','), figure))
            totalColumns << lastFilled(record);   // not the column heading
    }
    QVERIFY2(lineColumn >= 0, "the description is not whole in any record");
    QCOMPARE(totalColumns.size(), 3);   // two sections and the estimate
    QCOMPARE(totalColumns, QList<int>(3, lineColumn));
}

// The costing list shows a text line's text and nothing in its figure columns; so does the
// report, instead of a row of zeros.
void TestReportDocuments::sectionCostDetailPrintsNoFiguresOnTextLines()
{
    Report report;
    prepare(report, QStringLiteral("Section Cost Detail"), 35);
    const QList<QStringList> csv = csvRecords(ReportExport::exportReport(report.pages(), ExportFormat::Csv, m_dir.filePath("detail"), false));
    QList<QStringList> textLine, figureLines;
    for (const QStringList& record : csv) {
        if (record.contains(QStringLiteral("A line of text")))
            textLine << record;
        else if (record.size() - record.count(LongDescription) == 4)   // quantity, unit cost, cost and hours of an item line
            figureLines << record;
    }
    QCOMPARE(textLine, QList<QStringList>{QStringList{QStringLiteral("A line of text")}});
    QCOMPARE(figureLines.size(), Pricing::workedItems().size());   // the item lines keep their figures
}

// Hours are a time wherever they stand: each line's and each section's with three or four
// decimals, as the costing list shows them, and a section's sum is the sum of its lines as printed
// (it was rounded to two decimals beside lines of four).
void TestReportDocuments::sectionCostDetailShowsHoursAsTime()
{
    Report report;
    prepare(report, QStringLiteral("Section Cost Detail"), 35);
    const QList<QStringList> csv = csvRecords(ReportExport::exportReport(report.pages(), ExportFormat::Csv, m_dir.filePath("hours"), false));
    const QRegularExpression time(QStringLiteral("^\\d+\\.\\d{3,4}$"));
    QStringList lines, sums;
    Money section;
    const QRegularExpression number(QStringLiteral("^[\\d,]+\\.\\d+$"));
    for (const QStringList& record : csv) {
        if (!number.match(record.last()).hasMatch())
            continue;   // headings and texts
        if (record.size() >= 4) {   // quantity, unit cost, cost and hours of an item line (after its texts)
            lines << record.last();
            section += Money::parse(record.last());
        } else if (record.size() == 2) {   // a section's cost and hours
            sums << record.last();
            QCOMPARE(Money::parse(record.last()), section);
            section = Money();
        }
    }
    QCOMPARE(sums.size(), 2);
    for (const QString& hours : lines + sums)
        QVERIFY2(time.match(hours).hasMatch(), qPrintable(hours + " among " + (lines + sums).join(" | ")));
}

void TestReportDocuments::sheetsHoldDescriptionsAndParagraphsWhole_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("spreadsheet") << ExportFormat::Spreadsheet;
    QTest::newRow("lotus") << ExportFormat::Lotus;
}

// In the sheets a description the print wraps stands whole in one cell, on the row of its
// figures, and the quotation's letter is a row a paragraph, each whole in its cell.
void TestReportDocuments::sheetsHoldDescriptionsAndParagraphsWhole()
{
    QFETCH(ExportFormat, format);
    const QStringList paragraphs{
        QStringLiteral("Thank you for asking us to price the electrical installation of the new offices, the plant room and "
                       "the car park at Riverside, to the drawings and the schedule of works issued with your enquiry."),
        QStringLiteral("The price below includes the distribution boards, the lighting, the small power and the fire alarm to "
                       "every floor, with the testing and commissioning of each system."),
        QStringLiteral("We look forward to hearing from you.")};
    Query letter(m_bench->connection(), QStringLiteral("UPDATE HEADER SET LETTER_TEXT = :L WHERE ESTIMATE = :E"));
    letter.param("L").setAsString(QStringLiteral(R"({\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs20 )")
                                  + paragraphs.join(QStringLiteral("\\par ")) + QStringLiteral("}"));
    letter.param("E").setAsString(m_module->EstimateNo);
    letter.execute();
    m_bench->connection().commit();

    // Every cell as "row: text".
    const auto rowsOf = [&](const Report& report, const QString& name) {
        QMultiMap<int, QString> cells;
        const auto found = cellsOf(format, ReportExport::exportReport(report.pages(), format, m_dir.filePath(name), false));
        for (auto it = found.begin(); it != found.end(); ++it)
            cells.insert(it.key().first, it.value());
        return cells;
    };

    Report rates;
    prepare(rates, QStringLiteral("Unit Rates"), 114);
    const QMultiMap<int, QString> rateCells = rowsOf(rates, QStringLiteral("rates"));
    const QList<int> rows = rateCells.keys(LongDescription);
    QCOMPARE(rows.size(), 1);
    // Its quantity, rate and total beside it, and none of its words on a row of its own.
    QCOMPARE(rateCells.values(rows.first()).size(), 4);
    for (const QString& text : rateCells.values())
        QVERIFY2(text == LongDescription || !LongDescription.contains(text), qPrintable(text));

    Report quotation;
    prepare(quotation, QStringLiteral("Quotation"), 137);
    // The print wraps the first two paragraphs.
    const QStringList printedLines = quotation.pages().pages.front().lines();
    QVERIFY2(!printedLines.contains(paragraphs[0]) && !printedLines.contains(paragraphs[1]), qPrintable(printedLines.join(" | ")));
    const QMultiMap<int, QString> quoteCells = rowsOf(quotation, QStringLiteral("quotation"));
    QList<int> paragraphRows;
    for (const QString& paragraph : paragraphs) {
        const QList<int> found = quoteCells.keys(paragraph);
        QVERIFY2(found.size() == 1, qPrintable(paragraph + " | " + QStringList(quoteCells.values()).join(" | ")));
        paragraphRows << found.first();
    }
    QCOMPARE(paragraphRows, (QList<int>{paragraphRows[0], paragraphRows[0] + 1, paragraphRows[0] + 2}));
}

void TestReportDocuments::materialListsPrintTextsWhole_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    QTest::newRow("without cost") << "Material List Without Cost" << 22;
    QTest::newRow("by supplier without cost") << "Material List by Supplier Without Cost" << 24;
}

// Where the page has room the catalogue number (35 characters), the description (100) and the
// manufacturer (50) print whole, on more lines where they must, never cut short with "…".
void TestReportDocuments::materialListsPrintTextsWhole()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    const QString catalogue = QStringLiteral("CT300-HDRF-GALV-2000-XL-BRKT-COUPL5");
    const QString manufacturer = QStringLiteral("Northgate Cable Management Systems International Ltd").left(50);
    m_bench->connection().executeImmediate("UPDATE OR INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9300, '"
                                           + manufacturer.toLatin1() + "', 'NORTHGATE') MATCHING (CODE)");
    Query line(m_bench->connection(), QStringLiteral("UPDATE ITEM SET MAN = 9300, CAT = :C WHERE ESTIMATE = :E AND DESCRIPTION = :D"));
    line.param("C").setAsString(catalogue);
    line.param("E").setAsString(m_module->EstimateNo);
    line.param("D").setAsString(LongDescription);
    line.execute();
    m_bench->connection().commit();
    Report report;
    prepare(report, node, stateIndex);
    const QStringList lines = report.pages().pages.front().lines();
    const QString printed = lines.join(QString()).remove(u' ');
    for (const QString& text : {catalogue, LongDescription, manufacturer})
        QVERIFY2(printed.contains(QString(text).remove(u' ')), qPrintable(text + " | " + lines.join(" | ")));
    QVERIFY2(!printed.contains(QChar(0x2026)), qPrintable(lines.join(" | ")));
}

void TestReportDocuments::documentsLeaveOutEmptyAddressLines_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    QTest::newRow("quotation") << "Quotation" << 137;
    QTest::newRow("invoice") << "Invoice" << 151;
}

// The client's address prints its lines one under the other: an address line left empty (or never
// given) leaves no blank line in the middle of the address.
void TestReportDocuments::documentsLeaveOutEmptyAddressLines()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    Query address(m_bench->connection(), QStringLiteral("UPDATE HEADER SET CLIENT = 'Harbour Homes', CLIENT2 = '1 Quay Street', "
                                                         "CLIENT3 = NULL, CLIENT4 = 'Porthaven', CLIENT5 = '', CLIENT6 = 'PH1 2AB' "
                                                         "WHERE ESTIMATE = :E"));
    address.param("E").setAsString(m_module->EstimateNo);
    address.execute();
    m_bench->connection().commit();
    Report report;
    QStringList invoiceAmounts;
    prepare(report, node, stateIndex, stateIndex == 151 ? &invoiceAmounts : nullptr);
    const QStringList lines = report.pages().pages.front().lines();
    const qsizetype first = lines.indexOf(QStringLiteral("Harbour Homes"));
    QVERIFY2(first >= 0, qPrintable(lines.join(" | ")));
    QCOMPARE(lines.mid(first, 4), (QStringList{"Harbour Homes", "1 Quay Street", "Porthaven", "PH1 2AB"}));
}

// The invoice's lines stand under headings, as the quotation's do.
void TestReportDocuments::invoiceHeadsItsLinesWithTheirColumns()
{
    Report report;
    QStringList invoiceAmounts;
    prepare(report, QStringLiteral("Invoice"), 151, &invoiceAmounts);
    const QList<QStringList> csv = csvRecords(ReportExport::exportReport(report.pages(), ExportFormat::Csv, m_dir.filePath("invoice headings"), false));
    const QStringList headings{"Section", "Description", "Qty", "Rate", "Total"};
    const qsizetype heading = csv.indexOf(headings);
    QVERIFY2(heading >= 0, qPrintable(QStringLiteral("no headings")));
    QCOMPARE(csv.value(heading + 1).value(0), QStringLiteral("1"));   // the first section's line below them
}

void TestReportDocuments::exportsHaveNoEmptyColumn_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    QTest::addColumn<ExportFormat>("format");
    for (const ReportNode& node : EstimateReportNodes) {
        if (node.isGroup)
            continue;
        for (const auto& [format, name] : {std::pair{ExportFormat::Csv, "csv"}, {ExportFormat::Spreadsheet, "xls"}, {ExportFormat::Lotus, "wk1"}})
            QTest::addRow("%s %s", node.text, name) << QString::fromLatin1(node.text) << node.stateIndex << format;
    }
}

// Every column of an exported report holds something below the page's header: the company's name
// and the page number, at the top right, made columns of their own, empty down the sheet (the
// Markup Summary's between Lab. Cost and Lab. Sell, column C of the Assembly Rates and of the
// Material List by Supplier Without Cost).
void TestReportDocuments::exportsHaveNoEmptyColumn()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    QFETCH(ExportFormat, format);
    Report report;
    QStringList invoiceAmounts;
    prepare(report, node, stateIndex, stateIndex == 151 ? &invoiceAmounts : nullptr);
    const auto cells = cellsOf(format, ReportExport::exportReport(report.pages(), format, m_dir.filePath(node + " columns"), false));
    QSet<int> headerRows, columns, filled;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        columns << it.key().second;
        if (it.value() == u"Acme Electrical" || it.value().startsWith(u"Page "))
            headerRows << it.key().first;
    }
    QCOMPARE(headerRows.size(), 2);
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (!headerRows.contains(it.key().first))
            filled << it.key().second;
    }
    QList<int> empty = (columns - filled).values();
    std::sort(empty.begin(), empty.end());
    QVERIFY2(empty.isEmpty(), qPrintable(QStringLiteral("empty columns %1 of %2").arg(QString::number(empty.value(0))).arg(columns.size())));
    QCOMPARE(columns.size(), *std::max_element(columns.begin(), columns.end()) + 1);
}

void TestReportDocuments::rateSchedulesLabelTheirTotalsInTheDescriptionColumn_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("stateIndex");
    for (const ReportNode& node : EstimateReportNodes) {
        // (The quantities alone have no totals.)
        if (!node.isGroup && (node.parentIndex == 11 || node.parentIndex == 12) && node.text != std::string_view("Assembly Qty Only"))
            QTest::newRow(node.text) << QString::fromLatin1(node.text) << node.stateIndex;
    }
}

// "Section total", "Total", "Commissioning" and "Maintenance" stand under the descriptions, not in
// the column of the quantities (or of the material rates).
void TestReportDocuments::rateSchedulesLabelTheirTotalsInTheDescriptionColumn()
{
    QFETCH(QString, node);
    QFETCH(int, stateIndex);
    Report report;
    prepare(report, node, stateIndex);
    const auto cells = cellsOf(ExportFormat::Csv, ReportExport::exportReport(report.pages(), ExportFormat::Csv, m_dir.filePath(node + " labels"), false));
    int labels = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (QStringList{"Section total", "Total", "Commissioning", "Maintenance"}.contains(it.value()) && cells.value({it.key().first, 0}) != u"Description") {
            QVERIFY2(it.key().second == 0, qPrintable(QStringLiteral("\"%1\" in column %2").arg(it.value()).arg(it.key().second)));
            ++labels;
        }
    }
    QVERIFY(labels >= 2);
}

QTEST_MAIN(TestReportDocuments)
#include "test_report_documents.moc"
