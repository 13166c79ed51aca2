// A stand-in client library that offers the entry points of the oldest clients (no services API, no
// version query). Built a second time without isc_free to stand for a library that lacks one.
#define ENTRY(name) extern "C" int name() { return 0; }

ENTRY(isc_sqlcode) ENTRY(isc_sql_interprete) ENTRY(isc_interprete) ENTRY(isc_vax_integer)
ENTRY(isc_array_gen_sdl) ENTRY(isc_array_get_slice) ENTRY(isc_array_lookup_bounds) ENTRY(isc_array_lookup_desc)
ENTRY(isc_array_set_desc) ENTRY(isc_array_put_slice)
ENTRY(isc_blob_info) ENTRY(isc_open_blob2) ENTRY(isc_close_blob) ENTRY(isc_cancel_blob) ENTRY(isc_get_segment)
ENTRY(isc_put_segment) ENTRY(isc_create_blob2)
ENTRY(isc_decode_date) ENTRY(isc_encode_date)
ENTRY(isc_dsql_free_statement) ENTRY(isc_dsql_execute2) ENTRY(isc_dsql_execute) ENTRY(isc_dsql_set_cursor_name)
ENTRY(isc_dsql_fetch) ENTRY(isc_dsql_sql_info) ENTRY(isc_dsql_allocate_statement) ENTRY(isc_dsql_alloc_statement2)
ENTRY(isc_dsql_prepare) ENTRY(isc_dsql_describe_bind) ENTRY(isc_dsql_describe) ENTRY(isc_dsql_execute_immediate)
ENTRY(isc_drop_database) ENTRY(isc_detach_database) ENTRY(isc_attach_database) ENTRY(isc_database_info)
ENTRY(isc_start_multiple) ENTRY(isc_start_transaction) ENTRY(isc_commit_transaction) ENTRY(isc_commit_retaining)
ENTRY(isc_rollback_transaction)
ENTRY(isc_cancel_events) ENTRY(isc_que_events) ENTRY(isc_event_counts) ENTRY(isc_event_block)
ENTRY(isc_add_user) ENTRY(isc_delete_user) ENTRY(isc_modify_user)
#ifndef FAKE_FBCLIENT_WITHOUT_FREE
ENTRY(isc_free)
#endif
