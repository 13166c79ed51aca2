#pragma once
#include "data/Money.h"

#include <QList>
#include <QVariant>
#include <QString>
#include <functional>

class Connection;
class Query;
class StoredProc;
struct StoredSection;
class TDataModuleEstimate;

// The one rule by which every write of a costing-list line keeps the estimate's running totals equal
// to a full recalculation: in one transaction on the estimate's connection (started unless one is
// active), the line's old values are taken off the totals, the change is posted into the cached
// item query, the new values are added, the cached updates are applied, the transaction is
// committed and the cache cleared. On any error everything is rolled back, the pending change
// cancelled and the error raised again. A text line ("T") never touches the totals, on any path:
// the recalculation counts it as nothing, whatever values it carries.
//
// A line is found by its identity (ID_NO), never by its place: other users' inserts at the cursor
// move every later line's INDEXID, and their section changes renumber lines or give them another
// section quantity, without changing what this user edits. So an edit or delete first takes the
// line's place as stored now (TDataModuleEstimate::takeStoredPlace, under the lock), and its old
// values come off the totals of the section where it stands now.
//
// The old values taken off are the stored ones: the item statements find a line only while every
// column its totals come from, and every column the edit writes, still holds what was read, so a
// line another user changed or deleted since is refused rather than drifting the totals or undoing
// the other user's change; an edit writes only the columns it changed.
//
// Two users on one estimate: the write takes the estimate's lock before anything else
// (TDataModuleEstimate::LockEstimate), so writes queue instead of failing; a new line takes its
// section's quantity and time adjustments as stored at that moment. A write that still meets a
// conflict with another user's write is made again whole (WriteAttempts in all) before the conflict
// is reported in words; a procedure's own refusal (PRICING_OVERFLOW, ...) is reported by its message.
namespace ItemWrite {

// Whether a line is a text line, by its ITEM_TYPE value or as the current row of an item query.
bool isTextLine(const QVariant& itemType);
bool isTextLine(const Query& items);

// Runs `steps` (which call post, remove and the insert routines below) as one write. The cached
// changes of `alsoCached` reach the server after the items', in the same transaction, and are
// undone with them on an error.
void run(TDataModuleEstimate& data, const std::function<void()>& steps, const QList<Query*>& alsoCached = {});

// As run, for a window command: on an error the list is read again, returns to the line that was
// current (else to its last line) and the error is shown. False when the write failed.
bool runShown(TDataModuleEstimate& data, const std::function<void()>& steps, const QList<Query*>& alsoCached = {});

// Within run: puts the current line into edit mode, its place first taken as stored now (so that
// what the edit works out from its section is of the section it stands in).
void edit(TDataModuleEstimate& data);
// Within run: posts the pending insert or edit of the item query between the totals procedures. A
// new line (not a text line) goes into the section the list shows, found by its identity (refused
// with SectionGoneError when another user deleted it), takes that section's stored quantity, and its
// times become its original times (ORGFIT, ORGCOMTIME, ORGMAINTTIME) under the section's stored
// adjustments. An edited line's place is taken as stored now before its old values come off the
// totals.
void post(TDataModuleEstimate& data);
// Within run: deletes the current line, its place taken as stored now and its values then taken
// off the totals.
void remove(TDataModuleEstimate& data);

// Within run: the INDEXID of a new line of the current section, also kept as NewIndexID. After the
// estimate's last line, or, at the cursor, that of the current line as stored now (found by its
// ID_NO, wherever others' inserts moved it), the lines from there on moved up in one statement to
// make room for the `lines` new lines of the insert; at the cursor on an empty list the line goes
// after the last. A cursor line another user deleted refuses the insert in words.
int reserveIndex(TDataModuleEstimate& data, bool atCursor, int lines = 1);

// After a write, the list read again: on the first new line of an insert at the cursor that was
// written (`insertedAtCursor`), which took the cursor line's place (NewIndexID); otherwise on the
// line of the bookmark `line`, else on the last line.
void returnToLine(TDataModuleEstimate& data, const QVariant& line, bool insertedAtCursor);

// Within run: a new group id of the estimate (it writes nothing).
int nextGroupId(TDataModuleEstimate& data);

// Within run: starts a new line of the current section in the item query and sets its INDEXID:
// appended after the estimate's last line, or, at the cursor, before the current line, with room
// made there for all `lines` lines of the insert at once; at the cursor on an empty list the line
// is appended.
void startNewLine(TDataModuleEstimate& data, bool atCursor, int lines = 1);

// One line of an assembly as it is to be inserted (its on-screen values).
struct AssemblyLine {
    QString un;
    Money qty, fit, com, maint;
};

// Adds a line to the assembly `assemblyId` (an ASSDETAIL row) in the connection's active
// transaction; the caller commits. Refused when the assembly already holds the part.
void addToAssembly(Connection& db, int assemblyId, const AssemblyLine& line);

// Within run: the lines of an assembly, in order, each as a new line of the current section with
// the assembly's name, one new group id and `qty` assemblies; lines of quantity 0 or less are
// skipped; with `round`, quantities of lines not measured in metres ("M") are rounded up to whole
// numbers. At the cursor the lines go before the current line, the room for all of them made at
// once. A line whose part is gone fails the whole insert with an error naming the part.
// Returns the group id given to the lines; NewIndexID is the INDEXID of the first.
int insertAssembly(TDataModuleEstimate& data, const QString& name, Money qty, bool round,
                   const QList<AssemblyLine>& lines, bool atCursor);

// Replaces the user's clipboard by the lines of the given rows of the item list, in that order, in
// one transaction under the estimate's lock (made again on a passing conflict): a failure keeps the
// clipboard as it was and is raised. Refused with SectionGoneError when another user deleted the
// section the list shows. Each line is copied as stored now, found by its ID_NO (which names it on
// the clipboard), with its quantity per unit of its group quantity when it has one (CLIPBOARD_QTY);
// a line another user deleted meanwhile is not copied.
void copyToClipboard(TDataModuleEstimate& data, const QString& user, const QList<int>& rows);
// Pastes the user's selected clipboard lines into the section the list shows (found by its identity,
// as a new line's), appended or before the current line (its place as stored now, kept as NewIndexID), in
// one transaction (committed). The list is not read again here.
void pasteFromClipboard(TDataModuleEstimate& data, const QString& user, bool useOriginalFit, bool atCursor);
// The parameters of CLIPBOARD_PASTE: the user's clipboard into section `into` as stored now (its
// number, quantity and time adjustments), before the line `cursorId` (0: after the last).
void setPasteTarget(StoredProc& paste, const QString& user, const QString& estimate, const StoredSection& into,
                    qint64 cursorId, bool useOriginalFit);

} // namespace ItemWrite
