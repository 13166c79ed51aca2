/*
 * Drives the report engine through templates written as text. It covers nested groups and their
 * totals, page breaks, master and detail data, page headers and footers, visibility, pictures,
 * bands split or moved across pages, formats, hooks, and faults in templates and data. Each test
 * loads a template with loadFromText or load, binds in-memory data sets by name, calls prepare,
 * and then reads the built pages either as text lines or as placed items in millimetres. Report
 * units become millimetres by dividing by 2.777, as the picture and hook tests compute.
 */
#include "ReportTestData.h"
#include "TestSupport.h"

#include "platform/Dialogs.h"
#include "report/Expression.h"
#include "report/ReportError.h"
#include "report/TextMeasure.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace ReportTestData;

namespace {

// Amounts in the test rows are written as decimal text and parsed into Money, so the engine
// formats exactly the figures written here.
Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

// Rows of the sections test data: section, sub-section, description, amount.
std::unique_ptr<MemoryDataSet> sectionRows()
{
    // The rows are ordered by section and then sub-section, since a group breaks wherever its
    // condition's value changes. The totals they give are traced in
    // groupsNestAndTotalsResetPerGroup.
    return dataSet({"SECTION_NO", "SUB_NO", "DESCRIPTION", "AMOUNT"},
                   {{1, 1, "Cable", m("10.50")},
                    {1, 1, "Clips", m("2.25")},
                    {1, 2, "Board", m("100")},
                    {2, 1, "Lamp", m("7.10")},
                    {2, 1, "Switch", m("3.05")},
                    {3, 1, "Socket", m("1")}});
}

// The outer group is on SECTION_NO and the inner one on SUB_NO; %1 fills page-break-after of the
// section header. Each footer's SUM and COUNT cover only its own group, while the Summary's cover
// every row.
const char* const groupedTemplate = R"(
  <master dataset='frdsSOR'>
    <group condition='[frdsSOR."SECTION_NO"]'>
      <band type='GroupHeader' name='GroupHeader1' height='6' page-break-after='%1'>
        <text x='0' y='0' width='100' height='5'>Section [frdsSOR."SECTION_NO"]</text>
      </band>
      <group condition='[frdsSOR."SUB_NO"]'>
        <band type='GroupHeader' name='GroupHeader2' height='5'>
          <text x='5' y='0' width='100' height='5'>Sub [frdsSOR."SUB_NO"]</text>
        </band>
        <band type='GroupFooter' name='GroupFooter2' height='5'>
          <text x='5' y='0' width='100' height='5'>Sub [frdsSOR."SUB_NO"] total [SUM(frdsSOR."AMOUNT")]</text>
        </band>
      </group>
      <band type='GroupFooter' name='GroupFooter1' height='6'>
        <text x='0' y='0' width='150' height='5'>Section [frdsSOR."SECTION_NO"] total [SUM(frdsSOR."AMOUNT")] in [COUNT] rows</text>
      </band>
    </group>
    <band type='MasterData' name='MasterData1' height='5'>
      <text x='10' y='0' width='60' height='5'>[frdsSOR."DESCRIPTION"]</text>
      <text x='70' y='0' width='30' height='5' align='right' format='#,##0.00'>[frdsSOR."AMOUNT"]</text>
    </band>
  </master>
  <band type='Summary' name='Summary1' height='6'>
    <text x='0' y='0' width='150' height='5'>Grand total [SUM(frdsSOR."AMOUNT")] in [COUNT()] rows</text>
  </band>)";

}

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // UK English makes dates day-first and separates thousands with commas, as
        // numberAndDateFormats expects.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Dialogs are scripted, so messages are recorded instead of shown and can be checked
        // through shownTexts.
        TestSupport::scriptDialogs();
    }

    void init()
    {
        // Each test then sees only the dialogs it caused itself.
        Dialogs::clearScript();
    }

    void groupsNestAndTotalsResetPerGroup()
    {
        auto rows = sectionRows();
        Report r;
        // With "false" no group asks for a page break, so everything falls on one page.
        r.loadFromText(report(QString::fromLatin1(groupedTemplate).arg(QLatin1String("false"))));
        r.setDataSet(QStringLiteral("frdsSOR"), rows.get());
        r.prepare();
        QCOMPARE(r.pages().pageCount(), 1);
        // Sub 1 of section 1 is 10.50 + 2.25 = 12.75, and Board's 100 brings section 1 to 112.75
        // over 3 rows. Section 2 is 7.10 + 3.05 = 10.15. The grand total is 112.75 + 10.15 + 1.00
        // = 123.90 over 6 rows.
        const QStringList expected{
            "Section 1", "Sub 1", "Cable", "10.50", "Clips", "2.25", "Sub 1 total 12.75",
            "Sub 2", "Board", "100.00", "Sub 2 total 100.00", "Section 1 total 112.75 in 3 rows",
            "Section 2", "Sub 1", "Lamp", "7.10", "Switch", "3.05", "Sub 1 total 10.15", "Section 2 total 10.15 in 2 rows",
            "Section 3", "Sub 1", "Socket", "1.00", "Sub 1 total 1.00", "Section 3 total 1.00 in 1 rows",
            "Grand total 123.90 in 6 rows"};
        QCOMPARE(pageLines(r, 0), expected);
    }

    void groupPageBreakStartsEachGroupOnANewPage_data()
    {
        // The page break is asked for either by the template attribute or by the begin-band hook;
        // either way there is one page per section.
        QTest::addColumn<bool>("inTemplate");
        QTest::addColumn<bool>("fromHook");
        QTest::addColumn<int>("pages");
        QTest::newRow("no break") << false << false << 1;
        QTest::newRow("template asks") << true << false << 3;
        QTest::newRow("program asks") << false << true << 3;
    }

    void groupPageBreakStartsEachGroupOnANewPage()
    {
        QFETCH(bool, inTemplate);
        QFETCH(bool, fromHook);
        QFETCH(int, pages);
        auto rows = sectionRows();
        Report r;
        r.loadFromText(report(QString::fromLatin1(groupedTemplate).arg(QLatin1String(inTemplate ? "true" : "false"))));
        r.setDataSet(QStringLiteral("frdsSOR"), rows.get());
        QStringList begun;
        // The hook receives each band's state before the band prints. Setting pageBreakAfter there
        // works like the template attribute. The names of every band begun are collected to show
        // that data and footer bands reach the hook too.
        r.setBeginBandHook([&](BandState& band) {
            begun << band.name;
            if (fromHook && band.name == u"GroupHeader1")
                band.pageBreakAfter = true;
        });
        r.prepare();
        QCOMPARE(r.pages().pageCount(), pages);
        QVERIFY(begun.contains(QStringLiteral("MasterData1")));
        QVERIFY(begun.contains(QStringLiteral("GroupFooter2")));
        if (pages == 3) {
            // Each section starts a page; its footer stays with it, and the last page has no blank
            // page after it.
            QCOMPARE(pageLines(r, 0).first(), QStringLiteral("Section 1"));
            QCOMPARE(pageLines(r, 0).last(), QStringLiteral("Section 1 total 112.75 in 3 rows"));
            QCOMPARE(pageLines(r, 1).first(), QStringLiteral("Section 2"));
            QCOMPARE(pageLines(r, 2).first(), QStringLiteral("Section 3"));
            QCOMPARE(pageLines(r, 2).last(), QStringLiteral("Grand total 123.90 in 6 rows"));
        }
    }

    void detailRowsFollowTheirMasterByKey()
    {
        // The detail rows are out of key order, and SECTIONNO 9 matches no master row, so it must
        // never print.
        auto sections = dataSet({"SECTIONNO", "NAME"}, {{1, "Ground floor"}, {2, "First floor"}, {3, "Roof"}});
        auto sums = dataSet({"SECTIONNO", "DESCRIPTION", "COST"},
                            {{3, "Scaffold", m("250")}, {1, "Skip hire", m("80")}, {9, "Orphan", m("1")}, {1, "Permit", m("15.5")}});
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <master dataset='frdsSectionRates'>
            <band type='MasterData' name='MasterData1' height='5'>%1</band>
            <detail dataset='frdsPSums' key='SECTIONNO'>
              <band type='DetailData' name='DetailData1' height='5'>%2</band>
            </detail>
          </master>)")
                                  .arg(text(QStringLiteral("[frdsSectionRates.\"NAME\"]")),
                                       text(QStringLiteral("- [frdsPSums.\"DESCRIPTION\"] [frdsPSums.\"COST\"]"), QStringLiteral("format='0.00'")))));
        r.setDataSet(QStringLiteral("frdsSectionRates"), sections.get());
        r.setDataSet(QStringLiteral("frdsPSums"), sums.get());
        r.prepare();
        // Ground floor gets its two rows in data-set order, First floor gets none, and Roof gets
        // one. COST is formatted by the object's own 0.00.
        QCOMPARE(pageLines(r, 0), (QStringList{"Ground floor", "- Skip hire 80.00", "- Permit 15.50", "First floor", "Roof",
                                               "- Scaffold 250.00"}));
        // The engine opened the data sets it used.
        QVERIFY(sections->isOpen() && sums->isOpen());
    }

    void pageNumbersAndPageTotals()
    {
        QList<QList<ReportValue>> data;
        // 130 rows whose amount equals their number, so each page total can be checked against the
        // row numbers on that page.
        for (int i = 1; i <= 130; ++i)
            data.append({i, Money(i)});
        auto rows = dataSet({"N", "AMOUNT"}, data);
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <band type='PageHeader' name='PageHeader1' height='8'>%1</band>
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>%2</band>
          </master>
          <band type='PageFooter' name='PageFooter1' height='10'>%3%4</band>)")
                                  .arg(text(QStringLiteral("Rows report")),
                                       text(QStringLiteral("Row [rows.\"N\"]")),
                                       text(QStringLiteral("Page [PAGE] of [TOTALPAGES]")),
                                       QStringLiteral("<text x='0' y='5' width='120' height='5' format='0'>Page total [SUM(rows.\"AMOUNT\")]</text>"))));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        r.prepare();
        const int pages = r.pages().pageCount();
        // A4's 297 mm less two 10 mm margins leaves 277 mm. Less the 8 mm header and the 10 mm
        // footer, that leaves 259 mm, room for at most 51 rows of 5 mm, so 130 rows cannot fit on
        // two pages.
        QCOMPARE(pages, 3);
        int expectedRow = 1;
        for (int p = 0; p < pages; ++p) {
            const QStringList lines = pageLines(r, p);
            QCOMPARE(lines.first(), QStringLiteral("Rows report"));
            // The footer prints the page number and then the page total, so these are the page's
            // last two lines.
            QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
            // The page total adds up exactly the rows on that page.
            int total = 0;
            for (const QString& l : lines) {
                if (l.startsWith(QLatin1String("Row "))) {
                    const int n = l.mid(4).toInt();
                    QCOMPARE(n, expectedRow++);
                    total += n;
                }
            }
            // format='0' prints the total as a whole number.
            QCOMPARE(lines.last(), QStringLiteral("Page total %1").arg(total));
        }
        // Every row from 1 to 130 was seen exactly once and in order.
        QCOMPARE(expectedRow, 131);
        // Nothing runs into the page footer: rows end above the footer's top.
        for (const ReportPage& page : r.pages().pages) {
            for (const PageItem& item : page.items) {
                const auto& t = std::get<TextItem>(item);
                // 297 − 10 − 10 = 277 mm is the footer's top: the page height less the bottom
                // margin and the footer's 10 mm. The 1e-6 allows for rounding.
                if (t.lines.front().text.startsWith(QLatin1String("Row ")))
                    QVERIFY(t.rect.bottom() <= 297 - 10 - 10 + 1e-6);
            }
        }
    }

    void visibilityExpressions()
    {
        // Note only has a QTY of 0, so its quantity text is hidden while its description still
        // prints.
        auto rows = dataSet({"DESCRIPTION", "QTY"}, {{"Cable", m("2")}, {"Note only", m("0")}, {"Lamp", m("1.5")}});
        const QString tpl = report(QStringLiteral(R"(
          <band type='ReportTitle' name='ReportTitle1' height='6' visible='[ShowNotes]'>%1</band>
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='60' height='5'>[rows."DESCRIPTION"]</text>
              <text x='60' y='0' width='30' height='5' visible='[rows."QTY" &gt; 0]'>x [rows."QTY"]</text>
            </band>
          </master>)")
                                       .arg(text(QStringLiteral("Notes"))));
        // Two passes over the same data set, with ShowNotes as the text True and then False. The
        // title band prints only for True.
        for (const char* show : {"True", "False"}) {
            Report r;
            r.loadFromText(tpl);
            r.setDataSet(QStringLiteral("rows"), rows.get());
            r.setVariable(QStringLiteral("ShowNotes"), QString::fromLatin1(show));
            r.prepare();
            // Money without a format prints at least two places here: 2 as 2.00 and 1.5 as 1.50.
            QStringList expected{"Cable", "x 2.00", "Note only", "Lamp", "x 1.50"};
            if (QLatin1String(show) == u"True")
                expected.prepend(QStringLiteral("Notes"));
            QCOMPARE(pageLines(r, 0), expected);
        }
    }

    void variableHoldingAnExpressionGroupsTheReport_data()
    {
        QTest::addColumn<bool>("setVariables");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("grouped by estimator")
            << true << QStringList{"Estimator: Ann", "E1", "E3", "Estimator: Bob", "E2"};
        QTest::newRow("unset: no grouping") << false << QStringList{"E1", "E3", "E2"};
    }

    void variableHoldingAnExpressionGroupsTheReport()
    {
        QFETCH(bool, setVariables);
        QFETCH(QStringList, expected);
        auto rows = dataSet({"ESTIMATE", "ESTIMATOR"}, {{"E1", "Ann"}, {"E3", "Ann"}, {"E2", "Bob"}});
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <master dataset='frDBDataSet1'>
            <group condition='[GroupHeaderCondition]'>
              <band type='GroupHeader' name='GroupHeader1' height='5'>%1</band>
            </group>
            <band type='MasterData' name='MasterData1' height='5'>%2</band>
          </master>)")
                                  .arg(text(QStringLiteral("[GroupHeaderFieldMemo]")), text(QStringLiteral("[frDBDataSet1.\"ESTIMATE\"]")))));
        // The program knows the data set under its query's name too.
        r.setDataSet(QStringLiteral("frDBDataSet1"), rows.get());
        // The same data set object under a second name, the one the expression variables refer to.
        r.setDataSet(QStringLiteral("DataModulebrwEstimate.qryEstimate"), rows.get());
        if (setVariables) {
            // Set this way, the text is evaluated as an expression for each row instead of printed
            // as written.
            r.setExpressionVariable(QStringLiteral("GroupHeaderCondition"), QStringLiteral("[DataModulebrwEstimate.qryEstimate.\"ESTIMATOR\"]"));
            r.setExpressionVariable(QStringLiteral("GroupHeaderFieldMemo"), QStringLiteral("Estimator: [DataModulebrwEstimate.qryEstimate.\"ESTIMATOR\"]"));
        }
        r.prepare();
        QCOMPARE(pageLines(r, 0), expected);
        // Although it is registered under two names, the data set is opened only once.
        QCOMPARE(rows->openCount(), 1);
    }

    void picturesFromVariables_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("shown");
        QTest::newRow("existing") << "existing" << true;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("empty name") << "empty" << false;
        // A missing file, an empty name or a file that is not a picture leaves the picture out
        // without an error; the title text prints either way.
        QTest::newRow("not a picture") << "garbage" << false;
    }

    void picturesFromVariables()
    {
        QFETCH(QString, which);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        // A 200 by 100 image, two to one.
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString existing = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(img.save(existing));
        const QString garbage = dir.filePath(QStringLiteral("garbage.png"));
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("not an image");
        g.close();
        // Picks the file the row names; "empty" falls through to an empty string.
        const QString file = which == u"existing" ? existing
            : which == u"missing"                 ? dir.filePath(QStringLiteral("gone.png"))
            : which == u"garbage"                 ? garbage
                                                  : QString();
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <band type='ReportTitle' name='ReportTitle1' height='30'>
            <picture x='[TitlePictureLeft]' y='0' width='80' height='30' file='[TitleImage]'/>
            <text x='100' y='0' width='50' height='5'>Title</text>
          </band>)")));
        r.setVariable(QStringLiteral("TitleImage"), file);
        r.setVariable(QStringLiteral("TitlePictureLeft"), 28);
        r.prepare();
        QCOMPARE(pageLines(r, 0), QStringList{"Title"});
        const auto& items = r.pages().pages.front().items;
        const auto picture = std::find_if(items.begin(), items.end(), [](const PageItem& i) { return std::holds_alternative<PictureItem>(i); });
        QCOMPARE(picture != items.end(), shown);
        if (shown) {
            // 28 report units from the left margin; the picture keeps its 2:1 shape in 80 x 30.
            const QRectF rect = std::get<PictureItem>(*picture).rect;
            // The left edge is 10 + 28 / 2.777 ≈ 20.08 mm. Fitted to 80 by 30, the height limits:
            // 30 mm high and 2 × 30 = 60 mm wide.
            QCOMPARE(qRound(rect.left() * 100), qRound((10 + 28 / 2.777) * 100));
            QCOMPARE(qRound(rect.width()), 60);
            QCOMPARE(qRound(rect.height()), 30);
        }
    }

    void longBandSplitsAcrossPages()
    {
        QStringList paragraphs;
        // 150 clauses joined by newlines into one field value, far taller than a page.
        for (int i = 1; i <= 150; ++i)
            paragraphs << QStringLiteral("Clause %1: the contractor shall keep the site tidy.").arg(i);
        auto quote = dataSet({"TERMS"}, {{paragraphs.join(u'\n')}});
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <band type='PageHeader' name='PageHeader1' height='6'>%1</band>
          <master dataset='frdsQuote'>
            <band type='MasterData' name='MasterData1' height='10'>
              <richtext x='0' y='2' width='190' height='5' frame='all'>[frdsQuote."TERMS"]</richtext>
            </band>
          </master>
          <band type='Summary' name='Summary1' height='5'>%2</band>)")
                                  .arg(text(QStringLiteral("Terms")), text(QStringLiteral("End of terms")))));
        r.setDataSet(QStringLiteral("frdsQuote"), quote.get());
        r.prepare();
        // At least three pages; the exact count depends on the font's line height.
        QVERIFY(r.pages().pageCount() >= 3);
        QStringList clauses;
        for (const ReportPage& page : r.pages().pages) {
            // The page header repeats on every continuation page.
            QCOMPARE(page.lines().first(), QStringLiteral("Terms"));
            for (const PageItem& item : page.items) {
                // No item crosses the 10 mm top margin or 297 − 10 = 287 mm at the bottom.
                QVERIFY(itemTop(item) >= 10 - 1e-6);
                QVERIFY(itemBottom(item) <= 287 + 1e-6);
            }
            for (const QString& l : page.lines()) {
                if (l.startsWith(QLatin1String("Clause")))
                    clauses << l;
            }
        }
        // Every line once, in order, nothing lost at the cuts.
        QCOMPARE(clauses, paragraphs);
        // The Summary follows the last clause.
        QCOMPARE(allLines(r).last(), QStringLiteral("End of terms"));
    }

    void splittableBandContinuesWhereThePageEnds_data()
    {
        QTest::addColumn<bool>("canSplit");
        QTest::newRow("splits at once") << true;
        QTest::newRow("moves, then splits") << false;
    }

    void splittableBandContinuesWhereThePageEnds()
    {
        QFETCH(bool, canSplit);
        QStringList clauses;
        // The last row holds 80 clause lines and follows 40 one-line rows that take 40 × 5 = 200
        // mm of the 277 mm page.
        for (int i = 1; i <= 80; ++i)
            clauses << QStringLiteral("Clause %1").arg(i);
        QList<QList<ReportValue>> data;
        for (int i = 0; i < 40; ++i)
            data.append({QStringLiteral("Row %1").arg(i)});
        data.append({clauses.join(u'\n')});
        auto rows = dataSet({"T"}, data);
        Report r;
        r.loadFromText(report(QStringLiteral("<master dataset='rows'><band type='MasterData' height='5' can-split='%1'>"
                                             "<text x='0' y='0' width='100' height='5' grow='true'>[rows.\"T\"]</text>"
                                             "</band></master>")
                                  .arg(QLatin1String(canSplit ? "true" : "false"))));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        r.prepare();
        const QStringList first = pageLines(r, 0);
        QCOMPARE(first.first(), QStringLiteral("Row 0"));
        // With can-split the text starts on page one below the rows. Without it, the band first
        // moves to a new page and splits from there, so Clause 1 is not on page one.
        QCOMPARE(first.contains(QStringLiteral("Clause 1")), canSplit);
        QStringList printed;
        for (const QString& l : allLines(r)) {
            if (l.startsWith(QLatin1String("Clause")))
                printed << l;
        }
        // Either way every clause line prints once and in order.
        QCOMPARE(printed, clauses);
    }

    void bandThatCannotSplitMovesToTheNextPage()
    {
        QList<QList<ReportValue>> data;
        for (int i = 0; i < 50; ++i)
            data.append({QStringLiteral("Line %1").arg(i)});
        auto rows = dataSet({"T"}, data);
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>%1</band>
          </master>
          <band type='Summary' name='Summary1' height='40'>
            <text x='0' y='0' width='100' height='5'>Totals block</text>
            <text x='0' y='35' width='100' height='5'>Signed</text>
          </band>)")
                                  .arg(text(QStringLiteral("[rows.\"T\"]")))));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        r.prepare();
        // 50 rows of 5 mm fill 250 of the 277 mm, leaving 27 mm, less than the Summary's 40 mm.
        // The Summary moves whole to page two rather than splitting.
        QCOMPARE(r.pages().pageCount(), 2);
        QCOMPARE(pageLines(r, 1), (QStringList{"Totals block", "Signed"}));
    }

    void numberAndDateFormats_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("objectFormat");
        QTest::addColumn<QString>("expected");
        // The field's display format 0.00## keeps 2.125's third place. MAT_RATE's 0.000 pads
        // 1234.5 to 1234.500.
        QTest::newRow("quantity field format") << "QTY" << "" << "2.125";
        QTest::newRow("rate field format") << "MAT_RATE" << "" << "1234.500";
        // The object's own format overrides the field's display format.
        QTest::newRow("object format wins") << "MAT_RATE" << "#,##0.00" << "1,234.50";
        QTest::newRow("money two places") << "EXT_RATE" << "#,##0.00" << "2,623.81";
        // Without any format, Money keeps all four places.
        QTest::newRow("decimal without format") << "EXT_RATE" << "" << "2623.8125";
        QTest::newRow("date in locale") << "DATESTART" << "" << "05/03/2024";
        QTest::newRow("date pattern") << "DATESTART" << "d MMMM yyyy" << "5 March 2024";
        // The database keeps start and required dates as timestamps at midnight.
        QTest::newRow("timestamp at midnight") << "DATEREQUIRED" << "" << "01/04/2024";
        QTest::newRow("timestamp with a time") << "PRICED" << "" << "02/04/2024 14:30";
        QTest::newRow("whole number") << "INDEXID" << "" << "12";
        // A null prints nothing even with a format, and an empty text adds no line.
        QTest::newRow("null shows nothing") << "NOTE" << "0.00" << "";
    }

    void numberAndDateFormats()
    {
        QFETCH(QString, field);
        QFETCH(QString, objectFormat);
        QFETCH(QString, expected);
        auto rows = dataSet({"QTY", "MAT_RATE", "EXT_RATE", "DATESTART", "DATEREQUIRED", "PRICED", "INDEXID", "NOTE"},
                            {{m("2.125"), m("1234.5"), m("2623.8125"), QDate(2024, 3, 5), QDateTime(QDate(2024, 4, 1), QTime(0, 0)),
                              QDateTime(QDate(2024, 4, 2), QTime(14, 30)), 12, ReportValue()}});
        // Display formats are set on the data set's fields, and they apply when the text object
        // has no format of its own.
        rows->setDisplayFormat(QStringLiteral("QTY"), QStringLiteral("0.00##"));
        rows->setDisplayFormat(QStringLiteral("MAT_RATE"), QStringLiteral("0.000"));
        Report r;
        r.loadFromText(report(QStringLiteral("<master dataset='frdsSOR'><band type='MasterData' height='5'>%1</band></master>")
                                  .arg(text(QStringLiteral("[frdsSOR.\"%1\"]").arg(field),
                                            objectFormat.isEmpty() ? QString() : QStringLiteral("format='%1'").arg(objectFormat)))));
        r.setDataSet(QStringLiteral("frdsSOR"), rows.get());
        r.prepare();
        QCOMPARE(pageLines(r, 0), expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void emptyDataSetStillPrintsTheFrame()
    {
        // The data set has fields but no rows.
        auto rows = dataSet({"SECTION_NO", "SUB_NO", "DESCRIPTION", "AMOUNT"}, {});
        Report r;
        r.loadFromText(report(QStringLiteral("<band type='ReportTitle' height='6'>%1</band>"
                                             "<band type='ColumnHeader' height='6'>%2</band>")
                                  .arg(text(QStringLiteral("Unit rates")), text(QStringLiteral("Description")))
                              + QString::fromLatin1(groupedTemplate).arg(QLatin1String("true"))));
        r.setDataSet(QStringLiteral("frdsSOR"), rows.get());
        r.prepare();
        QCOMPARE(r.pages().pageCount(), 1);
        // The title and column header print, while the groups and data bands print nothing. The
        // Summary shows SUM as 0 and COUNT() as 0.
        QCOMPARE(pageLines(r, 0), (QStringList{"Unit rates", "Description", "Grand total 0 in 0 rows"}));
    }

    void hooksChangeTitleAndOverlay()
    {
        auto rows = dataSet({"T"}, {{"Row"}});
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <band type='Overlay' name='Overlay1' height='277' visible='false'>
            <rect x='0' y='0' width='190' height='277'/>
          </band>
          <band type='ReportTitle' name='ReportTitle1' height='5' visible='false'>%1</band>
          <master dataset='rows'><band type='MasterData' name='MasterData1' height='5'>%2</band></master>)")
                                  .arg(text(QStringLiteral("Letterhead")), text(QStringLiteral("[rows.\"T\"]"))),
                              QStringLiteral("<page paper='A4' top='[MarginTop]' first-top='[MarginTitle]'/>")));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        int docs = 0;
        // The begin-doc hook runs once before any page is built, so the margins the page element
        // reads from MarginTop and MarginTitle are set in time.
        r.setBeginDocHook([&] {
            ++docs;
            r.setVariable(QStringLiteral("MarginTop"), 28);
            r.setVariable(QStringLiteral("MarginTitle"), 56);
        });
        // Both bands are hidden in the template. The hook shows them and gives the title band a
        // height of 139 units.
        r.setBeginBandHook([](BandState& band) {
            if (band.type == BandType::ReportTitle) {
                band.visible = true;
                band.height = ReportUnits::toMillimetres(139);   // title image height in report units
            }
            if (band.type == BandType::Overlay)
                band.visible = true;
        });
        r.prepare();
        QCOMPARE(docs, 1);
        const auto& items = r.pages().pages.front().items;
        // The overlay comes first, drawn under everything; the title at the first-page margin;
        // the row below the title's new height.
        QVERIFY(std::holds_alternative<RectItem>(items.at(0)));
        // first-top of 56 units puts the title at 56 / 2.777 ≈ 20.17 mm. The row starts 139 /
        // 2.777 ≈ 50.05 mm below that.
        const double titleTop = 56 / 2.777;
        QCOMPARE(qRound(std::get<TextItem>(items.at(1)).rect.top() * 100), qRound(titleTop * 100));
        QCOMPARE(qRound(std::get<TextItem>(items.at(2)).rect.top() * 100), qRound((titleTop + 139 / 2.777) * 100));
        QCOMPARE(qRound(std::get<RectItem>(items.at(0)).rect.top() * 100), qRound(titleTop * 100));
    }

    void missingTemplateIsReported()
    {
        Report r;
        // A template is loaded first, to show that a failed load clears it.
        r.loadFromText(report(text(QStringLiteral("old")).prepend(QStringLiteral("<band type='ReportTitle' height='5'>")) + QStringLiteral("</band>")));
        const QString path = QStringLiteral("/nonexistent/Reports/Section Rates.frf");
        // A missing file makes load return false and show an error, rather than throw.
        QVERIFY(!r.load(path));
        QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Report template %1 not found").arg(path)});
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
        // The template that was loaded before is gone: nothing is built.
        r.prepare();
        QVERIFY(r.pages().isEmpty());
    }

    void templateFaultsNameTheirPlace_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("unknown attribute") << "<band type='Summary' height='5'>\n<text x='0' colour='red'>a</text></band>"
                                           << "line 2: <text> has no attribute \"colour\"";
        QTest::newRow("bad expression") << "<band type='Summary' height='5'>\n<text>[1 +]</text></band>" << "line 2";
        QTest::newRow("unknown band type") << "<band type='Footer' height='5'/>" << "unknown band type \"Footer\"";
        QTest::newRow("data band outside master") << "<band type='MasterData' height='5'/>" << "belongs inside <master>";
        // A band left unclosed is not well-formed XML.
        QTest::newRow("not xml") << "<band type='Summary'>" << "line";
    }

    void templateFaultsNameTheirPlace()
    {
        QFETCH(QString, body);
        QFETCH(QString, fragment);
        Report r;
        try {
            // The second argument is the name the error messages use.
            r.loadFromText(report(body), QStringLiteral("Faulty.frf"));
            QFAIL("loaded");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().startsWith(QLatin1String("Report template Faulty.frf")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        }
    }

    // Damaged template files are refused with the file and the place named, never by a crash:
    // expressions or groups nested past what the stack holds, cut-off or binary files, and
    // entities that expand without end.
    void damagedTemplateFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fragment");
        const auto inSummary = [](const QString& expression) {
            return report(QStringLiteral("<band type='Summary' height='5'>\n<text>[%1]</text></band>").arg(expression)).toUtf8();
        };
        const auto repeated = [](const char* piece, int times) { return QString::fromLatin1(piece).repeated(times); };
        // Past the limit, the message quotes only the start of the expression.
        QTest::newRow("brackets 5,000 deep") << inSummary(repeated("(", 5000) + "1" + repeated(")", 5000))
                                            << "line 2: Error in expression \"(((";
        QTest::newRow("square brackets 100,000 deep") << inSummary(repeated("[", 100000) + "1" + repeated("]", 100000))
                                                     << "nested more than 256 levels deep";
        // Each sign nests one level deeper, so the 257th is the first too deep.
        QTest::newRow("signs 100,000 deep") << inSummary(repeated("-", 100000) + "1") << "at position 257: nested more than 256";
        QTest::newRow("NOT 50,000 times") << inSummary(repeated("NOT ", 50000) + "TRUE") << "nested more than 256";
        QTest::newRow("calls 5,000 deep") << inSummary(repeated("IF(", 5000) + "1" + repeated(",1,1)", 5000)) << "nested more than 256";
        // 700 copies of " + 'x'" make about 4,900 characters. The closing bracket is stripped, so
        // the placeholder never ends.
        QTest::newRow("a placeholder of 5,000 characters left open")
            << inSummary(QStringLiteral("frdsSOR.\"DESCRIPTION\"") + repeated(" + 'x'", 700)).replace("]</text>", "</text>")
            << "Missing \"]\" in the text \"[frdsSOR.\"DESCRIPTION\" + 'x'";
        // A flat chain of additions counts as nesting, one level for each operator.
        QTest::newRow("a sum of 100,000 terms") << inSummary(QStringLiteral("1") + repeated("+1", 100000)) << "nested more than 256";
        QTest::newRow("groups 20,000 deep")
            << report(QStringLiteral("<master dataset='rows'>") + repeated("<group condition='[1]'>", 20000) + repeated("</group>", 20000)
                      + QStringLiteral("<band type='MasterData' height='5'/></master>")).toUtf8()
               << "groups nested more than 64 deep";
        // Cut off at 120 bytes, in the middle of the document.
        QTest::newRow("truncated") << report(QStringLiteral("<band type='Summary' height='5'>\n<text>[1 + 2]</text></band>")).toUtf8().left(120)
                                   << "line ";
        // 4096 bytes filled from a fixed arithmetic pattern.
        QByteArray junk(4096, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 131 + 7) % 256);
        QTest::newRow("binary junk") << junk << "line ";
        QByteArray bomb = "<?xml version='1.0'?>\n<!DOCTYPE report [\n<!ENTITY a0 'lol'>\n";
        // Each entity from a1 to a11 refers to the one before it ten times, so a11 would stand for
        // 10^11 copies of a0. Loading must refuse it with a line named.
        for (int i = 1; i < 12; ++i)
            bomb += QStringLiteral("<!ENTITY a%1 '%2'>\n").arg(i).arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10)).toUtf8();
        bomb += "]>\n" + report(QStringLiteral("<band type='Summary' height='5'><text>&a11;</text></band>")).toUtf8();
        QTest::newRow("entity bomb") << bomb << "line ";
    }

    void damagedTemplateFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fragment);
        QTemporaryDir dir;
        // A real file, so that load reads it and its path appears in the message.
        const QString path = dir.filePath(QStringLiteral("Damaged.frf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Report r;
        try {
            r.load(path);
            QFAIL("loaded");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Report template %1, line ").arg(path)), qPrintable(e.message().left(300)));
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message().left(300)));
            // However long the expression, the message quotes only its start and stays under 400
            // characters.
            QVERIFY2(e.message().size() < 400, "the message quotes the expression, not all of it");
        }
        r.prepare();
        // After a failed load, prepare builds nothing.
        QVERIFY(r.pages().isEmpty());
    }

    // Deep but sound nesting is read and worked out.
    void nestingWithinTheLimitIsEvaluated()
    {
        // The deepest nesting that still loads: MaxNesting − 1 parentheses around the number
        // MaxNesting − 1. It is added to 100 signs before 1, an even count that leaves +1, so the
        // sum is MaxNesting.
        const QString depth = QString::number(Expression::MaxNesting - 1);
        Report r;
        r.loadFromText(report(QStringLiteral("<band type='Summary' height='5'>%1</band>")
                                  .arg(text(QStringLiteral("[%1 + %2]").arg(QStringLiteral("(").repeated(Expression::MaxNesting - 1) + depth
                                                                                 + QStringLiteral(")").repeated(Expression::MaxNesting - 1),
                                                                             QStringLiteral("-").repeated(100) + QStringLiteral("1"))))));
        r.prepare();
        QCOMPARE(allLines(r), QStringList{QString::number(Expression::MaxNesting)});
    }

    void dataFaultsNameTheBand_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("fragment");
        // Each fault surfaces during prepare and names the data set, field or band concerned.
        QTest::newRow("unknown data set") << "[frdsNothing.\"X\"]" << "data set \"frdsNothing\", which the program does not provide";
        QTest::newRow("unknown field") << "[rows.\"NOPE\"]" << "has no field \"NOPE\" (band MasterData1)";
        QTest::newRow("sum in a data band") << "[SUM(rows.\"T\")]" << "SUM can only be used in group footers";
        // N is 1, so the divisor 1 − 1 is zero.
        QTest::newRow("division by zero") << "[1 / (rows.\"N\" - 1)]" << "Division by zero";
    }

    void dataFaultsNameTheBand()
    {
        QFETCH(QString, content);
        QFETCH(QString, fragment);
        auto rows = dataSet({"T", "N"}, {{"a", 1}});
        Report r;
        r.loadFromText(report(QStringLiteral("<master dataset='rows'><band type='MasterData' name='MasterData1' height='5'>%1</band></master>")
                                  .arg(text(content))));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        try {
            r.prepare();
            QFAIL("prepared");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        }
        // A failed prepare leaves no pages behind.
        QVERIFY(r.pages().isEmpty());
    }

    void mainDataSetServesAMasterWithoutOne()
    {
        auto material = dataSet({"DESCRIPTION"}, {{"Cable"}, {"Clips"}});
        Report r;
        r.loadFromText(report(QStringLiteral("<master><band type='MasterData' height='5'>%1</band></master>")
                                  .arg(text(QStringLiteral("[frdsMaterial.\"DESCRIPTION\"]")))));
        r.setDataSet(QStringLiteral("frdsMaterial"), material.get());
        // A master with no dataset attribute reads the main data set.
        r.setMainDataSet(QStringLiteral("frdsMaterial"));
        r.prepare();
        QCOMPARE(pageLines(r, 0), (QStringList{"Cable", "Clips"}));
    }

    void wrappedTextGrowsItsBand()
    {
        auto rows = dataSet({"D"}, {{"A description that is far too long to stand on one line of a narrow column"}, {"Next"}});
        Report r;
        r.loadFromText(report(QStringLiteral("<master dataset='rows'><band type='MasterData' height='5'>"
                                             "<text x='0' y='0' width='40' height='5' wrap='true' grow='true'>[rows.\"D\"]</text>"
                                             "</band></master>")));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        r.prepare();
        const auto& items = r.pages().pages.front().items;
        const auto& first = std::get<TextItem>(items.at(0));
        const auto& second = std::get<TextItem>(items.at(1));
        // The long text, in a 40 mm box, takes at least three lines.
        QVERIFY(first.lines.size() >= 3);
        for (const TextLine& l : first.lines)
            QVERIFY(TextMeasure::textWidth(first.font, l.text) <= 40 - 1 + 1e-6);
        // The first three lines joined by single spaces equal the start of the source text, so
        // wrapping breaks only at spaces and drops no words.
        QCOMPARE(first.lines.front().text + u' ' + first.lines.at(1).text + u' ' + first.lines.at(2).text,
                 QStringLiteral("A description that is far too long to stand on one line of a narrow column").left(
                     first.lines.front().text.size() + first.lines.at(1).text.size() + first.lines.at(2).text.size() + 2));
        // The next row starts where the grown text ends, showing that the band grew with it.
        QCOMPARE(second.rect.top(), first.rect.bottom());
    }

    // A band that closes up: the room of objects that print nothing (hidden, or empty) goes where
    // no printed object shares it, so what stands below moves up and the band is shorter, the
    // space between objects kept; without close-up the room stays.
    void hiddenObjectsRoomClosesUp_data()
    {
        QTest::addColumn<bool>("closeUp");
        QTest::addColumn<QString>("second");   // the text of the line at 5 mm; empty: none
        QTest::addColumn<bool>("third");       // the line at 10 mm shown
        QTest::addColumn<bool>("beside");      // a figure beside the second line shown
        QTest::addColumn<double>("totalAt");   // where "Total" stands below "First"
        QTest::addColumn<double>("height");    // the band's height
        QTest::newRow("everything shown") << true << "Second" << true << false << 15.0 << 20.0;
        // Only Second's 5 to 10 mm is freed, and nothing else prints there, so Total moves from 15
        // to 10 mm and the band shrinks from 20 to 15 mm.
        QTest::newRow("second hidden") << true << "" << true << false << 10.0 << 15.0;
        // Second and Third free 5 to 14.5 mm, 9.5 mm in all, so Total stands at 5.5 mm and the
        // band is 10.5 mm.
        QTest::newRow("second and third hidden") << true << "" << false << false << 5.5 << 10.5;
        // Only Third's 4.5 mm, from 10 to 14.5, goes, giving 10.5 and 15.5.
        QTest::newRow("third hidden") << true << "Second" << false << false << 10.5 << 15.5;
        // The figure at x 100 keeps 5 to 10 mm in use, so only Third's 4.5 mm goes.
        QTest::newRow("hidden, the room shared") << true << "" << false << true << 10.5 << 15.5;
        QTest::newRow("without close-up") << false << "" << false << false << 15.0 << 20.0;
    }

    void hiddenObjectsRoomClosesUp()
    {
        QFETCH(bool, closeUp);
        QFETCH(QString, second);
        QFETCH(bool, third);
        QFETCH(bool, beside);
        QFETCH(double, totalAt);
        QFETCH(double, height);
        // Empty SECOND prints nothing, and the 0 or 1 values drive the visible expressions.
        auto rows = dataSet({"SECOND", "THIRD", "BESIDE"}, {{second, int(third), int(beside)}});
        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='20' close-up='%1'>
              <text x='0' y='0' width='60' height='5'>First</text>
              <text x='0' y='5' width='60' height='5'>[rows."SECOND"]</text>
              <text x='100' y='5' width='30' height='5' visible='[rows."BESIDE" = 1]'>12.50</text>
              <text x='0' y='10' width='60' height='4.5' visible='[rows."THIRD" = 1]'>Third</text>
              <line x='0' y='14.5' width='60' height='0'/>
              <text x='0' y='15' width='60' height='5'>Total</text>
            </band>
          </master>
          <band type='Summary' name='Summary1' height='5'><text x='0' y='0' width='60' height='5'>End</text></band>)")
                                  .arg(closeUp ? QStringLiteral("true") : QStringLiteral("false"))));
        r.setDataSet(QStringLiteral("rows"), rows.get());
        r.prepare();
        QMap<QString, double> tops;
        double rule = -1;
        // Tops are keyed by each text's first line. The rule's y is taken from its start point.
        for (const PageItem& item : r.pages().pages.front().items) {
            if (const auto* t = std::get_if<TextItem>(&item))
                tops[t->lines.front().text] = t->rect.top();
            else if (const auto* l = std::get_if<LineItem>(&item))
                rule = l->from.y();
        }
        QCOMPARE(tops.contains(QStringLiteral("Second")), !second.isEmpty());
        QCOMPARE(tops.contains(QStringLiteral("Third")), third);
        QCOMPARE(tops.value(QStringLiteral("Total")) - tops.value(QStringLiteral("First")), totalAt);
        QCOMPARE(rule - tops.value(QStringLiteral("First")), totalAt - 0.5);   // the rule moves with what it stands over
        // End is the Summary, which starts right after the band, so its offset equals the band's
        // height.
        QCOMPARE(tops.value(QStringLiteral("End")) - tops.value(QStringLiteral("First")), height);
        if (beside)
            QCOMPARE(tops.value(QStringLiteral("12.50")) - tops.value(QStringLiteral("First")), 5.0);
    }

    // What does not fit a box that does not grow is cut, and the cut shows: a right-aligned total
    // too wide for its column must never read as a smaller figure.
    void textCutAtTheBoxShowsTheCut_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<ReportValue>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("full");   // the text in full
        QTest::addColumn<bool>("cut");
        // 1,234,567.50 fits a 30 mm column whole.
        QTest::newRow("fits") << "width='30' align='right'" << ReportValue(m("1234567.5")) << "#,##0.00" << "1,234,567.50" << false;
        // A 14 mm column is too narrow for 10,724,864.01.
        QTest::newRow("total too wide, right aligned")
            << "width='14' align='right'" << ReportValue(m("10724864.01")) << "#,##0.00" << "10,724,864.01" << true;
        QTest::newRow("name too wide") << "width='30'" << ReportValue("Acme Facilities Management plc") << ""
                                       << "Acme Facilities Management plc" << true;
        // Even with wrap, a box that does not grow keeps one line, so the lines after the first
        // are cut.
        QTest::newRow("lines left out") << "width='30' wrap='true'" << ReportValue("Unit 4 Riverside Industrial Estate North")
                                        << "" << "Unit 4 Riverside Industrial Estate North" << true;
    }

    void textCutAtTheBoxShowsTheCut()
    {
        QFETCH(QString, attributes);
        QFETCH(ReportValue, value);
        QFETCH(QString, format);
        QFETCH(QString, full);
        QFETCH(bool, cut);
        Report r;
        r.loadFromText(report(QStringLiteral("<band type='Summary' height='5'>"
                                             "<text x='0' y='0' height='5' %1 format='%2'>[V]</text></band>")
                                  .arg(attributes, format)));
        r.setVariable(QStringLiteral("V"), value);
        r.prepare();
        const auto& item = std::get<TextItem>(r.pages().pages.front().items.at(0));
        QCOMPARE(item.lines.size(), size_t(1));
        const QString line = item.lines.front().text;
        // Whatever prints fits the box less 1 mm.
        QVERIFY2(TextMeasure::textWidth(item.font, line) <= item.rect.width() - 1 + 1e-6, qPrintable(line));
        if (!cut) {
            QCOMPARE(line, full);
            return;
        }
        // How much fits depends on the font: the start is kept and the cut is marked.
        QVERIFY2(line.endsWith(QChar(0x2026)), qPrintable(line));
        // chopped(1) drops the ellipsis and trimmed() any space before it. More than three
        // characters means some of the text is kept.
        QVERIFY2(line.size() > 3 && full.startsWith(line.chopped(1).trimmed()), qPrintable(line));
    }
};

QTEST_MAIN(TestReportEngine)
#include "test_report_engine.moc"
