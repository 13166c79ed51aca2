#pragma once
#include "data/DbError.h"
#include "data/Query.h"
#include "platform/Errors.h"

#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <memory>

// A change refused and dropped: nothing of it was written, the list has been read again and shows
// what is stored, and the message says why. There is nothing left to save or to discard.
class DroppedChangeError : public AppError {
public:
    using AppError::AppError;
};

// A change refused because its row no longer holds what was read in a column the change writes:
// another user changed that column, or deleted the row, since the list was read. Nothing of it was
// written. The row's key as read tells where to find it again once the list has been read again.
class RowChangedError : public DroppedChangeError {
public:
    RowChangedError(const QString& message, const QStringList& keyFields, const QVariantList& key);
    QStringList keyFields;
    QVariantList key;
};

// A change the session's role may not make: the database refused it for want of a privilege.
class NotPermittedError : public DroppedChangeError {
public:
    using DroppedChangeError::DroppedChangeError;
};

// The insert, modify and delete statements that write a query's changed rows. A parameter named like
// a field takes the field's new value; one named OLD_ followed by a field's name takes the value the
// field had before the change. Outputs of an INSERT ... RETURNING are written back into the row's
// fields of the same names (an ID the database assigns, for example).
class UpdateSql : public QObject {
    Q_OBJECT
public:
    explicit UpdateSql(QObject* parent = nullptr);
    ~UpdateSql() override;

    void setModifySql(const QString& sql) { setSql(Query::UpdateKind::Modify, sql); }
    void setInsertSql(const QString& sql) { setSql(Query::UpdateKind::Insert, sql); }
    void setDeleteSql(const QString& sql) { setSql(Query::UpdateKind::Delete, sql); }
    void setSql(Query::UpdateKind kind, const QString& sql);
    QString sql(Query::UpdateKind kind) const;
    // Modify (guarded, below) and delete of the row whose key column had that value; insert of the
    // columns.
    void setKeyedStatements(const QString& table, const QString& key, const QStringList& columns,
                            const QString& returning = {});

    // The rule for two users editing one row: a modify writes only the columns among `columns` (every
    // field but the keys when empty) whose value differs from the one read, and only while the row,
    // found by the keys' values as read, still holds in each of them what was read (or already what
    // is written). A row changed or deleted meanwhile is refused with RowChangedError; nothing
    // changed writes nothing. The statement is made per write, for the columns changed.
    void setGuardedModify(const QString& table, const QStringList& keys, const QStringList& columns = {});
    // The refusal names the row: `kind` and, when given, the value `nameField` was read with
    // ("Manufacturer Acme"). setRefusal gives a whole text of the caller's own instead.
    // An insert or modify that the database refuses because another row has the same value in
    // `nameField` (its unique key) is refused in words naming the name (nameTakenText), not the
    // database's.
    void nameRows(const QString& kind, const QString& nameField = {});
    void setRefusal(std::function<QString(const Query&)> refusal) { m_refusal = std::move(refusal); }
    // The refusal's text for a row so named.
    static QString changedMeanwhileText(const QString& row);
    // "The name "General" is already used by another default section: choose another name." for
    // rows of `kind` ("Default section").
    static QString nameTakenText(const QString& kind, const QString& name);
    // Raises the refusal in nameTakenText's words, keeping the error's codes, when `error` is the
    // database's refusal of a second row with that value in the column `nameField`.
    static void refuseTakenName(const DbError& error, const QString& kind, const QString& nameField, const QString& name);

    // What a role that may not write these rows may not change, in the plural ("wholesalers"), for
    // notPermittedText.
    void setRowsNotPermitted(const QString& rows) { m_rowsNotPermitted = rows; }
    // The refusal of a change of these rows that the session's role may not make.
    QString notPermittedText() const;
    // "Your role may not change wholesalers: only users with the role of Supervisor may. ..."
    static QString notPermittedText(const QString& rows);

    // For a write made by other means (a global update takes the row's values): whether the row being
    // edited still holds in the database what was read in each of `columns` and in every column
    // the user changed; RowChangedError, named as the modify's refusal, when not.
    void checkAsRead(Query& query, const QStringList& columns);

    // The columns among `candidates` whose value in the row being written differs from the one read.
    static QStringList changedColumns(const Query& query, const QStringList& candidates);

    // "A = :A, B = :B" for the columns.
    static QString assignments(const QStringList& columns);
    // "K = :OLD_K and ... and C is not distinct from :OLD_C": the row as it was read, found by its
    // keys only while every compared column still holds the value read. A change keyed so finds no
    // row once another user changed or deleted it since, and is refused (changedSinceRead) rather
    // than undoing the other user's change.
    static QString unchangedCondition(const QStringList& keys, const QStringList& compared);
    // The refusal of a change whose row another user changed or deleted since it was read.
    static DbError changedSinceRead();
    // "INSERT INTO table (A, B) VALUES (:A, :B)", with "RETURNING ..." when asked.
    static QString insertSql(const QString& table, const QStringList& columns, const QString& returning = {});

    // Runs the statement for the kind with the values of the query's row being written, in the
    // query's connection and transaction.
    void apply(Query& query, Query::UpdateKind kind);
    void unprepare();

private:
    struct Command;
    struct Guard {
        QString table;
        QStringList keys;
        QStringList columns;
    };
    void applyGuarded(Query& query);
    QStringList guardedCandidates(const Query& query) const;
    // "K = :OLD_K AND (C IS NOT DISTINCT FROM :OLD_C OR C IS NOT DISTINCT FROM :C) ..."
    QString asReadCondition(const QStringList& columns) const;
    [[noreturn]] void refuse(const Query& query) const;
    // Prepares the command on the query's connection unless it is, binds the row's values, runs it.
    static void run(Command& command, Query& query);
    // run(), with a refused second row of the same name said in words (nameRows).
    void runNaming(Command& command, Query& query);

    std::array<std::unique_ptr<Command>, 3> m_commands;
    std::unique_ptr<Guard> m_guard;
    std::map<QString, std::unique_ptr<Command>> m_guardedCommands;   // by the columns they write
    std::function<QString(const Query&)> m_refusal;
    QString m_rowKind, m_nameField;   // of nameRows
    QString m_rowsNotPermitted;
};
