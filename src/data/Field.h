#pragma once
#include "data/FigureRange.h"
#include "data/Money.h"
#include "data/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class Query;

// The refusal of a text longer than its column, for the box the user knows as `name`: "The
// assembly name can be at most 50 characters."
QString textTooLongText(const QString& name, int characters);

// One column of a query (or a calculated value), read and written through the query's current row.
// Its settings (label, formats, read-only, hooks) belong to the query and outlive reopening and
// replacing the SQL, like design-time field definitions.
class Field {
public:
    Field(Query& query, const QString& name);

    const QString& name() const { return m_name; }
    Query& query() const { return m_query; }
    FieldType type() const { return fieldTypeOf(m_column); }
    // Characters of a text field; 0 for other types.
    int size() const;
    // Decimals of a numeric field (2 for NUMERIC(9,2)).
    int decimals() const { return m_column.scale < 0 ? -m_column.scale : 0; }
    const SqlColumn& column() const { return m_column; }
    bool calculated() const { return m_calculated; }
    // True once the field stands for a column of the prepared statement or is calculated.
    bool bound() const { return m_index >= 0; }

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    // Number formats as "#,###,##0.00", "0.00##" or "0.000#"; date formats in Qt's notation.
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    const QString& editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& format) { m_editFormat = format; }
    // An input mask for line edits in Qt's QLineEdit::inputMask notation.
    const QString& editMask() const { return m_editMask; }
    void setEditMask(const QString& mask) { m_editMask = mask; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A required field must not be NULL when its row is posted.
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Text longer than the field is cut to its size instead of being refused.
    bool cutToSize() const { return m_cutToSize; }
    void setCutToSize(bool cut) { m_cutToSize = cut; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // Replaces the display text (e.g. 0/1 shown as "No"/"Yes"); reads the field's value as usual.
    std::function<QString(const Field&)> onGetText;

    // The value in the current row (the edit buffer while editing); NULL is an invalid QVariant.
    QVariant value() const;
    // Converts to the field's type (a DbError when it does not fit) and stores it; the query must be
    // editing or inserting (or calculating, for calculated fields).
    void setValue(const QVariant& value);
    QVariant oldValue() const;
    bool isNull() const { return !value().isValid(); }
    void clear() { setValue(QVariant()); }

    QString asString() const { return variantToString(value()); }
    void setAsString(const QString& text) { setValue(text); }
    qint64 asInteger() const;
    void setAsInteger(qint64 n) { setValue(QVariant::fromValue<qlonglong>(n)); }
    Money asMoney() const;
    void setAsMoney(Money m) { setValue(QVariant::fromValue(m)); }
    double asDouble() const;
    void setAsDouble(double d) { setValue(d); }
    QDate asDate() const;
    void setAsDate(const QDate& d) { setValue(d); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& dt) { setValue(dt); }
    bool asBoolean() const;
    void setAsBoolean(bool b) { setValue(b); }

    // The text a grid or label shows: the hook's, else the value in the display format.
    QString displayText() const;
    // The text an edit box shows: numbers in the locale without grouping.
    QString editText() const;
    // Text typed into an edit box, read in the locale; blank text of a non-text field is NULL. A
    // figure the column cannot hold, or text that is no number, is refused naming the box (`name`:
    // what the user knows it by, else the field's label) and its largest value; so is a text longer
    // than the column, when the box is named.
    void setEditText(const QString& text, const QString& name = {});
    // The figures the field's column holds.
    FigureRange figureRange() const;

    // Formatting of one value in this field's display format.
    QString formatValue(const QVariant& value) const;

private:
    friend class Query;
    QString what() const { return QStringLiteral("field %1").arg(m_name); }
    void checkBound() const;
    // The cell of the active row; null when there is no row.
    const Cell* cell() const;

    Query& m_query;
    QString m_name;
    SqlColumn m_column;
    int m_index = -1;
    bool m_calculated = false;
    QString m_label, m_displayFormat, m_editFormat, m_editMask;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    bool m_cutToSize = false;
};
