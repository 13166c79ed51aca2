#pragma once
#include <QValidator>

// Upper-case input for an edit box: whatever is typed or pasted is shown and kept in capitals.
// edit->setValidator(new UpperCaseInput(edit));
class UpperCaseInput : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;

    // The text in capitals, character by character: a character whose capital is more than one
    // character (the German sharp s) stays as it is, so that the text keeps its length and the
    // caret its place, and nothing typed is lost.
    static QString upperCase(const QString& text);
};
