#pragma once
#include "data/Money.h"
#include "data/Query.h"

// A part's cost, which the parts searches show beside its trade price: the price less the part's
// default discount, price x (100 - PDISC) / 100, rounded once as every stored figure. CARTONCOST is
// the cost of the carton price NET2, SPLITCARTONCOST of the split-pack price NET1.
//
// The database keeps the costs: its PART_COST (db/update/010-part-costs.sql) figures them on every
// write of a part, so no path writes them itself. The program figures them here only to show a
// part it has just written without reading it back; tests/db/test_part_cost.cpp holds the two
// definitions to the same figures.
inline Money partCost(Money price, Money discount)
{
    return Money::mulDiv(price, Money(100) - discount, Money(100));
}

// Puts the costs that the database will store into the part row being written, so that the lists
// show them at once: empty where the price is empty. The cost fields may be read-only to the user.
inline void showPartCosts(Query& part)
{
    const Money discount = part.field(QStringLiteral("PDISC")).asMoney();
    for (const auto& [cost, price] : {std::pair{"CARTONCOST", "NET2"}, std::pair{"SPLITCARTONCOST", "NET1"}}) {
        Field& c = part.field(QString::fromLatin1(cost));
        const Field& p = part.field(QString::fromLatin1(price));
        const bool readOnly = c.readOnly();
        c.setReadOnly(false);
        c.setValue(p.isNull() ? QVariant() : QVariant::fromValue(partCost(p.asMoney(), discount)));
        c.setReadOnly(readOnly);
    }
}
