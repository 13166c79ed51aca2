#pragma once
#include "data/Connection.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include <QObject>

// The manufacturers and their ranges, with an own connection. A manufacturer has a description and
// a non-zero code; a new one's code and description are both new, no part carries its code (codes
// drawn by KeyNumbers never are one still in use), and it is written together with
// a default range of its own (one transaction, the manufacturer first). A range carries its
// manufacturer's short description and its code pair is new when inserted. A saved manufacturer's
// code is not changed. Deleting a manufacturer takes its ranges with it, written at once.
//
// Every post is written at once in a transaction of its own; a refused write is rolled back, its
// error raised to the caller (who shows it) and the change stays pending. An edit writes by the rule
// for two users (UpdateSql::setGuardedModify): only the columns changed, only while they hold what
// was read; otherwise the change is dropped, the list read again and RowChangedError raised. After a
// saved edit the row is read again, so that it shows as stored, with what another user saved
// meanwhile in the other columns. A write the session's role may not make (an estimator's) is
// dropped, both lists read again, and refused in words (NotPermittedError).
class TDataModuleMan : public QObject {
    Q_OBJECT
public:
    // Connects; a failure is shown and the module stays unconnected (connected() is false).
    explicit TDataModuleMan(const ConnectionParams& params, QObject* parent = nullptr);
    ~TDataModuleMan() override;

    bool connected() const { return dbData.connected(); }

    // Every manufacturer, by description.
    void OpenManufacturerList();
    // The ranges of the current manufacturer, by description.
    void OpenRangeList();
    // The distinct discount bands of the current manufacturer's parts.
    void LoadDiscountBands();
    // The manufacturer list reopened with the manufacturers whose description starts with text (any
    // letter case); all when text is empty.
    void SearchManufacturers(const QString& text);
    // Before a global update takes the suppliers and discounts of `row` (the manufacturer or the
    // range being shown): when another user has changed any of them, or a column this user changed,
    // since the list was read, the pending manufacturer and range edits are dropped, the list read
    // again on that row and RowChangedError raised, so that nothing is written.
    void CheckRowAsRead(Query& row);
    // Gives every range of the manufacturer being edited this short description (each range written).
    void PushShortDescToRanges(const QString& shortDesc);

    Connection dbData;
    UpdateSql UpdateManWide;
    UpdateSql UpdateManSub;
    Query qryManWide;
    Query qryManSub;
    Query qrySupplier;
    Query qryDiscountBand;
    bool IsNewManufacturer = false;

    static constexpr const char* NoDescriptionMessage =
        "No Manufacturer Description Entered. Enter a Unique Description.Self. Input Cancelled";
    static constexpr const char* NoCodeMessage =
        "No Manufacturer Code Entered! Enter a Unique Code Greater than 9000. Input Cancelled";
    static constexpr const char* MissingCodeMessage = "Missing Manufacturer Code! Input Cancelled";
    // %1 the code typed, %2 how many parts carry it.
    static constexpr const char* CodeCarriedMessage =
        "Manufacturer Code %1 is still used by %2 of a deleted manufacturer. Enter a Code that nothing uses. "
        "Input Cancelled";
    static constexpr const char* DuplicateMessage =
        "Can not enter duplicate records! Retry using a Unique Description and Code for the Manufacturer. Input Cancelled";
    static constexpr const char* NoShortDescMessage = "No Short Description Entered. Input Cancelled";
    static constexpr const char* DuplicateRangeMessage = "Sub Range Code for this Manufacturer must be a UNIQUE number between 0 > 99";
    // What a role that may not write them is told it may not change.
    static constexpr const char* RowsNotPermitted = "manufacturers or their ranges";

private:
    void setUpWriting();
    void qryManWideNewRecord(Query& q);
    void qryManSubNewRecord(Query& q);
    void qryManWideBeforePost(Query& q);
    void qryManSubBeforePost(Query& q);
    void qryManWideAfterPost(Query& q);
    void qryManWideAfterDelete(Query& q);
    // Shows the message, cancels the pending range and manufacturer, and stops the post.
    [[noreturn]] void cancelManufacturer(const char* message);
    [[noreturn]] void cancelManufacturer(const QString& message);
    // The highest value of the first column of sql (with the parameter Code), or null.
    QVariant highest(const QString& sql, const QVariant& code);
    bool manufacturerExists(const QVariant& code, const QString& description);
    void writeNewManufacturer(Query& q);
    void reopen(Query& q, const QString& sql);
    // Runs a write of the lists; refuses in words one the role may not make (see above).
    void writeOrRefuse(Query& q, const std::function<void()>& write);

    bool m_newPosted = false;   // the manufacturer just posted is new: its default range goes with it
};
