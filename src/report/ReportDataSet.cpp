#include "ReportDataSet.h"

#include "ReportError.h"

int ReportDataSet::fieldIndex(const QString& name) const
{
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

MemoryDataSet::MemoryDataSet(const QStringList& fields)
    : m_fields(fields)
{
}

void MemoryDataSet::setFields(const QStringList& fields)
{
    m_fields = fields;
    m_rows.clear();
    m_formats.clear();
    m_row = 0;
}

void MemoryDataSet::addRow(const QList<ReportValue>& values)
{
    if (values.size() > m_fields.size())
        throw ReportError(QStringLiteral("A row has more values than the data set has fields"));
    std::vector<ReportValue> row(static_cast<size_t>(m_fields.size()));
    for (int i = 0; i < values.size(); ++i)
        row[static_cast<size_t>(i)] = values.at(i);
    m_rows.push_back(std::move(row));
}

void MemoryDataSet::setDisplayFormat(const QString& field, const QString& format)
{
    const int index = fieldIndex(field);
    if (index < 0)
        throw ReportError(QStringLiteral("The data set has no field \"%1\"").arg(field));
    m_formats.insert(index, format);
}

void MemoryDataSet::clearRows()
{
    m_rows.clear();
    m_row = 0;
}

void MemoryDataSet::open()
{
    if (m_open)
        return;
    m_open = true;
    ++m_openCount;
    m_row = 0;
}

void MemoryDataSet::next()
{
    if (!eof())
        ++m_row;
}

ReportValue MemoryDataSet::value(int index) const
{
    if (eof() || index < 0 || index >= m_fields.size())
        return {};
    return m_rows[static_cast<size_t>(m_row)][static_cast<size_t>(index)];
}

QString MemoryDataSet::displayFormat(int index) const
{
    return m_formats.value(index);
}
