#include "../data/DbFixture.h"
#include "ReportTestData.h"

#include "data/Query.h"
#include "report/QueryDataSet.h"

#include <QtTest>

using namespace ReportTestData;

// The report reads a real query on a fresh database: closed until the report opens it, exact
// decimals, the fields' display formats, dates, text blobs and NULLs.
class TestReportQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        initDataTests();
    }

    void readsAQuery()
    {
        TempDatabase db({"create table SOR (SECTION_NO integer, DESCRIPTION varchar(40), QTY numeric(18,4),"
                         " MAT_RATE numeric(18,4), DATED date, NOTES blob sub_type text)",
                         "insert into SOR values (1, 'Twin and earth £', 12345.6789, 0.0005, '2024-03-05', 'First note')",
                         "insert into SOR values (1, 'Clips', 0.1, 1.1, null, null)",
                         "insert into SOR values (2, 'Lamp', 2, 3.3333, '2024-12-31', 'Ünïcode')"});
        auto connection = db.connect(Connection::Isolation::Snapshot);
        Query query(*connection, QStringLiteral("select * from SOR order by SECTION_NO, DESCRIPTION desc"));
        query.defineField(QStringLiteral("QTY")).setDisplayFormat(QStringLiteral("0.00##"));
        query.defineField(QStringLiteral("MAT_RATE")).setDisplayFormat(QStringLiteral("0.000"));
        QueryDataSet frdsSOR(query);

        Report r;
        r.loadFromText(report(QStringLiteral(R"(
          <master dataset='frdsSOR'>
            <group condition='[frdsSOR."SECTION_NO"]'>
              <band type='GroupFooter' name='GroupFooter1' height='5'>%1</band>
            </group>
            <band type='MasterData' name='MasterData1' height='5'>
              <text x='0' y='0' width='50' height='5'>[frdsSOR."DESCRIPTION"]</text>
              <text x='50' y='0' width='30' height='5'>[frdsSOR."QTY"]</text>
              <text x='80' y='0' width='30' height='5'>[frdsSOR."MAT_RATE"]</text>
              <text x='110' y='0' width='30' height='5'>[frdsSOR."DATED"]</text>
              <text x='140' y='0' width='50' height='5'>[frdsSOR."NOTES"]</text>
            </band>
          </master>)")
                                  .arg(text(QStringLiteral("Total [SUM(frdsSOR.\"QTY\" * frdsSOR.\"MAT_RATE\")]"), QStringLiteral("format='0.0000'")))));
        r.setDataSet(QStringLiteral("frdsSOR"), &frdsSOR);
        QVERIFY(!query.active());
        r.prepare();
        QVERIFY(query.active());
        QCOMPARE(pageLines(r, 0), (QStringList{"Twin and earth £", "12345.6789", "0.001", "05/03/2024", "First note",
                                               "Clips", "0.10", "1.100",
                                               "Total 6.2828",   // 12345.6789 x 0.0005 = 6.17283945 -> 6.1728, + 0.1 x 1.1
                                               "Lamp", "2.00", "3.333", "31/12/2024", "Ünïcode", "Total 6.6666"}));
    }
};

QTEST_MAIN(TestReportQuery)
#include "test_report_query.moc"
