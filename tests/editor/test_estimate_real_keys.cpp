// The estimate window's focus and key faults in real windows: an X display with a window manager,
// keys pressed and released through the X server, modal boxes that really open and hand the focus
// back. What the offscreen platform never shows is tried here as a person would meet it.
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "RealDisplay.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/MarkupEdit.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemNew.h"
#include "editor/TfrmSectionFitAdj.h"
#include "platform/Dialogs.h"
#include "register/TfrmEstSelect.h"
#include "shared/TKelmFloatEdit.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)");
}

// Counts every message box that opens while it lives and answers it with Enter, as a person
// would; a box that keeps coming back is answered No from the third on, so the test ends.
class BoxCounter : public QObject {
public:
    BoxCounter()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_last || !box->isVisible() || QApplication::activeWindow() != box)
                return;
            m_last = box;
            texts << box->text();
            icons << box->icon();
            if (texts.size() >= 3)
                box->button(QMessageBox::No)->click();
            else
                RealInput::tap(QStringLiteral("Return"));
        });
        m_timer.start(30);
    }
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

} // namespace

class TestEstimateRealKeys : public EstimateWindowTest {
    Q_OBJECT
public:
    TestEstimateRealKeys() : EstimateWindowTest(QStringLiteral("RK")) {}

private:
    // One section with a line of material and labour type 1, a dispersed and a non-dispersed cost.
    void createEstimate()
    {
        estimate = fx->createEstimate({1});
        Pricing::Estimate e(db(), estimate);
        Pricing::Item line = Pricing::line(1, 1, "3", "10", "10", "0.5", "0", "0", 1, 1);
        e.insertItem(line);
        updateItem(line.indexId, "BILLNAME = 'Kit', BILLQTY = 1, ORGFIT = FIT");
        e.addPrelim(0, QStringLiteral("A"), Money(), Money(150));
        e.addPsum(0, Money(500));
        e.recalc();
        db().commit();
    }

    // An assembly of three catalogue parts, one and one and eight of them.
    void prepareDatabase(Connection& c) override
    {
        for (const char* un : {"RK1", "RK2", "RK3"})
            TotalsCheck::exec(c, QStringLiteral("INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, TOM, MATTYPE, LABTYPE, "
                                                "FIT1) VALUES ('%1', 'C%1', 'Riser part', 1, 'E', 1, 1, 0.1)")
                                     .arg(QLatin1String(un)));
        TotalsCheck::exec(c, "INSERT INTO ASS (ID, NAME) VALUES (981, 'Riser kit')");
        for (const auto& [un, qty] : {std::pair{"RK1", 1}, {"RK2", 1}, {"RK3", 8}})
            TotalsCheck::exec(c, QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT) "
                                                "VALUES (981, '%1', %2, 0.1, 0, 0)")
                                     .arg(QLatin1String(un))
                                     .arg(qty));
    }

    // The tab by its Alt letter: Mar&kup or &Dispersed/Gen Costs.
    bool showTab(int index)
    {
        RealInput::chord({QStringLiteral("alt")}, QLatin1String(index == TfrmEstimate::MarkupTab ? "k" : "d"));
        return QTest::qWaitFor([&] { return w->pcEstimate->currentIndex() == index; });
    }

    int storedCosts(const char* table)
    {
        Query q(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ESTIMATE = :E").arg(QString::fromLatin1(table)));
        q.param("E").setAsString(estimate);
        q.open();
        const int n = static_cast<int>(q.field(0).asInteger());
        db().rollback();
        return n;
    }

    void prepareTest() override
    {
        fx->main().resize(1600, 1200);
        fx->main().show();
        createEstimate();
        openOnCostingList();
        QTRY_VERIFY(fx->main().isActiveWindow());
    }

    void finishTest() override { Dialogs::setScripted(true); }

    MarkupEdit* box(const char* name) const { return w->findChild<MarkupEdit*>(QString::fromLatin1(name)); }

    // Clicks into the box and selects its text, so that what is typed replaces it.
    void clickInto(QLineEdit* b)
    {
        w->MarkupScrollBox->ensureWidgetVisible(b);
        RealInput::click(b);
        QTRY_VERIFY(b->hasFocus());
        RealInput::tap(QStringLiteral("End"));
        RealInput::chord({QStringLiteral("shift")}, QStringLiteral("Home"));
    }

private slots:
    // After a confirmed value the focus stays where the key or click put it, and what is typed
    // next lands there: only the boxes edited are written, each once.
    void markupFocusFollowsTheUser()
    {
        RealInput::chord({QStringLiteral("alt")}, QStringLiteral("k"));
        QTRY_COMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        QStringList runs;
        for (MarkupEdit* b : std::as_const(w->MarkupBoxes))
            b->write = [&runs, b, write = b->write](const SectionRef& section, Money value) {
                runs << b->objectName();
                write(section, value);
            };
        const Money mcd = w->TotalData->qryMarkup.field("MCD").asMoney();

        clickInto(box("DBEditMatMarkup1"));
        RealInput::type(QStringLiteral("18"));
        RealInput::tap(QStringLiteral("Tab"));
        QCOMPARE(focusName(), QString("Mat1ProfitEdit"));
        RealInput::type(QStringLiteral("20"));
        RealInput::tap(QStringLiteral("Return"));
        QCOMPARE(focusName(), QString("Mat1ProfitEdit"));

        clickInto(box("DBEditRate1"));
        RealInput::type(QStringLiteral("45"));
        RealInput::tap(QStringLiteral("Return"));
        QCOMPARE(focusName(), QString("DBEditRate1"));
        RealInput::tap(QStringLiteral("Tab"));
        QCOMPARE(focusName(), QString("DBEditLabourMarkup"));
        RealInput::tap(QStringLiteral("Tab"));

        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(runs, (QStringList{"DBEditMatMarkup1", "Mat1ProfitEdit", "DBEditRate1"}));
        QCOMPARE(w->TotalData->qryMarkup.field("MCD").asMoney(), mcd);
        QCOMPARE(w->TotalData->qryMarkup.field("L1RATE").asMoney(), Money(45));
        QCOMPARE(w->TotalData->qryMarkup.field("MATUPLIFT1").asMoney(), Money(20));
        checkTotals();
    }

    // A figure refused in a dialog, typed again and the command given once more (a click on its
    // button, or Enter): each time the refusal comes once, in one box closed by its Enter, and the
    // box gets the focus back; nothing is written.
    void refusedFigureToldOncePerCommand_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("message");
        const QString largest = QStringLiteral("922,337,203,685,477.5807");
        const QString cost = "The Cost can be at most " + largest + ".";
        const QString percentage = "The percentage must lie between -100 and " + largest + ".";
        QTest::newRow("New Item cost, Add clicked") << "New Item" << "Net2" << "99999999999999999" << false << cost;
        QTest::newRow("New Item cost, Enter") << "New Item" << "Net2" << "99999999999999999" << true << cost;
        QTest::newRow("Adjust Time percentage, Update clicked") << "Adjust Time" << "edAdj" << "-150" << false
                                                                << percentage;
        QTest::newRow("Adjust Time percentage, Enter") << "Adjust Time" << "edAdj" << "-150" << true << percentage;
    }

    void refusedFigureToldOncePerCommand()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, message);
        const Pricing::Snapshot before = Pricing::Estimate(db(), estimate).snapshot();
        db().rollback();
        const bool newItem = window == "New Item";
        std::unique_ptr<QDialog> dialog(newItem ? static_cast<QDialog*>(new TfrmItemNew(*w)) : new TfrmSectionFitAdj(*w));
        dialog->show();
        QVERIFY(TestSupport::activate(dialog.get()));
        auto* edit = dialog->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        auto* command = dialog->findChild<QAction*>(QLatin1String(newItem ? "ActionAdd" : "ActionUpdate"));
        QWidget* button = nullptr;
        for (QToolBar* bar : dialog->findChildren<QToolBar*>())
            if (!button)
                button = bar->widgetForAction(command);
        QVERIFY(button);

        Dialogs::setScripted(false);
        BoxAnswerer boxes;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            RealInput::click(edit);
            QTRY_VERIFY(edit->hasFocus());
            RealInput::chord({QStringLiteral("ctrl")}, QStringLiteral("a"));
            // A leading minus by its key: the typing tool would take it for an option of its own.
            if (typed.startsWith(u'-'))
                RealInput::tap(QStringLiteral("minus"));
            RealInput::type(typed.startsWith(u'-') ? typed.mid(1) : typed);
            QTRY_COMPARE(edit->text(), typed);
            if (byEnter)
                RealInput::tap(QStringLiteral("Return"));
            else
                RealInput::click(button);
            RealInput::settle(1800);
            QCOMPARE(boxes.texts, QStringList(attempt, message));
            QTRY_COMPARE(QApplication::focusWidget(), edit);
        }
        QVERIFY(dialog->isVisible());
        dialog->reject();
        QCOMPARE(Pricing::Estimate(db(), estimate).snapshot(), before);
        db().rollback();
        checkTotals();
    }

    // Entering the group box of Edit Item shows its warning once: the real box hands the focus back
    // to the group box, and that is no new entry. It is a warning.
    void groupWarningOnce()
    {
        Dialogs::setScripted(false);
        QStringList texts;
        QList<QMessageBox::Icon> icons;
        RealInput::whenModal([&](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("BillGroup"));
            {
                BoxCounter boxes;
                RealInput::click(name);
                RealInput::settle(1500);
                texts = boxes.texts;
                icons = boxes.icons;
            }
            QTRY_COMPARE(QApplication::activeWindow(), dialog);
            RealInput::tap(QStringLiteral("Escape"));
        });
        w->GridItem->setFocus();
        RealInput::tap(QStringLiteral("Return"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith("IMPORTANT"));
        QCOMPARE(icons.first(), QMessageBox::Warning);
        QVERIFY(w->ShowGroupNameWarning);   // Yes keeps it for the next entry
    }

    // Ctrl+A in the assembly quantity selects its text, as in every text box, so that the digit
    // typed next replaces it: the assembly goes in twice, not twelve times.
    void ctrlASelectsTheAssemblyQuantity()
    {
        w->AssemblySearch1Click();
        RealInput::click(w->edAssembly);
        QTRY_COMPARE(focusName(), QString("edAssembly"));
        RealInput::type(QStringLiteral("Riser"));
        QTRY_COMPARE(w->GridAss->model()->rowCount(), 1);
        RealInput::click(w->edQty);
        QTRY_COMPARE(focusName(), QString("edQty"));
        QCOMPARE(w->edQty->text(), QString("1"));
        RealInput::tap(QStringLiteral("End"));
        RealInput::chord({QStringLiteral("ctrl")}, QStringLiteral("a"));
        RealInput::type(QStringLiteral("2"));
        QTRY_COMPARE(w->edQty->text(), QString("2"));
        RealInput::chord({QStringLiteral("alt")}, QStringLiteral("a"));
        QTRY_COMPARE(w->edQty->text(), QString("1"));   // reset after the insert
        Query lines(db(), QStringLiteral("SELECT QTY FROM ITEM WHERE ESTIMATE = :E AND BILLNAME = 'Riser kit' "
                                         "ORDER BY INDEXID"));
        lines.param("E").setAsString(estimate);
        lines.open();
        QStringList qty;
        for (; !lines.eof(); lines.next())
            qty << lines.field(0).asString();
        db().rollback();
        QCOMPARE(qty, (QStringList{"2.0000", "2.0000", "16.0000"}));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
    }

    // F4 with the assembly search shown: the menu's shortcut takes the press and does nothing there,
    // and the key table puts the focus on the costing list.
    void f4WithTheAssemblySearch()
    {
        w->AssemblySearch1Click();
        RealInput::click(w->GridAssDetail);
        QTRY_COMPARE(focusName(), QString("GridAssDetail"));
        RealInput::tap(QStringLiteral("F4"));
        QTRY_COMPARE(focusName(), QString("GridItem"));
        RealInput::tap(QStringLiteral("F3"));
        QTRY_COMPARE(focusName(), QString("edAssembly"));
    }

    // Alt+L and Alt+M are the tab's delete letters and the Letter and Markup tabs' letters: a
    // delete they reach asks first, No the default. Enter keeps the cost and the totals; Yes
    // deletes it, and the totals follow on the Markup tab.
    void keyReachedDeleteAsksFirst_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("total");   // the Markup tab's figure of the cost
        QTest::addColumn<QString>("description");
        QTest::newRow("Alt+L, a dispersed cost") << "l" << "PRELIM" << "PRELIM_TOTAL" << "Dispersed";
        QTest::newRow("Alt+M, a non-dispersed cost") << "m" << "PSUM" << "PSUMS" << "Fixed sum";
    }

    void keyReachedDeleteAsksFirst()
    {
        QFETCH(QString, letter);
        QFETCH(QString, table);
        QFETCH(QString, total);
        QFETCH(QString, description);
        Dialogs::setScripted(false);
        QVERIFY(showTab(TfrmEstimate::MarkupTab));
        const Money before = w->TotalData->qryMarkup.field(total).asMoney();
        QVERIFY(before != Money());
        QVERIFY(showTab(TfrmEstimate::PrelimsPSumsTab));
        DbGrid* grid = table == "PRELIM" ? w->GridPrelim : w->GridPSum;
        RealInput::click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        QTRY_VERIFY(grid->hasFocus());

        // Answered with Enter, as a person who meant the tab answers it.
        QString question;
        RealInput::whenModal([&](QWidget* box) {
            question = qobject_cast<QMessageBox*>(box)->text();
            RealInput::tap(QStringLiteral("Return"));
        });
        RealInput::chord({QStringLiteral("alt")}, letter);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        RealInput::settle();
        QVERIFY2(question.contains(QStringLiteral("\"%1\"").arg(description)), qPrintable(question));
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::PrelimsPSumsTab));
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(storedCosts(qPrintable(table)), 1);
        QVERIFY(showTab(TfrmEstimate::MarkupTab));
        QCOMPARE(w->TotalData->qryMarkup.field(total).asMoney(), before);

        // Yes deletes it.
        QVERIFY(showTab(TfrmEstimate::PrelimsPSumsTab));
        RealInput::click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        QTRY_VERIFY(grid->hasFocus());
        RealInput::whenModal([](QWidget* box) {
            RealInput::click(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes));
        });
        RealInput::chord({QStringLiteral("alt")}, letter);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(storedCosts(qPrintable(table)), 0);
        QVERIFY(showTab(TfrmEstimate::MarkupTab));
        QCOMPARE(w->TotalData->qryMarkup.field(total).asMoney(), Money());
        checkTotals();
    }

    // A maximised window left for a second estimate, opened with Ctrl+O while the caret is in a box
    // of the Markup tab, runs the box's exit step (the value typed is written and shown formatted),
    // and a click back on the window, or the second window closing, puts the caret in that box
    // again. Tried several times: whether the open dialog has gone before the new window takes the
    // focus varies from try to try.
    void leftWindowKeepsItsBox()
    {
        const QString second = fx->createEstimate({1});
        {
            Query started(db(), QStringLiteral("UPDATE HEADER SET DATESTART = CURRENT_DATE WHERE ESTIMATE = :E"));
            started.param("E").setAsString(second);
            started.execute();
            db().commit();
        }
        QVERIFY(showTab(TfrmEstimate::MarkupTab));
        MarkupEdit* rate = box("DBEditRate1");
        auto* first = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(first);
        for (int attempt = 0; attempt < 6; ++attempt) {
            const QString typed = QString::number(30 + attempt);
            first->showMaximized();   // as the user had both windows; the second opens maximised
            clickInto(rate);
            RealInput::type(typed);
            RealInput::whenModal([&](QWidget* dialog) {
                auto* select = qobject_cast<TfrmEstSelect*>(dialog);
                QVERIFY(select);
                select->edEstimate->setText(second);
                select->btnSearchClick();
                RealInput::tap(QStringLiteral("Return"));
            });
            RealInput::chord({QStringLiteral("ctrl")}, QStringLiteral("o"));
            QTRY_VERIFY(fx->main().findEstimateWindow(second));
            QMdiSubWindow* other = fx->main().findEstimateWindow(second);
            QTRY_COMPARE(fx->main().mdiArea()->activeSubWindow(), other);
            RealInput::settle(300);
            const QString context = QStringLiteral("attempt %1").arg(attempt + 1);
            QVERIFY2(w->TotalData->qryMarkup.field("L1RATE").asMoney() == Money::parse(typed), qPrintable(context));
            QVERIFY2(rate->text() == w->TotalData->qryMarkup.field("L1RATE").displayText(),
                     qPrintable(context + ": " + rate->text()));

            RealInput::click(first, QPoint(first->width() / 2, 6));
            QTRY_COMPARE(fx->main().mdiArea()->activeSubWindow(), first);
            QTRY_VERIFY2(QApplication::focusWidget() == rate, qPrintable(context + ": " + focusName()));
            other->close();
            QTRY_VERIFY(!fx->main().findEstimateWindow(second));
            QTRY_COMPARE(fx->main().mdiArea()->activeSubWindow(), first);
            QTRY_VERIFY2(QApplication::focusWidget() == rate, qPrintable(context + ": " + focusName()));
        }
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkTotals();
    }
};

BRENVO_REAL_DISPLAY_MAIN(TestEstimateRealKeys)
#include "test_estimate_real_keys.moc"
