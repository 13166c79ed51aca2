#pragma once
#include "data/DbError.h"

#include <functional>

class Connection;
class Query;

// Two attachments writing the same estimate queue on its write lock (docs/pricing-model.md, "Two
// writers on one estimate"), so a conflict between them is rare; one that is still met (a holder
// that outlasted the lock timeout, rows outside the lock) has written nothing, because every write
// is one transaction, and the write is simply made again.

// How often a write is made in all before its conflict is reported.
inline constexpr int WriteAttempts = 3;

// What a write writes, for the message that reports a conflict met on every attempt: it says what
// was being written and what became of the change. An estimate's write is one transaction and is
// gone; a part or another master-data row stays on screen as edited, to be saved again or cancelled.
enum class WriteKind { Estimate, Part, MasterData };
QString conflictText(WriteKind kind);

// Whether the error is a passing conflict with another attachment's write (update conflict,
// deadlock, lock conflict or lock time-out): the same write made again in a new transaction may
// well succeed.
bool isPassingConflict(const DbError& error);

// The error as a user reads it: an exception raised by a procedure with a message of its own
// (PRICING_OVERFLOW, PRICING_ERROR, ...) shows that message alone, without the engine's number, the
// exception's name and the procedure's line. Any other error is returned as it is.
DbError inWords(const DbError& error);

// Runs `attempt`, one whole write that leaves nothing behind when it fails, again while it fails with
// a passing conflict, `attempts` times in all; `beforeRetry` (when given) restores what the caller
// needs before each further attempt. The last conflict is raised as the message for `kind`; any other
// error is raised in words at once.
// A wait for another write ends in a conflict either way: after the lock timeout (the other write
// still goes on) or as soon as the other write commits (read committed reports the conflict then).
// With the connection's `lockTimeoutSeconds` given, only the first kind counts; an attempt that met
// the second is made again at once (a few times at most), so a colleague's write delays this one by
// about its own length.
void retryConflicts(const std::function<void()>& attempt, const std::function<void()>& beforeRetry = {},
                    int attempts = WriteAttempts, int lockTimeoutSeconds = 0, WriteKind kind = WriteKind::Estimate);

// runWriteSequence without a cached query (stored procedures only), retried as above.
void runWriteRetrying(Connection& connection, const std::function<void()>& steps, WriteKind kind = WriteKind::Estimate);

// Runs `write`, a write of master data. When the session's role may not make it (the database
// refuses it for want of a privilege, or a write inside it has already refused it so), `drop` (when
// given) discards the change and reads again what shows it, and NotPermittedError is raised: with the
// inner refusal's text, else with `refusal`. Any other error passes unchanged.
void refuseNotPermitted(const std::function<void()>& write, const QString& refusal, const std::function<void()>& drop);

// Reads the list's current row again as stored (the whole list when it has no key fields), so that
// what another user saved meanwhile in the columns a save did not write shows.
void showAsStored(Query& list);

// Posts a master-data list's pending insert or edit and writes its pending changes (postAndApply),
// retried as above on the list's connection; once written, the list shows the row as stored
// (showAsStored). A change refused because its row was changed meanwhile (RowChangedError) is
// dropped and the list read again, on that row, so that the user sees what the colleague saved; the
// refusal is raised again for the caller to show. A change the session's role may not make is
// dropped, the list read again and NotPermittedError raised, in the words of the list's update
// object (UpdateSql::notPermittedText). After any other failure the change stays pending.
void saveRetrying(Query& list, WriteKind kind = WriteKind::MasterData);
// Cached updates, every post saved at once and every close saving first, by saveRetrying.
void useRetriedWriting(Query& list, WriteKind kind = WriteKind::MasterData);
