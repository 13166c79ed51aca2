#pragma once
#include "data/Money.h"

#include <QString>
#include <optional>

class QLineEdit;
struct SqlColumn;

// The figures a stored column holds, and what a typed text makes of them. A figure box knows the
// range of the column it is written to: a text that is no number, or a number the column cannot
// hold, is refused in words that name the box and its largest value; it never becomes 0 or another
// number in silence.
class FigureRange {
public:
    // A column of `bits` bits (16, 32 or 64) keeping `places` decimals (0 to 4), as Firebird stores
    // SMALLINT, INTEGER, BIGINT and NUMERIC: NUMERIC(9,2) is an INTEGER counting hundredths.
    static FigureRange stored(int bits, int places);
    static FigureRange ofColumn(const SqlColumn& column);
    // The domains of the schema: money, quantities and item times (NUMERIC(18,4)); labour rates,
    // discounts and pack quantities (NUMERIC(9,2)); catalogue and assembly times (NUMERIC(9,3));
    // assembly quantities (NUMERIC(9,4)); SMALLINT and INTEGER.
    static FigureRange money() { return stored(64, 4); }
    static FigureRange rate() { return stored(32, 2); }
    static FigureRange catalogueTime() { return stored(32, 3); }
    static FigureRange assemblyQuantity() { return stored(32, 4); }
    static FigureRange smallInt() { return stored(16, 0); }
    static FigureRange integer() { return stored(32, 0); }

    // The range with a higher lowest figure: a time that cannot be negative (0), a quantity of at
    // least one (1), an adjustment that takes no more than the whole (-100).
    FigureRange withLowest(Money lowest) const
    {
        FigureRange range = *this;
        range.m_lowest = lowest;
        return range;
    }

    Money lowest() const { return m_lowest; }
    Money highest() const { return m_highest; }
    int places() const { return m_places; }
    bool whole() const { return m_places == 0; }

    enum class Verdict { Ok, NotANumber, NotWhole, TooLarge, TooSmall };
    struct Reading {
        Verdict verdict = Verdict::Ok;
        Money value;
        bool ok() const { return verdict == Verdict::Ok; }
    };
    // Reads a text in the boxes' plain form: an optional sign, digits and one "." (grouping already
    // taken out). An empty text is 0 (refused where 0 is below the range). More decimals than the
    // column keeps are rounded by it, so the range is judged on the rounded figure.
    Reading read(const QString& text) const;
    // Reads a text as the boxes show figures: in the locale (its grouping taken out, its decimal
    // mark and minus made plain), else plainly; what neither reads is judged in the locale's form.
    Reading readTyped(const QString& text) const;
    // The words refusing a reading that is not Ok, for the box called `name`, which holds `text`.
    QString refusal(const QString& name, const Reading& reading, const QString& text) const;
    // A figure as messages show it: grouped, with the decimals it has up to the column's (the
    // largest figure with all of them), a whole number plainly.
    QString shown(Money value) const;

private:
    Money m_lowest, m_highest;
    int m_places = 4;
};

// A figure typed in a plain text box, read as readTyped() reads it: an InputError naming the box
// (by its caption, else `name`) when the text is no number the range holds. An empty box holds no
// number: where that means something, the caller tells before.
Money figureIn(QLineEdit* box, const FigureRange& range, const QString& name = {});

// A figure asked for in an input box, read as a box reads it: nothing when it is cancelled or left empty, or when the text
// is no number the range holds, which is refused in words naming the figure `name`.
std::optional<Money> askFigure(const QString& caption, const QString& prompt, const QString& initial,
                               const FigureRange& range, const QString& name);
