#pragma once
#include "data/Money.h"

#include <QString>

// Money as the documents, the reports and the totals on screen show it: to the cent, halves away
// from zero. A total that is shown beside the figures it is made of is the sum of these, never of
// the exact figures behind them (docs/pricing-model.md §15).
namespace PrintedFigures {

// The figure as shown.
inline Money cents(Money value)
{
    return Money::parse(value.toString(2));
}

// SQL that hands a figure over as shown, for a report to add up.
inline QString sqlCents(const QString& expression)
{
    return QStringLiteral("ROUND(%1, 2)").arg(expression);
}

}
