#pragma once
#include "shared/AddressBook.h"

// The job-site address book. Deleting a site also deletes its LOCATION and SITE_INVOICE_ITEM rows,
// in the same transaction as the site's own delete.
class TDataModuleSite : public AddressBook {
    Q_OBJECT
public:
    // Connects with params; a failure is shown once and leaves the module without a connection.
    explicit TDataModuleSite(const ConnectionParams& params, QObject* parent = nullptr);

    // Sites whose name starts with text (any letter case); all when text is empty.
    void SiteSearch(const QString& text) { search(text); }

    // The components as the windows know them.
    Query& qrySite = list;                // "select * from Site Order By Name", cached
    UpdateSql& UpdateSite = update;
    Query& qryluSite = lookup;            // Name, ID, AREA_ID, CONTRACT_TYPE, VISIT ordered by name
};
