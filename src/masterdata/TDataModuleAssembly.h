#pragma once
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QObject>

// The assemblies (kits) and their lines, on an attachment of its own. qryAss is live, keyed by the
// assembly's ID: a rename or delete posts straight into the connection's transaction and its owner
// commits. Whenever another assembly becomes current, its lines are read again (RefreshAssDetail).
// The lines are written through Qry only.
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
    // gave it, when the list shows it. Answers the new ID. A failure is rolled back and raised.
    int NewAssembly(const QString& name);
    // The current assembly copied with its lines under the new name (SPCOPYASSEMBLY), committed and
    // made current by its ID. Answers the new ID. A failure is rolled back and raised.
    int CopyAssembly(const QString& newName);
    // Adds a part to the current assembly and commits, then reads the lines again. Without a current
    // assembly nothing is written; a failure is rolled back and raised.
    void AddAssDetail(const QString& un, Money qty, Money fit, Money com, Money maint);

    // The ID of the current assembly; 0 when there is none.
    int currentAssemblyId() const;

    static constexpr const char* NoAssemblyMessage = "There is no assembly selected: search for one or create one first.";

    Connection dbData;
    Query qryAss;
    Query qryAssDetail;
    StoredProc spCopyAssembly;
    Query Qry;

private:
    void dsAssDataChange();
    // Reads qryAss again with its SQL and makes the assembly with that ID current.
    void reopenAt(int id);
};
