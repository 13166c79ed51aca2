#include "editor/ItemWrite.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "editor/TDataModuleEstimate.h"
#include "platform/ErrorHandling.h"

#include <algorithm>

namespace ItemWrite {

bool isTextLine(const QVariant& itemType)
{
    return itemType.toString().trimmed() == QLatin1String("T");
}

bool isTextLine(const Query& items)
{
    return isTextLine(items.field(QStringLiteral("ITEM_TYPE")).value());
}

namespace {

Field& item(TDataModuleEstimate& data, const char* name)
{
    return data.qryItem.field(QString::fromLatin1(name));
}

// A new line goes into the section the list shows, found by its identity under the estimate's lock
// (a colleague may have moved it to another number, or deleted it: then the write is refused), and
// takes that section's quantity and time adjustments as stored when it is written, not as the window
// last read them: another user may have changed them since. Its times are its original times under
// those adjustments.
void takeStoredSection(TDataModuleEstimate& data)
{
    const TDataModuleEstimate::StoredSection section = data.storedSection(data.shownSection());
    item(data, "SECTIONNO").setAsInteger(section.no);
    item(data, "SECTIONQTY").setAsInteger(section.qty);
    const auto adjust = [&](const char* time, const char* original, Money adjustment) {
        const Field& from = item(data, original);
        if (!from.isNull())
            item(data, time).setAsMoney(TDataModuleEstimate::adjustedTime(from.asMoney(), adjustment));
    };
    adjust("FIT", "ORGFIT", section.fitAdj);
    adjust("COMTIME", "ORGCOMTIME", section.comAdj);
    adjust("MAINTTIME", "ORGMAINTTIME", section.maintAdj);
}

// The new row's index, estimate and section.
void fillNewLine(TDataModuleEstimate& data)
{
    item(data, "INDEXID").setAsInteger(data.NewIndexID);
    item(data, "ESTIMATE").setAsString(data.EstimateNo);
    const TDataModuleEstimate::StoredSection section = data.storedSection(data.shownSection());
    item(data, "SECTIONNO").setAsInteger(section.no);
    item(data, "SECTIONQTY").setAsInteger(section.qty);
    item(data, "SUBSECTIONNO").setAsInteger(0);
    item(data, "SUBSECTIONQTY").setAsInteger(1);
}

int runForId(StoredProc& proc, const QString& estimate, const char* output)
{
    if (!proc.prepared())
        proc.prepare();
    proc.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    proc.execute();
    return static_cast<int>(proc.field(QString::fromLatin1(output)).asInteger());
}

// The next line of an insert of several, behind the line started before it: before the cursor line
// (`beforeLine`) in the room the first line made for all of them, else appended.
void startFollowingLine(TDataModuleEstimate& data, bool beforeLine)
{
    Query& q = data.qryItem;
    // Read before every line, as before every insert.
    const int nextId = runForId(data.spGetNextItemID, data.EstimateNo, "ID");
    if (beforeLine) {
        data.NewIndexID = static_cast<int>(item(data, "INDEXID").asInteger()) + 1;
        q.next();
        if (q.eof())
            q.append();
        else
            q.insert();
    } else {
        data.NewIndexID = nextId;
        q.append();
    }
    fillNewLine(data);
}

// qryPart made the look-up of one part by its key, prepared once for all the lines of an assembly.
void preparePartLookup(TDataModuleEstimate& data)
{
    Query& part = data.qryPart;
    part.close();
    part.unprepare();
    part.setSql(QStringLiteral("SELECT * FROM PART Where UN = :UN"));
    part.prepare();
}

// The part of one assembly line on qryPart; its absence is the error that fails the insert.
void openPart(TDataModuleEstimate& data, const QString& un)
{
    Query& part = data.qryPart;
    part.close();
    part.param(QStringLiteral("UN")).setAsString(un);
    part.open();
    if (part.isEmpty())
        throw DbError(QStringLiteral("The assembly cannot be added: its part \"%1\" is no longer in the parts "
                                     "catalogue.")
                          .arg(un));
}

// One attempt: the estimate's lock first, then the steps and the cached updates, committed.
void runOnce(TDataModuleEstimate& data, const std::function<void()>& steps, const QList<Query*>& alsoCached)
{
    const auto lockedSteps = [&] {
        data.LockEstimate();
        steps();
    };
    if (alsoCached.isEmpty()) {
        runWriteSequence(data.dbEstimate, &data.qryItem, lockedSteps);
        return;
    }
    const QList<Query*> cached = QList<Query*>{&data.qryItem} + alsoCached;
    try {
        runWriteSequence(data.dbEstimate, nullptr, [&] {
            lockedSteps();
            for (Query* q : cached)
                q->applyUpdates();
        });
    } catch (...) {
        for (Query* q : cached)
            q->cancelUpdates();
        throw;
    }
    for (Query* q : cached)
        q->commitUpdates();
}

} // namespace

void run(TDataModuleEstimate& data, const std::function<void()>& steps, const QList<Query*>& alsoCached)
{
    // A failed attempt has left the list as it was read; the steps start again from the same line.
    // The changes of other cached queries are gone with a failed attempt, so such a write is not
    // made again.
    Query& q = data.qryItem;
    const int line = q.recNo();
    retryConflicts([&] { runOnce(data, steps, alsoCached); },
                   [&] {
                       if (line >= 0 && line < q.recordCount())
                           q.setRecNo(line);
                   },
                   alsoCached.isEmpty() ? WriteAttempts : 1, data.dbEstimate.lockTimeoutSeconds());
}

bool runShown(TDataModuleEstimate& data, const std::function<void()>& steps, const QList<Query*>& alsoCached)
{
    const QVariant line = data.qryItem.bookmark();
    try {
        run(data, steps, alsoCached);
        return true;
    } catch (const std::exception&) {
        const std::exception_ptr failure = std::current_exception();
        try {
            data.ReopenItems();
            returnToLine(data, line, false);
        } catch (const std::exception&) {
            // The failed write is the error to report; the list shows what could be read.
        }
        showHandlerException(failure);
        return false;
    }
}

void edit(TDataModuleEstimate& data)
{
    data.takeStoredPlace();
    data.qryItem.edit();
}

void post(TDataModuleEstimate& data)
{
    Query& q = data.qryItem;
    const bool changing = q.state() == Query::State::Edit;
    if (q.state() == Query::State::Insert && !isTextLine(q))
        takeStoredSection(data);
    if (changing)
        data.takeStoredPlace();
    if (changing && !isTextLine(item(data, "ITEM_TYPE").oldValue()))
        data.DecreaseTotals();
    q.post();
    if (!isTextLine(item(data, "ITEM_TYPE").value()))
        data.IncreaseTotals();
}

void remove(TDataModuleEstimate& data)
{
    data.takeStoredPlace();
    if (!isTextLine(item(data, "ITEM_TYPE").oldValue()))
        data.DecreaseTotals();
    data.qryItem.deleteRecord();
}

int reserveIndex(TDataModuleEstimate& data, bool atCursor, int lines)
{
    const int nextId = runForId(data.spGetNextItemID, data.EstimateNo, "ID");
    if (!atCursor || data.qryItem.isEmpty())
        return data.NewIndexID = nextId;
    data.NewIndexID = data.storedIndexOfCurrentLine();
    StoredProc makeRoom(data.dbEstimate, QStringLiteral("SPINC_ITEM_INDEXID"));
    makeRoom.prepare();
    makeRoom.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
    makeRoom.param(QStringLiteral("CURSORID")).setAsInteger(data.NewIndexID);
    makeRoom.param(QStringLiteral("LINES")).setAsInteger(lines);
    makeRoom.execute();
    return data.NewIndexID;
}

void returnToLine(TDataModuleEstimate& data, const QVariant& line, bool insertedAtCursor)
{
    Query& items = data.qryItem;
    if (insertedAtCursor && items.locate(QStringLiteral("INDEXID"), {data.NewIndexID}))
        return;
    if (!line.isValid() || !items.gotoBookmark(line))
        items.last();
}

int nextGroupId(TDataModuleEstimate& data)
{
    return runForId(data.GetNextItemGroupID, data.EstimateNo, "NEW_GROUPID");
}

void startNewLine(TDataModuleEstimate& data, bool atCursor, int lines)
{
    Query& q = data.qryItem;
    reserveIndex(data, atCursor, lines);
    if (atCursor && !q.isEmpty())
        q.insert();
    else
        q.append();
    fillNewLine(data);
}

void addToAssembly(Connection& db, int assemblyId, const AssemblyLine& line)
{
    Query detail(db, QStringLiteral("Insert Into AssDetail (AssID, Qty, UN, Fit, Com, Maint) Values (:AssID, :Qty, :UN, "
                                    ":Fit, :Com, :Maint)"));
    detail.param(QStringLiteral("AssID")).setAsInteger(assemblyId);
    detail.param(QStringLiteral("Qty")).setAsMoney(line.qty);
    detail.param(QStringLiteral("UN")).setAsString(line.un);
    detail.param(QStringLiteral("Fit")).setAsMoney(line.fit);
    detail.param(QStringLiteral("Com")).setAsMoney(line.com);
    detail.param(QStringLiteral("Maint")).setAsMoney(line.maint);
    detail.execute();
}

int insertAssembly(TDataModuleEstimate& data, const QString& name, Money qty, bool round,
                   const QList<AssemblyLine>& lines, bool atCursor)
{
    if (data.shownSection().isNone())
        throw DbError(QStringLiteral("The estimate has no section to add the assembly to."));
    const int groupId = nextGroupId(data);
    const auto inserted = [](const AssemblyLine& line) { return line.qty > Money(); };
    const int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), inserted));
    // At the cursor the first line makes room for them all: the later lines of the estimate move
    // once, however many lines the assembly has.
    const bool beforeLine = atCursor && !data.qryItem.isEmpty();
    bool first = true;
    int firstIndex = data.NewIndexID;
    for (const AssemblyLine& line : lines) {
        if (!inserted(line))
            continue;
        // The parts list stays as searched when no line is inserted.
        if (first)
            preparePartLookup(data);
        openPart(data, line.un);
        const auto part = [&](const char* n) -> Field& { return data.qryPart.field(QString::fromLatin1(n)); };
        if (first) {
            startNewLine(data, beforeLine, count);
            firstIndex = data.NewIndexID;
        } else {
            startFollowingLine(data, beforeLine);
        }
        first = false;
        item(data, "GROUPID").setAsInteger(groupId);
        item(data, "BILLNAME").setAsString(name);
        item(data, "BILLQTY").setAsMoney(qty);
        for (const auto& [to, from] : {std::pair{"UN", "UN"}, {"MAN", "MANUFACTURER"}, {"RANGE", "RANGE"},
                                       {"MANDESC", "MANDESC"}, {"CAT", "CATALOGUE"}, {"DESCRIPTION", "DESCRIPTION"},
                                       {"FIX", "FIX"}, {"MATTYPE", "MATTYPE"}, {"LABTYPE", "LABTYPE"},
                                       {"MAINTAINED", "MAINTAINED"}})
            item(data, to).setValue(part(from).value());
        const QString tom = part("TOM").asString();
        item(data, "TOM").setAsString(tom.isEmpty() ? QStringLiteral("E") : tom);
        Money lineQty = qty * line.qty;
        if (round && tom != QLatin1String("M") && lineQty.round(0) != lineQty)
            lineQty = Money::fromInt(lineQty.raw() / Money::Unit + (lineQty > Money() ? 1 : 0));
        item(data, "QTY").setAsMoney(lineQty);
        item(data, "ITEM_TYPE").setAsString(QStringLiteral("N"));
        data.SetItemPriceFromPart(0, TDataModuleEstimate::PreferredSupplier, part("PDISC").asMoney(), false);
        // The times as given are the originals; posting adjusts them by the section's stored adjustments.
        for (const auto& [time, original, value] : {std::tuple{"FIT", "ORGFIT", line.fit},
                                                    {"COMTIME", "ORGCOMTIME", line.com},
                                                    {"MAINTTIME", "ORGMAINTTIME", line.maint}}) {
            item(data, time).setAsMoney(value);
            item(data, original).setAsMoney(value);
        }
        post(data);
    }
    data.NewIndexID = firstIndex;
    return groupId;
}

void copyToClipboard(TDataModuleEstimate& data, const QString& user, const QList<int>& rows)
{
    Query empty(data.dbEstimate, QStringLiteral("DELETE FROM CLIPBOARD WHERE USERID = :USERID"));
    // The line as stored now, found by its identity, which names it on the clipboard: a paste
    // finds it by its ID_NO wherever a move takes it later. Its section and sub-section say where it
    // stood, and its quantity per group unit is worked out as the database does, which a paste
    // compares with to tell a typed quantity.
    Query fill(data.dbEstimate,
               QStringLiteral("Insert Into ClipBoard (UserID, Estimate, Section_No, SubSection_No, ID_NO, GROUPID, "
                              "Qty, BillQty) Select :UserID, ESTIMATE, SECTIONNO, SUBSECTIONNO, ID_NO, GROUPID, "
                              "CLIPBOARD_QTY(QTY, BILLQTY), BILLQTY From ITEM Where ID_NO = :ID_NO"));
    const SectionRef shown = data.currentSection();
    runWriteRetrying(data.dbEstimate, [&] {
        // After the estimate's lock, as every write of it: the lines are copied as one state, never
        // between a colleague's section write and its commit. A section another user deleted is
        // refused in words, and the clipboard stays as it was.
        data.storedSection(shown);
        empty.param(QStringLiteral("USERID")).setAsString(user);
        empty.execute();
        for (int row : rows) {
            data.qryItem.setRecNo(row);
            fill.param(QStringLiteral("UserID")).setAsString(user);
            fill.param(QStringLiteral("ID_NO")).setValue(item(data, "ID_NO").value());
            fill.execute();
        }
    });
}

void setPasteTarget(StoredProc& paste, const QString& user, const QString& estimate, const StoredSection& into,
                    qint64 cursorId, bool useOriginalFit)
{
    paste.param(QStringLiteral("USERID")).setAsString(user);
    paste.param(QStringLiteral("ESTIMATE")).setAsString(estimate);
    paste.param(QStringLiteral("SECTIONNO")).setAsInteger(into.no);
    paste.param(QStringLiteral("SUBSECTIONNO")).setAsInteger(0);
    paste.param(QStringLiteral("SECTIONQTY")).setAsInteger(into.qty);
    paste.param(QStringLiteral("SUBSECTIONQTY")).setAsInteger(1);
    paste.param(QStringLiteral("CURSORID")).setAsInteger(cursorId);
    paste.param(QStringLiteral("FITADJ")).setAsMoney(into.fitAdj);
    paste.param(QStringLiteral("COMADJ")).setAsMoney(into.comAdj);
    paste.param(QStringLiteral("MAINTADJ")).setAsMoney(into.maintAdj);
    paste.param(QStringLiteral("USEORIGINALFIT")).setAsInteger(useOriginalFit ? 1 : 0);
}

void pasteFromClipboard(TDataModuleEstimate& data, const QString& user, bool useOriginalFit, bool atCursor)
{
    if (data.shownSection().isNone())
        throw DbError(QStringLiteral("The estimate has no section to paste into."));
    StoredProc paste(data.dbEstimate, QStringLiteral("CLIPBOARD_PASTE"));
    const bool beforeLine = atCursor && !data.qryItem.isEmpty();
    const SectionRef into = data.shownSection();
    runWriteRetrying(data.dbEstimate, [&] {
        // The section the list shows, wherever a colleague has moved it since (the look-up takes the
        // estimate's lock), and the cursor line's place as stored now.
        const TDataModuleEstimate::StoredSection section = data.storedSection(into);
        if (beforeLine)
            data.NewIndexID = data.storedIndexOfCurrentLine();
        paste.prepare();
        setPasteTarget(paste, user, data.EstimateNo, section, beforeLine ? item(data, "ID_NO").asInteger() : 0,
                       useOriginalFit);
        paste.execute();
    });
}

} // namespace ItemWrite
