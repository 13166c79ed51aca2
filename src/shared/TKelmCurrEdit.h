#pragma once
#include "data/Money.h"
#include "shared/KelmEdit.h"

// Money amounts, exact to four places. "." is the decimal mark and "," may group the thousands
// while typing; values are written without grouping.
class TKelmCurrEdit : public KelmEdit {
    Q_OBJECT
    Q_PROPERTY(Money Value READ Value WRITE setValue)
    Q_PROPERTY(bool AllowNegative READ AllowNegative WRITE setAllowNegative)
public:
    explicit TKelmCurrEdit(QWidget* parent = nullptr);

    // The typed value; an InputError naming the box when the text is no number within its range.
    Money Value() const { return figure(); }
    void setValue(Money value);
    bool AllowNegative() const { return m_allowNegative; }
    void setAllowNegative(bool allow) { m_allowNegative = allow; }

    // Whether the commas of text group the digits in threes (see the source for the exact rule).
    static bool groupingValid(const QString& text);

protected:
    bool acceptsChar(QChar c, const QString& text, bool wholeSelected) const override;
    QString fixedOnExit(const QString& text) const override;
    QString plainText() const override;

private:
    bool m_allowNegative = true;
};
