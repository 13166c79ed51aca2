#pragma once
#include <QString>

// Users of a Firebird server, managed through its service manager as SYSDBA: the one way that works
// before the estimating database exists, since a server does not let clients attach to its security
// database.
namespace ServerUsers {

// Adds user with password on the server (an address such as "dbserver" or "dbserver/3051").
// Returns false, leaving the user as it was, when the server refuses, typically because the user
// exists already; message then holds the server's text.
bool addUser(const QString& server, const QString& sysdbaPassword, const QString& user, const QString& password,
             QString* message = nullptr);

}
