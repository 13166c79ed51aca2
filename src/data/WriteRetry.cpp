#include "data/WriteRetry.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"
#include "data/WriteStyles.h"
#include "platform/WaitNotice.h"

#include <QElapsedTimer>
#include <QStringList>

#include <optional>

namespace {

constexpr long UserException = 335544517;   // an exception raised by a procedure or trigger
constexpr long LockTimeout = 335544510;     // lock time-out on wait transaction

} // namespace

QString conflictText(WriteKind kind)
{
    if (kind == WriteKind::Estimate)
        return QStringLiteral("Another user was changing this estimate at the same moment, and the change could not "
                              "be saved. Nothing of it was saved: please make it again.");
    // A part or another master-data row stays on screen as edited.
    return QStringLiteral("Another user was changing this %1 at the same moment, and your change could not be saved "
                          "yet. It is kept as you made it: save it again, or cancel it.")
        .arg(kind == WriteKind::Part ? QStringLiteral("part") : QStringLiteral("entry"));
}

bool isPassingConflict(const DbError& error)
{
    return error.isUpdateConflict() || error.hasCode(DbError::LockConflict) || error.hasCode(LockTimeout);
}

DbError inWords(const DbError& error)
{
    if (!error.hasCode(UserException))
        return error;
    // The engine's lines: "exception N", the exception's name, its message, then where it was raised.
    const QStringList lines = error.message().split(QLatin1Char('\n'));
    if (lines.size() < 3 || !lines.at(0).startsWith(QLatin1String("exception ")))
        return error;
    QStringList message;
    for (qsizetype i = 2; i < lines.size() && !lines.at(i).startsWith(QLatin1String("At ")); ++i)
        message << lines.at(i);
    return message.isEmpty() ? error : DbError(message.join(QLatin1Char('\n')), error.codes(), error.sqlCode());
}

void retryConflicts(const std::function<void()>& attempt, const std::function<void()>& beforeRetry, int attempts,
                    int lockTimeoutSeconds, WriteKind kind)
{
    constexpr int MostFreeAttempts = 10;
    int counted = 0;
    int free = 0;
    // Once another user's write has been met, the wait shows until this write ends, through every
    // attempt.
    std::optional<WaitNotice> waiting;
    for (;;) {
        QElapsedTimer waited;
        waited.start();
        try {
            attempt();
            return;
        } catch (const DbError& e) {
            if (!isPassingConflict(e))
                throw inWords(e);
            // The engine's own margin: a wait cut off by the timeout lasts about that long.
            const bool timedOut = lockTimeoutSeconds <= 0 || waited.elapsed() >= lockTimeoutSeconds * 1000 - 100;
            if (timedOut || attempts <= 1 || ++free > MostFreeAttempts)
                ++counted;
            if (counted >= attempts)
                throw DbError(conflictText(kind), e.codes(), e.sqlCode());
            if (!waiting)
                waiting.emplace(nullptr, QString::fromLatin1(Connection::WaitingText));
        }
        if (beforeRetry)
            beforeRetry();
    }
}

void runWriteRetrying(Connection& connection, const std::function<void()>& steps, WriteKind kind)
{
    retryConflicts([&] { runWriteSequence(connection, nullptr, steps); }, {}, WriteAttempts,
                   connection.lockTimeoutSeconds(), kind);
}

void refuseNotPermitted(const std::function<void()>& write, const QString& refusal, const std::function<void()>& drop)
{
    const auto dropQuietly = [&drop] {
        try {
            if (drop)
                drop();
        } catch (...) {
            // The refusal is what the user is told; the list is read again when next opened.
        }
    };
    try {
        write();
    } catch (const NotPermittedError&) {
        dropQuietly();
        throw;
    } catch (const DbError& e) {
        if (!e.hasCode(DbError::NoPermission))
            throw;
        dropQuietly();
        throw NotPermittedError(refusal);
    }
}

void showAsStored(Query& list)
{
    if (list.keyFields().isEmpty())
        list.refresh();
    else
        list.refreshRecord();
}

void saveRetrying(Query& list, WriteKind kind)
{
    bool writes = false;
    const UpdateSql* update = list.updateSql();
    const QString refusal = update ? update->notPermittedText() : UpdateSql::notPermittedText(QStringLiteral("this list"));
    const auto drop = [&list] {
        if (!list.editing() && !list.updatesPending())
            return;   // dropped already by the write that refused it
        list.cancelUpdates();
        if (list.active())
            list.refresh();
    };
    try {
        refuseNotPermitted(
            [&] {
                // A list that saves its posts (useRetriedWriting) has saved and shown this one when
                // the post returns.
                if (list.editing())
                    list.post();
                writes = list.updatesPending();
                retryConflicts([&list] { applyPendingUpdates(list); }, {}, WriteAttempts,
                               list.connection().lockTimeoutSeconds(), kind);
            },
            refusal, drop);
    } catch (const RowChangedError& refused) {
        list.cancelUpdates();
        if (list.active()) {
            list.refresh();
            list.locate(refused.keyFields.join(QLatin1Char(';')), refused.key);
        }
        throw;
    }
    if (writes && list.active() && !list.editing() && !list.updatesPending())
        showAsStored(list);
}

void useRetriedWriting(Query& list, WriteKind kind)
{
    list.setCachedUpdates(true);
    list.afterPost = [kind](Query& q) { saveRetrying(q, kind); };
    list.beforeClose = [kind](Query& q) { saveRetrying(q, kind); };
}
