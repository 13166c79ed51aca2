#pragma once
#include "report/Report.h"

#include <QStringList>
#include <memory>
#include <vector>

// Small helpers for report tests: templates in a few lines, data sets from literal rows.
namespace ReportTestData {

// A template with the given body, in DejaVu Sans 9 pt on A4 with 10 mm margins.
inline QString report(const QString& body, const QString& page = QStringLiteral("<page paper='A4'/>"))
{
    return QStringLiteral("<report title='Test' font-family='DejaVu Sans' font-size='9'>") + page + body
        + QStringLiteral("</report>");
}

// A one-line text object at the band's top left.
inline QString text(const QString& content, const QString& extra = {})
{
    return QStringLiteral("<text x='0' y='0' width='120' height='5' %1>%2</text>").arg(extra, content);
}

inline std::unique_ptr<MemoryDataSet> dataSet(const QStringList& fields, const QList<QList<ReportValue>>& rows)
{
    auto ds = std::make_unique<MemoryDataSet>(fields);
    for (const auto& row : rows)
        ds->addRow(row);
    return ds;
}

inline QStringList pageLines(const Report& r, int page)
{
    return r.pages().pages.at(static_cast<size_t>(page)).lines();
}

inline QStringList allLines(const Report& r)
{
    QStringList out;
    for (const ReportPage& p : r.pages().pages)
        out += p.lines();
    return out;
}

}
