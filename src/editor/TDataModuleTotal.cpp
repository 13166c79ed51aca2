/*
 * Builds the queries, update statements and stored-procedure handles for one estimate's totals on
 * a connection of their own, and hooks the dispersed (PRELIM) and non-dispersed (PSUM) cost lists
 * so every post normalises the row and then re-reads the list. The Markup list's SELECT and its
 * field formats both come from one column table, markupColumns, and its G.P. fields are filled
 * from grossProfitFields whenever the list computes its calculated fields. Changes go through
 * stored procedures that bind EstimateNo and, where a section is involved, its number looked up by
 * identity inside the write. Cost rows go through WriteCostRow, which builds a compare-to-read
 * update or delete from the OLD_ values, takes the estimate lock, writes the row and reruns the
 * spread in one write. EstimateNo must be set before any open or write, since every parameter
 * reads it.
 */
#include "editor/TDataModuleTotal.h"

#include "data/DisplayFormat.h"
#include "data/SqlValue.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

#include <utility>

namespace {

// Format used for the mark-up percentages and the G.P. fields, and as the edit format of the cost
// columns, so a cost is typed with two places.
const QString TwoPlaces = QStringLiteral("0.00");

// The columns of qryMarkup with the formats the Markup tab shows; an empty format shows the value
// as stored.
QList<std::pair<QString, QString>> markupColumns()
{
    // The order of this list is the SELECT's column order, because markupSql walks the same list.
    QList<std::pair<QString, QString>> columns = {
        {"ESTIMATE", ""}, {"SECTIONNO", ""}, {"SECTIONID", ""}, {"SECTIONNAME", ""}, {"SECTIONQTY", ""},
        {"COMRATE", ""},  {"MAINTRATE", ""},
    };
    // Ten material groups of four columns each; for example, n = 3 yields MATCOST3, MATUPLIFT3,
    // MATSELL3 and MATMARKUP3.
    for (int n = 1; n <= 10; ++n) {
        const QString m = QString::number(n);
        columns.append({{"MATCOST" + m, MoneyFormat}, {"MATUPLIFT" + m, MoneyFormat},
                        {"MATSELL" + m, MoneyFormat}, {"MATMARKUP" + m, TwoPlaces}});
    }
    // Ten labour groups of six columns each, prefixed L1 to L10; for example, n = 10 yields
    // L10COST through L10FIT, with the fit time shown in hours.
    for (int n = 1; n <= 10; ++n) {
        const QString l = QStringLiteral("L%1").arg(n);
        columns.append({{l + "COST", MoneyFormat}, {l + "UPLIFT", MoneyFormat}, {l + "SELL", MoneyFormat},
                        {l + "MARKUP", MoneyFormat}, {l + "RATE", MoneyFormat}, {l + "FIT", HoursFormat}});
    }
    columns.append({{"PRELIM_TOTAL", MoneyFormat}, {"PSUMS", MoneyFormat}, {"MCDCOST", MoneyFormat},
                    {"AVEMARKUP", TwoPlaces}, {"MCD", "0.0000"}});
    for (const char* name :
         {"TOTALMATTRADE", "TOTALMATCOST", "TOTALMATSELL", "TOTALMATUPLIFT", "TOTALFITCOST", "TOTALFITUPLIFT",
          "TOTALFITSELL", "TOTALCOMCOST", "TOTALCOMUPLIFT", "TOTALCOMMARKUP", "TOTALCOMSELL", "TOTALMAINTCOST",
          "TOTALMAINTUPLIFT", "TOTALMAINTMARKUP", "TOTALMAINTSELL", "TOTALUPLIFT", "TOTALSELL", "TOTALMATLABCOST",
          "TOTALMATLABUPLIFT", "TOTALMATLABSELL", "GROSSMATLABSELL", "GROSSMATLABCOMSELL", "GROSSSELLTOTAL",
          "TOTALCOST", "BUDGETCOST"})
        columns.append({QString::fromLatin1(name), MoneyFormat});
    columns.append({{"TOTALFITTIME", HoursFormat}, {"TOTALCOMTIME", HoursFormat}, {"TOTALMAINTTIME", HoursFormat}});
    // In all, 7 + 40 + 60 + 5 + 25 + 3 = 140 columns.
    return columns;
}

// Every column is qualified with the SM alias, and rows come back in section-number order;
// :ESTIMATE is the only parameter, and reopen binds it.
QString markupSql()
{
    QStringList select;
    for (const auto& column : markupColumns())
        select << "SM." + column.first;
    return "SELECT " + select.join(", ") + " FROM SECTIONMARKUP SM WHERE SM.ESTIMATE = :ESTIMATE ORDER BY SM.SECTIONNO";
}

// The Markup tab's procedures.
constexpr const char* Rate = "RATE";
constexpr const char* Markup = "MARKUP";
constexpr const char* Uplift = "UPLIFT";
// Parameter names that the procedures take for the labour or material type; setSetting binds a
// type only when it is given such a name.
constexpr const char* LabType = "LAB_TYPE";
constexpr const char* MatType = "MAT_TYPE";

// Prefix of the values a row held when read; the SQL parameters carry the same names, as in
// :OLD_ID.
const QString Old = QStringLiteral("OLD_");
const QString SectionId = QStringLiteral("SECTIONID");
const QString SectionNo = QStringLiteral("SECTIONNO");

// What a write of a cost row holds to the values read (OLD_ followed by the column's name): the
// columns given, except the amount of a cost read as a percentage, which the spread works out, not
// the user. Such a row stays the same cost as long as its percentage is the one read, so the
// percentage stands for its amount.
QStringList comparedAsRead(QStringList columns, const QVariantMap& values)
{
    // Example: for a row read with PERCENTAGE 5 whose written columns are {DESCRIPTION, COST}, the
    // list becomes {DESCRIPTION, PERCENTAGE}, so a cost that CALC_PRELIM has recomputed since the
    // read does not refuse the write. A NULL or zero percentage leaves the list as given.
    const QVariant percentage = values.value(Old + QStringLiteral("PERCENTAGE"));
    if (!percentage.isNull() && !variantToMoney(percentage, QStringLiteral("PERCENTAGE")).isZero()) {
        columns.removeAll(QStringLiteral("COST"));
        // PERCENTAGE is added only once, so an edit that also changed the percentage does not
        // compare it twice.
        if (!columns.contains(QStringLiteral("PERCENTAGE")))
            columns << QStringLiteral("PERCENTAGE");
    }
    return columns;
}

// A column of the cost row itself, which a write holds to what was read: not its key, nor the
// section's identity and name, which the lists join in from the section.
bool ownColumn(const QString& column)
{
    // ESTIMATE and ID are compared through the key list instead, and SECTIONID and SECTIONNAME
    // come from the SECTIONMARKUP join, not from the cost table.
    static const QStringList notOwn{"ESTIMATE", "ID", "SECTIONID", "SECTIONNAME"};
    return !notOwn.contains(column);
}

// The edit of a cost row as the user made it: only the columns whose value differs from the one read
// (OLD_ followed by the column's name), each written only while it still holds that value. Empty
// when nothing changed.
QString costEditSql(const QString& table, const QVariantMap& values)
{
    QStringList written;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // OLD_ entries are the read values themselves, and the key and joined section columns are
        // never assigned.
        if (it.key().startsWith(Old) || !ownColumn(it.key()))
            continue;
        const QString old = Old + it.key();
        // A column with no OLD_ counterpart is not written. For example, {COST 12, OLD_COST 10,
        // DESCRIPTION x, OLD_DESCRIPTION x} writes only COST.
        if (values.contains(old) && it.value() != values.value(old))
            written << it.key();
    }
    // An empty result tells WriteCostRow there is nothing to write, unless the row moved section.
    if (written.isEmpty())
        return {};
    // The key columns and the columns chosen by comparedAsRead form the where clause; WriteCostRow
    // refuses the write when the statement touches no row.
    return QStringLiteral("update %1 set %2 where %3")
        .arg(table, UpdateSql::assignments(written),
             UpdateSql::unchangedCondition({"ESTIMATE", "ID"}, comparedAsRead(written, values)));
}

// The delete of a cost row as the user saw it: only while it still holds every value read, as a
// line is deleted only while it holds what was read.
QString costDeleteSql(const QString& table, const QVariantMap& values)
{
    // Collects every OLD_ column except the key and joined ones; mid strips the prefix, so
    // OLD_COST gives COST. For keys without the prefix, the cut name goes unused because the
    // startsWith test fails.
    QStringList read;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString column = it.key().mid(Old.size());
        if (it.key().startsWith(Old) && ownColumn(column))
            read << column;
    }
    // The percentage rule applies here too, so a spread cost deleted after a recalc is matched on
    // PERCENTAGE instead of COST.
    return QStringLiteral("delete from %1 where %2")
        .arg(table, UpdateSql::unchangedCondition({"ESTIMATE", "ID"}, comparedAsRead(read, values)));
}

}

// Every query and procedure is bound to dbEstimate here, while the connection itself is made only
// at the end of the body.
TDataModuleTotal::TDataModuleTotal(const ConnectionParams& params, QObject* parent)
    : QObject(parent), qryMarkup(dbEstimate, markupSql()),
      qryPrelim(dbEstimate,
                QStringLiteral("SELECT P.ESTIMATE, P.SECTIONNO, P.ID, P.DESCRIPTION, P.PERCENTAGE, P.COST, "
                               "P.LABMATCOMMAINTALL, SM.SECTIONNAME, SM.SECTIONID FROM PRELIM P INNER JOIN SECTIONMARKUP SM ON "
                               "(P.ESTIMATE = SM.ESTIMATE) AND (P.SECTIONNO = SM.SECTIONNO) WHERE P.ESTIMATE = "
                               ":ESTIMATE ORDER BY P.SECTIONNO")),
      qryPSum(dbEstimate,
              QStringLiteral("SELECT PS.ESTIMATE, PS.SECTIONNO, PS.ID, PS.DESCRIPTION, PS.COST, SM.SECTIONNAME, "
                             "SM.SECTIONID FROM "
                             "PSUM PS INNER JOIN SECTIONMARKUP SM ON (PS.ESTIMATE = SM.ESTIMATE) AND (PS.SECTIONNO = "
                             "SM.SECTIONNO) WHERE PS.ESTIMATE = :ESTIMATE ORDER BY PS.SECTIONNO")),
      qryChkPrelimValid(dbEstimate,
                        QStringLiteral("SELECT TOTALFITCOST, TOTALMATCOST, TOTALCOMCOST, TOTALMAINTCOST, TOTALCOST "
                                       "FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONID = :SECTIONID")),
      spSetLabourRate(dbEstimate, QStringLiteral("SET_LABOUR_RATE")),
      spSetLabourMarkup(dbEstimate, QStringLiteral("SET_LABOUR_MARKUP")),
      spSetLabourUplift(dbEstimate, QStringLiteral("SET_LABOUR_UPLIFT")),
      spSetMaterialMarkup(dbEstimate, QStringLiteral("SET_MATERIAL_MARKUP")),
      spSetMaterialUplift(dbEstimate, QStringLiteral("SET_MATERIAL_UPLIFT")),
      spSetTotalGrossMatLabSell(dbEstimate, QStringLiteral("SET_TOTAL_GROSS_MAT_LAB_SELL")),
      spCalcPrelim(dbEstimate, QStringLiteral("CALC_PRELIM")), spCalcPSum(dbEstimate, QStringLiteral("CALC_PSUM")),
      spSetTotal(dbEstimate, QStringLiteral("SET_TOTALS")),
      qryChart(dbEstimate,
               QStringLiteral("SELECT C.* FROM Chart C WHERE C.ESTIMATE = :ESTIMATE AND C.USERID = :USERID AND "
                              "C.SECTIONNO = :SECTIONNO AND (C.DESCRIPTION = 'Material Cost' OR C.DESCRIPTION = "
                              "'Material Uplift' OR C.DESCRIPTION = 'Time Cost' OR C.DESCRIPTION = 'Time Uplift' OR "
                              "C.DESCRIPTION = 'Maint Cost' OR C.DESCRIPTION = 'Maint Uplift' OR C.DESCRIPTION = "
                              "'Com Cost' OR C.DESCRIPTION = 'Com Uplift' OR C.DESCRIPTION = 'Dispersed Cost' )")),
      qryChartMatLab(dbEstimate,
                     QStringLiteral("SELECT C.* FROM Chart C WHERE C.ESTIMATE = :ESTIMATE AND C.USERID = :USERID AND "
                                    "C.SECTIONNO = :SECTIONNO AND (C.DESCRIPTION = :DESCRIPTION1 OR C.DESCRIPTION = "
                                    ":DESCRIPTION3 OR C.DESCRIPTION = :DESCRIPTION2)")),
      spUpdateChart(dbEstimate, QStringLiteral("UPDATE_CHART")), m_sections(dbEstimate)
{
    setObjectName(QStringLiteral("DataModuleTotal"));
    // Fields are defined before any open, so the formats and calculated fields exist when
    // qryMarkup is first opened.
    defineMarkupFields();

    // The insert names no ID, leaving ID to the database; modify and delete find the row by
    // OLD_ESTIMATE and OLD_ID. WriteCostRow builds its own edit and delete SQL and takes only the
    // insert from here.
    UpdatePrelim.setModifySql(QStringLiteral(
        "update PRELIM set SECTIONNO = :SECTIONNO, DESCRIPTION = :DESCRIPTION, PERCENTAGE = :PERCENTAGE, COST = "
        ":COST, LABMATCOMMAINTALL = :LABMATCOMMAINTALL where ESTIMATE = :OLD_ESTIMATE and ID = :OLD_ID"));
    UpdatePrelim.setInsertSql(QStringLiteral(
        "insert into PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) values "
        "(:ESTIMATE, :SECTIONNO, :DESCRIPTION, :PERCENTAGE, :COST, :LABMATCOMMAINTALL)"));
    UpdatePrelim.setDeleteSql(QStringLiteral("delete from PRELIM where ESTIMATE = :OLD_ESTIMATE and ID = :OLD_ID"));
    UpdatePSum.setModifySql(QStringLiteral("update PSum set SECTIONNO = :SECTIONNO, DESCRIPTION = :DESCRIPTION, "
                                           "COST = :COST where ESTIMATE = :OLD_ESTIMATE and ID = :OLD_ID"));
    UpdatePSum.setInsertSql(QStringLiteral("insert into PSum (ESTIMATE, SECTIONNO, DESCRIPTION, COST) values "
                                           "(:ESTIMATE, :SECTIONNO, :DESCRIPTION, :COST)"));
    UpdatePSum.setDeleteSql(QStringLiteral("delete from PSum where ESTIMATE = :OLD_ESTIMATE and ID = :OLD_ID"));

    // Cached updates keep the list's edits in the dataset, and the key fields identify a row by
    // estimate, section number and ID.
    qryPrelim.setCachedUpdates(true);
    qryPrelim.setKeyFields({"PRELIM.ESTIMATE", "PRELIM.SECTIONNO", "PRELIM.ID"});
    qryPrelim.setUpdateSql(&UpdatePrelim);
    qryPrelim.defineField("PERCENTAGE").setDisplayFormat(PercentageFormat);
    qryPrelim.defineField("COST").setDisplayFormat(MoneyFormat);
    qryPrelim.defineField("COST").setEditFormat(TwoPlaces);
    // beforePost fills in the estimate and the defaults; afterPost reopens the list, so after
    // every post the cursor is back on the first row.
    qryPrelim.beforePost = [this](Query& q) { qryPrelimBeforePost(q); };
    qryPrelim.afterPost = [this](Query&) { OpenPrelims(); };

    qryPSum.setCachedUpdates(true);
    qryPSum.setKeyFields({"PSUM.ESTIMATE", "PSUM.SECTIONNO", "PSUM.ID"});
    qryPSum.setUpdateSql(&UpdatePSum);
    qryPSum.defineField("COST").setDisplayFormat(MoneyFormat);
    qryPSum.defineField("COST").setEditFormat(TwoPlaces);
    qryPSum.beforePost = [this](Query& q) { qryPSumBeforePost(q); };
    qryPSum.afterPost = [this](Query&) { OpenPSums(); };

    // The connection is made last, once every statement and hook is in place.
    connectDataModule(dbEstimate, params);
}

TDataModuleTotal::~TDataModuleTotal()
{
    // Every write of the module is committed at once; closing loses nothing.
    runGuarded([this] {
        // Checked because a failed connect in the constructor leaves nothing to disconnect.
        if (dbEstimate.connected())
            dbEstimate.disconnect();
    });
}

void TDataModuleTotal::defineMarkupFields()
{
    // The Markup tab's boxes hold a typed value in the current row until the procedure has run;
    // those edits are never applied (the rows are re-read instead).
    qryMarkup.setCachedUpdates(true);
    // A section is known by its identity: re-read after a colleague's move, the tab stays on it.
    qryMarkup.setKeyFields({"SECTIONMARKUP.ESTIMATE", "SECTIONMARKUP.SECTIONID"});
    // Columns with an empty format keep the stored value's display; because this is the same list
    // markupSql selects from, every selected column is visited.
    for (const auto& [name, format] : markupColumns()) {
        if (!format.isEmpty())
            qryMarkup.defineField(name).setDisplayFormat(format);
    }
    // Only these five summary columns get a caption here.
    const std::pair<const char*, const char*> labels[] = {
        {"PRELIM_TOTAL", "Dispersed Total"}, {"PSUMS", "Non Dispersed Total"}, {"MCDCOST", "Add% Cost"},
        {"AVEMARKUP", "Ave%"},               {"MCD", "Add%"},
    };
    for (const auto& [name, label] : labels)
        qryMarkup.defineField(QString::fromLatin1(name)).setDisplayLabel(QString::fromLatin1(label));
    // One calculated Money field per GrossProfitField, shown to two places and filled by
    // qryMarkupCalcFields.
    for (const GrossProfitField& gp : grossProfitFields())
        qryMarkup.addCalculatedField(gp.field, FieldType::Money).setDisplayFormat(TwoPlaces);
    qryMarkup.onCalcFields = [this](Query& q) { qryMarkupCalcFields(q); };
}

const QList<TDataModuleTotal::GrossProfitField>& TDataModuleTotal::grossProfitFields()
{
    // Built once on first call and shared afterwards; the order is labour 1 to 10, commissioning,
    // maintenance, material 1 to 10, then the total, giving 23 entries.
    static const QList<GrossProfitField> fields = [] {
        QList<GrossProfitField> list;
        for (int n = 1; n <= 10; ++n)
            list.append({QStringLiteral("GPLab%1").arg(n), QStringLiteral("L%1UPLIFT").arg(n),
                         QStringLiteral("L%1SELL").arg(n)});
        list.append({"GPCom", "TOTALCOMUPLIFT", "TOTALCOMSELL"});
        list.append({"GPMaint", "TOTALMAINTUPLIFT", "TOTALMAINTSELL"});
        for (int n = 1; n <= 10; ++n)
            list.append({QStringLiteral("GPMat%1").arg(n), QStringLiteral("MATUPLIFT%1").arg(n),
                         QStringLiteral("MATSELL%1").arg(n)});
        list.append({"GPTotal", "TOTALUPLIFT", "TOTALSELL"});
        return list;
    }();
    return fields;
}

void TDataModuleTotal::qryMarkupCalcFields(Query& q)
{
    // Each G.P. field is set from its uplift and sell columns, or cleared when there is no
    // positive sell, so such a row shows a blank rather than a figure.
    for (const GrossProfitField& gp : grossProfitFields()) {
        const std::optional<Money> percent = grossProfitPercent(q.field(gp.uplift).asMoney(), q.field(gp.sell).asMoney());
        if (percent)
            q.field(gp.field).setAsMoney(*percent);
        else
            q.field(gp.field).clear();
    }
}

std::optional<Money> TDataModuleTotal::grossProfitPercent(Money uplift, Money sell)
{
    // A zero or negative sell gives no value, which keeps the division below from running on zero.
    if (sell <= Money())
        return std::nullopt;
    // Example: uplift 25 and sell 200 give 25 × 100 / 200 = 12.5.
    return uplift * Money(100) / sell;
}

QString TDataModuleTotal::spreadCode(const QString& typed)
{
    // The code is trimmed and upper-cased first, so " l " is stored as L; anything unknown,
    // including an empty code, becomes A.
    const QString code = typed.trimmed().toUpper();
    static const QStringList known = {"A", "L", "C", "R", "M"};
    return known.contains(code) ? code : QStringLiteral("A");
}

Money TDataModuleTotal::percentOf(Money base, Money percentage)
{
    // Only the percentage is rounded to two places before Money::mulDiv; for example, base 1000 at
    // 7.5 % gives 1000 × 7.5 / 100 = 75.
    return Money::mulDiv(base, percentage.round(2), Money(100));
}

QString TDataModuleTotal::noCostMessage(const QString& code)
{
    const QString c = spreadCode(code);
    if (c == "A")
        return QStringLiteral("The selected Section(s) contain No Cost to spread Input entry over!\rEntry Cancelled.");
    // Code A gets its own wording above; the other codes name their kind here: L is Labour, M is
    // Material, R is Maintenance, and C, the remaining case, is Commissioning.
    const QString kind = c == "L" ? "Labour" : c == "M" ? "Material" : c == "R" ? "Maintenance" : "Commissioning";
    return QStringLiteral("The selected Section(s) contain no %1 cost to spread Input entry over!\rEntry Cancelled.")
        .arg(kind);
}

// Reads the section's totals fresh from SECTIONMARKUP by identity, so the base is what the
// database holds now, not what the list showed.
std::optional<Money> TDataModuleTotal::CalcPrelimCost(const SectionRef& section, const QString& code,
                                                     Money percentage)
{
    // Closing before setting the parameters makes the open run the query again with the new
    // values.
    qryChkPrelimValid.close();
    qryChkPrelimValid.param("ESTIMATE").setAsString(EstimateNo);
    qryChkPrelimValid.param("SECTIONID").setAsInteger(section.id);
    qryChkPrelimValid.open();
    // A section chosen from the list that another user has deleted since is refused as such.
    if (qryChkPrelimValid.isEmpty() && !section.isNone()) {
        // Closed before throwing, so the next call starts from a closed query.
        qryChkPrelimValid.close();
        throw SectionGoneError(section);
    }
    // No section has no cost of any kind.
    const auto cost = [this](const char* column) {
        // With no row, every cost reads as zero, so the base is zero and the call ends with the
        // no-cost message.
        return qryChkPrelimValid.isEmpty() ? Money() : qryChkPrelimValid.field(QString::fromLatin1(column)).asMoney();
    };
    const QString c = spreadCode(code);
    // Example: code A with fit 100, material 200, commissioning 0 and maintenance 50 gives a base
    // of 350, and 10 % of that is 35.
    const Money base = c == "L" ? cost("TOTALFITCOST")
                     : c == "M" ? cost("TOTALMATCOST")
                     : c == "R" ? cost("TOTALMAINTCOST")
                     : c == "C" ? cost("TOTALCOMCOST")
                                : cost("TOTALFITCOST") + cost("TOTALMATCOST") + cost("TOTALCOMCOST") + cost("TOTALMAINTCOST");
    // Closed on both the refusal and the success paths, before any dialog is shown.
    qryChkPrelimValid.close();
    // Only an exact zero is refused; a negative base still yields a cost.
    if (base.isZero()) {
        Dialogs::information(noCostMessage(c));
        return std::nullopt;
    }
    return percentOf(base, percentage);
}

void TDataModuleTotal::qryPrelimBeforePost(Query& q)
{
    // Normalises the spread code before the row is stored, then applies the same estimate and
    // section defaults as a PSum row.
    q.field("LABMATCOMMAINTALL").setAsString(spreadCode(q.field("LABMATCOMMAINTALL").asString()));
    qryPSumBeforePost(q);
}

void TDataModuleTotal::qryPSumBeforePost(Query& q)
{
    // Every posted row belongs to the open estimate whatever was typed, and a row with no section
    // goes to section 0.
    q.field("ESTIMATE").setAsString(EstimateNo);
    if (q.field("SECTIONNO").isNull())
        q.field("SECTIONNO").setAsInteger(0);
}

void TDataModuleTotal::reopen(Query& q)
{
    // The query is unprepared and prepared around the parameter, so it is rebuilt with the current
    // EstimateNo before it opens.
    q.close();
    q.unprepare();
    q.param("ESTIMATE").setAsString(EstimateNo);
    q.prepare();
    q.open();
    q.first();
}

void TDataModuleTotal::OpenMarkup() { reopen(qryMarkup); }

void TDataModuleTotal::OpenPrelims() { reopen(qryPrelim); }

void TDataModuleTotal::OpenPSums() { reopen(qryPSum); }

void TDataModuleTotal::ReCalcEstimate()
{
    // A local procedure object, so each call uses a new handle; the parameter is set inside the
    // body passed to runWriteRetrying, so a repeated attempt binds it again.
    StoredProc recalc(dbEstimate, QStringLiteral("RECALC_ESTIMATE"));
    runWriteRetrying(dbEstimate, [&] {
        recalc.param("ESTIMATE").setAsString(EstimateNo);
        recalc.execute();
    });
}

void TDataModuleTotal::setSetting(StoredProc& proc, const SectionRef& section, const QString& valueName, Money value,
                                  const QString& typeName, int type)
{
    // The section number is looked up inside the write, so a repeated attempt looks it up again
    // rather than reusing a stale number.
    runWriteRetrying(dbEstimate, [&] {
        proc.param("ESTIMATE").setAsString(EstimateNo);
        // The row the tab showed, wherever a colleague has moved its section since.
        proc.param("SECTIONNO").setAsInteger(m_sections.numberNow(EstimateNo, section));
        proc.param(valueName).setAsMoney(value);
        // An empty typeName, as SetTotalGrossMatLabSell passes, skips the type parameter, and type
        // is then unused.
        if (!typeName.isEmpty())
            proc.param(typeName).setAsInteger(type);
        proc.execute();
    });
}

void TDataModuleTotal::SetLabourRate(const SectionRef& section, Money rate, int labType)
{
    setSetting(spSetLabourRate, section, Rate, rate, LabType, labType);
}

void TDataModuleTotal::SetLabourMarkup(const SectionRef& section, Money markup, int labType)
{
    setSetting(spSetLabourMarkup, section, Markup, markup, LabType, labType);
}

void TDataModuleTotal::SetLabourUplift(const SectionRef& section, Money uplift, int labType)
{
    setSetting(spSetLabourUplift, section, Uplift, uplift, LabType, labType);
}

void TDataModuleTotal::SetMaterialMarkup(const SectionRef& section, Money markup, int matType)
{
    setSetting(spSetMaterialMarkup, section, Markup, markup, MatType, matType);
}

void TDataModuleTotal::SetMaterialUplift(const SectionRef& section, Money uplift, int matType)
{
    setSetting(spSetMaterialUplift, section, Uplift, uplift, MatType, matType);
}

void TDataModuleTotal::SetTotalGrossMatLabSell(const SectionRef& section, Money sell)
{
    // No type parameter: the empty name makes setSetting skip it, so the 0 passed is never bound.
    setSetting(spSetTotalGrossMatLabSell, section, QStringLiteral("NEW_GROSS_MAT_LAB_SELL"), sell, {}, 0);
}

void TDataModuleTotal::SetMcd(Money rate)
{
    // Works on the whole estimate, so no section lookup is needed; it binds the same RATE
    // parameter name as SetLabourRate.
    StoredProc setMcd(dbEstimate, QStringLiteral("SET_MCD"));
    runWriteRetrying(dbEstimate, [&] {
        setMcd.param("ESTIMATE").setAsString(EstimateNo);
        setMcd.param(Rate).setAsMoney(rate);
        setMcd.execute();
    });
}

void TDataModuleTotal::RecalcDispersedCosts(bool prelimsChanged, bool psumsChanged)
{
    // SET_TOTALS always runs last, after whichever spread procedures were asked for, so the totals
    // see the new spread; with both flags false, SET_TOTALS runs alone.
    runWriteRetrying(dbEstimate, [&] {
        if (prelimsChanged) {
            spCalcPrelim.param("ESTIMATE").setAsString(EstimateNo);
            spCalcPrelim.execute();
        }
        if (psumsChanged) {
            spCalcPSum.param("ESTIMATE").setAsString(EstimateNo);
            spCalcPSum.execute();
        }
        spSetTotal.param("ESTIMATE").setAsString(EstimateNo);
        spSetTotal.execute();
    });
}

void TDataModuleTotal::RefreshChart(const QString& userId)
{
    // The captions the charts show for the rows UPDATE_CHART writes.
    static const std::pair<const char*, const char*> renames[] = {
        {"Labour Cost", "Time Cost"},
        {"Labour Uplift", "Time Uplift"},
        {"Prelims", "Dispersed Cost"},
        {"PSUMS", "Non Dispersed Cost"},
        {"MCD", "Additional %"},
        {"Mat_Lab Cost", "Mat & Time Cost"},
        {"Mat_Lab Uplift", "Mat & Time Uplift"},
        {"Mat_Lab Prelims", "Mat & Time Dispersed Cost"},
    };
    // Both chart queries are closed before the procedure rewrites the rows they read.
    qryChart.close();
    qryChartMatLab.close();
    // Each rename matches on estimate, user and old caption; a caption with no rows simply changes
    // nothing.
    Query rename(dbEstimate, QStringLiteral("UPDATE Chart SET DESCRIPTION = :NEWDESC WHERE ESTIMATE = :ESTIMATE AND "
                                            "USERID = :USERID AND DESCRIPTION = :OLDDESC"));
    runWriteSequence(dbEstimate, nullptr, [&] {
        spUpdateChart.param("ESTIMATE").setAsString(EstimateNo);
        spUpdateChart.param("USERID").setAsString(userId);
        spUpdateChart.execute();
        // The renames run after UPDATE_CHART and inside the same write, so the rows they rename
        // already exist.
        for (const auto& [from, to] : renames) {
            rename.param("ESTIMATE").setAsString(EstimateNo);
            rename.param("USERID").setAsString(userId);
            rename.param("OLDDESC").setAsString(QString::fromLatin1(from));
            rename.param("NEWDESC").setAsString(QString::fromLatin1(to));
            rename.execute();
        }
    });
    // Both queries read section 0 only.
    for (Query* q : {&qryChart, &qryChartMatLab}) {
        q->param("ESTIMATE").setAsString(EstimateNo);
        q->param("USERID").setAsString(userId);
        q->param("SECTIONNO").setAsInteger(0);
    }
    // These three captions are the renamed Mat & Time captions from the table above, so the query
    // finds the rows just renamed.
    qryChartMatLab.param("DESCRIPTION1").setAsString(QStringLiteral("Mat & Time Cost"));
    qryChartMatLab.param("DESCRIPTION2").setAsString(QStringLiteral("Mat & Time Uplift"));
    qryChartMatLab.param("DESCRIPTION3").setAsString(QStringLiteral("Mat & Time Dispersed Cost"));
    qryChart.open();
    qryChartMatLab.open();
}

void TDataModuleTotal::WriteCostRow(UpdateSql& update, Query::UpdateKind kind, QVariantMap values)
{
    // The table is chosen by which update object is passed: UpdatePrelim means PRELIM and
    // CALC_PRELIM, and anything else means PSUM and CALC_PSUM.
    const bool dispersed = &update == &UpdatePrelim;
    const QString table = dispersed ? QStringLiteral("PRELIM") : QStringLiteral("PSUM");
    // The sections named by identity: the one the row is to go to (SECTIONID) and the one it was
    // read in (OLD_SECTIONID); the row itself holds the section's number, as it is when written.
    const auto sectionRead = [&values](const QString& prefix) {
        // Builds a SectionRef from the values under a prefix: an empty prefix for the target
        // section, OLD_ for the section the row was read in.
        return SectionRef{variantToInteger(values.value(prefix + SectionId), SectionId),
                          static_cast<int>(variantToInteger(values.value(prefix + SectionNo), SectionNo)),
                          values.value(prefix + QStringLiteral("SECTIONNAME")).toString()};
    };
    const bool toSection = values.contains(SectionId);
    // An insert has no read section even when OLD_ values are passed.
    const bool readSection = values.contains(Old + SectionId) && kind != Query::UpdateKind::Insert;
    // A move needs both sections given with different identities; for example, SECTIONID 7 with
    // OLD_SECTIONID 4 is a move, while 7 with 7 is not, even if the numbers shown differ.
    const bool moved = kind == Query::UpdateKind::Modify && toSection && readSection &&
                       sectionRead(QString()).id != sectionRead(Old).id;
    // Kept in its section, the row keeps its number, whatever number the lists showed.
    if (kind == Query::UpdateKind::Modify && toSection && readSection && !moved)
        values.insert(SectionNo, values.value(Old + SectionNo));
    // An edit writes what differs from the row as read, with the section numbers as they are when
    // written: worked out again inside the write.
    const auto statementSql = [&] {
        return kind == Query::UpdateKind::Modify   ? costEditSql(table, values)
               : kind == Query::UpdateKind::Delete ? costDeleteSql(table, values)
                                                   : update.sql(kind);
    };
    // An unchanged edit that is not a move returns without a transaction; a move always writes,
    // because its section numbers are only resolved under the lock.
    if (statementSql().isEmpty() && !moved)
        return;
    // The row and every figure that follows from it are one write under the estimate's lock, as an
    // item write is: no state with the one and not the other is ever committed.
    StoredProc lock(dbEstimate, QStringLiteral("ESTIMATE_LOCK"));
    StoredProc& spread = dispersed ? spCalcPrelim : spCalcPSum;
    runWriteRetrying(dbEstimate, [&] {
        // The lock is taken first, so the section numbers below are looked up while the estimate
        // is held.
        lock.param("ESTIMATE").setAsString(EstimateNo);
        lock.execute();
        // Inserted or moved rows take the target section's current number, found by identity, so a
        // section renumbered since the list was read still receives the row.
        if (toSection && (kind == Query::UpdateKind::Insert || moved))
            values.insert(SectionNo, m_sections.numberNow(EstimateNo, sectionRead(QString())));
        if (readSection && (moved || kind == Query::UpdateKind::Delete)) {
            // The row went with its section, or was moved out of it: either way it is not as read.
            try {
                // The read section's current number replaces OLD_SECTIONNO, so the move or delete
                // compares against where the row sits now.
                values.insert(Old + SectionNo, m_sections.numberNow(EstimateNo, sectionRead(Old)));
            } catch (const SectionGoneError&) {
                // If the read section is gone, the row cannot be as read, so the write is refused
                // as changed since read rather than as a missing section.
                throw UpdateSql::changedSinceRead();
            }
        }
        // Built from the resolved values; every parameter the SQL names is bound from values, and
        // a missing one gets a null QVariant.
        Query statement(dbEstimate, statementSql());
        for (const QString& name : statement.paramNames())
            statement.param(name).setValue(values.value(name));
        statement.execute();
        // Zero rows for an edit or delete means the key or a compared column no longer matches; an
        // insert is not checked.
        if (kind != Query::UpdateKind::Insert && statement.rowsAffected() == 0)
            throw UpdateSql::changedSinceRead();
        // The spread runs in the same write, so the cost row and the recomputed figures are
        // committed together.
        spread.param("ESTIMATE").setAsString(EstimateNo);
        spread.execute();
    });
}

QVariantMap TDataModuleTotal::costRowRead(const Query& list)
{
    QVariantMap read;
    // findField tolerates absent columns, so a PSum list yields no PERCENTAGE or
    // LABMATCOMMAINTALL.
    for (const char* name : {"DESCRIPTION", "COST", "SECTIONNO", "SECTIONID", "PERCENTAGE", "LABMATCOMMAINTALL"})
        if (const Field* f = list.findField(QString::fromLatin1(name)))
            read.insert(QString::fromLatin1(name), f->value());
    return read;
}

QVariantMap TDataModuleTotal::costRowKey(const Query& list)
{
    // ESTIMATE and ID are read with field, not findField, so the list must carry both.
    QVariantMap key{{QStringLiteral("OLD_ESTIMATE"), list.field(QStringLiteral("ESTIMATE")).value()},
                    {QStringLiteral("OLD_ID"), list.field(QStringLiteral("ID")).value()}};
    const QVariantMap read = costRowRead(list);
    // Each read column is added under OLD_, so COST becomes OLD_COST, the name that costEditSql
    // and costDeleteSql compare against.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        key.insert(Old + it.key(), it.value());
    return key;
}
