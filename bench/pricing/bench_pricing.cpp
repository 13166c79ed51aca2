// Measures the totals procedures on a database it creates from db/: RECALC_ESTIMATE on estimates of
// 1,000 and 10,000 items in 20 sections (and the ratio of the two), and 1,000 item inserts as the
// editor makes them, each with its SPGET_NEXT_ITEMINDEXID and INCREASE_TOTALS call in a transaction
// of its own. Every estimate carries dispersed costs of the whole estimate and of one section, so the
// measured path is the one that spreads over every section.
// Run: bench_pricing [folder for the database]   (default: a temporary folder)
#include "bench_markup.h"
#include "bench_repricing.h"
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "platform/FirebirdEnvironment.h"
#include "schema/DatabaseCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Sections = 20;
constexpr int Runs = 3;
constexpr int Inserts = 1000;

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Row 0, 20 sections (quantities 1 to 3), a fixed dispersed cost (of the whole estimate, whose
// share moves in every section with each change, or of section 1 only), a percentage one of
// section 1 and a fixed sum.
void createEstimate(Connection& db, const QString& estimate, bool wholeEstimateCost = true)
{
    auto run = [&](const QString& sql) {
        Query q(db, sql);
        q.param("E").setAsString(estimate);
        q.execute();
    };
    run("INSERT INTO HEADER (ESTIMATE) VALUES (:E)");
    run("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME, MCD, COMRATE, TOTALCOMMARKUP, MAINTRATE, "
        "TOTALMAINTMARKUP, MATMARKUP1, MATMARKUP2, MATMARKUP3, L1RATE, L2RATE, L3RATE, L4RATE, L1MARKUP, L2MARKUP, "
        "L3MARKUP, L4MARKUP) VALUES (:E, 0, ' ALL SECTIONS', 2.5, 30, 10, 25, 5, 20, 15, 12.5, 40, 55.5, 32.25, "
        "47.8, 25, 30, 17.5, 22)");
    // A block's own variables are written :S, so it runs as it stands, the estimate in its text.
    db.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE E VARCHAR(10) = '%2'; DECLARE S INTEGER = 1; BEGIN WHILE (S <= %1) DO BEGIN "
            "INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME, SECTIONQTY, MCD, COMRATE, TOTALCOMMARKUP, "
            "MAINTRATE, TOTALMAINTMARKUP, MATMARKUP1, MATMARKUP2, MATMARKUP3, L1RATE, L2RATE, L3RATE, L4RATE, "
            "L1MARKUP, L2MARKUP, L3MARKUP, L4MARKUP) SELECT ESTIMATE, :S, 'Section ' || :S, MOD(:S, 3) + 1, MCD, "
            "COMRATE, TOTALCOMMARKUP, MAINTRATE, TOTALMAINTMARKUP, MATMARKUP1, MATMARKUP2, MATMARKUP3, L1RATE, "
            "L2RATE, L3RATE, L4RATE, L1MARKUP, L2MARKUP, L3MARKUP, L4MARKUP FROM SECTIONMARKUP "
            "WHERE ESTIMATE = :E AND SECTIONNO = 0; S = S + 1; END END")
            .arg(Sections)
            .arg(estimate));
    run(QStringLiteral("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) "
                       "VALUES (:E, %1, 'Site set-up', 0, 1500, 'A')")
            .arg(wholeEstimateCost ? 0 : 1));
    run("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) "
        "VALUES (:E, 1, 'Access', 7.5, 0, 'L')");
    run("INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES (:E, 0, 'Provisional', 2500)");
    db.commit();
}

// `items` lines spread over the sections, written directly (RECALC_ESTIMATE computes the totals).
void addItems(Connection& db, const QString& estimate, int items)
{
    db.executeImmediate(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE E VARCHAR(10) = '%3'; DECLARE I INTEGER = 1; DECLARE S INTEGER; BEGIN "
                    "WHILE (I <= %1) DO BEGIN S = MOD(I, %2) + 1; "
                    "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, "
                    "ITEM_TYPE, QTY, ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE) VALUES "
                    "(:E, :S, 0, :I, MOD(:S, 3) + 1, 1, 'SP_NON_DB', 'N', MOD(:I, 17) + 0.25, 12.3456 + MOD(:I, 9), "
                    "10.1234 + MOD(:I, 7), 0.75, 0.1, 0.05, MOD(:I, 3) + 1, MOD(:I, 4) + 1); I = I + 1; END END")
                    .arg(items)
                    .arg(Sections)
                    .arg(estimate));
    db.commit();
}

Money grossSell(Connection& db, const QString& estimate)
{
    Query q(db, "SELECT GROSSSELLTOTAL FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0");
    q.param("E").setAsString(estimate);
    q.open();
    return q.field("GROSSSELLTOTAL").asMoney();
}

void recalc(Connection& db, const QString& estimate)
{
    StoredProc proc(db, "RECALC_ESTIMATE");
    proc.param("ESTIMATE").setAsString(estimate);
    proc.execute();
    db.commit();
}

// Best and median of Runs recalculations, each committed.
std::pair<double, double> timeRecalc(Connection& db, const QString& estimate)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        recalc(db, estimate);
        times.push_back(msSince(timer));
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

struct Inserted {
    double totalMs = 0;
    double medianMs = 0;
    double slowestMs = 0;
    double increaseMs = 0;   // inside INCREASE_TOTALS
    double commitMs = 0;
    bool agrees = false;     // running totals equal RECALC_ESTIMATE afterwards

    void print(const char* what) const
    {
        std::printf("  with %s:\n", what);
        std::printf("    total %.1f ms; per insert mean %.2f ms, median %.2f ms, slowest %.2f ms\n", totalMs,
                    totalMs / Inserts, medianMs, slowestMs);
        std::printf("    of which INCREASE_TOTALS %.2f ms and commit %.2f ms per insert\n", increaseMs / Inserts,
                    commitMs / Inserts);
        std::printf("    running totals equal RECALC_ESTIMATE afterwards: %s\n", agrees ? "yes" : "NO");
    }
};

// The editor's insert: next index, INCREASE_TOTALS, the row, commit.
Inserted insertItems(Connection& db, const QString& estimate, bool wholeEstimateCost)
{
    createEstimate(db, estimate, wholeEstimateCost);
    StoredProc next(db, "SPGET_NEXT_ITEMINDEXID");
    StoredProc increase(db, "INCREASE_TOTALS");
    Query insert(db, "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, "
                     "UN, ITEM_TYPE, QTY, ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE) "
                     "VALUES (:E, :S, 0, :I, :SQ, 1, 'SP_NON_DB', 'N', :QTY, :TRADE, :COST, :FIT, :COM, :MAINT, "
                     ":MT, :LT)");
    Inserted result;
    std::vector<double> each;
    QElapsedTimer all;
    all.start();
    for (int i = 1; i <= Inserts; ++i) {
        QElapsedTimer one;
        one.start();
        const int section = i % Sections + 1;
        const int sectionQty = section % 3 + 1;
        const Money qty = Money(i % 17) + Money::parse("0.25");
        const Money trade = Money::parse("12.3456") + Money(i % 9);
        const Money cost = Money::parse("10.1234") + Money(i % 7);
        const Money fit = Money::parse("0.75"), com = Money::parse("0.1"), maint = Money::parse("0.05");
        db.startUnlessActive();
        next.param("ESTIMATE").setAsString(estimate);
        next.execute();
        const qint64 index = next.field("ID").asInteger();
        increase.param("ESTIMATE").setAsString(estimate);
        increase.param("SECTIONNO").setAsInteger(section);
        increase.param("SUBSECTIONNO").setAsInteger(0);
        increase.param("SECTIONQTY").setAsInteger(sectionQty);
        increase.param("SUBSECTIONQTY").setAsInteger(1);
        increase.param("MATTYPE").setAsInteger(i % 3 + 1);
        increase.param("LABTYPE").setAsInteger(i % 4 + 1);
        increase.param("TOTALTRADE").setAsMoney(qty * trade);
        increase.param("TOTALCOST").setAsMoney(qty * cost);
        increase.param("TOTALFITTIME").setAsMoney(qty * fit);
        increase.param("TOTALCOMTIME").setAsMoney(qty * com);
        increase.param("TOTALMAINTTIME").setAsMoney(qty * maint);
        QElapsedTimer part;
        part.start();
        increase.execute();
        result.increaseMs += msSince(part);
        insert.param("E").setAsString(estimate);
        insert.param("S").setAsInteger(section);
        insert.param("I").setAsInteger(index);
        insert.param("SQ").setAsInteger(sectionQty);
        insert.param("QTY").setAsMoney(qty);
        insert.param("TRADE").setAsMoney(trade);
        insert.param("COST").setAsMoney(cost);
        insert.param("FIT").setAsMoney(fit);
        insert.param("COM").setAsMoney(com);
        insert.param("MAINT").setAsMoney(maint);
        insert.param("MT").setAsInteger(i % 3 + 1);
        insert.param("LT").setAsInteger(i % 4 + 1);
        insert.execute();
        part.restart();
        db.commit();
        result.commitMs += msSince(part);
        each.push_back(msSince(one));
    }
    result.totalMs = msSince(all);
    std::sort(each.begin(), each.end());
    result.medianMs = each[each.size() / 2];
    result.slowestMs = each.back();
    const Money running = grossSell(db, estimate);
    recalc(db, estimate);
    result.agrees = running == grossSell(db, estimate);
    return result;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setupFirebirdEnvironment();
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString path = QDir(folder).filePath(QStringLiteral("BENCH_PRICING.FDB"));
    QFile::remove(path);
    try {
        DatabaseCreator::Options options;
        options.target = DatabaseCreator::ownerTarget(path);
        DatabaseCreator::create(options);
        Connection db(options.target);
        db.connect();

        createEstimate(db, "B1000");
        addItems(db, "B1000", 1000);
        createEstimate(db, "B10000");
        addItems(db, "B10000", 10000);
        recalc(db, "B1000");   // first run warms the cache
        recalc(db, "B10000");
        const auto [best1k, median1k] = timeRecalc(db, "B1000");
        const auto [best10k, median10k] = timeRecalc(db, "B10000");

        const Inserted whole = insertItems(db, "BINS", true);
        const Inserted own = insertItems(db, "BINS1", false);

        std::printf("Totals benchmark: embedded Firebird, forced writes on, %d sections, dispersed costs\n", Sections);
        std::printf("RECALC_ESTIMATE, 1,000 items:  best %8.1f ms, median %8.1f ms (of %d)\n", best1k, median1k, Runs);
        std::printf("RECALC_ESTIMATE, 10,000 items: best %8.1f ms, median %8.1f ms (of %d)\n", best10k, median10k, Runs);
        std::printf("ratio 10,000 / 1,000 (medians): %.2f\n", median10k / median1k);
        std::printf("%d inserts, each with SPGET_NEXT_ITEMINDEXID, INCREASE_TOTALS and its own commit:\n", Inserts);
        whole.print("a dispersed cost of the whole estimate");
        own.print("dispersed costs of one section only");
        benchMarkup(options.target, "B1000", "B10000");
        benchRepricing(options.target, "B1000", "B10000");
        return whole.agrees && own.agrees ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pricing: %s\n", e.what());
        return 1;
    }
}
