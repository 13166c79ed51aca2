#include "editor/ItemEditMath.h"

#include "data/FigureRange.h"

#include <algorithm>

namespace ItemEditMath {

namespace {

// num / den given in units of the fourth decimal: half a unit of the last place added and the rest
// cut off toward zero.
Money halfUp(__int128 num, __int128 den, int places)
{
    if (den == 0)
        throw MoneyError(QStringLiteral("Division by zero."));
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 step = 1;
    for (int n = places; n < Money::Places; ++n)
        step *= 10;
    const __int128 d = den * step;
    return Money::fromRaw(Money::checked((2 * num + d) / (2 * d) * step));
}

} // namespace

Money linkedCost(Money trade, Money discount)
{
    constexpr __int128 hundred = 100 * Money::Unit;
    return halfUp(__int128(trade.raw()) * (hundred - discount.raw()), hundred, Money::Places);
}

Money linkedDiscount(Money trade, Money cost)
{
    return halfUp(100 * Money::Unit * (__int128(trade.raw()) - cost.raw()), trade.raw(), Money::Places);
}

Money scaledHalfUp(Money value, Money numerator, Money denominator, int places)
{
    return halfUp(__int128(value.raw()) * numerator.raw(), denominator.raw(), places);
}

Money originalTime(Money time, Money adjustment, Money stored)
{
    if (adjustment.isZero())
        return time;
    const Money scale = Money(100) + adjustment;
    return scale.isZero() ? stored : Money::mulDiv(time, Money(100), scale);
}

Money perGroupUnit(Money qty, Money billQty)
{
    return billQty > Money() ? qty / billQty : qty;
}

Money regrouped(Money qty, Money oldBillQty, Money billQty)
{
    return oldBillQty > Money() ? Money::mulDiv(qty, billQty, oldBillQty) : qty * billQty;
}

bool amountsFit(const LineFigures& line)
{
    // Money's products refuse what they cannot hold.
    const auto forAllCopies = [&line](Money unit) { return line.qty * unit * line.copies; };
    try {
        for (const Money unit : {line.trade, line.cost, line.com, line.maint})
            (void)forAllCopies(unit);
        (void)(forAllCopies(line.fit) * line.labourRate);
        return true;
    } catch (const MoneyError&) {
        return false;
    }
}

Money largestFitting(const FigureRange& range, const std::function<bool(Money)>& fits)
{
    const auto fitting = [&](Money value) {
        try {
            return fits(value);
        } catch (const MoneyError&) {
            return false;
        }
    };
    // Whole steps of the range's last decimal, searched by halves.
    qint64 step = 1;
    for (int n = range.places(); n < Money::Places; ++n)
        step *= 10;
    qint64 low = std::max(range.lowest(), Money()).raw() / step;
    qint64 high = range.highest().raw() / step;
    if (!fitting(Money::fromRaw(low * step)))
        return Money::fromRaw(low * step);
    while (low < high) {
        const qint64 middle = high - (high - low) / 2;   // the upper middle, never past the range
        if (fitting(Money::fromRaw(middle * step)))
            low = middle;
        else
            high = middle - 1;
    }
    return Money::fromRaw(low * step);
}

QString tooLargeFor(const QString& name, Money largest, const FigureRange& range, const QString& what)
{
    return QStringLiteral("The %1 can be at most %2 here: %3 can be at most %4.")
        .arg(name, range.shown(largest), what, FigureRange::money().shown(FigureRange::money().highest()));
}

} // namespace ItemEditMath
