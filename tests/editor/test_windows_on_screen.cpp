// Every window on a laptop's screen of 1366 x 768, as the user meets it (real windows: an X display
// with a window manager of the test's own): each opens inside the screen's work area, frame and
// title bar included, and every button and box of it can be reached, scrolling where the window
// must; a report's preview shows the whole width of its page.
#include "EditorFixture.h"
#include "EveryDialog.h"
#include "RealDisplay.h"
#include "TestSupport.h"
#include "TotalsCheck.h"

#include "data/ConnectionParams.h"
#include "data/DbGrid.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmCharts.h"
#include "editor/TfrmEstAltItems.h"
#include "editor/TfrmEstCopy.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEdit.h"
#include "editor/TfrmItemEditGroup.h"
#include "editor/TfrmItemInsert.h"
#include "masterdata/TDataModuleAssembly.h"
#include "masterdata/TfrmAssDetail.h"
#include "masterdata/TfrmDatabase.h"
#include "platform/ComboWidthRule.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "platform/WindowBounds.h"
#include "register/TfrmEstSelect.h"
#include "report/ReportPreview.h"
#include "reporting/TDataModuleReport.h"
#include "reporting/TfrmInvoice.h"
#include "shell/TfrmMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

using TotalsCheck::exec;

namespace {

const QSize Laptop(1366, 768);

QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's frame once the window manager has framed it and it stays where it is.
QRect settledFrame(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return {};
    QRect frame;
    QTest::qWaitFor([&] {
        const QRect before = RealDisplay::frameOnScreen(window);
        QTest::qWait(100);
        frame = RealDisplay::frameOnScreen(window);
        return !frame.isNull() && frame == before;
    }, 10000);
    return frame;
}

// What the user works with: every button and box the window means to show.
QList<QWidget*> controls(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
        // A box's own parts (the line edit of an editable combo box or a spin box, the corner
        // button of a grid) go with it.
        const bool part = qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())
            || qobject_cast<QAbstractItemView*>(w->parentWidget());
        if (control && !part && w->window() == window && w->isVisibleTo(window))
            found << w;
    }
    return found;
}

// Where the shown window fails the user: its frame past the work area, a control that cannot be
// brought into sight (scrolled to, where it stands in a scroll area) on the screen.
QStringList offScreen(QWidget* window)
{
    QStringList faults;
    const QRect frame = settledFrame(window);
    const QString name = QStringLiteral("\"%1\"").arg(window->windowTitle());
    if (frame.isNull())
        return {name + QStringLiteral(" was never framed")};
    if (!workArea().contains(frame))
        faults << QStringLiteral("%1 framed at %2,%3 %4x%5").arg(name).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    // A tool bar too narrow for its commands hides the last of them in a menu.
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (bar->isVisibleTo(window) && action->isVisible() && !action->isSeparator() && button && !button->isVisibleTo(window))
                faults << QStringLiteral("%1: \"%2\" hidden in its tool bar's overflow").arg(name, action->text());
        }
    }
    for (QWidget* control : controls(window)) {
        for (QWidget* a = control->parentWidget(); a && a != window; a = a->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(a->parentWidget() ? a->parentWidget()->parentWidget() : nullptr);
                scroll && scroll->widget() == a) {
                // The whole box, not only the place of its cursor as when the user tabs into it.
                const QRect inside(control->mapTo(a, QPoint(0, 0)), control->size());
                scroll->ensureVisible(inside.center().x(), inside.center().y(), inside.width() / 2 + 1, inside.height() / 2 + 1);
            }
        }
        QApplication::processEvents();
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        const bool whole = control->visibleRegion().boundingRect() == control->rect();
        if (!whole || !workArea().contains(onScreen) || !frame.contains(onScreen)) {
            const QString text = qobject_cast<QAbstractButton*>(control) ? static_cast<QAbstractButton*>(control)->text() : QString();
            faults << QStringLiteral("%1: %2 \"%3\" at %4,%5 out of reach")
                          .arg(name, control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                                    : control->objectName(), text)
                          .arg(onScreen.x()).arg(onScreen.y());
        }
    }
    return faults;
}

// Every entry of the window's shown combo boxes that the box would cut short ("Northgat").
QStringList cutEntries(QWidget* window)
{
    QStringList cut;
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        if (!box->isVisibleTo(window) || qobject_cast<QAbstractItemView*>(box->parentWidget()))
            continue;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
        for (int i = 0; i < box->count(); ++i) {
            const QString text = box->itemText(i);
            if (box->fontMetrics().elidedText(text, Qt::ElideRight, room) != text)
                cut << QStringLiteral("\"%1\": %2 cuts \"%3\"").arg(window->windowTitle(), box->objectName(), text);
        }
    }
    return cut;
}

} // namespace

class TestWindowsOnScreen : public EstimateWindowTest {
    Q_OBJECT
public:
    TestWindowsOnScreen() : EstimateWindowTest(QStringLiteral("WS"))
    {
        // As the program installs them.
        qApp->installEventFilter(&m_windowRule);
        qApp->installEventFilter(&m_comboRule);
    }

private:
    WindowRule m_windowRule;
    ComboWidthRule m_comboRule;

    void prepareDatabase(Connection& c) override
    {
        exec(c, "INSERT INTO SUPPLIER (ID, NAME) VALUES (71, 'Northgate Electrical Wholesale')");
        exec(c, "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9100, 'Northgate Lighting Systems International', 'NORTHGATE')");
        exec(c, "INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, NET2, PDISC, CARTONCOST, FIT1, TOM, MATTYPE, LABTYPE, "
                "SUP1, SUP2, SUP3, SUP4, SUP5, SUP6, SUP7, SUP8, SUP9, SUP10, PREFSUP) "
                "VALUES ('WS1', 'WSX1', 'Gland', 0.98, 32.5, 0.6615, 14.2, 'E', 1, 1, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71, 71)");
    }

    void prepareTest() override
    {
        Pricing::Estimate e(db(), bench->nextNumber());
        Pricing::Settings s;
        s.labRate.fill(Money(40));
        e.create(s);
        e.addSection(1, 1);
        Pricing::Item line;
        line.qty = Money(2);
        line.trade = line.cost = Money(10);
        line.fit = Money(1);
        e.insertItem(line);
        e.recalc();
        exec(db(), QStringLiteral("UPDATE ITEM SET BILLNAME = 'Risers', BILLQTY = 1 WHERE ESTIMATE = '%1'").arg(e.number()));
        exec(db(), QStringLiteral("UPDATE HEADER SET DATESTART = CURRENT_DATE, CLIENT = 'Harbour Homes' WHERE ESTIMATE = '%1'").arg(e.number()));
        db().commit();
        estimate = e.number();
        openOnCostingList();
    }

    // The part found for the code typed, current in the parts grid.
    void findPart()
    {
        w->edCatalogue->setText(QStringLiteral("WSX"));
        w->btnSearchClick();
        QCOMPARE(w->GridPart->model()->rowCount(), 1);
    }

private slots:
    // Before, Add Item was 812 pixels high and its last suppliers and its Add and Help buttons lay
    // below the screen.
    void everyDialogOnTheScreen()
    {
        w->pcEstimate->setCurrentIndex(TfrmEstimate::PrelimsPSumsTab);
        QVERIFY(w->TotalData);
        w->pcEstimate->setCurrentIndex(TfrmEstimate::TakeOffTab);
        findPart();
        QCOMPARE(w->EstimateData->qryItem.field(QStringLiteral("BILLNAME")).asString(), QStringLiteral("Risers"));
        SessionState& session = fx->main().session();
        std::vector<std::function<QDialog*()>> dialogs = everyDialog(w, session);
        // Those that open only on a part found, a line of a group, an estimate to copy; before the
        // filter, which leaves the line list closed.
        dialogs.insert(dialogs.begin(), {
            [&] { return new TfrmItemInsert(*w); },
            [&] { return new TfrmItemEdit(*w, TfrmItemEdit::Opener::Estimate, w); },
            [&] { return new TfrmItemEditGroup(*w); },
            [&] { return new TfrmEstSpecAltPart(*w); },
            [&] { return new TfrmEstCopy(*w); },
            [&] { return new TfrmDatabase(session, &fx->main()); },
        });
        QStringList faults;
        for (const auto& make : dialogs) {
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            faults << offScreen(dialog.get()) << cutEntries(dialog.get());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every page of the Database window, and the dialogs of its pages and of the reports.
    void databaseAndReportDialogsOnTheScreen()
    {
        SessionState& session = fx->main().session();
        QStringList faults;
        {
            TfrmDatabase database(session, &fx->main());
            database.show();
            for (int page = 0; page < TfrmDatabase::PageCount; ++page) {
                database.selectPage(TfrmDatabase::Page(page));
                QTRY_COMPARE(database.activePage(), TfrmDatabase::Page(page));
                faults << offScreen(&database) << cutEntries(&database);
            }
        }
        TDataModuleAssembly assemblies(ConnectionParams::fromSession(session));
        TDataModuleReport reportData(ConnectionParams::fromSession(session), session.sessionUser);
        reportData.EstimateNo = estimate;
        for (QDialog* dialog : {static_cast<QDialog*>(new TfrmAssDetail(assemblies, &fx->main())),
                                static_cast<QDialog*>(new TfrmInvoice(reportData, w))}) {
            const std::unique_ptr<QDialog> owned(dialog);
            dialog->show();
            faults << offScreen(dialog);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Estimate windows carry the program's icon (they showed the toolkit's), and one opened after
    // Cascade opens cascaded as the others are, of their size, below the last of them.
    void estimateWindowsAfterCascade()
    {
        const QString second = fx->createEstimate({1});
        exec(db(), QStringLiteral("UPDATE HEADER SET DATESTART = CURRENT_DATE WHERE ESTIMATE = '%1'").arg(second));
        db().commit();
        fx->main().Cascade1Click();
        QMdiSubWindow* first = fx->main().findEstimateWindow(estimate);
        QVERIFY(first && !first->isMaximized());
        const QString opened = TestSupport::withModal([&] { fx->main().ActionOpenExecute(); }, [&](QWidget* modal) {
            auto* select = static_cast<TfrmEstSelect*>(modal);
            select->edEstimate->setText(second);
            select->btnSearchClick();
            select->btnOpenClick();
        });
        QCOMPARE(opened, QStringLiteral("TfrmEstSelect"));
        QMdiSubWindow* next = fx->main().findEstimateWindow(second);
        QVERIFY(next);
        QTRY_VERIFY(QTest::qWaitForWindowExposed(next));
        QVERIFY(!next->isMaximized());
        QCOMPARE(next->size(), first->size());
        QVERIFY(next->y() > first->y());
        QVERIFY(fx->main().mdiArea()->viewport()->rect().contains(next->geometry()));

        const QIcon program = fx->main().windowIcon();
        QVERIFY(!program.isNull());
        for (QMdiSubWindow* sub : {first, next})
            QCOMPARE(sub->windowIcon().pixmap(16).toImage(), program.pixmap(16).toImage());
    }

    // The charts window remembered across the whole screen opens with its title bar on it.
    void chartsOnTheScreen()
    {
        Settings().writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmChartTop"), 0);
        Settings().writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmChartLeft"), 0);
        Settings().writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmChartRight"), Laptop.width());
        Settings().writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmChartBottom"), Laptop.height());
        w->pcEstimate->setCurrentIndex(TfrmEstimate::MarkupTab);
        w->btnChartsClick();
        QVERIFY(frmCharts);
        const QStringList faults = offScreen(frmCharts);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The estimates analysis prints on a landscape page; its preview opened 900 x 1000, its right
    // columns (Sell, Profit, Markup %) out of sight unless maximised.
    void previewShowsThePageWidthOnTheScreen()
    {
        fx->main().session().reportsDir = TestSupport::binDir() + QStringLiteral("/Reports");
        TfrmEstSelect select(fx->main().session(), &fx->main());
        select.show();
        QVERIFY(QTest::qWaitForWindowExposed(&select));
        QStringList faults;
        bool wholeWidth = false;
        const QString opened = TestSupport::withModal([&] { select.ActionReportEstimates->trigger(); }, [&](QWidget* modal) {
            auto* preview = qobject_cast<ReportPreview*>(modal);
            QVERIFY(preview);
            faults = offScreen(preview);
            auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("saPage"));
            QVERIFY(scroll);
            wholeWidth = scroll->widget()->width() <= scroll->viewport()->width() && !scroll->horizontalScrollBar()->isVisible();
        });
        QCOMPARE(opened, QStringLiteral("ReportPreview"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(wholeWidth);
    }
};

BRENVO_REAL_DISPLAY_MAIN_ON(TestWindowsOnScreen, Laptop)
#include "test_windows_on_screen.moc"
