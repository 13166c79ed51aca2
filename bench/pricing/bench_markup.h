#pragma once
#include "data/ConnectionParams.h"

#include <QString>

// The Markup tab's paths on two prepared estimates of the same 20 sections with dispersed costs,
// one of 1,000 and one of 10,000 items: SET_LABOUR_RATE and SET_TOTAL_GROSS_MAT_LAB_SELL on row 0,
// and the tab's entry (RECALC_ESTIMATE, then the markup rows read). Prints one line per path and
// size and one ratio line per path.
void benchMarkup(const ConnectionParams& params, const QString& smallEstimate, const QString& largeEstimate);
