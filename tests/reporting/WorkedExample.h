#pragma once
#include "PricingFixture.h"

#include <QString>

// The estimate the report tests print: the pricing model's worked example with its four lines,
// written on the workbench's connection and left uncommitted, so that a test adds its own rows to
// it before it commits. Returns the estimate's number.
inline QString writeWorkedExample(Pricing::Workbench& bench)
{
    const QString number = bench.nextNumber();
    Pricing::Estimate estimate(bench.connection(), number);
    Pricing::startWorkedExample(estimate);
    for (Pricing::Item item : Pricing::workedItems())
        estimate.insertItem(item);
    return number;
}
