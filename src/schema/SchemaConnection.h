#pragma once
#include <QString>

// The attachment through which a new database is created and its schema applied. It does only
// what creation needs: create the file with its page size, character set and forced writes, run
// one statement after another, each committed on its own (Firebird wants a new table committed
// before rows go into it), and detach. Errors are AppError with the server's text.
class SchemaConnection {
public:
    struct Target {
        QString path;                          // the database file
        QString server;                        // empty or "localhost": the embedded engine
        QString user = QStringLiteral("KELMDBA");  // creates, and so owns, the database
        QString password;
    };

    SchemaConnection() = default;
    SchemaConnection(const SchemaConnection&) = delete;
    SchemaConnection& operator=(const SchemaConnection&) = delete;
    ~SchemaConnection();

    // Creates the database file (SQL dialect 3, default character set UTF8) and stays attached.
    void createDatabase(const Target& target, int pageSize, bool forcedWrites);
    // Runs one statement in a transaction of its own and commits it.
    void executeImmediate(const QString& sql);
    void detach();
    // Removes the attached database file (used to clean up a creation that failed).
    void dropDatabase();

private:
    unsigned int db_ = 0;
};
