/*
 * Maintains the SUPPLIER list through a cached-update query whose writes go through
 * UpdateSupplier's keyed statements. The query's hooks carry the behaviour: before an insert, any
 * pending change is saved and committed, the next ID is drawn from KeyNumbers and the list is
 * reopened. After the insert, that ID is set on the new row. A delete of supplier 1 is stopped,
 * and every post or close saves and commits. The constructor connects and then makes sure supplier
 * 1 exists.
 */
#include "masterdata/TDataModuleSupplier.h"

#include "data/WriteRetry.h"
#include "masterdata/KeyNumbers.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "shared/AddressBook.h"

#include <QApplication>
#include <QClipboard>

namespace {

// These are the columns UpdateSupplier's keyed statements take, with ID as the key.
const QStringList columns{"ID",    "NAME",  "SHORTDESC", "ADD1",  "ADD2",    "TOWN",   "COUNTY",
                          "POSTCODE", "PHONE", "FAX",       "EMAIL", "CONTACT", "ACCOUNT"};

} // namespace

TDataModuleSupplier::TDataModuleSupplier(const ConnectionParams& params, QObject* parent)
    : QObject(parent), qrySupplier(dbData, QString::fromLatin1(ListSql))
{
    setObjectName(QStringLiteral("DataModuleSupplier"));
    UpdateSupplier.setKeyedStatements(QStringLiteral("SUPPLIER"), QStringLiteral("ID"), columns);
    UpdateSupplier.nameRows(QStringLiteral("Wholesaler"), QStringLiteral("NAME"));
    UpdateSupplier.setRowsNotPermitted(QStringLiteral("wholesalers"));

    // Edits stay in the query's cache and are written through the UpdateSupplier statements set
    // just above.
    qrySupplier.setCachedUpdates(true);
    qrySupplier.setUpdateSql(&UpdateSupplier);
    qrySupplier.setKeyFields({QStringLiteral("ID")});
    // Display labels for these fields only; ID, SHORTDESC, FAX and ACCOUNT keep their own names.
    const QList<std::pair<const char*, const char*>> labels{
        {"NAME", "Name"},     {"ADD1", "Address"}, {"ADD2", "Ad2"},     {"TOWN", "Town"},   {"COUNTY", "County"},
        {"POSTCODE", "Post Code"}, {"PHONE", "Phone"}, {"EMAIL", "Email"}, {"CONTACT", "Contact"}};
    for (const auto& [field, label] : labels)
        qrySupplier.defineField(QString::fromLatin1(field)).setDisplayLabel(QString::fromLatin1(label));

    qrySupplier.beforeInsert = [this](Query& q) { qrySupplierBeforeInsert(q); };
    // The new row gets the ID that qrySupplierBeforeInsert drew before the row existed.
    qrySupplier.afterInsert = [this](Query& q) { q.field(QStringLiteral("ID")).setValue(NextSupplierID); };
    qrySupplier.beforeDelete = [this](Query&) { refuseReservedDelete(); };
    // Each post is saved and committed at once, not held until the list closes.
    qrySupplier.afterPost = [this](Query& q) {
        saveRetrying(q);
        dbData.commit();
    };
    // Closing the list writes any change still cached before the query goes.
    qrySupplier.beforeClose = [this](Query& q) {
        saveRetrying(q);
        dbData.commit();
    };

    // A connection failure is caught by runGuarded instead of leaving the constructor; connected()
    // then decides whether supplier 1 is checked.
    runGuarded([&] {
        dbData.setParams(params);
        dbData.connect();
    });
    if (connected())
        EnsureReservedSupplier();
}

TDataModuleSupplier::~TDataModuleSupplier()
{
    // A change still pending is written here; pages settle it first.
    runGuarded([this] {
        // An unconnected module is not disconnected, and any failure stays inside runGuarded.
        if (dbData.connected())
            dbData.disconnect();
    });
}

void TDataModuleSupplier::EnsureReservedSupplier()
{
    try {
        // Probes for the reserved row by its fixed ID 1.
        Query probe(dbData, QStringLiteral("SELECT S.ID FROM SUPPLIER S WHERE S.ID = 1"));
        probe.open();
        // If the row is present already, nothing is written.
        if (!probe.isEmpty())
            return;
        probe.close();
        Query insert(dbData, QStringLiteral("INSERT INTO SUPPLIER (ID,NAME,SHORTDESC,ADD1) VALUES (:ID,:NAME,:SHORTDESC,:ADD1)"));
        insert.param(QStringLiteral("ID")).setAsInteger(1);
        insert.param(QStringLiteral("NAME")).setAsString(QStringLiteral("Unspecified"));
        insert.param(QStringLiteral("SHORTDESC")).setAsString(QStringLiteral("NON"));
        insert.param(QStringLiteral("ADD1")).setAsString(QStringLiteral("DO NOT REMOVE THIS RECORD"));
        insert.execute();
        // Committed at once, so the row is stored before the list is used.
        dbData.commit();
    } catch (const std::exception&) {
        // Without the right to insert it the page works all the same.
        runGuarded([this] { dbData.rollback(); });
    }
}

void TDataModuleSupplier::reopen(const QString& sql)
{
    // The query is closed and unprepared before its SQL is replaced, then prepared and opened
    // again with the new text.
    qrySupplier.close();
    qrySupplier.unprepare();
    qrySupplier.setSql(sql);
    qrySupplier.prepare();
    qrySupplier.open();
}

void TDataModuleSupplier::qrySupplierBeforeInsert(Query& q)
{
    // Any pending row is written and committed first, so the ID drawn next is counted against
    // every stored ID, that row's included.
    saveRetrying(q);
    dbData.commit();
    NextSupplierID = int(KeyNumbers::nextSupplierId(dbData));
    // Reopened in the same NAME order as ListSql, so the list shows what was just committed.
    reopen(QStringLiteral("SELECT S.* FROM SUPPLIER S ORDER BY S.NAME"));
    // The cursor moves to the last row before the new row begins.
    q.last();
}

void TDataModuleSupplier::refuseReservedDelete() const
{
    // Only an open, non-empty list whose current row has ID 1 is refused; every other delete goes
    // ahead.
    if (!qrySupplier.active() || qrySupplier.isEmpty() || qrySupplier.field(QStringLiteral("ID")).asInteger() != 1)
        return;
    Dialogs::information(QString::fromLatin1(ReservedDeleteMessage));
    // Throwing Abort stops the delete after the message.
    throw Abort();
}

void TDataModuleSupplier::CopyAddressToClipboard() const
{
    if (!qrySupplier.active())
        return;
    QApplication::clipboard()->setText(AddressBook::addressText(qrySupplier));
}
