#include "data/UpdateSql.h"

#include "data/Connection.h"
#include "data/DbError.h"

struct UpdateSql::Command {
    QString sql;
    ParsedSql parsed;
    std::unique_ptr<Statement> statement;
    const Connection* preparedOn = nullptr;
};

namespace {

const char* kindName(Query::UpdateKind kind)
{
    switch (kind) {
    case Query::UpdateKind::Modify: return "modify";
    case Query::UpdateKind::Insert: return "insert";
    default: return "delete";
    }
}

// The value of an update parameter: OLD_<field> is the field's value before the change.
QVariant parameterValue(const Query& query, const QString& name)
{
    if (name.startsWith(QLatin1String("OLD_"))) {
        if (const Field* f = query.findField(name.mid(4)); f && f->bound())
            return f->oldValue();
    }
    if (const Field* f = query.findField(name); f && f->bound())
        return f->value();
    throw DbError(QStringLiteral("Parameter %1 of the update statement matches no field.").arg(name));
}

} // namespace

UpdateSql::UpdateSql(QObject* parent) : QObject(parent) {}

UpdateSql::~UpdateSql() = default;

QString UpdateSql::assignments(const QStringList& columns)
{
    QStringList set;
    for (const QString& c : columns)
        set << QStringLiteral("%1 = :%1").arg(c);
    return set.join(QStringLiteral(", "));
}

QString UpdateSql::unchangedCondition(const QStringList& keys, const QStringList& compared)
{
    QStringList conditions;
    for (const QString& key : keys)
        conditions << QStringLiteral("%1 = :OLD_%1").arg(key);
    for (const QString& column : compared)
        conditions << QStringLiteral("%1 is not distinct from :OLD_%1").arg(column);
    return conditions.join(QStringLiteral(" and "));
}

DbError UpdateSql::changedSinceRead()
{
    return DbError(QStringLiteral("The row could not be saved: another user has changed or deleted it since it was "
                                  "read. Refresh the list and make the change again."));
}

QString UpdateSql::insertSql(const QString& table, const QStringList& columns, const QString& returning)
{
    QStringList params;
    for (const QString& c : columns)
        params << QLatin1Char(':') + c;
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                       params.join(QStringLiteral(", ")));
    if (!returning.isEmpty())
        sql += QStringLiteral(" RETURNING ") + returning;
    return sql;
}

void UpdateSql::setKeyedStatements(const QString& table, const QString& key, const QStringList& columns,
                                   const QString& returning)
{
    setModifySql(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_%3").arg(table, assignments(columns), key));
    setInsertSql(insertSql(table, columns, returning));
    setDeleteSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(table, key));
}

void UpdateSql::setSql(Query::UpdateKind kind, const QString& sql)
{
    auto command = std::make_unique<Command>();
    command->sql = sql;
    command->parsed = ParsedSql::parse(sql);
    m_commands[static_cast<size_t>(kind)] = std::move(command);
}

QString UpdateSql::sql(Query::UpdateKind kind) const
{
    const auto& command = m_commands[static_cast<size_t>(kind)];
    return command ? command->sql : QString();
}

void UpdateSql::apply(Query& query, Query::UpdateKind kind)
{
    Command* command = m_commands[static_cast<size_t>(kind)].get();
    if (!command || command->sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("The update object has no %1 statement.").arg(QLatin1String(kindName(kind))));
    Connection& connection = query.connection();
    if (!command->statement || !command->statement->prepared() || command->preparedOn != &connection) {
        command->statement = std::make_unique<Statement>(connection);
        command->statement->prepare(command->parsed.sql, command->parsed.positions);
        command->preparedOn = &connection;
    }
    Statement& st = *command->statement;
    for (int i = 0; i < command->parsed.positions.size(); ++i)
        st.setInput(i, parameterValue(query, command->parsed.positions.at(i)));
    st.execute();
    // A change keyed by the row's old values that finds no row would otherwise vanish without a
    // word: the row was changed or deleted by another user since it was read.
    if (kind != Query::UpdateKind::Insert && st.rowsAffected() == 0)
        throw changedSinceRead();
    if (!st.outputs().isEmpty())
        query.storeReturned(st);
}

void UpdateSql::unprepare()
{
    for (auto& command : m_commands)
        if (command)
            command->statement.reset();
}
