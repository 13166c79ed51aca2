/*
 * Holds the alternate-part groups and the members of the current group on their own connection.
 * Moving to, editing or removing a group row reruns RefreshAltDetail, which keeps qryAltDetail on
 * the current qryAlt row. Every write runs through writeOrRefuse and then runWriteSequence on
 * dbData. Each write reuses the shared statement Qry, closing it and setting its SQL at the start.
 */
#include "shared/TDataModuleAltPart.h"

#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "shared/TDataModuleData.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

namespace {

const QString AltSql = QStringLiteral("SELECT * FROM ALT");
// The inner joins leave out a member whose manufacturer or part row is missing, so such a member
// is not listed.
const QString AltDetailSql = QStringLiteral(
    "SELECT AD.ALTID, AD.MANCODE, AD.UN, AD.MANGROUP, M.SHORTDESC, P.CATALOGUE, P.DESCRIPTION "
    "FROM ALTDETAIL AD INNER JOIN MAN M ON (AD.MANCODE = M.CODE) "
    "INNER JOIN PART P ON (AD.UN = P.UN) WHERE AD.ALTID = :ALTID");
// A member only for a part still in the catalogue (the list may be older than a colleague's delete).
const QString InsertAltDetailSql = QStringLiteral(
    "INSERT INTO ALTDETAIL (ALTID, MANCODE, UN, MANGROUP) SELECT CAST(:ALTID AS INTEGER), CAST(:MANCODE AS INTEGER), "
    "P.UN, CAST(:MANGROUP AS VARCHAR(15)) FROM PART P WHERE P.UN = :UN");
const QString DeleteAltDetailSql = QStringLiteral("Delete From AltDetail Where ALTID = :ALTID AND UN = :UN");
// Marks the part with its group; addAltDetail runs it only after the insert has added a row.
const QString LinkPartSql = QStringLiteral("Update Part Set AltID = :AltID Where UN = :UN");

} // namespace

TDataModuleAltPart::TDataModuleAltPart(const ConnectionParams& params, QObject* parent)
    : QObject(parent), qryAlt(dbData, AltSql), qryAltDetail(dbData, AltDetailSql), Qry(dbData, InsertAltDetailSql)
{
    // RETURNING ID lets NewAltGroup read the ID the database gave the new group from Qry right
    // after execute.
    UpdateAlt.setInsertSql(QStringLiteral("INSERT INTO ALT (DESCRIPTION) VALUES (:DESCRIPTION) RETURNING ID"));
    UpdateAlt.setGuardedModify(QStringLiteral("ALT"), {QStringLiteral("ID")}, {QStringLiteral("DESCRIPTION")});
    UpdateAlt.nameRows(QStringLiteral("Alternate-part group"), QStringLiteral("DESCRIPTION"));
    UpdateAlt.setRowsNotPermitted(QStringLiteral("alternate-part groups"));
    UpdateAlt.setDeleteSql(QStringLiteral("DELETE FROM ALT WHERE ID = :OLD_ID"));
    qryAlt.setUpdateSql(&UpdateAlt);
    qryAlt.setKeyFields({QStringLiteral("ID")});
    qryAlt.defineField(QStringLiteral("DESCRIPTION")).setDisplayLabel(QStringLiteral("Description"));

    // Shown and moved through, never written: members are added and removed through Qry.
    qryAltDetail.setCachedUpdates(true);
    // Every cached change is reported as applied without being written, so edits in qryAltDetail
    // never reach the database.
    qryAltDetail.onUpdateRecord = [](Query&, Query::UpdateKind) { return Query::UpdateAction::Applied; };
    qryAltDetail.setKeyFields({QStringLiteral("ALTID"), QStringLiteral("UN")});
    for (const char* name : {"ALTID", "MANCODE", "UN", "MANGROUP", "SHORTDESC", "CATALOGUE", "DESCRIPTION"})
        qryAltDetail.defineField(QString::fromLatin1(name)).setRequired(true);
    // MANCODE and UN are hidden from display but still loaded; DeleteAltDetail reads UN from the
    // current row.
    qryAltDetail.defineField(QStringLiteral("MANCODE")).setVisible(false);
    qryAltDetail.defineField(QStringLiteral("UN")).setVisible(false);

    // The members follow every change of the group row: moving, reading, editing, removing.
    const auto follow = [this] { runGuarded([this] { RefreshAltDetail(); }); };
    connect(&qryAlt, &Query::currentRowChanged, this, follow);
    connect(&qryAlt, &Query::rowChanged, this, follow);
    connect(&qryAlt, &Query::rowRemoved, this, follow);
    connectDataModule(dbData, params);
}

TDataModuleAltPart::~TDataModuleAltPart()
{
    // The queries are closed in the order queries() lists them, Qry first, before the connection
    // is dropped.
    for (Query* query : queries()) {
        query->closeQuietly();
        query->unprepare();
    }
    runGuarded([this] { dbData.disconnect(); });
}

QList<Query*> TDataModuleAltPart::queries()
{
    return {&Qry, &qryAltDetail, &qryAlt};
}

void TDataModuleAltPart::RefreshAltDetail()
{
    qryAltDetail.close();
    // While qryAlt is closed, the members stay closed. While it is open but empty, ALTID is set
    // null, and since no ALTID equals null the query opens with no rows.
    if (!qryAlt.active())
        return;
    qryAltDetail.setSql(AltDetailSql);
    Param& altId = qryAltDetail.param(QStringLiteral("ALTID"));
    if (qryAlt.isEmpty())
        altId.setNull();
    else
        altId.setValue(qryAlt.field(QStringLiteral("ID")).value());
    qryAltDetail.prepare();
    qryAltDetail.open();
}

void TDataModuleAltPart::writeOrRefuse(const std::function<void()>& write)
{
    refuseNotPermitted(write, UpdateAlt.notPermittedText(), {});
}

QVariant TDataModuleAltPart::NewAltGroup(const QString& description)
{
    QVariant id;
    writeOrRefuse([&] {
        runWriteSequence(dbData, nullptr, [&] {
            Qry.close();
            Qry.setSql(UpdateAlt.sql(Query::UpdateKind::Insert));
            Qry.prepare();
            Qry.param(QStringLiteral("DESCRIPTION")).setAsString(description);
            Qry.execute();
            // The ID is read from the returned row before Qry is closed below.
            id = Qry.field(QStringLiteral("ID")).value();
        });
    });
    // Qry is closed again after a finished insert, so its returned row is not left open.
    Qry.close();
    return id;
}

void TDataModuleAltPart::AddAltDetail(const QVariant& altId, const QVariant& un, const QVariant& manCode,
                                      const QVariant& manGroup)
{
    writeOrRefuse([&] { addAltDetail(altId, un, manCode, manGroup); });
}

void TDataModuleAltPart::addAltDetail(const QVariant& altId, const QVariant& un, const QVariant& manCode,
                                      const QVariant& manGroup)
{
    runWriteSequence(dbData, nullptr, [&] {
        Qry.close();
        Qry.setSql(InsertAltDetailSql);
        Qry.prepare();
        Qry.param(QStringLiteral("ALTID")).setValue(altId);
        Qry.param(QStringLiteral("UN")).setValue(un);
        Qry.param(QStringLiteral("MANCODE")).setValue(manCode);
        Qry.param(QStringLiteral("MANGROUP")).setValue(manGroup);
        Qry.execute();
        // No row inserted means the INSERT…SELECT found no PART with that UN. Throwing inside the
        // sequence fails the whole write and skips the link update.
        if (Qry.rowsAffected() == 0)
            throw PartGoneError(un.toString());
        // The link runs on dbData inside the same sequence as the insert, so the member and the
        // part's mark are written together.
        Query link(dbData, LinkPartSql);
        link.param(QStringLiteral("AltID")).setValue(altId);
        link.param(QStringLiteral("UN")).setValue(un);
        link.execute();
    });
}

void TDataModuleAltPart::DeleteAltDetail()
{
    // With no member listed there is nothing to delete, and no message is shown.
    if (!qryAltDetail.active() || qryAltDetail.isEmpty())
        return;
    try {
        writeOrRefuse([this] {
            runWriteSequence(dbData, nullptr, [this] {
                Qry.close();
                Qry.setSql(DeleteAltDetailSql);
                Qry.prepare();
                // The keys come from the current member row, so qryAltDetail must be on the member
                // to remove.
                Qry.param(QStringLiteral("ALTID")).setValue(qryAltDetail.field(QStringLiteral("ALTID")).value());
                Qry.param(QStringLiteral("UN")).setValue(qryAltDetail.field(QStringLiteral("UN")).value());
                Qry.execute();
            });
        });
    } catch (const std::exception& e) {
        Dialogs::error(QStringLiteral("Unable to remove the selected part from this alternate-part group.\n")
                       + QString::fromUtf8(e.what()));
    }
}
