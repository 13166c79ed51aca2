#pragma once
#include "data/Connection.h"
#include "data/ConnectionParams.h"

#include <QString>

// The benchmark estimates: sections, rates, dispersed costs and items written straight into the
// database (RECALC_ESTIMATE computes their totals).
constexpr int Sections = 20;

// Row 0, `sections` sections (quantities 1 to 3), a fixed dispersed cost (of the whole estimate,
// whose share moves in every section with each change, or of section 1 only), a percentage one of
// section 1 and a fixed sum.
void createEstimate(Connection& db, const QString& estimate, bool wholeEstimateCost = true, int sections = Sections);
// `items` lines spread over the sections, written directly: line i is in section i mod sections + 1,
// quantity i mod 17 + 0.25, trade 12.3456 + i mod 9, cost 10.1234 + i mod 7, times 0.75, 0.1 and
// 0.05, types i mod 3 + 1 and i mod 4 + 1.
void addItems(Connection& db, const QString& estimate, int items, int sections = Sections);
// A new database from db/ at `path` (an older file there is removed first); its owner's parameters.
ConnectionParams createBenchDatabase(const QString& path);
// The two estimates every benchmark compares: `prefix` + "1000" and `prefix` + "10000" items.
void createSizedEstimates(Connection& db, const QString& prefix);
// Whether the running totals of the estimate (its SECTIONMARKUP, SUBSECTION and PRELIM rows) equal
// what RECALC_ESTIMATE computes; rolled back, so the next write finds what the running totals left.
bool runningTotalsAgree(Connection& db, const QString& estimate);
