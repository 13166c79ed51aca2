#pragma once
#include <functional>

class Connection;
class Query;

// The three ways in which rows are written.

// 1. A hand-written sequence on the owning connection: a transaction is started unless one is
// active, `steps` run (stored procedures, posting into the cached query), the query's cached
// updates are applied, the transaction is committed and the updates marked committed. On any error
// the transaction is rolled back, the query loses its pending insert or edit and every change still
// cached, and the error is raised again. `cached` may be null.
void runWriteSequence(Connection& connection, Query* cached, const std::function<void()>& steps);

// 2. Cached datasets edited through data-aware controls: every posted change reaches the database
// at once, in a transaction of its own. On a failed apply the transaction is rolled back, the change
// stays pending in the query, and the error is raised again.
// Applies the query's pending updates through its connection, when there are any.
void applyPendingUpdates(Query& query);
// Posts a pending insert or edit, then applies pending updates (before closing, on leaving a page).
void postAndApply(Query& query);
// Wires the standard handlers: after post applies, before close posts and applies.
void useCachedWriting(Query& query);

// 3. Live datasets (key fields or an update object, no cached updates) post directly in the
// connection's transaction; their owner commits. Posts a pending insert or edit and commits; on an
// error rolls back, cancels the pending change and reads the rows again, so that the query shows
// what the database holds, and raises the error again.
void commitLive(Query& query);
