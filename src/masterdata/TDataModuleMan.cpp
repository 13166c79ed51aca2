/*
 * Keeps the manufacturer list (qryManWide) and its ranges (qryManSub, slaved to the current
 * manufacturer) in cached-update queries whose SQL and handlers are wired in setUpWriting. A
 * manufacturer's post first passes qryManWideBeforePost, which checks it, may draw a code, and
 * rejects it through cancelManufacturer by throwing Abort. qryManWideAfterPost then writes it; a
 * new manufacturer is written together with a default range by writeNewManufacturer. Every write
 * runs through writeOrRefuse, which on a role refusal discards what both lists hold.
 * IsNewManufacturer is set on a new record and cleared on post, cancel or refusal; m_newPosted
 * carries it from beforePost to afterPost.
 */
#include "masterdata/TDataModuleMan.h"

#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "masterdata/KeyNumbers.h"
#include "masterdata/PendingChanges.h"
#include "masterdata/SupplierColumns.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"

namespace {

// Lists all supplier columns for every SupplierColumns row, then all discount columns. The column
// lists, new-row defaults and range inserts all take this order.
QStringList supplierAndDiscountColumns()
{
    QStringList suppliers, discounts;
    for (int row = 0; row < SupplierColumns::Rows; ++row) {
        suppliers << SupplierColumns::manSupplier(row);
        discounts << SupplierColumns::discount(row);
    }
    return suppliers + discounts;
}

// CODE comes first so that setUpWriting can pass manColumns.mid(1) as the editable columns and
// leave the key out.
const QStringList manColumns = QStringList{"CODE", "DESCRIPTION", "SHORTDESC"} + supplierAndDiscountColumns()
    + QStringList{"ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE", "COUNTRY", "PHONE", "FAX", "EMAIL", "CONTACT",
                  "FAVORITE", "WEB"};
const QStringList subColumns =
    QStringList{"CODE", "SUBCODE", "DESCRIPTION", "SHORTDESC"} + supplierAndDiscountColumns() + QStringList{"FAVORITE"};

// A new row's supplier or discount: the reserved supplier for every supplier, no discounts.
QVariant newRowValue(const QString& supplierOrDiscount)
{
    // Chosen by name prefix: a column starting with "SUP" gets 1 and every other column gets 0.
    return supplierOrDiscount.startsWith(QLatin1String("SUP")) ? 1 : 0;
}

// The reserved supplier for every supplier, no discounts, not a favourite.
void newRowDefaults(Query& q)
{
    for (const QString& c : supplierAndDiscountColumns())
        q.field(c).setValue(newRowValue(c));
    // FAVORITE is set on its own because it is not among the supplier and discount columns.
    q.field(QStringLiteral("FAVORITE")).setValue(0);
}

bool isZero(const Field& f)
{
    // A null field counts as zero, so an empty code is treated like no code.
    return f.isNull() || f.asInteger() == 0;
}

const QString ManListSql = QStringLiteral("SELECT * FROM MAN ORDER BY DESCRIPTION");
const QString RangeListSql = QStringLiteral("SELECT MANSUB.* FROM MANSUB WHERE MANSUB.CODE = :CODE ORDER BY DESCRIPTION");

} // namespace

TDataModuleMan::TDataModuleMan(const ConnectionParams& params, QObject* parent)
    : QObject(parent),
      qryManWide(dbData, ManListSql),
      qryManSub(dbData, RangeListSql),
      qrySupplier(dbData, QStringLiteral("SELECT ID, NAME FROM SUPPLIER ORDER BY NAME")),
      qryDiscountBand(dbData, QStringLiteral("Select Distinct DiscountBand From Part Where Manufacturer = :Manufacturer"))
{
    setObjectName(QStringLiteral("DataModuleMan"));
    setUpWriting();
    connectDataModule(dbData, params);
}

TDataModuleMan::~TDataModuleMan()
{
    // What is still pending is written as the lists close; pages settle it first.
    runGuarded([this] {
        // The check covers a module whose connection failed in the constructor.
        if (dbData.connected())
            dbData.disconnect();
    });
}

void TDataModuleMan::setUpWriting()
{
    // A saved manufacturer keeps its code: its parts and ranges refer to it. An edit writes by the
    // rule for two users: what a colleague changed meanwhile in other columns stays.
    UpdateManWide.setGuardedModify(QStringLiteral("MAN"), {QStringLiteral("CODE")}, manColumns.mid(1));
    UpdateManWide.nameRows(QStringLiteral("Manufacturer"), QStringLiteral("DESCRIPTION"));
    UpdateManWide.setRowsNotPermitted(QString::fromLatin1(RowsNotPermitted));
    UpdateManWide.setInsertSql(UpdateSql::insertSql(QStringLiteral("MAN"), manColumns));
    UpdateManWide.setDeleteSql(QStringLiteral("DELETE FROM MAN WHERE CODE = :OLD_CODE"));
    // The range key is CODE plus SUBCODE, and unlike the manufacturer the full subColumns, keys
    // included, are passed as its columns.
    UpdateManSub.setGuardedModify(QStringLiteral("MANSUB"), {QStringLiteral("CODE"), QStringLiteral("SUBCODE")}, subColumns);
    UpdateManSub.nameRows(QStringLiteral("Range"), QStringLiteral("DESCRIPTION"));
    UpdateManSub.setRowsNotPermitted(QString::fromLatin1(RowsNotPermitted));
    UpdateManSub.setInsertSql(UpdateSql::insertSql(QStringLiteral("MANSUB"), subColumns));
    UpdateManSub.setDeleteSql(QStringLiteral("DELETE FROM MANSUB WHERE CODE = :OLD_CODE and SUBCODE = :OLD_SUBCODE"));

    // With cached updates a post stays pending in the query; the afterPost and afterDelete
    // handlers write it at once.
    qryManWide.setCachedUpdates(true);
    qryManWide.setUpdateSql(&UpdateManWide);
    qryManWide.setKeyFields({QStringLiteral("CODE")});
    qryManSub.setCachedUpdates(true);
    qryManSub.setUpdateSql(&UpdateManSub);
    qryManSub.setKeyFields({QStringLiteral("CODE"), QStringLiteral("SUBCODE")});
    qryManSub.setMaster(&qryManWide);
    for (Query* q : {&qryManWide, &qryManSub}) {
        // Only the columns whose names contain "DISC" get two decimals, in both lists.
        for (const QString& c : supplierAndDiscountColumns().filter(QStringLiteral("DISC")))
            q->defineField(c).setDisplayFormat(QStringLiteral("#0.00"));
    }

    qryManWide.onNewRecord = [this](Query& q) { qryManWideNewRecord(q); };
    qryManSub.onNewRecord = [this](Query& q) { qryManSubNewRecord(q); };
    qryManWide.beforePost = [this](Query& q) { qryManWideBeforePost(q); };
    qryManSub.beforePost = [this](Query& q) { qryManSubBeforePost(q); };
    qryManWide.afterPost = [this](Query& q) { qryManWideAfterPost(q); };
    // A range post is saved directly, while a manufacturer post goes through qryManWideAfterPost
    // so that a new one brings its default range.
    qryManSub.afterPost = [this](Query& q) { writeOrRefuse(q, [&q] { saveRetrying(q); }); };
    // A cancelled insert must not leave the flag set, or the next edit would be checked as a new
    // manufacturer.
    qryManWide.afterCancel = [this](Query&) { IsNewManufacturer = false; };
    qryManWide.afterDelete = [this](Query& q) { qryManWideAfterDelete(q); };
    // Closing either list first saves what is still pending in it.
    qryManWide.beforeClose = [](Query& q) { saveRetrying(q); };
    qryManSub.beforeClose = [](Query& q) { saveRetrying(q); };
}

void TDataModuleMan::reopen(Query& q, const QString& sql)
{
    // The query is closed before its SQL changes, and prepared again before it opens.
    q.close();
    q.setSql(sql);
    q.prepare();
    q.open();
}

void TDataModuleMan::OpenManufacturerList()
{
    reopen(qryManWide, ManListSql);
}

void TDataModuleMan::OpenRangeList()
{
    // Replaces the range SQL with one filtered by the :Code parameter.
    reopen(qryManSub, QStringLiteral("SELECT * FROM MANSUB WHERE Code = :Code ORDER BY DESCRIPTION"));
}

void TDataModuleMan::LoadDiscountBands()
{
    qryDiscountBand.close();
    // Without a current manufacturer the parameter is null, and "Manufacturer = NULL" matches no
    // part, so no bands are listed.
    qryDiscountBand.param(QStringLiteral("Manufacturer")).setValue(
        qryManWide.active() && !qryManWide.isEmpty() ? qryManWide.field(QStringLiteral("CODE")).value() : QVariant());
    qryDiscountBand.prepare();
    qryDiscountBand.open();
}

void TDataModuleMan::SearchManufacturers(const QString& text)
{
    qryManWide.close();
    // An empty text drops the WHERE clause. Otherwise both sides are upper-cased: "acme" becomes
    // "ACME" and matches the description "Acme Ltd".
    if (text.isEmpty()) {
        qryManWide.setSql(QStringLiteral("SELECT * FROM MAN \nORDER BY DESCRIPTION"));
    } else {
        qryManWide.setSql(QStringLiteral("SELECT * FROM MAN WHERE \nUPPER(DESCRIPTION) Starting With :DESCRIPTION\nORDER BY DESCRIPTION"));
        qryManWide.param(QStringLiteral("DESCRIPTION")).setAsString(text.toUpper());
    }
    qryManWide.prepare();
    qryManWide.open();
}

void TDataModuleMan::qryManWideNewRecord(Query& q)
{
    // Read by qryManWideBeforePost to decide whether a code may be drawn and whether duplicates
    // are checked.
    IsNewManufacturer = true;
    newRowDefaults(q);
}

void TDataModuleMan::qryManSubNewRecord(Query& q)
{
    newRowDefaults(q);
    // Without a current manufacturer the new range's CODE keeps the value set by newRowDefaults.
    if (qryManWide.active() && !qryManWide.isEmpty())
        q.field(QStringLiteral("CODE")).setValue(qryManWide.field(QStringLiteral("CODE")).value());
}

void TDataModuleMan::cancelManufacturer(const char* message)
{
    cancelManufacturer(QString::fromLatin1(message));
}

void TDataModuleMan::cancelManufacturer(const QString& message)
{
    // The range is cancelled before the manufacturer. The flag is cleared so that the next post is
    // not treated as new, and Abort stops the post.
    Dialogs::information(message);
    if (qryManSub.editing())
        qryManSub.cancel();
    if (qryManWide.editing())
        qryManWide.cancel();
    IsNewManufacturer = false;
    throw Abort();
}

QVariant TDataModuleMan::highest(const QString& sql, const QVariant& code)
{
    // Returns the first column of the last row, so the SQL must sort that column ascending:
    // SubCodes 0, 1 and 5 give 5. Code is set only when the SQL has that parameter.
    Query work(dbData, sql);
    if (work.hasParam(QStringLiteral("Code")))
        work.param(QStringLiteral("Code")).setValue(code);
    work.open();
    if (work.isEmpty())
        return {};
    work.last();
    return work.field(0).value();
}

bool TDataModuleMan::manufacturerExists(const QVariant& code, const QString& description)
{
    // Either a matching code or a matching description counts as an existing manufacturer.
    Query work(dbData, QStringLiteral("Select * From Man where Code = :Code or Description = :Description"));
    work.param(QStringLiteral("Code")).setValue(code);
    work.param(QStringLiteral("Description")).setAsString(description);
    work.open();
    return !work.isEmpty();
}

void TDataModuleMan::qryManWideBeforePost(Query& q)
{
    Field& code = q.field(QStringLiteral("CODE"));
    Field& description = q.field(QStringLiteral("DESCRIPTION"));
    Field& shortDesc = q.field(QStringLiteral("SHORTDESC"));
    if (description.asString().isEmpty())
        cancelManufacturer(NoDescriptionMessage);
    // Notes whether a non-zero code was typed, before any code is drawn.
    const bool typed = !isZero(code);
    if (!typed && IsNewManufacturer) {
        // The next code above the specials (9000 and up), and above every code still in use.
        const qint64 inUse = KeyNumbers::manufacturerCodeInUse(dbData);
        // A code is drawn only when the code in use is above 8999; otherwise the code stays zero
        // and NoCodeMessage cancels the post.
        if (inUse > 8999)
            code.setAsInteger(KeyNumbers::nextManufacturerCode(dbData, inUse));
        if (isZero(code))
            cancelManufacturer(NoCodeMessage);
    }
    // A saved manufacturer with no code is refused.
    if (isZero(code) && !IsNewManufacturer)
        cancelManufacturer(MissingCodeMessage);
    // A saved manufacturer keeps its code: its parts and ranges refer to it.
    if (q.state() == Query::State::Edit && code.value() != code.oldValue())
        code.setValue(code.oldValue());
    // Only a new manufacturer is checked, against both its code and its description.
    if (IsNewManufacturer && manufacturerExists(code.value(), description.asString()))
        cancelManufacturer(DuplicateMessage);
    // What a deleted manufacturer's code still names keeps it: a new one must not take it over.
    if (IsNewManufacturer && typed) {
        // Only a typed code is checked here; a drawn code skips this check.
        const QString users = KeyNumbers::manufacturerCodeUsers(dbData, code.asInteger());
        if (!users.isEmpty())
            cancelManufacturer(QString::fromLatin1(CodeCarriedMessage).arg(code.asInteger()).arg(users));
    }
    // The short description defaults to the first 15 characters: "Northern Electrical Supplies"
    // gives "Northern Electr".
    if (shortDesc.asString().isEmpty())
        shortDesc.setAsString(description.asString().left(15));
    if (shortDesc.asString().isEmpty())
        cancelManufacturer(NoShortDescMessage);
    // IsNewManufacturer is cleared below, so m_newPosted carries the newness to
    // qryManWideAfterPost.
    m_newPosted = IsNewManufacturer;
    IsNewManufacturer = false;
}

void TDataModuleMan::qryManWideAfterPost(Query& q)
{
    if (m_newPosted) {
        // Cleared before the write, so that a failed write does not make a later edit post behave
        // as new.
        m_newPosted = false;
        writeOrRefuse(q, [&] { writeNewManufacturer(q); });
        return;
    }
    writeOrRefuse(q, [&q] { saveRetrying(q); });
}

void TDataModuleMan::writeOrRefuse(Query& q, const std::function<void()>& write)
{
    // A change of either list that the role may not make drops what both hold.
    refuseNotPermitted(write, UpdateManWide.notPermittedText(), [this, &q] {
        // Both lists drop their pending rows, ranges first, and the list that posted is read again
        // to show what is stored.
        discardPending({&qryManSub, &qryManWide});
        IsNewManufacturer = false;
        if (q.active())
            q.refresh();
    });
}

void TDataModuleMan::writeNewManufacturer(Query& q)
{
    // The manufacturer and its default range in one transaction, the manufacturer first, so that
    // neither is written without the other.
    const QVariant code = q.field(QStringLiteral("CODE")).value();
    // The manufacturer is applied first and the range second. The range's SubCode is the highest
    // existing one plus 1: existing 0 to 2 give 3, and none or a negative top gives 0.
    runWriteSequence(dbData, nullptr, [&] {
        q.applyUpdates();
        const QVariant top = highest(QStringLiteral("Select SubCode From ManSub Where Code = :Code Order by SubCode"), code);
        Query range(dbData, UpdateSql::insertSql(QStringLiteral("MANSUB"), subColumns));
        for (const QString& c : supplierAndDiscountColumns())
            range.param(c).setValue(newRowValue(c));
        range.param(QStringLiteral("CODE")).setValue(code);
        range.param(QStringLiteral("SUBCODE")).setAsInteger(top.isValid() && top.toLongLong() >= 0 ? top.toLongLong() + 1 : 0);
        range.param(QStringLiteral("DESCRIPTION")).setValue(q.field(QStringLiteral("DESCRIPTION")).value());
        range.param(QStringLiteral("SHORTDESC")).setValue(q.field(QStringLiteral("SHORTDESC")).value());
        range.param(QStringLiteral("FAVORITE")).setAsInteger(0);
        range.execute();
    });
    // The cache is committed only after the sequence returns, so a failed sequence leaves the
    // manufacturer pending.
    q.commitUpdates();
    // The ranges are read again so that the new default range shows.
    if (qryManSub.active()) {
        qryManSub.close();
        qryManSub.open();
    }
}

void TDataModuleMan::qryManSubBeforePost(Query& q)
{
    // Only an insert is checked: the code pair is looked up in the database under the current
    // manufacturer's code, or 0 without one.
    if (q.state() == Query::State::Insert) {
        Query work(dbData, QStringLiteral("Select Code, SubCode, Description From ManSub Where Code = :Code And SubCode = :SUBCODE"));
        const QVariant code = qryManWide.active() && !qryManWide.isEmpty() ? qryManWide.field(QStringLiteral("CODE")).value() : QVariant();
        work.param(QStringLiteral("Code")).setValue(code.isValid() ? code : QVariant(0));
        work.param(QStringLiteral("SUBCODE")).setValue(q.field(QStringLiteral("SUBCODE")).value());
        work.open();
        if (!work.isEmpty()) {
            Dialogs::information(QString::fromLatin1(DuplicateRangeMessage));
            q.cancel();
            // Both the edit and the cached update are dropped, so that the duplicate is not left
            // pending.
            q.cancelUpdates();
            throw Abort();
        }
    }
    // Every range post takes the manufacturer's short description, whatever was typed.
    if (qryManWide.active() && !qryManWide.isEmpty()) {
        const QVariant manShort = qryManWide.field(QStringLiteral("SHORTDESC")).value();
        if (q.field(QStringLiteral("SHORTDESC")).value() != manShort)
            q.field(QStringLiteral("SHORTDESC")).setValue(manShort);
    }
}

void TDataModuleMan::qryManWideAfterDelete(Query& q)
{
    // Written at once (the ranges go with it in the same statement); when refused, the row comes back.
    writeOrRefuse(q, [&q] {
        try {
            // On failure the cached delete is undone and the error rethrown, so that writeOrRefuse
            // can refuse it and the row comes back.
            applyPendingUpdates(q);
        } catch (...) {
            q.cancelUpdates();
            throw;
        }
    });
    // The ranges were deleted with the manufacturer, so the list is read again.
    if (qryManSub.active()) {
        qryManSub.close();
        qryManSub.open();
    }
}

void TDataModuleMan::CheckRowAsRead(Query& row)
{
    // A closed, empty or unsaved row has nothing stored to compare against.
    if (!row.active() || row.isEmpty() || row.state() == Query::State::Insert)
        return;
    try {
        // Compares only the supplier and discount columns with what was read.
        row.updateSql()->checkAsRead(row, supplierAndDiscountColumns());
    } catch (const RowChangedError& refused) {
        // Edits pending in both lists are dropped. The row is read again and found by its key
        // fields joined with ';' (for a range "CODE;SUBCODE"), and the refusal is rethrown.
        for (Query* q : {&qryManSub, &qryManWide}) {
            q->cancel();
            q->cancelUpdates();
        }
        row.refresh();
        row.locate(refused.keyFields.join(QLatin1Char(';')), refused.key);
        throw;
    }
}

void TDataModuleMan::PushShortDescToRanges(const QString& shortDesc)
{
    // Only a manufacturer being edited that has ranges is affected.
    if (qryManWide.state() != Query::State::Edit || !qryManSub.active() || qryManSub.isEmpty())
        return;
    qryManWide.field(QStringLiteral("SHORTDESC")).setAsString(shortDesc);
    // The bookmark and disableControls keep the shown row in place during the walk, and both are
    // restored on success and on failure.
    const QVariant position = qryManSub.bookmark();
    qryManSub.disableControls();
    try {
        for (qryManSub.first(); !qryManSub.eof(); qryManSub.next()) {
            qryManSub.edit();
            qryManSub.field(QStringLiteral("SHORTDESC")).setAsString(shortDesc);
            // Each post runs the range afterPost handler, which writes that range at once. A
            // failure stops the walk, and the ranges already written stay written.
            qryManSub.post();
        }
    } catch (...) {
        qryManSub.gotoBookmark(position);
        qryManSub.enableControls();
        throw;
    }
    qryManSub.gotoBookmark(position);
    qryManSub.enableControls();
}
