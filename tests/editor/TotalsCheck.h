#pragma once
#include "PricingFixture.h"

#include "data/Money.h"
#include "data/Query.h"

#include <QMap>
#include <QStringList>

// What the costing-list tests share: money from text, a statement run once, a write the database
// refuses, a text line, and the check that every stored total of an estimate equals what a full recalculation
// computes.
namespace TotalsCheck {

inline Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text));
}

inline void exec(Connection& c, const QString& sql)
{
    Query q(c, sql);
    q.execute();
}

// A named database exception with its message, committed.
inline void createException(Connection& c, const QString& name, const QString& message)
{
    exec(c, "CREATE EXCEPTION " + name + " '" + message + "'");
    c.commit();
}

// A trigger `on` a table's event ("FOR ITEM BEFORE UPDATE") that carries out `action` (raising an
// exception, dividing by zero) when `condition` holds: a failure injected exactly where a test
// wants one. Committed.
inline void refuseWhen(Connection& c, const QString& trigger, const QString& on, const QString& condition,
                       const QString& action)
{
    exec(c, "CREATE TRIGGER " + trigger + " " + on + " AS BEGIN IF (" + condition + ") THEN " + action + "; END");
    c.commit();
}

// The entries a recalculation changes (empty when the running totals are exact); rolled back.
inline QStringList driftFromRecalculation(Connection& c, const QString& estimate)
{
    Pricing::Estimate e(c, estimate);
    const Pricing::Snapshot written = e.snapshot();
    e.recalc();
    const QStringList diff = Pricing::differences(e.snapshot(), written);
    c.rollback();
    return diff;
}

// A text line of section 1 (quantity 2).
inline Pricing::Item noteLine()
{
    Pricing::Item item;
    item.sectionQty = 2;
    item.text = true;
    return item;
}

// Every stored column of every line of an estimate, by "line COLUMN", lines numbered in list order;
// the line totals (TOTAL...) are left to the recalculation check.
using Rows = QMap<QString, QString>;

inline Rows itemRows(Connection& c, const QString& estimate)
{
    Query q(c, QStringLiteral("Select * From Item Where Estimate = :E Order By SectionNo, IndexID"));
    q.param(QStringLiteral("E")).setAsString(estimate);
    q.open();
    Rows rows;
    for (int line = 0; !q.eof(); q.next(), ++line)
        for (const QString& name : q.fieldNames())
            if (!name.startsWith(QLatin1String("TOTAL")))
                rows.insert(QString::number(line) + QLatin1Char(' ') + name, q.field(name).asString());
    c.rollback();
    return rows;
}

}
