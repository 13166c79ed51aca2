// The Database window as the user reads it: the parts lists show each kind of figure by its one
// display rule.
#include "GridFigures.h"
#include "MasterDataFixture.h"
#include "TestSql.h"

#include "data/DbGrid.h"
#include "masterdata/AssembliesKitsPage.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/PartsPage.h"

using namespace MasterDataFixture;
using GridFigures::Kind;

namespace {

const QMap<QString, Kind> Kinds{
    {"dbGridPart.NET2", Kind::Price},       {"dbGridPart.PDISC", Kind::Percentage},
    {"dbGridPart.CARTONCOST", Kind::Price}, {"dbGridPart.FIT1", Kind::Time},
    {"dbGridAssParts.NET2", Kind::Price},   {"dbGridAssParts.PDISC", Kind::Percentage},
    {"dbGridAssParts.CARTONCOST", Kind::Price}, {"dbGridAssParts.FIT1", Kind::Time},
    {"dbGridAssDetail.QTY", Kind::Quantity}, {"dbGridAssDetail.FIT", Kind::Time},
};

}

class TestFiguresAndLabels : public MasterDataTest {
    Q_OBJECT

    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ASS"), QStringLiteral("DELETE FROM ALT"), QStringLiteral("DELETE FROM PART"),
                QStringLiteral("INSERT INTO PART (UN, MANDESC, CATALOGUE, DESCRIPTION, NET2, PDISC, CARTONCOST, FIT1) "
                               "VALUES ('F1', 'ACM', 'FG100', 'Lamp', 44, 33, 6.578, 14.2)"),
                QStringLiteral("INSERT INTO PART (UN, MANDESC, CATALOGUE, DESCRIPTION, NET2, PDISC, CARTONCOST, FIT1) "
                               "VALUES ('F2', 'ACM', 'FG200', 'Cable', 1234.5, 12.5, 0.6615, 0.25)"),
                QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Boiler')"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'F1', 2.5, 2.625, 1 FROM ASS"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'F2', 1, 6.75, 1 FROM ASS")});
    }

private slots:
    // Browse Parts and the kits' lists show prices with three decimals, discounts as percentages,
    // quantities with two to four and times with three or four, as the estimate window does;
    // before, "44", "33" and "14.2" stood beside "6.578".
    void partsListsShowEachKindOneWay()
    {
        openOn('P', TfrmDatabase::Parts);
        auto& parts = *static_cast<PartsPage*>(m_window->page(TfrmDatabase::Parts));
        typeInto(parts.edCatalogue, QStringLiteral("FG"));
        QCOMPARE(parts.dbGridPart->model()->rowCount(), 2);
        QCOMPARE(GridFigures::columnTexts(parts.dbGridPart, "NET2"), (QStringList{"44.000", "1,234.500"}));
        QCOMPARE(GridFigures::columnTexts(parts.dbGridPart, "PDISC"), (QStringList{"33.00", "12.50"}));
        QCOMPARE(GridFigures::columnTexts(parts.dbGridPart, "CARTONCOST"), (QStringList{"6.578", "0.662"}));
        QCOMPARE(GridFigures::columnTexts(parts.dbGridPart, "FIT1"), (QStringList{"14.200", "0.250"}));
        QList<DbGrid*> grids{parts.dbGridPart};

        pickPage(*m_window, 'K');
        QCOMPARE(m_window->activePage(), TfrmDatabase::AssembliesKits);
        auto& kits = *static_cast<AssembliesKitsPage*>(m_window->page(TfrmDatabase::AssembliesKits));
        typeInto(kits.Panel10->edCatalogue, QStringLiteral("FG"));
        QCOMPARE(kits.dbGridAssParts->model()->rowCount(), 2);
        QCOMPARE(kits.dbGridAssDetail->model()->rowCount(), 2);
        QCOMPARE(GridFigures::columnTexts(kits.dbGridAssDetail, "QTY"), (QStringList{"2.50", "1.00"}));
        QCOMPARE(GridFigures::columnTexts(kits.dbGridAssDetail, "FIT"), (QStringList{"2.625", "6.750"}));
        grids << kits.dbGridAssParts << kits.dbGridAssDetail;
        const QStringList wrong = GridFigures::wrongFigures(grids, Kinds);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }
};

QTEST_MAIN(TestFiguresAndLabels)
#include "test_figures_and_labels.moc"
