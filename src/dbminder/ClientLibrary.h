#pragma once
#include <QString>
#include <QStringList>

class QLibrary;

// The Firebird client library, loaded at run time only to make sure that one is there for gbak; the
// program itself never calls into it.
class ClientLibrary {
public:
    // The names tried, in order.
    static QStringList defaultNames();

    explicit ClientLibrary(QStringList names = defaultNames());
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    // Loads the library unless loaded; throws AppError "Library <name tried last> not found", or
    // "Unable to locate symbol "<name>"" when a required entry point is missing.
    void LoadClientLibrary();
    bool loaded() const;
    QString libraryName() const { return m_libraryName; }
    // 5 for the oldest libraries, 6 with the services API, 7 when the client reports its version.
    int ClientApiLevel() const { return m_apiLevel; }

    void* GetRequiredProc(const char* name) const;
    void* GetOptionalProc(const char* name) const;

private:
    void bindEntryPoints();
    void unload();

    QStringList m_names;
    QString m_libraryName;
    QLibrary* m_library = nullptr;
    int m_apiLevel = 0;
};

// Makes sure the process's client library is loaded; throws as LoadClientLibrary does.
void CheckClientLibrary();
