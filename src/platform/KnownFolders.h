#pragma once
#include <QString>

// The folders the programs work in. Empty text means the system has no such folder.
enum class SpecialFolder {
    CommonAppData,   // writable application data shared by the programs (the database lives below it)
    Documents,       // the user's documents folder
};

QString GetSpecialFolderPath(SpecialFolder folder);

// The folder of the running program, without a trailing "/".
QString appDir();
// <common application data>/Valdorian/Data
QString defaultDataDir();
// <common application data>/Valdorian/Data/KELMEST.FDB
QString defaultDatabasePath();
