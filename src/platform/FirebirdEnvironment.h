#pragma once
#include <QString>

// Points the Firebird client at the configuration folder beside the program (firebird/firebird.conf,
// ServerMode = SuperClassic) unless the user has set FIREBIRD already. Every process that opens the
// database file must run in the same mode, so both programs call this first in main(); gbak started by
// DbMinder inherits the variable. Returns the folder in force.
QString setupFirebirdEnvironment();
// The same for an explicit program folder (tests, tools started from elsewhere).
QString setupFirebirdEnvironment(const QString& programDir);
