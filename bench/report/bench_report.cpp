// Times the report engine on a three-group report (section, sub-section, supplier) with totals
// in every group footer, page numbers of the form "Page N of M" (which takes two passes), written
// to PDF and exported to every other document format. Run: bench_report [folder for the files]
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"
#include "report/ReportRenderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <map>

namespace {

const char* const Template = R"(
<report title="Benchmark" font-family="DejaVu Sans" font-size="8">
  <page paper="A4" left="10" right="10" top="10" bottom="10"/>
  <band type="PageHeader" name="PageHeader1" height="12">
    <text x="0" y="0" width="120" height="6" font-size="12" bold="true">Material List</text>
    <text x="120" y="0" width="70" height="6" align="right">Page [PAGE] of [TOTALPAGES]</text>
    <line x="0" y="8" width="190" height="0"/>
  </band>
  <master dataset="frdsMaterial">
    <group condition='[frdsMaterial."SECTION_NO"]'>
      <band type="GroupHeader" name="GroupHeader1" height="7">
        <text x="0" y="1" width="190" height="5" bold="true" fill="#e8eef4">Section [frdsMaterial."SECTION_NO"]</text>
      </band>
      <group condition='[frdsMaterial."SUBSECTION_NO"]'>
        <band type="GroupHeader" name="GroupHeader2" height="6">
          <text x="4" y="0.5" width="180" height="5" bold="true">Sub-section [frdsMaterial."SUBSECTION_NO"]</text>
        </band>
        <group condition='[frdsMaterial."SUPPLIER"]'>
          <band type="GroupHeader" name="GroupHeader3" height="5">
            <text x="8" y="0" width="180" height="5" italic="true">[frdsMaterial."SUPPLIER"]</text>
          </band>
          <band type="GroupFooter" name="GroupFooter3" height="5">
            <text x="100" y="0" width="60" height="5" align="right">Supplier total</text>
            <text x="160" y="0" width="30" height="5" align="right" format="#,##0.00">[SUM(frdsMaterial."EXT_COST")]</text>
          </band>
        </group>
        <band type="GroupFooter" name="GroupFooter2" height="6">
          <text x="100" y="0.5" width="60" height="5" align="right" bold="true">Sub-section total</text>
          <text x="160" y="0.5" width="30" height="5" align="right" bold="true" format="#,##0.00">[SUM(frdsMaterial."EXT_COST")]</text>
        </band>
      </group>
      <band type="GroupFooter" name="GroupFooter1" height="7">
        <text x="100" y="1" width="60" height="5" align="right" bold="true">Section total ([COUNT] items)</text>
        <text x="160" y="1" width="30" height="5" align="right" bold="true" format="#,##0.00" frame="top">[SUM(frdsMaterial."EXT_COST")]</text>
      </band>
    </group>
    <band type="MasterData" name="MasterData1" height="4.5">
      <text x="12" y="0" width="88" height="4.5">[frdsMaterial."DESCRIPTION"]</text>
      <text x="100" y="0" width="20" height="4.5" align="right">[frdsMaterial."QTY"]</text>
      <text x="120" y="0" width="20" height="4.5" align="right" format="0.000">[frdsMaterial."COST"]</text>
      <text x="160" y="0" width="30" height="4.5" align="right" format="#,##0.00">[frdsMaterial."QTY" * frdsMaterial."COST"]</text>
    </band>
  </master>
  <band type="Summary" name="Summary1" height="8">
    <text x="100" y="2" width="60" height="5" align="right" bold="true">Grand total</text>
    <text x="160" y="2" width="30" height="5" align="right" bold="true" format="#,##0.00">[SUM(frdsMaterial."EXT_COST")]</text>
  </band>
</report>)";

std::unique_ptr<MemoryDataSet> material(int rows)
{
    auto ds = std::make_unique<MemoryDataSet>(
        QStringList{"SECTION_NO", "SUBSECTION_NO", "SUPPLIER", "DESCRIPTION", "QTY", "COST", "EXT_COST"});
    ds->setDisplayFormat(QStringLiteral("QTY"), QStringLiteral("0.00##"));
    const char* suppliers[] = {"Electrical Wholesale Ltd", "North Cable Co", "Lighting Direct", "Trade Fixings"};
    for (int i = 0; i < rows; ++i) {
        // 20 rows per supplier, 4 suppliers per sub-section, 5 sub-sections per section.
        const int supplier = (i / 20) % 4, sub = (i / 80) % 5, section = i / 400 + 1;
        const Money qty = Money::fromRaw(10000 + (i % 17) * 2500);
        const Money cost = Money::fromRaw(12345 + (i % 101) * 731);
        ds->addRow({section, sub + 1, QString::fromLatin1(suppliers[supplier]),
                    QStringLiteral("Item %1 twin and earth cable 2.5mm grey, 100 m drum").arg(i + 1), qty, cost, qty * cost});
    }
    return ds;
}

// The formats timed besides PDF, by the name their line carries.
const std::pair<ExportFormat, const char*> Exports[] = {
    {ExportFormat::Rtf, "rtf"}, {ExportFormat::Html, "htm"}, {ExportFormat::Xhtml, "xhtml"}, {ExportFormat::Text, "txt"},
    {ExportFormat::Spreadsheet, "xls"}, {ExportFormat::Lotus, "wk1"}, {ExportFormat::Csv, "csv"},
};

struct Result {
    int rows = 0;
    int pages = 0;
    qint64 prepareMs = 0, pdfMs = 0;
    qint64 bytes = 0;
    std::map<QString, double> exportMs;   // milliseconds, to the microsecond
    std::map<QString, QString> refused;   // a format that cannot hold the report: its message
    qint64 totalMs() const { return prepareMs + pdfMs; }
};

Result run(int rows, const QString& folder)
{
    auto data = material(rows);
    Report report;
    report.loadFromText(QString::fromLatin1(Template), QStringLiteral("benchmark"));
    report.setDataSet(QStringLiteral("frdsMaterial"), data.get());
    Result r;
    r.rows = rows;
    QElapsedTimer timer;
    timer.start();
    report.prepare();
    r.prepareMs = timer.restart();
    const QString path = QDir(folder).filePath(QStringLiteral("bench_report_%1.pdf").arg(rows));
    report.exportPdf(path);
    r.pdfMs = timer.elapsed();
    r.pages = report.pages().pageCount();
    r.bytes = QFileInfo(path).size();
    // Each export's best of five, so that a busy machine disturbs the ratios less.
    for (const auto& [format, name] : Exports) {
        const QString ext = QString::fromLatin1(name);
        double best = std::numeric_limits<double>::max();
        for (int attempt = 0; attempt < 5; ++attempt) {
            timer.restart();
            try {
                ReportExport::exporter(format)->write(report.pages(), QDir(folder).filePath(QStringLiteral("bench_report_%1.%2").arg(rows).arg(ext)));
            } catch (const ReportError& e) {
                r.refused[ext] = e.message();
            }
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        r.exportMs[ext] = best;
    }
    return r;
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);
    run(500, folder);   // warm up fonts and caches
    const Result small = run(5000, folder);
    const Result large = run(50000, folder);
    std::printf("%-8s %8s %12s %10s %10s %12s\n", "rows", "pages", "prepare ms", "pdf ms", "total ms", "pdf bytes");
    for (const Result& r : {small, large})
        std::printf("%-8d %8d %12lld %10lld %10lld %12lld\n", r.rows, r.pages, r.prepareMs, r.pdfMs, r.totalMs(), r.bytes);
    std::printf("ratio 50,000 / 5,000: time %.2f (10 is linear), pages %.2f\n",
                static_cast<double>(large.totalMs()) / std::max<qint64>(1, small.totalMs()),
                static_cast<double>(large.pages) / std::max(1, small.pages));
    std::printf("%-8s", "export");
    for (const auto& [format, name] : Exports)
        std::printf(" %7s ms", name);
    std::printf("\n");
    for (const Result& r : {small, large}) {
        std::printf("%-8d", r.rows);
        for (const auto& [format, name] : Exports)
            std::printf(" %10.1f", r.exportMs.at(QString::fromLatin1(name)));
        std::printf("\n");
    }
    for (const auto& [format, name] : Exports) {
        const QString ext = QString::fromLatin1(name);
        std::printf("export %s: ratio 50,000 / 5,000 %.2f (goal <= 11), to PDF %.2f (goal <= 3)\n", name,
                    large.exportMs.at(ext) / small.exportMs.at(ext), large.exportMs.at(ext) / std::max<qint64>(1, large.pdfMs));
        for (const Result* r : {&small, &large}) {
            if (r->refused.count(ext))
                std::printf("  (%d rows: refused after laying out the cells: %s)\n", r->rows, qPrintable(r->refused.at(ext)));
        }
    }
    return 0;
}
