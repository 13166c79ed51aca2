#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class Query;

// What the user asked the parts catalogue for. A null manufacturer or range code sets no
// condition; the word lists are comma-separated (quoted split), every word of allWords and at
// least one of anyWords must occur in the description, in any letter case.
struct PartSearchCriteria {
    QVariant manufacturer;
    QVariant range;
    QString catalogue;
    bool catalogueContains = false;
    QString allWords;
    QString anyWords;
};

// The parts search statement, one piece per line, with every typed value as a parameter: nothing
// the user types becomes SQL text. Letter case is compared by the database on both sides, so that
// its own rules apply to letters the program would case differently.
struct PartSearchSql {
    QStringList lines;
    QList<std::pair<QString, QVariant>> values;
    // Whether any condition was written; without one the caller searches nothing.
    bool hasCondition = false;

    static PartSearchSql build(const PartSearchCriteria& criteria);
    // Closes the query, sets the statement with `orderBy` appended (when given) and the parameters,
    // prepares and opens it.
    void open(Query& query, const QString& orderBy = QString()) const;
};

// Gives a parts query's figures the display format of their kind, so that every list of parts shows
// prices, discounts and times as the costing list does: trade prices and costs with three decimals,
// discounts as percentages, fitting, commissioning and maintenance times with three or four.
void setPartFigureFormats(Query& parts);

// The same for the lines of an assembly (ASSDETAIL with the part's description): quantities and times.
void setAssemblyLineFormats(Query& lines);
