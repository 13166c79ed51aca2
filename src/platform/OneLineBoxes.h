#pragma once
#include <QObject>
#include <QString>

class QLineEdit;

// A one-line box keeps a pasted or dropped line break but shows it as a blank, so that what was
// stored (and printed) was not what the user saw. Every one-line box of the program follows one
// rule instead: a line break becomes a blank as it comes in, before anyone is told of the change,
// so that the box holds what it shows. Install on the application; each box follows the rule from
// the moment it is first shown, beside any check of its own (capitals, for example).
class OneLineBoxes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The text with every line break (CR LF, CR, LF, and the line and paragraph separators) as one
    // blank, the way a one-line box shows it.
    static QString oneLine(const QString& text);
    // Makes the box follow the rule (once, however often it is asked).
    static void follow(QLineEdit* box);
};
