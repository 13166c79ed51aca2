#pragma once
#include <QString>

class Connection;

// The numbers the program hands out for new manufacturers and wholesalers. A code or an ID stays in
// use after its row is deleted, as long as anything still refers to it, and is never handed out
// again then: a new row would take over the old one's parts, ranges and supplier choices. The
// database's sequences (SPGET_NEXT_MAN_CODE, SPGET_NEXT_SUPPLIER_ID) also never hand out a number
// twice; a database made before them numbers from what is still in use alone.
//
// Every call reads in the connection's transaction, started unless one is active.
namespace KeyNumbers {

// The highest manufacturer code in use: of the manufacturers and of the codes that parts,
// alternate-part members and estimate lines name (0: none).
qint64 manufacturerCodeInUse(Connection& connection);

// A new manufacturer's code: above `inUse` and above every code handed out before.
qint64 nextManufacturerCode(Connection& connection, qint64 inUse);

// A new wholesaler's ID: above every ID of a wholesaler, of a default or numbered supplier of a
// manufacturer, a range or a part, and above every ID handed out before.
qint64 nextSupplierId(Connection& connection);

// What still names the manufacturer code besides MAN, for the user: "2 part(s) and 1 estimate
// line(s)"; empty when nothing does.
QString manufacturerCodeUsers(Connection& connection, qint64 code);

}
