#include "editor/ItemEditMath.h"

namespace ItemEditMath {

namespace {

constexpr __int128 Unit = 10000;

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// num / den given in units of the fourth decimal: half a unit of the last place added and the rest
// cut off toward zero.
Money halfUp(__int128 num, __int128 den, int places)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 step = pow10(4 - places);
    const __int128 d = den * step;
    return Money::fromRaw(static_cast<qint64>((2 * num + d) / (2 * d) * step));
}

Money halfEven(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    const __int128 r = num % den;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > den || (twice == den && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    return Money::fromRaw(static_cast<qint64>(q));
}

} // namespace

Money linkedCost(Money trade, Money discount)
{
    return halfUp(__int128(trade.raw()) * (100 * Unit - discount.raw()), 100 * Unit, 4);
}

Money linkedDiscount(Money trade, Money cost)
{
    return halfUp(100 * Unit * (__int128(trade.raw()) - cost.raw()), trade.raw(), 4);
}

Money scaled(Money value, Money numerator, Money denominator)
{
    return halfEven(__int128(value.raw()) * numerator.raw(), denominator.raw());
}

Money scaledHalfUp(Money value, Money numerator, Money denominator, int places)
{
    return halfUp(__int128(value.raw()) * numerator.raw(), denominator.raw(), places);
}

Money originalTime(Money time, Money adjustment)
{
    if (adjustment.isZero())
        return time;
    return scaled(time, Money(100), Money(100) + adjustment);
}

} // namespace ItemEditMath
