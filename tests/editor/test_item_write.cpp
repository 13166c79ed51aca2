/*
 * Drives the estimate module's item write paths against a live Firebird database: adding part and
 * text lines, editing, deleting, inserting assemblies, and copying and pasting through the
 * per-user clipboard. Each test builds a fresh estimate with newEstimate and points the shared
 * module `data` at it. Helpers wrap every change in ItemWrite::run or ItemWrite::runShown. The
 * tests then compare the stored totals with a full recalculation. For refused or failed writes
 * they also compare a snapshot of rows and totals taken before the attempt with one taken after.
 * The concurrency tests add a second module or a raw connection as a colleague and run the writes
 * on std::async threads.
 */
#include "PricingFixture.h"
#include "TotalsCheck.h"
#include "TestSql.h"
#include "TestSupport.h"

#include "data/Query.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"

#include <QTest>
#include <QThread>
#include <functional>
#include <future>
#include <memory>

using TotalsCheck::exec;
using TotalsCheck::m;


// The item write rule on a real database: after every write path the running totals stored for the
// estimate equal what a full recalculation computes, and a write that fails part-way leaves rows,
// their order and the totals exactly as they were.
class TestItemWrite : public QObject {
    Q_OBJECT
    Pricing::Workbench bench{QStringLiteral("IW")};
    // The module under test is created once in initTestCase and released in cleanupTestCase; every
    // test function reuses it, pointing it at a new estimate through newEstimate before writing.
    std::unique_ptr<TDataModuleEstimate> data;
    // Number of the estimate the current test works on; each newEstimate call replaces it, and
    // every query helper below filters by it.
    QString estimate;
    // Owner of the clipboard rows: copy and paste both pass it, and the clipboard checks filter
    // CLIPBOARD by USERID on it.
    const QString user = QStringLiteral("KELMDBA");

    // Builds a new Pricing::Estimate handle on the bench's own connection on each call, so
    // recalculations and snapshots made through it do not go through the module.
    Pricing::Estimate est() { return Pricing::Estimate(bench.connection(), estimate); }

    // Creates and prices a new estimate with two sections and two preliminaries, then points the
    // module at it; `net` sets the header's NETTRADE flag to 'N' for net pricing or 'T' for trade.
    void newEstimate(bool net)
    {
        estimate = bench.nextNumber();
        Pricing::Settings s;
        s.mcd = m("5");
        s.comRate = m("22.5");
        s.maintRate = m("18");
        s.matMarkup.fill(m("12.5"));
        s.labRate.fill(m("31.25"));
        s.labMarkup.fill(m("7.5"));
        Pricing::Estimate e = est();
        e.create(s);
        e.addSection(1, 2);
        e.addSection(2, 3);
        e.addPrelim(0, QStringLiteral("A"), m("2.5"), Money());
        e.addPrelim(1, QStringLiteral("L"), m("4"), Money());
        // Only section 1 gets time adjustments (FITADJ 10, MAINTADJ -5), which leaves section 2
        // unadjusted for the "unadjusted section" row and the section-2 paste steps; in section 1
        // a part's ORGFIT of 0.5 becomes a FIT of 0.55, as assemblyLinesAndPositions expects.
        exec(bench.connection(), QStringLiteral("UPDATE SECTIONMARKUP SET FITADJ = 10, COMADJ = 0, MAINTADJ = -5 "
                                                "WHERE ESTIMATE = '%1' AND SECTIONNO = 1").arg(estimate));
        exec(bench.connection(),
             QStringLiteral("UPDATE HEADER SET NETTRADE = '%2' WHERE ESTIMATE = '%1'").arg(estimate, net ? "N" : "T"));
        // The recalculation runs after the direct SQL updates, so the estimate starts with stored
        // totals that agree with a recalculation before any step is checked.
        e.recalc();
        // Committed so that the module, which reads through a connection built from
        // bench.params(), sees the new estimate and its sections.
        bench.connection().commit();
        // Header, totals and items are opened in this order; the step helpers then work on the
        // lines OpenItems lists for the module's current section.
        data->EstimateNo = estimate;
        data->OpenHeader();
        data->RefreshTotals();
        data->OpenItems();
    }

    // Every stored total equals the recalculation's.
    void checkTotals(const QString& step)
    {
        // An empty list passes; otherwise its entries are joined line by line into the failure
        // message, after the step's name.
        const QStringList diff = TotalsCheck::driftFromRecalculation(bench.connection(), estimate);
        if (!diff.isEmpty())
            QFAIL(qPrintable(step + ": " + diff.join('\n')));
    }

    // Rows, their positions and keys, and every total.
    QStringList state()
    {
        // Ordered by section and then INDEXID, each row flattened to
        // "section/INDEXID/ID_NO/QTY/GROUPID"; two states compare equal only when the same lines
        // sit at the same positions with the same keys, quantities and groups.
        Query q(bench.connection(), "SELECT SECTIONNO, INDEXID, ID_NO, QTY, GROUPID FROM ITEM WHERE ESTIMATE = :E "
                                    "ORDER BY SECTIONNO, INDEXID");
        q.param("E").setAsString(estimate);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << QStringList{q.field("SECTIONNO").asString(), q.field("INDEXID").asString(),
                                q.field("ID_NO").asString(), q.field("QTY").asString(), q.field("GROUPID").asString()}
                        .join('/');
        // The totals follow the rows as key=value texts, so a changed total also breaks equality
        // between two states.
        const Pricing::Snapshot totals = est().snapshot();
        for (auto it = totals.begin(); it != totals.end(); ++it)
            rows << it.key() + '=' + it.value();
        // Ends the bench connection's read so that no transaction of it stays open between one
        // check and the next write.
        bench.connection().rollback();
        return rows;
    }

    void openPart(const QString& un)
    {
        // The part query is closed before its SQL is replaced and reopened on the one part UN, so
        // qryPart holds only that part while the line is filled.
        data->qryPart.close();
        data->qryPart.setSql(QString::fromLatin1(TDataModuleEstimate::PartSql) + " Where UN = :UN");
        data->qryPart.param("UN").setAsString(un);
        data->qryPart.open();
    }

    // A part added as the add-item dialog adds it.
    void addPart(bool atCursor)
    {
        // startNewLine opens the new row, the fields are set and post writes it, all inside
        // ItemWrite::run; OpenItems afterwards reads the list again so the next step sees the
        // stored row.
        ItemWrite::run(*data, [&] {
            ItemWrite::startNewLine(*data, atCursor);
            openPart("IW1");
            Query& i = data->qryItem;
            i.field("UN").setAsString("IW1");
            i.field("DESCRIPTION").setAsString("Cable");
            i.field("QTY").setAsMoney(m("3.5"));
            i.field("ITEM_TYPE").setAsString("N");
            i.field("MATTYPE").setAsInteger(2);
            i.field("LABTYPE").setAsInteger(3);
            data->SetItemPriceFromPart(0, 0, m("12.5"), false);
            i.field("ORGFIT").setAsMoney(m("0.2513"));
            // FIT derives from the same ORGFIT through the section row the module has open: in
            // section 1 the FITADJ of 10 applies, while section 2 has no adjustment set by
            // newEstimate.
            i.field("FIT").setAsMoney(
                TDataModuleEstimate::adjustedTime(m("0.2513"), data->qrySection.field("FITADJ").asMoney()));
            i.field("COMTIME").setAsMoney(m("0.05"));
            i.field("MAINTTIME").setAsMoney(m("0.0333"));
            ItemWrite::post(*data);
        });
        data->OpenItems();
    }

    void addText()
    {
        ItemWrite::run(*data, [&] {
            ItemWrite::startNewLine(*data, false);
            Query& i = data->qryItem;
            i.field("DESCRIPTION").setAsString("Note");
            i.field("ITEM_TYPE").setAsString("T");
            // Values a text line should not carry, but may: the totals must not count them.
            i.field("QTY").setAsMoney(m("2"));
            i.field("ACTUALCOST").setAsMoney(m("5"));
            i.field("ACTUALTRADE").setAsMoney(m("6"));
            i.field("FIT").setAsMoney(m("1"));
            ItemWrite::post(*data);
        });
        data->OpenItems();
    }

    // Walks the list from its first row and stops on the first line whose ITEM_TYPE test ("T" or
    // not) matches `text`, leaving the cursor there; with no match it returns false with the
    // cursor past the end.
    bool toLine(bool text)
    {
        for (data->qryItem.first(); !data->qryItem.eof(); data->qryItem.next())
            if ((data->qryItem.field("ITEM_TYPE").asString() == "T") == text)
                return true;
        return false;
    }

    void editLine(bool text)
    {
        // A failing QVERIFY here returns only from editLine, which is why totalsEqualRecalculation
        // checks currentTestFailed after each step.
        QVERIFY(toLine(text));
        ItemWrite::run(*data, [&] {
            Query& i = data->qryItem;
            i.edit();
            // One edit changes quantity, cost and labour type at once, so several totals move
            // together; on a text line the totals must still leave these values out.
            i.field("QTY").setAsMoney(i.field("QTY").asMoney() + m("1.5"));
            i.field("ACTUALCOST").setAsMoney(m("7.7777"));
            i.field("LABTYPE").setAsInteger(4);
            ItemWrite::post(*data);
        });
        data->OpenItems();
    }

    void deleteLine(bool text)
    {
        QVERIFY(toLine(text));
        // The line removed is the one toLine left current.
        ItemWrite::run(*data, [&] { ItemWrite::remove(*data); });
        data->OpenItems();
    }

    QList<ItemWrite::AssemblyLine> assemblyLines(const QString& third = QStringLiteral("IW3"))
    {
        // Each entry gives a part, its quantity per assembly unit and its ORGFIT; by
        // newLineTakesStoredSection's check the last value feeds MAINTTIME. The second entry has
        // quantity 0 and the tests expect it to be skipped, so three lines are written. `third`
        // lets failureLeavesEverything swap IW3 for a part that does not exist.
        return {{"IW1", m("2"), m("0.5"), m("0.1"), m("0.2")},
                {"IW1", m("0"), m("1"), m("1"), m("1")},
                {"IW2", m("1.5"), m("0.3333"), m("0"), m("0.05")},
                {third, m("0.5"), m("0.25"), m("0.02"), m("0")}};
    }

    void assembly(bool atCursor)
    {
        // At the cursor the assembly goes in before the current line, here the section's first
        // one.
        if (atCursor)
            data->qryItem.first();
        ItemWrite::run(*data, [&] {
            // "Board" is expected back as each new line's BILLNAME and 3 as its BILLQTY, the
            // factor that multiplies each per-unit quantity.
            ItemWrite::insertAssembly(*data, "Board", m("3"), true, assemblyLines(), atCursor);
        });
        data->OpenItems();
    }

    void copyAll()
    {
        // Row numbers are collected from last to first, so the selection runs in reverse list
        // order, and the clipboard keeps selection order as copyOrderAndReplace checks.
        QList<int> rows;
        for (int r = data->qryItem.recordCount() - 1; r >= 0; --r)
            rows << r;
        ItemWrite::copyToClipboard(*data, user, rows);
    }

    void paste(bool atCursor)
    {
        // With more than one line the paste goes before the second, otherwise before the first;
        // either way later lines have to move.
        if (atCursor)
            data->qryItem.setRecNo(data->qryItem.recordCount() > 1 ? 1 : 0);
        ItemWrite::pasteFromClipboard(*data, user, false, atCursor);
        data->OpenItems();
    }

    void toSection(int sectionNo)
    {
        // Missing sections fail only this helper; otherwise OpenItems lists the located section's
        // lines.
        QVERIFY(data->qrySection.locate("SECTIONNO", {sectionNo}));
        data->OpenItems();
    }

    QMap<QString, std::function<void()>> steps()
    {
        // Step names used by the data rows of totalsEqualRecalculation and
        // newLineTakesStoredSection; value() on a name not listed gives an empty std::function,
        // which throws std::bad_function_call when called.
        return {{"add", [this] { addPart(false); }},
                {"add at cursor", [this] { data->qryItem.first(); addPart(true); }},
                {"text", [this] { addText(); }},
                {"edit part", [this] { editLine(false); }},
                {"edit text", [this] { editLine(true); }},
                {"delete part", [this] { deleteLine(false); }},
                {"delete text", [this] { deleteLine(true); }},
                {"assembly", [this] { assembly(false); }},
                {"assembly at cursor", [this] { assembly(true); }},
                {"copy", [this] { copyAll(); }},
                {"paste", [this] { paste(false); }},
                {"paste at cursor", [this] { paste(true); }},
                {"section 2", [this] { toSection(2); }}};
    }

    // Another user's module on the estimate, its list read now, on the first section.
    std::unique_ptr<TDataModuleEstimate> colleague()
    {
        // A second module built from the same parameters, so its writes reach the database through
        // a connection of its own, as another user's would.
        auto other = std::make_unique<TDataModuleEstimate>(bench.params());
        other->EstimateNo = estimate;
        other->OpenHeader();
        other->RefreshTotals();
        other->OpenItems();
        return other;
    }

    // One stored column of a line of the estimate, as text; read and rolled back.
    QString stored(qint64 indexId, const QString& column)
    {
        // The column name goes into the SQL text, while the estimate and the index are bound as
        // parameters.
        Query q(bench.connection(), QStringLiteral("SELECT %1 AS V FROM ITEM WHERE ESTIMATE = :E AND INDEXID = :I")
                                        .arg(column));
        q.param("E").setAsString(estimate);
        q.param("I").setAsInteger(indexId);
        q.open();
        const QString value = q.field("V").asString();
        bench.connection().rollback();
        return value;
    }

private slots:
    void initTestCase()
    {
        setupFirebirdEnvironment();
        // Tests can then read the dialog texts through Dialogs::shownTexts after resetting them
        // with Dialogs::clearScript.
        TestSupport::scriptDialogs();
        Connection& c = bench.connection();
        // Three parts that all tests share: IW1 with PREFSUP 0 and TOM 'E', IW2 with TOM 'M', and
        // IW3 with a NULL TOM, which assemblyLinesAndPositions expects to be stored as 'E' on its
        // line.
        exec(c, "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, MANDESC, DESCRIPTION, NET1, NET2, PDISC, PREFSUP, "
                "TOM, MATTYPE, LABTYPE, FIX) VALUES ('IW1', 7, 'C1', 'ACME', 'Cable', 3.3333, 10.5, 12.5, 0, 'E', 2, 3, "
                "'N')");
        exec(c, "INSERT INTO PART (UN, DESCRIPTION, NET1, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES ('IW2', "
                "'Trunking', 0, 7.25, 0, 'M', 1, 2)");
        exec(c, "INSERT INTO PART (UN, DESCRIPTION, NET1, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES ('IW3', 'Box', "
                "1.2345, 0, 33.3333, NULL, 3, 1)");
        c.commit();
        // Committed before the trigger is created, because the trigger raises this exception by
        // name.
        exec(c, "CREATE EXCEPTION TEST_COMMIT_REFUSED 'The test refuses this commit.'");
        c.commit();
        // A database-wide ON TRANSACTION COMMIT trigger that raises only for a session whose
        // REFUSE_COMMIT context variable is '1'; failureLeavesEverything uses it to make one
        // connection's commit fail while every other connection commits.
        exec(c, "CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                "IF (RDB$GET_CONTEXT('USER_SESSION', 'REFUSE_COMMIT') = '1') THEN EXCEPTION TEST_COMMIT_REFUSED; END");
        c.commit();
        data = std::make_unique<TDataModuleEstimate>(bench.params());
        QVERIFY(data->connected());
    }
    // Runs after each test function, passed or failed, so no write of the bench connection carries
    // over into the next one.
    void cleanup() { bench.rollbackPending(); }
    void cleanupTestCase() { data.reset(); }

    // Every figure equals the recalculation after every step of every sequence.
    void totalsEqualRecalculation_data()
    {
        // Each row picks the pricing mode and a sequence of step names from steps(); the clipboard
        // row pastes into section 1 and then, after "section 2", into section 2.
        QTest::addColumn<bool>("net");
        QTest::addColumn<QStringList>("sequence");
        QTest::newRow("net pricing") << true << QStringList{"add", "add", "add at cursor", "edit part", "delete part"};
        QTest::newRow("trade pricing") << false << QStringList{"add", "text", "edit part", "delete text", "delete part"};
        QTest::newRow("assemblies") << true
                                    << QStringList{"add", "assembly", "assembly at cursor", "edit part", "delete part"};
        QTest::newRow("clipboard") << true
                                   << QStringList{"add", "text", "assembly", "copy", "paste", "paste at cursor",
                                                  "section 2", "paste", "paste at cursor", "delete text"};
        QTest::newRow("text line carrying values")
            << false << QStringList{"text", "edit text", "add", "delete text", "delete part"};
        QTest::newRow("unadjusted section") << false << QStringList{"section 2", "add", "assembly", "edit part"};
    }
    void totalsEqualRecalculation()
    {
        QFETCH(bool, net);
        QFETCH(QStringList, sequence);
        newEstimate(net);
        const auto all = steps();
        for (const QString& step : sequence) {
            // A QVERIFY that fails inside a helper returns only from that helper, so the loop
            // checks currentTestFailed itself and stops at the first failed step instead of
            // running the later steps on a broken state.
            all.value(step)();
            if (QTest::currentTestFailed())
                return;
            checkTotals(step);
        }
    }

    // The lines of the estimate in line order: "section:INDEXID:name", the name the assembly's for its
    // lines and the letter `names` gives an older line by its ID_NO.
    QStringList lineOrder(const QMap<qint64, QString>& names)
    {
        // Ordered by INDEXID alone, not by section, so it shows the estimate-wide order in which
        // the lines of different sections interleave.
        Query q(bench.connection(), "SELECT SECTIONNO, INDEXID, ID_NO, BILLNAME FROM ITEM WHERE ESTIMATE = :E "
                                    "ORDER BY INDEXID");
        q.param("E").setAsString(estimate);
        q.open();
        QStringList lines;
        // Lines listed in `names` appear as their letter; the others, the assembly's, fall back to
        // their BILLNAME.
        for (; !q.eof(); q.next())
            lines << QStringLiteral("%1:%2:%3").arg(q.field("SECTIONNO").asString(), q.field("INDEXID").asString(),
                                                     names.value(q.field("ID_NO").asInteger(),
                                                                 q.field("BILLNAME").asString()));
        bench.connection().rollback();
        return lines;
    }

    // The assembly's lines: quantities per assembly, rounding, the skipped line, the group and the
    // section's time adjustment; at the cursor (the first, a middle or the last line of the section)
    // the new lines take the cursor's place in order and every later line of the estimate, another
    // section's too, follows them.
    void assemblyLinesAndPositions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        // Section 1 holds a, b and c; x, in section 2, was added between b and c.
        QTest::newRow("first") << 0
                               << QStringList{"1:1:Board", "1:2:Board", "1:3:Board", "1:4:a", "1:5:b", "2:6:x",
                                              "1:7:c"};
        // Cursor on b (INDEXID 2): the three Board lines take INDEXIDs 2 to 4, and b, x and c move
        // from 2, 3 and 4 to 5, 6 and 7; x moves although it lies in section 2.
        QTest::newRow("middle") << 1
                                << QStringList{"1:1:a", "1:2:Board", "1:3:Board", "1:4:Board", "1:5:b", "2:6:x",
                                               "1:7:c"};
        // Cursor on c (INDEXID 4): a, b and x keep 1 to 3, the Board lines take 4 to 6 and c moves
        // to 7.
        QTest::newRow("last") << 2
                              << QStringList{"1:1:a", "1:2:b", "2:3:x", "1:4:Board", "1:5:Board", "1:6:Board",
                                             "1:7:c"};
    }
    void assemblyLinesAndPositions()
    {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        newEstimate(true);
        // a and b go to section 1, x to section 2 and then c to section 1, so the estimate-wide
        // INDEXIDs run 1, 2, 3 and 4 in that order.
        addPart(false);
        addPart(false);
        toSection(2);
        addPart(false);
        // After toSection(2) and one add, section 2's list holds only x.
        QMap<qint64, QString> names{{data->qryItem.field("ID_NO").asInteger(), "x"}};
        toSection(1);
        addPart(false);
        for (int r = 0; r < 3; ++r) {
            // Rows 0 to 2 of section 1's list are a, b and c, the lines the expected orders name.
            data->qryItem.setRecNo(r);
            names[data->qryItem.field("ID_NO").asInteger()] = QString(QChar('a' + r));
        }
        data->qryItem.setRecNo(row);
        // The new lines are expected to take this INDEXID and the two after it.
        const int cursor = static_cast<int>(data->qryItem.field("INDEXID").asInteger());
        ItemWrite::run(*data, [&] {
            ItemWrite::insertAssembly(*data, "Board", m("3"), true, assemblyLines(), true);
        });
        QCOMPARE(lineOrder(names), expected);
        checkTotals("assembly");
        data->OpenItems();
        struct Expected {
            const char* un;
            const char* qty;
            const char* fit;
            const char* orgFit;
            const char* tom;
        };
        // Worked numbers with group quantity 3 and section 1's FITADJ of 10: IW1's 2 per unit
        // gives 6, and ORGFIT 0.5 gives FIT 0.55; IW2 gives 4.5, and 0.3333 × 1.1 = 0.36663 is
        // stored as 0.3666; for IW3, 0.5 × 3 = 1.5 is expected as 2 and 0.25 as 0.275.
        const QList<Expected> added = {{"IW1", "6", "0.55", "0.5", "E"},
                                       {"IW2", "4.5", "0.3666", "0.3333", "M"},
                                       {"IW3", "2", "0.275", "0.25", "E"}};
        // The three earlier lines of section 1 plus three new ones; the zero-quantity entry among
        // the four is not written.
        QCOMPARE(data->qryItem.recordCount(), 3 + added.size());
        QSet<qint64> groups;
        for (int r = 0; r < added.size(); ++r) {
            // The new lines occupy the list from the cursor's row onwards.
            data->qryItem.setRecNo(row + r);
            Query& i = data->qryItem;
            QCOMPARE(i.field("UN").asString(), QString(added[r].un));
            QCOMPARE(i.field("QTY").asMoney(), m(added[r].qty));
            QCOMPARE(i.field("FIT").asMoney(), m(added[r].fit));
            QCOMPARE(i.field("ORGFIT").asMoney(), m(added[r].orgFit));
            QCOMPARE(i.field("TOM").asString(), QString(added[r].tom));
            QCOMPARE(i.field("INDEXID").asInteger(), qint64(cursor + r));
            QCOMPARE(i.field("BILLQTY").asMoney(), m("3"));
            QCOMPARE(i.field("BILLNAME").asString(), QString("Board"));
            groups << i.field("GROUPID").asInteger();
        }
        // All three lines share a single GROUPID, and it is positive.
        QCOMPARE(groups.size(), 1);
        QVERIFY(*groups.begin() > 0);
    }

    // At the cursor the room for all the assembly's lines is made at once: each later line of the
    // estimate is moved once, not once per assembly line (counted in the rows the write updates,
    // not in time), and the totals equal a full recalculation.
    void assemblyAtCursorMovesEachLaterLineOnce()
    {
        newEstimate(true);
        bench.connection().executeImmediate(
             QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 60) DO BEGIN INSERT INTO "
                            "ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, "
                            "ITEM_TYPE, QTY, ACTUALTRADE, ACTUALCOST, FIT, ORGFIT, MATTYPE, LABTYPE) VALUES ('%1', "
                            "MOD(:I, 2) + 1, 0, :I, MOD(:I, 2) + 2, 1, 'IW1', 'N', MOD(:I, 7) + 1, 10.5, 9.1875, "
                            "0.275, 0.25, 2, 3); I = I + 1; END END")
                 .arg(estimate));
        // Recalculated and committed so the totals agree before the write and the module's reread
        // sees all sixty lines.
        est().recalc();
        bench.connection().commit();
        data->RefreshTotals();
        data->OpenItems();
        data->qryItem.setRecNo(10);   // section 1's 11th line, INDEXID 22: it and the 38 after it move
        // Read on the module's connection before the write; the difference after it is compared
        // with the number of lines that have to move.
        const qint64 before = Pricing::itemUpdatesOf(data->dbEstimate);
        ItemWrite::run(*data, [&] {
            ItemWrite::insertAssembly(*data, "Board", m("3"), true, assemblyLines(), true);
        });
        // 39 means one update per moved line; moving the lines again for each of the three written
        // assembly lines would give 117.
        QCOMPARE(Pricing::itemUpdatesOf(data->dbEstimate) - before, qint64(39));
        checkTotals("assembly at the cursor");
    }

    // Each line of an assembly is bought from its part's preferred wholesaler (PREFSUP, a wholesaler's
    // ID) at the part's discount, not from the wholesaler that stands at that position among the
    // part's ten (SUP3 for a PREFSUP of 3), which would send the order to the wrong wholesaler.
    void assemblyLinesTakeThePreferredSupplier()
    {
        // UPDATE OR INSERT … MATCHING (UN) sets both parts to these values whether or not they
        // exist. SUP1 to SUP10 hold 101 to 110, so a line taking SUP3 or SUP7 would show 103 or
        // 107, which the expected rows tell apart from PREFSUP 3 and 7.
        for (const auto& [un, prefSup, pdisc] : {std::tuple{"IW4", 3, "17.5"}, {"IW5", 7, "22"}})
            exec(bench.connection(),
                 QStringLiteral("UPDATE OR INSERT INTO PART (UN, DESCRIPTION, NET2, PDISC, PREFSUP, SUP1, SUP2, SUP3, "
                                "SUP4, SUP5, SUP6, SUP7, SUP8, SUP9, SUP10, TOM, MATTYPE, LABTYPE) VALUES ('%1', "
                                "'Preferred', 40, %2, %3, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 'E', 1, 1) "
                                "MATCHING (UN)")
                     .arg(un, pdisc)
                     .arg(prefSup));
        newEstimate(true);
        ItemWrite::run(*data, [&] {
            ItemWrite::insertAssembly(*data, "Preferred", m("1"), false,
                                      {{"IW4", m("2"), m("0.5"), m("0"), m("0")},
                                       {"IW5", m("1"), m("0.5"), m("0"), m("0")}},
                                      false);
        });
        const QStringList lines = TestSql::readRows(bench.params(), "SELECT UN, SUPPLIER, DISC FROM ITEM WHERE ESTIMATE = '" +
                                                                        estimate + "' ORDER BY INDEXID");
        // Rows read as UN|SUPPLIER|DISC: the supplier is PREFSUP itself, and DISC is the part's
        // PDISC shown with four decimals.
        QCOMPARE(lines, (QStringList{"IW4|3|17.5000", "IW5|7|22.0000"}));
        checkTotals("assembly of preferred suppliers");
    }

    // A copy stores the quantity per group unit, and the line's own quantity without a group quantity.
    void copyQuantities_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("billQty");
        QTest::addColumn<QString>("stored");
        // Worked numbers: 6 / 3 = 2; 1 / 3 is stored as 0.3333; 0.0001 / 2 = 0.00005 lies halfway
        // and goes to the even 0.0000; a BILLQTY of 0 or below keeps QTY as it is.
        QTest::newRow("per group unit") << "6" << "3" << "2";
        QTest::newRow("rounded half-even") << "1" << "3" << "0.3333";
        QTest::newRow("half to even") << "0.0001" << "2" << "0";
        QTest::newRow("no group quantity") << "6" << "0" << "6";
        QTest::newRow("negative group quantity") << "6" << "-2" << "6";
    }
    void copyQuantities()
    {
        QFETCH(QString, qty);
        QFETCH(QString, billQty);
        QFETCH(QString, stored);
        newEstimate(true);
        addPart(false);
        // The direct update sets QTY and BILLQTY on the estimate's one line and is committed, so
        // the module's reread sees them.
        exec(bench.connection(), QStringLiteral("UPDATE ITEM SET QTY = %2, BILLQTY = %3 WHERE ESTIMATE = '%1'")
                                     .arg(estimate, qty, billQty));
        bench.connection().commit();
        data->OpenItems();
        // Only row 0 is copied; the check reads back the single clipboard row of this user.
        ItemWrite::copyToClipboard(*data, user, {0});
        Query q(bench.connection(), "SELECT QTY, BILLQTY FROM CLIPBOARD WHERE USERID = :U");
        q.param("U").setAsString(user);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Compared as Money so the stored text's decimals do not matter; BILLQTY must be copied
        // unchanged.
        QCOMPARE(q.field("QTY").asMoney(), Money::parse(stored));
        QCOMPARE(q.field("BILLQTY").asMoney(), Money::parse(billQty));
        bench.connection().rollback();
    }

    // Copy keeps the grid's selection order and replaces the clipboard in one go.
    void copyOrderAndReplace()
    {
        newEstimate(true);
        addPart(false);
        addText();
        addPart(false);
        // The selection {2, 0} is the third line and then the first. The clipboard's INDEXID order
        // must give the same two ids and nothing else, so no row from this user's earlier copies
        // may remain.
        ItemWrite::copyToClipboard(*data, user, {2, 0});
        Query q(bench.connection(), "SELECT C.ID_NO FROM CLIPBOARD C WHERE C.USERID = :U ORDER BY C.INDEXID");
        q.param("U").setAsString(user);
        q.open();
        QList<qint64> ids;
        for (; !q.eof(); q.next())
            ids << q.field("ID_NO").asInteger();
        bench.connection().rollback();
        data->qryItem.setRecNo(2);
        const qint64 third = data->qryItem.field("ID_NO").asInteger();
        data->qryItem.setRecNo(0);
        QCOMPARE(ids, (QList<qint64>{third, data->qryItem.field("ID_NO").asInteger()}));
    }

    // A write that fails part-way leaves everything as it was.
    void failureLeavesEverything_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("atCursor");
        QTest::newRow("third assembly line gone, appended") << "part" << false;
        QTest::newRow("third assembly line gone, at cursor") << "part" << true;
        QTest::newRow("apply") << "apply" << false;
        QTest::newRow("commit") << "commit" << true;
    }
    void failureLeavesEverything()
    {
        QFETCH(QString, failure);
        QFETCH(bool, atCursor);
        newEstimate(true);
        addPart(false);
        addText();
        addPart(false);
        // The cursor sits on the middle (text) line, so an insert at the cursor would move the
        // last line too.
        data->qryItem.setRecNo(1);
        const QStringList before = state();
        // Sets the context variable on the module's own connection, the one whose commit the
        // trigger from initTestCase then refuses.
        const auto refuseCommit = [&](bool on) {
            Query set(data->dbEstimate, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'REFUSE_COMMIT', '%1') "
                                                       "FROM RDB$DATABASE").arg(on ? 1 : 0));
            set.open();
        };
        // Only the commit case arms the trigger, so the write does all its work and fails at
        // commit.
        if (failure == "commit")
            refuseCommit(true);
        bool failed = false;
        QString message;
        // ItemWrite::run is expected to throw in every case; what() has to name the missing part
        // or carry the trigger's exception text.
        try {
            ItemWrite::run(*data, [&] {
                // A group name longer than its column fails the apply.
                const QString name = failure == "apply" ? QString(60, 'B') : QStringLiteral("Board");
                ItemWrite::insertAssembly(*data, name, m("2"), false,
                                          assemblyLines(failure == "part" ? "GONE1" : "IW3"), atCursor);
            });
        } catch (const std::exception& e) {
            failed = true;
            message = QString::fromUtf8(e.what());
        }
        // Disarmed first and then committed, so the module's connection can commit again for the
        // rest of the run.
        if (failure == "commit") {
            refuseCommit(false);
            data->dbEstimate.commit();
        }
        QVERIFY(failed);
        if (failure == "part")
            QVERIFY2(message.contains("GONE1"), qPrintable(message));
        if (failure == "commit")
            QVERIFY2(message.contains("refuses this commit"), qPrintable(message));
        // Neither pending updates nor an open edit may be left on the item query after the
        // failure.
        QVERIFY(!data->qryItem.updatesPending());
        QVERIFY(!data->qryItem.editing());
        QCOMPARE(state(), before);
        data->OpenItems();
        QCOMPARE(data->qryItem.recordCount(), 3);
    }

    // A line another user changed or deleted since it was read is refused: the totals keep what is
    // stored, the list is read again and the reason shown.
    void staleLineIsRefused_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("deleting");
        QTest::newRow("changed, edit") << "change" << false;
        QTest::newRow("changed, delete") << "change" << true;
        QTest::newRow("deleted, edit") << "delete" << false;
        QTest::newRow("deleted, delete") << "delete" << true;
    }
    void staleLineIsRefused()
    {
        QFETCH(QString, other);
        QFETCH(bool, deleting);
        newEstimate(true);
        addPart(false);
        addPart(false);
        // Both this window and the colleague work on the second line, the one at INDEXID `index`.
        data->qryItem.setRecNo(1);
        const qint64 index = data->qryItem.field("INDEXID").asInteger();
        // The other user writes by the same rule, through a module of their own.
        {
            TDataModuleEstimate otherUser(bench.params());
            otherUser.EstimateNo = estimate;
            otherUser.OpenHeader();
            otherUser.RefreshTotals();
            otherUser.OpenItems();
            otherUser.qryItem.setRecNo(1);
            // The colleague's write completes before this window writes, so the window's copy of
            // that line is out of date.
            ItemWrite::run(otherUser, [&] {
                if (other == "delete") {
                    ItemWrite::remove(otherUser);
                } else {
                    otherUser.qryItem.edit();
                    otherUser.qryItem.field("QTY").setAsMoney(m("9"));
                    ItemWrite::post(otherUser);
                }
            });
        }
        const QStringList before = state();
        Dialogs::clearScript();
        // runShown returns whether the write was made and reports a refusal as a dialog, which the
        // test reads from shownTexts; nothing is caught here.
        const bool written = ItemWrite::runShown(*data, [&] {
            if (deleting) {
                ItemWrite::remove(*data);
            } else {
                data->qryItem.edit();
                data->qryItem.field("QTY").setAsMoney(m("4"));
                ItemWrite::post(*data);
            }
        });
        QVERIFY(!written);
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().contains("another user"), qPrintable(Dialogs::shownTexts().first()));
        // After the refusal, rows and totals stay exactly as the colleague left them.
        QCOMPARE(state(), before);
        checkTotals("refused");
        // The list shows what is stored now.
        QCOMPARE(data->qryItem.recordCount(), other == "delete" ? 1 : 2);
        if (other == "change") {
            // The reread list keeps the cursor on the same INDEXID and shows the colleague's
            // quantity of 9.
            QCOMPARE(data->qryItem.field("INDEXID").asInteger(), index);
            QCOMPARE(data->qryItem.field("QTY").asMoney(), m("9"));
        }
    }

    // A new line is counted at its section's quantity and time adjustments as stored when it is
    // written, not as the window read them before another user changed them.
    void newLineTakesStoredSection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("add item") << "add";
        QTest::newRow("add item at cursor") << "add at cursor";
        QTest::newRow("assembly") << "assembly";
    }
    void newLineTakesStoredSection()
    {
        QFETCH(QString, path);
        newEstimate(true);
        addPart(false);
        // Read by this window: section 1 of quantity 2 with a fit adjustment of 10 %.
        QCOMPARE(data->qrySection.field("SECTIONQTY").asInteger(), qint64(2));
        {
            Connection c(bench.params());   // the colleague's section dialogs
            c.connect();
            c.startTransaction();
            // The colleague's procedures and update are committed before this window writes; the
            // test then expects section 1's stored quantity to be 5, its fit adjustment 20 and its
            // maintenance adjustment 50.
            Query edit(c, "EXECUTE PROCEDURE SPSECTION_EDIT(:E, 1, 'Floor', 5, 2, 0, 0)");
            edit.param("E").setAsString(estimate);
            edit.execute();
            Query fit(c, "EXECUTE PROCEDURE SET_SECTION_FITTIME(:E, 1, 0, 20, 0, 'P')");
            fit.param("E").setAsString(estimate);
            fit.execute();
            Query adj(c, "UPDATE SECTIONMARKUP SET MAINTADJ = 50 WHERE ESTIMATE = :E AND SECTIONNO = 1");
            adj.param("E").setAsString(estimate);
            adj.execute();
            c.commit();
        }
        QCOMPARE(data->qrySection.field("SECTIONQTY").asInteger(), qint64(2));   // still as read
        steps().value(path)();
        checkTotals(path);
        // Every listed line, including the one added before the change, is expected at the stored
        // quantity 5 and a FIT from its ORGFIT at 20, not at the window's stale 2 and 10.
        for (data->qryItem.first(); !data->qryItem.eof(); data->qryItem.next()) {
            Query& i = data->qryItem;
            QCOMPARE(i.field("SECTIONQTY").asInteger(), qint64(5));
            QCOMPARE(i.field("FIT").asMoney(), TDataModuleEstimate::adjustedTime(i.field("ORGFIT").asMoney(), m("20")));
        }
        if (path == "assembly") {
            QVERIFY(data->qryItem.locate("UN", {"IW2"}));
            QCOMPARE(data->qryItem.field("MAINTTIME").asMoney(), m("0.075"));   // 0.05 + 50 %
        }
    }

    // A save writes what this user changed: a column another user changed and this one did not
    // keeps the other's value; a column both changed refuses the later save, which changes nothing
    // and re-reads the list.
    void editKeepsColleaguesChange_data()
    {
        QTest::addColumn<QStringList>("theirs");   // column=value the colleague saves first
        QTest::addColumn<QStringList>("mine");     // column=value this window saves, read before
        QTest::addColumn<bool>("refused");
        // The rows with false touch different columns and must merge; the four with true expect a
        // refusal, and in the first of them the columns differ, so a colleague's quantity change
        // refuses a later save of the description.
        QTest::newRow("description and group name, then quantity")
            << QStringList{"DESCRIPTION=Changed", "BILLNAME=Group B"} << QStringList{"QTY=4"} << false;
        QTest::newRow("supplier, then discount and cost")
            << QStringList{"SUPPLIER=77"} << QStringList{"DISC=20", "ACTUALCOST=8.4"} << false;
        QTest::newRow("fixing code and carton cost, then original time")
            << QStringList{"FIX=9", "COSTCARTON=1.5"} << QStringList{"ORGFIT=0.7"} << false;
        QTest::newRow("quantity, then description") << QStringList{"QTY=9"} << QStringList{"DESCRIPTION=Mine"}
                                                   << true;
        QTest::newRow("both the description") << QStringList{"DESCRIPTION=Theirs"}
                                              << QStringList{"DESCRIPTION=Mine"} << true;
        QTest::newRow("both the group id") << QStringList{"GROUPID=41"} << QStringList{"GROUPID=42"} << true;
        QTest::newRow("both the supplier") << QStringList{"SUPPLIER=5"} << QStringList{"SUPPLIER=6"} << true;
    }
    void editKeepsColleaguesChange()
    {
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, mine);
        QFETCH(bool, refused);
        newEstimate(true);
        addPart(false);
        addPart(false);
        data->qryItem.setRecNo(1);
        const qint64 index = data->qryItem.field("INDEXID").asInteger();
        // Sets each "column=value" by the field's type: Money is parsed, Integer goes through
        // toLongLong, and any other type is set as text.
        const auto assign = [](Query& q, const QStringList& values) {
            for (const QString& v : values) {
                const QString column = v.section('=', 0, 0);
                const QString value = v.section('=', 1);
                Field& f = q.field(column);
                if (f.type() == FieldType::Money)
                    f.setAsMoney(Money::parse(value));
                else if (f.type() == FieldType::Integer)
                    f.setAsInteger(value.toLongLong());
                else
                    f.setAsString(value);
            }
        };
        {
            // The colleague's module exists only in this block and saves the second line before
            // this window does.
            auto other = colleague();
            other->qryItem.setRecNo(1);
            ItemWrite::run(*other, [&] {
                other->qryItem.edit();
                assign(other->qryItem, theirs);
                ItemWrite::post(*other);
            });
        }
        const QStringList before = state();
        QMap<QString, QString> storedBefore;
        // Stored text of every column either side touches, read after the colleague's save and
        // before this one.
        for (const QString& v : theirs + mine)
            storedBefore[v.section('=', 0, 0)] = stored(index, v.section('=', 0, 0));
        Dialogs::clearScript();
        const bool written = ItemWrite::runShown(*data, [&] {
            data->qryItem.edit();
            assign(data->qryItem, mine);
            ItemWrite::post(*data);
        });
        QCOMPARE(written, !refused);
        checkTotals("save");
        if (refused) {
            QCOMPARE(Dialogs::shownTexts().size(), 1);
            QVERIFY2(Dialogs::shownTexts().first().contains("another user"), qPrintable(Dialogs::shownTexts().first()));
            QCOMPARE(state(), before);
            // On refusal every touched column keeps the text it had after the colleague's save.
            for (auto it = storedBefore.begin(); it != storedBefore.end(); ++it)
                QCOMPARE(stored(index, it.key()), it.value());
            // The list was read again: it shows the colleague's values.
            QCOMPARE(data->qryItem.field("INDEXID").asInteger(), index);
            for (const QString& v : theirs)
                QCOMPARE(data->qryItem.field(v.section('=', 0, 0)).asString(), storedBefore[v.section('=', 0, 0)]);
            return;
        }
        for (const QString& v : theirs)   // the colleague's change stays
            QCOMPARE(stored(index, v.section('=', 0, 0)), storedBefore[v.section('=', 0, 0)]);
        for (const QString& v : mine) {
            const QString column = v.section('=', 0, 0);
            // Money columns are compared as values because the stored text can carry more decimals
            // than the given text, as with 4 against 4.0000.
            if (data->qryItem.field(column).type() == FieldType::Money)
                QCOMPARE(Money::parse(stored(index, column)), Money::parse(v.section('=', 1)));
            else
                QCOMPARE(stored(index, column), v.section('=', 1));
        }
    }

    // A write that meets a colleague's write in progress waits for it and then goes on: it is not
    // refused with the engine's conflict text, and the totals hold both.
    void writeWaitsForColleague_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("edit") << "edit";
        QTest::newRow("insert") << "insert";
        QTest::newRow("delete") << "delete";
        QTest::newRow("recalculation") << "recalc";
    }
    void writeWaitsForColleague()
    {
        QFETCH(QString, write);
        newEstimate(true);
        addPart(false);
        toSection(2);
        addPart(false);
        addPart(false);
        data->qryItem.first();
        // The colleague's line in section 1: written, not yet committed.
        Connection holder(bench.params());
        holder.connect();
        Pricing::Item line = Pricing::line(1, 2, "3", "10", "8.5", "0.5", "0", "0", 1, 1);
        // The holder's connection inserts the line and keeps its transaction open until
        // holder.commit(), so the module's write has to meet it.
        Pricing::Estimate(holder, estimate).insertItem(line);
        // Attachment of the module's connection, which waitUntilBusy watches to see when the write
        // has started waiting.
        const qint64 attachment = Pricing::attachmentOf(data->dbEstimate);
        Dialogs::clearScript();
        // The write runs on another thread because it blocks until the holder commits, and the
        // main thread must stay free to commit; exceptions come back as text so the main thread
        // can report them.
        auto done = std::async(std::launch::async, [&]() -> QString {
            try {
                if (write == "recalc") {
                    data->ReCalcEstimateAndRefresh();
                    return {};
                }
                ItemWrite::run(*data, [&] {
                    if (write == "insert") {
                        ItemWrite::startNewLine(*data, false);
                        data->qryItem.field("QTY").setAsMoney(m("2"));
                        data->qryItem.field("ACTUALCOST").setAsMoney(m("4.25"));
                        data->qryItem.field("ITEM_TYPE").setAsString("N");
                        ItemWrite::post(*data);
                    } else if (write == "delete") {
                        ItemWrite::remove(*data);
                    } else {
                        data->qryItem.edit();
                        data->qryItem.field("QTY").setAsMoney(m("6.5"));
                        ItemWrite::post(*data);
                    }
                });
                return {};
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        });
        // The holder commits only once the write is seen waiting, so the test covers a real wait
        // and not a write that finished first.
        Pricing::waitUntilBusy(bench.connection(), attachment);
        holder.commit();
        const QString failure = done.get();
        // Passing means neither an exception nor a dialog: the write went through after waiting.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        checkTotals(write);
    }

    // A write that meets a conflict all the same (here: a colleague holding the estimate longer than
    // the lock timeout) is made again whole; one that still cannot be made is reported in words and
    // leaves everything as it was.
    void conflictIsRetriedThenReportedInWords_data()
    {
        QTest::addColumn<bool>("holderEnds");
        QTest::newRow("the colleague ends during the second attempt") << true;
        QTest::newRow("the colleague outlasts every attempt") << false;
    }
    void conflictIsRetriedThenReportedInWords()
    {
        QFETCH(bool, holderEnds);
        newEstimate(true);
        addPart(false);
        addPart(false);
        data->qryItem.setRecNo(1);
        const QStringList before = state();
        data->dbEstimate.commit();
        // With a one-second lock timeout, each attempt of the write gives up after about a second
        // of waiting on the holder.
        data->dbEstimate.setLockTimeoutSeconds(1);
        Connection holder(bench.params());
        holder.connect();
        Pricing::Item line = Pricing::line(2, 3, "3", "10", "8.5", "0.5", "0", "0", 1, 1);
        Pricing::Estimate(holder, estimate).insertItem(line);   // holds the estimate
        const qint64 attachment = Pricing::attachmentOf(data->dbEstimate);
        Dialogs::clearScript();
        auto done = std::async(std::launch::async, [&] {
            return ItemWrite::runShown(*data, [&] {
                data->qryItem.edit();
                data->qryItem.field("QTY").setAsMoney(m("6.5"));
                ItemWrite::post(*data);
            });
        });
        Pricing::waitUntilBusy(bench.connection(), attachment);   // first attempt waiting since 0.3 s
        if (holderEnds)
            QThread::msleep(1000);   // the first attempt has timed out, the second waits
        else
            done.wait();
        holder.commit();
        const bool written = done.get();
        // The timeout is set back before any check, because a failing QCOMPARE would return from
        // the test first.
        data->dbEstimate.setLockTimeoutSeconds(10);
        QCOMPARE(written, holderEnds);
        checkTotals("after the colleague");
        if (holderEnds) {
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
            return;
        }
        // A single dialog is expected, in words and not as the engine's conflict text.
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY2(Dialogs::shownTexts().first().startsWith("Another user was changing this estimate"),
                 qPrintable(Dialogs::shownTexts().first()));
        // Nothing of the refused write: the colleague's line is all that changed.
        Pricing::Estimate(holder, estimate).deleteItem(line);
        holder.commit();
        QCOMPARE(state(), before);
    }

    // Two estimators writing lines of their own at full speed: no write is refused and the totals
    // equal the recalculation.
    void twoWritersAtFullSpeed()
    {
        newEstimate(true);
        addPart(false);
        toSection(2);
        addPart(false);
        // The colleague stays on section 1 while `data` is on section 2, so each writer adds and
        // edits lines of its own section.
        auto other = colleague();   // on section 1
        constexpr int Writes = 24;
        // Even n adds a new line; odd n raises the module's first line by 0.5. A refused write is
        // counted, and the list is read again so the next write starts from stored data.
        const auto writer = [&](TDataModuleEstimate& module) {
            int refused = 0;
            for (int n = 0; n < Writes; ++n) {
                try {
                    ItemWrite::run(module, [&] {
                        if (n % 2 == 0) {
                            ItemWrite::startNewLine(module, false);
                            module.qryItem.field("QTY").setAsMoney(Money(n + 1));
                            module.qryItem.field("ACTUALCOST").setAsMoney(m("3.3333"));
                            module.qryItem.field("ACTUALTRADE").setAsMoney(m("4"));
                            module.qryItem.field("FIT").setAsMoney(m("0.25"));
                            module.qryItem.field("ITEM_TYPE").setAsString("N");
                        } else {
                            module.qryItem.first();
                            module.qryItem.edit();
                            module.qryItem.field("QTY").setAsMoney(module.qryItem.field("QTY").asMoney() + m("0.5"));
                        }
                        ItemWrite::post(module);
                    });
                } catch (const std::exception&) {
                    ++refused;
                    module.OpenItems();
                }
            }
            return refused;
        };
        // Both writers run at once on separate threads, each through its own module and
        // connection.
        auto mineDone = std::async(std::launch::async, [&] { return writer(*data); });
        auto theirsDone = std::async(std::launch::async, [&] { return writer(*other); });
        QCOMPARE(mineDone.get() + theirsDone.get(), 0);
        checkTotals("two writers");
    }

    // A line whose values overflow a total is refused with the pricing model's message in words;
    // nothing is written.
    void overflowingLineIsRefusedInWords()
    {
        newEstimate(true);
        addPart(false);
        const QStringList before = state();
        Dialogs::clearScript();
        const bool written = ItemWrite::runShown(*data, [&] {
            ItemWrite::startNewLine(*data, false);
            data->qryItem.field("QTY").setAsMoney(m("1"));
            // A cost and trade of 900000000000000 on a quantity of 1 are expected to overflow a
            // total of section 1.
            data->qryItem.field("ACTUALCOST").setAsMoney(m("900000000000000"));
            data->qryItem.field("ACTUALTRADE").setAsMoney(m("900000000000000"));
            data->qryItem.field("ITEM_TYPE").setAsString("N");
            ItemWrite::post(*data);
        });
        QVERIFY(!written);
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        const QString message = Dialogs::shownTexts().first();
        // The message must be in words and name section 1, and it must contain neither the word
        // overflow nor a "line:" fragment.
        QVERIFY2(message.startsWith("The line's amounts are too large for the totals of section 1"), qPrintable(message));
        QVERIFY2(!message.contains("overflow", Qt::CaseInsensitive) && !message.contains("line:"), qPrintable(message));
        QCOMPARE(state(), before);
        checkTotals("refused");
    }
};

// QTEST_MAIN generates main(), which runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestItemWrite)
#include "test_item_write.moc"
