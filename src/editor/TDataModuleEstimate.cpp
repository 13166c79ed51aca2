/*
 * Holds the estimate's connection and the queries that read its header, totals row, sections,
 * sub-sections, costing lines, parts and clipboard, and sets up how edited rows are written back.
 * Line edits are cached and written by SQL whose condition matches the line as read, by ID_NO.
 * That makes a write fail when another user changed or deleted the line since. Running totals are
 * kept by procedures fed with a line's old values (DecreaseTotals) and new values
 * (IncreaseTotals). OpenHeader must run before pricing, because SetItemPriceFromPart reads the
 * NetTrade character it caches. The sub-section list follows the current section through the
 * section list's signals. OpenItems records which section and sub-section are on show, and later
 * reads find that section's lines by identity.
 */
#include "editor/TDataModuleEstimate.h"

#include "data/DbError.h"
#include "data/DisplayFormat.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "editor/ItemEditMath.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/EstimateChangeMark.h"
#include "shared/PartSearchSql.h"

#include <QDateTime>
#include <memory>

// Besides the price flags, reads the ten material and ten labour type names that typeNames
// collects. OpenHeader caches the first characters of NETTRADE and SPLITCARTON.
const char* const TDataModuleEstimate::HeaderSql =
    "Select ESTIMATE, NETTRADE, SPLITCARTON, MATDESC1, MATDESC2, MATDESC3, MATDESC4, MATDESC5, MATDESC6, "
    "MATDESC7, MATDESC8, MATDESC9, MATDESC10, L1DESC, L2DESC, L3DESC, L4DESC, L5DESC, L6DESC, L7DESC, L8DESC, "
    "L9DESC, L10DESC, DISCLEVEL From HEADER Where ESTIMATE = :ESTIMATE";
// The estimate's totals are the SECTIONMARKUP row numbered 0. SectionSql leaves that row out, so
// the two queries never share a row.
const char* const TDataModuleEstimate::TotalSql =
    "SELECT ESTIMATE, SECTIONNO, TRADE, COST, FITTIME FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = 0";
// Ordered by number, so the list shows each section's place. Its key is SECTIONID (setUpUpdates),
// so re-reading it finds a section again by identity.
const char* const TDataModuleEstimate::SectionSql =
    "SELECT ESTIMATE, SECTIONNO, SECTIONID, SECTIONNAME, SECTIONQTY, TRADE, COST, TOTALMATCOST, FITTIME, FITADJ, COMTIME, "
    "COMADJ, MAINTTIME, MAINTADJ, TOTALFITTIME, TOTALMAINTTIME, TOTALCOMTIME, TOTALMATTRADE, COMPLETED, "
    "USESUBSECTIONS FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO <> 0 ORDER BY SECTIONNO";
// Sub-sections are read by section number, which OpenSubSections takes from the current section
// row.
const char* const TDataModuleEstimate::SubSectionSql =
    "Select * from SubSection Where Estimate = :ESTIMATE And SectionNo = :SECTIONNO ORDER BY SUBSECTIONNO";
// The lines of the section the list shows, found by its identity: after a colleague's move they are
// still that section's lines, whatever number it has now.
const char* const TDataModuleEstimate::ItemsSql =
    "Select * From Item Where Estimate = :Estimate And SectionNo = (Select SectionNo From SectionMarkup Where "
    "Estimate = :Estimate And SectionID = :SectionID) And SubSectionNo = :SubSectionNo Order By IndexID";
// SetItemPriceFromPart reads the current row's NET1, NET2, SUP1..SUP10, PREFSUP and AGREED_PRICE.
const char* const TDataModuleEstimate::PartSql =
    "Select UN, MANUFACTURER, RANGE, CATALOGUE, MANDESC, DESCRIPTION, ALTID, COMMODITY, NET1, NET2, FIT1, FIT2, "
    "FIT3, COMTIME, MAINTTIME, FIX, MATTYPE, LABTYPE, ITEM_TYPE, TOM, DATED, STATUS, PKQTY, SPLITPKQTY, PREFSUP, "
    "PDISC, SUP1, DISC1, SUP2, DISC2, SUP3, DISC3, SUP4, DISC4, SUP5, DISC5, SUP6, DISC6, SUP7, DISC7, SUP8, DISC8, "
    "SUP9, DISC9, SUP10, DISC10, DISCOUNTBAND, POA, CHANGEDDATE, CHANGEDBY, MAINTAINED, CARTONCOST, "
    "SPLITCARTONCOST, FAVORITE, AGREED_PRICE, UPDATE_RANGE From PART";
// Clipboard rows with the line's bill name and description joined from ITEM. Only SELECTED, QTY
// and BILLQTY are written back, keyed on USERID and INDEXID.
const char* const TDataModuleEstimate::ClipBoardViewSql =
    "SELECT C.USERID, C.INDEXID, C.SELECTED, C.QTY, C.BILLQTY, I.BILLNAME, I.DESCRIPTION FROM CLIPBOARD C "
    "INNER JOIN ITEM I ON I.ID_NO = C.ID_NO AND I.ESTIMATE = C.ESTIMATE WHERE C.USERID = :USERID "
    "ORDER BY C.SUBSECTION_NO, C.INDEXID";

namespace {

// insertSql binds each of these columns as a parameter of the same name.
const QStringList ItemInsertColumns{
    "ESTIMATE", "SECTIONNO", "SUBSECTIONNO", "INDEXID", "UN", "MAN", "CAT", "BILLID", "BILLNAME", "BILLQTY",
    "DESCRIPTION", "MANDESC", "SUPPLIER", "QTY", "SUBSECTIONQTY", "SECTIONQTY", "TRADECARTON", "TRADESPLITPK",
    "ACTUALTRADE", "DISC", "COSTCARTON", "COSTSPLITPK", "ACTUALCOST", "FIT", "COMTIME", "MAINTTIME", "ORGFIT",
    "ORGCOMTIME", "ORGMAINTTIME", "FIX", "MATTYPE", "LABTYPE", "CARTONSPLIT", "TOM", "ITEM_TYPE", "MAINTAINED",
    "RANGE", "GROUPID"};

const QStringList PartInsertColumns{
    "UN", "MANDESC", "COMMODITY", "MANUFACTURER", "CATALOGUE", "DESCRIPTION", "NET1", "NET2", "FIT1", "FIT2",
    "FIT3", "FIX", "MATTYPE", "TOM", "RANGE", "PREFSUP", "PDISC", "COMTIME", "MAINTTIME", "LABTYPE", "ITEM_TYPE",
    "DATED", "MAINTAINED", "CARTONCOST"};

// The columns an edit of a line may write.
const QStringList ItemModifyColumns{
    "BILLNAME", "BILLQTY", "GROUPID", "DESCRIPTION", "QTY", "ACTUALTRADE", "DISC", "ACTUALCOST", "COSTCARTON",
    "FIT", "COMTIME", "MAINTTIME", "ORGFIT", "ORGCOMTIME", "ORGMAINTTIME", "MATTYPE", "LABTYPE", "CARTONSPLIT",
    "ITEM_TYPE", "SUPPLIER", "FIX"};

// The columns a line's running totals are computed from: what a write takes off the totals.
const QStringList ItemTotalsColumns{"QTY",     "ACTUALTRADE", "ACTUALCOST", "FIT",           "COMTIME",  "MAINTTIME",
                                    "MATTYPE", "LABTYPE",     "SECTIONQTY", "SUBSECTIONQTY", "ITEM_TYPE"};

// Where a line stands: its section and sub-section with their quantities, and its place in the
// list. Other users change it without touching the line (an insert before it moves INDEXID, a
// section moved or given another quantity), so a write takes it as stored (takeStoredPlace).
const QStringList ItemPlaceColumns{"SECTIONNO", "SUBSECTIONNO", "SECTIONQTY", "SUBSECTIONQTY", "INDEXID"};

// The line as it was read, found by its identity (ID_NO, never by its place): every column its
// running totals were computed from (its section among them, as the write took it) and the columns
// `written`. A line that another user changed or deleted since is not found, so the write is
// refused rather than taking values off the totals that were never on them or overwriting the
// other user's change with what this user read before it.
QString unchangedItemCondition(const QStringList& written = {})
{
    // For example, with written {"BILLNAME", "QTY"}, QTY is already compared as a totals column
    // and only BILLNAME is appended.
    QStringList compared = ItemTotalsColumns + QStringList{"SECTIONNO", "SUBSECTIONNO"};
    for (const QString& column : written)
        if (!compared.contains(column))
            compared << column;
    return UpdateSql::unchangedCondition({"ID_NO"}, compared);
}

// The edit of a line writes only the columns that changed (so a column another user changed and
// this one did not keeps the other's value) and the totals columns (which the condition holds
// to what was read, so writing them changes nothing another user wrote).
QString itemModifySql(const QStringList& changed)
{
    // For example, if only DESCRIPTION changed, the statement writes DESCRIPTION, QTY,
    // ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE and ITEM_TYPE, in
    // ItemModifyColumns order.
    QStringList written;
    for (const QString& column : ItemModifyColumns)
        if (changed.contains(column) || ItemTotalsColumns.contains(column))
            written << column;
    return QStringLiteral("update Item set %1 where %2")
        .arg(UpdateSql::assignments(written), unchangedItemCondition(written));
}

// Null equals only null, so a value read as null and written as 0 counts as changed.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// The columns of the row being written whose value differs from the one read.
QStringList changedColumns(const Query& query)
{
    // Only ItemModifyColumns are compared. A column the query does not hold is skipped rather than
    // failing.
    QStringList changed;
    for (const QString& column : ItemModifyColumns)
        if (const Field* f = query.findField(column); f && !sameValue(f->value(), f->oldValue()))
            changed << column;
    return changed;
}

// For example, insertSql("PART", {"UN", "FIX"}) gives "insert into PART (UN, FIX) values (:UN,
// :FIX)", with `tail` appended as is.
QString insertSql(const QString& table, const QStringList& columns, const QString& tail = QString())
{
    QStringList params;
    for (const QString& c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1 (%2) values (%3)%4")
        .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), tail);
}

// The quantity-weighted values of one costing-list line: quantity times each unit value, rounded.
struct LineTotals {
    Money trade, cost, fit, com, maint;
};

// `money` maps a column name to its Money value, so the same arithmetic serves the current row,
// the values as read, and the values as written. For example, QTY 3 and ACTUALTRADE 2.50 give a
// trade total of 7.50.
template <class Get>
LineTotals lineTotals(Get money)
{
    const Money qty = money("QTY");
    return {qty * money("ACTUALTRADE"), qty * money("ACTUALCOST"), qty * money("FIT"), qty * money("COMTIME"),
            qty * money("MAINTTIME")};
}

// The header's ten type names, from the column name pattern with %1 for the type number.
QStringList typeNames(const Query& header, const char* pattern)
{
    // "MATDESC%1" yields MATDESC1 to MATDESC10, and "L%1DESC" yields L1DESC to L10DESC, always in
    // that order.
    QStringList names;
    for (int n = 1; n <= 10; ++n)
        names << header.field(QString::fromLatin1(pattern).arg(n)).asString();
    return names;
}

QChar firstCharacter(const QString& text)
{
    // Empty text gives a null QChar, so an empty NETTRADE never compares equal to 'N'.
    return text.isEmpty() ? QChar() : text.front();
}

} // namespace

// Every query and procedure is bound to dbEstimate. The update SQL and field definitions are set
// up before connectDataModule runs. qryItem starts on a plain select that readShownItems replaces.
TDataModuleEstimate::TDataModuleEstimate(const ConnectionParams& params, QObject* parent)
    : QObject(parent),
      qryHeader(dbEstimate, QString::fromLatin1(HeaderSql)),
      qryTotal(dbEstimate, QString::fromLatin1(TotalSql)),
      qrySection(dbEstimate, QString::fromLatin1(SectionSql)),
      qrySubSection(dbEstimate, QString::fromLatin1(SubSectionSql)),
      qryItem(dbEstimate, QStringLiteral("Select * From Item")),
      qryPart(dbEstimate, QString::fromLatin1(PartSql)),
      qryClipBoard(dbEstimate, QStringLiteral("Select * From CLIPBOARD")),
      qryClipBoardView(dbEstimate, QString::fromLatin1(ClipBoardViewSql)),
      qryItemPlace(dbEstimate, QStringLiteral("Select %1 From ITEM Where ID_NO = :ID_NO")
                                   .arg(ItemPlaceColumns.join(QStringLiteral(", ")))),
      spGetNextItemID(dbEstimate, QStringLiteral("SPGET_NEXT_ITEMINDEXID")),
      spIncreaseTotals(dbEstimate, QStringLiteral("INCREASE_TOTALS")),
      spDecreaseTotals(dbEstimate, QStringLiteral("DECREASE_TOTALS")),
      GetNextItemGroupID(dbEstimate, QStringLiteral("GET_NEXT_ITEM_GROUPID")),
      spEstimateLock(dbEstimate, QStringLiteral("ESTIMATE_LOCK"))
{
    setObjectName(QStringLiteral("DataModuleEstimate"));
    setUpUpdates();
    setUpFields();
    connectDataModule(dbEstimate, params);
}

TDataModuleEstimate::~TDataModuleEstimate()
{
    // Queries and procedures are released before the connection goes. A failing disconnect is
    // swallowed so the destructor never throws.
    for (Query* q : queries()) {
        q->closeQuietly();
        q->unprepare();
    }
    for (StoredProc* p : procedures())
        p->unprepare();
    if (dbEstimate.connected()) {
        try {
            dbEstimate.disconnect();
        } catch (...) {
            // The attachment is gone either way; nothing is left to write.
        }
    }
}

// The destructor releases only the queries listed here, so a new query member must be added to
// this list.
QList<Query*> TDataModuleEstimate::queries()
{
    return {&qryHeader, &qryTotal,     &qrySection,       &qrySubSection,
            &qryItem,   &qryPart,      &qryClipBoard,     &qryClipBoardView, &qryItemPlace};
}

QList<StoredProc*> TDataModuleEstimate::procedures()
{
    return {&spGetNextItemID, &spIncreaseTotals, &spDecreaseTotals, &GetNextItemGroupID, &spEstimateLock};
}

void TDataModuleEstimate::setUpUpdates()
{
    // Every column; each edit writes the statement for the columns it changed (qryItemUpdateRecord).
    UpdateItem.setModifySql(itemModifySql(ItemModifyColumns));
    // The database numbers the line (ID_NO); the number comes back into the row.
    UpdateItem.setInsertSql(insertSql(QStringLiteral("Item"), ItemInsertColumns, QStringLiteral(" returning ID_NO")));
    // A delete also requires the line to be as it was read, so values that were never on the
    // totals are not taken off them.
    UpdateItem.setDeleteSql(QStringLiteral("delete from Item where ") + unchangedItemCondition());

    // A part edit writes only its five times, found by the UN it was read with.
    UpdatePart.setModifySql(QStringLiteral(
        "update PART set FIT1 = :FIT1, FIT2 = :FIT2, FIT3 = :FIT3, COMTIME = :COMTIME, MAINTTIME = :MAINTTIME "
        "where UN = :OLD_UN"));
    UpdatePart.setInsertSql(insertSql(QStringLiteral("PART"), PartInsertColumns));

    UpdateClipBoardView.setModifySql(QStringLiteral(
        "update CLIPBOARD set SELECTED = :SELECTED, QTY = :QTY, BILLQTY = :BILLQTY where USERID = :OLD_USERID and "
        "INDEXID = :OLD_INDEXID"));
    UpdateClipBoardView.setDeleteSql(
        QStringLiteral("delete from CLIPBOARD where USERID = :OLD_USERID and INDEXID = :OLD_INDEXID"));
    UpdateClipBoardView.setInsertSql(
        QStringLiteral("insert into CLIPBOARD (SELECTED, QTY, BILLQTY) values (:SELECTED, :QTY, :BILLQTY)"));

    // Turns on cached updates and routes every write through the query's UpdateSql object.
    const auto cached = [](Query& q, UpdateSql& update, const QStringList& keys) {
        q.setCachedUpdates(true);
        q.setUpdateSql(&update);
        q.setKeyFields(keys);
        q.onUpdateRecord = applyWithUpdateObject;
    };
    // A line is known by its identity: a bookmark finds it again wherever other users' inserts moved it.
    cached(qryItem, UpdateItem, {"ITEM.ID_NO"});
    // Replaces the handler that `cached` installed, so each line edit passes through
    // qryItemUpdateRecord first.
    qryItem.onUpdateRecord = [this](Query& q, Query::UpdateKind kind) { return qryItemUpdateRecord(q, kind); };
    cached(qryPart, UpdatePart, {"PART.UN"});
    cached(qryClipBoardView, UpdateClipBoardView, {"USERID", "INDEXID"});
    // Normalises SELECTED before each post (qryClipBoardViewBeforePost).
    qryClipBoardView.beforePost = qryClipBoardViewBeforePost;
    // A section is known by its identity: re-read after a colleague's move, the list stays on it.
    qrySection.setKeyFields({"SECTIONID"});
    qrySubSection.setKeyFields({"SUBSECTIONNO"});
    // Once open, the sub-sections are always those of the current section: the costing list is
    // read for the current sub-section, which must belong to it. They are read again only when the
    // current section is another one, so that re-reading the sections keeps the sub-section.
    const auto followSection = [this] {
        runGuarded([this] {
            if (qrySection.active() && qrySubSection.active() &&
                m_subSectionsOf != std::pair{EstimateNo, currentSectionNo()})
                OpenSubSections();
        });
    };
    connect(&qrySection, &Query::currentRowChanged, this, followSection);
    connect(&qrySection, &Query::rowsReset, this, followSection);
}

void TDataModuleEstimate::setUpFields()
{
    // The line's values as the program computes them; they stand in for ITEM's stored columns of
    // the same names, which follow only once a cached change has been written.
    for (const char* name : {"TOTALTRADE", "TOTALCOST", "TOTALFITTIME", "TOTALCOMTIME", "TOTALMAINTTIME",
                             "TOTALEXTENDEDQTY"})
        qryItem.addCalculatedField(QString::fromLatin1(name), FieldType::Money);
    qryItem.onCalcFields = [this](Query& q) { qryItemCalcFields(q); };
    for (const char* name : {"TOTAL_TRADE", "TOTAL_COST", "TOTAL_FIT", "TOTAL_COMTIME", "TOTAL_MAINTTIME"})
        qrySubSection.addCalculatedField(QString::fromLatin1(name), FieldType::Money);
    qrySubSection.onCalcFields = [this](Query& q) { qrySubSectionCalcFields(q); };

    // A field, its label and its display format. An empty label or format leaves the field's own.
    struct Format {
        const char* field;
        const char* label;
        QString format;
    };
    const Format itemFormats[] = {
        {"QTY", "Qty", QuantityFormat},
        {"TRADECARTON", "Trade", PriceFormat},
        {"TRADESPLITPK", "Trade", PriceFormat},
        {"ACTUALTRADE", "Trade", PriceFormat},
        {"COSTCARTON", "Cost", PriceFormat},
        {"COSTSPLITPK", "Cost", PriceFormat},
        {"ACTUALCOST", "Cost", PriceFormat},
        {"TOTALTRADE", "Total Trade", PriceFormat},
        {"TOTALCOST", "Total Cost", PriceFormat},
        {"DISC", "Disc%", PercentageFormat},
        {"FIT", "Fit Time", TimeFormat},
        {"COMTIME", "Com Time", TimeFormat},
        {"MAINTTIME", "Maint Time", TimeFormat},
        {"TOTALFITTIME", "Total Fit Time", TimeFormat},
        {"ORGFIT", "", TimeFormat},
        {"ORGCOMTIME", "", TimeFormat},
        {"ORGMAINTTIME", "", TimeFormat},
        {"TOTALCOMTIME", "", TimeFormat},
        {"TOTALMAINTTIME", "", TimeFormat},
        {"TOTALEXTENDEDQTY", "", QuantityFormat},
        {"BILLNAME", "Bill/Group Name", {}},
        {"BILLQTY", "Bill/Group Qty", QuantityFormat},
        {"INDEXID", "Index", {}},
        {"MAN", "ManCode", {}},
        {"CAT", "Catalogue", {}},
        {"MANDESC", "Man", {}},
        {"ITEM_TYPE", "Type", {}},
        {"MATTYPE", "Mat.Type", {}},
        {"LABTYPE", "Lab.Type", {}},
    };
    for (const Format& f : itemFormats) {
        Field& field = qryItem.defineField(QString::fromLatin1(f.field));
        if (*f.label)
            field.setDisplayLabel(QString::fromLatin1(f.label));
        if (!f.format.isEmpty())
            field.setDisplayFormat(f.format);
    }
    // The sections' and the estimate's figures: sums of money, hours and time adjustments.
    const std::pair<const char*, QString> sectionFormats[] = {
        {"TRADE", MoneyFormat},          {"COST", MoneyFormat},          {"TOTALMATCOST", MoneyFormat},
        {"TOTALMATTRADE", MoneyFormat},  {"FITTIME", HoursFormat},       {"COMTIME", HoursFormat},
        {"MAINTTIME", HoursFormat},      {"TOTALFITTIME", HoursFormat},  {"TOTALCOMTIME", HoursFormat},
        {"TOTALMAINTTIME", HoursFormat}, {"FITADJ", PercentageFormat},   {"COMADJ", PercentageFormat},
        {"MAINTADJ", PercentageFormat},
    };
    for (const auto& [name, format] : sectionFormats)
        qrySection.defineField(QString::fromLatin1(name)).setDisplayFormat(format);
    qryTotal.defineField(QStringLiteral("TRADE")).setDisplayFormat(MoneyFormat);
    qryTotal.defineField(QStringLiteral("COST")).setDisplayFormat(MoneyFormat);
    qryTotal.defineField(QStringLiteral("FITTIME")).setDisplayFormat(HoursFormat);
    setPartFigureFormats(qryPart);
    for (const char* name : {"QTY", "BILLQTY"})
        qryClipBoardView.defineField(QString::fromLatin1(name)).setDisplayFormat(QuantityFormat);

    // Shows 1 as Yes and 0 as No; null and any other value show as blank.
    Field& useSubSections = qrySection.defineField(QStringLiteral("USESUBSECTIONS"));
    useSubSections.setDisplayLabel(QStringLiteral("Sub Sections"));
    useSubSections.onGetText = [](const Field& f) {
        if (f.isNull())
            return QString();
        switch (f.asInteger()) {
        case 0: return QStringLiteral("No");
        case 1: return QStringLiteral("Yes");
        default: return QString();
        }
    };
}

// ---- calculated fields and writing -------------------------------------------------------

void TDataModuleEstimate::qryItemCalcFields(Query& q)
{
    // The line totals are QTY times each unit value only, without the section and sub-section
    // quantities.
    const LineTotals t = lineTotals([&q](const char* name) { return q.field(QString::fromLatin1(name)).asMoney(); });
    q.field(QStringLiteral("TOTALTRADE")).setAsMoney(t.trade);
    q.field(QStringLiteral("TOTALCOST")).setAsMoney(t.cost);
    q.field(QStringLiteral("TOTALFITTIME")).setAsMoney(t.fit);
    q.field(QStringLiteral("TOTALCOMTIME")).setAsMoney(t.com);
    q.field(QStringLiteral("TOTALMAINTTIME")).setAsMoney(t.maint);
    // For example, SUBSECTIONQTY 4 and SECTIONQTY 3 give 12 copies, so QTY 2 gives a
    // TOTALEXTENDEDQTY of 24.
    const Money copies = Money::fromInt(q.field(QStringLiteral("SUBSECTIONQTY")).asInteger() *
                                        q.field(QStringLiteral("SECTIONQTY")).asInteger());
    q.field(QStringLiteral("TOTALEXTENDEDQTY")).setAsMoney(q.field(QStringLiteral("QTY")).asMoney() * copies);
}

void TDataModuleEstimate::qrySubSectionCalcFields(Query& q)
{
    // QTY is read as an integer; each TOTAL_ field is that quantity times the matching unit
    // column.
    const Money qty = Money::fromInt(q.field(QStringLiteral("QTY")).asInteger());
    const auto set = [&](const char* total, const char* unit) {
        q.field(QString::fromLatin1(total)).setAsMoney(qty * q.field(QString::fromLatin1(unit)).asMoney());
    };
    set("TOTAL_TRADE", "TRADE");
    set("TOTAL_COST", "COST");
    set("TOTAL_FIT", "FIT");
    set("TOTAL_COMTIME", "COMTIME");
    set("TOTAL_MAINTTIME", "MAINTTIME");
}

// Applies the statement for this kind of change and reports it applied. Any error from apply
// propagates to the poster.
Query::UpdateAction TDataModuleEstimate::applyWithUpdateObject(Query& query, Query::UpdateKind kind)
{
    query.updateSql()->apply(query, kind);
    return Query::UpdateAction::Applied;
}

Query::UpdateAction TDataModuleEstimate::qryItemUpdateRecord(Query& query, Query::UpdateKind kind)
{
    // Only a modify rebuilds its statement from the changed columns; inserts and deletes keep
    // theirs.
    if (kind == Query::UpdateKind::Modify) {
        // The statement is prepared again only when the set of changed columns differs from the last.
        const QString sql = itemModifySql(changedColumns(query));
        if (UpdateItem.sql(kind) != sql)
            UpdateItem.setModifySql(sql);
    }
    return applyWithUpdateObject(query, kind);
}

void TDataModuleEstimate::qryClipBoardViewBeforePost(Query& query)
{
    Field& selected = query.field(QStringLiteral("SELECTED"));
    const QString value = selected.asString();
    // "n" or "N" becomes "N"; anything else, empty included, becomes "Y".
    selected.setAsString(value == QLatin1String("n") || value == QLatin1String("N") ? QStringLiteral("N")
                                                                                      : QStringLiteral("Y"));
}

// ---- pricing ----------------------------------------------------------------------------

TDataModuleEstimate::StoredSection TDataModuleEstimate::storedSection(int sectionNo)
{
    // Finds the section by number, with no lock. A number no longer stored gives a StoredSection
    // with every value zero, including its number.
    Query section(dbEstimate, QStringLiteral("Select SectionQty, FitAdj, ComAdj, MaintAdj From SectionMarkup Where "
                                             "Estimate = :Estimate And SectionNo = :SectionNo"));
    section.param(QStringLiteral("Estimate")).setAsString(EstimateNo);
    section.param(QStringLiteral("SectionNo")).setAsInteger(sectionNo);
    section.open();
    if (section.isEmpty())
        return {};
    const auto money = [&](const char* name) { return section.field(QString::fromLatin1(name)).asMoney(); };
    return {sectionNo, section.field(QStringLiteral("SECTIONQTY")).asInteger(), money("FITADJ"), money("COMADJ"),
            money("MAINTADJ")};
}

TDataModuleEstimate::StoredSection TDataModuleEstimate::storedSection(const SectionRef& read)
{
    // Finds the section by identity through sectionLookup, which takes the estimate's write lock
    // and throws SectionGoneError when the section is gone.
    return sectionLookup.find(EstimateNo, read);
}

Money TDataModuleEstimate::sectionFitAdj(int sectionNo)
{
    // 0 when no section has this number.
    return storedSection(sectionNo).fitAdj;
}

QStringList TDataModuleEstimate::materialTypeNames() const
{
    return typeNames(qryHeader, "MATDESC%1");
}

QStringList TDataModuleEstimate::labourTypeNames() const
{
    return typeNames(qryHeader, "L%1DESC");
}

Money TDataModuleEstimate::percentOf(Money amount, Money percentage)
{
    // For example, amount 200 and percentage 15 give 30.
    return Money::mulDiv(amount, percentage, Money(100));
}

Money TDataModuleEstimate::adjustedTime(Money time, Money adjustment)
{
    // Adjustment 20 turns time 10 into percentOf(10, 120) = 12, and -10 turns it into 9. A zero
    // adjustment returns the time untouched, with no rounding.
    return adjustment.isZero() ? time : percentOf(time, Money(100) + adjustment);
}

void TDataModuleEstimate::SetItemPriceFromPart(int Split, int SupplierChoice, Money Discount, bool UseAgreedPrice)
{
    const auto part = [this](const QString& name) -> Field& { return qryPart.field(name); };
    const auto item = [this](const QString& name) -> Field& { return qryItem.field(name); };
    const Money net1 = part(QStringLiteral("NET1")).asMoney();
    const Money net2 = part(QStringLiteral("NET2")).asMoney();

    // The carton price is NET2 unless NET2 is zero, and the split price is NET1 unless NET1 is
    // zero. With NET1 5 and NET2 0, both prices are 5 and both letters are "S". With both zero,
    // the carton letter is "C" and the split letter is "S".
    const bool cartonFromNet2 = !net2.isZero();
    const Money tradeCarton = cartonFromNet2 ? net2 : net1;
    const QString cartonLetter = cartonFromNet2 || net1.isZero() ? QStringLiteral("C") : QStringLiteral("S");
    const bool splitFromNet1 = !net1.isZero();
    const Money tradeSplit = splitFromNet1 ? net1 : net2;
    const QString splitLetter = splitFromNet1 || net2.isZero() ? QStringLiteral("S") : QStringLiteral("C");
    item(QStringLiteral("TRADECARTON")).setAsMoney(tradeCarton);
    item(QStringLiteral("TRADESPLITPK")).setAsMoney(tradeSplit);
    const bool split = Split == 1;
    Money actualTrade = split ? tradeSplit : tradeCarton;
    item(QStringLiteral("ACTUALTRADE")).setAsMoney(actualTrade);
    item(QStringLiteral("CARTONSPLIT")).setAsString(split ? splitLetter : cartonLetter);

    // SupplierChoice 1 to 10 takes SUPn; KeepSupplier leaves SUPPLIER as it is; any other value
    // takes PREFSUP.
    if (SupplierChoice >= 1 && SupplierChoice <= 10)
        item(QStringLiteral("SUPPLIER")).setValue(part(QStringLiteral("SUP%1").arg(SupplierChoice)).value());
    else if (SupplierChoice != KeepSupplier)
        item(QStringLiteral("SUPPLIER")).setValue(part(QStringLiteral("PREFSUP")).value());

    // The discount applies only when the header's NETTRADE begins with 'N'; otherwise cost equals
    // trade and DISC is 0. For example, trade 80 with discount 25 leaves 75%, a cost of 60.
    const bool net = NetTrade == QLatin1Char('N');
    const Money disc = net ? Discount : Money();
    const Money remaining = Money(100) - disc;
    item(QStringLiteral("DISC")).setAsMoney(disc);
    item(QStringLiteral("COSTCARTON")).setAsMoney(net ? percentOf(tradeCarton, remaining) : tradeCarton);
    item(QStringLiteral("COSTSPLITPK")).setAsMoney(net ? percentOf(tradeSplit, remaining) : tradeSplit);
    item(QStringLiteral("ACTUALCOST")).setAsMoney(net ? percentOf(actualTrade, remaining) : actualTrade);

    const Money agreed = part(QStringLiteral("AGREED_PRICE")).asMoney();
    // An agreed price is used only when asked for and above zero. It replaces ACTUALCOST only;
    // COSTCARTON and COSTSPLITPK keep the discounted prices.
    if (!UseAgreedPrice || agreed <= Money())
        return;
    item(QStringLiteral("ACTUALCOST")).setAsMoney(agreed);
    if (actualTrade > Money()) {
        // DISC becomes the discount the agreed price implies: trade 80 and agreed 60 give 100 - 75
        // = 25.
        item(QStringLiteral("DISC")).setAsMoney(Money(100) - Money::mulDiv(agreed, Money(100), actualTrade));
    } else {
        item(QStringLiteral("ACTUALTRADE")).setAsMoney(agreed);
        item(QStringLiteral("DISC")).setAsMoney(Money());
    }
}

// ---- reading ----------------------------------------------------------------------------

void TDataModuleEstimate::reopen(Query& query)
{
    // Prepares only when the query is not already prepared, so repeated reopens reuse the
    // statement.
    query.close();
    if (!query.prepared())
        query.prepare();
    query.open();
}

void TDataModuleEstimate::OpenHeader()
{
    qryHeader.close();
    // The SQL is set again each time, in case another text replaced it.
    qryHeader.setSql(QString::fromLatin1(HeaderSql));
    qryHeader.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    reopen(qryHeader);
    NetTrade = firstCharacter(qryHeader.field(QStringLiteral("NETTRADE")).asString());
    SplitCarton = firstCharacter(qryHeader.field(QStringLiteral("SPLITCARTON")).asString());
}

int TDataModuleEstimate::currentSectionNo() const
{
    // 0 for a closed or empty list, which no section shown in the list can be, since SectionSql
    // excludes number 0.
    return qrySection.active() && !qrySection.isEmpty()
               ? static_cast<int>(qrySection.field(QStringLiteral("SECTIONNO")).asInteger())
               : 0;
}

SectionRef TDataModuleEstimate::currentSection() const
{
    return SectionRef::current(qrySection);
}

int TDataModuleEstimate::currentSubSectionNo() const
{
    return qrySubSection.active() && !qrySubSection.isEmpty()
               ? static_cast<int>(qrySubSection.field(QStringLiteral("SUBSECTIONNO")).asInteger())
               : 0;
}

// Scans every row by number without moving the current row; false when the list is closed.
bool TDataModuleEstimate::hasSection(int sectionNo) const
{
    if (!qrySection.active())
        return false;
    const int column = static_cast<int>(qrySection.fieldNames().indexOf(QStringLiteral("SECTIONNO")));
    for (int row = 0; row < qrySection.recordCount(); ++row)
        if (qrySection.value(row, column).toLongLong() == sectionNo)
            return true;
    return false;
}

void TDataModuleEstimate::RefreshSections()
{
    // Both bookmarks are taken before reopening. Sub-sections are read again only when the current
    // section has USESUBSECTIONS set to 1.
    const QVariant section = qrySection.bookmark();
    const QVariant subSection = qrySubSection.bookmark();
    qrySection.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    reopen(qrySection);
    if (section.isValid())
        qrySection.gotoBookmark(section);   // a section that is gone leaves the first one current
    if (currentSectionNo() == 0 || qrySection.field(QStringLiteral("USESUBSECTIONS")).asInteger() != 1)
        return;
    OpenSubSections();
    if (subSection.isValid())
        qrySubSection.gotoBookmark(subSection);
}

void TDataModuleEstimate::RefreshTotals()
{
    // Reopens both lists without keeping the current row; callers that need it take a bookmark
    // first.
    qryTotal.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    reopen(qryTotal);
    qrySection.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    reopen(qrySection);
}

void TDataModuleEstimate::OpenSubSections()
{
    qrySubSection.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    qrySubSection.param(QStringLiteral("SECTIONNO")).setAsInteger(currentSectionNo());
    // Recorded before reading, so followSection can tell whether the current section is still the
    // one read.
    m_subSectionsOf = {EstimateNo, currentSectionNo()};
    reopen(qrySubSection);
}

void TDataModuleEstimate::OpenItems()
{
    // Fixes the section and sub-section on show; ReopenItems then reads that same section even
    // after the current row has moved.
    m_shown = currentSection();
    m_shownSubSection = currentSubSectionNo();
    readShownItems();
}

void TDataModuleEstimate::ReopenItems()
{
    // Before any OpenItems there is no section on show, so the current one is taken.
    if (m_shown.isNone())
        OpenItems();
    else
        readShownItems();
}

void TDataModuleEstimate::readShownItems()
{
    // Unprepared and given ItemsSql again, because a filter or a scan may have replaced qryItem's
    // SQL. The subquery finds the number by SECTIONID, so a renumbered section still shows its
    // lines, and a deleted one shows none.
    qryItem.close();
    qryItem.unprepare();
    qryItem.setSql(QString::fromLatin1(ItemsSql));
    qryItem.param(QStringLiteral("Estimate")).setAsString(EstimateNo);
    qryItem.param(QStringLiteral("SectionID")).setAsInteger(m_shown.id);
    qryItem.param(QStringLiteral("SubSectionNo")).setAsInteger(m_shownSubSection);
    qryItem.prepare();
    qryItem.open();   // every row is fetched on opening
    qryItem.first();
}

bool TDataModuleEstimate::sectionStored(const SectionRef& section)
{
    // Counts rows with this identity, so a renumbered section still counts and a deleted one gives
    // 0.
    Query stored(dbEstimate, QStringLiteral("Select Count(*) From SectionMarkup Where Estimate = :Estimate And "
                                            "SectionID = :SectionID"));
    stored.param(QStringLiteral("Estimate")).setAsString(EstimateNo);
    stored.param(QStringLiteral("SectionID")).setAsInteger(section.id);
    stored.open();
    return stored.field(0).asInteger() != 0;
}

void TDataModuleEstimate::refuseIfShownSectionGone()
{
    // Only the list of the section on show holds its lines; a filter's or a scan's holds others.
    if (m_shown.isNone() || qryItem.sql() != QLatin1String(ItemsSql))
        return;
    if (!sectionStored(m_shown))
        throw SectionGoneError(m_shown);
}

// ---- totals procedures --------------------------------------------------------------------

void TDataModuleEstimate::runTotals(StoredProc& proc, bool oldValues)
{
    // Decrease uses the values as read and Increase uses the values as written. For example, QTY
    // changed from 2 to 3 at a trade of 10 takes 20 off the totals and puts 30 on.
    const auto value = [this, oldValues](const char* name) {
        Field& f = qryItem.field(QString::fromLatin1(name));
        return oldValues ? f.oldValue() : f.value();
    };
    const auto money = [&](const char* name) { return variantToMoney(value(name), QString::fromLatin1(name)); };
    const LineTotals t = lineTotals(money);
    // Prepared on first use only; later calls only rebind the parameters.
    if (!proc.prepared())
        proc.prepare();
    proc.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    for (const char* name : {"SECTIONNO", "SUBSECTIONNO", "SECTIONQTY", "SUBSECTIONQTY", "MATTYPE", "LABTYPE"})
        proc.param(QString::fromLatin1(name)).setAsInteger(variantToInteger(value(name), QString::fromLatin1(name)));
    proc.param(QStringLiteral("TOTALTRADE")).setAsMoney(t.trade);
    proc.param(QStringLiteral("TOTALCOST")).setAsMoney(t.cost);
    proc.param(QStringLiteral("TOTALFITTIME")).setAsMoney(t.fit);
    proc.param(QStringLiteral("TOTALCOMTIME")).setAsMoney(t.com);
    proc.param(QStringLiteral("TOTALMAINTTIME")).setAsMoney(t.maint);
    proc.execute();
}

void TDataModuleEstimate::IncreaseTotals()
{
    runTotals(spIncreaseTotals, false);
}

void TDataModuleEstimate::DecreaseTotals()
{
    runTotals(spDecreaseTotals, true);
}

void TDataModuleEstimate::LockEstimate()
{
    // Runs ESTIMATE_LOCK for this estimate, preparing it on first use.
    if (!spEstimateLock.prepared())
        spEstimateLock.prepare();
    spEstimateLock.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
    spEstimateLock.execute();
}

QVariantMap TDataModuleEstimate::storedPlace()
{
    qryItemPlace.close();
    if (!qryItemPlace.prepared())
        qryItemPlace.prepare();
    // Read by ID_NO, so the line is found wherever other users have moved it. An empty map means
    // it was deleted.
    qryItemPlace.param(QStringLiteral("ID_NO")).setValue(qryItem.field(QStringLiteral("ID_NO")).value());
    qryItemPlace.open();
    QVariantMap place;
    if (!qryItemPlace.isEmpty())
        for (const QString& column : ItemPlaceColumns)
            place.insert(column, qryItemPlace.field(column).value());
    qryItemPlace.close();
    return place;
}

void TDataModuleEstimate::takeStoredPlace()
{
    const QVariantMap place = storedPlace();
    // A deleted line refuses the write, with SectionGoneError when the whole section on show is
    // gone, otherwise as changed since read.
    if (place.isEmpty()) {
        refuseIfShownSectionGone();
        throw UpdateSql::changedSinceRead();
    }
    // The row takes the stored place, so totals and the write use the section, quantities and
    // index as they stand now.
    qryItem.takeStoredValues(place);
}

int TDataModuleEstimate::storedIndexOfCurrentLine()
{
    const QVariantMap place = storedPlace();
    if (place.isEmpty()) {
        refuseIfShownSectionGone();
        throw DbError(QStringLiteral("The line to insert before has been deleted by another user since the list was "
                                     "read: nothing was added. Read the costing list again and add once more."));
    }
    // The line's current INDEXID, which other users' inserts may have moved since it was read.
    return place.value(QStringLiteral("INDEXID")).toInt();
}

void TDataModuleEstimate::ReCalcEstimateAndRefresh(QString* mark)
{
    try {
        StoredProc WorkProc(dbEstimate, QStringLiteral("RECALC_ESTIMATE"));
        // The mark is read in the same retried call, after the recalculation. On failure it is
        // cleared and the error is shown.
        runWriteRetrying(dbEstimate, [&] {
            if (!WorkProc.prepared())
                WorkProc.prepare();
            WorkProc.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
            WorkProc.execute();
            if (mark)
                *mark = estimateChangeMark(dbEstimate, EstimateNo);
        });
    } catch (const std::exception& e) {
        if (mark)
            mark->clear();
        Dialogs::information(QString::fromUtf8(e.what()));
    }
    // The lists are refreshed whether or not the recalculation succeeded. Unlike RefreshSections,
    // sub-sections are read again whatever USESUBSECTIONS holds.
    const QVariant section = qrySection.bookmark();
    const QVariant subSection = qrySubSection.bookmark();
    RefreshTotals();
    if (section.isValid())
        qrySection.gotoBookmark(section);
    OpenSubSections();
    if (subSection.isValid())
        qrySubSection.gotoBookmark(subSection);
}

void TDataModuleEstimate::SetBudgetCost(Connection& connection)
{
    // Runs on the connection it is given, not on dbEstimate, preparing the procedure in each
    // attempt. Errors propagate to the caller.
    StoredProc WorkProc(connection, QStringLiteral("SET_BUDGET_COST"));
    runWriteRetrying(connection, [&] {
        WorkProc.prepare();
        WorkProc.param(QStringLiteral("ESTIMATE")).setAsString(EstimateNo);
        WorkProc.execute();
    });
}
