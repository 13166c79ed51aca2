#pragma once
#include "shared/KelmEdit.h"

// Whole numbers. Digits and minus signs anywhere; a text that is no integer (such as "1-2")
// reads as 0.
class TKelmIntEdit : public KelmEdit {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue)
public:
    explicit TKelmIntEdit(QWidget* parent = nullptr);

    int Value() const;
    void setValue(int value);

protected:
    bool acceptsChar(QChar c, const QString& text, bool wholeSelected) const override;
};
