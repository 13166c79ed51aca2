#include "bench_markup.h"

#include "data/Money.h"
#include "editor/TDataModuleTotal.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double Goal = 11.0;

// The median of Runs timed calls (after one untimed call that warms the caches); run(i) gets the
// run's number so that each call really changes something.
double medianMs(const std::function<void(int)>& run)
{
    run(0);
    std::vector<double> times;
    for (int i = 1; i <= Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run(i);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Path {
    const char* name;
    std::function<void(TDataModuleTotal&, int)> run;
};

}

void benchMarkup(const ConnectionParams& params, const QString& smallEstimate, const QString& largeEstimate)
{
    TDataModuleTotal small(params), large(params);
    small.EstimateNo = smallEstimate;
    large.EstimateNo = largeEstimate;
    const auto gross = [](TDataModuleTotal& dm) {
        dm.OpenMarkup();
        return dm.qryMarkup.field("GROSSMATLABSELL").asMoney();
    };
    const Money smallGross = gross(small), largeGross = gross(large);
    const Path paths[] = {
        {"SET_LABOUR_RATE row 0",
         [](TDataModuleTotal& dm, int i) {
             dm.SetLabourRate(SectionRef::listed(dm.qryMarkup, 0), Money(40 + i % 2), 1);
         }},
        {"SET_TOTAL_GROSS_MAT_LAB_SELL row 0",
         [&](TDataModuleTotal& dm, int i) {
             const Money target = &dm == &small ? smallGross : largeGross;
             dm.SetTotalGrossMatLabSell(SectionRef::listed(dm.qryMarkup, 0),
                                        i % 2 ? target * Money::parse("1.1") : target);
         }},
        {"RECALC_ESTIMATE then OpenMarkup (Markup tab entry)",
         [](TDataModuleTotal& dm, int) {
             dm.ReCalcEstimate();
             dm.OpenMarkup();
         }},
    };
    for (const Path& path : paths) {
        const double smallMs = medianMs([&](int i) { path.run(small, i); });
        const double largeMs = medianMs([&](int i) { path.run(large, i); });
        const double ratio = largeMs / smallMs;
        std::printf("%s, 1,000 items:  median %8.1f ms (of %d)\n", path.name, smallMs, Runs);
        std::printf("%s, 10,000 items: median %8.1f ms (of %d)\n", path.name, largeMs, Runs);
        std::printf("%s: ratio 10,000 / 1,000 %.2f (goal <= %.0f)\n", path.name, ratio, Goal);
    }
}
