#include "data/UpdateSql.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QRegularExpression>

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

RowChangedError::RowChangedError(const QString& message, const QStringList& keyFields, const QVariantList& key)
    : DroppedChangeError(message), keyFields(keyFields), key(key)
{
}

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

QStringList UpdateSql::changedColumns(const Query& query, const QStringList& candidates)
{
    QStringList changed;
    for (const QString& name : candidates) {
        const Field* f = query.findField(name);
        if (f && f->bound() && !f->calculated() && f->value() != f->oldValue())
            changed << name;
    }
    return changed;
}

QString UpdateSql::changedMeanwhileText(const QString& row)
{
    return QStringLiteral("%1 has been changed or deleted by another user since the list was read: your change was "
                          "not saved.\rThe list has been read again; make your change again if it is still needed.")
        .arg(row);
}

QString UpdateSql::notPermittedText(const QString& rows)
{
    return QStringLiteral("Your role may not change %1: only users with the role of Supervisor may. Your change has "
                          "not been saved.")
        .arg(rows);
}

QString UpdateSql::notPermittedText() const
{
    return notPermittedText(m_rowsNotPermitted.isEmpty() ? QStringLiteral("this list") : m_rowsNotPermitted);
}

void UpdateSql::setGuardedModify(const QString& table, const QStringList& keys, const QStringList& columns)
{
    m_guard = std::make_unique<Guard>(Guard{table, keys, columns});
    m_guardedCommands.clear();
    m_commands[static_cast<size_t>(Query::UpdateKind::Modify)].reset();
}

QString UpdateSql::nameTakenText(const QString& kind, const QString& name)
{
    const QString rows = kind.isEmpty() ? kind : kind.at(0).toLower() + kind.mid(1);
    return QStringLiteral("The name \"%1\" is already used by another %2: choose another name.").arg(name, rows);
}

void UpdateSql::refuseTakenName(const DbError& error, const QString& kind, const QString& nameField, const QString& name)
{
    if (!error.hasCode(DbError::UniqueViolation) || nameField.isEmpty())
        return;
    // The engine names the key it found twice: 'Problematic key value is ("NAME" = 'General')'.
    static const QRegularExpression key(QStringLiteral("Problematic key value is \\(\"([^\"]+)\" = "));
    const QRegularExpressionMatch found = key.match(error.message());
    if (found.hasMatch() && found.captured(1).compare(nameField, Qt::CaseInsensitive) == 0)
        throw DbError(nameTakenText(kind, name), error.codes(), error.sqlCode());
}

void UpdateSql::nameRows(const QString& kind, const QString& nameField)
{
    m_rowKind = kind;
    m_nameField = nameField;
    m_refusal = [kind, nameField](const Query& query) {
        const Field* name = nameField.isEmpty() ? nullptr : query.findField(nameField);
        const QString value = name && name->bound() ? name->oldValue().toString().trimmed() : QString();
        return changedMeanwhileText(value.isEmpty() ? kind : kind + QLatin1Char(' ') + value);
    };
}

void UpdateSql::setKeyedStatements(const QString& table, const QString& key, const QStringList& columns,
                                   const QString& returning)
{
    setGuardedModify(table, {key}, columns);
    setInsertSql(insertSql(table, columns, returning));
    setDeleteSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(table, key));
}

void UpdateSql::setSql(Query::UpdateKind kind, const QString& sql)
{
    auto command = std::make_unique<Command>();
    command->sql = sql;
    command->parsed = ParsedSql::parse(sql);
    m_commands[static_cast<size_t>(kind)] = std::move(command);
    if (kind == Query::UpdateKind::Modify)
        m_guard.reset();   // a statement of the caller's own replaces the guarded one
}

QString UpdateSql::sql(Query::UpdateKind kind) const
{
    const auto& command = m_commands[static_cast<size_t>(kind)];
    return command ? command->sql : QString();
}

void UpdateSql::runNaming(Command& command, Query& query)
{
    try {
        run(command, query);
    } catch (const DbError& e) {
        if (const Field* name = m_nameField.isEmpty() ? nullptr : query.findField(m_nameField); name && name->bound())
            refuseTakenName(e, m_rowKind, m_nameField, name->asString());
        throw;
    }
}

void UpdateSql::run(Command& command, Query& query)
{
    Connection& connection = query.connection();
    if (!command.statement || !command.statement->prepared() || command.preparedOn != &connection) {
        command.statement = std::make_unique<Statement>(connection);
        command.statement->prepare(command.parsed.sql, command.parsed.positions);
        command.preparedOn = &connection;
    }
    Statement& st = *command.statement;
    for (int i = 0; i < command.parsed.positions.size(); ++i)
        st.setInput(i, parameterValue(query, command.parsed.positions.at(i)));
    st.execute();
}

QStringList UpdateSql::guardedCandidates(const Query& query) const
{
    QStringList candidates = m_guard->columns;
    if (candidates.isEmpty()) {
        candidates = query.fieldNames();
        for (const QString& key : m_guard->keys)
            candidates.removeAll(key);
    }
    return candidates;
}

QString UpdateSql::asReadCondition(const QStringList& columns) const
{
    QStringList asRead{unchangedCondition(m_guard->keys, {})};
    for (const QString& c : columns)
        asRead << QStringLiteral("(%1 IS NOT DISTINCT FROM :OLD_%1 OR %1 IS NOT DISTINCT FROM :%1)").arg(c);
    return asRead.join(QStringLiteral(" AND "));
}

void UpdateSql::refuse(const Query& query) const
{
    QVariantList key;
    for (const QString& k : m_guard->keys)
        key << query.field(k).oldValue();
    throw RowChangedError(m_refusal ? m_refusal(query) : changedMeanwhileText(QStringLiteral("The row")), m_guard->keys, key);
}

void UpdateSql::applyGuarded(Query& query)
{
    const QStringList changed = changedColumns(query, guardedCandidates(query));
    if (changed.isEmpty())
        return;
    std::unique_ptr<Command>& command = m_guardedCommands[changed.join(QLatin1Char(','))];
    if (!command) {
        command = std::make_unique<Command>();
        command->sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_guard->table, assignments(changed), asReadCondition(changed));
        command->parsed = ParsedSql::parse(command->sql);
    }
    runNaming(*command, query);
    if (command->statement->rowsAffected() == 0)
        refuse(query);
}

void UpdateSql::checkAsRead(Query& query, const QStringList& columns)
{
    if (!m_guard)
        throw DbError(QStringLiteral("The update object has no guarded modify statement."));
    QStringList checked = columns;
    for (const QString& c : changedColumns(query, guardedCandidates(query)))
        if (!checked.contains(c))
            checked << c;
    Command command;
    command.sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_guard->table, asReadCondition(checked));
    command.parsed = ParsedSql::parse(command.sql);
    run(command, query);
    if (command.statement->fetch() && command.statement->output(0).toLongLong() > 0)
        return;
    refuse(query);
}

void UpdateSql::apply(Query& query, Query::UpdateKind kind)
{
    if (kind == Query::UpdateKind::Modify && m_guard)
        return applyGuarded(query);
    Command* command = m_commands[static_cast<size_t>(kind)].get();
    if (!command || command->sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("The update object has no %1 statement.").arg(QLatin1String(kindName(kind))));
    runNaming(*command, query);
    const Statement& st = *command->statement;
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
    for (auto& [columns, command] : m_guardedCommands)
        command->statement.reset();
}
