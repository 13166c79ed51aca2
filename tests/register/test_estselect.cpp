// The open-estimate window on a fresh estimating database, with real widgets offscreen: the search
// from the boxes, automatic search, pick lists, Clear, Open and the keys, the saved rectangle and
// the estimates analysis report for every order.
#include "register/TfrmEstSelect.h"
#include "TestSupport.h"

#include "EstimateTestSupport.h"
#include "data/DbGrid.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleSite.h"
#include "report/ReportPreview.h"
#include "data/SessionState.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace RegisterFixture;

namespace {

// Reads the ESTIMATE column of the browse query in its current row order, so a comparison checks
// both which estimates are shown and the order they are in.
QStringList gridNumbers(TfrmEstSelect& w)
{
    return columnOf(w.BrowseData->qrybrwEstimate, QStringLiteral("ESTIMATE"));
}

// Collects the item texts in display order; an empty box gives an empty list, so one comparison
// checks the contents and their order.
QStringList pickList(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Closes the report preview as soon as it is shown, so that showing it never blocks.
class PreviewCloser : public QObject {
public:
    // A timer with interval 0 fires on each pass of whatever event loop is running, so a preview
    // shown inside a nested loop is found on that loop's first pass and closed.
    PreviewCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* preview = qobject_cast<ReportPreview*>(w); preview && preview->isVisible()) {
                    // The page count is taken before reject hides the preview, so it reflects what
                    // was actually shown.
                    pages = preview->pageCount();
                    // Only these two names are checked, always in this order, so a test can
                    // compare the result against a fixed list; isVisibleTo asks about visibility
                    // relative to the preview itself.
                    for (const char* name : {"btnLoad", "btnHelp"})
                        if (auto* b = preview->findChild<QWidget*>(QLatin1String(name)); b && b->isVisibleTo(preview))
                            buttons << QLatin1String(name);
                    preview->reject();
                }
            }
        });
        // Watching lasts as long as this object: the timer member is destroyed with it, so a
        // closer declared in a scope stops acting when that scope ends.
        m_timer.start(0);
    }
    // Stays -1 when no visible preview appeared while the closer was alive.
    int pages = -1;
    QStringList buttons;   // the preview's Load and Help buttons that were shown

private:
    QTimer m_timer;
};

// Every line of every page the analysis report made last.
QStringList reportLines(TfrmEstSelect& w)
{
    // Joins the lines of all pages in page order; the tests use contains and count on the result,
    // so a figure printed on two pages is counted twice.
    QStringList lines;
    for (const ReportPage& page : w.frReport1.pages().pages)
        lines += page.lines();
    return lines;
}

// Where the characters of a caption are drawn, in the coordinates of its window.
QRect textRectOf(const QLabel* label)
{
    // The '&' mnemonic marker is not drawn, so it is removed from a copy before measuring; the
    // label's own text is left unchanged.
    const QString shown = QString(label->text()).remove(QLatin1Char('&'));
    // Asks the style where it would draw the text within the contents rectangle, using the label's
    // alignment. The result is then mapped to window coordinates so it can be compared with the
    // buddy's rectangle from rectInWindow.
    const QRect inLabel = label->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), label->alignment(),
                                                       true, shown);
    return QRect(label->mapTo(label->window(), inLabel.topLeft()), inLabel.size());
}

// The whole widget's rectangle in its window's coordinates: its origin is mapped and its size is
// kept.
QRect rectInWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Something that is not the window takes a key's press and closes: a message box of the window, the
// calendar of a date box, the drop-down of a pick list.
enum class Elsewhere { MessageBox, Calendar, DropDown };

} // namespace

// Registering the enum lets it be used as a QTest data column type.
Q_DECLARE_METATYPE(Elsewhere)

class TestEstSelect : public QObject {
    Q_OBJECT
private slots:
    // A UK English locale makes dates print as dd/MM/yyyy and money with comma thousands, which is
    // the form the expected report lines use. Settings are redirected to a temporary file, and one
    // database is built for the whole test case; the tests that add rows delete them again.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        initTests();
        QVERIFY(m_settingsDir.isValid());
        Settings::setFilePathOverride(m_settingsDir.filePath(QStringLiteral("Brenvale.ini")));
        m_db = std::make_unique<TestDatabase>();
        // Besides E1003, the customer and site rows feed the pick lists. The test that opens the
        // window expects the customer list in alphabetical order even though Harbour Homes is
        // inserted first.
        runSql(m_db->params(),
               EstimatesFixture
                   + QStringList{
                       // A second estimate on the first's day, later in the day.
                       QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, CLIENT, SITE, STATUS) VALUES "
                                      "('E1003', 'Ann', '2024-03-05 16:30:00', 'Harbour Homes', 'Dock Road', 'Active')"),
                       QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, AVEMARKUP) VALUES ('E1003', 0, 7.5)"),
                       QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('Harbour Homes')"),
                       QStringLiteral("INSERT INTO CUSTOMER (NAME) VALUES ('City Council')"),
                       QStringLiteral("INSERT INTO SITE (NAME) VALUES ('Quay Street')")});
        // Every window is built from this session. Some tests copy it to vary the user or path,
        // and others change autoSearchEnabled on it directly.
        m_session.databasePath = m_db->path();
        m_session.sessionUser = QStringLiteral("KELMDBA");
        m_session.reportsDir = TestSupport::binDir() + QStringLiteral("/Reports");
    }

    // Each test starts with no scripted dialogs and no settings file. Removing the file means a
    // rectangle saved when an earlier test's window closed never reaches the new window.
    // Auto-search is turned back on, and a fresh window is shown and made active.
    void init()
    {
        Dialogs::clearScript();
        QFile::remove(Settings::filePath());
        m_session.autoSearchEnabled = true;
        m_window = std::make_unique<TfrmEstSelect>(m_session);
        QVERIFY(m_window->connected());
        m_window->show();
        QVERIFY(TestSupport::activate(m_window.get()));
    }

    // Destroys the window after each test; tests that build their own window reset this one first,
    // so only one window exists.
    void cleanup() { m_window.reset(); }

    // The defaults span 1 January 2000 to today. Locating E1001 moves the current row there, and
    // the memo follows the current row.
    void opensOnEveryEstimateAtTheLastRow()
    {
        TfrmEstSelect& w = *m_window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Open Estimate"));
        QCOMPARE(w.BrowseData->qrybrwEstimate.recordCount(), 6);
        QCOMPARE(w.BrowseData->qrybrwEstimate.recNo(), 5);
        QCOMPARE(w.edDateStart->date(), QDate(2000, 1, 1));
        QCOMPARE(w.edDateFinish->date(), QDate::currentDate());
        QCOMPARE(pickList(w.dbluCustomer), (QStringList{"City Council", "Harbour Homes"}));
        QCOMPARE(pickList(w.dbluSite), QStringList{"Quay Street"});
        QVERIFY(w.BrowseData->qrybrwEstimate.locate(QStringLiteral("ESTIMATE"), {QStringLiteral("E1001")}));
        QCOMPARE(w.DBMemo1->toPlainText(), QStringLiteral("First note"));
    }

    // Each keystroke searches while auto-search is on. Lower-case "harbour h" finds the Harbour
    // Homes estimates, so matching ignores case. Deleting two characters leaves "harbour", which
    // matches one more row, so deleting characters searches again too.
    void typingSearchesAsYouType()
    {
        TfrmEstSelect& w = *m_window;
        w.edCustomer->setFocus();
        QTest::keyClicks(w.edCustomer, QStringLiteral("harbour h"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Open Estimate - Displaying: Current Seletion Criteria"));
        QCOMPARE(gridNumbers(w), (QStringList{"E1001", "E1003"}));   // ordered by date
        QTest::keyClick(w.edCustomer, Qt::Key_Backspace);
        QTest::keyClick(w.edCustomer, Qt::Key_Backspace);
        QCOMPARE(gridNumbers(w), (QStringList{"E1001", "E1003", "E1002"}));
    }

    // With auto-search still on, typing in the status box does not search. The second check
    // expects the window to see autoSearchEnabled switched off on m_session after the window was
    // built. Only the explicit search applies both criteria together.
    void statusBoxAndSwitchedOffAutoSearchWaitForSearch()
    {
        TfrmEstSelect& w = *m_window;
        QTest::keyClicks(w.EdStatus, QStringLiteral("lost"));
        QCOMPARE(w.BrowseData->qrybrwEstimate.recordCount(), 6);
        m_session.autoSearchEnabled = false;
        QTest::keyClicks(w.edEstimator, QStringLiteral("Bob"));
        QCOMPARE(w.BrowseData->qrybrwEstimate.recordCount(), 6);
        w.ActionSearch->trigger();
        QCOMPARE(gridNumbers(w), QStringList{"E2001"});
    }

    // Input is cut to seven characters and turned to upper case: "e1001xyz" becomes "E1001XY". Two
    // backspaces leave "E1001", which finds both E1001 and E1001X, so the number is matched as a
    // prefix.
    void numberBoxTakesSevenCharactersInUpperCase()
    {
        TfrmEstSelect& w = *m_window;
        QTest::keyClicks(w.edEstimate, QStringLiteral("e1001xyz"));
        QCOMPARE(w.edEstimate->text(), QStringLiteral("E1001XY"));
        QTest::keyClick(w.edEstimate, Qt::Key_Backspace);
        QTest::keyClick(w.edEstimate, Qt::Key_Backspace);
        QCOMPARE(gridNumbers(w), (QStringList{"E1001", "E1001X"}));
    }

    // setCurrentIndex does not emit activated, because Qt emits that signal only for user choices,
    // so the choice is signalled by hand.
    void pickListFillsTheBoxAndSearches()
    {
        TfrmEstSelect& w = *m_window;
        const int index = w.dbluCustomer->findText(QStringLiteral("City Council"));
        w.dbluCustomer->setCurrentIndex(index);
        emit w.dbluCustomer->activated(index);
        QCOMPARE(w.edCustomer->text(), QStringLiteral("City Council"));
        QCOMPARE(gridNumbers(w), (QStringList{"E1001X", "E2001"}));

        // Entering the list forgets the choice; a right click empties the box beside it.
        w.dbluCustomer->setFocus();
        // Entering the list resets it to no selection.
        QCOMPARE(w.dbluCustomer->currentIndex(), -1);
        // The right click empties the box, and the search reruns with no client criterion, which
        // brings back all six rows.
        QTest::mouseClick(w.edCustomer, Qt::RightButton);
        QCOMPARE(w.edCustomer->text(), QString());
        QCOMPARE(w.BrowseData->qrybrwEstimate.recordCount(), 6);
    }

    // Auto-search is switched off so the setText calls do not search. Clear then empties the
    // number and estimator boxes, resets both dates to their defaults, keeps client, site and
    // status, and leaves both pick lists empty.
    void clearKeepsClientSiteAndStatus()
    {
        TfrmEstSelect& w = *m_window;
        m_session.autoSearchEnabled = false;
        w.edEstimate->setText(QStringLiteral("E1"));
        w.edEstimator->setText(QStringLiteral("Ann"));
        w.edCustomer->setText(QStringLiteral("Harbour"));
        w.edSite->setText(QStringLiteral("Quay"));
        w.EdStatus->setText(QStringLiteral("Won"));
        w.edDateStart->setDate(QDate(2024, 3, 1));
        w.edDateFinish->setDate(QDate(2024, 3, 2));
        w.ActionClear->trigger();
        QCOMPARE(w.edEstimate->text(), QString());
        QCOMPARE(w.edEstimator->text(), QString());
        QCOMPARE(w.edCustomer->text(), QStringLiteral("Harbour"));
        QCOMPARE(w.edSite->text(), QStringLiteral("Quay"));
        QCOMPARE(w.EdStatus->text(), QStringLiteral("Won"));
        QCOMPARE(w.edDateStart->date(), QDate(2000, 1, 1));
        QCOMPARE(w.edDateFinish->date(), QDate::currentDate());
        QCOMPARE(w.dbluCustomer->count(), 0);
        QCOMPARE(w.dbluSite->count(), 0);
    }

    // The values are object names looked up with findChild, so they must match the widgets' object
    // names exactly.
    void enterInAnyBoxOpensTheCurrentRow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("estimator") << "edEstimator";
        QTest::newRow("status") << "EdStatus";
        QTest::newRow("date") << "edDateStart";
        QTest::newRow("grid") << "DBGrid1";
    }

    // The key goes to whichever widget holds the focus after setFocus. Accepting hides the window
    // and hands over the current row's number, here E1002.
    void enterInAnyBoxOpensTheCurrentRow()
    {
        QFETCH(QString, box);
        TfrmEstSelect& w = *m_window;
        QVERIFY(w.BrowseData->qrybrwEstimate.locate(QStringLiteral("ESTIMATE"), {QStringLiteral("E1002")}));
        QWidget* target = w.findChild<QWidget*>(box);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        QCOMPARE(w.SelectedEstimate, QStringLiteral("E1002"));
    }

    // With the first row current, a double click on the grid accepts with E1001.
    void doubleClickOpensAndAnEmptyGridHandsOverNothing()
    {
        TfrmEstSelect& w = *m_window;
        w.BrowseData->qrybrwEstimate.first();
        emit w.DBGrid1->doubleClicked(w.DBGrid1->model()->index(0, 0));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.SelectedEstimate, QStringLiteral("E1001"));

        // Accepting hid the window, so it is shown again. "NONE" matches no estimate, and
        // auto-search empties the grid.
        w.show();
        w.edEstimate->setText(QStringLiteral("NONE"));
        QVERIFY(w.BrowseData->qrybrwEstimate.isEmpty());
        // Open still accepts with an empty grid, so a caller must check SelectedEstimate as well
        // as the dialog's result.
        w.ActionOpen->trigger();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.SelectedEstimate, QString());
    }

    // F2 moves to the grid, F3 to the memo and F4 back to the number box; Escape then rejects with
    // nothing chosen.
    void escapeCancelsAndFunctionKeysMoveTheFocus()
    {
        TfrmEstSelect& w = *m_window;
        w.edSite->setFocus();
        QTest::keyClick(w.edSite, Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBGrid1));
        QTest::keyClick(w.DBGrid1, Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBMemo1));
        QTest::keyClick(w.DBMemo1, Qt::Key_F4);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edEstimate));
        QTest::keyClick(w.edEstimate, Qt::Key_Escape);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
        QCOMPARE(w.SelectedEstimate, QString());
    }

    // Each of the three things that can close is paired with each of the two keys that act on the
    // window.
    void keyLetGoAfterClosingSomethingElseDoesNothing_data()
    {
        QTest::addColumn<Elsewhere>("where");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter in a message box") << Elsewhere::MessageBox << int(Qt::Key_Return);
        QTest::newRow("Escape in a message box") << Elsewhere::MessageBox << int(Qt::Key_Escape);
        QTest::newRow("Enter in the calendar") << Elsewhere::Calendar << int(Qt::Key_Return);
        QTest::newRow("Escape in the calendar") << Elsewhere::Calendar << int(Qt::Key_Escape);
        QTest::newRow("Enter in a drop-down") << Elsewhere::DropDown << int(Qt::Key_Return);
        QTest::newRow("Escape in a drop-down") << Elsewhere::DropDown << int(Qt::Key_Escape);
    }

    // The window must act only on a key whose press it received. Here the press closes something
    // else and only the release lands in the window. A result of 0 is the value a dialog keeps
    // until it is accepted or rejected.
    void keyLetGoAfterClosingSomethingElseDoesNothing()
    {
        QFETCH(Elsewhere, where);
        QFETCH(int, key);
        TfrmEstSelect& w = *m_window;
        // The box belongs to the window but is opened only in the message-box case; it lives on
        // the stack until the test ends.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Brenvo"), QStringLiteral("Search failed"),
                        QMessageBox::Ok, &w);
        QWidget* closing = nullptr;
        switch (where) {
        case Elsewhere::MessageBox:
            w.edCustomer->setFocus();
            box.open();
            // Only the window system's report: were the box the application's active window, the
            // offscreen platform would not hand activation back to this window when it closes.
            QVERIFY(QTest::qWaitForWindowActive(&box));
            closing = &box;
            break;
        case Elsewhere::Calendar: {
            w.edDateStart->setFocus();
            // A click 4 px inside the right edge at mid-height lands on the date box's arrow; the
            // popup it opens is the one the key then closes.
            const QPoint arrow(w.edDateStart->width() - 4, w.edDateStart->height() / 2);
            QTest::mouseClick(w.edDateStart, Qt::LeftButton, {}, arrow);
            closing = QApplication::activePopupWidget();
            break;
        }
        case Elsewhere::DropDown:
            w.dbluSite->setFocus();
            w.dbluSite->showPopup();
            closing = QApplication::activePopupWidget();
            break;
        }
        QVERIFY(closing && closing->isVisible());
        // The press goes to the popup's focused child when there is one, otherwise to the popup
        // itself.
        QTest::keyPress(closing->focusWidget() ? closing->focusWidget() : closing, Qt::Key(key));
        // Closing and the return of activation are processed through the event loop, so both
        // conditions are polled.
        QTRY_VERIFY(!closing->isVisible());
        QTRY_VERIFY(w.isActiveWindow());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && focus->window() == &w);
        // Only the release is sent, and it goes to the widget that now has the focus in the
        // window.
        QTest::keyRelease(focus, Qt::Key(key));

        QVERIFY(w.isVisible());
        QCOMPARE(w.result(), 0);
        QCOMPARE(w.SelectedEstimate, QString());
        // Pressed and let go in the window, the key does its work.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!w.isVisible());
    }

    // With the estimator's own font at twice its size, as on a high-resolution screen.
    void datesAreWholeAndCaptionsStandBesideTheirBoxes()
    {
        // The default window is dropped so that the only window is the one built under the doubled
        // font.
        m_window.reset();
        const QFont normal = QApplication::font();
        QFont large = normal;
        large.setPointSizeF(normal.pointSizeF() * 2);
        QApplication::setFont(large);
        // The guard restores the normal font even when a QVERIFY returns early from the test.
        const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
        TfrmEstSelect w(m_session);
        w.show();
        QVERIFY(TestSupport::activate(&w));

        const QHeaderView* header = w.DBGrid1->horizontalHeader();
        const QAbstractItemView* view = w.DBGrid1;   // the widest cell of a column, as the view measures it
        // Columns 3 and 4 are checked to hold dates by their '/'. Each must be at least as wide as
        // its widest cell and its header, so no date or caption is cut short.
        for (int column : {3, 4}) {
            QVERIFY(w.DBGrid1->model()->index(0, column).data().toString().contains(QLatin1Char('/')));
            QVERIFY2(w.DBGrid1->columnWidth(column) >= view->sizeHintForColumn(column),
                     qPrintable(QStringLiteral("column %1: %2 < %3").arg(column).arg(w.DBGrid1->columnWidth(column))
                                    .arg(view->sizeHintForColumn(column))));
            QVERIFY(w.DBGrid1->columnWidth(column) >= header->sectionSizeHint(column));
        }
        // The grid's columns fill it.
        QCOMPARE(header->length(), header->width());

        // The gap allowed is twice the larger of the style's spacing and 6; a style that returns
        // -1 for this metric allows 12 px.
        const int spacing = w.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
        for (const QLabel* label : w.findChild<QGroupBox*>()->findChildren<QLabel*>()) {
            QVERIFY(label->buddy());
            const QRect text = textRectOf(label);
            const QRect box = rectInWindow(label->buddy());
            // The box must start right of the caption's drawn text and no further than the allowed
            // gap, and the caption's vertical centre must fall within the box's height.
            QVERIFY2(box.left() > text.right() && box.left() - text.right() <= 2 * std::max(spacing, 6),
                     qPrintable(QStringLiteral("%1 stands %2 px from its box").arg(label->text())
                                    .arg(box.left() - text.right())));
            QVERIFY(text.center().y() >= box.top() && text.center().y() <= box.bottom());
        }
    }

    // Letter case is the database's business on both sides: a word whose capitals are longer finds
    // itself, in the grid and in the analysis report.
    void clientAndSiteWithSharpSAreFound()
    {
        // The new estimate has its section row as well, so it takes part in both the grid and the
        // report.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO HEADER (ESTIMATE, DATESTART, CLIENT, SITE) VALUES "
                                               "('E3001', '2024-05-02', 'Straßenbau Nord', 'Große Straße 5')"),
                                QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO) VALUES ('E3001', 0)")});
        // The guard deletes the markup row before its header row, and it runs even when a check
        // fails, so later tests still see six estimates.
        const auto cleanup = qScopeGuard([this] {
            runSql(m_db->params(), {QStringLiteral("DELETE FROM SECTIONMARKUP WHERE ESTIMATE = 'E3001'"),
                                    QStringLiteral("DELETE FROM HEADER WHERE ESTIMATE = 'E3001'")});
        });
        TfrmEstSelect& w = *m_window;
        w.edCustomer->setFocus();
        QTest::keyClicks(w.edCustomer, QStringLiteral("straßenb"));
        QCOMPARE(gridNumbers(w), QStringList{"E3001"});
        // The client box is emptied so that only the site criterion applies to the next search.
        w.edCustomer->clear();
        QTest::keyClicks(w.edSite, QStringLiteral("GROßE STRAßE"));
        QCOMPARE(gridNumbers(w), QStringList{"E3001"});

        // The closer must exist before the report is triggered, so the preview it opens is closed
        // on the first loop pass.
        PreviewCloser closer;
        w.ActionReportEstimates->trigger();
        const QStringList lines = reportLines(w);
        QVERIFY(lines.contains(QStringLiteral("1 estimate listed")));
        QVERIFY(lines.contains(QStringLiteral("E3001")));
    }

    // Each estimate's cost, sell and profit printed to the cent, and every total the sum of the
    // figures printed above it: two estimates of a profit of 2,879.8049 print 2,879.80 each and
    // 5,759.60 together, in their group, in all and as the won estimates' total profit.
    void analysisReportTotalsWhatItPrints()
    {
        // The two estimates share a day, an estimator and a status, and their figures are
        // identical. Each profit is 1000.0024 + 1879.8025 = 2879.8049, and each sell is 4000.0049.
        QStringList rows;
        for (const char* number : {"F1001", "F1002"}) {
            rows << QStringLiteral("INSERT INTO HEADER (ESTIMATE, ESTIMATOR, DATESTART, CLIENT, SITE, STATUS) VALUES "
                                   "('%1', 'Cy', '2024-05-02 09:00:00', 'Northgate', 'Mill Lane', 'Won')").arg(QLatin1String(number))
                 << QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, TOTALMATCOST, TOTALFITCOST, TOTALMATLABCOST, "
                                   "TOTALMATUPLIFT, TOTALFITUPLIFT, AVEMARKUP) "
                                   "VALUES ('%1', 0, 555.2025, 1241.2125, 1796.415, 1000.0024, 1879.8025, 10)").arg(QLatin1String(number))
                 << QStringLiteral("INSERT INTO SECTIONSPREAD (ESTIMATE, SECTIONNO, GROSSMATLABSELL) VALUES ('%1', 0, 4000.0049)")
                        .arg(QLatin1String(number));
        }
        runSql(m_db->params(), rows);
        const auto cleanup = qScopeGuard([this] {
            runSql(m_db->params(), {QStringLiteral("DELETE FROM SECTIONMARKUP WHERE ESTIMATE STARTING WITH 'F1'"),
                                    QStringLiteral("DELETE FROM HEADER WHERE ESTIMATE STARTING WITH 'F1'")});
        });
        TfrmEstSelect& w = *m_window;
        // With auto-search on, setText restricts the grid to numbers starting F1, and the report
        // follows that restriction.
        w.edEstimate->setText(QStringLiteral("F1"));
        PreviewCloser closer;
        w.ActionReportEstimates->trigger();
        const QStringList lines = reportLines(w);
        // Exact sums would print 3,592.83, 8,000.01 and 5,759.61 (2 × 4000.0049 = 8000.0098). The
        // printed totals are the sums of the printed rows instead: 2 × 1,796.41 = 3,592.82 and 2 ×
        // 4,000.00 = 8,000.00.
        QVERIFY(lines.contains(QStringLiteral("2 estimates listed")));
        // Material 555.20 and labour 1,241.21 make the cost; the uplifts 1,000.00 and 1,879.80 the
        // profit. Each twice as a row; the totals twice, in the day's group and in all.
        for (const auto& [figure, times] : {std::pair{"1,796.41", 2}, std::pair{"4,000.00", 2}, std::pair{"3,592.82", 2},
                                            std::pair{"8,000.00", 2}})
            QVERIFY2(lines.count(QLatin1String(figure)) == times, qPrintable(figure + (" in " + lines.join(u'|'))));
        // Two rows and the average per won estimate; the two totals and the won estimates' profit.
        QCOMPARE(lines.count(QStringLiteral("2,879.80")), 3);
        // 2 × 2,879.80 = 5,759.60; halving that for the won average gives back 2,879.80, the third
        // occurrence counted above.
        QCOMPARE(lines.count(QStringLiteral("5,759.60")), 3);
        for (const char* exact : {"1,796.42", "3,592.83", "8,000.01", "5,759.61"})
            QVERIFY2(!lines.contains(QLatin1String(exact)), exact);
    }

    // A path that does not exist makes the connection fail. The customer and site modules are then
    // never built, and two messages are shown, the second being the window's own.
    void unreachableDatabaseIsReportedAndNothingElseBuilt()
    {
        SessionState session = m_session;
        session.databasePath += QStringLiteral(".missing");
        Dialogs::clearScript();
        TfrmEstSelect w(session);
        QVERIFY(!w.connected());
        QVERIFY(!w.CustomerData && !w.SiteData);
        QCOMPARE(Dialogs::shownTexts().size(), 2);   // the database's error, then the window's
        QCOMPARE(Dialogs::shownTexts().last(),
                 QStringLiteral("Unable to Connect to Database.\rSee your Administrator to Set up connection."));
    }

    // An address book the user may not read costs its pick list, not the window.
    void unreadablePickListLeavesTheWindowUsable()
    {
        // The restricted user loses read access to SITE through its role. The guard grants it back
        // even when a check fails, so the other tests keep their site list.
        const ConnectionParams alice = EstimateTests::estimatorUser(m_db->params());
        runSql(m_db->params(), {QStringLiteral("REVOKE SELECT ON SITE FROM ESTIMATOR")});
        const auto restore = qScopeGuard(
            [this] { runSql(m_db->params(), {QStringLiteral("GRANT SELECT ON SITE TO ESTIMATOR")}); });
        SessionState session = m_session;
        session.sessionUser = alice.user;
        session.sessionRole = alice.role;
        Dialogs::clearScript();
        TfrmEstSelect w(session);
        QVERIFY(w.connected());
        // Only the database's refusal is shown. The customer list and the grid still fill, and
        // only the site list stays empty.
        QCOMPARE(Dialogs::shownTexts().size(), 1);   // the database's refusal
        QCOMPARE(pickList(w.dbluCustomer), (QStringList{"City Council", "Harbour Homes"}));
        QCOMPARE(w.dbluSite->count(), 0);
        QCOMPARE(w.BrowseData->qrybrwEstimate.recordCount(), 6);
    }

    void savedRectangleIsCutToTheScreenAndWrittenOnClose()
    {
        // The default window is dropped so that it cannot save its rectangle over the values
        // written next.
        m_window.reset();
        const QRect area = primaryWorkArea();
        Settings settings;
        settings.writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectTop"), area.top() + 10);
        settings.writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectLeft"), area.left() + 20);
        // Right lies 500 px beyond the work area, so the window has to be cut. Bottom minus top
        // gives 560 − 10 = 550, which becomes the geometry's height.
        settings.writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectRight"), area.right() + 500);
        settings.writeInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectBottom"), area.top() + 560);
        TfrmEstSelect w(m_session);
        w.show();
        QVERIFY(TestSupport::activate(&w));
        // Cut where the frame meets the work area's right edge.
        QTRY_COMPARE(w.frameGeometry().right(), area.right());
        QCOMPARE(w.geometry().topLeft(), QPoint(area.left() + 20, area.top() + 10));
        QCOMPARE(w.geometry().height(), 550);
        // Rejecting writes the rectangle back. Right and Bottom are stored as left + width and top
        // + height, one past QRect's own right() and bottom(), and no width key is written.
        w.reject();
        QCOMPARE(settings.readInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectLeft"), 0), w.geometry().left());
        QCOMPARE(settings.readInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectRight"), 0),
                 w.geometry().left() + w.geometry().width());
        QCOMPARE(settings.readInteger(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectBottom"), 0),
                 w.geometry().top() + w.geometry().height());
        QVERIFY(!settings.valueExists(QStringLiteral("FormSize"), QStringLiteral("frmEstSelectWidth")));
    }

    // init removed the settings file, so the saved bounds default to the work area, and the outer
    // frame, not just the client area, fits it exactly.
    void withoutSavedRectangleTheWindowCoversTheWorkArea()
    {
        QCOMPARE(m_window->SavedBounds, Bounds::fromGeometry(primaryWorkArea()));
        QTRY_COMPARE(m_window->frameGeometry(), primaryWorkArea());   // the frame too stays inside
    }

    // Each row gives an order, the caption that starts its group headers and the headers expected
    // in order. "Ann" before "Bob" before "ann" shows the grouping keeps case apart, with capitals
    // first. The last row expects no "Date: " headers after a date-grouped run, so an earlier
    // run's grouping must not linger.
    void analysisReportGroupsByTheChosenOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("Date") << int(EstimateOrder::Date) << "Date: "
                              << QStringList{"Date: 28/02/2024", "Date: 05/03/2024", "Date: 06/03/2024", "Date: 31/03/2024",
                                             "Date: 01/04/2024"};
        QTest::newRow("Estimator") << int(EstimateOrder::Estimator) << "Estimator: "
                                   << QStringList{"Estimator: Ann", "Estimator: Bob", "Estimator: ann"};
        QTest::newRow("Status") << int(EstimateOrder::Status) << "Status: "
                                << QStringList{"Status: Active", "Status: LOST", "Status: Lost", "Status: Won", "Status: won"};
        QTest::newRow("Client") << int(EstimateOrder::Client) << "Client: "
                                << QStringList{"Client: Acme Ltd", "Client: City Council", "Client: Harbour Homes",
                                               "Client: harbour view"};
        QTest::newRow("Profit") << int(EstimateOrder::Profit) << "Profit Margin: "
                                << QStringList{"Profit Margin: 1.00%", "Profit Margin: 3.00%", "Profit Margin: 5.0002%",
                                               "Profit Margin: 7.50%", "Profit Margin: 10.00%", "Profit Margin: 20.0001%"};
        QTest::newRow("Estimate, after a grouped run") << int(EstimateOrder::Estimate) << "Date: " << QStringList{};
    }

    void analysisReportGroupsByTheChosenOrder()
    {
        QFETCH(int, order);
        QFETCH(QString, caption);
        QFETCH(QStringList, headers);
        TfrmEstSelect& w = *m_window;
        // For the estimate order, a date-grouped report is run first with its own closer.
        if (order == int(EstimateOrder::Estimate)) {
            w.rgOrder->button(int(EstimateOrder::Date))->setChecked(true);
            PreviewCloser closer;
            w.ActionReportEstimates->trigger();
        }
        // The order buttons carry the EstimateOrder values as their ids.
        w.rgOrder->button(order)->setChecked(true);
        PreviewCloser closer;
        w.ActionReportEstimates->trigger();
        // A single page with Load and Help showing, and no message raised, are expected for every
        // order.
        QCOMPARE(closer.pages, 1);
        QCOMPARE(closer.buttons, (QStringList{"btnLoad", "btnHelp"}));
        QVERIFY(Dialogs::shownTexts().isEmpty());

        const QStringList lines = reportLines(w);
        QStringList shown;
        for (const QString& line : lines) {
            if (line.startsWith(caption))
                shown << line;
        }
        QCOMPARE(shown, headers);
        QVERIFY(lines.contains(QStringLiteral("6 estimates listed")));
        // Two won with 100.0001 profit between them, two lost; the averages round half to even.
        QVERIFY(lines.contains(QStringLiteral("100.00")));
        QVERIFY(lines.contains(QStringLiteral("50.00")));
        QVERIFY(lines.contains(QStringLiteral("12.50 %")));
        QVERIFY(lines.contains(QStringLiteral("50.0 %")));
    }

    // With auto-search off, setting the status does not search, yet the report lists two
    // estimates. So the report applies the boxes' criteria when it runs, and "won" matches both
    // "Won" and "won".
    void analysisReportFollowsTheCriteria()
    {
        TfrmEstSelect& w = *m_window;
        m_session.autoSearchEnabled = false;
        w.EdStatus->setText(QStringLiteral("won"));
        PreviewCloser closer;
        w.ActionReportEstimates->trigger();
        const QStringList lines = reportLines(w);
        QVERIFY(lines.contains(QStringLiteral("2 estimates listed")));
        QVERIFY(lines.contains(QStringLiteral("E1001")));
        QVERIFY(!lines.contains(QStringLiteral("E2001")));
    }

    void analysisReportToThePrinter()
    {
        TfrmEstSelect& w = *m_window;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("analysis.pdf"));
        // Output goes to a PDF in a temporary directory, so printing leaves a file whose header
        // can be checked.
        w.printer().setOutputFormat(QPrinter::PdfFormat);
        w.printer().setOutputFileName(pdf);
        w.rgReport->button(TfrmEstSelect::Printer)->setChecked(true);
        w.ActionReportEstimates->trigger();
        // Exactly one dialog is recorded, of the print kind.
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Print);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
    }

private:
    // Holds the redirected settings file for the whole test case.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestDatabase> m_db;
    // The session is shared by the windows built in init; init resets autoSearchEnabled because
    // some tests switch it off.
    SessionState m_session;
    std::unique_ptr<TfrmEstSelect> m_window;
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, with init
// and cleanup around each one.
QTEST_MAIN(TestEstSelect)
#include "test_estselect.moc"
