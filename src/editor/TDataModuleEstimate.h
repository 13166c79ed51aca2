#pragma once
#include <QStringList>
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Query.h"
#include "data/StoredProc.h"
#include "data/UpdateSql.h"
#include "editor/SectionRef.h"

#include <QObject>
#include <QString>
#include <utility>

// The data of one open estimate: its header, its totals row, its sections and sub-sections, the
// items of the current section, the parts found by the parts search and the user's clipboard. Each
// estimate window creates exactly one; it has its own attachment to the database.
//
// Writing: items and parts are cached and written by the callers' write sequences (the totals
// procedures around the item's change, then the cached updates applied, in one transaction that
// the caller owns); sections change only through stored procedures.
class TDataModuleEstimate : public QObject {
    Q_OBJECT
public:
    // Connects with params; a failure is shown once and leaves the module unconnected.
    explicit TDataModuleEstimate(const ConnectionParams& params, QObject* parent = nullptr);
    // Closes and unprepares every query and procedure, then disconnects.
    ~TDataModuleEstimate() override;

    bool connected() const { return dbEstimate.connected(); }

    // The estimate every query and procedure works on.
    QString EstimateNo;
    // "N": items are costed net of their discount. Read from the header when the window opens.
    QChar NetTrade;
    // "S": the parts grid shows split-pack prices.
    QChar SplitCarton;
    bool InsertAtCursor = false;
    int NewIndexID = 0;
    // The group offered by the next add-item dialog.
    Money LastBillQty = Money(1);
    QString LastBillName;

    // Prices the current qryItem row (inserting or editing) from the current qryPart row.
    // Split 1 takes the split-pack price; SupplierChoice 1..10 a supplier of the part (its SUP1..SUP10),
    // KeepSupplier the row's, PreferredSupplier (or anything else) the part's PREFSUP; Discount
    // applies under net pricing. PREFSUP is a supplier's ID, never a choice: passing it here would
    // read it as a position among SUP1..SUP10.
    static constexpr int PreferredSupplier = 0;
    static constexpr int KeepSupplier = 99;
    void SetItemPriceFromPart(int Split, int SupplierChoice, Money Discount, bool UseAgreedPrice);

    // A section's quantity and time adjustments as stored (not as the section list last read them):
    // of the section stored under that number (a line's own section, read under the estimate's lock),
    // or of the section the user read, found by its identity after the estimate's lock (which it
    // takes), refused with SectionGoneError when another user deleted it.
    using StoredSection = ::StoredSection;
    StoredSection storedSection(int sectionNo);
    StoredSection storedSection(const SectionRef& read);
    // A section's time adjustment as stored. A line whose time is set stores beside it the original
    // time (ItemEditMath::originalTime): the adjustment recomputes times from the original, so the
    // time the estimator set survives it.
    Money sectionFitAdj(int sectionNo);

    // The names the open header gives the ten material types (MATDESC1..10) and the ten
    // labour/time types (L1DESC..L10DESC), type 1 first.
    QStringList materialTypeNames() const;
    QStringList labourTypeNames() const;

    // A percentage of an amount, a x p / 100, with one half-even rounding of the exact value.
    static Money percentOf(Money amount, Money percentage);
    // A time under a section's adjustment in percent (0 leaves it as it is).
    static Money adjustedTime(Money time, Money adjustment);

    // Reopens the header for EstimateNo and reads the pricing mode from it.
    void OpenHeader();
    // Re-reads the sections keeping the current one (and its current sub-section when it uses them).
    void RefreshSections();
    // Reopens the totals row and the sections; the sections start on their first row.
    void RefreshTotals();
    void OpenSubSections();
    // The costing list of the current section and sub-section, starting on its first line: that
    // section becomes the one on show.
    void OpenItems();
    // The costing list read again, of the section and sub-section on show (as OpenItems while none
    // is), starting on its first line. Re-reading the sections moves their current row off a section
    // another user has deleted; the list stays on it (empty), and so does every line it adds, which
    // is refused in that section's words until the user chooses a section.
    void ReopenItems();
    // The section the costing list shows, as it was when it was chosen (its identity, and the number
    // and name it had then, for messages); none until the list is first read. The list's caption and
    // totals strip name it, and every line the list adds goes to it.
    const SectionRef& shownSection() const { return m_shown; }
    // For a line of the costing list that is no longer stored: when the list holds the lines of the
    // section on show and another user has deleted that section (and its lines with it), refused with
    // SectionGoneError, in the section's own words; otherwise nothing.
    void refuseIfShownSectionGone();
    // Whether the section is still stored (a plain read).
    bool sectionStored(const SectionRef& section);
    // The totals procedures for the current item: Increase with the row's values as they are now,
    // Decrease with the values it had when it was read. They run in the caller's transaction.
    void IncreaseTotals();
    void DecreaseTotals();
    // Takes the estimate's write lock in the caller's transaction (ESTIMATE_LOCK): a write that
    // changes lines or totals takes it before anything else, so that writers on one estimate queue.
    void LockEstimate();
    // Within a write, after LockEstimate: the current line's place (its section and sub-section with
    // their quantities, its INDEXID) as stored now, found by the line's identity (ID_NO), taken into
    // the row as read. Others move a line without changing it (an insert before it, a section moved
    // or given another quantity); so its old values come off the totals of the section where it
    // stands now, and the write finds it there. A line another user deleted is refused in words.
    void takeStoredPlace();
    // Within a write, after LockEstimate: the INDEXID the current line has now, found by its ID_NO:
    // lines inserted at the cursor go before it wherever others' inserts moved it. Refused in words
    // when another user deleted it.
    int storedIndexOfCurrentLine();
    // Recalculates the estimate in the database (made again on a conflict with another user's write;
    // an error is shown in words, not raised) and re-reads totals, sections and sub-sections, keeping
    // their positions. `mark`, when given, receives the estimate's change mark as the recalculation
    // left it (read in its transaction), or nothing when it failed.
    void ReCalcEstimateAndRefresh(QString* mark = nullptr);
    // SET_BUDGET_COST for the estimate on the given connection, in a transaction started unless one
    // is active and committed; an error rolls back and is raised again.
    void SetBudgetCost(Connection& connection);

    // The section and sub-section keys of the current rows (0 when there is none).
    int currentSectionNo() const;
    // The current row of the section list as it shows it: what the Sections tab's commands name
    // (the costing list's lines name the section on show, shownSection).
    SectionRef currentSection() const;
    int currentSubSectionNo() const;
    // Whether the sections as last read hold this section number.
    bool hasSection(int sectionNo) const;

    Connection dbEstimate;
    // Finds the section a write names (storedSection); on dbEstimate.
    SectionLookup sectionLookup{dbEstimate};

    // The update objects are declared before the queries that use them, so that they outlive them.
    UpdateSql UpdateItem;
    UpdateSql UpdatePart;
    UpdateSql UpdateClipBoardView;

    Query qryHeader;
    Query qryTotal;
    Query qrySection;
    Query qrySubSection;
    Query qryItem;
    Query qryPart;
    Query qryClipBoard;
    Query qryClipBoardView;
    // One line's place as stored, by its ID_NO.
    Query qryItemPlace;

    StoredProc spGetNextItemID;
    StoredProc spIncreaseTotals;
    StoredProc spDecreaseTotals;
    StoredProc GetNextItemGroupID;
    StoredProc spEstimateLock;

    // The statements as the module starts with them.
    static const char* const HeaderSql;
    static const char* const TotalSql;
    static const char* const SectionSql;
    static const char* const SubSectionSql;
    static const char* const ItemsSql;
    static const char* const PartSql;
    static const char* const ClipBoardViewSql;

private:
    // The estimate and section whose sub-sections qrySubSection holds.
    std::pair<QString, int> m_subSectionsOf;
    // The section and sub-section whose lines the costing list holds.
    SectionRef m_shown;
    int m_shownSubSection = 0;
    // Reads the lines of the section and sub-section on show into the costing list.
    void readShownItems();
    void setUpUpdates();
    void setUpFields();
    QList<Query*> queries();
    QList<StoredProc*> procedures();
    void runTotals(StoredProc& proc, bool oldValues);
    // The place of the current line as stored; empty when it is gone.
    QVariantMap storedPlace();
    static void reopen(Query& query);
    void qryItemCalcFields(Query& query);
    void qrySubSectionCalcFields(Query& query);
    static Query::UpdateAction applyWithUpdateObject(Query& query, Query::UpdateKind kind);
    Query::UpdateAction qryItemUpdateRecord(Query& query, Query::UpdateKind kind);
    static void qryClipBoardViewBeforePost(Query& query);
};
