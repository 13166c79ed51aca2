#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What the customer and the site address books have in common: an own connection, the list of
// entries in a cached query written through an update object keyed by ID (names need not be unique),
// a small lookup query, the search by name, the in-use checks before a delete and the address block
// for the clipboard.
//
// Every posted (or cancelled) change is applied at once in a transaction of its own. A write that
// fails is rolled back, its error is raised to the caller (who shows it) and the change stays pending,
// so that the user can correct it and post again, or cancel it; saveOrDiscardPending() settles such a
// change before a window closes. An edit writes only the columns changed, and is refused (the list
// read again) when another user changed one of them since the list was read; once saved, the row
// shows as stored, with what another user saved meanwhile in the other columns.
class AddressBook : public QObject {
    Q_OBJECT
public:
    ~AddressBook() override;

    bool connected() const { return dbData.connected(); }

    // Opens the list for a window's pick list, unless it is open. A list that cannot be read is
    // reported and stays closed (the pick list empty), so that the window can be used without it;
    // a book without a connection has been reported already and is left alone.
    void openPickList();
    // Reopens the list with the entries whose name starts with text, in any letter case, ordered by
    // name; every entry when text is empty. Pending changes are written first.
    void search(const QString& text);
    // Puts the current entry's address on the clipboard: contact, name, then the address lines that
    // are filled, as plain text lines. Nothing when the list is closed.
    void CopyAddressToClipboard() const;
    // The clipboard text of the current entry.
    QString addressText() const { return addressText(list); }
    // The address block of a list's current row (CONTACT, NAME, ADD1, ADD2, TOWN, COUNTY, POSTCODE),
    // as the address books and the wholesalers copy it; empty when the list is closed or empty.
    static QString addressText(const Query& list);

    // Before a window that edits the list closes: posts a pending edit and writes what is pending.
    // When that fails the user is told why and asked whether to discard the change; true means the
    // window may close (written or discarded), false that the user goes back to it.
    bool saveOrDiscardPending();

    // CONTACT as the joined title, first and last name (with a blank between each), when any of the
    // three is filled; otherwise null, and the typed contact is kept.
    static QString joinedContact(const QString& title, const QString& firstName, const QString& lastName);

    // Members named as the windows that use them expect (see TDataModuleCustomer, TDataModuleSite).
    Connection dbData;
    UpdateSql update;
    Query list;     // the address book, cached updates
    Query lookup;   // names and IDs for name checks

    // How a book is described.
    struct InUseCheck {
        const char* sql;       // with the integer parameter named by idParam
        const char* message;   // shown (information) when the check finds a row
    };
    struct Definition {
        const char* table;        // CUSTOMER or SITE
        const char* rowKind;      // "Customer" or "Site", naming an entry in messages
        const char* listSql;      // every entry ordered by name
        const char* allSql;       // the same, as the empty search reopens it
        const char* searchSql;    // with the parameter Name
        const char* lookupSql;
        const char* idParam;      // CUSTOMER_ID or SITE_ID
        QStringList columns;      // the columns the modify and insert statements write, in order
        QList<InUseCheck> inUseChecks;
        bool refreshAfterPost;      // read the list again after each write
        // Rows of other tables deleted together with an entry, in the entry's own transaction, with
        // the ID as the parameter named by idParam; skipped when the table named here is missing
        // (a database made for this program alone).
        QStringList dependentDeletes;
        const char* dependentsTable = nullptr;
    };

protected:
    AddressBook(const Definition& definition, QObject* parent);

    // Connects with the session's parameters unless connected; errors are raised.
    void connectTo(const ConnectionParams& params);

    // Query handlers shared by both books.
    void listBeforePost(Query& q);
    void listAfterPost(Query& q);
    void listBeforeDelete(Query& q);
    void listBeforeClose(Query& q);

    const Definition m_def;

private:
    // The write of one cached change; a delete takes the dependent rows with it.
    void writeChange(Query& q, Query::UpdateKind kind);
    bool tableExists(const QString& table);
    // Runs sql on dbData with the entry's ID as the integer parameter named by the definition.
    bool findsRow(const QString& sql, qint64 id);
    void execWithId(const QString& sql, qint64 id);
    void closeAll();

    bool m_discarding = false;
};
