// The running totals where the spread of the estimate's dispersed costs turns: a section whose base
// falls to 0 or below, the last section with a base taking the remainder (and handing it on), every
// base gone, a dispersed cost whose section was deleted, and an estimate of 100 sections. After
// every single item write the figures must equal what RECALC_ESTIMATE computes from scratch.
#include "PricingFixture.h"


#include <QRandomGenerator>
#include <QtTest>

using namespace Pricing;

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Labour at 10.00 an hour without mark-up, so a line's labour cost is ten times its hours.
Settings plainSettings()
{
    Settings s;
    s.mcd = dec("2.5");
    s.comRate = Money(10);
    s.labRate[0] = Money(10);
    s.matMarkup[0] = Money(20);
    return s;
}

// One line of the section: `hours` of fitting (10.00 each) and `cost` of material.
Item line(int section, const char* hours, const char* cost)
{
    Item i;
    i.section = section;
    i.qty = Money(1);
    i.trade = dec(cost);
    i.cost = dec(cost);
    i.fit = dec(hours);
    return i;
}

}

class TestPricingRunningSpread : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void sectionBaseFallsToZeroOrBelow_data();
    void sectionBaseFallsToZeroOrBelow();
    void everyBaseGoneSharesEqually();
    void costOfDeletedSectionIsTheEstimates();
    void hundredSections();

private:
    // Three sections of one copy, with the estimate's dispersed costs over all four kinds and over
    // labour, a percentage one over labour, and one of section 2.
    Estimate threeSections();
    // The running totals against RECALC_ESTIMATE, and the spread adding up to the dispersed costs.
    void expectRecalcAgrees(Estimate& estimate, const QString& after);
    // The PRELIM_TOTAL of each section, from 1.
    QList<Money> dispersed(Estimate& estimate);

    std::unique_ptr<Pricing::Workbench> m_bench;
    Connection* m_conn = nullptr;
};

void TestPricingRunningSpread::initTestCase()
{
    m_bench = Pricing::openWorkbench(QStringLiteral("R"));
    m_conn = &m_bench->connection();
}

void TestPricingRunningSpread::cleanup()
{
    m_bench->rollbackPending();
}

Estimate TestPricingRunningSpread::threeSections()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    estimate.create(plainSettings());
    for (int s = 1; s <= 3; ++s)
        estimate.addSection(s, 1);
    estimate.addPrelim(0, "A", Money(), dec("100"));
    estimate.addPrelim(0, "L", Money(), dec("50.0001"));
    estimate.addPrelim(0, "L", dec("7.5"), Money());
    estimate.addPrelim(2, "M", Money(), dec("12.5"));
    estimate.recalc();
    return estimate;
}

void TestPricingRunningSpread::expectRecalcAgrees(Estimate& estimate, const QString& after)
{
    const Snapshot running = estimate.snapshot();
    estimate.recalc();
    const QStringList diffs = differences(estimate.snapshot(), running);
    QVERIFY2(diffs.isEmpty(), qPrintable(after + ":\n" + diffs.join('\n')));
    Money spread;
    for (const Money& m : dispersed(estimate))
        spread += m;
    QVERIFY2(spread == estimate.prelimTotal(), qPrintable(after + ": the shares do not add up"));
}

QList<Money> TestPricingRunningSpread::dispersed(Estimate& estimate)
{
    QList<Money> result;
    for (int s : estimate.sectionNumbers())
        result << estimate.row(s).value("PRELIM_TOTAL");
    return result;
}

void TestPricingRunningSpread::sectionBaseFallsToZeroOrBelow_data()
{
    // The last section's only line is edited to these values: its base (labour and material)
    // becomes 0 or negative, so it gets no share and the remainder passes to section 2.
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("cost");
    QTest::newRow("base 0") << "0" << "0";
    QTest::newRow("base negative") << "-2.5" << "-40";
    QTest::newRow("labour negative, material positive") << "-1" << "3";
}

void TestPricingRunningSpread::sectionBaseFallsToZeroOrBelow()
{
    QFETCH(QString, hours);
    QFETCH(QString, cost);
    Estimate estimate = threeSections();
    Item a = line(1, "3", "30"), b = line(2, "1.3333", "17.7777"), c = line(3, "2", "25");
    for (Item* item : {&a, &b, &c}) {
        estimate.insertItem(*item);
        expectRecalcAgrees(estimate, QStringLiteral("inserting into section %1").arg(item->section));
    }
    QVERIFY(dispersed(estimate).at(2) != Money());

    Item changed = c;
    changed.fit = Money::parse(hours);
    changed.cost = Money::parse(cost);
    changed.trade = changed.cost;
    estimate.updateItem(c, changed);
    expectRecalcAgrees(estimate, "editing the last section's line");
    const QMap<QString, Money> last = estimate.row(3);
    if (last.value("TOTALFITCOST") <= Money() && last.value("TOTALMATCOST") <= Money())
        QCOMPARE(last.value("PRELIM_TOTAL"), Money());

    // Back above 0: the last section takes the remainder again.
    estimate.updateItem(changed, c);
    expectRecalcAgrees(estimate, "restoring the last section's line");
    QVERIFY(estimate.row(3).value("PRELIM_TOTAL") > Money());
    m_conn->commit();
}

void TestPricingRunningSpread::everyBaseGoneSharesEqually()
{
    Estimate estimate = threeSections();
    Item a = line(1, "3", "30"), b = line(3, "1", "10");
    estimate.insertItem(a);
    estimate.insertItem(b);
    expectRecalcAgrees(estimate, "two lines");
    estimate.deleteItem(b);
    expectRecalcAgrees(estimate, "deleting the last section's line");
    estimate.deleteItem(a);
    expectRecalcAgrees(estimate, "deleting the last line");

    // Nothing left to spread over: the fixed costs go in equal shares, the last taking the rest
    // (100 + 50.0001 over three sections, section 2 also keeping its own 12.5 of material).
    const QList<Money> shares = dispersed(estimate);
    QCOMPARE(shares.at(0), dec("50.0000"));
    QCOMPARE(shares.at(1), dec("62.5000"));
    QCOMPARE(shares.at(2), dec("50.0001"));
    m_conn->commit();
}

void TestPricingRunningSpread::costOfDeletedSectionIsTheEstimates()
{
    Estimate estimate = threeSections();
    estimate.addPrelim(7, "A", Money(), dec("33.3333"));   // section 7 was deleted
    estimate.addPrelim(9, "L", dec("10"), Money());
    estimate.recalc();
    expectRecalcAgrees(estimate, "the costs of deleted sections");
    QList<Item> items = {line(1, "2", "15"), line(2, "0.5", "7.25"), line(3, "4", "0")};
    for (Item& item : items) {
        estimate.insertItem(item);
        expectRecalcAgrees(estimate, QStringLiteral("inserting into section %1").arg(item.section));
    }
    Item changed = items[1];
    changed.fit = dec("3.1415");
    estimate.updateItem(items[1], changed);
    expectRecalcAgrees(estimate, "editing section 2's line");
    estimate.deleteItem(items[0]);
    expectRecalcAgrees(estimate, "deleting section 1's line");
    m_conn->commit();
}

void TestPricingRunningSpread::hundredSections()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    estimate.create(plainSettings());
    for (int s = 1; s <= 100; ++s)
        estimate.addSection(s, s % 3 + 1);
    estimate.addPrelim(0, "A", Money(), dec("1500"));
    estimate.addPrelim(0, "C", dec("2.5"), Money());
    estimate.addPrelim(1, "L", dec("7.5"), Money());
    estimate.addPrelim(100, "R", Money(), dec("9.99"));
    estimate.addPsum(0, dec("2500"));
    estimate.recalc();

    QRandomGenerator rng(100);
    QList<Item> items;
    for (int i = 0; i < 45; ++i) {
        const int what = items.size() < 5 ? 0 : int(rng.bounded(3));
        if (what == 0) {
            const int section = int(rng.bounded(1, 101));
            Item item = line(section, "0.75", "10.1234");
            item.sectionQty = section % 3 + 1;
            item.qty = Money::fromRaw(rng.bounded(1, 200000));
            item.com = dec("0.1");
            item.maint = dec("0.05");
            item.matType = int(rng.bounded(1, 4));
            item.labType = int(rng.bounded(1, 5));
            estimate.insertItem(item);
            items << item;
        } else if (what == 1) {
            Item& item = items[rng.bounded(items.size())];
            Item after = item;
            after.qty = Money::fromRaw(rng.bounded(-50000, 200000));
            estimate.updateItem(item, after);
            item = after;
        } else {
            estimate.deleteItem(items.takeAt(rng.bounded(items.size())));
        }
        expectRecalcAgrees(estimate, QStringLiteral("write %1").arg(i + 1));
    }
    m_conn->commit();
}

QTEST_GUILESS_MAIN(TestPricingRunningSpread)
#include "test_pricing_running_spread.moc"
