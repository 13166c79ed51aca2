#pragma once
#include "ReportDataSet.h"

class Query;

// A query of the data layer as a report data set. The report opens it when it is closed and reads
// it forward from its first row; the values keep their exact types (NUMERIC as Money) and the
// fields their display formats.
class QueryDataSet : public ReportDataSet {
public:
    explicit QueryDataSet(Query& query) : m_query(query) {}

    Query& query() const { return m_query; }

    void open() override;
    void first() override;
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override;
    ReportValue value(int index) const override;
    QString displayFormat(int index) const override;

private:
    Query& m_query;
};
