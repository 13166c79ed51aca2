#include "BenchEstimates.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "schema/DatabaseCreator.h"

#include <QFile>

void createEstimate(Connection& db, const QString& estimate, bool wholeEstimateCost, int sections)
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
            .arg(sections)
            .arg(estimate));
    run(QStringLiteral("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) "
                       "VALUES (:E, %1, 'Site set-up', 0, 1500, 'A')")
            .arg(wholeEstimateCost ? 0 : 1));
    run("INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) "
        "VALUES (:E, 1, 'Access', 7.5, 0, 'L')");
    run("INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES (:E, 0, 'Provisional', 2500)");
    db.commit();
}

void addItems(Connection& db, const QString& estimate, int items, int sections)
{
    db.executeImmediate(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE E VARCHAR(10) = '%3'; DECLARE I INTEGER = 1; DECLARE S INTEGER; BEGIN "
                    "WHILE (I <= %1) DO BEGIN S = MOD(I, %2) + 1; "
                    "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, "
                    "ITEM_TYPE, QTY, ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE) VALUES "
                    "(:E, :S, 0, :I, MOD(:S, 3) + 1, 1, 'SP_NON_DB', 'N', MOD(:I, 17) + 0.25, 12.3456 + MOD(:I, 9), "
                    "10.1234 + MOD(:I, 7), 0.75, 0.1, 0.05, MOD(:I, 3) + 1, MOD(:I, 4) + 1); I = I + 1; END END")
                    .arg(items)
                    .arg(sections)
                    .arg(estimate));
    db.commit();
}


ConnectionParams createBenchDatabase(const QString& path)
{
    QFile::remove(path);
    DatabaseCreator::Options options;
    options.target = DatabaseCreator::ownerTarget(path);
    DatabaseCreator::create(options);
    return options.target;
}

void createSizedEstimates(Connection& db, const QString& prefix)
{
    for (int items : {1000, 10000}) {
        createEstimate(db, prefix + QString::number(items));
        addItems(db, prefix + QString::number(items), items);
    }
}

// Every stored total of the estimate, as text: its SECTIONMARKUP, SUBSECTION and PRELIM rows.
static QStringList storedTotals(Connection& db, const QString& estimate)
{
    QStringList values;
    for (const char* sql : {"SELECT * FROM SECTIONMARKUP WHERE ESTIMATE = :E ORDER BY SECTIONNO",
                            "SELECT * FROM SUBSECTION WHERE ESTIMATE = :E ORDER BY SECTIONNO, SUBSECTIONNO",
                            "SELECT ID, COST FROM PRELIM WHERE ESTIMATE = :E ORDER BY ID"}) {
        Query q(db, QString::fromLatin1(sql));
        q.param("E").setAsString(estimate);
        q.open();
        for (; !q.eof(); q.next())
            for (const QString& name : q.fieldNames())
                values << name + '=' + q.field(name).asString();
    }
    return values;
}

// The running totals against RECALC_ESTIMATE, in a transaction that is rolled back so the next write
// finds what the running totals left.
bool runningTotalsAgree(Connection& db, const QString& estimate)
{
    const QStringList running = storedTotals(db, estimate);
    StoredProc proc(db, "RECALC_ESTIMATE");
    proc.param("ESTIMATE").setAsString(estimate);
    proc.execute();
    const bool same = running == storedTotals(db, estimate);
    db.rollback();
    return same;
}
