#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include "platform/Errors.h"

#include <QObject>

// A part added to an assembly or an alternate-part group that another user deleted from the
// catalogue after the list was read.
class PartGoneError : public AppError {
public:
    explicit PartGoneError(const QString& un);
};

// The lookup and master-data lists that many windows need: defaults, the parts catalogue search,
// manufacturers and their ranges, suppliers, assemblies with their lines, default section names,
// commodity groups, job states, the data-sheet library and the quotation texts.
//
// Every window or dialog that needs these lists creates an instance of its own, and each instance
// is a database attachment of its own. Views bind to the queries directly.
//
// Writing: the defaults, default sections, job states and data-sheet library reach the database as
// soon as a row is posted (and before their query closes); the parts and the quotation texts keep
// their changes cached until their owner applies them. Every save goes through saveRetrying: each
// edit writes only the columns changed, the row saved then shows as stored, and a change the role
// may not make is dropped and refused in words.
class TDataModuleData : public QObject {
    Q_OBJECT
public:
    // Connects at once; a failure is shown and the module stays unconnected (see dbData.connected()).
    explicit TDataModuleData(const ConnectionParams& params, QObject* parent = nullptr);
    // Closes every query (posting and applying what the written lists still hold), then detaches.
    ~TDataModuleData() override;

    // Whether PART holds the catalogue number for the manufacturer (exact match). When the check
    // itself fails, the error is shown and the caller's operation is aborted silently, so that
    // nothing is added on an unanswered check.
    bool CatalogueExists(int manufacturer, const QString& catalogue);

    // Rebuilds and opens qryPart. The manufacturer and range texts only switch their conditions on:
    // the codes come from the current rows of qryManWide and qryManSub. matchMode 0 matches the
    // catalogue number from its start, any other value anywhere in it. allWords and anyWords are
    // comma-separated: every word of allWords, and at least one of anyWords, must occur in the
    // description (ignoring letter case). Without any condition a message says so and qryPart
    // stays as it was.
    void SearchParts(const QString& catalogue, const QString& allWords, int matchMode, const QString& rangeText,
                     const QString& manufacturerText, const QString& anyWords);

    // Posts a pending part edit and writes it: only the columns the user changed, and only while
    // each of them still holds what was read. A save refused because the part was changed meanwhile
    // (RowChangedError), or one the session's role may not make (NotPermittedError), drops the
    // edit, reads the list again (staying on the part) and says so; once saved, the part shows as
    // stored. Any other refusal (a colleague holding the part past the retries, too) is raised and the edit
    // stays to be saved again or corrected.
    void SavePartEdit();

    void OpenManufacturers();
    // The ranges of the current manufacturer group of qryManWide.
    void OpenManufacturerRanges();
    void OpenCommodities();
    // The sub-groups of the current commodity group of qryCom.
    void OpenCommoditySubGroups();

    Connection dbData;

    // The update objects are declared before the queries that use them, so that they outlive them.
    UpdateSql UpdateDefault;
    UpdateSql UpdatePart;
    UpdateSql UpdateDefSection;
    UpdateSql UpdateJob_Status;
    UpdateSql UpdateDataSheet_Lookup;
    UpdateSql UpdateQuote;

    Query qryDefault;
    Query qryDefaultView;
    Query qryPart;
    Query qryManWide;
    Query qryManSub;
    Query qrySupplier;
    Query qryAss;
    Query qryAssDetail;
    Query qryDefSection;
    Query qryCom;
    Query qryComSub;
    Query qryJob_Status;
    Query qryDataSheet_Lookup;
    Query qryQuote;

private:
    void setUpWriting();
    void setUpDisplay();
    QList<Query*> queries();
    // Reads the lines of the assembly now current in qryAss.
    void ReopenAssemblyDetails();
    Query::UpdateAction qryPartUpdateRecord(Query& query, Query::UpdateKind kind);
};
