#include "masterdata/GlobalUpdateStatements.h"

#include "data/SqlValue.h"

#include <QStringList>
#include <algorithm>

namespace GlobalUpdateStatements {

namespace {

// SET lines and their values, joined with commas only between the lines that are kept.
class Assignments {
public:
    void set(const QString& column, const QString& param, const QVariant& value)
    {
        m_lines << QStringLiteral("%1 = :%2").arg(column, param);
        m_params.insert(param.toUpper(), value);
    }
    void setExpression(const QString& line) { m_lines << line; }
    void bind(const QString& param, const QVariant& value) { m_params.insert(param.toUpper(), value); }
    bool empty() const { return m_lines.isEmpty(); }

    GlobalUpdateStatement statement(const QString& table, const QStringList& where) const
    {
        QStringList text{QStringLiteral("UPDATE %1").arg(table), QStringLiteral("SET ") + m_lines.join(QStringLiteral(",\n    "))};
        text << where;
        return {text.join(QLatin1Char('\n')), m_params};
    }

private:
    QStringList m_lines;
    QVariantMap m_params;
};

QVariant money(Money m) { return QVariant::fromValue(m); }

// The discount and supplier columns that PART, MAN and MANSUB share, under each table's names.
void setSuppliersAndDiscounts(Assignments& a, const TGlobalUpdateParams& p, const QString& prefSupColumn,
                              const QString& supColumn)
{
    if (p.PDisc)
        a.set(QStringLiteral("PDisc"), QStringLiteral("PDisc"), money(*p.PDisc));
    for (int i = 0; i < TGlobalUpdateParams::SupplierCount; ++i) {
        if (p.Disc[i]) {
            const QString name = QStringLiteral("Disc%1").arg(i + 1);
            a.set(name, name, money(*p.Disc[i]));
        }
    }
    if (p.PrefSup >= 1)
        a.set(prefSupColumn, prefSupColumn, p.PrefSup);
    for (int i = 0; i < TGlobalUpdateParams::SupplierCount; ++i) {
        if (p.Sup[i] >= 1) {
            const QString name = supColumn.arg(i + 1);
            a.set(name, name, p.Sup[i]);
        }
    }
}

void setFavorite(Assignments& a, const TGlobalUpdateParams& p)
{
    if (p.Favorite)
        a.set(QStringLiteral("Favorite"), QStringLiteral("Favorite"), *p.Favorite);
}

bool validType(int type) { return type >= 0 && type <= TGlobalUpdateParams::TypeCount; }

}

QString refusal(const TGlobalUpdateParams& p)
{
    if (!p.ManCode)
        return QStringLiteral("No Range Selection Entered!");
    if (p.PriceChange < Money())
        return QStringLiteral("The % price change cannot be negative: a global update only raises prices.\r"
                              "Enter 0 to leave the prices as they are.");
    const auto negative = [](const std::optional<Money>& d) { return d && *d < Money(); };
    if (negative(p.PDisc) || std::any_of(p.Disc.begin(), p.Disc.end(), negative))
        return QStringLiteral("A discount cannot be negative.\rEmpty its box to leave that discount as it is.");
    if (!validType(p.MatType) || !validType(p.LabType))
        return QStringLiteral("Material and labour types run from 1 to 10.");
    return {};
}

GlobalUpdateStatement part(const TGlobalUpdateParams& p, const QString& user, const QDateTime& now)
{
    Assignments a;
    if (p.MatType >= 1)
        a.set(QStringLiteral("MatType"), QStringLiteral("MatType"), p.MatType);
    if (p.LabType >= 1)
        a.set(QStringLiteral("LabType"), QStringLiteral("LabType"), p.LabType);
    if (!p.Fix.isEmpty())
        a.set(QStringLiteral("Fix"), QStringLiteral("Fix"), p.Fix);
    if (p.Fit1 > Money())
        a.set(QStringLiteral("Fit1"), QStringLiteral("Fit1"), money(p.Fit1));
    if (p.PriceChange > Money()) {
        // One half-even rounding of the exact raise, as every price in the database is figured.
        a.setExpression(QStringLiteral("Net1 = Net1 + MONEY_PERCENT(Net1, :PriceChange)"));
        a.setExpression(QStringLiteral("Net2 = Net2 + MONEY_PERCENT(Net2, :PriceChange)"));
        a.bind(QStringLiteral("PriceChange"), money(p.PriceChange));
    }
    setSuppliersAndDiscounts(a, p, QStringLiteral("PrefSup"), QStringLiteral("Sup%1"));
    a.set(QStringLiteral("ChangedDate"), QStringLiteral("ChangedDate"), now);
    a.set(QStringLiteral("ChangedBy"), QStringLiteral("ChangedBy"), leftCharacters(user, ChangedByLength));
    setFavorite(a, p);

    QStringList where;
    const auto condition = [&](const QString& line, const QString& param, const QVariant& value) {
        where << (where.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + line;
        a.bind(param, value);
    };
    if (p.ManCode)
        condition(QStringLiteral("Manufacturer = :Manufacturer"), QStringLiteral("Manufacturer"), *p.ManCode);
    if (p.ManSubCode)
        condition(QStringLiteral("Range = :Range"), QStringLiteral("Range"), *p.ManSubCode);
    if (!p.Catalogue.isEmpty())
        condition(QStringLiteral("Catalogue Starting With :Catalogue"), QStringLiteral("Catalogue"), p.Catalogue);
    if (!p.DiscountBand.isEmpty())
        condition(QStringLiteral("DiscountBand = :DiscountBand"), QStringLiteral("DiscountBand"), p.DiscountBand);
    return a.statement(QStringLiteral("Part"), where);
}

namespace {

std::optional<GlobalUpdateStatement> manufacturerStatement(const TGlobalUpdateParams& p, const QString& table,
                                                           bool range)
{
    Assignments a;
    setSuppliersAndDiscounts(a, p, QStringLiteral("SupDefaultID"), QStringLiteral("Sup%1ID"));
    setFavorite(a, p);
    if (a.empty() || !p.ManCode)
        return std::nullopt;
    QStringList where{QStringLiteral("WHERE Code = :Code")};
    a.bind(QStringLiteral("Code"), *p.ManCode);
    if (range && p.ManSubCode) {
        where << QStringLiteral("AND SubCode = :SubCode");
        a.bind(QStringLiteral("SubCode"), *p.ManSubCode);
    }
    return a.statement(table, where);
}

}

std::optional<GlobalUpdateStatement> manufacturer(const TGlobalUpdateParams& p)
{
    return manufacturerStatement(p, QStringLiteral("Man"), false);
}

std::optional<GlobalUpdateStatement> manufacturerRange(const TGlobalUpdateParams& p)
{
    return manufacturerStatement(p, QStringLiteral("ManSub"), true);
}

}
