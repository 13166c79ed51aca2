/*
 * Holds the report attachment and its queries, fills the per-user work tables through stored
 * procedures, and gives each report the SQL it reads. reportKindOf groups state indices into
 * kinds. PrepareWorkTables runs the kind's procedures, each inside runWriteSequence. reportQueries
 * picks, for a state index, the main data set and the (query name, SQL) pairs. BuildReportQueries
 * loads that SQL into the matching queries and binds ESTIMATE, USERID and SECTIONNO. The cents
 * columns are built in SQL so that the totals printed are the sums of the figures printed. Work
 * rows are keyed by the session user's id, and the module disconnects when it is destroyed.
 */
#include "reporting/TDataModuleReport.h"

#include "data/PrintedFigures.h"
#include "data/StoredProc.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "platform/ErrorHandling.h"
#include "report/Report.h"

namespace {

// The header query is added to every report's set by reportQueries; frReport1BeginDoc also reads
// its CLIENT_TITLE and name columns to build the salutation.
const QString HeaderSql = QStringLiteral(
    "SELECT H.Client, H.Client2, H.Client3, H.Client4, H.Client5, H.Client6, H.CLIENT_CONTACT, "
    "H.Site, H.Site2, H.Site3, H.Site4, H.Site5, H.Site6, H.ESTIMATE, H.Estimator, H.Note, "
    "H.CLIENT_TITLE, H.CLIENT_FIRST_NAME, H.CLIENT_LAST_NAME, H.CLIENT_EMAIL, H.Letter_Text From Header H "
    "WHERE H.ESTIMATE = :ESTIMATE");

// Figures that a template adds up are handed over as printed, so that its totals are the sums of
// what it prints.
using PrintedFigures::sqlCents;

// Items whose supplier or manufacturer has gone stay on the list; the manufacturer's description
// is named apart from the part's. A line's totals as printed, so that the list's totals are the
// sums of its lines.
const QString MaterialSql = QStringLiteral(
    "SELECT M.ESTIMATE, M.USERID, M.SECTION_NO, M.SUPPLIER, M.MANUFACTURER, M.UN, M.CAT, M.MANDESC, "
    "M.DESCRIPTION, M.TOM, M.QTY, M.ACTUALTRADE, M.DISC, M.ACTUALCOST, %1 AS TOTALTRADE, %2 AS TOTALCOST, "
    "S.NAME, R.DESCRIPTION AS MAN_DESCRIPTION FROM MATERIAL M "
    "LEFT JOIN SUPPLIER S ON (M.SUPPLIER = S.ID) LEFT JOIN MAN R ON (M.MANUFACTURER = R.CODE) "
    "WHERE M.ESTIMATE = :ESTIMATE AND M.USERID = :USERID")
                                .arg(sqlCents(QStringLiteral("M.TOTALTRADE")), sqlCents(QStringLiteral("M.TOTALCOST")));
// %1 is the rates table, SOR or CSOR. The section condition and then the order are appended after
// the WHERE, in that order.
const QString RatesSql = QStringLiteral("SELECT DISTINCT * FROM %1 WHERE ESTIMATE = :ESTIMATE AND USERID = :USERID");
// This is appended only for a non-zero section; with 0, every section of the estimate is read.
const QString RatesSectionCondition = QStringLiteral(" AND SECTION_NO = :SECTIONNO");
const QString RatesOrder = QStringLiteral(" ORDER BY SECTION_NO, INDEXID");

const QString SectionRatesSql = QStringLiteral(
    "Select * From R_Section S WHERE S.ESTIMATE = :ESTIMATE AND S.USERID = :USERID Order by S.SectionNo");
const QString PSumsSql = QStringLiteral("SELECT * From PSUM WHERE ESTIMATE = :ESTIMATE Order by SectionNo");
// The customer documents add the non-dispersed sums up as printed: with the sections' amounts,
// whole cents, they make the price as the Markup tab shows it.
const QString PrintedSumsColumn = sqlCents(QStringLiteral("PSUMS"));
// Reads the SECTIONMARKUP row with SectionNo 0, its PSUMS given to the cent.
const QString EstimateTotalsSql = QStringLiteral(
    "Select ESTIMATE, %1 AS PSUMS, MCD, MCDCOST FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE And SectionNo = 0")
                                      .arg(PrintedSumsColumn);

// Figures printed side by side and the totals they make, in groups: each part to the cent, and
// after each group the total so far, the exact running sum to the cent (after the last group
// `total`). What the parts' cents fall short of or exceed that total goes to the last part up to
// there that is not 0, as the documents have it. So every total printed is its own figure to the
// cent and the sum of the parts printed before it, and all parts but the one that closes a group
// print as their own figures do.
QStringList printedParts(const QList<QStringList>& groups, const QString& total)
{
    // Example, taking sqlCents to the nearest cent: groups [[a,b],[c]] with a = 1.004 and b =
    // 2.004 print 1.00 and 2.00. The first running total is cents(3.008) = 3.01, so b (non-zero
    // and last) gets the remainder and prints 2.01. The next group's remainder is total − 3.01 −
    // cents(c), and it goes to c if c is non-zero; otherwise it falls back to b, then a.
    QStringList parts, printed;
    QString running, before = QStringLiteral("0");
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QStringList cents;
        for (const QString& part : groups.at(g)) {
            parts << part;
            running += (running.isEmpty() ? QString() : QStringLiteral(" + ")) + part;
            cents << sqlCents(part);
            printed << cents.last();
        }
        // The last group closes on the given total; every earlier group closes on its exact
        // running sum rounded to cents.
        const QString after = g + 1 == groups.size() ? total : sqlCents(running);
        // The remainder is the closing figure, less the previous closing figure, less this group's
        // parts in cents, so earlier groups' cents are not counted again.
        const QString remainder = QStringLiteral("(%1) - (%2) - (%3)").arg(after, before, cents.join(QStringLiteral(" + ")));
        for (qsizetype k = 0; k < parts.size(); ++k) {
            // A part takes the remainder only when it is non-zero and every later part so far is
            // 0, so exactly one part, or none when all are 0, takes it.
            QStringList last{parts.at(k) + QStringLiteral(" <> 0")};
            for (qsizetype later = k + 1; later < parts.size(); ++later)
                last << parts.at(later) + QStringLiteral(" = 0");
            printed[k] += QStringLiteral(" + IIF(%1, %2, 0)").arg(last.join(QStringLiteral(" AND ")), remainder);
        }
        // The next group's remainder is measured from this group's closing figure.
        before = after;
    }
    return printed;
}

// The Markup reports' figures of a row as printed: material, labour, commissioning and
// maintenance making the cost, the uplift making the sell, the dispersed costs and the additional
// percentage making the price less the non-dispersed sums, and those sums to the cent, as the
// documents print them. So the parts make the row's cost, sell and price as the Markup tab and
// the documents show them.
const QString MarkupOverviewSql = [] {
    // All ten MATDESCn and ten LnDESC header columns come alongside every section row.
    QString sql = QStringLiteral("SELECT S.*");
    for (int n = 1; n <= 10; ++n)
        sql += QStringLiteral(", H.MATDESC%1").arg(n);
    for (int n = 1; n <= 10; ++n)
        sql += QStringLiteral(", H.L%1DESC").arg(n);
    const auto columns = [](std::initializer_list<const char*> names) {
        QStringList parts;
        for (const char* name : names)
            parts << QStringLiteral("COALESCE(S.%1, 0)").arg(QLatin1String(name));
        return parts;
    };
    const QString sums = sqlCents(QStringLiteral("COALESCE(S.PSUMS, 0)"));
    // There are seven parts in three groups: cost (four columns), uplift, then PRELIM_TOTAL and
    // MCDCOST. The last group closes on gross sell in cents, less the non-dispersed sums in cents.
    const QStringList printed = printedParts(
        {columns({"TOTALMATCOST", "TOTALFITCOST", "TOTALCOMCOST", "TOTALMAINTCOST"}), columns({"TOTALUPLIFT"}),
         columns({"PRELIM_TOTAL", "MCDCOST"})},
        sqlCents(QStringLiteral("COALESCE(S.GROSSSELLTOTAL, 0)")) + QStringLiteral(" - ") + sums);
    // The seven names pair with printed in order, so PRELIM_TOTAL prints as PRINTED_DISPERSED and
    // MCDCOST as PRINTED_ADDITIONAL.
    const char* names[] = {"MATERIAL", "LABOUR", "COMMISSIONING", "MAINTENANCE", "UPLIFT", "DISPERSED", "ADDITIONAL"};
    for (qsizetype k = 0; k < printed.size(); ++k)
        sql += QStringLiteral(", %1 AS PRINTED_%2").arg(printed.at(k), QLatin1String(names[k]));
    return sql + QStringLiteral(", %1 AS PRINTED_SUMS From SECTIONMARKUP S Left Join Header H on (S.Estimate = H.Estimate) "
                                "Where S.Estimate = :ESTIMATE Order by S.SectionNo").arg(sums);
}();
const QString MarkupSummarySql = QStringLiteral(
    "Select ESTIMATE, SECTIONNO, SECTIONNAME, PSUMS, AVEMARKUP, TOTALMATCOST, TOTALMATUPLIFT, TOTALMATSELL, "
    "TOTALFITTIME, TOTALFITCOST, TOTALFITUPLIFT, TOTALFITSELL, TOTALUPLIFT, TOTALMATLABCOST, TOTALMATLABUPLIFT, "
    "TOTALMATLABSELL, GROSSMATLABSELL, MCDCOST, PRELIM_TOTAL FROM SECTIONMARKUP "
    "Where Estimate = :ESTIMATE Order by SectionNo");
// The Markup Summary's figures for the section cost totals, the money as printed: material and
// labour each to the cent and "Mat + Lab" their sum, on the sections' rows as on the estimate's.
const QString SectionCostTotalsSql = [] {
    // These five columns pass through unrounded; every money column below is given in cents.
    QStringList columns{QStringLiteral("ESTIMATE"), QStringLiteral("SECTIONNO"), QStringLiteral("SECTIONNAME"),
                        QStringLiteral("AVEMARKUP"), QStringLiteral("TOTALFITTIME")};
    for (const char* column : {"PSUMS", "TOTALMATCOST", "TOTALMATUPLIFT", "TOTALMATSELL", "TOTALFITCOST", "TOTALFITUPLIFT",
                               "TOTALFITSELL", "TOTALUPLIFT", "GROSSMATLABSELL", "MCDCOST", "PRELIM_TOTAL"})
        columns << sqlCents(QString::fromLatin1(column)) + QStringLiteral(" AS ") + QString::fromLatin1(column);
    // Each pair is summed after rounding, so TOTALMATLABCOST is cents(TOTALMATCOST) +
    // cents(TOTALFITCOST) and always equals the two printed figures added.
    for (const QString& kind : {QStringLiteral("COST"), QStringLiteral("UPLIFT"), QStringLiteral("SELL")})
        columns << QStringLiteral("%1 + %2 AS TOTALMATLAB%3")
                       .arg(sqlCents(QStringLiteral("TOTALMAT") + kind), sqlCents(QStringLiteral("TOTALFIT") + kind), kind);
    return QStringLiteral("Select ") + columns.join(QStringLiteral(", "))
           + QStringLiteral(" FROM SECTIONMARKUP Where Estimate = :ESTIMATE Order by SectionNo");
}();
// A section's non-dispersed sums, each to the cent, making the section's sums as printed: the last
// that is not 0 takes what their cents differ from those.
const QString MarkupPSumsSql = [] {
    // Example in one section: costs 0.333, 0.333 and 0.334 each print 0.33, summing to 0.99, while
    // the section's sum in cents is 1.00. The row with the highest ID among non-zero costs prints
    // 0.34.
    const QString cost = QStringLiteral("COALESCE(P.COST, 0)");
    const QString section = QStringLiteral(" OVER (PARTITION BY P.SECTIONNO)");
    return QStringLiteral("SELECT P.SectionNo, P.Description, P.Cost, %1 + IIF(P.ID = MAX(IIF(%2 <> 0, P.ID, NULL))%3, "
                          "%4 - SUM(%1)%3, 0) AS PRINTED_COST, S.SectionNo AS SECTION_NO, S.SECTIONNAME From PSUM P "
                          "Left Join SectionMarkup S on (S.Estimate = P.Estimate And S.SectionNo = P.SectionNo) "
                          "Where P.Estimate = :ESTIMATE Order by P.SectionNo, P.ID")
        .arg(sqlCents(cost), cost, section, sqlCents(QStringLiteral("SUM(%1)%2").arg(cost, section)));
}();
// Each item with its own sub-section and the copies of it in one copy of the section (an item
// without a sub-section row its own), section by section, a sub-section's lines together, in list
// order; a line's cost as printed, so that the totals are the sums of the lines.
const QString SectionCostDetailSql = QStringLiteral(
    "Select I.ESTIMATE, I.SECTIONNO, I.SUBSECTIONNO, I.INDEXID, I.CAT, I.DESCRIPTION, I.MANDESC, I.QTY, "
    "I.SUBSECTIONQTY, I.SECTIONQTY, I.ACTUALTRADE, I.DISC, I.ACTUALCOST, I.FIT, I.ITEM_TYPE, %1 AS TOTALCOST, "
    "I.TOTALFITTIME, I.TOTALEXTENDEDQTY, S.SECTIONNAME, S.SECTIONQTY AS SECTION_QTY, SS.NAME AS SUBSECTION_NAME, "
    "COALESCE(SS.QTY, I.SUBSECTIONQTY, 1) AS SUBSECTION_QTY From Item I "
    "Left Join SubSection SS on (I.SubSectionNo = SS.SubSectionNo) AND (I.SectionNo = SS.SectionNo) "
    "AND (I.Estimate = SS.Estimate) "
    "Left Join SectionMarkup S on (I.SectionNo = S.SectionNo) AND (I.Estimate = S.Estimate) "
    "WHERE I.ESTIMATE = :ESTIMATE Order by I.SectionNo, I.SubSectionNo, I.IndexID")
                                          .arg(sqlCents(QStringLiteral("I.TOTALCOST")));

// These two queries get their SQL in the constructor and are never rebuilt by BuildReportQueries.
const QString SubSectionSql = QStringLiteral(
    "SELECT S.ESTIMATE, S.SECTIONNO, S.SECTIONNAME, S.SECTIONQTY, SS.SUBSECTIONNO, SS.NAME, SS.QTY "
    "FROM SECTIONMARKUP S LEFT JOIN SUBSECTION SS ON (SS.ESTIMATE = S.ESTIMATE AND SS.SECTIONNO = S.SECTIONNO) "
    "WHERE S.ESTIMATE = ''");
const QString SubSectionRatesSql = QStringLiteral(
    "SELECT SS.*, S.SECTION_NAME, S.SECTIONQTY FROM R_SUBSECTION SS LEFT JOIN R_SECTION S "
    "ON (S.ESTIMATE = SS.ESTIMATE AND S.USERID = SS.USERID AND S.SECTIONNO = SS.SECTIONNO) WHERE SS.ESTIMATE = ''");
const QString QuoteSql = QStringLiteral("SELECT ID, LETTER_TEXT, TERMS_HEADER, TERMS, FOOTER FROM QUOTE");
const QString DefaultSql =
    QStringLiteral("SELECT Company, VatReg, VatRate, InvoiceNo, AutoInvoiceNo, Terms FROM DEFAULTS");
const QString DataSheetSql = QStringLiteral(
    "SELECT ESTIMATE, SECTIONNO, ID, DESCRIPTION, FILENAME, SELECTED FROM ATTACHMENT WHERE ESTIMATE = :ESTIMATE");
const QString DataSheetLookupSql =
    QStringLiteral("SELECT ID, DESCRIPTION, FILENAME, HYPERLINK FROM ATTACHMENT_LOOKUP ORDER BY Description");
// FIRST 1 stops the scan at the first item, since only existence matters to hasItems.
const QString HasItemsSql = QStringLiteral("SELECT FIRST 1 1 FROM ITEM WHERE ESTIMATE = :ESTIMATE");
// The net is the user's summed EXT_MAT_LAB_RATE over the estimate's R_SECTION rows, plus the
// section-0 printed sums. COALESCE makes either part 0 when it has no rows, and RDB$DATABASE
// yields exactly one row.
const QString InvoiceNetSql = QStringLiteral(
    "SELECT (SELECT COALESCE(SUM(EXT_MAT_LAB_RATE), 0) FROM R_SECTION WHERE ESTIMATE = :ESTIMATE AND USERID = :USERID) "
    "+ COALESCE((SELECT %1 FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = 0), 0) AS NET "
    "FROM RDB$DATABASE").arg(PrintedSumsColumn);
const QString ClientEmailSql = QStringLiteral("SELECT CLIENT_EMAIL FROM HEADER WHERE ESTIMATE = :ESTIMATE");
// The condition is on the user only, so every material work row of the user is cleared, whatever
// its estimate.
const QString ClearMaterialSql = QStringLiteral("DELETE FROM MATERIAL WHERE USERID = :USERID");

// These SOR columns display with three decimals, while QTY shows two to four.
const QString SorRateColumns[] = {"MAT_RATE",     "LAB_RATE",     "COM_RATE",     "MAINT_RATE",     "MAT_LAB_RATE",
                                  "EXT_MAT_RATE", "EXT_LAB_RATE", "EXT_COM_RATE", "EXT_MAINT_RATE", "EXT_MAT_LAB_RATE"};

// Example: state index 23 with grouping on gives " ORDER BY S.NAME, M.SUPPLIER, M.MANUFACTURER,
// M.CAT"; any other index without grouping sorts by M.CAT alone.
QString materialOrder(int stateIndex, bool groupByManufacturer)
{
    QStringList keys;
    if (stateIndex == 23 || stateIndex == 24)
        keys << QStringLiteral("S.NAME") << QStringLiteral("M.SUPPLIER");
    if (groupByManufacturer)
        keys << QStringLiteral("M.MANUFACTURER");
    keys << QStringLiteral("M.CAT");
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

}

// Indices outside these ranges, such as 25 or 150, are None, and reportQueries returns an empty
// set for them.
ReportKind reportKindOf(int stateIndex)
{
    if (stateIndex >= 21 && stateIndex <= 24)
        return ReportKind::Material;
    if (stateIndex >= 30 && stateIndex <= 36)
        return ReportKind::Management;
    if (stateIndex >= 111 && stateIndex <= 117)
        return ReportKind::UnitRates;
    if (stateIndex >= 121 && stateIndex <= 123)
        return ReportKind::GroupRates;
    if (stateIndex >= 131 && stateIndex <= 138)
        return ReportKind::SectionRates;
    if (stateIndex == 151)
        return ReportKind::Invoice;
    return ReportKind::None;
}

// Every query shares the one dbReport attachment. The eight rebuilt queries start without SQL, and
// the others get their fixed SQL here.
TDataModuleReport::TDataModuleReport(const ConnectionParams& params, const QString& userId, QObject* parent)
    : QObject(parent), qryHeader(dbReport), qryMaterial(dbReport), qrySOR(dbReport), qryCSOR(dbReport),
      qrySectionRates(dbReport), qrySectionTotals(dbReport), qryPSums(dbReport), qryItem(dbReport),
      qrySubSection(dbReport, SubSectionSql), qrySubSectionRates(dbReport, SubSectionRatesSql),
      qryQuote(dbReport, QuoteSql), qryDefault(dbReport, DefaultSql), qryDataSheet(dbReport, DataSheetSql),
      qryDataSheet_Lookup(dbReport, DataSheetLookupSql), m_userId(userId)
{
    setObjectName(QStringLiteral("DataModuleReport"));
    dbReport.setIsolation(Connection::Isolation::Snapshot);
    // Key fields identify a row by estimate, user and index or section number, matching how the
    // rates work rows are keyed.
    qrySOR.setKeyFields({QStringLiteral("ESTIMATE"), QStringLiteral("USERID"), QStringLiteral("INDEXID")});
    qrySectionRates.setKeyFields({QStringLiteral("ESTIMATE"), QStringLiteral("USERID"), QStringLiteral("SECTIONNO")});
    qrySOR.defineField(QStringLiteral("QTY")).setDisplayFormat(QStringLiteral("0.00##"));
    for (const QString& column : SorRateColumns)
        qrySOR.defineField(column).setDisplayFormat(QStringLiteral("0.000"));
    // Until BuildReportQueries replaces it, each rebuilt query holds SQL that opens with no rows.
    for (Query* q : {&qryHeader, &qryMaterial, &qrySOR, &qryCSOR, &qrySectionRates, &qrySectionTotals, &qryPSums,
                     &qryItem})
        q->setSql(QStringLiteral("SELECT 1 AS NOTHING FROM RDB$DATABASE WHERE 1 = 0"));
    // The connection is made only after every query is set up on dbReport.
    connectDataModule(dbReport, params);
}

TDataModuleReport::~TDataModuleReport()
{
    // Only work rows of this attachment are held; they go with it.
    runGuarded([this] {
        // Disconnecting inside runGuarded keeps an error at disconnect from leaving the
        // destructor.
        if (dbReport.connected())
            dbReport.disconnect();
    });
}

void TDataModuleReport::ReCalcEstimate()
{
    // Queued on the estimate's write lock like every other recalculation, and made again on a
    // conflict that still gets through, so a colleague's write never ends the tab entry.
    runWriteRetrying(dbReport, [this] {
        StoredProc proc(dbReport, QStringLiteral("RECALC_ESTIMATE"));
        proc.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
        proc.execute();
    });
}

void TDataModuleReport::OpenDataSheet()
{
    // The query is closed before the parameter is bound, so reopening it reads the current
    // EstimateNo.
    qryDataSheet.close();
    qryDataSheet.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    qryDataSheet.open();
}

QString TDataModuleReport::readCompanyName()
{
    qryDefault.close();
    // The SQL is set again before opening, so the query always reads the DEFAULTS columns whatever
    // was left in it.
    qryDefault.setSql(DefaultSql);
    qryDefault.open();
    // An empty DEFAULTS table gives an empty company name rather than an error.
    const QString company = qryDefault.isEmpty() ? QString() : qryDefault.field(QStringLiteral("COMPANY")).asString();
    qryDefault.close();
    return company;
}

bool TDataModuleReport::hasItems()
{
    Query q(dbReport, HasItemsSql);
    q.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    q.open();
    return !q.isEmpty();
}

void TDataModuleReport::ClearMaterial()
{
    runWriteSequence(dbReport, nullptr, [this] {
        Query q(dbReport, ClearMaterialSql);
        q.param(QStringLiteral("USERID")).setAsString(m_userId);
        q.execute();
    });
}

void TDataModuleReport::DeleteRates(const QString& table)
{
    runWriteSequence(dbReport, nullptr, [&] {
        StoredProc proc(dbReport, QStringLiteral("DELETE_RATES"));
        proc.param(QStringLiteral("USERID")).setAsString(m_userId);
        proc.param(QStringLiteral("TBL_NAME")).setAsString(table);
        proc.execute();
    });
}

void TDataModuleReport::ConsolidateMaterial(int section)
{
    // The user's old material rows are deleted in their own write sequence before the
    // consolidation writes the new ones.
    ClearMaterial();
    runWriteSequence(dbReport, nullptr, [&] {
        StoredProc proc(dbReport, QStringLiteral("CONSOLIDATE_MATERIAL"));
        proc.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
        proc.param(QStringLiteral("USERID")).setAsString(m_userId);
        proc.param(QStringLiteral("SECTIONNO")).setAsInteger(section);
        proc.execute();
    });
}

void TDataModuleReport::runRates(const QString& procedure)
{
    runWriteSequence(dbReport, nullptr, [&] {
        StoredProc proc(dbReport, procedure);
        proc.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
        proc.param(QStringLiteral("USERID")).setAsString(m_userId);
        proc.param(QStringLiteral("MIN_DESC")).setAsInteger(0);
        proc.execute();
    });
}

void TDataModuleReport::CalculateUnitRates()
{
    // The user's previous SOR rows are deleted before the calculation writes fresh ones; group
    // rates below do the same with CSOR.
    DeleteRates(QStringLiteral("SOR"));
    runRates(QStringLiteral("CALCULATE_UNIT_RATES"));
}

void TDataModuleReport::CalculateGroupRates()
{
    DeleteRates(QStringLiteral("CSOR"));
    runRates(QStringLiteral("CALCULATE_GROUP_RATES"));
}

QString TDataModuleReport::clientEmail()
{
    Query q(dbReport, ClientEmailSql);
    q.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    q.open();
    return q.isEmpty() ? QString() : q.field(QStringLiteral("CLIENT_EMAIL")).asString();
}

Money TDataModuleReport::invoiceNetAmount()
{
    Query q(dbReport, InvoiceNetSql);
    q.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    q.param(QStringLiteral("USERID")).setAsString(m_userId);
    q.open();
    return q.field(QStringLiteral("NET")).asMoney();
}

int TDataModuleReport::takeInvoiceNumber()
{
    // Executing the procedure takes the next number, and the value is read from its INVOICENO
    // output.
    StoredProc proc(dbReport, QStringLiteral("INC_INVOICE_NO"));
    proc.execute();
    return static_cast<int>(proc.field(QStringLiteral("INVOICENO")).asInteger());
}

void TDataModuleReport::PrepareWorkTables(ReportKind kind, int section)
{
    // Material fills the material work rows for the section. Unit, section-rate and invoice
    // reports all need unit rates. Management and None write nothing.
    switch (kind) {
    case ReportKind::Material: ConsolidateMaterial(section); break;
    case ReportKind::UnitRates:
    case ReportKind::SectionRates:
    case ReportKind::Invoice: CalculateUnitRates(); break;
    case ReportKind::GroupRates: CalculateGroupRates(); break;
    case ReportKind::Management:
    case ReportKind::None: break;
    }
}

ReportQuerySet TDataModuleReport::reportQueries(int stateIndex, int section, bool groupByManufacturer)
{
    ReportQuerySet set;
    const ReportKind kind = reportKindOf(stateIndex);
    // An empty set has no queries and an empty main data set name.
    if (kind == ReportKind::None)
        return set;
    // The header query comes first in every set that is not None.
    set.queries << std::pair{QStringLiteral("qryHeader"), HeaderSql};
    const QString sectionCondition = section != 0 ? RatesSectionCondition : QString();
    switch (kind) {
    case ReportKind::Material:
        set.mainDataSet = QStringLiteral("frdsMaterial");
        // Example: section 3 on index 23 appends " AND M.SECTION_NO = :SECTIONNO" and the supplier
        // order, and gives the page header "Section: 3".
        set.queries << std::pair{QStringLiteral("qryMaterial"),
                                 MaterialSql + (section != 0 ? QStringLiteral(" AND M.SECTION_NO = :SECTIONNO") : QString())
                                     + materialOrder(stateIndex, groupByManufacturer)};
        if (section != 0)
            set.pageHeaderText = QStringLiteral("Section: ") + QString::number(section);
        break;
    case ReportKind::UnitRates:
        set.mainDataSet = QStringLiteral("frdsSOR");
        set.queries << std::pair{QStringLiteral("qrySOR"), RatesSql.arg(QStringLiteral("SOR")) + sectionCondition + RatesOrder};
        break;
    case ReportKind::GroupRates:
        set.mainDataSet = QStringLiteral("frdsCSOR");
        set.queries << std::pair{QStringLiteral("qryCSOR"),
                                 RatesSql.arg(QStringLiteral("CSOR")) + sectionCondition + RatesOrder};
        break;
    case ReportKind::SectionRates:
    case ReportKind::Invoice:
        set.mainDataSet = QStringLiteral("frdsSectionRates");
        // Section-rate and invoice reports read three queries: the section rates, the
        // non-dispersed sums and the SectionNo 0 totals.
        set.queries << std::pair{QStringLiteral("qrySectionRates"), SectionRatesSql}
                    << std::pair{QStringLiteral("qryPSums"), PSumsSql}
                    << std::pair{QStringLiteral("qrySectionTotals"), EstimateTotalsSql};
        break;
    case ReportKind::Management:
        // 30 and 32 use the overview SQL, 31 the summary and 33 the cents totals; 34 and 36 leave
        // the main data set empty and get only the header.
        if (stateIndex == 30 || stateIndex == 32) {
            set.mainDataSet = QStringLiteral("frdsSectionTotals");
            set.queries << std::pair{QStringLiteral("qrySectionTotals"), MarkupOverviewSql};
        } else if (stateIndex == 31 || stateIndex == 33) {
            set.mainDataSet = QStringLiteral("frdsSectionTotals");
            set.queries << std::pair{QStringLiteral("qrySectionTotals"), stateIndex == 31 ? MarkupSummarySql : SectionCostTotalsSql};
        } else if (stateIndex == 35) {
            set.mainDataSet = QStringLiteral("frdsItem");
            set.queries << std::pair{QStringLiteral("qryItem"), SectionCostDetailSql};
        }
        // Only index 32 adds the per-section sums, with each sum's printed cents.
        if (stateIndex == 32)
            set.queries << std::pair{QStringLiteral("qryPSums"), MarkupPSumsSql};
        break;
    case ReportKind::None: break;
    }
    return set;
}

ReportQuerySet TDataModuleReport::BuildReportQueries(int stateIndex, int section, bool groupByManufacturer)
{
    const ReportQuerySet set = reportQueries(stateIndex, section, groupByManufacturer);
    for (const auto& [name, sql] : set.queries) {
        // Each name in the set must have a data set named "frds" plus the same suffix, or
        // queryNamed finds no query.
        Query* q = queryNamed(name);
        q->close();
        q->unprepare();
        q->setSql(sql);
        // Only the parameters the SQL contains are bound: PSumsSql binds ESTIMATE alone, while a
        // rates query with a section binds all three.
        if (q->hasParam(QStringLiteral("ESTIMATE")))
            q->param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
        if (q->hasParam(QStringLiteral("USERID")))
            q->param(QStringLiteral("USERID")).setAsString(m_userId);
        if (q->hasParam(QStringLiteral("SECTIONNO")))
            q->param(QStringLiteral("SECTIONNO")).setAsInteger(section);
    }
    return set;
}

QList<std::pair<QString, QueryDataSet*>> TDataModuleReport::dataSets()
{
    // registerDataSets and queryNamed both walk this list, so a new data set added here becomes
    // both visible to the report and reachable by query name.
    return {{QStringLiteral("frdsHeader"), &frdsHeader},
            {QStringLiteral("frdsMaterial"), &frdsMaterial},
            {QStringLiteral("frdsSOR"), &frdsSOR},
            {QStringLiteral("frdsCSOR"), &frdsCSOR},
            {QStringLiteral("frdsSectionRates"), &frdsSectionRates},
            {QStringLiteral("frdsSectionTotals"), &frdsSectionTotals},
            {QStringLiteral("frdsPSums"), &frdsPSums},
            {QStringLiteral("frdsItem"), &frdsItem},
            {QStringLiteral("frdsSubSection"), &frdsSubSection},
            {QStringLiteral("frdsSubSectionRates"), &frdsSubSectionRates},
            {QStringLiteral("frdsQuote"), &frdsQuote}};
}

void TDataModuleReport::registerDataSets(Report& report)
{
    for (const auto& [name, dataSet] : dataSets())
        report.setDataSet(name, dataSet);
}

Query* TDataModuleReport::queryNamed(const QString& name)
{
    for (const auto& [dataSetName, dataSet] : dataSets()) {
        // Example: "frdsSectionRates".mid(4) is "SectionRates", which matches the query name
        // "qrySectionRates".
        if (QStringLiteral("qry") + dataSetName.mid(4) == name)
            return &dataSet->query();
    }
    return nullptr;
}
