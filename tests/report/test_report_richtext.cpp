#include "ReportTestData.h"
#include "TestSupport.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "report/ReportError.h"
#include "report/ReportPreview.h"
#include "report/TextMeasure.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>

using namespace ReportTestData;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every word of a PDF in reading order, and whether it is set in a bold face, as pdftohtml reads
// them (it marks the words of a bold font with <b>). Ligatures are read back as their letters.
QList<QPair<QString, bool>> pdfWordsAndBold(const QString& path)
{
    const QString xml = run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"),
                                                          QStringLiteral("-q"), path});
    QList<QPair<QString, bool>> words;
    QXmlStreamReader reader(xml);
    int bold = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            bold += reader.name() == u"b";
            break;
        case QXmlStreamReader::EndElement:
            bold -= reader.name() == u"b";
            break;
        case QXmlStreamReader::Characters:
            for (const QString& w : reader.text().toString().normalized(QString::NormalizationForm_KC).split(u' ', Qt::SkipEmptyParts))
                words.append({w.trimmed(), bold > 0});
            break;
        default:
            break;
        }
    }
    return words;
}

// A report that prints the variable "Letter" in a rich-text object that may split across pages.
class LetterReport {
public:
    explicit LetterReport(const QString& letter, const QString& object = QStringLiteral("grow='true'"))
    {
        one = dataSet({"N"}, {{1}});
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <master dataset='one'>
            <band type='MasterData' name='MasterData1' height='10' can-split='true'>
              <richtext x='0' y='0' width='150' height='10' %1>[Letter]</richtext>
            </band>
          </master>)").arg(object)));
        report.setDataSet(QStringLiteral("one"), one.get());
        report.setVariable(QStringLiteral("Letter"), letter);
        report.prepare();
    }

    const TextItem& firstText(int page = 0) const
    {
        for (const PageItem& item : report.pages().pages.at(static_cast<size_t>(page)).items) {
            if (const auto* t = std::get_if<TextItem>(&item))
                return *t;
        }
        throw std::runtime_error("no text item");
    }

    std::unique_ptr<MemoryDataSet> one;
    Report report;
};

// A long letter: numbered paragraphs, each with one bold word.
QString longLetter(int paragraphs)
{
    QString rtf = QStringLiteral(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss DejaVu Sans;}}\f0\fs20 )");
    for (int n = 1; n <= paragraphs; ++n)
        rtf += QStringLiteral("Paragraph w%1 says that the installation is \\b firm%1\\b0  and that nothing is lost "
                              "between the lines of the page.\\par ")
                   .arg(n);
    return rtf + u'}';
}

const TextRun* runStarting(const TextLine& line, const QString& text)
{
    for (const TextRun& r : line.runs) {
        if (r.text.startsWith(text))
            return &r;
    }
    return nullptr;
}

}

class TestReportRichText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestSupport::scriptDialogs();
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftohtml")).isEmpty());
    }

    void init() { Dialogs::clearScript(); }

    void longLetterSplitsBetweenLinesAndPrintsInOrderAndBold()
    {
        LetterReport fixture(longLetter(60));
        const PreparedReport& pages = fixture.report.pages();
        QVERIFY2(pages.pageCount() >= 2, qPrintable(pages.dump()));
        // Every line whole on its page, inside the margins, and the paragraphs in order.
        QStringList lines;
        for (const ReportPage& page : pages.pages) {
            for (const PageItem& item : page.items) {
                for (const TextLine& l : std::get<TextItem>(item).lines) {
                    QVERIFY2(l.rect.bottom() <= page.size().height() - 10 + 0.01, qPrintable(l.text));
                    QVERIFY(l.rect.top() >= 10 - 0.01);
                }
            }
            lines += page.lines();
        }
        const QString all = lines.join(u' ');
        int previous = 0;
        static const QRegularExpression word(QStringLiteral("Paragraph w(\\d+)"));
        for (auto it = word.globalMatch(all); it.hasNext();) {
            const int n = it.next().captured(1).toInt();
            QCOMPARE(n, previous + 1);
            previous = n;
        }
        QCOMPARE(previous, 60);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
        fixture.report.exportPdf(pdf);
        const auto words = pdfWordsAndBold(pdf);
        int expected = 1;
        for (const auto& [text, bold] : words) {
            if (text.startsWith(u'w') && text.mid(1).toInt() > 0) {
                QCOMPARE(text, QStringLiteral("w%1").arg(expected));
                QVERIFY(!bold);
            } else if (text.startsWith(QLatin1String("firm"))) {
                QCOMPARE(text, QStringLiteral("firm%1").arg(expected));
                QVERIFY2(bold, qPrintable(text));
                ++expected;
            }
        }
        QCOMPARE(expected, 61);
        // The text is real text, not a picture of it: pdftotext reads it too.
        QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QLatin1String("Paragraph w60 says")));
    }

    void formatsAlignmentTabsAndBullets()
    {
        LetterReport fixture(QStringLiteral(
            R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}{\f1 DejaVu Serif;}}{\colortbl;\red200\green0\blue0;}
\pard\qc\f0\fs20 centred\par
\pard\qr right\par
\pard\f1\fs32\i\cf1 big\i0\cf0\f0\fs20\tab tabbed\par
{\pntext\'B7\tab}{\*\pn\pnlvlblt}\fi-360\li720 item\par})"));
        const TextItem& t = fixture.firstText();
        QCOMPARE(t.lines.size(), size_t(4));
        const double left = t.lines[0].rect.left(), width = t.lines[0].rect.width();
        const TextRun& centred = t.lines[0].runs.at(0);
        const double centredWidth = TextMeasure::textWidth(centred.font, centred.text);
        QVERIFY(qAbs(left + centred.x + centredWidth / 2 - (left + width / 2)) < 1.0);
        const TextRun& right = t.lines[1].runs.at(0);
        QVERIFY(qAbs(right.x + TextMeasure::textWidth(right.font, right.text) - width) < 1.0);

        const TextRun* big = runStarting(t.lines[2], QStringLiteral("big"));
        QVERIFY(big);
        QCOMPARE(big->font.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(qRound(TextMeasure::pointSize(big->font)), 16);
        QVERIFY(big->font.italic());
        QCOMPARE(big->color, QColor(200, 0, 0));
        const TextRun* tabbed = runStarting(t.lines[2], QStringLiteral("tabbed"));
        QVERIFY(tabbed);
        QCOMPARE(tabbed->color, QColor(Qt::black));
        QVERIFY2(qAbs(tabbed->x - 12.7) < 0.1, qPrintable(QString::number(tabbed->x)));   // the first tab stop
        // The bigger font makes its line taller.
        QVERIFY(t.lines[2].rect.height() > t.lines[1].rect.height());

        const TextLine& item = t.lines[3];
        QCOMPARE(item.runs.at(0).text, QStringLiteral("\u2022"));
        QVERIFY(qAbs(item.runs.at(0).x - 6.35) < 0.05);   // the bullet hangs in the indent
        QVERIFY(qAbs(runStarting(item, QStringLiteral("item"))->x - 12.7) < 0.05);
        QCOMPARE(fixture.report.pages().text(), QStringLiteral("--- page 1\ncentred\nright\nbig\ttabbed\n\u2022 item\n"));
        // Find reaches rich text like any other.
        QVERIFY(fixture.report.pages().find(QStringLiteral("TABBED")).valid());
    }

    void justifiedLinesReachTheRightEdge()
    {
        LetterReport fixture(QStringLiteral(R"({\rtf1\fs20\qj )") + QString(QStringLiteral("words to fill ")).repeated(30)
                             + QStringLiteral(R"(\par})"));
        const TextItem& t = fixture.firstText();
        QVERIFY(t.lines.size() > 2);
        const TextLine& first = t.lines.front();
        const TextRun& lastWord = first.runs.back();
        QVERIFY(qAbs(lastWord.x + TextMeasure::textWidth(lastWord.font, lastWord.text) - first.rect.width()) < 0.3);
        // The paragraph's last line is not stretched.
        const TextLine& last = t.lines.back();
        const TextRun& end = last.runs.back();
        QVERIFY(end.x + TextMeasure::textWidth(end.font, end.text) < last.rect.width() - 5);
        QCOMPARE(last.runs.front().x, 0.0);
    }

    void otherValuesStayPlainAndABoxThatDoesNotGrowKeepsWholeLines()
    {
        LetterReport plain(QStringLiteral("Dear Sir {\\b not rtf}"));
        QVERIFY(plain.firstText().lines.at(0).runs.empty());
        QCOMPARE(plain.report.pages().text(), QStringLiteral("--- page 1\nDear Sir {\\b not rtf}\n"));

        LetterReport fixed(QStringLiteral(R"({\rtf1\fs20 one\par two\par three\par four\par})"), QStringLiteral("grow='false'"));
        QCOMPARE(fixed.report.pages().text(), QStringLiteral("--- page 1\none\ntwo\n"));
    }

    void preparedReportSavesAndLoadsExactly()
    {
        LetterReport fixture(longLetter(40));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letter.brp"));
        ReportPreview preview(fixture.report.sharedPages());
        Dialogs::queueAnswer(path);
        preview.findChild<QToolButton*>(QStringLiteral("btnSave"))->click();
        QVERIFY(QFile::exists(path));

        const PreparedReport loaded = PreparedReport::load(path);
        QCOMPARE(loaded.title, fixture.report.pages().title);
        QCOMPARE(loaded.dump(), fixture.report.pages().dump());
        QVERIFY(loaded.dump().contains(QLatin1String(" bold ")));   // the runs came back with their fonts

        // The preview that allows loading shows the file in place of its own pages.
        ReportPreview other(std::make_shared<PreparedReport>());
        other.setLoadAllowed(true);
        QToolButton* load = other.findChild<QToolButton*>(QStringLiteral("btnLoad"));
        QVERIFY(!load->isHidden());
        Dialogs::queueAnswer(path);
        load->click();
        QCOMPARE(other.report().dump(), fixture.report.pages().dump());
        QCOMPARE(other.pageCount(), fixture.report.pages().pageCount());
        QVERIFY(preview.findChild<QToolButton*>(QStringLiteral("btnLoad"))->isHidden());
    }

    void damagedPreparedReportIsRefused_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("empty") << 0;
        QTest::newRow("header only") << 8;
        QTest::newRow("cut in the middle") << -2;
    }

    void damagedPreparedReportIsRefused()
    {
        QFETCH(int, keep);
        LetterReport fixture(longLetter(3));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.brp"));
        fixture.report.pages().save(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.resize(keep >= 0 ? keep : f.size() / -keep);
        f.close();
        QVERIFY_THROWS_EXCEPTION(ReportError, PreparedReport::load(path));

        // The preview says so and keeps what it showed.
        ReportPreview preview(fixture.report.sharedPages());
        preview.setLoadAllowed(true);
        Dialogs::queueAnswer(path);
        preview.findChild<QToolButton*>(QStringLiteral("btnLoad"))->click();
        QCOMPARE(Dialogs::shown().last().kind, Dialogs::Kind::Error);
        QCOMPARE(preview.report().dump(), fixture.report.pages().dump());
    }

    void helpOpensTheReportsContext()
    {
        QList<QUrl> opened;
        setUrlHandlerForTests([&](const QUrl& url) { opened.append(url); return true; });
        LetterReport fixture(QStringLiteral("x"));
        ReportPreview preview(fixture.report.sharedPages());
        QVERIFY(preview.findChild<QToolButton*>(QStringLiteral("btnHelp"))->isHidden());
        preview.setHelpContext(445);
        preview.findChild<QToolButton*>(QStringLiteral("btnHelp"))->click();
        setUrlHandlerForTests({});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), helpUrl(QStringLiteral("Brenvo"), 445));
    }
};

QTEST_MAIN(TestReportRichText)
#include "test_report_richtext.moc"
