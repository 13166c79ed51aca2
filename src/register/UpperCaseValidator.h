#pragma once
#include <QValidator>

// Number boxes: whatever is typed or pasted is shown and kept in capitals.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
