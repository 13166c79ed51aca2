#pragma once
#include "data/Connection.h"
#include "data/ConnectionParams.h"

#include <QString>

// The benchmark estimates: sections, rates, dispersed costs and items written straight into the
// database (RECALC_ESTIMATE computes their totals).
constexpr int Sections = 20;

// Row 0, 20 sections (quantities 1 to 3), a fixed dispersed cost (of the whole estimate, whose
// share moves in every section with each change, or of section 1 only), a percentage one of
// section 1 and a fixed sum.
void createEstimate(Connection& db, const QString& estimate, bool wholeEstimateCost = true);
// `items` lines spread over the sections, written directly.
void addItems(Connection& db, const QString& estimate, int items);
// A new database from db/ at `path` (an older file there is removed first); its owner's parameters.
ConnectionParams createBenchDatabase(const QString& path);
// The two estimates every benchmark compares: `prefix` + "1000" and `prefix` + "10000" items.
void createSizedEstimates(Connection& db, const QString& prefix);
