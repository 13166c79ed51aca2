#include "PricingFixture.h"
#include "TotalsCheck.h"
#include "TestSupport.h"

#include "data/Query.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "platform/Dialogs.h"
#include "platform/FirebirdEnvironment.h"

#include <QTest>
#include <functional>
#include <memory>

using TotalsCheck::exec;
using TotalsCheck::m;


// The item write rule on a real database: after every write path the running totals stored for the
// estimate equal what a full recalculation computes, and a write that fails part-way leaves rows,
// their order and the totals exactly as they were.
class TestItemWrite : public QObject {
    Q_OBJECT
    Pricing::Workbench bench{QStringLiteral("IW")};
    std::unique_ptr<TDataModuleEstimate> data;
    QString estimate;
    const QString user = QStringLiteral("KELMDBA");

    Pricing::Estimate est() { return Pricing::Estimate(bench.connection(), estimate); }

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
        exec(bench.connection(), QStringLiteral("UPDATE SECTIONMARKUP SET FITADJ = 10, COMADJ = 0, MAINTADJ = -5 "
                                                "WHERE ESTIMATE = '%1' AND SECTIONNO = 1").arg(estimate));
        exec(bench.connection(),
             QStringLiteral("UPDATE HEADER SET NETTRADE = '%2' WHERE ESTIMATE = '%1'").arg(estimate, net ? "N" : "T"));
        e.recalc();
        bench.connection().commit();
        data->EstimateNo = estimate;
        data->OpenHeader();
        data->RefreshTotals();
        data->OpenItems();
    }

    // Every stored total equals the recalculation's.
    void checkTotals(const QString& step)
    {
        const QStringList diff = TotalsCheck::driftFromRecalculation(bench.connection(), estimate);
        if (!diff.isEmpty())
            QFAIL(qPrintable(step + ": " + diff.join('\n')));
    }

    // Rows, their positions and keys, and every total.
    QStringList state()
    {
        Query q(bench.connection(), "SELECT SECTIONNO, INDEXID, ID_NO, QTY, GROUPID FROM ITEM WHERE ESTIMATE = :E "
                                    "ORDER BY SECTIONNO, INDEXID");
        q.param("E").setAsString(estimate);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << QStringList{q.field("SECTIONNO").asString(), q.field("INDEXID").asString(),
                                q.field("ID_NO").asString(), q.field("QTY").asString(), q.field("GROUPID").asString()}
                        .join('/');
        const Pricing::Snapshot totals = est().snapshot();
        for (auto it = totals.begin(); it != totals.end(); ++it)
            rows << it.key() + '=' + it.value();
        bench.connection().rollback();
        return rows;
    }

    void openPart(const QString& un)
    {
        data->qryPart.close();
        data->qryPart.setSql(QString::fromLatin1(TDataModuleEstimate::PartSql) + " Where UN = :UN");
        data->qryPart.param("UN").setAsString(un);
        data->qryPart.open();
    }

    // A part added as the add-item dialog adds it.
    void addPart(bool atCursor)
    {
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

    bool toLine(bool text)
    {
        for (data->qryItem.first(); !data->qryItem.eof(); data->qryItem.next())
            if ((data->qryItem.field("ITEM_TYPE").asString() == "T") == text)
                return true;
        return false;
    }

    void editLine(bool text)
    {
        QVERIFY(toLine(text));
        ItemWrite::run(*data, [&] {
            Query& i = data->qryItem;
            i.edit();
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
        ItemWrite::run(*data, [&] { ItemWrite::remove(*data); });
        data->OpenItems();
    }

    QList<ItemWrite::AssemblyLine> assemblyLines(const QString& third = QStringLiteral("IW3"))
    {
        return {{"IW1", m("2"), m("0.5"), m("0.1"), m("0.2")},
                {"IW1", m("0"), m("1"), m("1"), m("1")},
                {"IW2", m("1.5"), m("0.3333"), m("0"), m("0.05")},
                {third, m("0.5"), m("0.25"), m("0.02"), m("0")}};
    }

    void assembly(bool atCursor)
    {
        if (atCursor)
            data->qryItem.first();
        ItemWrite::run(*data, [&] {
            ItemWrite::insertAssembly(*data, "Board", m("3"), true, assemblyLines(), atCursor);
        });
        data->OpenItems();
    }

    void copyAll()
    {
        QList<int> rows;
        for (int r = data->qryItem.recordCount() - 1; r >= 0; --r)
            rows << r;
        ItemWrite::copyToClipboard(*data, user, rows);
    }

    void paste(bool atCursor)
    {
        if (atCursor)
            data->qryItem.setRecNo(data->qryItem.recordCount() > 1 ? 1 : 0);
        ItemWrite::pasteFromClipboard(*data, user, false, atCursor);
        data->OpenItems();
    }

    void toSection(int sectionNo)
    {
        QVERIFY(data->qrySection.locate("SECTIONNO", {sectionNo}));
        data->OpenItems();
    }

    QMap<QString, std::function<void()>> steps()
    {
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

private slots:
    void initTestCase()
    {
        setupFirebirdEnvironment();
        TestSupport::scriptDialogs();
        Connection& c = bench.connection();
        exec(c, "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, MANDESC, DESCRIPTION, NET1, NET2, PDISC, PREFSUP, "
                "TOM, MATTYPE, LABTYPE, FIX) VALUES ('IW1', 7, 'C1', 'ACME', 'Cable', 3.3333, 10.5, 12.5, 0, 'E', 2, 3, "
                "'N')");
        exec(c, "INSERT INTO PART (UN, DESCRIPTION, NET1, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES ('IW2', "
                "'Trunking', 0, 7.25, 0, 'M', 1, 2)");
        exec(c, "INSERT INTO PART (UN, DESCRIPTION, NET1, NET2, PDISC, TOM, MATTYPE, LABTYPE) VALUES ('IW3', 'Box', "
                "1.2345, 0, 33.3333, NULL, 3, 1)");
        c.commit();
        exec(c, "CREATE EXCEPTION TEST_COMMIT_REFUSED 'The test refuses this commit.'");
        c.commit();
        exec(c, "CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                "IF (RDB$GET_CONTEXT('USER_SESSION', 'REFUSE_COMMIT') = '1') THEN EXCEPTION TEST_COMMIT_REFUSED; END");
        c.commit();
        data = std::make_unique<TDataModuleEstimate>(bench.params());
        QVERIFY(data->connected());
    }
    void cleanup() { bench.rollbackPending(); }
    void cleanupTestCase() { data.reset(); }

    // Every figure equals the recalculation after every step of every sequence.
    void totalsEqualRecalculation_data()
    {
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
            all.value(step)();
            if (QTest::currentTestFailed())
                return;
            checkTotals(step);
        }
    }

    // The assembly's lines: quantities per assembly, rounding, the skipped line, the group and the
    // section's time adjustment; at the cursor the new lines take the cursor's place in order.
    void assemblyLinesAndPositions()
    {
        newEstimate(true);
        addPart(false);
        addPart(false);
        data->qryItem.setRecNo(1);
        const int cursor = static_cast<int>(data->qryItem.field("INDEXID").asInteger());
        ItemWrite::run(*data, [&] {
            ItemWrite::insertAssembly(*data, "Board", m("3"), true, assemblyLines(), true);
        });
        data->OpenItems();
        struct Expected {
            const char* un;
            const char* qty;
            const char* fit;
            const char* orgFit;
            const char* tom;
        };
        const QList<Expected> expected = {{"IW1", "3.5", "0.2764", "0.2513", ""},
                                          {"IW1", "6", "0.55", "0.5", "E"},
                                          {"IW2", "4.5", "0.3666", "0.3333", "M"},
                                          {"IW3", "2", "0.275", "0.25", "E"},
                                          {"IW1", "3.5", "0.2764", "0.2513", ""}};
        QCOMPARE(data->qryItem.recordCount(), expected.size());
        QSet<qint64> groups;
        for (int r = 0; r < expected.size(); ++r) {
            data->qryItem.setRecNo(r);
            Query& i = data->qryItem;
            QCOMPARE(i.field("UN").asString(), QString(expected[r].un));
            QCOMPARE(i.field("QTY").asMoney(), m(expected[r].qty));
            QCOMPARE(i.field("FIT").asMoney(), m(expected[r].fit));
            QCOMPARE(i.field("ORGFIT").asMoney(), m(expected[r].orgFit));
            QCOMPARE(i.field("TOM").asString(), QString(expected[r].tom));
            if (r >= 1 && r <= 3) {
                QCOMPARE(i.field("INDEXID").asInteger(), qint64(cursor + r - 1));
                QCOMPARE(i.field("BILLQTY").asMoney(), m("3"));
                QCOMPARE(i.field("BILLNAME").asString(), QString("Board"));
                groups << i.field("GROUPID").asInteger();
            }
        }
        QCOMPARE(groups.size(), 1);
        QVERIFY(*groups.begin() > 0);
        checkTotals("assembly");
    }

    // A copy stores the quantity per group unit, and the line's own quantity without a group quantity.
    void copyQuantities_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("billQty");
        QTest::addColumn<QString>("stored");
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
        QCOMPARE(ItemWrite::clipboardQty(Money::parse(qty), Money::parse(billQty)), Money::parse(stored));
    }

    // Copy keeps the grid's selection order and replaces the clipboard in one go.
    void copyOrderAndReplace()
    {
        newEstimate(true);
        addPart(false);
        addText();
        addPart(false);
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
        data->qryItem.setRecNo(1);
        const QStringList before = state();
        const auto refuseCommit = [&](bool on) {
            Query set(data->dbEstimate, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'REFUSE_COMMIT', '%1') "
                                                       "FROM RDB$DATABASE").arg(on ? 1 : 0));
            set.open();
        };
        if (failure == "commit")
            refuseCommit(true);
        bool failed = false;
        QString message;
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
        if (failure == "commit") {
            refuseCommit(false);
            data->dbEstimate.commit();
        }
        QVERIFY(failed);
        if (failure == "part")
            QVERIFY2(message.contains("GONE1"), qPrintable(message));
        if (failure == "commit")
            QVERIFY2(message.contains("refuses this commit"), qPrintable(message));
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
        QCOMPARE(state(), before);
        checkTotals("refused");
        // The list shows what is stored now.
        QCOMPARE(data->qryItem.recordCount(), other == "delete" ? 1 : 2);
        if (other == "change") {
            QCOMPARE(data->qryItem.field("INDEXID").asInteger(), index);
            QCOMPARE(data->qryItem.field("QTY").asMoney(), m("9"));
        }
    }
};

QTEST_MAIN(TestItemWrite)
#include "test_item_write.moc"
