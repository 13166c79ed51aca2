// A report run to each destination, the save dialog's naming rules, the layout's units, and what
// the files hold when read back by other programs.
#include "TestSupport.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "reporting/ReportLayoutSettings.h"
#include "reporting/ReportRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

const QString Template = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Run">
  <page paper="A4" top="[MarginTop]"/>
  <band type="ReportTitle" name="ReportTitle1" height="10" visible="false">
    <text x="0" y="0" width="100" height="6">Title picture room</text>
  </band>
  <band type="PageHeader" name="PageHeader1" height="10">
    <text x="0" y="0" width="150" height="6">[Company] quotation</text>
  </band>
</report>
)");

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString entry(ExportFormat format) { return ReportExport::filterDescription(format); }

}

class TestReportRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void layoutUnits_data();
    void layoutUnits();
    void exportNames_data();
    void exportNames();
    void fileRunWritesThePagesAsPdf();
    void emailRunAttachesTheWrittenFile();
    void missingTemplateIsToldOnceAndEndsTheRun();
    void preparationThatDeclinesEndsTheRun();
    void editorOpensTheTemplateOnlyAfterYes();
    void layoutVariablesAndBands();

private:
    bool runTo(ReportDestination destination, const QString& node = QStringLiteral("Quotation"));

    QTemporaryDir m_dir;
    ReportRun::Settings m_settings;
    Report m_report;
};

void TestReportRun::initTestCase()
{
    TestSupport::scriptDialogs();
    QVERIFY(QDir(m_dir.path()).mkpath("Reports"));
    QVERIFY(QDir(m_dir.path()).mkpath("Exports"));
    QFile file(m_dir.filePath("Reports/Quotation.frf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Template.toUtf8());
    file.close();
    m_settings.reportsDir = m_dir.filePath("Reports");
    m_settings.exportDir = m_dir.filePath("Exports");
    m_settings.fileNamePrefix = QStringLiteral("E100");
}

void TestReportRun::init()
{
    Dialogs::clearScript();
    m_report.setVariable("Company", QStringLiteral("Acme Electrical"));
    m_report.setVariable("MarginTop", 28);
}

bool TestReportRun::runTo(ReportDestination destination, const QString& node)
{
    ReportRun run(m_report, nullptr);
    const bool done = run.run(node, destination, m_settings);
    return done;
}

void TestReportRun::layoutUnits_data()
{
    QTest::addColumn<int>("millimetres");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("millimetresBack");
    QTest::newRow("nothing") << 0 << 0 << 0;
    QTest::newRow("10 mm") << 10 << 28 << 10;
    QTest::newRow("1 mm") << 1 << 3 << 1;
    QTest::newRow("500 mm: 1388.5 to the even 1388") << 500 << 1388 << 500;
    QTest::newRow("1500 mm: 4165.5 to the even 4166") << 1500 << 4166 << 1500;
    QTest::newRow("below the page") << -10 << -28 << -10;
}

void TestReportRun::layoutUnits()
{
    QFETCH(int, millimetres);
    QFETCH(int, units);
    QFETCH(int, millimetresBack);
    QCOMPARE(ReportLayoutUnits::fromMillimetres(millimetres), units);
    QCOMPARE(ReportLayoutUnits::toMillimetres(units), millimetresBack);
}

void TestReportRun::exportNames_data()
{
    QTest::addColumn<QVariantList>("answers");   // each: a path (relative to Exports) and a filter
    QTest::addColumn<QString>("written");         // relative to Exports; empty: nothing
    QTest::addColumn<int>("questions");           // times the extension message was shown
    const auto answer = [](const char* name, ExportFormat format) {
        return QVariant(QStringList{QString::fromLatin1(name), entry(format)});
    };
    QTest::newRow("plain name, PDF") << QVariantList{answer("Report", ExportFormat::Pdf)} << "Report.pdf" << 0;
    const QVariant ok = int(Dialogs::Ok);   // the message about the typed extension
    QTest::newRow("typed extension questioned, the second name as typed")
        << QVariantList{answer("a.pdf", ExportFormat::Pdf), ok, answer("b.pdf", ExportFormat::Pdf)} << "b.pdf" << 1;
    QTest::newRow("second name's other extension kept, the format's added")
        << QVariantList{answer("x.txt", ExportFormat::Pdf), ok, answer("y.txt", ExportFormat::Pdf)} << "y.txt.pdf"
        << 1;
    QTest::newRow("Lotus writes WK1") << QVariantList{answer("Sheet", ExportFormat::Lotus)} << "Sheet.WK1" << 0;
    QTest::newRow("text") << QVariantList{answer("Plain", ExportFormat::Text)} << "Plain.txt" << 0;
    QTest::newRow("comma separated") << QVariantList{answer("Rows", ExportFormat::Csv)} << "Rows.csv" << 0;
    QTest::newRow("XHTML by its entry, not its place")
        << QVariantList{answer("Page", ExportFormat::Xhtml)} << "Page.htm" << 0;
    QTest::newRow("cancelled") << QVariantList{QString()} << "" << 0;
    QTest::newRow("cancelled when asked again")
        << QVariantList{answer("a.pdf", ExportFormat::Pdf), ok, QString()} << "" << 1;
}

void TestReportRun::exportNames()
{
    QFETCH(QVariantList, answers);
    QFETCH(QString, written);
    QFETCH(int, questions);
    QDir exports(m_settings.exportDir);
    for (const QString& f : exports.entryList(QDir::Files))
        QVERIFY(exports.remove(f));
    for (QVariant a : answers) {
        if (a.typeId() == QMetaType::Int) {
            Dialogs::queueAnswer(a);
            continue;
        }
        QStringList pair = a.toStringList();
        if (!pair.value(0).isEmpty())
            pair[0] = exports.filePath(pair[0]);
        Dialogs::queueAnswer(pair.size() > 1 ? QVariant(pair) : QVariant(pair.value(0)));
    }
    QCOMPARE(runTo(ReportDestination::File), !written.isEmpty());
    QCOMPARE(Dialogs::shownTexts().count(QString::fromUtf8(ReportRun::ExtensionTypedMessage)), questions);
    QCOMPARE(exports.entryList(QDir::Files), written.isEmpty() ? QStringList() : QStringList{written});
    // The dialog offered the estimate's default name.
    QCOMPARE(Dialogs::shown().first().text, exports.filePath("E100 Quotation"));
}

void TestReportRun::fileRunWritesThePagesAsPdf()
{
    const QString path = QDir(m_settings.exportDir).filePath("Read back");
    Dialogs::queueAnswer(QStringList{path, entry(ExportFormat::Pdf)});
    QVERIFY(runTo(ReportDestination::File));
    QVERIFY(pdfText(path + ".pdf").contains("Acme Electrical quotation"));
}

void TestReportRun::emailRunAttachesTheWrittenFile()
{
    const QString log = m_dir.filePath("mail.log");
    const QString recorder = m_dir.filePath("mailer.sh");
    QFile script(recorder);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setMailCommand(recorder);

    const QString path = QDir(m_settings.exportDir).filePath("Mailed");
    Dialogs::queueAnswer(QStringList{path, entry(ExportFormat::Rtf)});
    ReportRun run(m_report, nullptr);
    run.recipient = [] { return QStringLiteral("buyer@example.com"); };
    QVERIFY(run.run("Quotation", ReportDestination::Email, m_settings));
    QCOMPARE(run.writtenFile(), path + ".rtf");
    QFile recorded(log);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(args, (QStringList{"--utf8", "--attach", path + ".rtf", "buyer@example.com"}));
    QVERIFY(QFile::exists(path + ".rtf"));
}

void TestReportRun::missingTemplateIsToldOnceAndEndsTheRun()
{
    bool prepared = false;
    ReportRun run(m_report, nullptr);
    run.prepare = [&] { return prepared = true; };
    QVERIFY(!run.run("Unit Rates", ReportDestination::File, m_settings));
    QVERIFY(!prepared);
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shownTexts().first().contains("Unit Rates.frf"));
}

void TestReportRun::preparationThatDeclinesEndsTheRun()
{
    ReportRun run(m_report, nullptr);
    run.prepare = [] { return false; };
    QVERIFY(!run.run("Quotation", ReportDestination::File, m_settings));
    QVERIFY(Dialogs::shown().isEmpty());   // not even the save dialog
    run.prepare = []() -> bool { throw ReportError(QStringLiteral("The estimate is locked.")); };
    QVERIFY(!run.run("Quotation", ReportDestination::File, m_settings));
    QCOMPARE(Dialogs::shownTexts(), QStringList{"The estimate is locked."});
}

void TestReportRun::editorOpensTheTemplateOnlyAfterYes()
{
    QList<QUrl> opened;
    setUrlHandlerForTests([&](const QUrl& url) {
        opened << url;
        return true;
    });
    Dialogs::queueAnswer(int(Dialogs::No));
    QVERIFY(!runTo(ReportDestination::Editor));
    QVERIFY(opened.isEmpty());
    Dialogs::queueAnswer(int(Dialogs::Yes));
    QVERIFY(runTo(ReportDestination::Editor));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath("Reports/Quotation.frf"))});
    QCOMPARE(Dialogs::shownTexts().first(), QString::fromUtf8(ReportRun::EditorWarning));
    setUrlHandlerForTests({});
}

// The title band is shown at the picture's height only when asked; the margins always reach the
// template as whole report units.
void TestReportRun::layoutVariablesAndBands()
{
    ReportLayoutSettings layout;
    layout.showTitleImage = true;
    layout.titleImageHeight = ReportLayoutUnits::fromMillimetres(40);
    layout.marginTop = 56;
    m_report.clear();
    QVERIFY(m_report.load(m_dir.filePath("Reports/Quotation.frf")));
    m_report.setBeginDocHook([&] { layout.setDocumentVariables(m_report, false); });
    m_report.setBeginBandHook([&](BandState& band) { layout.applyToBand(band); });
    m_report.prepare();
    const QString path = m_dir.filePath("layout.pdf");
    m_report.exportPdf(path);
    QVERIFY(pdfText(path).contains("Title picture room"));
    layout.showTitleImage = false;
    m_report.prepare();
    m_report.exportPdf(path);
    QVERIFY(!pdfText(path).contains("Title picture room"));
    m_report.setBeginDocHook({});
    m_report.setBeginBandHook({});
}

QTEST_MAIN(TestReportRun)
#include "test_report_run.moc"
