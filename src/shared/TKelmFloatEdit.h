#pragma once
#include "shared/KelmEdit.h"

// Floating-point numbers with "." as the decimal mark; values are written in their shortest
// exact form, never with an exponent or grouping.
class TKelmFloatEdit : public KelmEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(bool AllowNegative READ AllowNegative WRITE setAllowNegative)
public:
    explicit TKelmFloatEdit(QWidget* parent = nullptr);

    // The text as a double; an InputError naming the box when it is no number. Figures that are
    // stored are read exactly with figure().
    double Value() const;
    void setValue(double value);
    bool AllowNegative() const { return m_allowNegative; }
    void setAllowNegative(bool allow) { m_allowNegative = allow; }

protected:
    bool acceptsChar(QChar c, const QString& text, bool wholeSelected) const override;

private:
    bool m_allowNegative = true;
};
