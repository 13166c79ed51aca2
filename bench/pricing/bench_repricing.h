#pragma once
#include "data/ConnectionParams.h"

#include <QString>

// The repricing procedures on copies of two prepared estimates of the same 20 sections with
// dispersed costs, one of 1,000 and one of 10,000 items, whose lines are made items of a catalogue
// of 200 parts in 100 alternate-part groups of two manufacturers: SET_DISCOUNT_LEVEL (every item
// repriced) and SET_ALT_PARTS (every item replaced by its alternative). Prints one line per
// procedure and size and one ratio line per procedure.
void benchRepricing(const ConnectionParams& params, const QString& smallEstimate, const QString& largeEstimate);
