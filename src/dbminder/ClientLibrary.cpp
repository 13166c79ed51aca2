#include "dbminder/ClientLibrary.h"

#include "platform/Errors.h"

#include <QLibrary>

namespace {

const char* const RequiredEntryPoints[] = {
    "isc_sqlcode", "isc_sql_interprete", "isc_interprete", "isc_vax_integer",
    "isc_array_gen_sdl", "isc_array_get_slice", "isc_array_lookup_bounds", "isc_array_lookup_desc",
    "isc_array_set_desc", "isc_array_put_slice",
    "isc_blob_info", "isc_open_blob2", "isc_close_blob", "isc_cancel_blob", "isc_get_segment",
    "isc_put_segment", "isc_create_blob2",
    "isc_decode_date", "isc_encode_date",
    "isc_dsql_free_statement", "isc_dsql_execute2", "isc_dsql_execute", "isc_dsql_set_cursor_name",
    "isc_dsql_fetch", "isc_dsql_sql_info", "isc_dsql_allocate_statement", "isc_dsql_alloc_statement2",
    "isc_dsql_prepare", "isc_dsql_describe_bind", "isc_dsql_describe", "isc_dsql_execute_immediate",
    "isc_drop_database", "isc_detach_database", "isc_attach_database", "isc_database_info",
    "isc_start_multiple", "isc_start_transaction", "isc_commit_transaction", "isc_commit_retaining",
    "isc_rollback_transaction",
    "isc_cancel_events", "isc_que_events", "isc_event_counts", "isc_event_block",
    "isc_free", "isc_add_user", "isc_delete_user", "isc_modify_user",
};

const char* const ServiceEntryPoints[] = {
    "isc_decode_sql_date", "isc_decode_sql_time", "isc_decode_timestamp", "isc_encode_sql_date",
    "isc_encode_sql_time", "isc_encode_timestamp", "isc_service_attach", "isc_service_detach",
    "isc_service_query", "isc_service_start",
};

const char* const VersionEntryPoints[] = {"isc_get_client_major_version", "isc_get_client_minor_version"};

} // namespace

QStringList ClientLibrary::defaultNames()
{
    return {QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")};
}

ClientLibrary::ClientLibrary(QStringList names) : m_names(std::move(names)) {}

ClientLibrary::~ClientLibrary()
{
    unload();
}

bool ClientLibrary::loaded() const
{
    return m_library != nullptr;
}

void ClientLibrary::unload()
{
    if (m_library) {
        m_library->unload();
        delete m_library;
        m_library = nullptr;
    }
    m_libraryName.clear();
    m_apiLevel = 0;
}

void ClientLibrary::LoadClientLibrary()
{
    if (m_library)
        return;
    for (const QString& name : m_names) {
        m_libraryName = name;
        auto* library = new QLibrary(name);
        if (library->load()) {
            m_library = library;
            break;
        }
        delete library;
    }
    if (!m_library)
        throw AppError(QStringLiteral("Library ") + m_libraryName + QStringLiteral(" not found"));
    try {
        bindEntryPoints();
    } catch (...) {
        const QString name = m_libraryName;
        unload();
        m_libraryName = name;
        throw;
    }
}

void ClientLibrary::bindEntryPoints()
{
    for (const char* name : RequiredEntryPoints)
        GetRequiredProc(name);
    m_apiLevel = 5;
    if (GetOptionalProc("isc_rollback_retaining")) {
        m_apiLevel = 6;
        for (const char* name : ServiceEntryPoints)
            GetRequiredProc(name);
    }
    if (GetOptionalProc("isc_get_client_version")) {
        m_apiLevel = 7;
        for (const char* name : VersionEntryPoints)
            GetRequiredProc(name);
    }
}

void* ClientLibrary::GetRequiredProc(const char* name) const
{
    void* entry = GetOptionalProc(name);
    if (!entry)
        throw AppError(QStringLiteral("Unable to locate symbol \"%1\"").arg(QString::fromLatin1(name)));
    return entry;
}

void* ClientLibrary::GetOptionalProc(const char* name) const
{
    return m_library ? reinterpret_cast<void*>(m_library->resolve(name)) : nullptr;
}

void CheckClientLibrary()
{
    // Loaded once for the life of the process and released at its end.
    static ClientLibrary library;
    library.LoadClientLibrary();
}
