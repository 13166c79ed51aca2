// An item priced from a part in the database (a replacement at the estimate's discount level, then
// an agreed price) comes out exactly as the estimate data module prices it in the program, on the
// edge cases of the item pricing: carton or split price only, no price, trade pricing, rounding of
// a discount and of an agreed price, an agreed price above the trade price or without one.
#include "PricingFixture.h"
#include "TestSupport.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "editor/TDataModuleEstimate.h"
#include "platform/FirebirdEnvironment.h"

#include <QTest>
#include <memory>

namespace {

// The order of columns that each side's values are read in and that every expected row lists. A
// column added here needs a value at the same position in every row of the table.
const QStringList PricedColumns = {"TRADECARTON", "TRADESPLITPK", "ACTUALTRADE", "CARTONSPLIT", "DISC",
                                   "COSTCARTON",  "COSTSPLITPK",  "ACTUALCOST",  "SUPPLIER"};

// Parses the text to Money, so parameters are bound from the parsed amount rather than from the
// string.
QVariant money(const QString& text) { return QVariant::fromValue(Money::parse(text)); }

}

// All rows share one workbench with the prefix IP and one estimate data module. Each row makes its
// own part and estimate, and nothing is rolled back between rows.
class TestRepricingItemPricing : public QObject {
    Q_OBJECT
    Pricing::Workbench bench{QStringLiteral("IP")};
    // Built in initTestCase from the workbench's parameters and released in cleanupTestCase.
    std::unique_ptr<TDataModuleEstimate> data;
    // Counts the rows run so far, so each row inserts a fresh part key (EP1, EP2, …). The rows are
    // committed, so a reused key would collide with an earlier row's part.
    int parts = 0;

private slots:
    void initTestCase()
    {
        // The Firebird environment and the dialog scripting are set up before the data module is
        // constructed. A data module that fails to connect stops the whole case here.
        setupFirebirdEnvironment(TestSupport::binDir());
        TestSupport::scriptDialogs();
        data = std::make_unique<TDataModuleEstimate>(bench.params());
        QVERIFY(data->connected());
    }

    // Drops the data module at the end of the case, while the workbench it was built from still
    // exists.
    void cleanupTestCase() { data.reset(); }

    void databaseAndProgramPriceAlike_data()
    {
        // NETTRADE of the estimate header: N prices at the level's discount, and T prices at trade
        // with no discount.
        QTest::addColumn<QString>("pricing");
        // NET1 becomes the split-pack trade price and NET2 the carton price. When one of them is
        // 0, the other fills all three trade columns with pack letter C or S; for example, NET1 3
        // and NET2 0 give 3/3/3 with S.
        QTest::addColumn<QString>("net1");
        QTest::addColumn<QString>("net2");
        QTest::addColumn<int>("level");         // 0: the preferred supplier 7, 3: supplier 103
        QTest::addColumn<QString>("discount");  // of that level
        QTest::addColumn<QString>("agreed");    // empty: none
        QTest::addColumn<QStringList>("expected");   // PricedColumns
        // The level-0 discount of 20 on 12.5 gives costs of 12.5 × 0.8 = 10.
        QTest::newRow("carton price only, net 20%")
            << "N" << "0" << "12.5" << 0 << "20" << ""
            << QStringList{"12.5000", "12.5000", "12.5000", "C", "20.0000", "10.0000", "10.0000", "10.0000", "7"};
        QTest::newRow("split price only")
            << "N" << "3" << "0" << 3 << "0" << ""
            << QStringList{"3.0000", "3.0000", "3.0000", "S", "0.0000", "3.0000", "3.0000", "3.0000", "103"};
        QTest::newRow("no prices")
            << "N" << "0" << "0" << 3 << "5" << ""
            << QStringList{"0.0000", "0.0000", "0.0000", "C", "5.0000", "0.0000", "0.0000", "0.0000", "103"};
        QTest::newRow("trade pricing ignores the discount")
            << "T" << "2" << "20" << 0 << "35" << ""
            << QStringList{"20.0000", "2.0000", "20.0000", "C", "0.0000", "20.0000", "2.0000", "20.0000", "7"};
        // 19.0001 × 0.65 = 12.350065 is stored as 12.3501, and 2.0003 × 0.65 = 1.300195 as 1.3002.
        // Each cost is one rounding of the exact product.
        QTest::newRow("a discount rounds once")
            << "N" << "2.0003" << "19.0001" << 3 << "35" << ""
            << QStringList{"19.0001", "2.0003", "19.0001", "C", "35.0000", "12.3501", "1.3002", "12.3501", "103"};
        // 0.0003 × 0.5 = 0.00015 goes to the even 0.0002, and 0.0001 × 0.5 = 0.00005 goes to the
        // even 0.0000.
        QTest::newRow("half to even")
            << "N" << "0.0001" << "0.0003" << 0 << "50" << ""
            << QStringList{"0.0003", "0.0001", "0.0003", "C", "50.0000", "0.0002", "0.0000", "0.0002", "7"};
        // With an agreed price, DISC is taken from the agreed price against the trade price: (10 −
        // 7.5) / 10 = 25 %, even though the level's discount is 0.
        QTest::newRow("agreed below trade")
            << "N" << "0" << "10" << 0 << "0" << "7.5"
            << QStringList{"10.0000", "10.0000", "10.0000", "C", "25.0000", "10.0000", "10.0000", "7.5000", "7"};
        QTest::newRow("agreed above trade")
            << "N" << "0" << "10" << 0 << "0" << "12"
            << QStringList{"10.0000", "10.0000", "10.0000", "C", "-20.0000", "10.0000", "10.0000", "12.0000", "7"};
        // With no trade price, ACTUALTRADE takes the agreed 4.25 and DISC stays 0.
        QTest::newRow("agreed without trade")
            << "N" << "0" << "0" << 0 << "0" << "4.25"
            << QStringList{"0.0000", "0.0000", "4.2500", "C", "0.0000", "0.0000", "0.0000", "4.2500", "7"};
        // (3 − 1) / 3 = 66.666… % is stored rounded to 66.6667.
        QTest::newRow("agreed discount rounds once")
            << "N" << "0" << "3" << 0 << "0" << "1"
            << QStringList{"3.0000", "3.0000", "3.0000", "C", "66.6667", "3.0000", "3.0000", "1.0000", "7"};
        // The pack costs keep the level's 20 % (10 → 8), while ACTUALCOST is the agreed 7.5. DISC
        // is measured against the trade price of 10, not against the cost of 8.
        QTest::newRow("agreed after a level's discount: pack costs keep the discount")
            << "N" << "0" << "10" << 3 << "20" << "7.5"
            << QStringList{"10.0000", "10.0000", "10.0000", "C", "25.0000", "8.0000", "8.0000", "7.5000", "103"};
    }

    void databaseAndProgramPriceAlike()
    {
        QFETCH(QString, pricing);
        QFETCH(QString, net1);
        QFETCH(QString, net2);
        QFETCH(int, level);
        QFETCH(QString, discount);
        QFETCH(QString, agreed);
        QFETCH(QStringList, expected);
        Connection& db = bench.connection();
        // A key unique to this row and this run, built from the row counter.
        const QString un = QStringLiteral("EP%1").arg(++parts);
        {
            // The level that the row does not use gets the discount 1 or 2 rather than the row's,
            // so reading the wrong level shows up in DISC.
            Query part(db, "INSERT INTO PART (UN, NET1, NET2, AGREED_PRICE, PREFSUP, PDISC, SUP3, DISC3) "
                           "VALUES (:UN, :NET1, :NET2, :AGREED, 7, :PDISC, 103, :DISC3)");
            part.param("UN").setAsString(un);
            part.param("NET1").setValue(money(net1));
            part.param("NET2").setValue(money(net2));
            part.param("AGREED").setValue(agreed.isEmpty() ? QVariant() : money(agreed));
            part.param("PDISC").setValue(money(level == 0 ? discount : "1"));
            part.param("DISC3").setValue(money(level == 3 ? discount : "2"));
            part.execute();
        }
        // A new estimate with a single section, whose header is then set to the row's pricing mode
        // and level.
        Pricing::Estimate estimate(db, bench.nextNumber());
        estimate.create({});
        estimate.addSection(1, 1);
        {
            Query header(db, "UPDATE HEADER SET NETTRADE = :N, DISCLEVEL = :L WHERE ESTIMATE = :E");
            header.param("N").setAsString(pricing);
            header.param("L").setAsInteger(level);
            header.param("E").setAsString(estimate.number());
            header.execute();
            // A placeholder item with key OTHER and trade and cost of 1. The replacement must
            // overwrite every priced column of it.
            Query item(db, "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, UN, QTY, ACTUALTRADE, "
                           "ACTUALCOST) VALUES (:E, 1, 0, 1, 'OTHER', 2, 1, 1)");
            item.param("E").setAsString(estimate.number());
            item.execute();
        }

        // In the database: the item becomes an item of the part, then takes the agreed price.
        {
            StoredProc replace(db, "SET_ALTERNATE_ITEM");
            replace.param("ESTIMATE").setAsString(estimate.number());
            // Section 0 covers every section of the estimate, as the procedure tests' all-sections
            // row also uses it.
            replace.param("SECTIONNO").setAsInteger(0);
            replace.param("OLD_UN").setAsString("OTHER");
            replace.param("NEW_UN").setAsString(un);
            replace.execute();
        }
        if (!agreed.isEmpty()) {
            StoredProc special(db, "SET_SPECIAL_ITEM_PRICE");
            special.param("ESTIMATE").setAsString(estimate.number());
            special.param("UN").setAsString(un);
            // The agreed price is set for the supplier that the row's level names.
            special.param("SUPPLIER").setAsInteger(level == 0 ? 7 : 103);
            special.param("PRICE").setValue(money(agreed));
            special.execute();
        }
        QStringList inDatabase;
        {
            Query item(db, "SELECT * FROM ITEM WHERE ESTIMATE = :E");
            item.param("E").setAsString(estimate.number());
            item.open();
            for (const QString& column : PricedColumns)
                inDatabase << item.field(column).asString();
        }
        // Committed before the data module, connected through the workbench's parameters, opens
        // the estimate and the part.
        db.commit();

        // In the program: the add-item dialog's pricing with the level's supplier and discount.
        data->EstimateNo = estimate.number();
        // Opens the header, then the totals, then the part query narrowed to this row's key, then
        // the items. The item pricing below reads the open part row and the header.
        data->OpenHeader();
        data->RefreshTotals();
        data->qryPart.setSql(QString::fromLatin1(TDataModuleEstimate::PartSql) + " Where UN = :UN");
        data->qryPart.param("UN").setAsString(un);
        data->qryPart.open();
        data->OpenItems();
        // A new, unsaved item row that the pricing fills in. Passing whether the row has an agreed
        // price lets the program apply it after the level's discount.
        data->qryItem.insert();
        data->SetItemPriceFromPart(0, level, Money::parse(discount), !agreed.isEmpty());
        QStringList inProgram;
        for (const QString& column : PricedColumns)
            inProgram << data->qryItem.field(column).asString();
        // The program-side row is cancelled, so only the procedures' item stays in the database.
        data->qryItem.cancel();
        data->qryPart.close();

        // Each side is compared with the expected row, not with the other, so a failure names
        // which side differs.
        QCOMPARE(inDatabase, expected);
        QCOMPARE(inProgram, expected);
    }
};

QTEST_MAIN(TestRepricingItemPricing)
#include "test_repricing_item_pricing.moc"
