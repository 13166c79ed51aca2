/*
 * Turns one set of estimate criteria into the SQL of the header search, the analysis report and
 * its won and lost figures, and runs them on this module's connection. conditions() picks one
 * condition text per filled criterion, in the header list's bare spelling or the H.-prefixed
 * spelling of the queries that join HEADER H with SECTIONMARKUP S. bindCriteria then sets only the
 * parameters the new SQL names, so the same criteria fit every query. Each run closes its query,
 * replaces the SQL, binds, prepares and opens; qryAddhoc serves the won and then the lost figures
 * in turn.
 */
#include "shared/TDataModulebrwEstimate.h"

#include "data/PrintedFigures.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

#include <QLocale>
#include <QDateTime>
#include <QTime>

namespace {

// One criterion spelled twice, since the header list reads HEADER alone and the analysis queries
// alias it as H.
struct Condition {
    const char* name;       // the parameter
    const char* search;     // condition of the estimate list (HEADER)
    const char* analysis;   // condition of the analysis queries (HEADER H)
};

const Condition estimateCondition{"ESTIMATE", "ESTIMATE Starting With :ESTIMATE ", "H.ESTIMATE Starting With :ESTIMATE "};
const Condition estimatorCondition{"ESTIMATOR", "ESTIMATOR Starting With :ESTIMATOR ", "H.ESTIMATOR Starting With :ESTIMATOR "};
// Both sides are put in capitals by the database, so that they follow one rule: a word whose
// capitals the program would spell longer ("straße") still finds itself.
const Condition clientCondition{"CLIENT", "UPPER(Client) Starting With UPPER(:CLIENT) ",
                                "UPPER(H.Client) Starting With UPPER(:CLIENT) "};
const Condition siteCondition{"SITE", "UPPER(Site) Starting With UPPER(:SITE) ", "UPPER(H.Site) Starting With UPPER(:SITE) "};
const Condition statusCondition{"STATUS", "UPPER(Status) = UPPER(:STATUS) ", "UPPER(H.Status) = UPPER(:STATUS) "};
// The analysis spelling of StartedBetweenCondition; it takes the same parameters, bound by
// bindStartedBetween.
const char* const dateAnalysis = "H.DateStart >= :DATESTARTFROM AND H.DateStart < :DATESTARTTO ";

// Search picks the bare spelling; Analysis and WonLost pick the H. spelling, and WonLost also
// leaves out the status.
enum class Use { Search, Analysis, WonLost };

// The conditions the criteria ask for, each without its joining AND.
QStringList conditions(const EstimateCriteria& c, Use use)
{
    const bool search = use == Use::Search;
    QStringList out;
    const auto add = [&](const QString& value, const Condition& condition) {
        if (!value.isEmpty())
            out << QString::fromLatin1(search ? condition.search : condition.analysis);
    };
    add(c.estimate, estimateCondition);
    add(c.estimator, estimatorCondition);
    add(c.client, clientCondition);
    add(c.site, siteCondition);
    // The won and lost queries fix the status themselves through :S, so the user's status would
    // only narrow them to nothing.
    if (use != Use::WonLost)
        add(c.status, statusCondition);
    // The date condition needs both days; with only one valid date the start date is not limited
    // at all.
    if (c.startedFrom.isValid() && c.startedTo.isValid())
        out << QString::fromLatin1(search ? TDataModulebrwEstimate::StartedBetweenCondition : dateAnalysis);
    return out;
}

void bindCriteria(Query& q, const EstimateCriteria& c)
{
    // Binding only parameters the SQL names lets one call serve every query, whose text carries
    // only the conditions that were filled.
    const auto set = [&q](const char* name, const QVariant& value) {
        if (q.hasParam(QString::fromLatin1(name)))
            q.param(QString::fromLatin1(name)).setValue(value);
    };
    set(estimateCondition.name, c.estimate);
    set(estimatorCondition.name, c.estimator);
    set(clientCondition.name, c.client);
    set(siteCondition.name, c.site);
    set(statusCondition.name, c.status);
    // DATESTARTFROM stands for the pair, since both come with the one date condition.
    if (q.hasParam(QStringLiteral("DATESTARTFROM")))
        TDataModulebrwEstimate::bindStartedBetween(q, c.startedFrom, c.startedTo);
}

QString searchOrder(EstimateOrder order)
{
    // HEADER has no profit column, so Profit orders the list by estimate number, as Estimate does.
    switch (order) {
    case EstimateOrder::Date: return QStringLiteral("Order by DATESTART");
    case EstimateOrder::Estimator: return QStringLiteral("Order by ESTIMATOR");
    case EstimateOrder::Status: return QStringLiteral("Order by STATUS");
    case EstimateOrder::Client: return QStringLiteral("Order by CLIENT");
    case EstimateOrder::Profit:
    case EstimateOrder::Estimate: break;
    }
    return QStringLiteral("Order by ESTIMATE");
}

QString analysisOrder(EstimateOrder order)
{
    switch (order) {
    case EstimateOrder::Date: return QStringLiteral("Order by H.DATESTART");
    case EstimateOrder::Estimator: return QStringLiteral("Order by H.ESTIMATOR");
    case EstimateOrder::Status: return QStringLiteral("Order by H.STATUS");
    case EstimateOrder::Client: return QStringLiteral("Order by H.CLIENT");
    // In the report Profit orders by the estimate-wide average mark-up.
    case EstimateOrder::Profit: return QStringLiteral("Order by S.AVEMARKUP");
    case EstimateOrder::Estimate: break;
    }
    return QStringLiteral("Order by H.ESTIMATE");
}

// Each condition on a line of its own, after "AND ".
QString andLines(const QStringList& conditions)
{
    // Each condition gets a leading AND because the analysis and figure SQL already end in a
    // WHERE; an empty list adds nothing.
    QString out;
    for (const QString& c : conditions)
        out += QStringLiteral("AND ") + c + QLatin1Char('\n');
    return out;
}

// The analysis report prints an estimate's cost and profit as the Section Cost Totals print its
// "Mat + Lab": material and labour each to the cent, then added; and its sell to the cent. Its
// totals, and the won estimates' profit, add up those printed figures.
QString printedMatLab(const char* kind)
{
    // With "COST" this gives TOTALMATCOST and TOTALFITCOST, each rounded to cents, added; with
    // "UPLIFT" the same for the uplift columns.
    return PrintedFigures::sqlCents(QStringLiteral("S.TOTALMAT%1").arg(QLatin1String(kind))) + QStringLiteral(" + ")
           + PrintedFigures::sqlCents(QStringLiteral("S.TOTALFIT%1").arg(QLatin1String(kind)));
}

// Counts the won headers and sums their printed profit and average mark-up, taken from the
// estimate-wide SECTIONMARKUP row (SECTIONNO 0). Because the WHERE tests S, a header without that
// row is not counted. The status comes through :S, and the criteria lines are appended after it.
const QString wonSql = QStringLiteral(
    "Select Count(H.Status), \n"
    "Sum(%1) As Profit, \n"
    "Sum(S.AveMarkup) As AveMarkup \n"
    "FROM HEADER H LEFT JOIN SECTIONMARKUP S ON (H.ESTIMATE = S.ESTIMATE) WHERE S.SECTIONNO = 0 "
    "AND UPPER(H.Status) = UPPER(:S) \n").arg(printedMatLab("UPLIFT"));
// The lost figure needs only the count, so HEADER is read without the join.
const char* const lostSql = "Select Count(H.Status) From Header H Where UPPER(H.Status) = UPPER(:S)\n";

Money sumOrZero(const Query& q, const char* name)
{
    const Field& f = q.field(QString::fromLatin1(name));
    // A SUM over no rows is null in SQL, so an estimate list with nothing won gives zero here.
    return f.isNull() ? Money() : f.asMoney();
}

// The count of a figures query (first column), 0 when null.
qint64 countOf(Query& q, const EstimateCriteria& criteria, const char* status)
{
    // The criteria and the status are bound before prepare; the query is left open so that the
    // caller can read the sums from the same row.
    bindCriteria(q, criteria);
    q.param(QStringLiteral("S")).setAsString(QString::fromLatin1(status));
    q.prepare();
    q.open();
    return q.field(0).isNull() ? 0 : q.field(0).asInteger();
}

} // namespace

Money AnalysisFigures::aveProfit() const
{
    // No won estimate gives 0 instead of a division by zero; a profit of 100 over 3 won gives
    // 33.3333 under the header's four-place rounding.
    return won < 1 ? Money() : profit / Money::fromInt(won);
}

Money AnalysisFigures::aveMarkup() const
{
    return won < 1 ? Money() : sumAveMarkup / Money::fromInt(won);
}

// Each query is built on dbEstimate and gets its SQL, keys and field definitions before
// connectDataModule is called.
TDataModulebrwEstimate::TDataModulebrwEstimate(const ConnectionParams& params, QObject* parent)
    : QObject(parent), dbEstimate(), qrybrwEstimate(dbEstimate, QStringLiteral("Select * from Header")),
      qryEstimate(dbEstimate), qryAddhoc(dbEstimate), qryStatus(dbEstimate, QStringLiteral("Select * From Job_Status"))
{
    setObjectName(QStringLiteral("DataModulebrwEstimate"));
    qrybrwEstimate.setKeyFields({QStringLiteral("HEADER.ESTIMATE")});
    qryStatus.setKeyFields({QStringLiteral("JOB_STATUS.DESCRIPTION")});
    qryStatus.defineField(QStringLiteral("DESCRIPTION")).setRequired(true);
    defineHeaderFields();
    connectDataModule(dbEstimate, params);
}

void TDataModulebrwEstimate::bindStartedBetween(Query& q, const QDate& from, const QDate& to)
{
    // Whole days: days 1 to 3 bind the start of day 1 and the start of day 4, and the condition's
    // "<" then admits anything started on day 3 up to midnight.
    q.param(QStringLiteral("DATESTARTFROM")).setValue(QDateTime(from, QTime(0, 0)));
    q.param(QStringLiteral("DATESTARTTO")).setValue(QDateTime(to.addDays(1), QTime(0, 0)));
}

bool TDataModulebrwEstimate::connectedOrReported() const
{
    // The message is shown on every call made while unconnected, and the state is read again for
    // the result.
    if (!connected())
        Dialogs::error(QString::fromUtf8(UnableToConnectMessage));
    return connected();
}

TDataModulebrwEstimate::~TDataModulebrwEstimate()
{
    // Nothing here holds changes of its own; closing cannot lose anything.
    runGuarded([this] {
        if (dbEstimate.connected())
            dbEstimate.disconnect();
    });
}

void TDataModulebrwEstimate::defineHeaderFields()
{
    // Both start and required dates follow the user's locale's short date format, in the list and
    // in the analysis query.
    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    const std::pair<const char*, const char*> labels[] = {
        {"ESTIMATE", "Estimate"}, {"ESTIMATOR", "Estimator"}, {"DATESTART", "Started"}, {"DATEREQUIRED", "Required"},
        {"CLIENT", "Client"},     {"SITE", "Site"},           {"NOTE", "Note"},
    };
    for (const auto& [name, label] : labels)
        qrybrwEstimate.defineField(QString::fromLatin1(name)).setDisplayLabel(QString::fromLatin1(label));
    for (const char* name : {"DATESTART", "DATEREQUIRED"}) {
        qrybrwEstimate.defineField(QString::fromLatin1(name)).setDisplayFormat(shortDate);
        qryEstimate.defineField(QString::fromLatin1(name)).setDisplayFormat(shortDate);
    }
    qrybrwEstimate.defineField(QStringLiteral("BUDGETCOST")).setDisplayFormat(QStringLiteral("#0.000"));
}

QString TDataModulebrwEstimate::searchSql(const EstimateCriteria& criteria, EstimateOrder order)
{
    const QStringList where = conditions(criteria, Use::Search);
    // Conditions are joined by AND on lines of their own. Client "ab" with order Client gives
    // "Select * from Header Where UPPER(Client) Starting With UPPER(:CLIENT) Order by CLIENT"; no
    // criteria gives every header.
    QString sql = QStringLiteral("Select * from Header ");
    if (!where.isEmpty())
        sql += QStringLiteral("Where \n") + where.join(QStringLiteral("\nAND \n")) + QLatin1Char('\n');
    return sql + searchOrder(order);
}

// The PRINTED_ columns are the figures as the report prints them: cost and profit from
// printedMatLab, sell rounded to cents.
QString TDataModulebrwEstimate::analysisSql(const EstimateCriteria& criteria, EstimateOrder order)
{
    // The start date alone is selected, so that "Date" groups the estimates of one day together.
    return QStringLiteral("SELECT H.ESTIMATE, H.ESTIMATOR, CAST(H.DATESTART AS DATE) AS DATESTART, H.DATEREQUIRED, "
                          "H.CLIENT, H.SITE, H.STATUS, S.TOTALFITUPLIFT, S.TOTALMATUPLIFT, S.TOTALMATLABCOST, "
                          "S.GROSSMATLABSELL, S.AVEMARKUP, %1 AS PRINTED_COST, %2 AS PRINTED_SELL, %3 AS PRINTED_PROFIT "
                          "FROM HEADER H LEFT JOIN SECTIONMARKUP S ON (H.ESTIMATE = S.ESTIMATE) WHERE S.SECTIONNO = 0 \n")
               .arg(printedMatLab("COST"), PrintedFigures::sqlCents(QStringLiteral("S.GROSSMATLABSELL")), printedMatLab("UPLIFT"))
        + andLines(conditions(criteria, Use::Analysis)) + analysisOrder(order);
}

void TDataModulebrwEstimate::openAllEstimates()
{
    qrybrwEstimate.close();
    // setSql replaces whatever search the list held before.
    qrybrwEstimate.setSql(QStringLiteral("Select H.* from Header H"));
    qrybrwEstimate.prepare();
    qrybrwEstimate.open();
    qrybrwEstimate.last();
}

void TDataModulebrwEstimate::searchEstimates(const EstimateCriteria& criteria, EstimateOrder order)
{
    // The query is closed before its SQL is replaced, and the criteria are bound before prepare so
    // that only the new text's parameters are set.
    qrybrwEstimate.close();
    qrybrwEstimate.setSql(searchSql(criteria, order));
    bindCriteria(qrybrwEstimate, criteria);
    qrybrwEstimate.prepare();
    qrybrwEstimate.open();
}

void TDataModulebrwEstimate::openAnalysisRows(const EstimateCriteria& criteria, EstimateOrder order)
{
    qryEstimate.close();
    // Besides being closed, qryEstimate is unprepared before its SQL changes.
    qryEstimate.unprepare();
    qryEstimate.setSql(analysisSql(criteria, order));
    bindCriteria(qryEstimate, criteria);
    qryEstimate.prepare();
    qryEstimate.open();
}

AnalysisFigures TDataModulebrwEstimate::analysisFigures(const EstimateCriteria& criteria)
{
    // The won and lost figures take every criterion but the status.
    const QString lines = andLines(conditions(criteria, Use::WonLost));
    AnalysisFigures figures;

    // Each figure query is closed and unprepared before the next SQL is set.
    qryAddhoc.close();
    qryAddhoc.unprepare();
    qryAddhoc.setSql(wonSql + lines);
    figures.won = countOf(qryAddhoc, criteria, "Won");
    // The sums come from the row that countOf left open, and are read before the query is closed.
    figures.profit = sumOrZero(qryAddhoc, "PROFIT");
    figures.sumAveMarkup = sumOrZero(qryAddhoc, "AVEMARKUP");
    qryAddhoc.close();

    qryAddhoc.unprepare();
    qryAddhoc.setSql(QString::fromLatin1(lostSql) + lines);
    figures.lost = countOf(qryAddhoc, criteria, "Lost");
    qryAddhoc.close();
    return figures;
}
