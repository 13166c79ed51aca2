#include "shared/PartSearchSql.h"

#include "data/DisplayFormat.h"
#include "data/Query.h"
#include "platform/TextUtils.h"

namespace {

// Every word of a comma-separated list that is not empty, with its place in the list; a list of
// separators only gives none.
QList<std::pair<int, QString>> wordsOf(const QString& text)
{
    QList<std::pair<int, QString>> words;
    const QStringList split = SplitQuotedList(text, u',');
    for (int i = 0; i < split.size(); ++i)
        if (!split.at(i).isEmpty())
            words.append({i, split.at(i)});
    return words;
}

// The wildcards are joined on by the statement, so that the parameter is the word alone: a word as
// long as the description is still looked for, and one longer finds nothing.
QString descriptionCondition(const QString& param)
{
    return QStringLiteral("UPPER(P.DESCRIPTION) Like '%' || UPPER(:%1) || '%' ").arg(param);
}

} // namespace

PartSearchSql PartSearchSql::build(const PartSearchCriteria& c)
{
    PartSearchSql s;
    s.lines << QStringLiteral("SELECT P.* FROM PART P Where ");
    const auto addCondition = [&s](const QString& condition, const QString& param, const QVariant& value) {
        if (s.hasCondition)
            s.lines << QStringLiteral("AND ");
        s.lines << condition;
        s.values.append({param, value});
        s.hasCondition = true;
    };
    if (!c.manufacturer.isNull())
        addCondition(QStringLiteral("P.MANUFACTURER = :MANUFACTURER "), QStringLiteral("MANUFACTURER"), c.manufacturer);
    if (!c.range.isNull())
        addCondition(QStringLiteral("P.RANGE = :RANGE "), QStringLiteral("RANGE"), c.range);
    if (!c.catalogue.isEmpty()) {
        if (c.catalogueContains)
            addCondition(QStringLiteral("P.Catalogue Like '%' || :CATALOGUE || '%' "), QStringLiteral("CATALOGUE"),
                         c.catalogue);
        else
            addCondition(QStringLiteral("P.Catalogue Starting With :CATALOGUE "), QStringLiteral("CATALOGUE"),
                         c.catalogue);
    }
    for (const auto& [n, word] : wordsOf(c.allWords)) {
        const QString param = QStringLiteral("DESCRIPTION%1").arg(n);
        addCondition(descriptionCondition(param), param, word);
    }
    // At least one of these words: one parenthesised group, its parameters named apart from the
    // all-words ones.
    const auto anyOf = wordsOf(c.anyWords);
    if (anyOf.isEmpty())
        return s;
    s.lines << (s.hasCondition ? QStringLiteral("AND (") : QStringLiteral("("));
    bool first = true;
    for (const auto& [n, word] : anyOf) {
        if (!first)
            s.lines << QStringLiteral("OR ");
        const QString param = QStringLiteral("ANYDESCRIPTION%1").arg(n);
        s.lines << descriptionCondition(param);
        s.values.append({param, word});
        first = false;
    }
    s.lines << QStringLiteral(") ");
    s.hasCondition = true;
    return s;
}

void PartSearchSql::open(Query& query, const QString& orderBy) const
{
    QStringList statement = lines;
    if (!orderBy.isEmpty())
        statement << orderBy;
    query.close();
    query.unprepare();
    query.setSql(statement.join(u'\n'));
    for (const auto& [name, value] : values)
        query.param(name).setValue(value);
    query.prepare();
    query.open();
}

void setPartFigureFormats(Query& parts)
{
    for (const char* price : {"NET1", "NET2", "CARTONCOST", "SPLITCARTONCOST", "AGREED_PRICE"})
        parts.defineField(QString::fromLatin1(price)).setDisplayFormat(PriceFormat);
    parts.defineField(QStringLiteral("PDISC")).setDisplayFormat(PercentageFormat);
    for (int n = 1; n <= 10; ++n)
        parts.defineField(QStringLiteral("DISC%1").arg(n)).setDisplayFormat(PercentageFormat);
    for (const char* time : {"FIT1", "FIT2", "FIT3", "COMTIME", "MAINTTIME"})
        parts.defineField(QString::fromLatin1(time)).setDisplayFormat(TimeFormat);
}

void setAssemblyLineFormats(Query& lines)
{
    lines.defineField(QStringLiteral("QTY")).setDisplayFormat(QuantityFormat);
    for (const char* time : {"FIT", "COM", "MAINT"})
        lines.defineField(QString::fromLatin1(time)).setDisplayFormat(TimeFormat);
}
