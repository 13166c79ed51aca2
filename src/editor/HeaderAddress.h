#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>

class Connection;

// How an address-book entry is taken over into an estimate's header: which column of CUSTOMER or
// SITE fills which column of HEADER. Both the save-copy dialog and the header dialog take entries
// over, and both must write the same columns.
struct AddressColumn {
    const char* book;     // CUSTOMER or SITE column
    const char* header;   // HEADER column
};

// The client's name, address, phone, fax, e-mail and name parts (CLIENT_CONTACT is not among them:
// each dialog says how it is made).
const QList<AddressColumn>& customerHeaderColumns();
// The site's name, address, phone, fax, contact and e-mail.
const QList<AddressColumn>& siteHeaderColumns();

// Title, first and last name joined by single blanks; empty parts are left out.
QString joinedContactName(const QString& title, const QString& firstName, const QString& lastName);

// Writes the given HEADER columns of one estimate, and no others, so that what others changed in
// the row meanwhile stays. Column names are the dialogs' own; every value is a parameter. Runs in
// db's current transaction; the caller commits.
void updateHeaderColumns(Connection& db, const QString& estimate, const QVariantMap& values);
