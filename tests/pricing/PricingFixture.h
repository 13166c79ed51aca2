#pragma once
#include "TestDatabase.h"

#include "data/Connection.h"
#include "data/Money.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>

// Builds estimates straight in the database the way the editor and the section procedures leave
// them, and reads back what the totals procedures wrote. Every call runs in the connection's
// transaction; the caller commits or rolls back.
namespace Pricing {

// What every test program of the totals works on: one fresh database, one open connection, and
// estimate numbers that never repeat within the program.
class Workbench {
public:
    explicit Workbench(const QString& numberPrefix);
    Connection& connection() { return m_connection; }
    ConnectionParams params(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {}) const
    {
        return m_database.params(user, role);
    }
    QString nextNumber() { return m_prefix + QString::number(++m_estimates); }
    // A user granted the role ESTIMATOR (committed on the workbench's connection), to log on as
    // with that role: the database trusts the name in embedded mode and enforces the grants.
    ConnectionParams estimator(const QString& user);
    // After each test: what it left uncommitted is rolled back.
    void rollbackPending();

private:
    TestDatabase m_database;
    Connection m_connection;
    QString m_prefix;
    int m_estimates = 0;
};

// A test program's workbench, once the embedded engine has been set up for the program.
std::unique_ptr<Workbench> openWorkbench(const QString& numberPrefix);

// The estimate-wide rates and mark-ups of row 0 (what a new estimate takes from the defaults).
struct Settings {
    Money mcd;
    Money comRate, comMarkup, maintRate, maintMarkup;
    std::array<Money, 10> matMarkup{};
    std::array<Money, 10> labRate{};
    std::array<Money, 10> labMarkup{};
};

// One costing-list line.
struct Item {
    int section = 1;
    int subsection = 0;
    int sectionQty = 1;
    int subsectionQty = 1;
    int indexId = 0;
    Money qty = {}, trade = {}, cost = {}, fit = {}, com = {}, maint = {};
    int matType = 1;
    int labType = 1;
    bool text = false;
};

// The estimate of the pricing model document's worked example: two sections (the second standing
// for three identical floors), three material and three labour types, commissioning and
// maintenance, an estimate-wide fixed dispersed cost, a 10 % labour cost of section 2, two fixed
// sums and a text line; workedItems() are its four lines, for the caller to write.
Settings workedSettings();
// A line from decimal texts: section, its quantity, QTY, trade, cost, fit, com, maint, types.
Item line(int section, int sectionQty, const char* qty, const char* trade, const char* cost, const char* fit,
          const char* com, const char* maint, int mat, int lab);
QList<Item> workedItems();

// The line values the editor computes for an item (quantity x unit value, rounded half-even) and
// hands to INCREASE_TOTALS and DECREASE_TOTALS.
struct LineValues {
    Money trade, cost, fit, com, maint;
};
LineValues lineValues(const Item& item);

// Every stored value of an estimate's totals, by "TABLE key COLUMN", as exact text.
using Snapshot = QMap<QString, QString>;
// The entries that differ, one line each, for a failure message.
QStringList differences(const Snapshot& expected, const Snapshot& actual);

class Estimate {
public:
    Estimate(Connection& connection, const QString& number);

    const QString& number() const { return m_number; }
    Connection& connection() const { return m_connection; }

    // The HEADER row and row 0 with the given settings.
    void create(const Settings& settings);
    // A new section row as the model starts one: every figure 0, the settings of row 0.
    void addSection(int sectionNo, int qty, const QString& name = QString());
    void addSubsection(int sectionNo, int subsectionNo, int qty);
    void setSectionQty(int sectionNo, int qty);

    // Inserts the row (INDEXID from SPGET_NEXT_ITEMINDEXID unless set) and, unless it is a text
    // line, adds its values with INCREASE_TOTALS, as the editor does.
    void insertItem(Item& item);
    // DECREASE_TOTALS with the old values, the row rewritten, INCREASE_TOTALS with the new.
    void updateItem(const Item& before, const Item& after);
    // DECREASE_TOTALS (not for a text line) and the row deleted.
    void deleteItem(const Item& item);

    void increase(const Item& item);
    void decrease(const Item& item);

    void addPrelim(int sectionNo, const QString& code, Money percentage, Money cost);
    void addPsum(int sectionNo, Money cost);

    // Runs a procedure that takes only ESTIMATE.
    void call(const QString& procedure);
    void recalc() { call(QStringLiteral("RECALC_ESTIMATE")); }

    // SECTIONMARKUP, SUBSECTION, PRELIM and the items' quantities and extended values.
    Snapshot snapshot() const;
    // One SECTIONMARKUP row: every numeric column as Money.
    QMap<QString, Money> row(int sectionNo) const;
    QList<int> sectionNumbers() const;
    Money prelimTotal() const;
    Money psumTotal() const;

private:
    void totals(const QString& procedure, const Item& item);

    Connection& m_connection;
    QString m_number;
};


// Two attachments at once: the attachment id of a connection (read and committed), and a wait until
// that attachment runs a statement (looked up in MON$STATEMENTS through `watcher`, each look rolled
// back), and a moment more, so that a statement that waits for a lock is waiting by then.
qint64 attachmentOf(Connection& connection);
void waitUntilBusy(Connection& watcher, qint64 attachment);

// How many ITEM rows the connection's attachment has updated so far. What the connection holds is
// committed first and the read is made in a transaction of its own (the monitoring tables hold one
// snapshot per transaction): the difference over a write counts the lines it moved, not its time.
qint64 itemUpdatesOf(Connection& connection);

// The worked example's estimate up to its lines (see workedSettings()).
void startWorkedExample(Estimate& estimate);

}
