#pragma once
#include "editor/ItemEditMath.h"
#include "platform/InputError.h"

class FigureRange;
class QWidget;
class TDataModuleEstimate;

// The amounts the estimate's totals form of the lines the item dialogs write, and the refusal of a
// figure that makes one of them too large to be held: in words naming the box and the largest
// figure it can take, before anything reaches the totals.
namespace LineAmounts {

// The item query's current line, with the values it is about to be written with, as the totals take
// it: the copies of its section and sub-section, and the hourly rate of its labour type in its
// section as stored.
ItemEditMath::LineFigures current(TDataModuleEstimate& data);

// The refusal of the figure in `box`, too large for `what` ("the amounts of this line"): the
// largest figure of `range` for which `fits` holds.
InputError tooLarge(QWidget* box, const FigureRange& range, const std::function<bool(Money)>& fits,
                    const QString& what);

// The words the amounts of one line are spoken of in.
inline const QString OfThisLine =
    QStringLiteral("the amounts of this line (its quantity times its price, cost and time, for every copy of its "
                   "section, and its time at the section's labour rate)");

} // namespace LineAmounts
