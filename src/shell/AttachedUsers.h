#pragma once
#include <QString>

// The number of distinct users attached to the estimating database. On any error it shows
// "Error Logging on to Database!..." , terminates the program and returns 0.
int CountConnectedUsers(int protocol, const QString& server, const QString& path);
