#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "masterdata/TGlobalUpdateParams.h"

#include <QList>
#include <QObject>
#include <optional>

// The global parts update: one set-based UPDATE of the manufacturer's parts, then (when asked) of
// the manufacturer's row and of its ranges, all on an attachment of its own and in the caller's
// transaction. Nothing is ever read into the program.
class TDataModulePartMaint : public QObject {
    Q_OBJECT
public:
    // Connects; a failure is shown and the module stays unconnected (dbData.connected()).
    explicit TDataModulePartMaint(const ConnectionParams& params, QObject* parent = nullptr);
    ~TDataModulePartMaint() override;

    // Only the SUPERVISOR role may run the update; role names are case-insensitive, as the server
    // takes them at logon.
    static bool MayUpdate(const QString& role);

    // Changes the parts that the record chooses and answers how many; then the manufacturer's row
    // and ranges when the record asks. A record that cannot be run (no manufacturer, a negative
    // discount or price change) is refused with its message before anything is written. A failed
    // PART statement shows its message and is raised again; the rows after it are then not written.
    qint64 UpdateParts(const TGlobalUpdateParams& p);
    // The MAN row of the record's manufacturer; a failure shows its message and goes no further.
    void UpdateManufacturer(const TGlobalUpdateParams& p);
    // Its range, or every range of it without ManSubCode; a failure shows its message only.
    void UpdateManufacturerRange(const TGlobalUpdateParams& p);

    // The Update as the page runs it: the role check, the record's check, then PART, MAN and MANSUB
    // committed on this attachment, and after that the window's edited manufacturer rows
    // (`manRows`, posted and applied through their own attachment). Answers the parts changed, or
    // nothing when the update was refused. A failure before the commit rolls back, drops the
    // edits of manRows, shows "Error on Update! Re-Enter." and is raised again.
    std::optional<qint64> GlobalUpdate(const TGlobalUpdateParams& p, const QString& role, const QList<Query*>& manRows);

    static constexpr const char* NoPermissionMessage =
        "You do not have permission to Update (edit) the Database\rOnly Users with the Role of Supervisor have this authorisation";

    Connection dbData;
    Query qryPartMaint;
    Query qryManMaint;
    Query qryManSubMaint;
};
