#include "bench_repricing.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double Goal = 11.0;
constexpr int Parts = 200;

void exec(Connection& db, const QString& sql, const QVariantMap& params = {})
{
    Query q(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.param(it.key()).setValue(it.value());
    q.execute();
}

// Parts P1..P200: P1..P100 of manufacturer M1, the others of M2, each with ten supplier levels;
// group g holds Pg and P(g + 100), one of each manufacturer.
void createCatalogue(Connection& db)
{
    exec(db, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (1, 'First', 'M1')");
    exec(db, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (2, 'Second', 'M2')");
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
        "INSERT INTO PART (UN, MANUFACTURER, RANGE, MANDESC, CATALOGUE, DESCRIPTION, NET1, NET2, PREFSUP, PDISC, "
        "SUP1, SUP2, SUP3, SUP4, SUP5, SUP6, SUP7, SUP8, SUP9, SUP10, DISC1, DISC2, DISC3, DISC4, DISC5, DISC6, "
        "DISC7, DISC8, DISC9, DISC10) VALUES ('P' || :I, IIF(:I <= %2, 1, 2), 1, IIF(:I <= %2, 'M1', 'M2'), "
        "'C' || :I, 'Part ' || :I, 1 + MOD(:I, 5), 5 + MOD(:I, 17) + 0.1234, 2, MOD(:I, 30), 3, 4, 5, 6, 7, 8, 9, "
        "10, 11, 12, MOD(:I, 45), MOD(:I * 2, 45), MOD(:I * 3, 45), MOD(:I * 4, 45), MOD(:I * 5, 45), "
        "MOD(:I * 6, 45), MOD(:I * 7, 45), MOD(:I * 8, 45), MOD(:I * 9, 45), MOD(:I * 10, 45) + 0.25); "
        "IF (:I <= %2) THEN BEGIN "
        "INSERT INTO ALT (ID, DESCRIPTION) VALUES (:I, 'Group ' || :I); "
        "INSERT INTO ALTDETAIL (ALTID, UN, MANCODE, MANGROUP) VALUES (:I, 'P' || :I, 1, 'M1'); "
        "INSERT INTO ALTDETAIL (ALTID, UN, MANCODE, MANGROUP) VALUES (:I, 'P' || (:I + %2), 2, 'M2'); END "
        "I = I + 1; END END")
                            .arg(Parts)
                            .arg(Parts / 2));
    db.commit();
}

// Every stored column of TABLE but ESTIMATE and those left to the database (computed columns
// only show what other tables hold).
QStringList columnsOf(Connection& db, const QString& table, const QStringList& leftOut)
{
    Query q(db, "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION");
    q.param("T").setAsString(table);
    q.open();
    QStringList columns;
    for (; !q.eof(); q.next()) {
        const QString name = q.field(0).asString();
        if (name != QLatin1String("ESTIMATE") && !leftOut.contains(name))
            columns << name;
    }
    return columns;
}

// A copy of estimate FROM as TO, its lines made items of the catalogue's parts at their trade price.
void copyEstimate(Connection& db, const QString& from, const QString& to)
{
    exec(db, "INSERT INTO HEADER (ESTIMATE, NETTRADE, DISCLEVEL) VALUES (:T, 'N', 0)", {{"T", to}});
    for (const auto& [table, leftOut] : {std::pair<QString, QStringList>{"SECTIONMARKUP", {}},
                                         {"PRELIM", {}}, {"PSUM", {}}, {"ITEM", {"ID_NO"}}}) {
        const QString columns = columnsOf(db, table, leftOut).join(", ");
        exec(db, QStringLiteral("INSERT INTO %1 (ESTIMATE, %2) SELECT :T, %2 FROM %1 WHERE ESTIMATE = :F")
                     .arg(table, columns),
             {{"T", to}, {"F", from}});
    }
    exec(db, QStringLiteral("UPDATE ITEM SET UN = 'P' || (MOD(ID_NO, %1) + 1), MAN = IIF(MOD(ID_NO, %1) < %2, 1, 2), "
                            "RANGE = 1, TRADECARTON = ACTUALTRADE, TRADESPLITPK = ACTUALTRADE WHERE ESTIMATE = :T")
                 .arg(Parts)
                 .arg(Parts / 2),
         {{"T", to}});
    StoredProc recalc(db, "RECALC_ESTIMATE");
    recalc.param("ESTIMATE").setAsString(to);
    recalc.execute();
    db.commit();
}

// The median of Runs timed calls, each committed, after one untimed call that warms the caches;
// call(i) gets the run's number so that each call really changes every item.
double medianOfRuns(Connection& db, const std::function<void(int)>& call)
{
    std::vector<double> times;
    for (int i = 0; i <= Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        call(i);
        db.commit();
        if (i > 0)
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Procedure {
    const char* name;
    std::function<void(StoredProc&, int)> inputs;
};

}

void benchRepricing(const ConnectionParams& params, const QString& smallEstimate, const QString& largeEstimate)
{
    Connection db(params);
    db.connect();
    createCatalogue(db);
    const QString small = QStringLiteral("R") + smallEstimate, large = QStringLiteral("R") + largeEstimate;
    copyEstimate(db, smallEstimate, small);
    copyEstimate(db, largeEstimate, large);
    const Procedure procedures[] = {
        // Levels 1..10 in turn: every level gives every part another discount.
        {"SET_DISCOUNT_LEVEL", [](StoredProc& p, int i) { p.param("DISC_LEVEL").setAsInteger(i % 10 + 1); }},
        // Every item to the other manufacturer's member of its group, back and forth.
        {"SET_ALT_PARTS",
         [](StoredProc& p, int i) {
             p.param("SECTIONNO").setAsInteger(0);
             p.param("USE_MAN_GROUP").setAsInteger(1);
             p.param("NEW_MAN").setAsString(i % 2 ? QStringLiteral("M2") : QStringLiteral("M1"));
         }},
    };
    for (const Procedure& procedure : procedures) {
        const auto timed = [&](const QString& estimate) {
            return medianOfRuns(db, [&](int i) {
                StoredProc proc(db, QString::fromLatin1(procedure.name));
                proc.param("ESTIMATE").setAsString(estimate);
                procedure.inputs(proc, i);
                proc.execute();
            });
        };
        const double smallMs = timed(small);
        const double largeMs = timed(large);
        std::printf("%s, 1,000 items:  median %8.1f ms (of %d)\n", procedure.name, smallMs, Runs);
        std::printf("%s, 10,000 items: median %8.1f ms (of %d)\n", procedure.name, largeMs, Runs);
        std::printf("%s: ratio 10,000 / 1,000 %.2f (goal <= %.0f)\n", procedure.name, largeMs / smallMs, Goal);
    }
    db.disconnect();
}
