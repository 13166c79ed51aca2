#include "platform/UpperCaseInput.h"

QValidator::State UpperCaseInput::validate(QString& input, int&) const
{
    input = input.toUpper();
    return Acceptable;
}
