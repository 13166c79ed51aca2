/*
 * Works out the lowest and highest Money figure a 16-, 32- or 64-bit Firebird integer column with
 * a decimal scale can hold, and judges typed text against it. stored() builds the bounds and
 * ofColumn() picks them from a column's type and scale. read() judges plain text, and readTyped()
 * first rewrites locale text into that plain form. refusal() turns a failed Reading into a
 * sentence whose bounds come from shown(). figureIn and askFigure apply this to a line edit and to
 * an input dialog.
 */
#include "data/FigureRange.h"

#include "data/SqlValue.h"
#include "platform/Dialogs.h"
#include "platform/InputError.h"

#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <ibase.h>
#include <limits>

FigureRange FigureRange::stored(int bits, int places)
{
    FigureRange range;
    range.m_places = places;
    // Bounds of a two's-complement integer of that width: 16 bits gives 32767 and -32768, so with
    // 2 places the range is -327.68 to 327.67.
    const qint64 high = bits >= 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bits - 1)) - 1;
    const qint64 low = bits >= 64 ? std::numeric_limits<qint64>::min() : -(qint64(1) << (bits - 1));
    // A whole 64-bit column holds more than money does: the boxes go as far as money.
    const auto money = [places](qint64 scaled) {
        if (places == 0 && (scaled > std::numeric_limits<qint64>::max() / Money::Unit
                            || scaled < std::numeric_limits<qint64>::min() / Money::Unit))
            return Money::fromInt((scaled > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min())
                                  / Money::Unit);
        // fromScaled reads the stored integer as counting 10^-places units: 2147483647 with 2
        // places becomes 21474836.47.
        return Money::fromScaled(scaled, -places);
    };
    range.m_highest = money(high);
    range.m_lowest = money(low);
    return range;
}

FigureRange FigureRange::ofColumn(const SqlColumn& column)
{
    // A positive scale gives 0 places, and more decimals than Money keeps are clamped to
    // Money::Places.
    const int places = std::clamp(-int(column.scale), 0, int(Money::Places));
    switch (column.type) {
    case SQL_SHORT:
        return stored(16, places);
    case SQL_LONG:
        return stored(32, places);
    case SQL_INT64:
        return stored(64, places);
    default:
        // Floating columns: as far as the program's exact figures go.
        return money();
    }
}

FigureRange::Reading FigureRange::read(const QString& input) const
{
    // Accepts "5", "5.", ".5" and "-1.25", but not "1,000" or "1e3".
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString text = input.trimmed();
    if (text.isEmpty())
        return Money() < m_lowest ? Reading{Verdict::TooSmall, {}} : Reading{};
    if (!number.match(text).hasMatch())
        return {Verdict::NotANumber, {}};
    Money value;
    // Digits beyond what money holds are a number too large, not text that is none.
    if (!Money::tryParse(text, value))
        return {text.startsWith(u'-') ? Verdict::TooSmall : Verdict::TooLarge, {}};
    // In a whole range any fraction is NotWhole, which carries the typed value.
    if (whole() && value.round(0) != value)
        return {Verdict::NotWhole, value};
    // As the column keeps it: 0.005 in a two-place column is 0.01.
    const Money kept = value.round(m_places);
    // The Reading keeps the typed, unrounded value; only the comparisons use the rounded one, so
    // 0.015 in two places is judged as 0.02.
    if (kept > m_highest)
        return {Verdict::TooLarge, value};
    if (kept < m_lowest)
        return {Verdict::TooSmall, value};
    return {Verdict::Ok, value};
}

FigureRange::Reading FigureRange::readTyped(const QString& text) const
{
    const QLocale locale;
    QString plain = text.trimmed();
    const QString group = locale.groupSeparator();
    // A group separator equal to the decimal mark is kept, or the mark itself would be erased.
    // With "," grouping and "." decimals, "1,234.50" becomes "1234.50".
    if (!group.isEmpty() && group != locale.decimalPoint())
        plain.remove(group);
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    plain.replace(locale.negativeSign(), QStringLiteral("-"));
    const Reading inLocale = read(plain);
    if (inLocale.ok())
        return inLocale;
    // The text as typed is tried only when the locale form fails, and its verdict is used only if
    // it succeeds, so a refusal reflects the locale reading.
    const Reading asTyped = read(text);
    return asTyped.ok() ? asTyped : inLocale;
}

QString FigureRange::shown(Money value) const
{
    // Whole ranges print without grouping, for example 2147483647.
    if (whole())
        return value.toString(0, QLocale(), false);
    QString text = value.toString(m_places, QLocale(), true);
    const QString point = QLocale().decimalPoint();
    // Zeros are chopped until the decimal mark stops the loop, then the mark goes too: in an
    // English locale 21474836.40 shows as 21,474,836.4 and 5.00 as 5.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}

QString FigureRange::refusal(const QString& name, const Reading& reading, const QString& text) const
{
    // What the box takes: from its lowest figure when that is not below 0, else up to its largest.
    const auto takes = [this](const QString& kind) {
        return m_lowest < Money() ? QStringLiteral("type %1 up to %2").arg(kind, shown(m_highest))
                                  : QStringLiteral("type %1 from %2 to %3").arg(kind, shown(m_lowest), shown(m_highest));
    };
    switch (reading.verdict) {
    case Verdict::Ok:
        // An Ok reading is no refusal and gives an empty string.
        break;
    case Verdict::NotANumber:
        // read() never gives NotANumber for blank text, since it reads it as 0; this case serves
        // callers such as figureIn that pass that verdict themselves.
        if (text.trimmed().isEmpty())
            return QStringLiteral("The %1 is empty: %2.").arg(name, takes(QStringLiteral("a number")));
        return QStringLiteral("The %1 \"%2\" is not a number: %3.").arg(name, text.trimmed(), takes(QStringLiteral("a number")));
    case Verdict::NotWhole:
        return QStringLiteral("The %1 \"%2\" is not a whole number: %3.")
            .arg(name, text.trimmed(), takes(QStringLiteral("a whole number")));
    case Verdict::TooLarge:
        // TooLarge names only the highest figure, while TooSmall names both bounds.
        return QStringLiteral("The %1 can be at most %2.").arg(name, shown(m_highest));
    case Verdict::TooSmall:
        return QStringLiteral("The %1 must lie between %2 and %3.").arg(name, shown(m_lowest), shown(m_highest));
    }
    return {};
}

Money figureIn(QLineEdit* box, const FigureRange& range, const QString& name)
{
    const QString text = box->text();
    // An empty box is refused as empty instead of being read as 0.
    const FigureRange::Reading figure =
        text.trimmed().isEmpty() ? FigureRange::Reading{FigureRange::Verdict::NotANumber, {}} : range.readTyped(text);
    if (!figure.ok()) {
        // The box's caption is preferred; name is used only when captionOf gives an empty text.
        const QString caption = captionOf(box);
        throw InputError(box, range.refusal(caption.isEmpty() ? name : caption, figure, text));
    }
    return figure.value;
}

std::optional<Money> askFigure(const QString& caption, const QString& prompt, const QString& initial,
                               const FigureRange& range, const QString& name)
{
    QString typed = initial;
    // Cancelling and blank input both give nullopt with no message; only a figure that is
    // unreadable or out of range shows an error.
    if (!Dialogs::inputQuery(caption, prompt, typed) || typed.trimmed().isEmpty())
        return std::nullopt;
    const FigureRange::Reading figure = range.readTyped(typed);
    if (!figure.ok()) {
        Dialogs::error(range.refusal(name, figure, typed));
        return std::nullopt;
    }
    return figure.value;
}
