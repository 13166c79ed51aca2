#include "shared/AddressBook.h"

#include "data/DbError.h"
#include "data/WriteRetry.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QScopedValueRollback>

AddressBook::AddressBook(const Definition& definition, QObject* parent)
    : QObject(parent), dbData(), list(dbData), lookup(dbData), m_def(definition)
{
    const QString table = QString::fromLatin1(m_def.table);
    update.setKeyedStatements(table, QStringLiteral("ID"), m_def.columns, QStringLiteral("ID"));
    update.nameRows(QString::fromLatin1(m_def.rowKind), QStringLiteral("NAME"));
    update.setRowsNotPermitted(QString::fromLatin1(m_def.rowKind).toLower() + QLatin1Char('s'));

    list.setSql(QString::fromLatin1(m_def.listSql));
    list.setCachedUpdates(true);
    list.setUpdateSql(&update);
    list.setKeyFields({QStringLiteral("ID")});
    // Text longer than its column is cut, as the address boxes of other windows may be wider.
    for (const QString& column : m_def.columns)
        list.defineField(column).setCutToSize(true);
    list.beforePost = [this](Query& q) { listBeforePost(q); };
    list.afterPost = [this](Query& q) { listAfterPost(q); };
    list.afterCancel = [this](Query& q) {
        if (!m_discarding)
            listAfterPost(q);
    };
    list.beforeDelete = [this](Query& q) { listBeforeDelete(q); };
    list.beforeClose = [this](Query& q) { listBeforeClose(q); };
    list.onUpdateRecord = [this](Query& q, Query::UpdateKind kind) {
        writeChange(q, kind);
        return Query::UpdateAction::Applied;
    };
    // No update-error handler: a failed write is raised, so the user sees the database's reason.

    lookup.setSql(QString::fromLatin1(m_def.lookupSql));
}

AddressBook::~AddressBook()
{
    closeAll();
}

void AddressBook::closeAll()
{
    // A change still pending is written here; when that fails the user is told (windows that edit
    // the list settle it first through saveOrDiscardPending).
    runGuarded([this] {
        if (dbData.connected())
            dbData.disconnect();
    });
}

void AddressBook::connectTo(const ConnectionParams& params)
{
    if (dbData.connected())
        return;
    dbData.setParams(params);
    dbData.connect();
}

QString AddressBook::joinedContact(const QString& title, const QString& firstName, const QString& lastName)
{
    if (title.isEmpty() && firstName.isEmpty() && lastName.isEmpty())
        return {};
    return title + QLatin1Char(' ') + firstName + QLatin1Char(' ') + lastName;
}

void AddressBook::listBeforePost(Query& q)
{
    const QString contact = joinedContact(q.field(QStringLiteral("TITLE")).asString(),
                                          q.field(QStringLiteral("FIRST_NAME")).asString(),
                                          q.field(QStringLiteral("LAST_NAME")).asString());
    if (!contact.isNull())
        q.field(QStringLiteral("CONTACT")).setAsString(contact);
}

void AddressBook::listAfterPost(Query& q)
{
    saveRetrying(q);
    dbData.commit();
    if (m_def.refreshAfterPost && q.active() && !q.updatesPending())
        q.refresh();
}

void AddressBook::listBeforeClose(Query& q)
{
    saveRetrying(q);
}

void AddressBook::listBeforeDelete(Query& q)
{
    const Field& id = q.field(QStringLiteral("ID"));
    if (id.isNull())
        return;   // never written, so nothing can refer to it
    for (const InUseCheck& check : m_def.inUseChecks) {
        if (findsRow(QString::fromLatin1(check.sql), id.asInteger())) {
            Dialogs::information(QString::fromUtf8(check.message));
            throw Abort();
        }
    }
}

void AddressBook::writeChange(Query& q, Query::UpdateKind kind)
{
    if (kind == Query::UpdateKind::Delete && !m_def.dependentDeletes.isEmpty()
        && tableExists(QString::fromLatin1(m_def.dependentsTable))) {
        const qint64 id = q.field(QStringLiteral("ID")).oldValue().toLongLong();
        for (const QString& sql : m_def.dependentDeletes)
            execWithId(sql, id);
    }
    q.applyUpdate(kind);
}

bool AddressBook::tableExists(const QString& table)
{
    Query probe(dbData, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"));
    probe.param(QStringLiteral("NAME")).setAsString(table);
    probe.open();
    return !probe.isEmpty();
}

bool AddressBook::findsRow(const QString& sql, qint64 id)
{
    Query check(dbData, sql);
    check.param(QString::fromLatin1(m_def.idParam)).setAsInteger(id);
    check.open();
    const bool found = !check.isEmpty();
    check.close();
    return found;
}

void AddressBook::execWithId(const QString& sql, qint64 id)
{
    Query command(dbData, sql);
    command.param(QString::fromLatin1(m_def.idParam)).setAsInteger(id);
    command.execute();
}

void AddressBook::openPickList()
{
    if (!connected() || list.active())
        return;
    runGuarded([this] {
        list.prepare();
        list.open();
    });
}

void AddressBook::search(const QString& text)
{
    list.close();
    if (text.isEmpty()) {
        list.setSql(QString::fromLatin1(m_def.allSql));
    } else {
        list.setSql(QString::fromLatin1(m_def.searchSql));
        list.param(QStringLiteral("Name")).setAsString(text);   // put in capitals by the database
    }
    list.prepare();
    list.open();
}

QString AddressBook::addressText(const Query& list)
{
    if (!list.active() || list.isEmpty())
        return {};
    const auto text = [&list](const char* name) { return list.field(QString::fromLatin1(name)).asString(); };
    QString out;
    if (const QString contact = text("CONTACT"); !contact.isEmpty())
        out += contact + QLatin1Char('\n');
    out += text("NAME");
    for (const char* line : {"ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE"}) {
        if (const QString value = text(line); !value.isEmpty())
            out += QLatin1Char('\n') + value;
    }
    return out;
}

void AddressBook::CopyAddressToClipboard() const
{
    if (!list.active())
        return;
    QApplication::clipboard()->setText(addressText());
}

bool AddressBook::saveOrDiscardPending()
{
    if (!list.active())
        return true;
    try {
        saveRetrying(list);
        return true;
    } catch (const Abort&) {
        // The user was told already; the change is still there to correct or cancel.
    } catch (const DroppedChangeError& e) {
        // Dropped, and the list shows what is stored: back to it, to make the change again.
        Dialogs::error(e.message());
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("A change to the address book could not be saved:\r%1\r\r"
                                            "Discard the change? Choose No to go back and correct it.")
                                 .arg(QString::fromUtf8(e.what()));
        if (Dialogs::confirm(text, Dialogs::Yes | Dialogs::No, Dialogs::No) == Dialogs::Yes) {
            const QScopedValueRollback discarding(m_discarding, true);
            list.cancelUpdates();
            return true;
        }
    }
    return false;
}
