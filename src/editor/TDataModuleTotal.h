#pragma once
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "data/UpdateSql.h"
#include "editor/SectionRef.h"

#include <QObject>
#include <QString>
#include <optional>

// The totals of one open estimate: its SECTIONMARKUP rows (row 0 " ALL SECTIONS" first, with the
// G.P. percentages computed), its dispersed (PRELIM) and non-dispersed (PSUM) costs, and the stored
// procedures that change rates, mark-ups and the additional percentage. The figures are the
// database's (docs/pricing-model.md); the module reads them back and computes only the G.P.
// percentages and the cost of a dispersed cost typed as a percentage. It has an attachment of its
// own, so its short transactions never wait on the estimate window's other data modules.
class TDataModuleTotal : public QObject {
    Q_OBJECT
public:
    // Connects with the session's params; a failure is shown once and leaves the module without a
    // connection (connected() is false).
    explicit TDataModuleTotal(const ConnectionParams& params, QObject* parent = nullptr);
    // Closes every query and disconnects.
    ~TDataModuleTotal() override;

    bool connected() const { return dbEstimate.connected(); }

    // The estimate every query and procedure works on; set before anything is opened.
    QString EstimateNo;

    // Reopen the lists for EstimateNo; the cursor ends on the first row.
    void OpenMarkup();
    void OpenPrelims();
    void OpenPSums();

    // The cost of a dispersed cost of `percentage` % spread by `spreadCode` over `section` (row 0:
    // the whole estimate), read by its identity: 0 for a percentage of 0, else the percentage
    // (rounded to the two places PRELIM keeps) of the section's base, exactly as CALC_PRELIM computes
    // it. Empty when the section has no cost of that kind (the refusal has been shown); a negative
    // cost is a real result. A section another user deleted since it was read is refused with
    // SectionGoneError.
    std::optional<Money> CalcPrelimCost(const SectionRef& section, const QString& spreadCode, Money percentage);

    // RECALC_ESTIMATE in a transaction of its own, made again on a conflict with another user's write;
    // an error is raised in words.
    void ReCalcEstimate();

    // The Markup tab's changes to the row of `section` (row 0: the whole estimate), found by its
    // identity after the estimate's lock (SectionLookup; SectionGoneError when another user deleted
    // it): each runs its procedure in a transaction of its own and commits; on an error rolls back
    // and raises the error again. The caller reopens qryMarkup.
    void SetLabourRate(const SectionRef& section, Money rate, int labType);
    void SetLabourMarkup(const SectionRef& section, Money markup, int labType);
    void SetLabourUplift(const SectionRef& section, Money uplift, int labType);
    void SetMaterialMarkup(const SectionRef& section, Money markup, int matType);
    void SetMaterialUplift(const SectionRef& section, Money uplift, int matType);
    void SetTotalGrossMatLabSell(const SectionRef& section, Money sell);
    void SetMcd(Money rate);
    // After dispersed or non-dispersed costs changed: CALC_PRELIM (when prelimsChanged),
    // CALC_PSUM (when psumsChanged) and SET_TOTALS, in one transaction, committed or rolled back.
    void RecalcDispersedCosts(bool prelimsChanged, bool psumsChanged);

    // The charts' rows of EstimateNo for `userId`: UPDATE_CHART and the renames that give the rows
    // the charts' captions, in one transaction, committed; on an error rolled back (no half-done
    // chart rows wait for the module's next commit) and the error raised again. Then qryChart (the
    // cost and uplift rows) and qryChartMatLab (the material and labour rows) are reopened.
    void RefreshChart(const QString& userId);

    // A dispersed or non-dispersed cost row written by the statement of its update object
    // (UpdatePrelim, UpdatePSum) for the kind, with these values (OLD_ESTIMATE and OLD_ID name the
    // row changed or deleted), and the figures that follow from it (CALC_PRELIM, CALC_PSUM), in one
    // transaction of its own under the estimate's lock, made again on a conflict with another
    // user's write: committed, or rolled back with the error raised in words. An edit writes only
    // the columns whose value differs from the one read (OLD_ followed by the column's name), and
    // only while the row still holds what was read in them; a delete only while it holds every
    // value read; otherwise it is refused. The amount of a cost read as a percentage is the
    // spread's: its percentage as read is held instead.
    // The section is given by identity: SECTIONID the one the row goes to (with SECTIONNO and
    // SECTIONNAME as the list showed it, for the refusal), OLD_SECTIONID the one it was read in;
    // both are found under the lock, and a row added or moved to a section another user deleted is
    // refused with SectionGoneError.
    void WriteCostRow(UpdateSql& update, Query::UpdateKind kind, QVariantMap values);
    // The columns a cost dialog shows of a cost list's current row, as read (NULL kept):
    // DESCRIPTION, COST, SECTIONNO and its section's identity SECTIONID, and of a dispersed cost
    // PERCENTAGE and LABMATCOMMAINTALL.
    static QVariantMap costRowRead(const Query& list);
    // OLD_ESTIMATE, OLD_ID and the row as read (costRowRead, each OLD_ followed by the column's
    // name): what WriteCostRow changes or deletes.
    static QVariantMap costRowKey(const Query& list);

    // --- the rules, for the dialogs and the tests ---
    // A spread code as stored: upper case; anything but A, L, C, R, M is "A".
    static QString spreadCode(const QString& typed);
    // R(base x p / 100) with p first rounded half-even to two places.
    static Money percentOf(Money base, Money percentage);
    // uplift / sell x 100, rounded half-even to four places; empty when sell is 0 or below.
    static std::optional<Money> grossProfitPercent(Money uplift, Money sell);
    // The message of a refused percentage cost for the spread code.
    static QString noCostMessage(const QString& spreadCode);
    // The 23 G.P.% fields with the uplift and sell columns they read.
    struct GrossProfitField {
        QString field, uplift, sell;
    };
    static const QList<GrossProfitField>& grossProfitFields();

    Connection dbEstimate;
    Query qryMarkup;
    Query qryPrelim;
    Query qryPSum;
    Query qryChkPrelimValid;
    UpdateSql UpdatePrelim;
    UpdateSql UpdatePSum;
    StoredProc spSetLabourRate;
    StoredProc spSetLabourMarkup;
    StoredProc spSetLabourUplift;
    StoredProc spSetMaterialMarkup;
    StoredProc spSetMaterialUplift;
    StoredProc spSetTotalGrossMatLabSell;
    StoredProc spCalcPrelim;
    StoredProc spCalcPSum;
    StoredProc spSetTotal;
    Query qryChart;
    Query qryChartMatLab;
    StoredProc spUpdateChart;

private:
    void defineMarkupFields();
    void qryMarkupCalcFields(Query& q);
    void qryPrelimBeforePost(Query& q);
    void qryPSumBeforePost(Query& q);
    void reopen(Query& q);
    // Runs a Markup tab procedure with ESTIMATE, SECTIONNO (the section's number now), the value and
    // the type set.
    void setSetting(StoredProc& proc, const SectionRef& section, const QString& valueName, Money value,
                    const QString& typeName, int type);
    SectionLookup m_sections;
};
