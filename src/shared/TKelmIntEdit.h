#pragma once
#include "shared/KelmEdit.h"

// Whole numbers, an INTEGER column's by default. Digits and minus signs anywhere; a text that is no
// integer (such as "1-2") is refused when it is read.
class TKelmIntEdit : public KelmEdit {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue)
public:
    explicit TKelmIntEdit(QWidget* parent = nullptr);

    // The typed value; an InputError naming the box when the text is no whole number within its range.
    int Value() const;
    void setValue(int value);

protected:
    bool acceptsChar(QChar c, const QString& text, bool wholeSelected) const override;
};
