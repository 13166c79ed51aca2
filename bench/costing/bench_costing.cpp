// Measures the costing list's bulk writes through the routines its commands call, on estimates of
// 1,000 and 10,000 items in 20 sections with dispersed costs: an assembly of 50 lines appended to a
// section (time per line, median of 5) and a paste of 1,000 items appended (time per item), each in
// its one transaction. The running totals make both independent of the estimate's size; the ratio
// of the two estimates shows it. The assembly is also inserted at the cursor, before the section's
// first line, so that nearly every line of the estimate moves up to make room (median of 5, after
// the appended ones): set against the assembly appended, that shows what the room costs. The
// paste is also set against the least that writing the same lines can cost: one INSERT ... SELECT
// of the clipboard's lines and one SECTION_ADD_TO_TOTALS, in a transaction of their own (the larger
// ratio of the two estimates is printed).
// Run: bench_costing [folder for the database]   (default: a temporary folder; BENCH_COSTING.FDB)
#include "BenchEstimates.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "platform/FirebirdEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int AssemblyLines = 50;
constexpr int AssemblyRuns = 5;
constexpr int PastedItems = 1000;
const QString User = QStringLiteral("BENCH");

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void execute(Connection& db, const QString& sql, const QString& estimate = QString())
{
    Query q(db, sql);
    if (q.hasParam(QStringLiteral("E")))
        q.param(QStringLiteral("E")).setAsString(estimate);
    q.execute();
    db.commit();
}

struct Times {
    double perLine = 0;
    double atCursorPerLine = 0;
    double perItem = 0;
    double setBasedPerItem = 0;
};

// The clipboard's lines appended to section 1 by one statement, with what a paste copies of them,
// then their totals added once: what a paste cannot do with less.
double setBasedInsertMs(Connection& db, const QString& estimate)
{
    // The columns a paste copies from the item as they are.
    const QStringList copied{"UN", "MAN", "RANGE", "CAT", "MANDESC", "DESCRIPTION", "ITEM_TYPE", "SUPPLIER", "QTY",
                             "TRADECARTON", "TRADESPLITPK", "ACTUALTRADE", "DISC", "COSTCARTON", "COSTSPLITPK",
                             "ACTUALCOST", "CARTONSPLIT", "FIT", "COMTIME", "MAINTTIME", "ORGFIT", "ORGCOMTIME",
                             "ORGMAINTTIME", "MATTYPE", "LABTYPE", "FIX", "TOM", "MAINTAINED", "GROUPID", "BILLID",
                             "BILLNAME", "BILLQTY"};
    QElapsedTimer timer;
    timer.start();
    StoredProc next(db, QStringLiteral("SPGET_NEXT_ITEMINDEXID"));
    next.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    next.execute();
    const int first = static_cast<int>(next.field(QStringLiteral("ID")).asInteger());
    Query insert(db, QStringLiteral("INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, "
                                    "SUBSECTIONQTY, %1) SELECT I.ESTIMATE, 1, 0, :FIRST - 1 + ROW_NUMBER() OVER "
                                    "(ORDER BY C.SUBSECTION_NO, C.INDEXID), S.SECTIONQTY, 1, I.%2 FROM CLIPBOARD C "
                                    "JOIN ITEM I ON I.ESTIMATE = C.ESTIMATE AND I.SECTIONNO = C.SECTION_NO AND "
                                    "I.SUBSECTIONNO = C.SUBSECTION_NO AND I.ID_NO = C.ID_NO JOIN SECTIONMARKUP S ON "
                                    "S.ESTIMATE = I.ESTIMATE AND S.SECTIONNO = 1 WHERE C.USERID = 'BENCH' AND "
                                    "C.SELECTED = 'Y'")
                                 .arg(copied.join(QStringLiteral(", ")), copied.join(QStringLiteral(", I."))));
    insert.param(QStringLiteral("FIRST")).setAsInteger(first);
    insert.execute();
    StoredProc add(db, QStringLiteral("SECTION_ADD_TO_TOTALS"));
    add.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    add.param(QStringLiteral("SECTIONNO")).setAsInteger(1);
    add.param(QStringLiteral("FIRST_INDEX")).setAsInteger(first);
    add.param(QStringLiteral("LAST_INDEX")).setAsInteger(first + PastedItems - 1);
    add.param(QStringLiteral("PER_LINE")).setAsInteger(0);
    add.execute();
    db.commit();
    return msSince(timer);
}

Times measure(const ConnectionParams& params, Connection& db, const QString& estimate)
{
    StoredProc recalc(db, QStringLiteral("RECALC_ESTIMATE"));
    recalc.prepare();
    recalc.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    recalc.execute();
    db.commit();
    execute(db, QStringLiteral("DELETE FROM CLIPBOARD WHERE USERID = 'BENCH'"));
    execute(db, QStringLiteral("INSERT INTO CLIPBOARD (USERID, ESTIMATE, SECTION_NO, SUBSECTION_NO, ID_NO, GROUPID, "
                               "SELECTED, QTY, BILLQTY) SELECT FIRST %1 'BENCH', ESTIMATE, SECTIONNO, SUBSECTIONNO, "
                               "ID_NO, GROUPID, 'Y', QTY, BILLQTY FROM ITEM WHERE ESTIMATE = :E ORDER BY INDEXID")
                .arg(PastedItems),
            estimate);

    TDataModuleEstimate data(params);
    data.EstimateNo = estimate;
    data.OpenHeader();
    data.RefreshTotals();
    data.OpenItems();
    QList<ItemWrite::AssemblyLine> lines;
    for (int i = 1; i <= AssemblyLines; ++i)
        lines.append({QStringLiteral("BC%1").arg(i), Money::parse(QStringLiteral("1.5")), Money::parse("0.25"),
                      Money::parse("0.1"), Money()});
    // Appended first: an insert at the cursor leaves the moved lines' old versions behind, which the
    // next writes that meet them clear away (as the next insert at the cursor does here).
    QList<double> appended, atCursor;
    for (const bool cursor : {false, true}) {
        for (int run = 0; run < AssemblyRuns; ++run) {
            data.OpenItems();   // the list read again, as the window does after an insert at the cursor
            QElapsedTimer timer;
            timer.start();
            ItemWrite::run(data, [&] {
                ItemWrite::insertAssembly(data, QStringLiteral("Bench kit"), Money(2), true, lines, cursor);
            });
            (cursor ? atCursor : appended) << msSince(timer) / AssemblyLines;
        }
    }
    if (!runningTotalsAgree(db, estimate))
        throw std::runtime_error("the stored totals differ from RECALC_ESTIMATE after the assemblies");
    Times t;
    t.perLine = median(appended);
    t.atCursorPerLine = median(atCursor);
    QElapsedTimer timer;
    timer.start();
    ItemWrite::pasteFromClipboard(data, User, false, false);
    t.perItem = msSince(timer) / PastedItems;
    t.setBasedPerItem = setBasedInsertMs(db, estimate) / PastedItems;
    if (!runningTotalsAgree(db, estimate))
        throw std::runtime_error("the stored totals differ from RECALC_ESTIMATE after the paste");
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setupFirebirdEnvironment();
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString path = QDir(folder).filePath(QStringLiteral("BENCH_COSTING.FDB"));
    try {
        const ConnectionParams target = createBenchDatabase(path);
        Connection db(target);
        db.connect();
        db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN INSERT INTO PART (UN, "
            "DESCRIPTION, NET1, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES ('BC' || :I, 'Bench part ' || :I, 1.5, "
            "12.75, 10, 'E', MOD(:I, 3) + 1, MOD(:I, 4) + 1); I = I + 1; END END")
                                .arg(AssemblyLines));
        db.commit();
        createSizedEstimates(db, QStringLiteral("C"));
        measure(target, db, QStringLiteral("C1000"));   // warms the cache
        const Times small = measure(target, db, QStringLiteral("C1000"));
        const Times large = measure(target, db, QStringLiteral("C10000"));

        std::printf("Costing list benchmark: embedded Firebird, forced writes on, %d sections, dispersed costs\n",
                    Sections);
        std::printf("assembly of %d lines appended (median of %d): 1,000 items %.2f ms per line, 10,000 items %.2f ms per line\n",
                    AssemblyLines, AssemblyRuns, small.perLine, large.perLine);
        std::printf("ratio assembly insert 10,000 / 1,000: %.2f (goal <= 1.5)\n", large.perLine / small.perLine);
        std::printf("assembly of %d lines at the cursor, before the section's first line (median of %d): 1,000 items "
                    "%.2f ms per line, 10,000 items %.2f ms per line\n",
                    AssemblyLines, AssemblyRuns, small.atCursorPerLine, large.atCursorPerLine);
        std::printf("ratio assembly at the cursor to appended, 10,000 items: %.2f (goal <= 2)\n",
                    large.atCursorPerLine / large.perLine);
        std::printf("paste of %d items appended: 1,000 items %.3f ms per item, 10,000 items %.3f ms per item\n",
                    PastedItems, small.perItem, large.perItem);
        std::printf("ratio paste 10,000 / 1,000: %.2f (goal <= 1.5)\n", large.perItem / small.perItem);
        std::printf("the same lines by one INSERT ... SELECT and one SECTION_ADD_TO_TOTALS: 1,000 items %.3f ms per "
                    "item, 10,000 items %.3f ms per item\n",
                    small.setBasedPerItem, large.setBasedPerItem);
        std::printf("ratio paste to set-based insert: %.2f (goal <= 3)\n",
                    std::max(small.perItem / small.setBasedPerItem, large.perItem / large.setBasedPerItem));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_costing: %s\n", e.what());
        return 1;
    }
}
