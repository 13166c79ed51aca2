#include "editor/TDataModuleTotal.h"

#include "data/DisplayFormat.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

#include <utility>

namespace {

const QString TwoPlaces = QStringLiteral("0.00");

// The columns of qryMarkup with the formats the Markup tab shows; an empty format shows the value
// as stored.
QList<std::pair<QString, QString>> markupColumns()
{
    QList<std::pair<QString, QString>> columns = {
        {"ESTIMATE", ""}, {"SECTIONNO", ""}, {"SECTIONNAME", ""}, {"SECTIONQTY", ""},
        {"COMRATE", ""},  {"MAINTRATE", ""},
    };
    for (int n = 1; n <= 10; ++n) {
        const QString m = QString::number(n);
        columns.append({{"MATCOST" + m, MoneyFormat}, {"MATUPLIFT" + m, MoneyFormat},
                        {"MATSELL" + m, MoneyFormat}, {"MATMARKUP" + m, TwoPlaces}});
    }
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
    return columns;
}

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
constexpr const char* LabType = "LAB_TYPE";
constexpr const char* MatType = "MAT_TYPE";

// The edit of a cost row as the user made it: only the columns whose value differs from the one read
// (OLD_ followed by the column's name), each written only while it still holds that value. Empty
// when nothing changed.
QString costEditSql(const QString& table, const QVariantMap& values)
{
    QStringList written;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString old = QStringLiteral("OLD_") + it.key();
        if (values.contains(old) && it.value() != values.value(old))
            written << it.key();
    }
    if (written.isEmpty())
        return {};
    return QStringLiteral("update %1 set %2 where %3")
        .arg(table, UpdateSql::assignments(written), UpdateSql::unchangedCondition({"ESTIMATE", "ID"}, written));
}

}

TDataModuleTotal::TDataModuleTotal(const ConnectionParams& params, QObject* parent)
    : QObject(parent), qryMarkup(dbEstimate, markupSql()),
      qryPrelim(dbEstimate,
                QStringLiteral("SELECT P.ESTIMATE, P.SECTIONNO, P.ID, P.DESCRIPTION, P.PERCENTAGE, P.COST, "
                               "P.LABMATCOMMAINTALL, SM.SECTIONNAME FROM PRELIM P INNER JOIN SECTIONMARKUP SM ON "
                               "(P.ESTIMATE = SM.ESTIMATE) AND (P.SECTIONNO = SM.SECTIONNO) WHERE P.ESTIMATE = "
                               ":ESTIMATE ORDER BY P.SECTIONNO")),
      qryPSum(dbEstimate,
              QStringLiteral("SELECT PS.ESTIMATE, PS.SECTIONNO, PS.ID, PS.DESCRIPTION, PS.COST, SM.SECTIONNAME FROM "
                             "PSUM PS INNER JOIN SECTIONMARKUP SM ON (PS.ESTIMATE = SM.ESTIMATE) AND (PS.SECTIONNO = "
                             "SM.SECTIONNO) WHERE PS.ESTIMATE = :ESTIMATE ORDER BY PS.SECTIONNO")),
      qryChkPrelimValid(dbEstimate,
                        QStringLiteral("SELECT TOTALFITCOST, TOTALMATCOST, TOTALCOMCOST, TOTALMAINTCOST, TOTALCOST "
                                       "FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO")),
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
      spUpdateChart(dbEstimate, QStringLiteral("UPDATE_CHART"))
{
    setObjectName(QStringLiteral("DataModuleTotal"));
    defineMarkupFields();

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

    qryPrelim.setCachedUpdates(true);
    qryPrelim.setKeyFields({"PRELIM.ESTIMATE", "PRELIM.SECTIONNO", "PRELIM.ID"});
    qryPrelim.setUpdateSql(&UpdatePrelim);
    qryPrelim.defineField("PERCENTAGE").setDisplayFormat(PercentageFormat);
    qryPrelim.defineField("COST").setDisplayFormat(MoneyFormat);
    qryPrelim.defineField("COST").setEditFormat(TwoPlaces);
    qryPrelim.beforePost = [this](Query& q) { qryPrelimBeforePost(q); };
    qryPrelim.afterPost = [this](Query&) { OpenPrelims(); };

    qryPSum.setCachedUpdates(true);
    qryPSum.setKeyFields({"PSUM.ESTIMATE", "PSUM.SECTIONNO", "PSUM.ID"});
    qryPSum.setUpdateSql(&UpdatePSum);
    qryPSum.defineField("COST").setDisplayFormat(MoneyFormat);
    qryPSum.defineField("COST").setEditFormat(TwoPlaces);
    qryPSum.beforePost = [this](Query& q) { qryPSumBeforePost(q); };
    qryPSum.afterPost = [this](Query&) { OpenPSums(); };

    connectDataModule(dbEstimate, params);
}

TDataModuleTotal::~TDataModuleTotal()
{
    // Every write of the module is committed at once; closing loses nothing.
    runGuarded([this] {
        if (dbEstimate.connected())
            dbEstimate.disconnect();
    });
}

void TDataModuleTotal::defineMarkupFields()
{
    // The Markup tab's boxes hold a typed value in the current row until the procedure has run;
    // those edits are never applied (the rows are re-read instead).
    qryMarkup.setCachedUpdates(true);
    qryMarkup.setKeyFields({"SECTIONMARKUP.ESTIMATE", "SECTIONMARKUP.SECTIONNO"});
    for (const auto& [name, format] : markupColumns()) {
        if (!format.isEmpty())
            qryMarkup.defineField(name).setDisplayFormat(format);
    }
    const std::pair<const char*, const char*> labels[] = {
        {"PRELIM_TOTAL", "Dispersed Total"}, {"PSUMS", "Non Dispersed Total"}, {"MCDCOST", "Add% Cost"},
        {"AVEMARKUP", "Ave%"},               {"MCD", "Add%"},
    };
    for (const auto& [name, label] : labels)
        qryMarkup.defineField(QString::fromLatin1(name)).setDisplayLabel(QString::fromLatin1(label));
    for (const GrossProfitField& gp : grossProfitFields())
        qryMarkup.addCalculatedField(gp.field, FieldType::Money).setDisplayFormat(TwoPlaces);
    qryMarkup.onCalcFields = [this](Query& q) { qryMarkupCalcFields(q); };
}

const QList<TDataModuleTotal::GrossProfitField>& TDataModuleTotal::grossProfitFields()
{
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
    if (sell <= Money())
        return std::nullopt;
    return uplift * Money(100) / sell;
}

QString TDataModuleTotal::spreadCode(const QString& typed)
{
    const QString code = typed.trimmed().toUpper();
    static const QStringList known = {"A", "L", "C", "R", "M"};
    return known.contains(code) ? code : QStringLiteral("A");
}

Money TDataModuleTotal::percentOf(Money base, Money percentage)
{
    return Money::mulDiv(base, percentage.round(2), Money(100));
}

QString TDataModuleTotal::noCostMessage(const QString& code)
{
    const QString c = spreadCode(code);
    if (c == "A")
        return QStringLiteral("The selected Section(s) contain No Cost to spread Input entry over!\rEntry Cancelled.");
    const QString kind = c == "L" ? "Labour" : c == "M" ? "Material" : c == "R" ? "Maintenance" : "Commissioning";
    return QStringLiteral("The selected Section(s) contain no %1 cost to spread Input entry over!\rEntry Cancelled.")
        .arg(kind);
}

std::optional<Money> TDataModuleTotal::CalcPrelimCost(int sectionNo, const QString& code, Money percentage)
{
    qryChkPrelimValid.close();
    qryChkPrelimValid.param("ESTIMATE").setAsString(EstimateNo);
    qryChkPrelimValid.param("SECTIONNO").setAsInteger(sectionNo);
    qryChkPrelimValid.open();
    // A section that no longer exists has no cost of any kind.
    const auto cost = [this](const char* column) {
        return qryChkPrelimValid.isEmpty() ? Money() : qryChkPrelimValid.field(QString::fromLatin1(column)).asMoney();
    };
    const QString c = spreadCode(code);
    const Money base = c == "L" ? cost("TOTALFITCOST")
                     : c == "M" ? cost("TOTALMATCOST")
                     : c == "R" ? cost("TOTALMAINTCOST")
                     : c == "C" ? cost("TOTALCOMCOST")
                                : cost("TOTALFITCOST") + cost("TOTALMATCOST") + cost("TOTALCOMCOST") + cost("TOTALMAINTCOST");
    qryChkPrelimValid.close();
    if (base.isZero()) {
        Dialogs::information(noCostMessage(c));
        return std::nullopt;
    }
    return percentOf(base, percentage);
}

void TDataModuleTotal::qryPrelimBeforePost(Query& q)
{
    q.field("LABMATCOMMAINTALL").setAsString(spreadCode(q.field("LABMATCOMMAINTALL").asString()));
    qryPSumBeforePost(q);
}

void TDataModuleTotal::qryPSumBeforePost(Query& q)
{
    q.field("ESTIMATE").setAsString(EstimateNo);
    if (q.field("SECTIONNO").isNull())
        q.field("SECTIONNO").setAsInteger(0);
}

void TDataModuleTotal::reopen(Query& q)
{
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
    StoredProc recalc(dbEstimate, QStringLiteral("RECALC_ESTIMATE"));
    runWriteRetrying(dbEstimate, [&] {
        recalc.param("ESTIMATE").setAsString(EstimateNo);
        recalc.execute();
    });
}

void TDataModuleTotal::setSetting(StoredProc& proc, int sectionNo, const QString& valueName, Money value,
                                  const QString& typeName, int type)
{
    runWriteRetrying(dbEstimate, [&] {
        proc.param("ESTIMATE").setAsString(EstimateNo);
        proc.param("SECTIONNO").setAsInteger(sectionNo);
        proc.param(valueName).setAsMoney(value);
        if (!typeName.isEmpty())
            proc.param(typeName).setAsInteger(type);
        proc.execute();
    });
}

void TDataModuleTotal::SetLabourRate(int sectionNo, Money rate, int labType)
{
    setSetting(spSetLabourRate, sectionNo, Rate, rate, LabType, labType);
}

void TDataModuleTotal::SetLabourMarkup(int sectionNo, Money markup, int labType)
{
    setSetting(spSetLabourMarkup, sectionNo, Markup, markup, LabType, labType);
}

void TDataModuleTotal::SetLabourUplift(int sectionNo, Money uplift, int labType)
{
    setSetting(spSetLabourUplift, sectionNo, Uplift, uplift, LabType, labType);
}

void TDataModuleTotal::SetMaterialMarkup(int sectionNo, Money markup, int matType)
{
    setSetting(spSetMaterialMarkup, sectionNo, Markup, markup, MatType, matType);
}

void TDataModuleTotal::SetMaterialUplift(int sectionNo, Money uplift, int matType)
{
    setSetting(spSetMaterialUplift, sectionNo, Uplift, uplift, MatType, matType);
}

void TDataModuleTotal::SetTotalGrossMatLabSell(int sectionNo, Money sell)
{
    setSetting(spSetTotalGrossMatLabSell, sectionNo, QStringLiteral("NEW_GROSS_MAT_LAB_SELL"), sell, {}, 0);
}

void TDataModuleTotal::SetMcd(Money rate)
{
    StoredProc setMcd(dbEstimate, QStringLiteral("SET_MCD"));
    runWriteRetrying(dbEstimate, [&] {
        setMcd.param("ESTIMATE").setAsString(EstimateNo);
        setMcd.param(Rate).setAsMoney(rate);
        setMcd.execute();
    });
}

void TDataModuleTotal::RecalcDispersedCosts(bool prelimsChanged, bool psumsChanged)
{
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
    qryChart.close();
    qryChartMatLab.close();
    Query rename(dbEstimate, QStringLiteral("UPDATE Chart SET DESCRIPTION = :NEWDESC WHERE ESTIMATE = :ESTIMATE AND "
                                            "USERID = :USERID AND DESCRIPTION = :OLDDESC"));
    runWriteSequence(dbEstimate, nullptr, [&] {
        spUpdateChart.param("ESTIMATE").setAsString(EstimateNo);
        spUpdateChart.param("USERID").setAsString(userId);
        spUpdateChart.execute();
        for (const auto& [from, to] : renames) {
            rename.param("ESTIMATE").setAsString(EstimateNo);
            rename.param("USERID").setAsString(userId);
            rename.param("OLDDESC").setAsString(QString::fromLatin1(from));
            rename.param("NEWDESC").setAsString(QString::fromLatin1(to));
            rename.execute();
        }
    });
    for (Query* q : {&qryChart, &qryChartMatLab}) {
        q->param("ESTIMATE").setAsString(EstimateNo);
        q->param("USERID").setAsString(userId);
        q->param("SECTIONNO").setAsInteger(0);
    }
    qryChartMatLab.param("DESCRIPTION1").setAsString(QStringLiteral("Mat & Time Cost"));
    qryChartMatLab.param("DESCRIPTION2").setAsString(QStringLiteral("Mat & Time Uplift"));
    qryChartMatLab.param("DESCRIPTION3").setAsString(QStringLiteral("Mat & Time Dispersed Cost"));
    qryChart.open();
    qryChartMatLab.open();
}

void TDataModuleTotal::WriteCostRow(UpdateSql& update, Query::UpdateKind kind, const QVariantMap& values)
{
    const bool dispersed = &update == &UpdatePrelim;
    const QString sql = kind == Query::UpdateKind::Modify
                            ? costEditSql(dispersed ? QStringLiteral("PRELIM") : QStringLiteral("PSUM"), values)
                            : update.sql(kind);
    if (sql.isEmpty())
        return;
    Query statement(dbEstimate, sql);
    for (const QString& name : statement.paramNames())
        statement.param(name).setValue(values.value(name));
    // The row and every figure that follows from it are one write under the estimate's lock, as an
    // item write is: no state with the one and not the other is ever committed.
    StoredProc lock(dbEstimate, QStringLiteral("ESTIMATE_LOCK"));
    StoredProc& spread = dispersed ? spCalcPrelim : spCalcPSum;
    runWriteRetrying(dbEstimate, [&] {
        lock.param("ESTIMATE").setAsString(EstimateNo);
        lock.execute();
        statement.execute();
        if (kind == Query::UpdateKind::Modify && statement.rowsAffected() == 0)
            throw UpdateSql::changedSinceRead();
        spread.param("ESTIMATE").setAsString(EstimateNo);
        spread.execute();
    });
}

QVariantMap TDataModuleTotal::costRowKey(const Query& list)
{
    return {{QStringLiteral("OLD_ESTIMATE"), list.field(QStringLiteral("ESTIMATE")).value()},
            {QStringLiteral("OLD_ID"), list.field(QStringLiteral("ID")).value()}};
}
