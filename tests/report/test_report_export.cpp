/*
 * Exercises ReportExport's writers for every format: PDF, RTF, HTML, XHTML, plain text, CSV, Excel
 * workbook and Lotus WK1. It also checks how typed names and filter descriptions become formats
 * and file paths. Fixtures build small prepared reports in memory, or test bodies put
 * PreparedReport pages together by hand. Each test exports into a QTemporaryDir and reads the
 * result back, mostly through python3 scripts beside the test that print JSON. A test that passes
 * true for the options argument first queues whenOptionsShow, so the modal options dialog is
 * worked from the event loop and closed by a key press. Dialogs::shownTexts then shows which
 * notices an export raised.
 */
#include "ReportTestData.h"
#include "TestSupport.h"

#include "platform/Dialogs.h"
#include "report/ExportOptionsDialog.h"
#include "report/ReportExport.h"
#include "report/TextMeasure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace ReportTestData;

namespace {

// A report of one page: a heading and three rows of two columns.
class SmallReport {
public:
    // Four rows that cover a comma, double quotes, an embedded newline and non-Latin scripts, the
    // cases that CSV quoting and the single-byte Lotus format must handle.
    SmallReport()
    {
        rows = dataSet({"NAME", "AMOUNT"}, {{QStringLiteral("Cable, 2.5mm"), Money::parse(QStringLiteral("12.5"))},
                                            {QStringLiteral("Gland \"20mm\""), Money::parse(QStringLiteral("3"))},
                                            {QStringLiteral("Socket\nswitched"), Money::parse(QStringLiteral("1234.25"))},
                                            {QStringLiteral("Überblick 東京 שלום"), Money::parse(QStringLiteral("0.5"))}});
        // grow='true' lets the name box take both lines of "Socket\nswitched", so the text and
        // sheet exports see them as two printed lines, rows 3 and 4 in SmallReportCells.
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <band type='PageHeader' name='PageHeader1' height='8'>
            <text x='0' y='0' width='100' height='6' bold='true'>Material List</text>
          </band>
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='40' height='5' grow='true'>[rows."NAME"]</text>
              <text x='40' y='0' width='40' height='5' align='right' format='#,##0.00'>[rows."AMOUNT"]</text>
            </band>
          </master>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        // Prepared once here, so tests read report.pages() without preparing again.
        report.prepare();
    }
    // Declared before report, so report is destroyed first, while the dataset whose raw pointer it
    // holds still exists.
    std::unique_ptr<MemoryDataSet> rows;
    Report report;
};

// Runs Debian's python3 (not a version manager's, which lacks the system's modules) and answers
// what it printed, or the failure.
QString python(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), arguments);
    // A timeout after 60 seconds or a non-zero exit answers "python3 failed: " and the error
    // output. That text is not JSON, so callers see an empty array or object and print the text in
    // their failure message.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The records of a CSV file as python3's csv module reads them, strictly.
QJsonArray csvRows(const QString& path, QChar delimiter)
{
    // The script comes through -c, with the path and delimiter as sys.argv[1] and [2]. strict=True
    // makes badly quoted input raise, which gives a non-zero exit and therefore an empty array
    // here.
    const QString json = python({QStringLiteral("-c"),
                                 QStringLiteral("import csv, json, sys\n"
                                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))"),
                                 path, QString(delimiter)});
    return QJsonDocument::fromJson(json.toUtf8()).array();
}

QString exported(const Report& report, ExportFormat format, const QTemporaryDir& dir)
{
    // Passing false means no options dialog. The path has no extension, and the export adds one,
    // so report becomes report.csv, report.xls or report.WK1.
    return ReportExport::exportReport(report.pages(), format, dir.filePath(QStringLiteral("report")), false);
}

QString fileText(const QString& path)
{
    QFile file(path);
    // Answers an empty string when the file cannot be opened, so a missing export fails the
    // comparison instead of throwing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Once the options dialog is up: `change` works its widgets, then `key` (Return: OK, Escape:
// Cancel) closes it.
void whenOptionsShow(std::function<void(QWidget*)> change, Qt::Key key)
{
    // A zero-delay timer fires on the next pass of the event loop, which is inside the modal
    // dialog's own loop. It must therefore be queued before the call that opens the dialog.
    QTimer::singleShot(0, [change, key] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog && dialog->objectName() == QStringLiteral("ExportOptionsDialog"));
        QVERIFY(TestSupport::activate(dialog));
        change(dialog);
        // The key goes to the focused widget so that Return and Escape act as the dialog's accept
        // and reject. When nothing has focus, it goes to the dialog itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, key);
    });
}

// A report of one column, a line per value, prepared.
class OneColumn : public Report {
public:
    // m_rows is set in the initialiser list, so the dataset exists before the body binds it and
    // prepares the report.
    explicit OneColumn(const QList<QList<ReportValue>>& values) : m_rows(dataSet({"V"}, values))
    {
        loadFromText(ReportTestData::report(QStringLiteral(
            "<master dataset='rows'><band type='MasterData' name='MasterData1' height='4'>"
            "<text x='0' y='0' width='150' height='4'>[rows.\"V\"]</text></band></master>")));
        setDataSet(QStringLiteral("rows"), m_rows.get());
        prepare();
    }

private:
    std::unique_ptr<MemoryDataSet> m_rows;
};

// A report of three pages: a page header and numbered rows.
class ThreePages {
public:
    // 120 rows of 5 mm each need three A4 pages; htmlAndXhtmlReadBack checks that count.
    ThreePages()
    {
        QList<QList<ReportValue>> data;
        for (int i = 1; i <= 120; ++i)
            data.append(QList<ReportValue>{i});
        rows = dataSet({"N"}, data);
        // The header mixes £, an em dash and three scripts, with a fill and a frame. The row text
        // escapes <b> and &, so it prints literally as "Row 7 <b> &", which HTML output has to
        // escape again.
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <band type='PageHeader' name='PageHeader1' height='8'>
            <text x='0' y='0' width='190' height='6' bold='true' fill='#e0e0e0' frame='bottom'>Rates £ — Überblick 東京 שלום</text>
            <line x='0' y='7' width='190' height='0'/>
          </band>
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='40' height='5'>Row [rows."N"] &lt;b&gt; &amp;</text>
            </band>
          </master>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        report.prepare();
    }
    // The pages with a picture on the first.
    PreparedReport withPicture() const
    {
        // A separate PreparedReport value, so adding the picture changes neither the fixture's
        // report nor what lines() reads.
        PreparedReport pages = report.pages();
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // An 8 by 4 red image placed in a 20 by 10 box near the foot of the first page.
        pages.pages.front().items.push_back(PictureItem{QRectF(150, 250, 20, 10), image, QStringLiteral("logo.png"), true});
        return pages;
    }
    // Every text line in reading order, pages one after the other.
    QStringList lines() const { return allLines(report); }

    std::unique_ptr<MemoryDataSet> rows;
    Report report;
};

// The python3 script beside this test that reads exported pages back.
QString script(const char* name)
{
    // BRENVO_SOURCE_DIR has to name the source tree. If it is unset, the path becomes
    // "/tests/report/..." and python3 fails to find the script.
    return QFile::decodeName(qgetenv("BRENVO_SOURCE_DIR")) + QStringLiteral("/tests/report/") + QString::fromLatin1(name);
}

QStringList strings(const QJsonValue& value)
{
    // A value that is not an array gives an empty list, and an element that is not a string
    // becomes an empty string.
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out.append(v.toString());
    return out;
}

// The small report's cells: the heading, then a row per printed line, names in column 0 and
// amounts (text as shown, right-aligned) in column 1.
struct ExpectedCell {
    // row and column are zero-based grid positions. right marks the right-aligned amounts, which a
    // Lotus label prefixes with a double quote instead of an apostrophe.
    int row, column;
    QString text;
    bool right;
};
// The two printed lines of "Socket\nswitched" are rows 3 and 4, and the amount stays on row 3
// beside "Socket"; the heading has no column 1 cell.
const QList<ExpectedCell> SmallReportCells{
    {0, 0, "Material List", false}, {1, 0, "Cable, 2.5mm", false}, {1, 1, "12.50", true},
    {2, 0, "Gland \"20mm\"", false}, {2, 1, "3.00", true}, {3, 0, "Socket", false},
    {3, 1, "1,234.25", true}, {4, 0, "switched", false}, {5, 0, "Überblick 東京 שלום", false},
    {5, 1, "0.50", true},
};

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a stray temporary dot-file would also break the tests that
    // expect exactly one file.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}

class TestReportExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TestSupport::scriptDialogs();
    }

    void init()
    {
        // Runs before every test function, so each starts with the same dialog script and its own
        // record of shown texts.
        Dialogs::clearScript();
    }

    void filterListsKeepTheProgramsTexts()
    {
        // The texts must match character for character, spelling included. Each one is
        // pipe-separated pairs of description and pattern. The MasterData list has no CSV entry
        // and ends with a trailing "|".
        QCOMPARE(ReportExport::filterText(ReportExport::FilterList::Estimate),
                 QStringLiteral("Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf|HyperText Markup Language (*.htm)|*.htm|"
                                "Extended HyperText Markup Language (*.htm)|*.htm|Text Document (*.txt)|*.txt|"
                                "Microsoft Excel Workbook (*.xls)|*.xls|Lotus 1-2-3 (*.wk2)|*.wk2|"
                                "Comma Seperated Variables (*.csv)|*.csv"));
        QCOMPARE(ReportExport::filterText(ReportExport::FilterList::MasterData),
                 QStringLiteral("Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf|HyperText Markup Language (*.htm)|*.htm|"
                                "Extended HyperText Markup Language (*.htm)|*.htm|Text Document (*.txt)|*.txt|"
                                "Microsoft Excel Workbook (*.xls)|*.xls|Lotus 1-2-3 (*.wk2)|*.wk2|"));
        // Every description the dialog can answer with leads back to its own format.
        for (auto list : {ReportExport::FilterList::Estimate, ReportExport::FilterList::MasterData}) {
            // dialogFilter joins the descriptions with ";;". Entry i must map back to
            // formats(list)[i], so both lists must stay in the same order.
            const QStringList descriptions = ReportExport::dialogFilter(list).split(QStringLiteral(";;"));
            const QList<ExportFormat> formats = ReportExport::formats(list);
            QCOMPARE(descriptions.size(), formats.size());
            for (qsizetype i = 0; i < formats.size(); ++i)
                QCOMPARE(ReportExport::formatOfFilter(descriptions[i]), std::optional(formats[i]));
        }
        // A description that is not on either list gives an empty optional.
        QVERIFY(!ReportExport::formatOfFilter(QStringLiteral("Quattro Pro for Windows (*.wb1)")));
    }

    void textLaysLinesOnAGrid()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        // Split on newlines; the file ends with one, so the last element is empty, which matches
        // the trailing QString() below.
        const QStringList lines = fileText(exported(fixture.report, ExportFormat::Text, dir)).split(u'\n');
        // The grid's pitch is the average width of a 9 point DejaVu Sans character, about 1.6 mm:
        // the 210 mm page is 130 columns wide. Names start 10.5 mm from the paper's edge (after 7
        // blanks); amounts are right-aligned in a box ending at 89.5 mm (they end in column 56).
        const QStringList expected{
            QStringLiteral("       Material List"),
            QStringLiteral("       Cable, 2.5mm                                12.50"),
            QStringLiteral("       Gland \"20mm\"                                 3.00"),
            QStringLiteral("       Socket                                   1,234.25"),
            QStringLiteral("       switched"),
            QStringLiteral("       Überblick 東京 שלום                            0.50"),
            QString(130, u'-'),
            QString(),
        };
        // The row of 130 dashes is the page-end line that the cbPageEndLines option controls, and
        // it is as wide as the grid.
        QCOMPARE(lines, expected);
    }

    // The grid follows the font with most lines on the first page; of fonts with as many, the one
    // printed first, so that the same report always gives the same file.
    void textPitchOfTiedFontsIsTheFirstPrinted()
    {
        // Two fonts, 9 and 30 point, each on one line of the page, so they tie, and the first one
        // printed, the small one, must set the pitch.
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPointSize(9);
        QFont large = small;
        large.setPointSize(30);
        PreparedReport pages;
        ReportPage page;
        page.pageSize = QPageSize(QPageSize::A4);
        int row = 0;
        for (const QFont& font : {TextMeasure::layoutFont(small), TextMeasure::layoutFont(large)}) {
            TextItem item;
            item.font = font;
            // The two items sit 15 mm apart, at y 10 and 25, so each is on its own grid line.
            item.rect = QRectF(50, 10 + 15 * row++, 100, 12);
            item.lines.push_back(TextLine{QStringLiteral("Text"), item.rect, {}, 10});
            page.items.push_back(item);
        }
        pages.pages.push_back(page);
        QTemporaryDir dir;
        const QStringList lines = fileText(ReportExport::exportReport(pages, ExportFormat::Text, dir.filePath(QStringLiteral("t")), false)).split(u'\n');
        // 50 mm at the 9 point font's pitch of about 1.6 mm; the 30 point font's would give about 9.
        const int column = static_cast<int>(std::lround(50 / TextMeasure::toMillimetres(QFontMetricsF(TextMeasure::layoutFont(small)).averageCharWidth())));
        QVERIFY(column > 25);
        // Both lines start at that column, the 30 point one included, which shows that a single
        // pitch holds for the whole page.
        QCOMPARE(lines.mid(0, 2), QStringList(2, QString(column, u' ') + QStringLiteral("Text")));
    }

    void csvHoldsTheLinesWithQuoting()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        const QString path = exported(fixture.report, ExportFormat::Csv, dir);
        // The export answers the path it wrote, with the extension added.
        QCOMPARE(path, dir.filePath(QStringLiteral("report.csv")));
        const QJsonArray rows = csvRows(path, u',');
        // Records are joined by "|" to compare them. The heading has an empty second field, and
        // "Socket\nswitched" is one quoted field with its newline kept, unlike the text grid,
        // which splits it over two lines.
        const QStringList expected{"Material List|", "Cable, 2.5mm|12.50", "Gland \"20mm\"|3.00", "Socket\nswitched|1,234.25",
                                   "Überblick 東京 שלום|0.50"};
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(strings(rows[i]).join(u'|'), expected[i]);
    }

    // A text the print cuts at its box ("…") or wraps over lines is whole in its field, also in a
    // prepared report saved and loaded again.
    void csvHoldsTextsWholeWherePrintCutsOrWrapsThem()
    {
        const QString text = QStringLiteral("Cable tray 300 mm, heavy duty return flange, hot dip galvanised, with couplers and brackets");
        auto rows = dataSet({"NAME"}, {{text}});
        Report report;
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='40' height='5'>[rows."NAME"]</text>
              <text x='50' y='0' width='40' height='5' wrap='true' grow='true'>[rows."NAME"]</text>
            </band>
          </master>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        report.prepare();
        QTemporaryDir dir;
        const QStringList printed = report.pages().pages.front().lines();
        // The first printed line ends with U+2026 (the cut box), and more than three lines in all
        // show that the wrapped box also ran over several lines.
        QVERIFY2(printed.first().endsWith(QChar(0x2026)) && printed.size() > 3, qPrintable(printed.join(u'|')));
        const QString saved = dir.filePath(QStringLiteral("r.brp"));
        // Saved and loaded back, so the whole text has to survive in the saved prepared report,
        // not only in the live one.
        report.pages().save(saved);
        for (const PreparedReport& pages : {report.pages(), PreparedReport::load(saved)}) {
            const QJsonArray records = csvRows(ReportExport::exportReport(pages, ExportFormat::Csv, dir.filePath(QStringLiteral("c")), false), u',');
            // One record whose two fields both hold the whole text, even though one box cut it and
            // the other wrapped it.
            QCOMPARE(records.size(), 1);
            QCOMPARE(strings(records[0]), (QStringList{text, text}));
        }
    }

    // Every band's printed lines are records, in the order printed: the figures of footers and
    // the summary (an invoice's net, tax and total) are no less part of the report than its rows.
    void csvHoldsEveryBandInPrintOrder()
    {
        // Both rows share KIND "Parts", so there is one group, whose footer sums 12.5 + 3 = 15.50.
        auto rows = dataSet({"KIND", "NAME", "AMOUNT"}, {{QStringLiteral("Parts"), QStringLiteral("Cable"), Money::parse(QStringLiteral("12.5"))},
                                                         {QStringLiteral("Parts"), QStringLiteral("Gland"), Money::parse(QStringLiteral("3"))}});
        Report report;
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <band type='ReportTitle' name='ReportTitle1' height='8'><text x='0' y='0' width='100' height='6'>Invoice 42</text></band>
          <band type='PageHeader' name='PageHeader1' height='6'><text x='0' y='0' width='100' height='5'>Acme Electrical</text></band>
          <band type='ColumnHeader' name='ColumnHeader1' height='6'>
            <text x='0' y='0' width='40' height='5'>Item</text>
            <text x='40' y='0' width='40' height='5' align='right'>Amount</text>
          </band>
          <master dataset='rows'>
            <group condition='[rows."KIND"]'>
              <band type='GroupHeader' name='GroupHeader1' height='6'><text x='0' y='0' width='40' height='5'>[rows."KIND"]</text></band>
              <band type='GroupFooter' name='GroupFooter1' height='6'>
                <text x='0' y='0' width='40' height='5'>Net amount</text>
                <text x='40' y='0' width='40' height='5' align='right' format='#,##0.00'>[SUM(rows."AMOUNT")]</text>
              </band>
            </group>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='40' height='5'>[rows."NAME"]</text>
              <text x='40' y='0' width='40' height='5' align='right' format='#,##0.00'>[rows."AMOUNT"]</text>
            </band>
          </master>
          <band type='Summary' name='Summary1' height='12'>
            <text x='0' y='0' width='40' height='5'>Tax at 20 %</text>
            <text x='40' y='0' width='40' height='5' align='right'>3.10</text>
            <text x='0' y='6' width='40' height='5'>Total</text>
            <text x='40' y='6' width='40' height='5' align='right'>18.60</text>
          </band>
          <band type='PageFooter' name='PageFooter1' height='6'><text x='0' y='0' width='40' height='5'>Page [PAGE]</text></band>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        report.prepare();
        QTemporaryDir dir;
        const QJsonArray records = csvRows(exported(report, ExportFormat::Csv, dir), u',');
        QStringList read;
        for (const QJsonValue& record : records)
            read << strings(record).join(u'|');
        // The order is title, page header, column header, group header, the data rows, group
        // footer, the two summary lines and the page footer last. A band without a second column
        // gives an empty second field.
        QCOMPARE(read, (QStringList{"Invoice 42|", "Acme Electrical|", "Item|Amount", "Parts|", "Cable|12.50", "Gland|3.00",
                                    "Net amount|15.50", "Tax at 20 %|3.10", "Total|18.60", "Page 1|"}));
    }

    void textOptionsChangeTheOutput()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        whenOptionsShow(
            [](QWidget* dialog) {
                auto* pageEnd = dialog->findChild<QCheckBox*>(QStringLiteral("cbPageEndLines"));
                // The page-end line option starts ticked, and Space on the focused box unticks it.
                QVERIFY(pageEnd && pageEnd->isChecked());
                pageEnd->setFocus();
                QTest::keyClick(pageEnd, Qt::Key_Space);
                auto* spacing = dialog->findChild<QSpinBox*>(QStringLiteral("seColumnSpacing"));
                // Column spacing starts at 1 and is left unchanged.
                QCOMPARE(spacing->value(), 1);
            },
            Qt::Key_Return);
        // true opens the options dialog, which the queued lambda answers with Return.
        const QString path = ReportExport::exportReport(fixture.report.pages(), ExportFormat::Text, dir.filePath(QStringLiteral("r")), true);
        QCOMPARE(path, dir.filePath(QStringLiteral("r.txt")));
        const QString text = fileText(path);
        QVERIFY(text.contains(QStringLiteral("Material List")));
        // With page-end lines unticked, the row of dashes is gone.
        QVERIFY2(!text.contains(QStringLiteral("---")), qPrintable(text));

        // Cancelled: nothing is written.
        whenOptionsShow([](QWidget*) {}, Qt::Key_Escape);
        // Escape cancels: the export answers an empty path and writes nothing, so the folder still
        // holds only r.txt.
        QCOMPARE(ReportExport::exportReport(fixture.report.pages(), ExportFormat::Text, dir.filePath(QStringLiteral("c")), true), QString());
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("r.txt")});
    }

    void htmlAndXhtmlReadBack_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("parser");
        QTest::newRow("html") << ExportFormat::Html << "html";
        // XHTML is parsed as XML, so it must be well formed; HTML goes through the lenient HTML
        // parser.
        QTest::newRow("xhtml as XML") << ExportFormat::Xhtml << "xml";
    }

    void htmlAndXhtmlReadBack()
    {
        QFETCH(ExportFormat, format);
        QFETCH(QString, parser);
        ThreePages fixture;
        QCOMPARE(fixture.report.pages().pageCount(), 3);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.htm"));
        // The exporter is called directly with a path that already has its extension, and no
        // options dialog is shown.
        ReportExport::exporter(format)->write(fixture.withPicture(), path);
        const QString json = python({script("read_html.py"), path, parser});
        const QJsonObject found = QJsonDocument::fromJson(json.toUtf8()).object();
        QVERIFY2(!found.isEmpty(), qPrintable(json));
        // Both formats begin with a contents list that has one anchor link per page, page1 to
        // page3, each matching an id in the body.
        QCOMPARE(found[QStringLiteral("title")].toString(), QStringLiteral("Table Of Contents"));
        QCOMPARE(strings(found[QStringLiteral("links")]), (QStringList{"#page1", "#page2", "#page3"}));
        QCOMPARE(strings(found[QStringLiteral("ids")]), (QStringList{"page1", "page2", "page3"}));
        // Texts read back in reading order must equal the report's lines, so the escaped "<b>" and
        // "&" decode to what was printed.
        QCOMPARE(strings(found[QStringLiteral("texts")]), fixture.lines());
        QVERIFY(fixture.lines().contains(QStringLiteral("Row 7 <b> &")));
        QCOMPARE(strings(found[QStringLiteral("images")]), QStringList{QStringLiteral("ffd8ff")});
    }

    // unrtf reads every page's lines in order, a page break between pages, and every script:
    // from positioned frames, and from plain paragraphs when positional accuracy is unticked.
    void rtfReadsBackPageByPage_data()
    {
        QTest::addColumn<bool>("positioned");
        QTest::newRow("frames") << true;
        QTest::newRow("paragraphs") << false;
    }

    void rtfReadsBackPageByPage()
    {
        QFETCH(bool, positioned);
        ThreePages fixture;
        QTemporaryDir dir;
        const std::unique_ptr<ReportExporter> exporter = ReportExport::exporter(ExportFormat::Rtf);
        if (!positioned) {
            whenOptionsShow(
                [](QWidget* dialog) {
                    auto* frames = dialog->findChild<QCheckBox*>(QStringLiteral("cbPositional"));
                    // Positional accuracy starts ticked; unticking it makes the exporter write
                    // plain paragraphs instead of positioned frames.
                    QVERIFY(frames && frames->isChecked());
                    frames->setFocus();
                    QTest::keyClick(frames, Qt::Key_Space);
                },
                Qt::Key_Return);
            // showOptions answers true once the dialog is accepted, and the choice stays with this
            // exporter object for the write that follows.
            QVERIFY(exporter->showOptions(nullptr));
        }
        const QString path = dir.filePath(QStringLiteral("report.rtf"));
        exporter->write(fixture.withPicture(), path);
        const QByteArray bytes = fileText(path).toLatin1();
        // Every byte is below 0x80, so all non-ASCII text, the scripts in the header included,
        // must be written as RTF escapes.
        QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        // The picture is embedded as JPEG data.
        QVERIFY(bytes.contains("\\jpegblip"));
        // \posx frame positions appear only when positional accuracy is ticked.
        QCOMPARE(bytes.contains("\\posx"), positioned);
        const QString json = python({script("read_rtf.py"), path});
        const QJsonArray pages = QJsonDocument::fromJson(json.toUtf8()).array();
        QVERIFY2(pages.size() == 3, qPrintable(json));
        for (int p = 0; p < 3; ++p)
            QCOMPARE(strings(pages[p]), pageLines(fixture.report, p));
    }

    void htmlWithoutPicturesAndCsvWithAnotherDelimiter()
    {
        ThreePages fixture;
        QTemporaryDir dir;
        whenOptionsShow(
            [](QWidget* dialog) {
                auto* pictures = dialog->findChild<QCheckBox*>(QStringLiteral("cbPictures"));
                // Pictures start ticked; unticking them must leave the HTML with no image at all
                // while keeping every text.
                QVERIFY(pictures && pictures->isChecked());
                pictures->setFocus();
                QTest::keyClick(pictures, Qt::Key_Space);
            },
            Qt::Key_Return);
        const QString html = ReportExport::exportReport(fixture.withPicture(), ExportFormat::Html, dir.filePath(QStringLiteral("h")), true);
        const QJsonObject found = QJsonDocument::fromJson(python({script("read_html.py"), html, QStringLiteral("html")}).toUtf8()).object();
        QCOMPARE(strings(found[QStringLiteral("texts")]), fixture.lines());
        QCOMPARE(strings(found[QStringLiteral("images")]), QStringList());

        SmallReport small;
        whenOptionsShow(
            [](QWidget* dialog) {
                auto* delimiter = dialog->findChild<QLineEdit*>(QStringLiteral("edDelimiter"));
                // The delimiter starts as a comma; selecting all and typing replaces it with a
                // semicolon.
                QCOMPARE(delimiter->text(), QStringLiteral(","));
                delimiter->setFocus();
                delimiter->selectAll();
                QTest::keyClicks(delimiter, QStringLiteral(";"));
            },
            Qt::Key_Return);
        const QString csv = ReportExport::exportReport(small.report.pages(), ExportFormat::Csv, dir.filePath(QStringLiteral("c")), true);
        // Read back with the semicolon as the delimiter, the small report still gives five
        // records.
        const QJsonArray rows = csvRows(csv, u';');
        QCOMPARE(rows.size(), 5);
        QCOMPARE(strings(rows[1]), (QStringList{"Cable, 2.5mm", "12.50"}));
        // Records end in CRLF, and with a semicolon delimiter the comma in "Cable, 2.5mm" no
        // longer forces quotes.
        QVERIFY(fileText(csv).contains(QStringLiteral("\r\nCable, 2.5mm;12.50\r\n")));   // a comma needs no quotes now
    }

    void spreadsheetReadByXlrd()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        const QString path = exported(fixture.report, ExportFormat::Spreadsheet, dir);
        QCOMPARE(path, dir.filePath(QStringLiteral("report.xls")));
        const QString json = python({script("read_xls.py"), path});
        const QJsonArray cells = QJsonDocument::fromJson(json.toUtf8()).array();
        // One cell per ExpectedCell, in the same order, with row, column and text each matching.
        QVERIFY2(cells.size() == SmallReportCells.size(), qPrintable(json));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QJsonArray cell = cells[i].toArray();
            const ExpectedCell& expected = SmallReportCells[i];
            QCOMPARE(cell[0].toInt(), expected.row);
            QCOMPARE(cell[1].toInt(), expected.column);
            QCOMPARE(cell[2].toString(), expected.text);
            QVERIFY(cell[3].toBool());   // figures stay the text shown, never a binary number
        }
        // Nothing was cut, so no notice was shown.
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void lotusRecordsAsDocumented()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        const QString path = exported(fixture.report, ExportFormat::Lotus, dir);
        // The file is written with an upper-case WK1 extension, even though the filter entry is
        // named after wk2.
        QCOMPARE(path, dir.filePath(QStringLiteral("report.WK1")));
        const QString json = python({script("read_wk1.py"), path});
        const QJsonObject found = QJsonDocument::fromJson(json.toUtf8()).object();
        QVERIFY2(!found.isEmpty(), qPrintable(json));
        const QJsonArray records = found[QStringLiteral("records")].toArray();
        QCOMPARE(records.first().toInt(), 0x00);
        QCOMPARE(records.last().toInt(), 0x01);
        QCOMPARE(found[QStringLiteral("version")].toInt(), 0x0406);
        // The sheet's range must reach the grid's far corner, column 1 and row 5, as in
        // SmallReportCells.
        QCOMPARE(found[QStringLiteral("range")].toArray(), (QJsonArray{0, 0, 1, 5}));
        const QJsonArray labels = found[QStringLiteral("labels")].toArray();
        QCOMPARE(labels.size(), SmallReportCells.size());
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QJsonArray label = labels[i].toArray();
            const ExpectedCell& expected = SmallReportCells[i];
            QCOMPARE(label[0].toInt(), expected.row);
            QCOMPARE(label[1].toInt(), expected.column);
            // The label prefix marks alignment: a double quote for right-aligned amounts, an
            // apostrophe for left-aligned text.
            QCOMPARE(label[2].toString(), expected.right ? QStringLiteral("\"") : QStringLiteral("'"));
            // Single-byte: what the format's character set cannot hold is "?", one per character.
            QCOMPARE(label[3].toString(), QString(expected.text).replace(QStringLiteral("東京 שלום"), QStringLiteral("?? ????")));
        }
        // Only one notice is shown, although several characters in one cell were replaced.
        QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Characters that a Lotus 1-2-3 file cannot hold were written as \"?\".")});
    }

    // Letters and signs of Western European text are in the format's own character set, some at
    // codes of their own, and are written as such, without a word to the user.
    void lotusWritesItsOwnCharacterSet()
    {
        const QStringList texts{QStringLiteral("Café Straße £12.50"), QStringLiteral("Größe Ölfeld Übergabe naïve"),
                                QStringLiteral("Œuvre œil Ÿ ÿ þ Þ ß ¿ ½ © «»"), QStringLiteral("Ñandú ÀÉÎÕÜ àèìòù")};
        QList<QList<ReportValue>> data;
        for (const QString& t : texts)
            data.append(QList<ReportValue>{t});
        // One text per row, each in a single wide box, so each becomes one label.
        const OneColumn report(data);
        QTemporaryDir dir;
        const QString json = python({script("read_wk1.py"), exported(report, ExportFormat::Lotus, dir)});
        QStringList read, bytes;
        for (const QJsonValue& label : QJsonDocument::fromJson(json.toUtf8()).object()[QStringLiteral("labels")].toArray()) {
            read << label.toArray()[3].toString();
            bytes << label.toArray()[4].toString();
        }
        // Every text reads back unchanged, so each of its characters has a code in the format's
        // own set.
        QCOMPARE(read, texts);
        // A few codes straight from the published chart, apart from any table: é, £, Œ, œ, Ÿ, ÿ.
        QVERIFY(bytes[0].startsWith("436166e9") && bytes[0].contains("a331322e3530"));
        QVERIFY(bytes[2].startsWith("d7") && bytes[2].contains("20f7") && bytes[2].contains("20dd20fd"));
        // Nothing was replaced, so no notice was shown.
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    // A text longer than a cell holds is cut to what it holds, and the user is told once: a WK1
    // label holds 239 characters, a workbook's cell 32,767.
    void sheetCellsCutToWhatACellHolds_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<int>("holds");
        QTest::addColumn<QString>("notice");
        QTest::newRow("spreadsheet") << ExportFormat::Spreadsheet << 32767
                                     << "Texts longer than a Microsoft Excel cell holds (32767 characters) were cut.";
        QTest::newRow("lotus") << ExportFormat::Lotus << 239 << "Texts longer than a Lotus 1-2-3 cell holds (239 characters) were cut.";
    }

    void sheetCellsCutToWhatACellHolds()
    {
        QFETCH(ExportFormat, format);
        QFETCH(int, holds);
        QFETCH(QString, notice);
        PreparedReport pages;
        ReportPage page;
        page.pageSize = QPageSize(QPageSize::A4);
        for (int row = 0; row < 2; ++row) {   // two long texts, one notice
            TextItem item;
            item.rect = QRectF(10, 10 + 5 * row, 190, 5);
            // Each text is 45 characters over the limit, for example 284 x's for Lotus.
            item.lines.push_back(TextLine{QString(holds + 45, u'x'), item.rect, {}, 4});
            page.items.push_back(item);
        }
        pages.pages.push_back(page);
        QTemporaryDir dir;
        const QString path = ReportExport::exportReport(pages, format, dir.filePath(QStringLiteral("long")), false);
        QStringList texts;
        if (format == ExportFormat::Spreadsheet) {
            for (const QJsonValue& cell : QJsonDocument::fromJson(python({script("read_xls.py"), path}).toUtf8()).array())
                texts << cell.toArray()[2].toString();
        } else {
            const QJsonObject found = QJsonDocument::fromJson(python({script("read_wk1.py"), path}).toUtf8()).object();
            for (const QJsonValue& label : found[QStringLiteral("labels")].toArray())
                texts << label.toArray()[3].toString();
        }
        // Both texts are cut to exactly the limit.
        QCOMPARE(texts, QStringList(2, QString(holds, u'x')));
        // Two texts were cut, yet the notice is shown once.
        QCOMPARE(Dialogs::shownTexts(), QStringList{notice});
    }

    // A workbook keeps every text whole, however long: a paragraph of 290 characters, texts that
    // run over several of the file's records, in one byte a character and in two, characters
    // beyond 16 bits, a text met twice, and thousands of short ones. Read back by python3-xlrd,
    // and the file's index of its strings checked against where they stand, as Excel looks them
    // up; nothing is said to be cut.
    void spreadsheetKeepsLongTextsWhole()
    {
        const QString paragraph = QStringLiteral(
            "Supply and install the distribution boards, sub-mains and final circuits to every floor, with the containment, "
            "the fire stopping where cables pass through compartment walls, the testing and the commissioning of every circuit, "
            "and the certificates and the manuals that the engineer asks for.");
        // The length is fixed at 290, so the counts in the comments below hold, such as 31 × 290 =
        // 8,990.
        QCOMPARE(paragraph.size(), 290);
        QString smiles;
        for (int i = 0; i < 5000; ++i)
            smiles += QStringLiteral("\U0001F600");
        QStringList texts{paragraph,
                          paragraph.repeated(31),                               // 8,990 characters: two records
                          QStringLiteral("\u03A9 ohm ").repeated(2500),        // 15,000 in two bytes each
                          smiles,                                               // 10,000 units, pairs kept together
                          QStringLiteral("x") + smiles,                         // the pairs a unit further on
                          QString(32767, u'y'),                                 // as much as a cell holds
                          paragraph};                                           // again
        for (int n = 1; n <= 3000; ++n)
            texts << QStringLiteral("Line %1").arg(n);
        PreparedReport pages;
        // Fifty texts per page, one 5 mm row each, so the 3,007 texts fill 61 pages.
        for (qsizetype i = 0; i < texts.size(); i += 50) {
            ReportPage page;
            page.pageSize = QPageSize(QPageSize::A4);
            for (qsizetype row = i; row < std::min(i + 50, texts.size()); ++row) {
                TextItem item;
                item.rect = QRectF(10, 10 + 5 * double(row - i), 190, 5);
                item.lines.push_back(TextLine{texts.at(row), item.rect, {}, 4});
                page.items.push_back(item);
            }
            pages.pages.push_back(page);
        }
        QTemporaryDir dir;
        const QString path = ReportExport::exportReport(pages, ExportFormat::Spreadsheet, dir.filePath(QStringLiteral("long")), false);
        QStringList cells;
        for (const QJsonValue& cell : QJsonDocument::fromJson(python({script("read_xls.py"), path}).toUtf8()).array())
            cells << cell.toArray()[2].toString();
        // One cell per text, in order, each compared whole; a failure names the row and both
        // lengths.
        QCOMPARE(cells.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            QVERIFY2(cells.at(i) == texts.at(i), qPrintable(QStringLiteral("row %1: %2 characters of %3").arg(i).arg(cells.at(i).size()).arg(texts.at(i).size())));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(u'|')));

        const QString json = python({script("read_xls_strings.py"), path});
        const QJsonObject found = QJsonDocument::fromJson(json.toUtf8()).object();
        QVERIFY2(!found.isEmpty(), qPrintable(json));
        // 3,007 texts give 3,006 strings, because the paragraph that stands first and last is
        // stored once.
        QCOMPARE(found[QStringLiteral("strings")].toArray().size(), texts.size() - 1);   // the paragraph once
        // The largest record the script measures must not exceed 8224.
        QVERIFY(found[QStringLiteral("largest")].toInt() <= 8224);
        const int perBucket = found[QStringLiteral("perBucket")].toInt();
        const QJsonArray index = found[QStringLiteral("index")].toArray();
        QVERIFY(perBucket >= 8);
        // One index entry per perBucket strings, rounded up; with 8, that is (3006 + 7) / 8 = 376
        // entries.
        QCOMPARE(index.size(), (texts.size() - 1 + perBucket - 1) / perBucket);
        for (const QJsonValue& entry : index)
            QVERIFY2(entry[1].toBool(), qPrintable(QStringLiteral("string %1 is not where the index says").arg(entry[0].toInt())));
    }

    // A description the print wraps over lines is whole in one cell beside its figures, and a
    // letter is a row a paragraph, each whole in one cell: in both sheet formats, also read from
    // a prepared report saved and loaded again.
    void sheetsKeepEachParagraphWholeBesideItsFigures_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("spreadsheet") << ExportFormat::Spreadsheet;
        QTest::newRow("lotus") << ExportFormat::Lotus;
    }

    void sheetsKeepEachParagraphWholeBesideItsFigures()
    {
        QFETCH(ExportFormat, format);
        const QString tray = QStringLiteral("Cable tray 300 mm, heavy duty return flange, hot dip galvanised, couplers and brackets");
        const QStringList paragraphs{
            QStringLiteral("Thank you for the opportunity to price the electrical installation of the new offices at Riverside."),
            QStringLiteral("Our price includes the distribution boards, the lighting and the small power to every floor."),
            QStringLiteral("We look forward to hearing from you.")};
        // Money(3) builds a whole amount directly, printed as "3.00".
        auto rows = dataSet({"NAME", "AMOUNT"}, {{tray, Money::parse(QStringLiteral("1234.5"))}, {QStringLiteral("Gland"), Money(3)}});
        Report report;
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='40' height='5' wrap='true' grow='true'>[rows."NAME"]</text>
              <text x='100' y='0' width='30' height='5' align='right' format='#,##0.00'>[rows."AMOUNT"]</text>
            </band>
          </master>
          <band type='Summary' name='Summary1' height='10'>
            <richtext x='0' y='2' width='60' height='6'>[Letter]</richtext>
          </band>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        // The letter is an RTF value whose three paragraphs are separated by \par; the richtext
        // box prints it in the summary.
        report.setVariable(QStringLiteral("Letter"), QStringLiteral(R"({\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}\f0\fs18 )")
                                                         + paragraphs.join(QStringLiteral("\\par ")) + QStringLiteral("}"));
        report.prepare();
        const QStringList printed = report.pages().pages.front().lines();
        // More than 2 + 3 + 3 lines shows that the print wrapped the tray text and every
        // paragraph.
        QVERIFY2(printed.size() > 2 + 3 + 3, qPrintable(printed.join(u'|')));   // the print wraps them all
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("r.brp"));
        report.pages().save(saved);
        for (const PreparedReport& pages : {report.pages(), PreparedReport::load(saved)}) {
            const QString path = ReportExport::exportReport(pages, format, dir.filePath(QStringLiteral("sheet")), false);
            QStringList cells;
            if (format == ExportFormat::Spreadsheet) {
                for (const QJsonValue& cell : QJsonDocument::fromJson(python({script("read_xls.py"), path}).toUtf8()).array())
                    cells << QStringLiteral("%1,%2 %3").arg(cell[0].toInt()).arg(cell[1].toInt()).arg(cell[2].toString());
            } else {
                const QJsonObject found = QJsonDocument::fromJson(python({script("read_wk1.py"), path}).toUtf8()).object();
                for (const QJsonValue& label : found[QStringLiteral("labels")].toArray())
                    cells << QStringLiteral("%1,%2 %3").arg(label[0].toInt()).arg(label[1].toInt()).arg(label[3].toString());
            }
            // Data rows 0 and 1 carry their amounts in column 1. The letter's paragraphs take rows
            // 2 to 4 in column 0, one whole paragraph per cell.
            QCOMPARE(cells, (QStringList{"0,0 " + tray, "0,1 1,234.50", "1,0 Gland", "1,1 3.00", "2,0 " + paragraphs[0],
                                         "3,0 " + paragraphs[1], "4,0 " + paragraphs[2]}));
        }
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    // A text that a page break cuts: each paragraph stays whole with the part where it starts, in
    // the comma-separated file and in the sheets, so the parts hold the text once and whole.
    void textCutBetweenPagesKeepsEachParagraphWhole()
    {
        QStringList paragraphs;
        // Forty paragraphs, each long enough to wrap onto two lines of the 60 mm box.
        for (int n = 1; n <= 40; ++n)
            paragraphs << QStringLiteral("Paragraph %1 of the conditions, long enough to be printed over two lines of its box.").arg(n);
        const QString text = paragraphs.join(u'\n');
        auto rows = dataSet({"TEXT"}, {{text}});
        Report report;
        // The 200 mm title pushes the data band near the foot of the first page, and can-split
        // lets the band break across pages.
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <band type='ReportTitle' name='ReportTitle1' height='200'><text x='0' y='0' width='100' height='5'>Conditions</text></band>
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5' can-split='true'>
              <text x='0' y='0' width='60' height='5' wrap='true' grow='true'>[rows."TEXT"]</text>
            </band>
          </master>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        report.prepare();
        QVERIFY(report.pages().pageCount() >= 2);
        // A page ends inside a paragraph: its two lines stand on two pages.
        const QStringList firstPage = report.pages().pages.front().lines();
        // The first page's last line is neither a whole paragraph nor the end of a sentence, so
        // the break falls inside a paragraph.
        QVERIFY2(!paragraphs.contains(firstPage.last()) && !firstPage.last().endsWith(u'.'), qPrintable(firstPage.last()));

        QTemporaryDir dir;
        QStringList records;
        for (const QJsonValue& record : csvRows(exported(report, ExportFormat::Csv, dir), u','))
            records << strings(record).first();
        // The records after "Conditions", joined by newlines, rebuild the text, so no paragraph is
        // split between two records or held twice.
        QCOMPARE(records.mid(1).join(u'\n'), text);
        // At least the title and two parts of the text.
        QVERIFY(records.size() >= 3);

        QStringList cells;
        for (const QJsonValue& cell : QJsonDocument::fromJson(python({script("read_xls.py"), exported(report, ExportFormat::Spreadsheet, dir)}).toUtf8()).array())
            cells << cell[2].toString();
        // In the sheet, each paragraph is one cell after the title.
        QCOMPARE(cells, QStringList{QStringLiteral("Conditions")} + paragraphs);
    }

    // Beyond a sheet's rows: the message, and no file.
    void sheetTooSmallForTheReport()
    {
        QList<QList<ReportValue>> data;
        // 8,200 rows, more than a WK1 sheet's 8,192.
        for (int i = 1; i <= 8200; ++i)
            data.append(QList<ReportValue>{i});
        const OneColumn report(data);
        QTemporaryDir dir;
        try {
            exported(report, ExportFormat::Lotus, dir);
            QFAIL("a WK1 sheet holds 8,192 rows");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("The report is too large for a Lotus 1-2-3 sheet, which holds at most 8,192 rows "
                                                 "and 256 columns. Export it to another format."));
        }
        // With eight empty rows after each line the workbook's 65,536 rows are not enough either.
        whenOptionsShow(
            [](QWidget* dialog) {
                // Row spacing starts at -1; typing 8 makes each line take nine rows, 8,200 × 9 =
                // 73,800, which is more than 65,536.
                auto* spacing = dialog->findChild<QSpinBox*>(QStringLiteral("seRowSpacing"));
                QCOMPARE(spacing->value(), -1);
                spacing->setFocus();
                spacing->selectAll();
                QTest::keyClicks(spacing, QStringLiteral("8"));
            },
            Qt::Key_Return);
        QVERIFY_THROWS_EXCEPTION(AppError, ReportExport::exportReport(report.pages(), ExportFormat::Spreadsheet, dir.filePath(QStringLiteral("r")), true));
        // Neither failed export left a file behind.
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void writtenPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("written");
        QTest::newRow("pdf") << "q 12 Quotation" << "Adobe PDF Files (*.pdf)" << "q 12 Quotation.pdf";
        // An existing extension is kept regardless of its case. The format's own extension is
        // added otherwise, even to a name with other dots in it.
        QTest::newRow("pdf already named") << "quote.PDF" << "Adobe PDF Files (*.pdf)" << "quote.PDF";
        QTest::newRow("rtf") << "letter" << "Rich Text Format (*.rtf)" << "letter.rtf";
        QTest::newRow("html") << "list" << "HyperText Markup Language (*.htm)" << "list.htm";
        QTest::newRow("xhtml") << "list" << "Extended HyperText Markup Language (*.htm)" << "list.htm";
        // .html is not .htm, so .htm is still added.
        QTest::newRow("xhtml other extension") << "list.html" << "Extended HyperText Markup Language (*.htm)" << "list.html.htm";
        QTest::newRow("text") << "rates" << "Text Document (*.txt)" << "rates.txt";
        QTest::newRow("spreadsheet") << "rates" << "Microsoft Excel Workbook (*.xls)" << "rates.xls";
        // Lotus writes .WK1 but keeps a name that already ends in .wk1. A name ending in .wk2
        // still gets .WK1 added.
        QTest::newRow("lotus writes WK1") << "rates" << "Lotus 1-2-3 (*.wk2)" << "rates.WK1";
        QTest::newRow("lotus named wk1") << "rates.wk1" << "Lotus 1-2-3 (*.wk2)" << "rates.wk1";
        QTest::newRow("lotus named wk2") << "rates.wk2" << "Lotus 1-2-3 (*.wk2)" << "rates.wk2.WK1";
        QTest::newRow("csv") << "materials" << "Comma Seperated Variables (*.csv)" << "materials.csv";
        // CSV adds its extension even to a name that already has it.
        QTest::newRow("csv always appended") << "materials.csv" << "Comma Seperated Variables (*.csv)" << "materials.csv.csv";
        QTest::newRow("dots in the name") << "12.3 Unit Rates" << "Text Document (*.txt)" << "12.3 Unit Rates.txt";
    }

    void writtenPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, entry);
        QFETCH(QString, written);
        const std::optional<ExportFormat> format = ReportExport::formatOfFilter(entry);
        QVERIFY(format);
        // outputPath only works out the name; the export below must write that same name.
        QCOMPARE(ReportExport::outputPath(typed, *format), written);
        // The export writes that file and no other.
        SmallReport fixture;
        QTemporaryDir dir;
        QCOMPARE(ReportExport::exportReport(fixture.report.pages(), *format, dir.filePath(typed), false), dir.filePath(written));
        // Exactly one file is written, with nothing extra beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{written});
    }

    void pdfThroughTheInterface()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        const QString path = ReportExport::exportReport(fixture.report.pages(), ExportFormat::Pdf, dir.filePath(QStringLiteral("list")), false);
        QCOMPARE(path, dir.filePath(QStringLiteral("list.pdf")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file begins with the PDF header "%PDF-".
        QVERIFY(file.read(5) == "%PDF-");
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("list.pdf")});
    }

    // A report without pages: a document each independent reader takes, holding no text.
    void emptyReportWritesAValidEmptyDocument_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QStringList>("reader");
        QTest::addColumn<QString>("read");
        // pdftotext prints only a form feed, so the document has no text.
        QTest::newRow("pdf") << ExportFormat::Pdf << QStringList{"pdftotext", "{}", "-"} << "\f";
        QTest::newRow("rtf") << ExportFormat::Rtf << QStringList{"/usr/bin/python3", script("read_rtf.py"), "{}"} << "[[]]\n";
        QTest::newRow("html") << ExportFormat::Html << QStringList{"/usr/bin/python3", script("read_html.py"), "{}", "html"}
                              << R"({"title": "Table Of Contents", "links": [], "ids": [], "texts": [], "images": []})" "\n";
        QTest::newRow("xhtml") << ExportFormat::Xhtml << QStringList{"/usr/bin/python3", script("read_html.py"), "{}", "xml"}
                               << R"({"title": "Table Of Contents", "links": [], "ids": [], "texts": [], "images": []})" "\n";
        QTest::newRow("text") << ExportFormat::Text << QStringList{"cat", "{}"} << "";
        QTest::newRow("spreadsheet") << ExportFormat::Spreadsheet << QStringList{"/usr/bin/python3", script("read_xls.py"), "{}"} << "[]\n";
        // The Lotus file still has its records and version, with no labels and a range that is all
        // zeros.
        QTest::newRow("lotus") << ExportFormat::Lotus << QStringList{"/usr/bin/python3", script("read_wk1.py"), "{}"}
                               << R"({"records": [0, 6, 1], "labels": [], "version": 1030, "range": [0, 0, 0, 0]})" "\n";
        QTest::newRow("csv") << ExportFormat::Csv << QStringList{"cat", "{}"} << "";
    }

    void emptyReportWritesAValidEmptyDocument()
    {
        QFETCH(ExportFormat, format);
        QFETCH(QStringList, reader);
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QString path = ReportExport::exportReport(PreparedReport(), format, dir.filePath(QStringLiteral("empty")), false);
        QVERIFY(QFileInfo::exists(path));
        // Every "{}" in the reader's command line becomes the exported path. The first element is
        // the program and the rest are its arguments.
        reader.replaceInStrings(QStringLiteral("{}"), path);
        QProcess p;
        p.start(reader.takeFirst(), reader);
        QVERIFY(p.waitForFinished(30000));
        // A reader that rejects the file exits non-zero, and its error output becomes the failure
        // message.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), read);
    }

    // Names the file system refuses (the tests may run as root, so no permission cases): a folder
    // that does not exist, a "folder" that is a file, a name longer than the file system allows.
    void refusedWriteLeavesNoFile()
    {
        SmallReport fixture;
        QTemporaryDir dir;
        // An empty plain file, so "plain/report" asks for a folder where a file already stands.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QStringList names{dir.filePath(QStringLiteral("missing/report")), dir.filePath(QStringLiteral("plain/report")),
                                dir.filePath(QString(300, u'x'))};
        // Every format on the estimate list, CSV included, is tried against each refused name.
        for (ExportFormat format : ReportExport::formats(ReportExport::FilterList::Estimate)) {
            for (const QString& name : names) {
                try {
                    ReportExport::exportReport(fixture.report.pages(), format, name, false);
                    QFAIL(qPrintable(QStringLiteral("no failure for ") + name));
                } catch (const AppError& e) {
                    // Each refusal must raise an AppError whose message says the file cannot be
                    // written.
                    QVERIFY2(e.message().contains(QStringLiteral("cannot be written")), qPrintable(e.message()));
                }
                // After each failure, only "plain" is left, so no partial or temporary file
                // remains.
                QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("plain")});
            }
        }
    }
};

QTEST_MAIN(TestReportExport)
#include "test_report_export.moc"
