#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include <QObject>

// The wholesalers (suppliers), with an own connection. Supplier 1, "Unspecified", is reserved: new
// manufacturers and ranges name it, it is created when missing and it is never deleted. A new
// supplier's ID, drawn when its row starts, is above every ID still in use (KeyNumbers), so that it
// never takes over the references of a deleted one.
//
// Every post is written at once in a transaction of its own (saveRetrying), and the row then shows
// as stored; a refused write is rolled back, its error raised to the caller (who shows it) and the
// change stays pending, unless the role may not make it: then it is dropped (NotPermittedError).
class TDataModuleSupplier : public QObject {
    Q_OBJECT
public:
    // Connects and makes sure of the reserved supplier; a connection failure is shown and the
    // module stays unconnected (connected() is false).
    explicit TDataModuleSupplier(const ConnectionParams& params, QObject* parent = nullptr);
    ~TDataModuleSupplier() override;

    bool connected() const { return dbData.connected(); }
    // Inserts supplier 1 when it is missing; a failed insert is rolled back silently.
    void EnsureReservedSupplier();
    // The current supplier's address block to the clipboard; nothing when the list is closed.
    void CopyAddressToClipboard() const;
    // When the current supplier is the reserved one: the message, and the delete is stopped (Abort).
    void refuseReservedDelete() const;

    Connection dbData;
    UpdateSql UpdateSupplier;
    Query qrySupplier;
    int NextSupplierID = 0;

    static constexpr const char* ListSql = "SELECT S.*\nFROM SUPPLIER S\nORDER BY S.NAME";
    static constexpr const char* ReservedDeleteMessage = "Do Not attempt to Delete Record No. 1!";

private:
    void qrySupplierBeforeInsert(Query& q);
    void reopen(const QString& sql);
};
