/*
 * Gives one named column of a Query typed access to the value in the query's active row, and turns
 * that value into display and edit text and back. Reads go through checkBound and the cell at
 * m_index, converted with the query's m_heap. Writes go through setValue, which checks the query's
 * state, normalizes the value to the column, stores it with setValueAt and then calls
 * fieldChanged. Only Query, as a friend, can set m_index, and until it does every value read or
 * write throws DbError.
 */
#include "data/Field.h"

#include "data/DbError.h"
#include "data/DisplayFormat.h"
#include "data/Query.h"

#include <QLocale>
#include <limits>

QString textTooLongText(const QString& name, int characters)
{
    return QStringLiteral("The %1 can be at most %2 characters.").arg(name).arg(characters);
}

Field::Field(Query& query, const QString& name) : m_query(query), m_name(name) {}

int Field::size() const
{
    // The length is the column's charLength, so only String reports one; Memo and all other types
    // give 0.
    return type() == FieldType::String ? m_column.charLength() : 0;
}

void Field::checkBound() const
{
    // m_index stays -1 until the query binds the field, so a name the SQL does not return fails
    // here with its name instead of indexing cells at -1.
    if (!bound())
        throw DbError(QStringLiteral("Field %1 is not in the query's result.").arg(m_name));
}

const Cell* Field::cell() const
{
    checkBound();
    const Query::Row* row = m_query.activeRow();
    // With no active row the cell is null, which value() reads as NULL rather than as an error.
    return row ? &row->cells[m_index] : nullptr;
}

QVariant Field::value() const
{
    const Cell* c = cell();
    return c ? c->toVariant(m_query.m_heap) : QVariant();
}

QVariant Field::oldValue() const
{
    checkBound();
    const Cell* old = m_query.activeOldCells();
    // Without old cells the old value is NULL; otherwise the same column index is read from them.
    return old ? old[m_index].toVariant(m_query.m_heap) : QVariant();
}

void Field::setValue(const QVariant& value)
{
    checkBound();
    // While the query has m_override set, neither the editing check nor the read-only check
    // applies.
    const bool overriding = m_query.m_override != nullptr;
    if (!overriding && !m_query.editing())
        throw DbError(QStringLiteral("Field %1 cannot be changed: its query is not inserting or editing.").arg(m_name));
    if (m_readOnly && !overriding)
        throw DbError(QStringLiteral("Field %1 is read-only.").arg(m_name));
    QVariant v = value;
    // Cutting comes before normalizeValue, so an over-long string is shortened instead of refused:
    // with size 10, "abcdefghijkl" is stored as "abcdefghij". NULL is left as it is.
    if (m_cutToSize && type() == FieldType::String && v.isValid())
        v = leftCharacters(v.toString(), size());
    Query::Row* row = m_query.activeRow();
    // normalizeValue converts to the column's type and may throw; only a converted value reaches
    // the row, and fieldChanged runs after the store.
    m_query.setValueAt(*row, m_index, normalizeValue(m_column, v, what()));
    m_query.fieldChanged();
}

// The common cases are read from the cell directly: reading is in every loop over the rows.
qint64 Field::asInteger() const
{
    const Cell* c = cell();
    // A missing row and a NULL cell both read as 0, so only isNull() tells NULL from zero.
    if (!c || c->kind == Cell::Null)
        return 0;
    if (c->kind == Cell::Int32 || c->kind == Cell::Int64)
        return c->n;
    // Other cell kinds go through a QVariant and variantToInteger, which may refuse the value
    // naming the field.
    return variantToInteger(c->toVariant(m_query.m_heap), what());
}

Money Field::asMoney() const
{
    const Cell* c = cell();
    if (!c || c->kind == Cell::Null)
        return Money();
    // A Money4 cell already holds the raw Money count in n, so nothing is converted or rounded.
    if (c->kind == Cell::Money4)
        return Money::fromRaw(c->n);
    return variantToMoney(c->toVariant(m_query.m_heap), what());
}

double Field::asDouble() const
{
    return variantToDouble(value(), what());
}

QDate Field::asDate() const
{
    const QVariant v = value();
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) {
        // Trimmed and upper-cased, so " y " is true while "yes" and every other text is false.
        const QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("TRUE") || t == QLatin1String("Y") || t == QLatin1String("1");
    }
    // A non-text value is true when its integer reading is non-zero, so 2 and -1 are both true.
    return variantToInteger(v, what()) != 0;
}

QString Field::formatValue(const QVariant& v) const
{
    if (!v.isValid())
        return {};
    const QLocale locale;
    switch (type()) {
    case FieldType::Money:
        return formatNumber(v.value<Money>(), m_displayFormat, locale);
    case FieldType::Double:
        return formatNumber(v.toDouble(), m_displayFormat, locale);
    case FieldType::Integer: {
        const qint64 n = v.toLongLong();
        // Money holds every integer a format is used for; the largest BIGINTs show plainly.
        if (m_displayFormat.isEmpty() || n > std::numeric_limits<qint64>::max() / Money::Unit
            || n < std::numeric_limits<qint64>::min() / Money::Unit)
            return QString::number(n);
        return formatNumber(Money::fromInt(n), m_displayFormat, locale);
    }
    case FieldType::Date:
        return m_displayFormat.isEmpty() ? locale.toString(v.toDate(), QLocale::ShortFormat) : v.toDate().toString(m_displayFormat);
    case FieldType::DateTime:
        return m_displayFormat.isEmpty() ? locale.toString(v.toDateTime(), QLocale::ShortFormat)
                                         : v.toDateTime().toString(m_displayFormat);
    case FieldType::Time:
        return m_displayFormat.isEmpty() ? locale.toString(v.toTime(), QLocale::ShortFormat) : v.toTime().toString(m_displayFormat);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return variantToString(v);
    }
}

QString Field::displayText() const
{
    // The hook takes over completely, NULL included; formatValue is then not called.
    if (onGetText)
        return onGetText(*this);
    return formatValue(value());
}

QString Field::editText() const
{
    const QVariant v = value();
    // onGetText is ignored here, so a hooked field is edited as its plain value.
    if (!v.isValid())
        return {};
    const QLocale locale;
    switch (type()) {
    case FieldType::Money:
        return formatNumber(v.value<Money>(), m_editFormat, locale);
    case FieldType::Double:
        return formatNumber(v.toDouble(), m_editFormat, locale);
    case FieldType::Date:
        // Dates and timestamps always use the locale's short form, whatever the display format.
        return locale.toString(v.toDate(), QLocale::ShortFormat);
    case FieldType::DateTime:
        return locale.toString(v.toDateTime(), QLocale::ShortFormat);
    default:
        return formatValue(v);
    }
}

FigureRange Field::figureRange() const
{
    return FigureRange::ofColumn(m_column);
}

void Field::setEditText(const QString& text, const QString& name)
{
    const FieldType t = type();
    const bool textual = t == FieldType::String || t == FieldType::Memo;
    // Blank input means NULL only for non-text types; a blank String or Memo is stored as that
    // text.
    if (!textual && text.trimmed().isEmpty()) {
        setValue(QVariant());
        return;
    }
    // The column's FigureRange reads the text with the locale's grouping and decimal mark, and
    // refuses it naming the box, else the label.
    if (t == FieldType::Money || t == FieldType::Integer) {
        const FigureRange range = figureRange();
        const FigureRange::Reading figure = range.readTyped(text);
        if (!figure.ok())
            throw DbError(range.refusal(name.isEmpty() ? displayLabel() : name, figure, text));
        setValue(QVariant::fromValue(figure.value));
        return;
    }
    // The length is checked only when a box is named and cutting is off. Other types, such as
    // Double and Date, reach setValue as text for normalizeValue to convert.
    if (t == FieldType::String && !name.isEmpty() && !m_cutToSize && characterCount(text) > size())
        throw DbError(textTooLongText(name, size()));
    setValue(text);
}
