/*
 * Builds the job-site address book from one definition handed to AddressBook, then sets labels and
 * edit formats on a few list columns and connects. The definition holds the table name, a caption,
 * the list, search and lookup SQL, the key parameter, the editable columns, and the checks that
 * stop a delete while another table still refers to the site. It also holds the statements that
 * remove the site's dependent rows. Everything else (listing, searching, writing, deleting) is the
 * base class's work, reached through the references the header declares.
 */
#include "shared/TDataModuleSite.h"

namespace {

// The members are positional, so their order must match AddressBook::Definition; each in-use check
// pairs a query taking the site's key with the message shown when it finds a row.
AddressBook::Definition siteBook()
{
    return {
        "SITE",
        "Site",
        "select * from Site Order By Name",
        "Select * from Site Order By Name ",
        "SELECT * FROM Site WHERE \nUPPER(Name) Starting With UPPER(:Name)\nORDER BY Name",
        "Select Name, ID, AREA_ID, CONTRACT_TYPE, VISIT\nFrom Site\nORDER BY NAME",
        "SITE_ID",
        {"NAME", "ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE", "PHONE", "PHONE_2", "MOBILE", "FAX", "EMAIL", "CONTACT",
         "TITLE", "FIRST_NAME", "LAST_NAME", "CONTRACT_TYPE", "AREA_ID", "VISIT", "CUSTOMER_ID", "NEXT_INVOICE_DATE",
         "INVOICE_FREQUENCY", "PURCHASE_ORDER_REQUIRED", "PURCHASE_ORDER", "CONTRACT_REF"},
        {{"SELECT E.ID FROM EQUIPMENT_REGISTER E WHERE E.SITE_ID = :SITE_ID",
          "This Site is in use by the Equipment Register. If you wish to remove it then you should remove it from "
          "the Equipment Register first."},
         {"SELECT A.ID FROM APPOINTMENT A WHERE A.SITE_ID = :SITE_ID",
          "This Site is in use by the Appointment Planner. If you wish to remove it then you should remove it from "
          "the Planner first."},
         {"SELECT E.ENQUIRY_ID FROM ENQUIRY E WHERE E.SITE_ID = :SITE_ID",
          "This Site is in use by Enquries. If you wish to remove it then you should remove it from Enquiries first."}},
        false,
        {"Delete From LOCATION Where SITE_ID = :SITE_ID ", "Delete From Site_Invoice_Item Where Site_ID = :Site_ID"},
        "LOCATION",
    };
}

} // namespace

TDataModuleSite::TDataModuleSite(const ConnectionParams& params, QObject* parent)
    : AddressBook(siteBook(), parent)
{
    // The labels and formats are set on qrySite, the reference to the base's list, before
    // connectDataModule is called.
    setObjectName(QStringLiteral("DataModuleSite"));
    qrySite.defineField(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Name"));
    qrySite.defineField(QStringLiteral("MOBILE")).setDisplayLabel(QStringLiteral("Mobile"));
    qrySite.defineField(QStringLiteral("PHONE_2")).setDisplayLabel(QStringLiteral("Phone 2"));
    qrySite.defineField(QStringLiteral("PURCHASE_ORDER")).setDisplayLabel(QStringLiteral("Purchase Order"));
    qrySite.defineField(QStringLiteral("CONTRACT_REF")).setDisplayLabel(QStringLiteral("Contract Reference"));
    qrySite.defineField(QStringLiteral("VISIT")).setEditFormat(QStringLiteral("######"));
    qrySite.defineField(QStringLiteral("INVOICE_FREQUENCY")).setEditFormat(QStringLiteral("#"));
    // A failed connection is shown and leaves the module without one; the fields defined above
    // stay defined either way.
    connectDataModule(dbData, params);
}
