#pragma once
#include "data/ConnectionParams.h"

#include <QString>

// COPY_ESTIMATE of two prepared estimates of the same 20 sections with dispersed costs, one of
// 1,000 and one of 10,000 items, each copy committed (and removed again, untimed). Prints one line
// per size and the ratio line.
void benchCopy(const ConnectionParams& params, const QString& smallEstimate, const QString& largeEstimate);
