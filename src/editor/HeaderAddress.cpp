#include "editor/HeaderAddress.h"

#include "data/Query.h"

#include <QStringList>

const QList<AddressColumn>& customerHeaderColumns()
{
    static const QList<AddressColumn> columns{
        {"NAME", "CLIENT"},        {"ADD1", "CLIENT2"},       {"ADD2", "CLIENT3"},
        {"TOWN", "CLIENT4"},       {"COUNTY", "CLIENT5"},     {"POSTCODE", "CLIENT6"},
        {"PHONE", "CLIENT_PHONE"}, {"FAX", "CLIENT_FAX"},     {"EMAIL", "CLIENT_EMAIL"},
        {"TITLE", "CLIENT_TITLE"}, {"FIRST_NAME", "CLIENT_FIRST_NAME"}, {"LAST_NAME", "CLIENT_LAST_NAME"}};
    return columns;
}

const QList<AddressColumn>& siteHeaderColumns()
{
    static const QList<AddressColumn> columns{
        {"NAME", "SITE"},  {"ADD1", "SITE2"},        {"ADD2", "SITE3"},         {"TOWN", "SITE4"},
        {"COUNTY", "SITE5"}, {"POSTCODE", "SITE6"}, {"PHONE", "SITE_PHONE"},   {"FAX", "SITE_FAX"},
        {"CONTACT", "SITE_CONTACT"}, {"EMAIL", "SITE_EMAIL"}};
    return columns;
}

QString joinedContactName(const QString& title, const QString& firstName, const QString& lastName)
{
    QStringList parts;
    for (const QString& part : {title, firstName, lastName})
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts.join(QLatin1Char(' '));
}

void updateHeaderColumns(Connection& db, const QString& estimate, const QVariantMap& values)
{
    QStringList assignments;
    for (const QString& column : values.keys())
        assignments << column + QStringLiteral(" = :") + column;
    Query update(db, QStringLiteral("Update Header Set ") + assignments.join(QStringLiteral(", "))
                         + QStringLiteral(" Where Estimate = :ESTIMATE_KEY"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        update.param(it.key()).setValue(it.value());
    update.param(QStringLiteral("ESTIMATE_KEY")).setAsString(estimate);
    update.execute();
}
