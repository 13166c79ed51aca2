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
    // A database as one made before the update script firstMissing of db/update/ (its file name,
    // "020-section-identity.sql") was written: the base schema and the updates before it only.
    struct MadeBefore {
        QString firstMissing;
    };
    explicit TestDatabase(MadeBefore older);

    QString path() const { return m_path; }
    // Embedded attachment to the database; by default as its owner KELMDBA, who may do everything.
    ConnectionParams params(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {}) const;

    // The db/ folder the database is built from: the source tree's, else the copy beside the tests.
    static QString schemaDir();
    // Copies into `into` the schema as it was before the update script firstMissing; returns the copy's
    // folder, to be created from.
    static QString schemaDirBefore(const QString& firstMissing, const QTemporaryDir& into);

private:
    void create(const QString& schemaDir, bool demo);

    QTemporaryDir m_dir;
    QString m_path;
};
