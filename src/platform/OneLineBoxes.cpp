#include "platform/OneLineBoxes.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>

namespace {

// The box's check of what comes in: line breaks become blanks first, then the box's own check (if
// it has one) judges the text. A check sees a change before the box reports it as typed, so every
// handler of the box only ever sees the one-line text.
class OneLineInput : public QValidator {
public:
    OneLineInput(const QValidator* own, QObject* parent) : QValidator(parent), m_own(own) {}

    State validate(QString& input, int& position) const override
    {
        const QString shown = OneLineBoxes::oneLine(input);
        if (shown != input) {
            position = int(OneLineBoxes::oneLine(input.left(position)).size());
            input = shown;
        }
        return m_own ? m_own->validate(input, position) : Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (m_own)
            m_own->fixup(input);
    }

private:
    QPointer<const QValidator> m_own;
};

} // namespace

QString OneLineBoxes::oneLine(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    if (!text.contains(lineBreak))
        return text;
    return QString(text).replace(lineBreak, QStringLiteral(" "));
}

void OneLineBoxes::follow(QLineEdit* box)
{
    if (dynamic_cast<const OneLineInput*>(box->validator()))
        return;
    box->setValidator(new OneLineInput(box->validator(), box));
}

bool OneLineBoxes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish)
        return false;
    // A spin box's figures never hold a break, and its box's check is the spin box's own business.
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && !qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
        follow(box);
    return false;
}
