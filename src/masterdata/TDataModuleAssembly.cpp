/*
 * Keeps an assembly list, qryAss, and the lines of its current assembly, qryAssDetail, on the
 * module's own connection dbData. Each change of qryAss's current row reads the lines again. Every
 * write (new, copy, rename, delete, and adding, updating or deleting a line) goes through
 * writeOrRefuse, and most run inside runWriteSequence. After a write, the list is reopened and
 * positioned by ID. Qry is a shared scratch query: each use sets its SQL afresh. currentAssemblyId
 * returns 0 when there is no saved current row, and checkedCurrentId throws in that case instead.
 */
#include "masterdata/TDataModuleAssembly.h"

#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "shared/PartSearchSql.h"
#include "shared/TDataModuleData.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"

namespace {

// The inner join leaves out lines whose part is not in PART; DESCRIPTION comes from the part.
const QString AssDetailSql = QStringLiteral(
    "SELECT A.ASSID, A.QTY, A.FIT, A.COM, A.MAINT, A.AVAILABLE, A.UN, P.DESCRIPTION FROM ASSDETAIL A "
    "INNER JOIN PART P ON (A.UN = P.UN) WHERE A.ASSID = :ASSID");
const QString AllAssembliesSql = QStringLiteral("SELECT * FROM Ass ORDER BY NAME");
// SearchAssemblies upper-cases the parameter, so this is a case-insensitive prefix match. For
// example, "cab" becomes "CAB" and matches "Cable kit".
const QString AssembliesStartingSql = QStringLiteral("SELECT * FROM Ass Where Upper(NAME) STARTING WITH :NAME ORDER BY NAME");
// RETURNING gives the new row's ID, which NewAssembly reads from Qry.
const QString NewAssemblySql = QStringLiteral("INSERT INTO Ass (NAME) VALUES (:NAME) RETURNING ID");
// An exact, case-sensitive comparison of the name.
const QString NameTakenSql = QStringLiteral("SELECT 1 FROM Ass WHERE NAME = :NAME");
// A line only for a part still in the catalogue (the list may be older than a colleague's delete).
const QString InsertAssDetailSql = QStringLiteral(
    "Insert Into AssDetail (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) "
    "Select Cast(:ASSID As Integer), P.UN, Cast(:QTY As D_QTY4), Cast(:FIT As D_TIME3), Cast(:COM As D_TIME3), "
    "Cast(:MAINT As D_TIME3), Cast(:AVAILABLE As D_FLAG) From Part P Where P.UN = :UN");
// A line is identified by its assembly and part together.
const QString DeleteAssDetailSql = QStringLiteral("Delete From AssDetail Where ASSID = :ASSID AND UN = :UN ");

// Reads a list again after a failed write; the failed write is the error to report.
void rereadQuietly(const std::function<void()>& reread)
{
    // Any error from the re-read is swallowed so that the write's own exception is the one
    // rethrown.
    try {
        reread();
    } catch (...) {
    }
}

}

// qryAss has no SQL until the first search; reopenAt returns early until then.
TDataModuleAssembly::TDataModuleAssembly(const ConnectionParams& params, QObject* parent)
    : QObject(parent),
      qryAss(dbData),
      qryAssDetail(dbData, AssDetailSql),
      spCopyAssembly(dbData, QStringLiteral("SPCOPYASSEMBLY")),
      Qry(dbData)
{
    // Updates to ASS are keyed on ID, and NAME is the column written.
    UpdateAss.setKeyedStatements(QStringLiteral("ASS"), QStringLiteral("ID"), {QStringLiteral("NAME")}, QStringLiteral("ID"));
    UpdateAss.nameRows(QStringLiteral("Assembly"), QStringLiteral("NAME"));
    UpdateAss.setRowsNotPermitted(QString::fromLatin1(RowsNotPermitted));
    qryAss.setUpdateSql(&UpdateAss);
    qryAss.setKeyFields({QStringLiteral("ASS.ID")});
    // Line updates are keyed on ASSID and UN, and only QTY and FIT are written.
    UpdateAssLine.setGuardedModify(QStringLiteral("ASSDETAIL"), {QStringLiteral("ASSID"), QStringLiteral("UN")},
                                   {QStringLiteral("QTY"), QStringLiteral("FIT")});
    UpdateAssLine.nameRows(QStringLiteral("The assembly line of"), QStringLiteral("DESCRIPTION"));
    UpdateAssLine.setRowsNotPermitted(QString::fromLatin1(RowsNotPermitted));
    qryAssDetail.setUpdateSql(&UpdateAssLine);
    qryAss.defineField(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Assembly Name"));
    qryAssDetail.defineField(QStringLiteral("QTY")).setDisplayLabel(QStringLiteral("Qty"));
    qryAssDetail.defineField(QStringLiteral("FIT")).setDisplayLabel(QStringLiteral("Fit"));
    setAssemblyLineFormats(qryAssDetail);
    qryAssDetail.defineField(QStringLiteral("DESCRIPTION")).setDisplayLabel(QStringLiteral("Description"));
    // Every move in the assembly list reads that assembly's lines again.
    connect(&qryAss, &Query::currentRowChanged, this, [this] { runGuarded([this] { dsAssDataChange(); }); });
    connectDataModule(dbData, params);
}

TDataModuleAssembly::~TDataModuleAssembly()
{
    // The signal is cut first so that the teardown below cannot start a line refresh while this
    // object is being destroyed.
    disconnect(&qryAss, nullptr, this, nullptr);
    try {
        // Errors are swallowed because an exception must not leave a destructor.
        dbData.disconnect();
    } catch (...) {
    }
}

void TDataModuleAssembly::dsAssDataChange()
{
    RefreshAssDetail();
}

int TDataModuleAssembly::currentAssemblyId() const
{
    // Returns 0 for a closed or empty list, or for a row still being inserted, which has no stored
    // ID.
    if (!qryAss.active() || qryAss.isEmpty() || qryAss.state() == Query::State::Insert)
        return 0;
    return int(qryAss.field(QStringLiteral("ID")).asInteger());
}

void TDataModuleAssembly::RefreshAssDetail()
{
    qryAssDetail.close();
    qryAssDetail.setSql(AssDetailSql);
    const int id = currentAssemblyId();
    Param& assId = qryAssDetail.param(QStringLiteral("ASSID"));
    // With no assembly, ASSID is null; A.ASSID = NULL is never true in SQL, so the lines come back
    // empty.
    if (id > 0)
        assId.setAsInteger(id);
    else
        assId.setNull();
    qryAssDetail.open();
    // Moves to the last line read.
    if (!qryAssDetail.isEmpty())
        qryAssDetail.last();
}

void TDataModuleAssembly::DeleteAssDetail()
{
    // With no line selected, nothing happens.
    if (!qryAssDetail.active() || qryAssDetail.isEmpty())
        return;
    try {
        writeOrRefuse([this] {
            runWriteSequence(dbData, nullptr, [this] {
                Qry.setSql(DeleteAssDetailSql);
                Qry.param(QStringLiteral("ASSID")).setAsInteger(qryAssDetail.field(QStringLiteral("ASSID")).asInteger());
                Qry.param(QStringLiteral("UN")).setAsString(qryAssDetail.field(QStringLiteral("UN")).asString());
                Qry.execute();
            });
        });
    } catch (const NotPermittedError&) {
        // Other failures show the generic message before rethrowing.
        throw;   // says why in words of its own
    } catch (...) {
        Dialogs::error(QStringLiteral("Unable to Delete selected assembly Item"));
        throw;
    }
}

void TDataModuleAssembly::SearchAssemblies(const QString& name)
{
    qryAss.close();
    // An empty name lists every assembly.
    if (name.isEmpty()) {
        qryAss.setSql(AllAssembliesSql);
    } else {
        qryAss.setSql(AssembliesStartingSql);
        qryAss.param(QStringLiteral("NAME")).setAsString(name.toUpper());
    }
    qryAss.prepare();
    qryAss.open();
}

void TDataModuleAssembly::reopenAt(int id)
{
    if (qryAss.sql().isEmpty())
        return;
    qryAss.close();
    qryAss.open();
    // Positions on the row with this ID; an ID of 0 matches no row.
    qryAss.locate(QStringLiteral("ID"), {id});
}

void TDataModuleAssembly::writeOrRefuse(const std::function<void()>& write)
{
    // Every write re-reads on failure what it changed.
    refuseNotPermitted(write, UpdateAss.notPermittedText(), {});
}

int TDataModuleAssembly::NewAssembly(const QString& name)
{
    int id = 0;
    try {
        writeOrRefuse([&] {
            runWriteSequence(dbData, nullptr, [&] {
                Qry.setSql(NewAssemblySql);
                Qry.param(QStringLiteral("NAME")).setAsString(name);
                Qry.execute();
                id = int(Qry.field(QStringLiteral("ID")).asInteger());
                Qry.close();
            });
        });
    } catch (const DbError& e) {
        // refuseTakenName sees the error first; if it returns, the original error is rethrown.
        UpdateSql::refuseTakenName(e, QStringLiteral("Assembly"), QStringLiteral("NAME"), name);
        throw;
    }
    // Makes the new assembly the current row.
    reopenAt(id);
    return id;
}

bool TDataModuleAssembly::nameTaken(const QString& name)
{
    Qry.setSql(NameTakenSql);
    Qry.param(QStringLiteral("NAME")).setAsString(name);
    Qry.open();
    const bool taken = !Qry.isEmpty();
    Qry.close();
    return taken;
}

int TDataModuleAssembly::CopyAssembly(const QString& newName)
{
    // The source ID is taken before anything is written; with no current assembly this throws and
    // nothing is written.
    const int oldId = checkedCurrentId();
    int id = 0;
    try {
        writeOrRefuse([&] {
            runWriteSequence(dbData, nullptr, [&] {
                // A pending edit of the list is posted inside the same write sequence as the copy.
                if (qryAss.editing())
                    qryAss.post();
                // Said as a new assembly's name in use is said.
                if (nameTaken(newName))
                    throw DbError(UpdateSql::nameTakenText(QStringLiteral("Assembly"), newName));
                spCopyAssembly.prepare();
                spCopyAssembly.param(QStringLiteral("OLDID")).setAsInteger(oldId);
                spCopyAssembly.param(QStringLiteral("NEWNAME")).setAsString(newName);
                spCopyAssembly.execute();
                id = int(spCopyAssembly.field(QStringLiteral("NEWID")).asInteger());
                // Parameters are set after prepare, and the returned NEWID is read before
                // unprepare.
                spCopyAssembly.unprepare();
            });
        });
    } catch (const DbError& e) {
        throw inWords(e);   // the procedure's refusal in its own words, not the engine's
    }
    reopenAt(id);
    return id;
}

void TDataModuleAssembly::RereadAssemblies()
{
    // With an unsaved or absent current row the ID is 0, so no row is located after reopening.
    if (qryAss.active())
        reopenAt(currentAssemblyId());
}

bool TDataModuleAssembly::showAssembly(int id, const QString& name)
{
    // Returns false when this assembly is already current, without searching again. For example,
    // with ID 5 current, showAssembly(5, ...) returns false.
    if (currentAssemblyId() == id)
        return false;
    // The name acts as an upper-cased prefix, so the ID is found only if its name starts with it.
    SearchAssemblies(name);
    qryAss.locate(QStringLiteral("ID"), {id});
    return true;
}

int TDataModuleAssembly::checkedCurrentId() const
{
    const int id = currentAssemblyId();
    if (id <= 0)
        throw AppError(QString::fromUtf8(NoAssemblyMessage));
    return id;
}

void TDataModuleAssembly::RenameAssembly(const QString& name)
{
    // The ID is kept so the row can be found again once the list is reopened.
    const int id = checkedCurrentId();
    qryAss.edit();
    qryAss.field(QStringLiteral("NAME")).setAsString(name);
    writeOrRefuse([this] { commitLive(qryAss); });
    // The list is in name order.
    reopenAt(id);
}

void TDataModuleAssembly::DeleteAssembly()
{
    // Called only for its throw when no assembly is current.
    checkedCurrentId();
    writeOrRefuse([this] {
        try {
            runWriteSequence(dbData, nullptr, [this] { qryAss.deleteRecord(); });
        } catch (...) {
            // Show what the database holds after the rollback.
            rereadQuietly([this] { qryAss.refresh(); });
            throw;
        }
    });
}

void TDataModuleAssembly::AddAssDetail(const QString& un, Money qty, Money fit, Money com, Money maint)
{
    // The assembly is checked before any write; with none current, nothing is inserted.
    const int assId = checkedCurrentId();
    try {
        writeOrRefuse([&] { insertAssDetail(assId, un, qty, fit, com, maint); });
    } catch (const NotPermittedError&) {
        throw;   // says why in words of its own
    } catch (...) {
        Dialogs::error(QString::fromLatin1(InsertFailedMessage));
        throw;
    }
    // The lines are read again only after a successful insert.
    RefreshAssDetail();
}

void TDataModuleAssembly::UpdateAssDetail(int assId, const QString& un, Money qty, Money fit)
{
    // Reads the lines again and puts the cursor back on the same line.
    const auto reread = [&] {
        RefreshAssDetail();
        qryAssDetail.locate(QStringLiteral("ASSID;UN"), {assId, un});
    };
    try {
        // The line as the list read it is the guard: the post writes what differs from it.
        if (!qryAssDetail.locate(QStringLiteral("ASSID;UN"), {assId, un}))
            throw AppError(UpdateSql::changedMeanwhileText(QStringLiteral("The assembly line")));
        writeOrRefuse([&] {
            runWriteSequence(dbData, nullptr, [&] {
                qryAssDetail.edit();
                qryAssDetail.field(QStringLiteral("QTY")).setAsMoney(qty);
                qryAssDetail.field(QStringLiteral("FIT")).setAsMoney(fit);
                qryAssDetail.post();
            });
        });
    } catch (...) {
        // The edit is dropped and the lines read again; a failure there is swallowed so that the
        // original error reaches the caller.
        rereadQuietly([&] {
            qryAssDetail.cancel();
            reread();
        });
        throw;
    }
    reread();
}

void TDataModuleAssembly::insertAssDetail(int assId, const QString& un, Money qty, Money fit, Money com, Money maint)
{
    // INSERT ... SELECT adds a line only when the part still exists; AVAILABLE is always set to 1.
    runWriteSequence(dbData, nullptr, [&] {
        Qry.setSql(InsertAssDetailSql);
        Qry.param(QStringLiteral("ASSID")).setAsInteger(assId);
        Qry.param(QStringLiteral("UN")).setAsString(un);
        Qry.param(QStringLiteral("QTY")).setAsMoney(qty);
        Qry.param(QStringLiteral("FIT")).setAsMoney(fit);
        Qry.param(QStringLiteral("COM")).setAsMoney(com);
        Qry.param(QStringLiteral("MAINT")).setAsMoney(maint);
        Qry.param(QStringLiteral("AVAILABLE")).setAsInteger(1);
        Qry.execute();
        // No row affected means the part is gone, so the sequence fails with PartGoneError.
        if (Qry.rowsAffected() == 0)
            throw PartGoneError(un);
    });
}
