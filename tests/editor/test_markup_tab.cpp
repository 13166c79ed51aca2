// The Markup tab as the user works it: opened by the main window, sections chosen with the mouse,
// values typed into the boxes and written with Enter or by leaving the box, on a real database.
// After every write the stored figures must be exactly those RECALC_ESTIMATE computes.
#include "TestSql.h"
#include "EditorFixture.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/MarkupEdit.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmCharts.h"
#include "platform/Dialogs.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QChart>
#include <QTest>
#include <QScopeGuard>

using namespace Pricing;

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }

}

class TestMarkupTab : public EstimateWindowTest {
    Q_OBJECT
public:
    TestMarkupTab() : EstimateWindowTest(QStringLiteral("MK")) {}

private:
    // Section 1: material and labour type 1; section 2: labour type 2 at a rate of 0 (no labour
    // cost); section 3: material and labour type 10, a dispersed and a non-dispersed cost.
    QString createEstimate()
    {
        Estimate e(db(), bench->nextNumber());
        Pricing::Settings s;
        s.mcd = dec("2.5");
        s.comRate = Money(30);
        s.maintRate = Money(25);
        s.labRate.fill(Money(40));
        s.labRate[1] = Money();
        s.labMarkup.fill(Money(25));
        s.matMarkup.fill(Money(10));
        e.create(s);
        for (int n = 1; n <= 3; ++n)
            e.addSection(n, n == 3 ? 2 : 1);
        const auto add = [&](int section, int type, const char* qty, const char* cost, const char* fit) {
            Item line;
            line.section = section;
            line.sectionQty = section == 3 ? 2 : 1;
            line.matType = line.labType = type;
            line.qty = dec(qty);
            line.trade = line.cost = dec(cost);
            line.fit = dec(fit);
            line.com = dec("0.25");
            e.insertItem(line);
        };
        add(1, 1, "3", "120.5", "1.5");
        add(2, 2, "1", "0", "2");
        add(3, 10, "2.5", "400", "0.75");
        e.addPrelim(3, QStringLiteral("L"), Money(5), Money());
        e.addPsum(0, dec("99.95"));
        e.recalc();
        db().commit();
        return e.number();
    }

    Estimate storedEstimate() { return Estimate(db(), estimate); }

    MarkupEdit* box(const QString& name) const
    {
        auto* b = w->findChild<MarkupEdit*>(name);
        if (!b)
            qFatal("no box %s", qPrintable(name));
        return b;
    }

    int shownSection() const
    {
        return static_cast<int>(w->TotalData->qryMarkup.field(QStringLiteral("SECTIONNO")).asInteger());
    }

    // Clicks the grid line of the section.
    void clickSection(int section)
    {
        w->MarkupScrollBox->ensureWidgetVisible(w->GridSections);
        const QRect cell = w->GridSections->visualRect(w->GridSections->model()->index(section, 1));
        QTest::mouseClick(w->GridSections->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Clicks into the box and types over its text.
    void typeInto(MarkupEdit* b, const QString& text)
    {
        w->MarkupScrollBox->ensureWidgetVisible(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClick(b, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(b, text);
    }

    Money stored(int section, const QString& column)
    {
        const Money value = storedEstimate().row(section).value(column);
        db().rollback();
        return value;
    }

    // Every transaction that writes the estimate's row 0, as a recalculation does, is logged.
    void prepareDatabase(Connection& c) override
    {
        c.executeImmediate("CREATE TABLE TEST_RECALC_LOG (TR BIGINT)");
        c.commit();
        c.executeImmediate("CREATE TRIGGER TEST_LOG_ROW0 FOR SECTIONMARKUP AFTER UPDATE AS BEGIN "
                           "IF (NEW.SECTIONNO = 0) THEN INSERT INTO TEST_RECALC_LOG VALUES (CURRENT_TRANSACTION); END");
        c.commit();
    }

    int recalculations()
    {
        Query log(db(), "SELECT COUNT(DISTINCT TR) FROM TEST_RECALC_LOG");
        log.open();
        const int n = static_cast<int>(log.field(0).asInteger());
        db().rollback();
        return n;
    }

    void prepareTest() override
    {
        fx->main().resize(1600, 1400);
        estimate = createEstimate();
        w = fx->open(estimate);
        QVERIFY(w);
        if (QTest::currentTestFunction() == QByteArray("unreachableDatabaseStopsTheEntry"))
            return;
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        QVERIFY(w->TotalData);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

private slots:
    // Each box writes its own column, of its own type, on the section shown.
    void boxWritesItsColumnOnTheSectionShown_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("tolerance");   // a gross sell is reached up to rounding
        QTest::newRow("labour rate 10") << 3 << "DBEditRate10" << "47.125" << "L10RATE" << "47.12" << "0";
        QTest::newRow("first labour mark-up") << 1 << "DBEditLabourMarkup" << "30" << "L1MARKUP" << "30" << "0";
        QTest::newRow("labour profit 10") << 3 << "DBEditLabProfit10" << "15" << "L10UPLIFT" << "15" << "0";
        QTest::newRow("material mark-up 1") << 1 << "DBEditMatMarkup1" << "-5" << "MATMARKUP1" << "-5" << "0";
        QTest::newRow("material profit 10") << 3 << "Mat10ProfitEdit" << "1,234.5" << "MATUPLIFT10" << "1234.5" << "0";
        QTest::newRow("row 0 labour rate 1") << 0 << "DBEditRate1" << "50" << "L1RATE" << "50" << "0";
        QTest::newRow("gross sell of section 3") << 3 << "edTotalSell" << "5000" << "GROSSMATLABSELL" << "5000" << "0.05";
    }

    void boxWritesItsColumnOnTheSectionShown()
    {
        QFETCH(int, section);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, tolerance);
        const auto near = [&](Money value) {
            const Money off = value - Money::parse(stored);
            return (off < Money() ? -off : off) <= Money::parse(tolerance);
        };
        QMap<int, QMap<QString, Money>> before;
        for (int s = 0; s <= 3; ++s)
            before[s] = storedEstimate().row(s);
        db().rollback();
        if (section != 0)
            clickSection(section);
        QCOMPARE(shownSection(), section);
        MarkupEdit* b = this->box(box);
        typeInto(b, typed);
        QTest::keyClick(b, Qt::Key_Tab);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QVERIFY2(near(this->stored(section, column)), qPrintable(this->stored(section, column).toString()));
        // The other types and, for a section, the other sections keep their settings.
        for (int s = 1; s <= 3; ++s)
            if (s != section && section != 0)
                QCOMPARE(this->stored(s, column), before[s].value(column));
        const QString other = column.contains("10") ? QString(column).replace("10", "1") : QString(column).replace("1", "10");
        if (other != column && section != 0)
            QCOMPARE(this->stored(section, other), before[section].value(other));
        checkTotals();
        // The tab still shows the section, with the values read back.
        QCOMPARE(shownSection(), section);
        QCOMPARE(w->luSection->currentData().toInt(), section);
        QVERIFY(near(b->fieldValue()));
    }

    // A colleague holding the estimate longer than the lock timeout: the write is made again once
    // the colleague is done, and the user sees no conflict.
    void colleagueOutlastingTheLockTimeoutIsWaitedOut()
    {
        clickSection(3);
        Connection holder(bench->params());
        holder.connect();
        holder.executeImmediate("EXECUTE PROCEDURE ESTIMATE_LOCK('" + estimate + "')");
        w->TotalData->dbEstimate.commit();   // the timeout is set as a transaction starts
        w->TotalData->dbEstimate.setLockTimeoutSeconds(1);
        const auto restore = qScopeGuard([&] { w->TotalData->dbEstimate.setLockTimeoutSeconds(10); });
        auto done = TestSql::commitLater(holder, 1500);   // the first attempt has timed out, the second waits
        MarkupEdit* rate = box("DBEditRate10");
        typeInto(rate, "47.125");
        QTest::keyClick(rate, Qt::Key_Return);
        done.get();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(stored(3, "L10RATE"), dec("47.12"));
        checkTotals();
    }

    // The additional percentage belongs to the whole estimate: its box works on row 0 only.
    void additionalPercentageOnRowZeroOnly()
    {
        MarkupEdit* mcd = box("DBEditMCD");
        QVERIFY(mcd->isEnabled());
        QCOMPARE(w->LabelPsums->text(), QString("Non Dispersed Cost"));
        typeInto(mcd, "7.5");
        QTest::keyClick(mcd, Qt::Key_Return);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        for (int s = 0; s <= 3; ++s)
            QCOMPARE(stored(s, "MCD"), dec("7.5"));
        checkTotals();
        clickSection(2);
        QCOMPARE(shownSection(), 2);
        QVERIFY(!mcd->isEnabled());
        QCOMPARE(w->LabelPsums->text(), QString("Non Dispersed Cost (Section Specific)"));
        clickSection(0);
        QVERIFY(mcd->isEnabled());
    }

    // Only the types a section uses are shown.
    void rowsShownFollowTheSection()
    {
        const auto shown = [&](const QList<QWidget*>& rows) {
            QList<int> types;
            for (int n = 0; n < rows.size(); ++n)
                if (rows.at(n)->isVisibleTo(w))
                    types << n + 1;
            return types;
        };
        QCOMPARE(shown(w->LabourRows), (QList<int>{1, 2, 10}));
        QCOMPARE(shown(w->MaterialRows), (QList<int>{1, 10}));
        clickSection(3);
        QCOMPARE(shown(w->LabourRows), QList<int>{10});
        QCOMPARE(shown(w->MaterialRows), QList<int>{10});
        w->luSection->setFocus();
        QTest::keyClick(w->luSection, Qt::Key_Up);
        QCOMPARE(shownSection(), 2);
        QCOMPARE(shown(w->LabourRows), QList<int>{2});
        QVERIFY(shown(w->MaterialRows).isEmpty());
        QVERIFY(w->GridSections->isVisibleTo(w) && w->plTotalMatLab->isVisibleTo(w) && w->plSummary->isVisibleTo(w));
        QCOMPARE(w->GridSections->height(), 4 * 18 + 36);
    }

    // Typing the value the box already holds and leaving writes nothing; Enter writes once, and
    // leaving afterwards writes nothing more, although the database stored the rate to two places.
    void writesOnlyChangedValuesOnce()
    {
        clickSection(3);
        QSignalSpy reads(&w->TotalData->qryMarkup, &Query::rowsReset);
        MarkupEdit* rate = box("DBEditRate10");
        typeInto(rate, "40");
        QTest::keyClick(rate, Qt::Key_Return);
        QTest::keyClick(rate, Qt::Key_Tab);
        QCOMPARE(reads.count(), 0);

        typeInto(rate, "47.125");
        QTest::keyClick(rate, Qt::Key_Return);
        const int oneWrite = reads.count();
        QVERIFY(oneWrite > 0);
        QCOMPARE(rate->text(), QString("47.12"));
        QTest::keyClick(rate, Qt::Key_Tab);
        QCOMPARE(reads.count(), oneWrite);
        QCOMPARE(stored(3, "L10RATE"), dec("47.12"));

        // The gross sell is reached only up to rounding: the same holds for its box.
        MarkupEdit* sell = box("edTotalSell");
        typeInto(sell, "1234.57");
        QTest::keyClick(sell, Qt::Key_Return);
        const int twoWrites = reads.count();
        QVERIFY(twoWrites > oneWrite);
        QTest::keyClick(sell, Qt::Key_Tab);
        QCOMPARE(reads.count(), twoWrites);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
    }

    // Entering the tab shows the wait (busy cursor and status line) while the estimate is
    // recalculated, and recalculates once when nothing was committed to the estimate in between.
    void entryShowsTheWaitAndRecalculatesOnce()
    {
        QTest::keyClick(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        db().executeImmediate("DELETE FROM TEST_RECALC_LOG");
        db().commit();
        const QStringList lines = fx->statusLines([&] { QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier); });
        QCOMPARE(lines, (QStringList{TfrmEstimate::RecalculatingText + " (busy)", QString()}));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(recalculations(), 1);
        checkTotals();
    }

    // The figures of the totals stand in the columns of the type rows: every selling price, the
    // non-dispersed costs too, under "Selling Price", the additional percentage under "M'up %"; no
    // caption or figure is cut off.
    void totalsStandInTheirColumns()
    {
        QWidget* content = w->MarkupScrollBox->widget();
        const auto left = [content](QWidget* widget) { return widget->mapTo(content, QPoint()).x(); };
        const auto title = [this](const QString& text) -> QWidget* {
            for (QLabel* label : w->findChild<QWidget*>("plTitle")->findChildren<QLabel*>())
                if (label->text() == text)
                    return label;
            return nullptr;
        };
        const int sellingPrice = left(title("Selling Price"));
        for (const char* field : {"L1SELL", "MATSELL1", "TOTALSELL", "PRELIM_TOTAL", "MCDCOST", "PSUMS"})
            QCOMPARE(left(w->findChild<QLabel*>(field)), sellingPrice);
        QCOMPARE(left(box("edTotalSell")), sellingPrice);
        QCOMPARE(left(box("DBEditMCD")), left(title("M'up %")));
        for (QLabel* label : content->findChildren<QLabel*>())
            if (label->isVisibleTo(w) && !label->text().isEmpty())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }

    // After a confirmed value the focus stays where the user's key or click puts it (Tab: the next
    // box, Enter: the same box, a click: the box clicked), and what is typed next lands there: only
    // the edited boxes' procedures run, each once, and no other box is written.
    void focusFollowsTheUserAfterAWrite()
    {
        QStringList runs;
        for (MarkupEdit* b : std::as_const(w->MarkupBoxes))
            b->write = [&runs, b, write = b->write](const SectionRef& section, Money value) {
                runs << b->objectName();
                write(section, value);
            };
        const auto typeIntoFocus = [](const QString& text) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus, Qt::Key_End);
            QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
            QTest::keyClicks(focus, text);
        };
        const Money mcd = stored(0, "MCD");
        const Money sell = stored(0, "GROSSMATLABSELL");

        typeInto(box("DBEditMatMarkup1"), "18");
        QTest::keyClick(box("DBEditMatMarkup1"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box("Mat1ProfitEdit"));
        typeIntoFocus("20");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box("Mat1ProfitEdit"));

        QTest::mouseClick(box("DBEditLabourMarkup"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), box("DBEditLabourMarkup"));
        typeIntoFocus("33");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box("DBEditLabProfit1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(runs, (QStringList{"DBEditMatMarkup1", "Mat1ProfitEdit", "DBEditLabourMarkup"}));
        QCOMPARE(stored(0, "MATUPLIFT1"), Money(20));
        QCOMPARE(stored(0, "L1MARKUP"), Money(33));
        QCOMPARE(stored(0, "MCD"), mcd);
        QVERIFY(stored(0, "GROSSMATLABSELL") != sell);
        checkTotals();
    }

    // A value typed on one section and left by clicking another section's line belongs to the
    // first section.
    void clickOnAnotherSectionWritesToTheFirst()
    {
        clickSection(3);
        const Money section1 = stored(1, "MATMARKUP10");
        typeInto(box("DBEditMatMarkup10"), "33");
        clickSection(1);
        QCOMPARE(stored(3, "MATMARKUP10"), Money(33));
        QCOMPARE(stored(1, "MATMARKUP10"), section1);
        QCOMPARE(shownSection(), 1);
        QCOMPARE(w->luSection->currentData().toInt(), 1);
        checkTotals();
    }

    // A refused value shows the refusal and goes: the box shows the stored value again, so that
    // it never shows what is not stored, and leaving it writes and refuses nothing more.
    void refusedValueIsPutBackToTheStoredOne_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("profit on a section without labour cost") << 2 << "DBEditLabProfit2" << "L2UPLIFT" << "10";
        QTest::newRow("a rate too large to store") << 0 << "DBEditRate1" << "L1RATE" << "99999999999";
    }

    void refusedValueIsPutBackToTheStoredOne()
    {
        QFETCH(int, section);
        QFETCH(QString, boxName);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        if (section != 0)
            clickSection(section);
        const Snapshot before = storedEstimate().snapshot();
        db().rollback();
        const Money value = stored(section, column);
        MarkupEdit* edit = box(boxName);
        typeInto(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QCOMPARE(edit->typedFigure(), std::optional<Money>(value));
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QCOMPARE(edit->text(), w->TotalData->qryMarkup.field(column).displayText());
        QCOMPARE(stored(section, column), value);
        const QStringList diffs = differences(before, storedEstimate().snapshot());
        db().rollback();
        QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join("\n")));
    }

    // A totals module that cannot connect stops the entry with the error; the window stays usable
    // and the next entry creates the module.
    void unreachableDatabaseStopsTheEntry()
    {
        const QString path = fx->main().session().databasePath;
        fx->main().session().databasePath = path + QStringLiteral(".missing");
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        QVERIFY(!w->TotalData);
        QCOMPARE(Dialogs::shown().size(), 1);
        QVERIFY(w->luSection->count() == 0);

        fx->main().session().databasePath = path;
        Dialogs::clearScript();
        QTest::keyClick(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QVERIFY(w->TotalData);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(w->luSection->count(), 4);
        QCOMPARE(w->luSection->currentData().toInt(), 0);
    }

    // Text that is no number keeps the focus in the box, with a message.
    // Display Charts shows the one charts window with this estimate's charts; leaving the Markup
    // tab frees it.
    void displayChartsShowsTheEstimatesChartsUntilTheTabIsLeft()
    {
        QTest::mouseClick(w->btnCharts, Qt::LeftButton);
        QVERIFY(frmCharts);
        QVERIFY(frmCharts->isVisible());
        QVERIFY2(frmCharts->chart(TfrmCharts::MatLabPage)->title().startsWith(estimate),
                 qPrintable(frmCharts->chart(TfrmCharts::MatLabPage)->title()));
        QTest::mouseClick(w->btnCharts, Qt::LeftButton);   // the same window again
        QTest::keyClick(w->pcEstimate, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!frmCharts);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    // The sub totals show figures that add up: the prime cost and the profit shown make the
    // selling price shown, cost and selling price the row's own to the cent. Section 1's material
    // of 3 x 33.3349 = 100.0047 at 10 % gives an uplift of 10.0005, so the section costs 302.5047
    // and sells at 357.5052: 302.50 and 55.01 make 357.51 (the uplift itself, 55.0005, would show
    // 55.00).
    void subTotalsShownAddUp()
    {
        updateItem(1, QStringLiteral("ACTUALCOST = 33.3349"));
        storedEstimate().recalc();
        db().commit();
        w->pcEstimate->setCurrentIndex(TfrmEstimate::SectionsTab);
        QTest::keyClick(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        const auto shown = [this](const char* field) {
            return Money::parse(w->findChild<QLabel*>(QLatin1String(field))->text(), QLocale());
        };
        const auto cents = [](Money m) { return Money::parse(m.toString(2)); };
        for (int section : {1, 0}) {
            clickSection(section);
            QCOMPARE(shownSection(), section);
            const QMap<QString, Money> row = storedEstimate().row(section);
            db().rollback();
            QCOMPARE(shown("TOTALCOST"), cents(row["TOTALCOST"]));
            QCOMPARE(shown("TOTALSELL"), cents(row["TOTALSELL"]));
            QCOMPARE(shown("TOTALCOST") + shown("TOTALUPLIFT"), shown("TOTALSELL"));
        }
        clickSection(1);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("TOTALUPLIFT"))->text(), QStringLiteral("55.01"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
    }

    void nonNumberKeepsTheFocus()
    {
        MarkupEdit* rate = box("DBEditRate1");
        typeInto(rate, "-");
        QTest::keyClick(rate, Qt::Key_Tab);
        QCOMPARE(Dialogs::shownTexts(),
                 QStringList{"The labour rate 1 \"-\" is not a number: type a number up to 922,337,203,685,477.5807."});
        QCoreApplication::processEvents();
        QVERIFY(rate->hasFocus());
        QCOMPARE(stored(0, "L1RATE"), Money(40));
    }
};

QTEST_MAIN(TestMarkupTab)
#include "test_markup_tab.moc"
