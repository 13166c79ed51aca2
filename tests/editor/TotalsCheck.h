#pragma once
#include "PricingFixture.h"

#include "data/Money.h"
#include "data/Query.h"

#include <QStringList>

// What the costing-list tests share: money from text, a statement run once, and the check that
// every stored total of an estimate equals what a full recalculation computes.
namespace TotalsCheck {

inline Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

inline void exec(Connection& c, const QString& sql)
{
    Query q(c, sql);
    q.execute();
}

// The entries a recalculation changes (empty when the running totals are exact); rolled back.
inline QStringList driftFromRecalculation(Connection& c, const QString& estimate)
{
    Pricing::Estimate e(c, estimate);
    const Pricing::Snapshot written = e.snapshot();
    e.recalc();
    const QStringList diff = Pricing::differences(e.snapshot(), written);
    c.rollback();
    return diff;
}

}
