#include "ReportTestData.h"
#include "TestSupport.h"

#include "platform/Dialogs.h"
#include "report/ReportPreview.h"
#include "report/ReportRenderer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace ReportTestData;

namespace {

// The text of a PDF as pdftotext reads it, one entry per page.
QStringList pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(p.readAllStandardError())};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A report of three pages: "Row n" lines, a page header and "Page n of 3".
class ThreePages {
public:
    ThreePages()
    {
        QList<QList<ReportValue>> data;
        for (int i = 1; i <= 120; ++i)
            data.append({i, Money::parse(QStringLiteral("%1.25").arg(i))});
        rows = dataSet({"N", "AMOUNT"}, data);
        report.loadFromText(ReportTestData::report(QStringLiteral(R"(
          <band type='PageHeader' name='PageHeader1' height='8'>
            <text x='0' y='0' width='190' height='6' font-size='12' bold='true'>Material List £ — Überblick</text>
            <line x='0' y='7' width='190' height='0'/>
          </band>
          <master dataset='rows'>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='40' height='5'>Row [rows."N"]</text>
              <text x='40' y='0' width='40' height='5' align='right' format='#,##0.00'>[rows."AMOUNT"]</text>
            </band>
          </master>
          <band type='PageFooter' name='PageFooter1' height='6'>
            <text x='0' y='0' width='190' height='5' align='center'>Page [PAGE] of [TOTALPAGES]</text>
          </band>)")));
        report.setDataSet(QStringLiteral("rows"), rows.get());
        report.prepare();
    }

    std::unique_ptr<MemoryDataSet> rows;
    Report report;
};

}

class TestReportOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TestSupport::scriptDialogs();
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    }

    void init()
    {
        Dialogs::clearScript();
    }

    void pdfHoldsRealText()
    {
        ThreePages fixture;
        QCOMPARE(fixture.report.pages().pageCount(), 3);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        fixture.report.exportPdf(path);
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 3);
        for (int p = 0; p < 3; ++p) {
            QVERIFY2(pages[p].contains(QStringLiteral("Material List £ — Überblick")), qPrintable(pages[p]));
            QVERIFY(pages[p].contains(QStringLiteral("Page %1 of 3").arg(p + 1)));
        }
        QVERIFY(pages[0].contains(QStringLiteral("Row 1 ")));
        QVERIFY(pages[2].contains(QStringLiteral("Row 120")));
        QVERIFY(pages[2].contains(QStringLiteral("120.25")));
        // Rows keep their order on the page, and each row's amount stands on the same line.
        const QStringList lines = pages[0].split(u'\n');
        int previous = 0;
        for (const QString& line : lines) {
            const QStringList words = line.simplified().split(u' ');
            if (words.size() == 3 && words[0] == u"Row") {
                const int n = words[1].toInt();
                QCOMPARE(n, previous + 1);
                QCOMPARE(words[2], QStringLiteral("%1.25").arg(n));
                previous = n;
            }
        }
        QVERIFY(previous > 40);
    }

    void pdfToAFolderThatDoesNotExistFails()
    {
        ThreePages fixture;
        QVERIFY_THROWS_EXCEPTION(AppError, fixture.report.exportPdf(QStringLiteral("/nonexistent/folder/report.pdf")));
    }

    void printsRangeAndCopies_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all") << 0 << 0 << 1 << true << QList<int>{1, 2, 3};
        QTest::newRow("one page") << 2 << 2 << 1 << true << QList<int>{2};
        QTest::newRow("range twice collated") << 2 << 3 << 2 << true << QList<int>{2, 3, 2, 3};
        QTest::newRow("range twice uncollated") << 2 << 3 << 2 << false << QList<int>{2, 2, 3, 3};
        QTest::newRow("range past the end") << 3 << 9 << 1 << true << QList<int>{3};
    }

    void printsRangeAndCopies()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QList<int>, expected);
        ThreePages fixture;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        QVERIFY(fixture.report.print(printer, false));
        QVERIFY(Dialogs::shown().isEmpty());
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), expected.size());
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of 3").arg(expected[i])), qPrintable(pages[i]));
    }

    void printDialogDecides_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }

    void printDialogDecides()
    {
        QFETCH(bool, confirmed);
        ThreePages fixture;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        Dialogs::queueAnswer(confirmed);
        QCOMPARE(fixture.report.print(printer, true), confirmed);
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Print);
        QCOMPARE(QFileInfo::exists(path), confirmed);
    }

    void nothingToPrintWithoutPages()
    {
        Report r;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        QVERIFY(!r.print(printer, true));
        QVERIFY(Dialogs::shown().isEmpty());
    }

    void pagesAreDrawn()
    {
        ThreePages fixture;
        const ReportPage& page = fixture.report.pages().pages.front();
        QImage image(qRound(210 / 25.4 * 96), qRound(297 / 25.4 * 96), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        ReportRenderer::paintPage(painter, page, 96, 96);
        painter.end();
        // Ink where the first row's text is, none in the empty right half of that row.
        const auto& row = std::get<TextItem>(page.items.at(2));
        QCOMPARE(row.lines.front().text, QStringLiteral("Row 1"));
        auto ink = [&](const QRectF& mm) {
            int dark = 0;
            const QRect px = QRectF(mm.x() / 25.4 * 96, mm.y() / 25.4 * 96, mm.width() / 25.4 * 96, mm.height() / 25.4 * 96).toRect();
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            return dark;
        };
        QVERIFY(ink(row.lines.front().rect) > 10);
        QCOMPARE(ink(QRectF(120, row.rect.top(), 60, row.rect.height())), 0);
    }

    void previewPagesFindsAndZooms()
    {
        ThreePages fixture;
        ReportPreview preview(fixture.report.sharedPages());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto* label = preview.findChild<QLabel*>(QStringLiteral("lblPage"));
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 3"));
        preview.findChild<QToolButton*>(QStringLiteral("btnNext"))->click();
        QCOMPARE(preview.currentPage(), 1);
        preview.findChild<QToolButton*>(QStringLiteral("btnLast"))->click();
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(!preview.findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());
        preview.findChild<QToolButton*>(QStringLiteral("btnFirst"))->click();
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 3"));

        // Find goes to the page that holds the text and marks it; again finds the next place.
        auto* find = preview.findChild<QLineEdit*>(QStringLiteral("edFind"));
        find->setText(QStringLiteral("row 119"));
        preview.findChild<QToolButton*>(QStringLiteral("btnFind"))->click();
        QCOMPARE(preview.currentPage(), 2);
        QVERIFY(!preview.highlight().isEmpty());
        find->setText(QStringLiteral("Page 2 of"));
        QVERIFY(preview.findNext());
        QCOMPARE(preview.currentPage(), 1);
        find->setText(QStringLiteral("nowhere"));
        QVERIFY(!preview.findNext());
        QVERIFY(preview.findChild<QLabel*>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("not found")));
        QVERIFY(preview.highlight().isEmpty());

        // Zoom: 200% doubles the drawn page; "Page width" fits the window.
        auto* zoom = preview.findChild<QComboBox*>(QStringLiteral("cbZoom"));
        QWidget* canvas = preview.findChild<QScrollArea*>(QStringLiteral("saPage"))->widget();
        // (A screen narrower than the page opens it at the page's width.)
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("100%")));
        emit zoom->activated(zoom->currentIndex());
        const int actual = canvas->width();
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
        emit zoom->activated(zoom->currentIndex());
        QCOMPARE(preview.zoom(), 2.0);
        QVERIFY(qAbs(canvas->width() - 2 * actual) <= 2);
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("Page width")));
        emit zoom->activated(zoom->currentIndex());
        QVERIFY(canvas->width() <= preview.findChild<QScrollArea*>(QStringLiteral("saPage"))->viewport()->width());
        QVERIFY(canvas->width() > preview.findChild<QScrollArea*>(QStringLiteral("saPage"))->viewport()->width() - 10);
    }

    void previewSavesPdf()
    {
        ThreePages fixture;
        ReportPreview preview(fixture.report.sharedPages());
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("Estimate 1001"));
        Dialogs::queueAnswer(chosen);
        preview.findChild<QToolButton*>(QStringLiteral("btnSave"))->click();
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::SaveFile);
        QCOMPARE(pdfPages(chosen + QStringLiteral(".pdf")).size(), 3);
        // A cancelled save writes nothing.
        Dialogs::clearScript();
        Dialogs::queueAnswer(QString());
        preview.findChild<QToolButton*>(QStringLiteral("btnSave"))->click();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void previewPrintsThroughTheDialog()
    {
        ThreePages fixture;
        ReportPreview preview(fixture.report.sharedPages());
        Dialogs::queueAnswer(false);
        preview.findChild<QToolButton*>(QStringLiteral("btnPrint"))->click();
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Print);
    }
};

QTEST_MAIN(TestReportOutput)
#include "test_report_output.moc"
