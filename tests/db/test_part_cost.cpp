// A part's costs have one rule: the database's PART_COST figures what is stored, on every write of
// a part whoever makes it, and the program's partCost figures what it shows of a part it has just
// written. The two are held to the same figures here, halves, signs and large values included.
#include "TestDatabase.h"
#include "TestSql.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "shared/PartCost.h"

#include <QtTest>

using namespace TestSql;

class TestPartCost : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    static QVariant money(const QString& text) { return text.isNull() ? QVariant() : QVariant::fromValue(Money::parse(text)); }

private slots:
    void initTestCase() { m_db = std::make_unique<TestDatabase>(); }

    void databaseAndProgramAgree_data()
    {
        QTest::addColumn<QString>("price");      // null: no price
        QTest::addColumn<QString>("discount");   // null: no discount
        QTest::addColumn<QString>("expected");   // null: no cost
        QTest::newRow("10 % off") << "10" << "10" << "9.0000";
        QTest::newRow("carton after +10 %") << "6.578" << "40" << "3.9468";
        QTest::newRow("edited net price") << "1.25" << "40" << "0.7500";
        QTest::newRow("one rounding, down") << "3.3333" << "12.5" << "2.9166";
        QTest::newRow("half to even, down") << "0.0001" << "50" << "0.0000";
        QTest::newRow("half to even, up") << "0.0003" << "50" << "0.0002";
        QTest::newRow("negative price, half") << "-0.0003" << "50" << "-0.0002";
        QTest::newRow("discount above 100") << "10" << "112.5" << "-1.2500";
        QTest::newRow("negative discount") << "10" << "-5" << "10.5000";
        QTest::newRow("no discount") << "7.77" << QString() << "7.7700";
        QTest::newRow("zero price") << "0" << "40" << "0.0000";
        QTest::newRow("no price") << QString() << "40" << QString();
        QTest::newRow("large price") << "900000000000.0001" << "0.01" << "899910000000.0001";
        QTest::newRow("large price, half") << "123456789012.3455" << "50" << "61728394506.1728";
    }

    void databaseAndProgramAgree()
    {
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, expected);
        Connection db(m_db->params());
        db.connect();
        Query query(db, QStringLiteral("SELECT PART_COST(CAST(:PRICE AS NUMERIC(18,4)), CAST(:DISCOUNT AS NUMERIC(18,4))) "
                                       "FROM RDB$DATABASE"));
        query.param(QStringLiteral("PRICE")).setValue(money(price));
        query.param(QStringLiteral("DISCOUNT")).setValue(money(discount));
        query.open();
        const Field& stored = query.field(0);
        QCOMPARE(stored.isNull(), expected.isNull());
        if (!expected.isNull()) {
            QCOMPARE(stored.asMoney(), Money::parse(expected));
            QCOMPARE(partCost(Money::parse(price), discount.isNull() ? Money() : Money::parse(discount)), Money::parse(expected));
        }
        query.close();
        db.rollback();
        db.disconnect();
    }

    // Whatever writes a part, and whichever of its prices or its discount it changes, the costs
    // follow; an estimator, who may change a part's times only, writes them all the same.
    void everyWriteOfAPartHasItsCosts()
    {
        const auto costs = [&] {
            return readRows(m_db->params(), QStringLiteral("select UN, CARTONCOST, SPLITCARTONCOST from PART where UN like 'C%' order by UN"));
        };
        runSql(m_db->params(), {QStringLiteral("INSERT INTO PART (UN, NET1, NET2, PDISC, CARTONCOST, SPLITCARTONCOST) "
                                               "VALUES ('C1', 12, 10, 40, 99, 99)"),
                                QStringLiteral("INSERT INTO PART (UN, NET2) VALUES ('C2', 10)"),
                                QStringLiteral("GRANT ESTIMATOR TO COSTS_ESTIMATOR")});
        QCOMPARE(costs(), (QStringList{"C1|6.0000|7.2000", "C2|10.0000|0.0000"}));
        runSql(m_db->params(), {QStringLiteral("UPDATE PART SET NET2 = 1.25 WHERE UN = 'C1'")});
        QCOMPARE(costs().value(0), QStringLiteral("C1|0.7500|7.2000"));
        runSql(m_db->params(), {QStringLiteral("UPDATE PART SET PDISC = 50, NET1 = NULL WHERE UN = 'C1'")});
        QCOMPARE(costs().value(0), QStringLiteral("C1|0.6250|"));
        runSql(m_db->params(), {QStringLiteral("UPDATE PART SET CARTONCOST = 1 WHERE UN = 'C1'")});
        QCOMPARE(costs().value(0), QStringLiteral("C1|0.6250|"));

        const ConnectionParams estimator = m_db->params(QStringLiteral("COSTS_ESTIMATOR"), QStringLiteral("ESTIMATOR"));
        runSql(estimator, {QStringLiteral("UPDATE PART SET FIT1 = 2 WHERE UN = 'C2'"),
                           QStringLiteral("INSERT INTO PART (UN, NET2, PDISC) VALUES ('C3', 8, 25)")});
        QCOMPARE(costs(), (QStringList{"C1|0.6250|", "C2|10.0000|0.0000", "C3|6.0000|0.0000"}));
    }
};

QTEST_GUILESS_MAIN(TestPartCost)
#include "test_part_cost.moc"
