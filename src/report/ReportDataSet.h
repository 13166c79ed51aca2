#pragma once
#include "ReportValue.h"

#include <QHash>
#include <QStringList>
#include <vector>

// What the report engine reads: a named set of rows, read forward. The engine opens a data set
// that a template uses, goes to its first row and reads on with next() until eof().
class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;

    // Opens the data set when it is closed; an open one stays where it is.
    virtual void open() = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    virtual QStringList fieldNames() const = 0;
    // The value of field `index` (an index into fieldNames()) in the current row.
    virtual ReportValue value(int index) const = 0;
    // The field's own display format ("0.00##"), empty when it has none.
    virtual QString displayFormat(int index) const { Q_UNUSED(index); return {}; }

    // The index of a field by name, in any letter case; -1 when there is none.
    int fieldIndex(const QString& name) const;
};

// A data set held in memory: for tests and for data the program computes itself.
class MemoryDataSet : public ReportDataSet {
public:
    explicit MemoryDataSet(const QStringList& fields = {});

    void setFields(const QStringList& fields);
    // A row of values in field order; missing values are Null.
    void addRow(const QList<ReportValue>& values);
    void setDisplayFormat(const QString& field, const QString& format);
    void clearRows();
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    bool isOpen() const { return m_open; }
    int openCount() const { return m_openCount; }
    void close() { m_open = false; }

    void open() override;
    void first() override { m_row = 0; }
    void next() override;
    bool eof() const override { return m_row >= static_cast<int>(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    ReportValue value(int index) const override;
    QString displayFormat(int index) const override;

private:
    QStringList m_fields;
    std::vector<std::vector<ReportValue>> m_rows;
    QHash<int, QString> m_formats;
    int m_row = 0;
    bool m_open = false;
    int m_openCount = 0;
};
