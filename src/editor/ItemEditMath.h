#pragma once
#include "data/Money.h"

#include <QString>
#include <functional>

class FigureRange;

// The arithmetic the item and group editors share, each result taken from the exact value, never
// from an already rounded product. A result beyond Money's range is a MoneyError, as Money's own.
namespace ItemEditMath {

// Trade x (100 - discount) / 100, half up at four decimals (the linked Cost box).
Money linkedCost(Money trade, Money discount);
// 100 - cost x 100 / trade, half up at four decimals (the linked Discount box); trade must not be 0.
Money linkedDiscount(Money trade, Money cost);
// value x numerator / denominator, half up at `places` decimals; denominator must not be 0.
Money scaledHalfUp(Money value, Money numerator, Money denominator, int places);
// The original time behind a time shown under a section's adjustment in percent. An adjustment of
// -100 % makes every time 0, so no original follows from it: the stored one stays.
Money originalTime(Money time, Money adjustment, Money stored);
// A line's quantity per unit of its group quantity; the quantity itself when it has none.
Money perGroupUnit(Money qty, Money billQty);
// A line's quantity once its group quantity becomes `billQty`: its quantity per unit of the old
// group quantity kept (multiplied by the new one when there was none), in one half-even rounding.
Money regrouped(Money qty, Money oldBillQty, Money billQty);

// A line's figures as the totals take them: its quantity, unit price, cost and times, the copies of
// it (its section's quantity times its sub-section's) and the hourly rate of its labour type there.
struct LineFigures {
    Money qty, trade, cost, fit, com, maint;
    Money copies = Money(1);
    Money labourRate;
};
// Whether the totals can hold every amount they form of the line: its quantity times each of its
// price, cost and times, each of those for all its copies, and its time for all copies at its rate.
bool amountsFit(const LineFigures& line);
// The largest figure of `range` (from 0, or from its lowest when that is higher) for which `fits`
// holds, where a figure fits whenever a larger one does; the lowest when none does.
Money largestFitting(const FigureRange& range, const std::function<bool(Money)>& fits);
// The words refusing a figure of the box called `name` too large for the amounts it makes (`what`,
// such as "the amounts of this line"), with the largest figure it can take, shown as `range` shows it.
QString tooLargeFor(const QString& name, Money largest, const FigureRange& range, const QString& what);

} // namespace ItemEditMath
