#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include <QObject>

// The alternate-part groups (ALT) and the members of the current group (ALTDETAIL with each
// member's manufacturer and part), on an attachment of its own. The estimate's alternate-items
// dialog lists the groups through it; the master-data page maintains them through it.
//
// Writing: a group row posts straight to the database in the connection's transaction (the
// database gives a new group its ID); the owner commits. The members are never written through
// their list: they are added and removed through Qry. A write the session's role may not make (an
// estimator's) is refused in words (NotPermittedError), naming the groups.
class TDataModuleAltPart : public QObject {
    Q_OBJECT
public:
    // Connects at once; a failure is shown and the module stays unconnected (see dbData.connected()).
    explicit TDataModuleAltPart(const ConnectionParams& params, QObject* parent = nullptr);
    // Closes and unprepares every query, then detaches.
    ~TDataModuleAltPart() override;

    // Reads the members of the group now current in qryAlt (none while it is closed or empty).
    void RefreshAltDetail();
    // Creates a group of that description and commits; answers the ID the database gave it. A
    // failure is rolled back and raised.
    QVariant NewAltGroup(const QString& description);
    // Adds the part to the group and marks the part with its group, in one transaction, so that
    // neither is kept without the other, and commits. A failure is rolled back and raised.
    void AddAltDetail(const QVariant& altId, const QVariant& un, const QVariant& manCode, const QVariant& manGroup);
    // Removes the current member from its group and commits. A failure is rolled back and told to
    // the user; the member stays and nothing is raised. The caller reads the members again.
    void DeleteAltDetail();
    // Runs a write of the groups or their members; one the session's role may not make is raised as
    // NotPermittedError (refuseNotPermitted). The write reads again on failure what it changed.
    void writeOrRefuse(const std::function<void()>& write);

    Connection dbData;
    UpdateSql UpdateAlt;
    Query qryAlt;
    Query qryAltDetail;
    // Statement holder whose SQL its users set before each use.
    Query Qry;

private:
    QList<Query*> queries();
    void addAltDetail(const QVariant& altId, const QVariant& un, const QVariant& manCode, const QVariant& manGroup);
};
