#include "bench_copy.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double Goal = 11.0;

// What a copy consists of, so that each run copies into a clean database again.
void removeEstimate(Connection& db, const QString& estimate)
{
    for (const char* table : {"ITEM", "SUBSECTION", "PRELIM", "PSUM", "ATTACHMENT", "SECTIONMARKUP", "HEADER"}) {
        Query q(db, QStringLiteral("DELETE FROM %1 WHERE ESTIMATE = :E").arg(QLatin1String(table)));
        q.param("E").setAsString(estimate);
        q.execute();
    }
    db.commit();
}

// The median of Runs copies, each committed, after one untimed copy that warms the caches.
double medianCopyMs(Connection& db, const QString& estimate, const QString& copyPrefix)
{
    std::vector<double> times;
    for (int run = 0; run <= Runs; ++run) {
        const QString copy = copyPrefix + QString::number(run);
        QElapsedTimer timer;
        timer.start();
        StoredProc proc(db, QStringLiteral("COPY_ESTIMATE"));
        proc.param("OLD_ESTIMATE").setAsString(estimate);
        proc.param("NEW_ESTIMATE").setAsString(copy);
        proc.execute();
        db.commit();
        if (run > 0)
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        removeEstimate(db, copy);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}

void benchCopy(const ConnectionParams& params, const QString& smallEstimate, const QString& largeEstimate)
{
    Connection db(params);
    db.connect();
    const double smallMs = medianCopyMs(db, smallEstimate, QStringLiteral("CPS"));
    const double largeMs = medianCopyMs(db, largeEstimate, QStringLiteral("CPL"));
    std::printf("COPY_ESTIMATE, 1,000 items:  median %8.1f ms (of %d)\n", smallMs, Runs);
    std::printf("COPY_ESTIMATE, 10,000 items: median %8.1f ms (of %d)\n", largeMs, Runs);
    std::printf("COPY_ESTIMATE: ratio 10,000 / 1,000 %.2f (goal <= %.0f)\n", largeMs / smallMs, Goal);
}
