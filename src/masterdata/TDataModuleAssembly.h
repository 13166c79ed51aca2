#pragma once
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "data/UpdateSql.h"

#include <QObject>

// The assemblies (kits) and their lines, on an attachment of its own. qryAss is live, keyed by the
// assembly's ID: a rename or delete posts straight into the connection's transaction and its owner
// commits. Whenever another assembly becomes current, its lines are read again (RefreshAssDetail).
// Lines are added and removed through Qry; a line's quantity and time are written by posting the
// line. A rename and a line's edit write by the rule for two users (UpdateSql::setGuardedModify):
// a refusal (RowChangedError) names the assembly or the part, and the list is read again. A write
// the session's role may not make (an estimator may only add assemblies and lines) is rolled back,
// what it changed read again, and refused in words (NotPermittedError).
class TDataModuleAssembly : public QObject {
    Q_OBJECT
public:
    // Connects; a failure is shown and the module stays unconnected (dbData.connected()).
    explicit TDataModuleAssembly(const ConnectionParams& params, QObject* parent = nullptr);
    ~TDataModuleAssembly() override;

    // Reads the lines of the current assembly (none when there is no current one) and makes the
    // last line current.
    void RefreshAssDetail();
    // Deletes the current line and commits; a failure is rolled back, shown and raised again.
    void DeleteAssDetail();

    // The assemblies whose name starts with the text in any letter case, by name; every assembly
    // for an empty text.
    void SearchAssemblies(const QString& name);
    // A new assembly of that name, committed; it becomes the current row by the ID the database
    // gave it, when the list shows it. Answers the new ID. A failure is rolled back and raised; a
    // name another assembly has in words naming it (UpdateSql::nameTakenText).
    int NewAssembly(const QString& name);
    // The current assembly copied with its lines under the new name (SPCOPYASSEMBLY), committed and
    // made current by its ID. Answers the new ID. A failure is rolled back and raised in words: a
    // name in use as NewAssembly says it.
    int CopyAssembly(const QString& newName);
    // Reads the assemblies again with the list's SQL (what others have changed shows) and stays on
    // the current one.
    void RereadAssemblies();
    // Makes that assembly current. When the list does not show it, the list becomes the assemblies
    // whose name starts with its name; answers whether it did.
    bool showAssembly(int id, const QString& name);
    // Renames the current assembly and commits. A failure (a name in use) is rolled back, the list
    // shows what the database holds, and the error is raised again.
    void RenameAssembly(const QString& name);
    // Deletes the current assembly with its lines and commits; a failure is rolled back and raised.
    void DeleteAssembly();
    // Adds a part to the current assembly and commits, then reads the lines again. Without a current
    // assembly nothing is written; a failure is rolled back, shown and raised again.
    void AddAssDetail(const QString& un, Money qty, Money fit, Money com, Money maint);
    // Writes the quantity and time of one line, as far as they differ from what the list read, and
    // commits. Whether it succeeds or fails, the lines are read again with that line current; a
    // failure is rolled back and raised again.
    void UpdateAssDetail(int assId, const QString& un, Money qty, Money fit);

    // The ID of the current assembly; 0 when there is none.
    int currentAssemblyId() const;

    static constexpr const char* InsertFailedMessage = "Unable to Insert selected Item to this assembly";
    static constexpr const char* NoAssemblyMessage = "There is no assembly selected: search for one or create one first.";
    // What a role that may not write them is told it may not change.
    static constexpr const char* RowsNotPermitted = "assemblies or their lines";

    Connection dbData;
    UpdateSql UpdateAss;
    UpdateSql UpdateAssLine;
    Query qryAss;
    Query qryAssDetail;
    StoredProc spCopyAssembly;
    Query Qry;

private:
    void dsAssDataChange();
    // The current assembly's ID; without one the AppError NoAssemblyMessage.
    int checkedCurrentId() const;
    // Whether an assembly has exactly that name, read in the connection's transaction.
    bool nameTaken(const QString& name);
    void insertAssDetail(int assId, const QString& un, Money qty, Money fit, Money com, Money maint);
    // Reads qryAss again with its SQL and makes the assembly with that ID current.
    void reopenAt(int id);
    // Runs a write; one the session's role may not make is refused in words (refuseNotPermitted).
    void writeOrRefuse(const std::function<void()>& write);
};
