#pragma once
#include "masterdata/TGlobalUpdateParams.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// One statement of the global parts update: its SQL text and the values of its parameters. Nothing
// typed by the user ever becomes part of the text; every value is bound.
struct GlobalUpdateStatement {
    QString sql;
    QVariantMap params;   // by parameter name, upper case
};

namespace GlobalUpdateStatements {

// Why the record cannot be run (a message for the user), or empty when it can: a manufacturer is
// required, and negative discounts, negative price changes and types outside 1 to 10 are refused.
QString refusal(const TGlobalUpdateParams& p);

// The statements, built from the record alone: only the columns it sets and the conditions it
// chooses. PART always records who changed the parts and when (the user cut to CHANGEDBY's 10
// characters); MAN and MANSUB are empty when the record sets none of their columns.
GlobalUpdateStatement part(const TGlobalUpdateParams& p, const QString& user, const QDateTime& now);
std::optional<GlobalUpdateStatement> manufacturer(const TGlobalUpdateParams& p);
std::optional<GlobalUpdateStatement> manufacturerRange(const TGlobalUpdateParams& p);

// The part of CHANGEDBY that a user name fills.
constexpr int ChangedByLength = 10;

}
