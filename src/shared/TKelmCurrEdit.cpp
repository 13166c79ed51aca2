#include "shared/TKelmCurrEdit.h"

TKelmCurrEdit::TKelmCurrEdit(QWidget* parent) : KelmEdit(parent) {}

QString TKelmCurrEdit::plainText() const
{
    return QString(text()).remove(u',');
}

void TKelmCurrEdit::setValue(Money value)
{
    // The shortest form: 12.5000 is shown as 12.5, 100.0000 as 100.
    QString shown = value.toString(Money::Places);
    while (shown.endsWith(u'0'))
        shown.chop(1);
    if (shown.endsWith(u'.'))
        shown.chop(1);
    setText(shown);
}

// Scans the text from position 1, keeping the last point, the previous and the current comma:
// two commas must stand exactly four positions apart (three digits between), no comma may follow
// the point, and the point must stand exactly four positions after a single comma, or at least
// four after the last of several. So "7,650," passes, "76,50," and anything after a point fails.
bool TKelmCurrEdit::groupingValid(const QString& text)
{
    int point = 0;
    int previousComma = 0;
    int currentComma = 0;
    int commas = 0;
    for (int i = 1; i <= text.size(); ++i) {
        const QChar c = text.at(i - 1);
        if (c == u'.')
            point = i;
        if (c == u',') {
            ++commas;
            (previousComma == 0 ? previousComma : currentComma) = i;
        }
        if (previousComma != 0 && currentComma != 0) {
            if (currentComma - previousComma != 4)
                return false;
            previousComma = currentComma;
            currentComma = 0;
        }
        if (point != 0) {
            if (c == u',')
                return false;
            if (commas == 1 && point - previousComma != 4)
                return false;
            if (commas > 1 && point - previousComma < 4)
                return false;
        }
    }
    return true;
}

bool TKelmCurrEdit::acceptsChar(QChar c, const QString& text, bool wholeSelected) const
{
    // A comma is judged as if typed at the end, wherever the caret stands.
    if (c == u',')
        return wholeSelected || groupingValid(text + u',');
    return decimalCharAllowed(c, text, wholeSelected, m_allowNegative);
}

QString TKelmCurrEdit::fixedOnExit(const QString& text) const
{
    const qsizetype minus = text.lastIndexOf(u'-');
    if (minus > 0)
        return QStringLiteral("0");
    return KelmEdit::fixedOnExit(text);
}
