#pragma once
#include <QObject>

// Every combo box of the program, whoever built it and whenever its list is filled (lookups are
// filled when their page is entered, after the box was first shown): as wide as the longest entry it
// holds, so that no name is cut, and wider again as longer entries come. A box whose code chose how
// it is sized keeps that. Install on the application.
class ComboWidthRule : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
