#pragma once
#include "shared/KelmEdit.h"

// A number kept as text: digits, one minus and one point. Value is the text itself.
class TKelmDigitEdit : public KelmEdit {
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE setValue)
public:
    explicit TKelmDigitEdit(QWidget* parent = nullptr);

    QString Value() const { return text(); }
    void setValue(const QString& value) { setText(value); }

protected:
    bool acceptsChar(QChar c, const QString& text, bool wholeSelected) const override;
};
