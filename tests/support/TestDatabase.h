#pragma once
#include "data/ConnectionParams.h"

#include <QString>
#include <QTemporaryDir>

// A fresh estimating database for one test: created from the project's db/ folder in a temporary
// folder through the same DatabaseCreator the program uses, and removed with the object.
// Creation failures throw AppError with the script, line and server message.
class TestDatabase {
public:
    explicit TestDatabase(bool demo = false);

    QString path() const { return m_path; }
    // Embedded attachment to the database; by default as its owner KELMDBA, who may do everything.
    ConnectionParams params(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {}) const;

    // The db/ folder the database is built from: the source tree's, else the copy beside the tests.
    static QString schemaDir();

private:
    QTemporaryDir m_dir;
    QString m_path;
};
