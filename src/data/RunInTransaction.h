#pragma once
#include "data/Connection.h"

#include <utility>

// Rolls back after a failure: the failure is the error to report, not a failing rollback (a lost
// connection).
inline void rollbackQuietly(Connection& db)
{
    try {
        db.rollback();
    } catch (...) {
    }
}

// Runs body in the connection's default transaction (started unless active) and commits it. When
// body or the commit fails, the transaction is rolled back and the original error raised again; a
// failure of the rollback itself (a lost connection) does not hide it.
template <class F>
auto runInTransaction(Connection& db, F&& body)
{
    db.startUnlessActive();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            std::forward<F>(body)();
            db.commit();
        } else {
            auto result = std::forward<F>(body)();
            db.commit();
            return result;
        }
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}
