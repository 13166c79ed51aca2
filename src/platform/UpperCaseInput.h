#pragma once
#include <QValidator>

// Upper-case input for an edit box: whatever is typed or pasted is shown and kept in capitals.
// edit->setValidator(new UpperCaseInput(edit));
class UpperCaseInput : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
