/*
 * Sets up the customer address book. customerBook gives AddressBook the table, the list, search
 * and lookup statements, the CUSTOMER_ID parameter name and twenty columns. It also gives three
 * in-use checks, each pairing a query on CUSTOMER_ID in another table with its message. The
 * constructor labels fields of the list and then connects. A failed connection is reported as the
 * connection details, followed by the error.
 */
#include "shared/TDataModuleCustomer.h"

#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"

namespace {

AddressBook::Definition customerBook()
{
    // The search uses Starting With, with UPPER on both sides, to match a name prefix in any
    // letter case; for example, :Name 'smi' finds 'Smith'.
    return {
        "CUSTOMER",
        "Customer",
        "select C.* from Customer C Order By C.Name",
        "Select * from Customer Order By Name ",
        "SELECT * FROM Customer WHERE \nUPPER(Name) Starting With UPPER(:Name)\nORDER BY Name",
        "Select Name, ID, Area_ID, CONTRACT_TYPE\nFrom Customer\nORDER BY NAME",
        "CUSTOMER_ID",
        {"NAME", "ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE", "PHONE", "PHONE_2", "MOBILE", "FAX", "EMAIL", "CONTACT",
         "ACCOUNT", "CONTRACT_TYPE", "AREA_ID", "TITLE", "FIRST_NAME", "LAST_NAME", "ACCOUNTS_CONTACT", "ACCOUNTS_EMAIL"},
        {{"SELECT * FROM EQUIPMENT_REGISTER WHERE CUSTOMER_ID = :CUSTOMER_ID",
          "This Customer is in use by the Equipment Register. If you wish to remove it then you should remove it "
          "from the Equipment Register first."},
         {"SELECT A.ID FROM APPOINTMENT A WHERE A.CUSTOMER_ID = :CUSTOMER_ID",
          "This Customer is in use by the Appointment Planner. If you wish to remove it then you should remove it "
          "from the Planner first."},
         {"SELECT E.ENQUIRY_ID FROM ENQUIRY E WHERE E.CUSTOMER_ID = :CUSTOMER_ID",
          "This Customer is in use by Enquiries. If you wish to remove it then you should remove it from Enquiries "
          "first."}},
        true,
        {},
        nullptr,
    };
}

} // namespace

TDataModuleCustomer::TDataModuleCustomer(const ConnectionParams& params, QObject* parent)
    : AddressBook(customerBook(), parent)
{
    setObjectName(QStringLiteral("DataModuleCustomer"));
    // The labels are set on qryCustomer, the reference to AddressBook's list.
    qryCustomer.defineField(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Name"));
    qryCustomer.defineField(QStringLiteral("MOBILE")).setDisplayLabel(QStringLiteral("Mobile"));
    qryCustomer.defineField(QStringLiteral("PHONE_2")).setDisplayLabel(QStringLiteral("Phone 2"));
    qryCustomer.defineField(QStringLiteral("ACCOUNTS_CONTACT")).setDisplayLabel(QStringLiteral("Accounts Contact"));
    qryCustomer.defineField(QStringLiteral("ACCOUNTS_EMAIL")).setDisplayLabel(QStringLiteral("Accounts Email"));

    // The connection details first, so that the user can see where the program was looking.
    try {
        // catch (...) takes any exception, so construction always finishes; the module is then
        // left unconnected.
        connectTo(params);
    } catch (...) {
        Dialogs::error(connectionFailureDetails(params));
        // This is called inside the catch block, so std::current_exception still yields the
        // connection error shown after the details.
        showHandlerException(std::current_exception());
    }
}

QString TDataModuleCustomer::connectionFailureDetails(const ConnectionParams& params)
{
    // '\r' separates the lines. For example, path x.fdb and server db1 over TCP/IP give three
    // lines: 'FDB: x.fdb', 'Server: db1' and 'Protocol: TCP/IP'. Any other protocol leaves out the
    // third line.
    QString text = QStringLiteral("FDB: ") + params.path + QStringLiteral("\rServer: ") + params.server;
    if (params.protocol == ConnectionParams::Protocol::TcpIp)
        text += QStringLiteral("\rProtocol: TCP/IP");
    return text;
}
