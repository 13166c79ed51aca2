#include "shared/TDataModuleData.h"
#include "shared/PartSearchSql.h"

#include "data/SqlValue.h"
#include "data/WriteRetry.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/TextUtils.h"

#include <utility>

namespace {

const QString DefaultSql = QStringLiteral("select * from Defaults");
const QString DefaultViewSql = QStringLiteral("select * from Defaults_View");
const QString PartSql = QStringLiteral("Select P.* from Part P Where P.UN = ''");
const QString ManWideSql = QStringLiteral("SELECT DISTINCT M.DESCRIPTION, M.CODE, M.SHORTDESC, M.WEB\n"
                                          "FROM MAN M\n"
                                          "ORDER BY M.DESCRIPTION");
const QString ManSubSql = QStringLiteral("SELECT DISTINCT M.CODE, M.SUBCODE, M.DESCRIPTION, M.SHORTDESC\n"
                                         "FROM ManSub M\n"
                                         "WHERE M.Code = :CODE\n"
                                         "ORDER BY M.DESCRIPTION");
const QString SupplierSql = QStringLiteral("SELECT ID, NAME\n"
                                           "FROM SUPPLIER\n"
                                           "ORDER BY NAME");
const QString AssSql = QStringLiteral("SELECT * FROM ASS");
const QString AssDetailSql = QStringLiteral(
    "SELECT A.ASSID, A.QTY, A.FIT, A.COM, A.MAINT, A.AVAILABLE, A.UN, P.DESCRIPTION FROM ASSDETAIL A "
    "INNER JOIN PART P ON A.UN = P.UN WHERE A.ASSID = :ASSID");
const QString DefSectionSql = QStringLiteral("Select * From DefaultSections");
const QString ComSql = QStringLiteral("SELECT DISTINCT C.DESCRIPTION, C.CODE\n"
                                      "FROM ComP C\n"
                                      "ORDER BY C.DESCRIPTION");
const QString ComSubSql = QStringLiteral("SELECT DISTINCT CS.CODEMAIN, CS.CODEDETAIL, CS.DESCRIPTION\n"
                                         "FROM COMS CS \n"
                                         "WHERE CS.CodeMain = :CODEMAIN\n"
                                         "ORDER BY CS.DESCRIPTION");
const QString Job_StatusSql = QStringLiteral("SELECT *\n"
                                             "FROM JOB_STATUS\n"
                                             "ORDER BY DESCRIPTION");
const QString DataSheet_LookupSql = QStringLiteral("Select ID\n"
                                                   "     , DESCRIPTION\n"
                                                   "     , FILENAME\n"
                                                   "     , HYPERLINK\n"
                                                   "From ATTACHMENT_LOOKUP\n"
                                                   "Order by Description");
const QString QuoteSql = QStringLiteral("SELECT ID\n"
                                        "     , LETTER_TEXT\n"
                                        "     , TERMS_HEADER\n"
                                        "     , TERMS\n"
                                        "     , FOOTER\n"
                                        "FROM QUOTE");

const QString CatalogueExistsSql = QStringLiteral(
    "Select P.Catalogue From Part P Where P.Manufacturer = :Manufacturer And P.Catalogue = :Catalogue");

// The catalogue data of a part that its update object writes: everything the Parts page edits,
// with the prices, packs, times, types and suppliers. The insert adds UN, MAINTAINED and FAVORITE;
// the modify adds FAVORITE, ITEM_TYPE and AGREED_PRICE. The costs are not among them: the database
// figures them from the prices on every write (PART_COST).
const QStringList PartCatalogueColumns{
    QStringLiteral("MANUFACTURER"), QStringLiteral("RANGE"),      QStringLiteral("MANDESC"),
    QStringLiteral("CATALOGUE"),    QStringLiteral("DESCRIPTION"), QStringLiteral("COMMODITY"),
    QStringLiteral("NET1"),         QStringLiteral("NET2"),       QStringLiteral("PKQTY"),
    QStringLiteral("SPLITPKQTY"),
    QStringLiteral("FIT1"),         QStringLiteral("FIT2"),       QStringLiteral("FIT3"),
    QStringLiteral("COMTIME"),      QStringLiteral("MAINTTIME"),  QStringLiteral("MATTYPE"),
    QStringLiteral("LABTYPE"),      QStringLiteral("PREFSUP"),    QStringLiteral("PDISC"),
    QStringLiteral("SUP1"),         QStringLiteral("SUP2"),       QStringLiteral("SUP3"),
    QStringLiteral("SUP4"),         QStringLiteral("SUP5"),       QStringLiteral("SUP6"),
    QStringLiteral("SUP7"),         QStringLiteral("SUP8"),       QStringLiteral("SUP9"),
    QStringLiteral("SUP10"),        QStringLiteral("DISC1"),      QStringLiteral("DISC2"),
    QStringLiteral("DISC3"),        QStringLiteral("DISC4"),      QStringLiteral("DISC5"),
    QStringLiteral("DISC6"),        QStringLiteral("DISC7"),      QStringLiteral("DISC8"),
    QStringLiteral("DISC9"),        QStringLiteral("DISC10"),     QStringLiteral("TOM"),
};

// What a part edit may write.
const QStringList PartModifyColumns = PartCatalogueColumns
    + QStringList{QStringLiteral("FAVORITE"), QStringLiteral("ITEM_TYPE"), QStringLiteral("AGREED_PRICE")};

} // namespace

TDataModuleData::TDataModuleData(const ConnectionParams& params, QObject* parent)
    : QObject(parent),
      qryDefault(dbData, DefaultSql),
      qryDefaultView(dbData, DefaultViewSql),
      qryPart(dbData, PartSql),
      qryManWide(dbData, ManWideSql),
      qryManSub(dbData, ManSubSql),
      qrySupplier(dbData, SupplierSql),
      qryAss(dbData, AssSql),
      qryAssDetail(dbData, AssDetailSql),
      qryDefSection(dbData, DefSectionSql),
      qryCom(dbData, ComSql),
      qryComSub(dbData, ComSubSql),
      qryJob_Status(dbData, Job_StatusSql),
      qryDataSheet_Lookup(dbData, DataSheet_LookupSql),
      qryQuote(dbData, QuoteSql)
{
    setUpWriting();
    setUpDisplay();
    // The lines follow the current assembly; closing the assemblies closes the lines.
    connect(&qryAss, &Query::currentRowChanged, this, [this] { runGuarded([this] { ReopenAssemblyDetails(); }); });
    connectDataModule(dbData, params);
}

TDataModuleData::~TDataModuleData()
{
    for (Query* query : queries()) {
        // A pending change that cannot be written is reported; the other lists still close.
        runGuarded([query] { query->close(); });
        query->unprepare();
    }
    runGuarded([this] { dbData.disconnect(); });
}

QList<Query*> TDataModuleData::queries()
{
    return {&qryDefault, &qryDefaultView, &qryPart,   &qryManWide,   &qryManSub,
            &qrySupplier, &qryAss,        &qryAssDetail, &qryDefSection, &qryCom,
            &qryComSub,  &qryJob_Status, &qryDataSheet_Lookup, &qryQuote};
}

void TDataModuleData::setUpWriting()
{
    qryDefault.setCachedUpdates(true);

    // The defaults row, by the rule for two users: a running number that another user advanced
    // meanwhile is not set back, and a setting another user changed is not overwritten unseen.
    UpdateDefault.setGuardedModify(QStringLiteral("DEFAULTS"), {QStringLiteral("UN")});
    UpdateDefault.nameRows(QStringLiteral("The defaults row"));
    UpdateDefault.setRowsNotPermitted(QStringLiteral("the defaults"));
    UpdateDefault.setDeleteSql(QStringLiteral("DELETE FROM DEFAULTS WHERE UN = :OLD_UN"));
    qryDefaultView.setUpdateSql(&UpdateDefault);
    qryDefaultView.setKeyFields({QStringLiteral("UN")});
    useRetriedWriting(qryDefaultView);

    // Parts: written when the owner applies them.
    UpdatePart.setInsertSql(UpdateSql::insertSql(QStringLiteral("PART"), QStringList{QStringLiteral("UN")} + PartCatalogueColumns
                                                                   + QStringList{QStringLiteral("MAINTAINED"), QStringLiteral("FAVORITE")}));
    // A part edit writes by the rule for two users (qryPartUpdateRecord).
    UpdatePart.setGuardedModify(QStringLiteral("PART"), {QStringLiteral("UN")}, PartModifyColumns);
    UpdatePart.setRefusal([](const Query& q) {
        return QStringLiteral("Part %1 has been changed by another user, or by a global update, since the list was "
                              "read: your change was not saved.\rThe list has been read again; make your change "
                              "again if it is still needed.")
            .arg(q.field(QStringLiteral("CATALOGUE")).oldValue().toString());
    });
    // A role that may only add parts and change their times (an estimator's).
    UpdatePart.setRowsNotPermitted(QStringLiteral("parts other than their times"));
    // A part that an assembly or an alternate-part group took up meanwhile is not deleted (the
    // delete finds no row and is refused): their lines would point at nothing.
    UpdatePart.setDeleteSql(QStringLiteral("DELETE FROM PART WHERE UN = :OLD_UN "
                                           "AND NOT EXISTS (SELECT 1 FROM ASSDETAIL D WHERE D.UN = :OLD_UN) "
                                           "AND NOT EXISTS (SELECT 1 FROM ALTDETAIL D WHERE D.UN = :OLD_UN)"));
    qryPart.setCachedUpdates(true);
    qryPart.setUpdateSql(&UpdatePart);
    qryPart.setKeyFields({QStringLiteral("UN")});
    qryPart.onUpdateRecord = [this](Query& q, Query::UpdateKind kind) { return qryPartUpdateRecord(q, kind); };

    // The assembly lines on screen may be edited for the next insert, but are never written.
    qryAssDetail.setCachedUpdates(true);
    qryAssDetail.onUpdateRecord = [](Query&, Query::UpdateKind) { return Query::UpdateAction::Applied; };

    UpdateDefSection.setKeyedStatements(QStringLiteral("DEFAULTSECTIONS"), QStringLiteral("NAME"), {QStringLiteral("NAME")});
    UpdateDefSection.nameRows(QStringLiteral("Default section"), QStringLiteral("NAME"));
    UpdateDefSection.setRowsNotPermitted(QStringLiteral("default sections"));
    qryDefSection.setUpdateSql(&UpdateDefSection);
    qryDefSection.setKeyFields({QStringLiteral("NAME")});
    useRetriedWriting(qryDefSection);

    UpdateJob_Status.setKeyedStatements(QStringLiteral("JOB_STATUS"), QStringLiteral("DESCRIPTION"),
                       {QStringLiteral("DESCRIPTION")}, QStringLiteral("ID"));
    UpdateJob_Status.nameRows(QStringLiteral("Job status"), QStringLiteral("DESCRIPTION"));
    UpdateJob_Status.setRowsNotPermitted(QStringLiteral("job states"));
    qryJob_Status.setUpdateSql(&UpdateJob_Status);
    qryJob_Status.setKeyFields({QStringLiteral("ID")});
    useRetriedWriting(qryJob_Status);

    // The database numbers new data sheets.
    UpdateDataSheet_Lookup.setKeyedStatements(QStringLiteral("ATTACHMENT_LOOKUP"), QStringLiteral("ID"),
                       {QStringLiteral("DESCRIPTION"), QStringLiteral("FILENAME"), QStringLiteral("HYPERLINK")},
                       QStringLiteral("ID"));
    UpdateDataSheet_Lookup.nameRows(QStringLiteral("Data sheet"), QStringLiteral("DESCRIPTION"));
    UpdateDataSheet_Lookup.setRowsNotPermitted(QStringLiteral("data sheets"));
    qryDataSheet_Lookup.setUpdateSql(&UpdateDataSheet_Lookup);
    qryDataSheet_Lookup.setKeyFields({QStringLiteral("ID")});
    useRetriedWriting(qryDataSheet_Lookup);

    // The quotation texts: one row, edited in place and applied by its owner, by the rule for two
    // users: a text another user saved meanwhile is neither set back nor overwritten unseen.
    UpdateQuote.setGuardedModify(QStringLiteral("QUOTE"), {QStringLiteral("ID")},
                                 {QStringLiteral("LETTER_TEXT"), QStringLiteral("TERMS_HEADER"), QStringLiteral("TERMS"),
                                  QStringLiteral("FOOTER")});
    UpdateQuote.nameRows(QStringLiteral("The row of quotation texts"));
    UpdateQuote.setRowsNotPermitted(QStringLiteral("the quotation texts"));
    qryQuote.setCachedUpdates(true);
    qryQuote.setUpdateSql(&UpdateQuote);
    qryQuote.setKeyFields({QStringLiteral("ID")});
}

void TDataModuleData::setUpDisplay()
{
    qryPart.defineField(QStringLiteral("MAINTAINED")).onGetText = [](const Field& f) {
        if (f.isNull() || f.asInteger() == 0)
            return QStringLiteral("No");
        return f.asInteger() == 1 ? QStringLiteral("Yes") : f.asString();
    };
    qryPart.defineField(QStringLiteral("CARTONCOST")).setReadOnly(true);
    qryPart.defineField(QStringLiteral("SPLITCARTONCOST")).setReadOnly(true);
    setPartFigureFormats(qryPart);
    setAssemblyLineFormats(qryAssDetail);

    Field& fileName = qryDataSheet_Lookup.defineField(QStringLiteral("FILENAME"));
    fileName.setDisplayLabel(QStringLiteral("File and Location"));
    // Characters, not UTF-16 units: a symbol at the limit is shown whole, never cut in half.
    fileName.onGetText = [](const Field& f) { return leftCharacters(f.asString(), 1024); };
}

// A part edit writes only the columns the user changed, and only while each of them still holds
// what was read: what another user or a global update changed meanwhile is never set back, and a
// change to a column that was changed meanwhile is refused (RowChangedError). A part without a key
// cannot be told apart from other such rows: its modification is dropped rather than written. Any
// failure is raised to the owner applying the updates.
Query::UpdateAction TDataModuleData::qryPartUpdateRecord(Query& query, Query::UpdateKind kind)
{
    if (kind == Query::UpdateKind::Modify && query.field(QStringLiteral("UN")).asString().isEmpty())
        return Query::UpdateAction::Applied;
    query.applyUpdate(kind);
    return Query::UpdateAction::Applied;
}

PartGoneError::PartGoneError(const QString& un)
    : AppError(QStringLiteral("Part %1 is no longer in the catalogue: another user has deleted it since the list was "
                              "read.").arg(un))
{
}

void TDataModuleData::SavePartEdit()
{
    try {
        // A global update or a colleague's save still running holds the row: the save waits it out,
        // and then finds the columns it guards changed or not.
        saveRetrying(qryPart, WriteKind::Part);
    } catch (const DroppedChangeError& e) {
        Dialogs::error(e.message());
    }
}

bool TDataModuleData::CatalogueExists(int manufacturer, const QString& catalogue)
{
    try {
        Query query(dbData, CatalogueExistsSql);
        query.param(QStringLiteral("Manufacturer")).setAsInteger(manufacturer);
        query.param(QStringLiteral("Catalogue")).setAsString(catalogue);
        query.open();
        return !query.isEmpty();
    } catch (const std::exception&) {
        Dialogs::error(QStringLiteral("Error Checking for duplicate. Unable to add Item"));
        throw Abort();
    }
}

void TDataModuleData::SearchParts(const QString& catalogue, const QString& allWords, int matchMode,
                                  const QString& rangeText, const QString& manufacturerText, const QString& anyWords)
{
    PartSearchCriteria criteria;
    if (!manufacturerText.isEmpty())
        criteria.manufacturer = qryManWide.field(QStringLiteral("CODE")).value();
    if (!rangeText.isEmpty())
        criteria.range = qryManSub.field(QStringLiteral("SUBCODE")).value();
    criteria.catalogue = catalogue;
    criteria.catalogueContains = matchMode != 0;
    criteria.allWords = allWords;
    criteria.anyWords = anyWords;
    const PartSearchSql search = PartSearchSql::build(criteria);
    if (!search.hasCondition) {
        Dialogs::information(QStringLiteral("No search criteria entered!"));
        return;
    }
    search.open(qryPart, QStringLiteral("Order by Manufacturer, Catalogue "));
}

void TDataModuleData::OpenManufacturers()
{
    if (!qryManWide.active())
        qryManWide.open();
}

void TDataModuleData::OpenManufacturerRanges()
{
    qryManSub.close();
    qryManSub.param(QStringLiteral("CODE")).setValue(qryManWide.field(QStringLiteral("CODE")).value());
    qryManSub.open();
}

void TDataModuleData::OpenCommodities()
{
    if (!qryCom.active())
        qryCom.open();
}

void TDataModuleData::OpenCommoditySubGroups()
{
    qryComSub.close();
    qryComSub.param(QStringLiteral("CODEMAIN")).setAsString(qryCom.field(QStringLiteral("CODE")).asString());
    qryComSub.open();
}

void TDataModuleData::ReopenAssemblyDetails()
{
    qryAssDetail.close();
    qryAssDetail.unprepare();
    if (!qryAss.active())
        return;
    qryAssDetail.setSql(AssDetailSql);
    Param& assId = qryAssDetail.param(QStringLiteral("ASSID"));
    if (qryAss.isEmpty())
        assId.setNull();
    else
        assId.setValue(qryAss.field(QStringLiteral("ID")).value());
    qryAssDetail.prepare();
    qryAssDetail.open();
}
