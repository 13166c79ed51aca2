#pragma once
#include <QString>

// Users of a Firebird server, managed through its service manager as SYSDBA: the one way that works
// before the estimating database exists, since a server does not let clients attach to its security
// database.
namespace ServerUsers {

enum AddUserResult {
    Added,
    Exists,    // the server has the user already, left as it was
    Refused,   // the server would not add it for another reason, which `refusal` then holds
};

// Adds user with password on the server (an address such as "dbserver" or "dbserver/3051"). A server
// that cannot be reached, or that refuses SYSDBA, raises DbError.
AddUserResult addUser(const QString& server, const QString& sysdbaPassword, const QString& user,
                      const QString& password, QString* refusal = nullptr);

}
