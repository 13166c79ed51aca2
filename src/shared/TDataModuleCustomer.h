#pragma once
#include "shared/AddressBook.h"

// The customer (client) address book. Every window that needs it creates its own instance, with a
// connection of its own.
class TDataModuleCustomer : public AddressBook {
    Q_OBJECT
public:
    // Connects with params. A failure shows the connection details ("FDB: ...") and then the
    // database's error; the module is left without a connection (connected() is false).
    explicit TDataModuleCustomer(const ConnectionParams& params, QObject* parent = nullptr);

    // Customers whose name starts with text (any letter case); all when text is empty.
    void CustomerSearch(const QString& text) { search(text); }

    // The components as the windows know them.
    Query& qryCustomer = list;            // "select C.* from Customer C Order By C.Name", cached
    UpdateSql& UpdateCustomer = update;
    Query& qryluCustomer = lookup;        // Name, ID, Area_ID, CONTRACT_TYPE ordered by name

    // The message shown before the error when the connection fails.
    static QString connectionFailureDetails(const ConnectionParams& params);
};
