#include "data/WriteStyles.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "data/RunInTransaction.h"

void runWriteSequence(Connection& connection, Query* cached, const std::function<void()>& steps)
{
    try {
        runInTransaction(connection, [&] {
            steps();
            if (cached)
                cached->applyUpdates();
        });
    } catch (...) {
        if (cached)
            cached->cancelUpdates();
        throw;
    }
    if (cached)
        cached->commitUpdates();
}

void applyPendingUpdates(Query& query)
{
    if (query.updatesPending())
        query.connection().applyUpdates({&query});
}

void postAndApply(Query& query)
{
    if (query.editing())
        query.post();
    applyPendingUpdates(query);
}

void useCachedWriting(Query& query)
{
    query.setCachedUpdates(true);
    query.afterPost = [](Query& q) { applyPendingUpdates(q); };
    query.beforeClose = [](Query& q) { postAndApply(q); };
}

void commitLive(Query& query)
{
    Connection& connection = query.connection();
    try {
        if (query.editing())
            query.post();
        connection.commit();
    } catch (...) {
        rollbackQuietly(connection);
        try {
            query.cancel();
            if (query.active())
                query.refresh();
        } catch (...) {
            // The failed write is the error to report.
        }
        throw;
    }
}
