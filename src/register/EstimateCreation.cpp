/*
 * Creates a new estimate in the database. CreateEstimate reads the Defaults table inside one
 * transaction. It then inserts the Header row, built from the user's fields plus the default
 * material and labour type names, and the section-0 SectionMarkup row, built from the default
 * rates and uplifts. Every value is bound through named parameters. The client contact is cut to
 * its column's length, which is read from the database's own catalogue in the same transaction.
 */
#include "register/EstimateCreation.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/RunInTransaction.h"
#include "shared/DefaultLetterText.h"

#include <QDateTime>
#include <QTime>

namespace {

// Each parameter name matches its column, which lets insertHeader build the numbered names from a
// stem and a counter.
const QString HeaderInsertSql = QStringLiteral(
    "Insert Into Header (ESTIMATE, ESTIMATOR, DATESTART, DATEREQUIRED, CLIENT, CLIENT2, CLIENT3, CLIENT4, CLIENT5, "
    "CLIENT6, SITE, SITE2, SITE3, SITE4, SITE5, SITE6, MATDESC1, MATDESC2, MATDESC3, MATDESC4, MATDESC5, MATDESC6, "
    "MATDESC7, MATDESC8, MATDESC9, MATDESC10, L1DESC, L2DESC, L3DESC, L4DESC, L5DESC, L6DESC, L7DESC, L8DESC, "
    "L9DESC, L10DESC, NETTRADE, SPLITCARTON, NOTE, LASTOPENED, ENQUIRY_ID, CLIENT_CONTACT, CLIENT_TITLE, "
    "CLIENT_FIRST_NAME, CLIENT_LAST_NAME, LETTER_TEXT) Values (:ESTIMATE, :ESTIMATOR, :DATESTART, :DATEREQUIRED, "
    ":CLIENT, :CLIENT2, :CLIENT3, :CLIENT4, :CLIENT5, :CLIENT6, :SITE, :SITE2, :SITE3, :SITE4, :SITE5, :SITE6, "
    ":MATDESC1, :MATDESC2, :MATDESC3, :MATDESC4, :MATDESC5, :MATDESC6, :MATDESC7, :MATDESC8, :MATDESC9, "
    ":MATDESC10, :L1DESC, :L2DESC, :L3DESC, :L4DESC, :L5DESC, :L6DESC, :L7DESC, :L8DESC, :L9DESC, :L10DESC, "
    ":NETTRADE, :SPLITCARTON, :NOTE, :LASTOPENED, :ENQUIRY_ID, :CLIENT_CONTACT, :CLIENT_TITLE, :CLIENT_FIRST_NAME, "
    ":CLIENT_LAST_NAME, :LETTER_TEXT) ");

// The loop in insertEstimateWideRow binds L1RATE to L10RATE by name, matching these placeholders.
const QString SectionMarkupInsertSql = QStringLiteral(
    "Insert Into SectionMarkup (ESTIMATE, SECTIONNO, SECTIONNAME, MCD, COMRATE, TOTALCOMMARKUP, MAINTRATE, "
    "TOTALMAINTMARKUP, MATMARKUP1, MATMARKUP2, MATMARKUP3, MATMARKUP4, MATMARKUP5, MATMARKUP6, MATMARKUP7, "
    "MATMARKUP8, MATMARKUP9, MATMARKUP10, L1RATE, L2RATE, L3RATE, L4RATE, L5RATE, L6RATE, L7RATE, L8RATE, L9RATE, "
    "L10Rate, L1MARKUP, L2MARKUP, L3MARKUP, L4MARKUP, L5MARKUP, L6MARKUP, L7MARKUP, L8MARKUP, L9MARKUP, L10MARKUP) "
    "Values (:ESTIMATE, :SECTIONNO, :SECTIONNAME, :MCD, :COMRATE, :TOTALCOMMARKUP, :MAINTRATE, :TOTALMAINTMARKUP, "
    ":MATMARKUP1, :MATMARKUP2, :MATMARKUP3, :MATMARKUP4, :MATMARKUP5, :MATMARKUP6, :MATMARKUP7, :MATMARKUP8, "
    ":MATMARKUP9, :MATMARKUP10, :L1RATE, :L2RATE, :L3RATE, :L4RATE, :L5RATE, :L6RATE, :L7RATE, :L8RATE, :L9RATE, "
    ":L10RATE, :L1MARKUP, :L2MARKUP, :L3MARKUP, :L4MARKUP, :L5MARKUP, :L6MARKUP, :L7MARKUP, :L8MARKUP, :L9MARKUP, "
    ":L10MARKUP)");

const QString DefaultsSql = QStringLiteral("select * from Defaults");
// Reads the declared character length from the catalogue. Table and column names are compared
// exactly, so they must be given as the catalogue holds them, here in capitals.
const QString ColumnLengthSql = QStringLiteral(
    "Select F.RDB$CHARACTER_LENGTH From RDB$RELATION_FIELDS R "
    "Join RDB$FIELDS F On F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
    "Where R.RDB$RELATION_NAME = :TABLE_NAME And R.RDB$FIELD_NAME = :COLUMN_NAME");

const QString AllSections = QStringLiteral(" ALL SECTIONS");

// Characters the column takes, as the database defines it.
int columnLength(Connection& db, const QString& table, const QString& column)
{
    Query q(db, ColumnLengthSql);
    q.param(QStringLiteral("TABLE_NAME")).setAsString(table);
    q.param(QStringLiteral("COLUMN_NAME")).setAsString(column);
    q.open();
    // An empty result (no such column) and a null length are both reported as a missing text
    // column.
    if (q.isEmpty() || q.field(0).isNull())
        throw DbError(QStringLiteral("The database has no text column %1.%2.").arg(table, column));
    return static_cast<int>(q.field(0).asInteger());
}

QVariant timestampOf(const QDate& date)
{
    // An invalid date is bound as NULL, and a valid one as a timestamp at midnight.
    return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
}

void insertHeader(Connection& db, const NewEstimateHeader& h, const Query& defaults, const QVariant& letterText)
{
    Query q(db, HeaderInsertSql);
    const auto set = [&q](const QString& name, const QVariant& value) { q.param(name).setValue(value); };
    set(QStringLiteral("ESTIMATE"), h.estimate);
    set(QStringLiteral("ESTIMATOR"), h.estimator);
    set(QStringLiteral("DATESTART"), timestampOf(h.dateStart));
    set(QStringLiteral("DATEREQUIRED"), timestampOf(h.dateRequired));
    // i = 0 binds CLIENT and SITE with no suffix, and i = 1 to 5 bind CLIENT2 to CLIENT6; for
    // example, i = 3 binds CLIENT4 to client[3].
    for (int i = 0; i < 6; ++i) {
        const QString suffix = i == 0 ? QString() : QString::number(i + 1);
        set(QStringLiteral("CLIENT") + suffix, h.client[i]);
        set(QStringLiteral("SITE") + suffix, h.site[i]);
    }
    // The ten material and labour descriptions are copied from the Defaults columns MATTYPE1 to
    // MATTYPE10 and LABTYPE1 to LABTYPE10.
    for (int i = 1; i <= 10; ++i) {
        set(QStringLiteral("MATDESC%1").arg(i), defaults.field(QStringLiteral("MATTYPE%1").arg(i)).value());
        set(QStringLiteral("L%1DESC").arg(i), defaults.field(QStringLiteral("LABTYPE%1").arg(i)).value());
    }
    set(QStringLiteral("NETTRADE"), h.trade ? QStringLiteral("T") : QStringLiteral("N"));
    set(QStringLiteral("SPLITCARTON"), QStringLiteral("C"));
    set(QStringLiteral("NOTE"), h.note);
    set(QStringLiteral("LASTOPENED"), QDateTime::currentDateTime());
    set(QStringLiteral("ENQUIRY_ID"), QVariant());
    // The contact is joined from three boxes; a long join is cut rather than refused.
    set(QStringLiteral("CLIENT_CONTACT"),
        h.clientContact().left(columnLength(db, QStringLiteral("HEADER"), QStringLiteral("CLIENT_CONTACT"))));
    set(QStringLiteral("CLIENT_TITLE"), h.clientTitle);
    set(QStringLiteral("CLIENT_FIRST_NAME"), h.clientFirstName);
    set(QStringLiteral("CLIENT_LAST_NAME"), h.clientLastName);
    set(QStringLiteral("LETTER_TEXT"), letterText);
    // Example of the contact cut above: with a 30-character column, a 35-character contact keeps
    // its first 30 characters.
    q.execute();
}

void insertEstimateWideRow(Connection& db, const QString& estimate, const Query& defaults)
{
    Query q(db, SectionMarkupInsertSql);
    const auto set = [&](const QString& name, const QString& defaultsColumn) {
        q.param(name).setValue(defaults.field(defaultsColumn).value());
    };
    // These three come from the estimate; every other parameter comes from the Defaults column
    // named beside it, some under another name (COMUPLIFT feeds TOTALCOMMARKUP).
    q.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    q.param(QStringLiteral("SECTIONNO")).setAsInteger(0);
    q.param(QStringLiteral("SECTIONNAME")).setAsString(AllSections);
    set(QStringLiteral("MCD"), QStringLiteral("MCD"));
    set(QStringLiteral("COMRATE"), QStringLiteral("COMRATE"));
    set(QStringLiteral("TOTALCOMMARKUP"), QStringLiteral("COMUPLIFT"));
    set(QStringLiteral("MAINTRATE"), QStringLiteral("MAINTRATE"));
    set(QStringLiteral("TOTALMAINTMARKUP"), QStringLiteral("MAINTUPLIFT"));
    for (int i = 1; i <= 10; ++i) {
        set(QStringLiteral("MATMARKUP%1").arg(i), QStringLiteral("MATUPLIFT%1").arg(i));
        set(QStringLiteral("L%1RATE").arg(i), QStringLiteral("LABOURRATE%1").arg(i));
        set(QStringLiteral("L%1MARKUP").arg(i), QStringLiteral("LABUPLIFT%1").arg(i));
    }
    q.execute();
}

} // namespace

QString NewEstimateHeader::clientContact() const
{
    // Empty parts still leave their blanks; for example, "Mr", "", "Smith" gives "Mr  Smith" with
    // two blanks.
    return clientTitle + QLatin1Char(' ') + clientFirstName + QLatin1Char(' ') + clientLastName;
}

void CreateEstimate(Connection& db, const NewEstimateHeader& header)
{
    // Defaults, the letter text and the column length are all read on db inside the same
    // transaction as the two inserts.
    runInTransaction(db, [&] {
        Query defaults(db, DefaultsSql);
        defaults.open();
        // This is checked before any insert, so a missing Defaults row fails with a plain message
        // rather than writing NULL type names and rates.
        if (defaults.isEmpty())
            throw DbError(QStringLiteral("The program defaults are missing, so no estimate can be created."));
        // DefaultLetterText gets the same connection, so its read also falls inside the
        // transaction, and it runs before the header insert that uses its result.
        insertHeader(db, header, defaults, DefaultLetterText(db));
        insertEstimateWideRow(db, header.estimate, defaults);
    });
}
