#pragma once
#include "data/DbError.h"
#include "data/Query.h"

#include <QObject>
#include <array>
#include <memory>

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
    // Modify and delete of the row whose key column had that value; insert of the columns.
    void setKeyedStatements(const QString& table, const QString& key, const QStringList& columns,
                            const QString& returning = {});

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
    std::array<std::unique_ptr<Command>, 3> m_commands;
};
