#include "shared/DefaultLetterText.h"

#include "data/Query.h"

namespace {

const QString LetterTextSql = QStringLiteral("Select First 1 Q.Letter_Text From Quote Q Order By Q.ID");

} // namespace

QVariant DefaultLetterText(Connection& db)
{
    Query q(db, LetterTextSql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}
