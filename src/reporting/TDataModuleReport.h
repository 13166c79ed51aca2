#pragma once
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "report/QueryDataSet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <utility>

class Report;

// What a report-tree node prepares, chosen by the node's state index.
enum class ReportKind {
    None,       // a group node: nothing is prepared
    Material,   // 21..24: the consolidated material list
    Management, // 30..36: the section figures as they stand
    UnitRates,  // 111..117
    GroupRates, // 121..123
    SectionRates, // 131..138: section rates, the quotation
    Invoice     // 151: section rates and the invoice dialog
};
ReportKind reportKindOf(int stateIndex);

// The SQL of one preparation: each rewritten query by name with its text, the report's main data
// set, and the page header text. Values are never part of the text: the texts name :ESTIMATE,
// :USERID and :SECTIONNO, which the data module binds.
struct ReportQuerySet {
    QList<std::pair<QString, QString>> queries;
    QString mainDataSet;
    QString pageHeaderText;
};

// The data of an estimate window's reports: its own attachment (snapshot isolation), the work
// tables that attachment fills through the report procedures, and the queries that templates read
// as the frds... data sets. The work tables' rows belong to this attachment alone.
class TDataModuleReport : public QObject {
    Q_OBJECT
public:
    // Connects with params unless already connected; a failure is shown once and leaves the
    // module without a connection. userId is the session user written into the work rows.
    TDataModuleReport(const ConnectionParams& params, const QString& userId, QObject* parent = nullptr);
    // Closes and unprepares every query and disconnects.
    ~TDataModuleReport() override;

    QString EstimateNo;
    const QString& userId() const { return m_userId; }

    // RECALC_ESTIMATE on dbReport, committed; rolled back and raised again on an error.
    void ReCalcEstimate();
    // The estimate's attachments into qryDataSheet.
    void OpenDataSheet();
    // DEFAULTS.COMPANY, read through qryDefault (closed again).
    QString readCompanyName();
    // Whether the estimate has a line at all.
    bool hasItems();

    // Work tables: each runs in a transaction (started unless active) that is committed, or
    // rolled back with the error raised again.
    void ClearMaterial();
    void DeleteRates(const QString& table);   // "SOR" or "CSOR"
    void ConsolidateMaterial(int section);     // 0: every section
    void CalculateUnitRates();
    void CalculateGroupRates();
    // The client's e-mail address of the estimate (HEADER.CLIENT_EMAIL).
    QString clientEmail();
    // The invoice's net amount: the section rates prepared last plus the estimate's non-dispersed
    // sums. In the open transaction.
    Money invoiceNetAmount();
    // INC_INVOICE_NO: the number consumed (committed on its own, whatever the caller does).
    int takeInvoiceNumber();

    // The procedures a node's kind needs before its queries (none for management and groups).
    void PrepareWorkTables(ReportKind kind, int section);

    // The SQL a node's report reads (state index, section limit 0 = all, material grouped by
    // manufacturer).
    static ReportQuerySet reportQueries(int stateIndex, int section, bool groupByManufacturer);
    // Rewrites the queries for the node and binds the estimate, the user and the section. Answers
    // the set, whose main data set is empty when the kind sets none.
    ReportQuerySet BuildReportQueries(int stateIndex, int section, bool groupByManufacturer);

    // Every frds... data set by name, for the report to bind.
    void registerDataSets(Report& report);
    Query* queryNamed(const QString& name);

    Connection dbReport;
    Query qryHeader, qryMaterial, qrySOR, qryCSOR, qrySectionRates, qrySectionTotals, qryPSums, qryItem,
        qrySubSection, qrySubSectionRates, qryQuote, qryDefault, qryDataSheet, qryDataSheet_Lookup;
    QueryDataSet frdsHeader{qryHeader}, frdsMaterial{qryMaterial}, frdsSOR{qrySOR}, frdsCSOR{qryCSOR},
        frdsSectionRates{qrySectionRates}, frdsSectionTotals{qrySectionTotals}, frdsPSums{qryPSums},
        frdsItem{qryItem}, frdsSubSection{qrySubSection}, frdsSubSectionRates{qrySubSectionRates},
        frdsQuote{qryQuote};

private:
    void runRates(const QString& procedure);
    QList<std::pair<QString, QueryDataSet*>> dataSets();

    QString m_userId;
};
