/*
 * Reads the item query's current line into the figures the estimate's totals are built from, and
 * builds the refusal of a figure too large for them. The line's own values come from the row as it
 * stands, and its labour rate comes from its section's stored markup row. tooLarge names the box
 * and gives the largest figure of the range that still fits.
 */
#include "editor/LineAmounts.h"

#include "data/FigureRange.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "shared/KelmEdit.h"

namespace LineAmounts {

namespace {

// The section's hourly rate for a labour type; a type outside 1 to 10 is priced as type 1.
Money labourRate(TDataModuleEstimate& data, qint64 sectionNo, qint64 labourType)
{
    // This keeps the column name built below within L1RATE to L10RATE; type 0 or 12 reads L1RATE.
    const qint64 type = labourType >= 1 && labourType <= 10 ? labourType : 1;
    Query rate(data.dbEstimate,
               QStringLiteral("SELECT L%1RATE FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO")
                   .arg(type));
    rate.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
    rate.param(QStringLiteral("SECTIONNO")).setAsInteger(sectionNo);
    rate.open();
    // A section with no markup row gives a rate of 0.
    return rate.isEmpty() ? Money() : rate.field(0).asMoney();
}

} // namespace

ItemEditMath::LineFigures current(TDataModuleEstimate& data)
{
    const Query& q = data.qryItem;
    const auto money = [&q](const char* name) { return q.field(QString::fromLatin1(name)).asMoney(); };
    const auto whole = [&q](const char* name) { return q.field(QString::fromLatin1(name)).asInteger(); };
    ItemEditMath::LineFigures line;
    line.qty = money("QTY");
    line.trade = money("ACTUALTRADE");
    line.cost = money("ACTUALCOST");
    line.fit = money("FIT");
    line.com = money("COMTIME");
    line.maint = money("MAINTTIME");
    // For example, section quantity 2 and sub-section quantity 3 give 6 copies.
    line.copies = Money::fromInt(whole("SECTIONQTY")) * Money::fromInt(whole("SUBSECTIONQTY"));
    // The rate is queried on each call, so it is the one stored now.
    line.labourRate = labourRate(data, whole("SECTIONNO"), whole("LABTYPE"));
    return line;
}

InputError tooLarge(QWidget* box, const FigureRange& range, const std::function<bool(Money)>& fits, const QString& what)
{
    const auto* figureBox = qobject_cast<const KelmEdit*>(box);
    // A box that is not a KelmEdit is named by its caption.
    const QString name = figureBox ? figureBox->figureName() : captionOf(box);
    return InputError(box, ItemEditMath::tooLargeFor(name, ItemEditMath::largestFitting(range, fits), range, what));
}

} // namespace LineAmounts
