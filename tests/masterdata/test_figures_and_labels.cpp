// The Database window as the user reads it: the parts lists show each kind of figure by its one
// display rule, and every label of every page is shown whole, with no "&" standing in its text.
#include "GridFigures.h"
#include "MasterDataFixture.h"
#include "TestSql.h"

#include "data/DbGrid.h"
#include "masterdata/AssembliesKitsPage.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/PartsPage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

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

// The text a label shows: its "&" marks a letter when the label has a buddy, and "&&" stands for
// one "&".
QString shownText(const QLabel* label)
{
    QString text = label->text();
    if (label->buddy())
        text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return text;
}

// Whether the text holds an "&" that is no "&&".
bool hasMnemonic(const QString& text)
{
    return QString(text).remove(QStringLiteral("&&")).contains(u'&');
}

}

class TestFiguresAndLabels : public MasterDataTest {
    Q_OBJECT

    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ASS"), QStringLiteral("DELETE FROM ALT"), QStringLiteral("DELETE FROM PART"),
                QStringLiteral("INSERT INTO PART (UN, MANDESC, CATALOGUE, DESCRIPTION, NET2, PDISC, FIT1) "
                               "VALUES ('F1', 'ACM', 'FG100', 'Lamp', 44, 33, 14.2)"),
                QStringLiteral("INSERT INTO PART (UN, MANDESC, CATALOGUE, DESCRIPTION, NET2, PDISC, FIT1) "
                               "VALUES ('F2', 'ACM', 'FG200', 'Cable', 1234.5, 12.5, 0.25)"),
                QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Boiler')"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'F1', 2.5, 2.625, 1 FROM ASS"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'F2', 1, 6.75, 1 FROM ASS")});
    }

    // Every label of the page shown whole in its own font, and none showing an "&". A label that
    // wraps its words needs room for its longest word and the height of all its lines.
    QStringList labelFaults(QWidget* page)
    {
        QStringList faults;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(m_window.get()) || label->textFormat() == Qt::RichText || label->text().isEmpty())
                continue;
            const QString shown = shownText(label);
            if (hasMnemonic(shown))
                faults << QStringLiteral("\"%1\" shows its \"&\"").arg(label->text());
            const QFontMetrics metrics(label->font());
            int needed = 0;
            for (const QString& piece : label->wordWrap() ? shown.split(u' ') : QStringList{shown})
                needed = std::max(needed, metrics.horizontalAdvance(piece));
            const QRect room = label->contentsRect();
            if (room.width() < needed)
                faults << QStringLiteral("\"%1\" cut: %2 of %3 pixels wide").arg(label->text()).arg(room.width()).arg(needed);
            const int lines = label->wordWrap() ? metrics.boundingRect(room, Qt::TextWordWrap, shown).height() : metrics.height();
            if (room.height() < lines)
                faults << QStringLiteral("\"%1\" cut: %2 of %3 pixels high").arg(label->text()).arg(room.height()).arg(lines);
        }
        return faults;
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
        QCOMPARE(GridFigures::columnTexts(parts.dbGridPart, "CARTONCOST"), (QStringList{"29.480", "1,080.188"}));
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

    // Each page at the window's first size: every label and heading whole, the Global Parts
    // Settings' "D&iscount" a letter that reaches the default discount.
    void everyLabelShownWhole_data()
    {
        QTest::addColumn<char>("key");
        QTest::addColumn<int>("page");
        QTest::newRow("Defaults") << 'D' << int(TfrmDatabase::Defaults);
        QTest::newRow("Global Parts Settings") << 'G' << int(TfrmDatabase::GlobalPartsSettings);
        QTest::newRow("Parts") << 'P' << int(TfrmDatabase::Parts);
        QTest::newRow("Wholesalers") << 'W' << int(TfrmDatabase::Wholesalers);
        QTest::newRow("Manufacturers") << 'M' << int(TfrmDatabase::Manufacturers);
        QTest::newRow("Customers") << 'C' << int(TfrmDatabase::Customers);
        QTest::newRow("Kits/Assemblies") << 'K' << int(TfrmDatabase::AssembliesKits);
        QTest::newRow("Alternate Parts") << 'A' << int(TfrmDatabase::AlternateParts);
    }
    void everyLabelShownWhole()
    {
        QFETCH(char, key);
        QFETCH(int, page);
        openOn(key, TfrmDatabase::Page(page));
        QWidget* shown = m_window->page(TfrmDatabase::Page(page));
        const QStringList faults = labelFaults(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void discountHeadingReachesTheDefaultDiscount()
    {
        openOn('G', TfrmDatabase::GlobalPartsSettings);
        QWidget* page = m_window->page(TfrmDatabase::GlobalPartsSettings);
        auto* discount = page->findChild<QLineEdit*>(QStringLiteral("dbEdDiscDefault"));
        QVERIFY(discount);
        altKey(*m_window, Qt::Key_I);
        QCOMPARE(QApplication::focusWidget(), discount);
    }
};

QTEST_MAIN(TestFiguresAndLabels)
#include "test_figures_and_labels.moc"
