// What the printed documents hold, read back by other programs: every export of the invoice and
// the quotation carries the figures their summaries print (the comma-separated file, read by
// python3's csv module, the same net, tax, sums and total as the text export and the PDF; the
// other formats read by the readers of the export tests), and a text line of the section cost
// detail prints its text alone.
#include "EstimateReport.h"
#include "WorkedExample.h"
#include "PdfText.h"
#include "TestSupport.h"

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
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The records of a CSV file as python3's csv module reads them, each with its empty fields left
// out.
QList<QStringList> csvRecords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(json.dumps([[c for c in r if c] for r in csv.reader(f, strict=True)]))"),
             path});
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
    void sectionCostDetailPrintsNoFiguresOnTextLines();
    void sectionCostDetailShowsHoursAsTime();

private:
    // The report of the node, prepared on the worked example as a run prepares it; an invoice
    // takes its amounts from the invoice dialog, which answers them as text.
    void prepare(Report& report, const QString& node, int stateIndex, QStringList* invoiceAmounts = nullptr);

    std::unique_ptr<Pricing::Workbench> m_bench;
    std::unique_ptr<TDataModuleReport> m_module;
    QTemporaryDir m_dir;
};

void TestReportDocuments::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TestSupport::scriptDialogs();
    m_bench = Pricing::openWorkbench(QStringLiteral("DX"));
    const QString number = writeWorkedExample(*m_bench);
    m_bench->connection().executeImmediate("UPDATE DEFAULTS SET VATRATE = 17.5, INVOICENO = 7, AUTOINVOICENO = 0");
    m_bench->connection().commit();
    m_module = std::make_unique<TDataModuleReport>(m_bench->params(), QStringLiteral("ANN"));
    m_module->EstimateNo = number;
    m_module->ReCalcEstimate();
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
}

void TestReportDocuments::summaryFiguresInEveryExport()
{
    QFETCH(QString, node);
    QFETCH(QStringList, labels);
    const bool invoice = node == u"Invoice";
    Report report;
    QStringList invoiceAmounts;
    prepare(report, node, invoice ? 151 : 137, invoice ? &invoiceAmounts : nullptr);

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
    if (invoice)
        QCOMPARE(figures, invoiceAmounts);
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
        else if (record.size() == 4)   // quantity, unit cost, cost and hours of an item line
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
        if (record.size() == 4) {   // quantity, unit cost, cost and hours of an item line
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

QTEST_MAIN(TestReportDocuments)
#include "test_report_documents.moc"
