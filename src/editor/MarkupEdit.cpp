#include "editor/MarkupEdit.h"

#include "data/Query.h"

#include <QFocusEvent>

MarkupEdit::MarkupEdit(const QString& objectName, const QString& fieldName, QWidget* parent)
    : TKelmCurrEdit(parent), m_fieldName(fieldName)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignRight);
    setAllowNegative(true);
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
}

void MarkupEdit::setQuery(Query* query)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_query = query;
    if (query)
        for (auto signal : {&Query::rowsReset, &Query::currentRowChanged})
            m_connections << connect(query, signal, this, &MarkupEdit::load);
    load();
}

Money MarkupEdit::fieldValue() const
{
    if (!m_query || !m_query->active() || m_query->isEmpty())
        return Money();
    return m_query->field(m_fieldName).asMoney();
}

void MarkupEdit::load()
{
    m_typed = false;
    if (!m_query || !m_query->active() || m_query->isEmpty())
        clear();
    else if (hasFocus())
        setValue(fieldValue());
    else
        setText(m_query->field(m_fieldName).displayText());
}

void MarkupEdit::focusInEvent(QFocusEvent* event)
{
    const bool entering = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    // The plain value goes in before the edit takes the focus, so that a box reached with Tab has
    // it selected and what is typed replaces it. Typed text that is no number yet stays when the
    // box takes the focus back, for the user to correct.
    if (entering && !m_typed)
        setValue(fieldValue());
    TKelmCurrEdit::focusInEvent(event);
    if (entering)
        emit entered(this);
}
