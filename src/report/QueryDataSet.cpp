#include "QueryDataSet.h"

#include "data/Query.h"

void QueryDataSet::open()
{
    if (!m_query.active())
        m_query.open();
}

void QueryDataSet::first()
{
    m_query.first();
}

void QueryDataSet::next()
{
    m_query.next();
}

bool QueryDataSet::eof() const
{
    return !m_query.active() || m_query.eof();
}

QStringList QueryDataSet::fieldNames() const
{
    return m_query.fieldNames();
}

ReportValue QueryDataSet::value(int index) const
{
    return ReportValue::fromVariant(m_query.field(index).value());
}

QString QueryDataSet::displayFormat(int index) const
{
    return m_query.field(index).displayFormat();
}
