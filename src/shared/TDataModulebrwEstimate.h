#pragma once
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "report/QueryDataSet.h"

#include <QDate>
#include <QObject>
#include <QString>

// The order chosen for the estimate list and the analysis report ("Profit" orders the list by
// number and the report by average mark-up).
enum class EstimateOrder { Date, Estimator, Status, Client, Profit, Estimate };

// What the user is looking for. Empty texts are no criterion.
struct EstimateCriteria {
    QString estimate;    // the number starts with it
    QString estimator;   // the estimator starts with it, letter case counting
    QString client;      // the client starts with it, in any letter case
    QString site;        // likewise the site
    QString status;      // the whole status, in any letter case
    QDate startedFrom;   // started on this day or later
    QDate startedTo;     // started on this day (at any time) or earlier
};

// The won and lost figures of the analysis report. The profit is the won estimates' profits as the
// report prints each (material and labour uplift each to the cent, then added), added up; the
// averages round half to even to four places and are 0 when nothing was won.
struct AnalysisFigures {
    qint64 won = 0;
    qint64 lost = 0;
    Money profit;
    Money sumAveMarkup;

    qint64 total() const { return won + lost; }
    Money totalProfit() const { return profit; }
    Money aveProfit() const;
    Money aveMarkup() const;
};

// The estimate register's data: the header list of the open and delete windows, the command query
// of the new and delete dialogs, the analysis report's rows and the job states. Each window creates
// its own instance, and with it its own connection.
class TDataModulebrwEstimate : public QObject {
    Q_OBJECT
public:
    // Connects with params unless already connected; a failure is shown once and leaves the module
    // without a connection (connected() is false).
    explicit TDataModulebrwEstimate(const ConnectionParams& params, QObject* parent = nullptr);
    // Closes and unprepares every query and disconnects.
    ~TDataModulebrwEstimate() override;

    bool connected() const { return dbEstimate.connected(); }
    // Whether connected; when not, tells the user that the register's windows cannot be used
    // (after the database's own error, shown when the connection failed).
    bool connectedOrReported() const;
    static constexpr const char* UnableToConnectMessage =
        "Unable to Connect to Database.\rSee your Administrator to Set up connection.";

    // Every header in database order, positioned on the last row.
    void openAllEstimates();
    // The headers matching the criteria, in the chosen order.
    void searchEstimates(const EstimateCriteria& criteria, EstimateOrder order);
    // The analysis report's rows (header and estimate-wide totals) into qryEstimate.
    void openAnalysisRows(const EstimateCriteria& criteria, EstimateOrder order);
    // The won and lost counts and the won estimates' profit sums; the status criterion is ignored.
    AnalysisFigures analysisFigures(const EstimateCriteria& criteria);

    // The start-date condition of the header searches, and its parameters: whole days, so that an
    // estimate started at any time of the last day counts.
    static constexpr const char* StartedBetweenCondition =
        "DateStart >= :DATESTARTFROM AND DateStart < :DATESTARTTO ";
    static void bindStartedBetween(Query& q, const QDate& from, const QDate& to);

    // The SQL the searches run (for the windows that show or reuse it).
    static QString searchSql(const EstimateCriteria& criteria, EstimateOrder order);
    static QString analysisSql(const EstimateCriteria& criteria, EstimateOrder order);

    Connection dbEstimate;
    Query qrybrwEstimate;   // HEADER rows, key ESTIMATE; the windows replace the SQL
    Query qryEstimate;      // analysis rows; the command query of the new and delete dialogs
    Query qryAddhoc;        // won and lost figures
    Query qryStatus;        // "Select * From Job_Status"
    QueryDataSet frDBDataSet1{qryEstimate};   // what the analysis template reads

private:
    void defineHeaderFields();
};
