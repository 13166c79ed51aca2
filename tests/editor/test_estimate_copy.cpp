/*
 * Drives the estimate window's Save Copy As dialog (Ctrl+A) and header dialog (Ctrl+H) through
 * real keys and clicks, then checks HEADER rows through headerRow and the window's own state.
 * saveAs and headerDialog wrap EditorFixture::withModal: they activate the main window, press the
 * key on pcEstimate, hand the modal dialog to the test's handler and check which dialog class came
 * up. prepareDatabase seeds a full customer, a bare customer and a site, plus a HEADER trigger
 * raising REFUSED_HERE that the refusal tests depend on. Tests that change DEFAULTS, QUOTE or
 * JOB_STATUS set or restore those rows themselves.
 */
#include "DialogDriver.h"
#include "EditorFixture.h"

#include "data/Connection.h"
#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmCharts.h"
#include "editor/TfrmEstCopy.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmHeaderEdit.h"
#include "platform/Dialogs.h"
#include "shared/EstimateNumbering.h"
#include "shared/TDataModulebrwEstimate.h"
#include "shell/TfrmMain.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QChart>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>

using DialogDriver::activate;
using DialogDriver::key;

namespace {

// The address-book entries the dialogs take over, written once for the whole run.
const QStringList CustomerColumns{"NAME", "ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE", "PHONE", "FAX", "EMAIL",
                                  "TITLE", "FIRST_NAME", "LAST_NAME", "CONTACT"};
// AcmeValues lines up index by index with CustomerColumns and with HeaderClientColumns, so
// AcmeValues[i] is what a copy's HeaderClientColumns[i] should hold. For example, index 3, TOWN,
// goes to CLIENT4. The empty TITLE matters to the contact joined in picksAndChangedColumnsOnly.
const QStringList AcmeValues{"Acme Ltd", "1 Mill Lane", "Upper Floor", "Leeds", "Yorks", "LS1 1AA", "0113 1", "0113 2",
                             "buyer@acme.test", "", "Ann", "Lee", "Ms Ann Lee"};
const QStringList HeaderClientColumns{"CLIENT", "CLIENT2", "CLIENT3", "CLIENT4", "CLIENT5", "CLIENT6", "CLIENT_PHONE",
                                      "CLIENT_FAX", "CLIENT_EMAIL", "CLIENT_TITLE", "CLIENT_FIRST_NAME",
                                      "CLIENT_LAST_NAME", "CLIENT_CONTACT"};
// The site columns put CONTACT before EMAIL, matching SITE_CONTACT before SITE_EMAIL in
// HeaderSiteColumns, so YardValues is read against both by index.
const QStringList SiteColumns{"NAME", "ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE", "PHONE", "FAX", "CONTACT", "EMAIL"};
const QStringList YardValues{"North Yard", "Dock Road", "Gate 4", "Hull", "East Riding", "HU1 2BB", "01482 1", "01482 2",
                             "Site Office", "yard@site.test"};
const QStringList HeaderSiteColumns{"SITE", "SITE2", "SITE3", "SITE4", "SITE5", "SITE6", "SITE_PHONE", "SITE_FAX",
                                    "SITE_CONTACT", "SITE_EMAIL"};
// The customer name the HEADER trigger refuses.
const QString Refused = "Refused Ltd";

QString quoted(const QString& text)
{
    // Doubles every single quote before wrapping, so O'Neil becomes 'O''Neil' in the statement
    // text.
    return "'" + QString(text).replace("'", "''") + "'";
}

// Every value is written as a quoted text literal, the empty title included.
QString insertSql(const QString& table, const QStringList& columns, const QStringList& values)
{
    QStringList texts;
    for (const QString& v : values)
        texts << quoted(v);
    return QString("insert into %1 (%2) values (%3)").arg(table, columns.join(", "), texts.join(", "));
}

// A whole row of one estimate's header, by column, as texts (null stays null).
QVariantMap headerRow(Connection& db, const QString& estimate)
{
    // An estimate without a header row gives an empty map, which exists relies on. A null column
    // becomes an invalid QVariant, so comparing two maps tells null apart from an empty text.
    QVariantMap row;
    Query q(db, "select * from HEADER where ESTIMATE = :E");
    q.param("E").setAsString(estimate);
    q.open();
    if (!q.isEmpty())
        for (const QString& name : q.fieldNames())
            row.insert(name, q.field(name).isNull() ? QVariant() : QVariant(q.field(name).asString()));
    q.close();
    // Commits after the read so the test connection carries no open transaction into the next read
    // or statement.
    db.commit();
    return row;
}

QString text(const QVariantMap& row, const QString& column)
{
    // A missing or null column reads as an empty text. Callers that must tell null from blank look
    // at the QVariant itself, as headerOfTheCopy does for LETTER_TEXT.
    return row.value(column).toString();
}

} // namespace

// Save Copy As and the estimate header dialog, driven through the estimate window's own keys.
class TestEstimateCopy : public EstimateWindowTest {
    Q_OBJECT
public:
    TestEstimateCopy() : EstimateWindowTest(QStringLiteral("X")) {}

private:
    // Runs every statement first and commits once at the end; DDL goes through here too.
    void exec(const QStringList& statements)
    {
        for (const QString& sql : statements) {
            Query q(db(), sql);
            q.execute();
        }
        db().commit();
    }

    qint64 nextEstimateNo()
    {
        Query q(db(), "select NEXTESTIMATENO from DEFAULTS");
        q.open();
        const qint64 n = q.field(0).asInteger();
        q.close();
        db().commit();
        return n;
    }

    // True when headerRow finds a HEADER row for the number.
    bool exists(const QString& estimate) { return !headerRow(db(), estimate).isEmpty(); }

    // An estimate whose header names the client, the site and the letter.
    QString estimateFor(const QString& client, const QString& site)
    {
        // The header gets known old values for client, site, client e-mail, site phone and letter,
        // which the copy tests compare against.
        const QString no = fx->createEstimate({2});
        exec({QString("update HEADER set CLIENT = %1, SITE = %2, CLIENT_EMAIL = 'old@client.test', "
                      "SITE_PHONE = 'old phone', LETTER_TEXT = 'Old letter' where ESTIMATE = %3")
                  .arg(quoted(client), quoted(site), quoted(no))});
        return no;
    }

    // Runs Save As on the window; `handle` works the dialog, which is closed afterwards if still open.
    void saveAs(TfrmEstimate* w, const std::function<void(TfrmEstCopy*)>& handle)
    {
        // The main window is activated first so the key press reaches the estimate window's page
        // control.
        activate(&fx->main());
        const QString shown = EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_A, Qt::ControlModifier); },
                                                       [&](QWidget* d) {
                                                           QVERIFY(TestSupport::activate(d));
                                                           handle(qobject_cast<TfrmEstCopy*>(d));
                                                       });
        // withModal reports which modal came up, so a different dialog fails here rather than in
        // the handler's cast.
        QCOMPARE(shown, QString("TfrmEstCopy"));
    }

    void headerDialog(TfrmEstimate* w, const std::function<void(TfrmHeaderEdit*)>& handle)
    {
        activate(&fx->main());
        const QString shown = EditorFixture::withModal([&] { key(w->pcEstimate, Qt::Key_H, Qt::ControlModifier); },
                                                       [&](QWidget* d) {
                                                           QVERIFY(TestSupport::activate(d));
                                                           handle(qobject_cast<TfrmHeaderEdit*>(d));
                                                       });
        QCOMPARE(shown, QString("TfrmHeaderEdit"));
    }

    static void manual(TfrmEstCopy* d, const QString& number)
    {
        // Clicking cbAuto switches from an automatic to a typed number, which is what enables
        // edEstimate.
        QTest::mouseClick(d->cbAuto, Qt::LeftButton);
        QVERIFY(d->edEstimate->isEnabled());
        d->edEstimate->setFocus();
        QTest::keyClicks(d->edEstimate, number);
    }

    // Alt+S is the Save As key of the copy dialog.
    static void pressSaveAs(QWidget* d) { key(d, Qt::Key_S, Qt::AltModifier); }

    void prepareDatabase(Connection&) override
    {
        // Acme Ltd has every customer column, Refused Ltd only a name, enough to be picked, and
        // North Yard every site column.
        exec({insertSql("CUSTOMER", CustomerColumns, AcmeValues),
              insertSql("CUSTOMER", {"NAME"}, {Refused}),
              insertSql("SITE", SiteColumns, YardValues),
              "create exception REFUSED_HERE 'This change is refused here.'"});
        // A header change the database refuses: a client of that name, or an estimator "REFUSED".
        exec({"create trigger HEADER_REFUSE for HEADER before update as begin "
              "if (new.CLIENT = 'Refused Ltd' or new.ESTIMATOR = 'REFUSED') then exception REFUSED_HERE; end"});
    }

private slots:
    // Automatic and typed numbers: a free number is used and the counter moves past it; taken
    // numbers are skipped; a hundred taken ones lead to typing by hand; a typed number must be
    // given and must be new. Whenever no copy is made the window stays on its estimate.
    void numbering()
    {
        struct Case {
            const char* name;
            qint64 next;
            QStringList taken;
            QString typed;            // null: automatic
            QString expected;         // the copy's number; empty: no copy
            // The DEFAULTS counter expected after the case.
            qint64 nextAfter;
            const char* question;     // asked; answered Yes
        };
        // With N600 and N601 taken, counter 600 gives N602 and moves to 603. With N700 to N799
        // taken, the question is asked and the counter ends at 800. Typed numbers leave the
        // counter alone and are upper-cased, so n-typed becomes N-TYPED.
        const QList<Case> cases{
            {"free", 500, {}, {}, "N500", 501, nullptr},
            {"taken", 600, {"N600", "N601"}, {}, "N602", 603, nullptr},
            {"100 taken", 700, [] { QStringList l; for (int i = 700; i < 800; ++i) l << "N" + QString::number(i); return l; }(),
             {}, {}, 800, AllAutoNumbersTakenMessage},
            {"typed", 900, {}, "n-typed", "N-TYPED", 900, nullptr},
            {"typed empty", 900, {}, "", {}, 900, NoEstimateCodeMessage},
            {"typed existing", 900, {"N950"}, "N950", {}, 900, EstimateExistsMessage},
        };
        for (const Case& c : cases) {
            Dialogs::clearScript();
            // Prefix and counter are set afresh for every case, since the previous case moved
            // them.
            exec({QString("update DEFAULTS set ESTIMATE_NO_PREFIX = 'N', NEXTESTIMATENO = %1").arg(c.next)});
            QStringList inserts;
            // Taken numbers exist only as bare HEADER rows.
            for (const QString& n : c.taken)
                inserts << QString("insert into HEADER (ESTIMATE) values ('%1')").arg(n);
            if (!inserts.isEmpty())
                exec(inserts);
            const QString original = fx->createEstimate({1});
            TfrmEstimate* w = fx->open(original);
            QVERIFY2(w, c.name);
            bool stayedOpen = false;
            saveAs(w, [&](TfrmEstCopy* d) {
                if (!c.typed.isNull())
                    manual(d, c.typed);
                // Automatic numbering and an existing typed number are answered Yes, the empty
                // typed number No.
                if (c.question)
                    Dialogs::queueAnswer(c.typed.isNull() || QString(c.question) == EstimateExistsMessage
                                             ? int(Dialogs::Yes)
                                             : int(Dialogs::No));
                pressSaveAs(d);
                // Read straight after the press: a dialog still visible means no copy was made.
                stayedOpen = d->isVisible();
                // After any question, the dialog is left on a typed and empty number.
                if (c.question) {
                    QVERIFY(!d->cbAuto->isChecked());
                    QVERIFY(d->edEstimate->isEnabled());
                    QVERIFY(d->edEstimate->text().isEmpty());
                }
            });
            // Either exactly the case's one question text was shown, or nothing.
            QCOMPARE(Dialogs::shownTexts(), c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList());
            QCOMPARE(nextEstimateNo(), c.nextAfter);
            const QString expected = c.expected.isEmpty() ? original : c.expected;
            // Without a copy the window keeps the original number; with one, both estimates exist.
            QVERIFY2(stayedOpen == c.expected.isEmpty(), c.name);
            QCOMPARE(w->EstimateNo, expected);
            if (!c.expected.isEmpty())
                QVERIFY2(exists(original) && exists(c.expected), c.name);
        }
    }

    // What the copy's header gets: the original's parties and letter, the chosen entries (all 13
    // client and 10 site columns), blanks for an emptied pick list, or the default letter.
    void headerOfTheCopy()
    {
        // The default letter that the newLetter cases expect.
        exec({"update QUOTE set LETTER_TEXT = 'Default letter'"});
        struct Case {
            const char* name;
            bool customer, site, clear, newLetter, noQuote;
        };
        const QList<Case> cases{
            {"existing", false, false, false, false, false},
            {"a name", true, true, false, false, false},
            {"emptied lookup", true, true, true, false, false},
            {"new letter", false, false, false, true, false},
            {"new letter without QUOTE row", false, false, false, true, true},
        };
        for (const Case& c : cases) {
            // The no-QUOTE case is the last one, so the deleted row stays gone only for it; a bare
            // QUOTE row is put back after the loop.
            if (c.noQuote)
                exec({"delete from QUOTE"});
            // The original names the entries themselves in the "emptied" case, so that the pick
            // lists start on them and the right click is what empties them.
            const QString original = c.clear || !c.customer ? estimateFor("Acme Ltd", "North Yard")
                                                             : estimateFor("Someone Else", "Elsewhere");
            // Kept to check that copying leaves the original as it was, and to give the expected
            // columns when a party is not picked.
            const QVariantMap before = headerRow(db(), original);
            TfrmEstimate* w = fx->open(original);
            QVERIFY(w);
            saveAs(w, [&](TfrmEstCopy* d) {
                if (c.customer)
                    QTest::mouseClick(d->rgCustomer->button(TfrmEstCopy::UseLookup), Qt::LeftButton);
                if (c.site)
                    QTest::mouseClick(d->rgSite->button(TfrmEstCopy::UseLookup), Qt::LeftButton);
                if (c.clear) {
                    // In the emptied case the pick list starts on the original's own customer, and
                    // the two right clicks clear both lists.
                    QCOMPARE(d->dbluCustomer->currentText(), QString("Acme Ltd"));
                    QTest::mouseClick(d->dbluCustomer, Qt::RightButton);
                    QTest::mouseClick(d->dbluSite, Qt::RightButton);
                    QCOMPARE(d->dbluCustomer->currentIndex(), -1);
                } else if (c.customer) {
                    QCOMPARE(d->dbluCustomer->currentIndex(), -1);   // "Someone Else" is no customer
                    d->dbluCustomer->setFocus();
                    // The typed text picks Acme Ltd and North Yard in the lists.
                    QTest::keyClicks(d->dbluCustomer, "Acme");
                    d->dbluSite->setFocus();
                    QTest::keyClicks(d->dbluSite, "North");
                }
                if (c.newLetter)
                    QTest::mouseClick(d->rgLetterText->button(TfrmEstCopy::NewDefaultLetter), Qt::LeftButton);
                pressSaveAs(d);
            });
            QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
            QVERIFY2(w->EstimateNo != original, c.name);
            const QVariantMap copy = headerRow(db(), w->EstimateNo);
            QCOMPARE(headerRow(db(), original), before);
            // Picked columns expect Acme's or the yard's values, or empty when the list was
            // emptied; unpicked ones expect the original's. Since text maps null to empty, a blank
            // and a null column both pass in the emptied case.
            for (int i = 0; i < HeaderClientColumns.size(); ++i) {
                const QString expected = !c.customer ? text(before, HeaderClientColumns[i])
                                                     : c.clear ? QString() : AcmeValues[i];
                QCOMPARE(text(copy, HeaderClientColumns[i]), expected);
            }
            for (int i = 0; i < HeaderSiteColumns.size(); ++i) {
                const QString expected = !c.site ? text(before, HeaderSiteColumns[i]) : c.clear ? QString() : YardValues[i];
                QCOMPARE(text(copy, HeaderSiteColumns[i]), expected);
            }
            // The letter stays the old one unless a new default letter is chosen. The new letter
            // is null when QUOTE has no row.
            if (!c.newLetter)
                QCOMPARE(text(copy, "LETTER_TEXT"), QString("Old letter"));
            else if (c.noQuote)
                QVERIFY(copy.value("LETTER_TEXT").isNull());
            else
                QCOMPARE(text(copy, "LETTER_TEXT"), QString("Default letter"));
        }
        // A QUOTE row is put back for later tests, without a letter text.
        exec({"insert into QUOTE (ID) values (1)"});
    }

    // A header change that the database refuses takes the copy with it; the window stays.
    void refusedHeaderLeavesNoCopy()
    {
        // Counter 1 with prefix R tells the test which number the failed copy drew.
        exec({"update DEFAULTS set ESTIMATE_NO_PREFIX = 'R', NEXTESTIMATENO = 1"});
        const QString original = estimateFor("Acme Ltd", "North Yard");
        TfrmEstimate* w = fx->open(original);
        QVERIFY(w);
        QString drawn;
        saveAs(w, [&](TfrmEstCopy* d) {
            // Picking Refused Ltd makes the copy's HEADER update fire the trigger.
            QTest::mouseClick(d->rgCustomer->button(TfrmEstCopy::UseLookup), Qt::LeftButton);
            d->dbluCustomer->setFocus();
            QTest::keyClicks(d->dbluCustomer, "Refused");
            QCOMPARE(d->dbluCustomer->currentText(), Refused);
            pressSaveAs(d);
            QVERIFY(d->isVisible());
            drawn = d->edEstimate->text();
        });
        // The drawn number is still in the box after the refusal.
        QCOMPARE(drawn, QString("R1"));
        QVERIFY(Dialogs::shownTexts().join(" ").contains("This change is refused here."));
        // The refusal took the copy with it: no header R1 exists, and the window, caption and
        // session all keep the original.
        QVERIFY(!exists("R1"));
        QCOMPARE(w->EstimateNo, original);
        QCOMPARE(w->windowTitle(), "Estimate: " + original);
        QCOMPARE(fx->main().session().currentEstimateNo, original);
        // No transaction is left open on the module's connection after the failure.
        QVERIFY(!w->EstimateData->dbEstimate.inTransaction());
        // The window still shows its own estimate.
        QVERIFY(w->EstimateData->qrySection.active());
        // The section query is still open on the original's one section, and the grid shows that
        // one row.
        QCOMPARE(w->EstimateData->qrySection.recordCount(), 1);
        QCOMPARE(w->EstimateData->qrySection.field("ESTIMATE").asString(), original);
        QCOMPARE(w->GridSection->model()->rowCount(), 1);
    }

    // After the copy the whole window works on it: the number, the data module, the caption, the
    // number the main window finds it by, the session (also after a later activation), its totals.
    void windowCarriesOnWithTheCopy()
    {
        exec({"update DEFAULTS set ESTIMATE_NO_PREFIX = 'K', NEXTESTIMATENO = 10"});
        const QString original = fx->createEstimate({3, 5});
        TfrmEstimate* w = fx->open(original);
        QVERIFY(w);
        saveAs(w, [&](TfrmEstCopy* d) { pressSaveAs(d); });
        QCOMPARE(w->EstimateNo, QString("K10"));
        QCOMPARE(w->EstimateData->EstimateNo, QString("K10"));
        QCOMPARE(w->windowTitle(), QString("Estimate: K10"));
        QMdiSubWindow* sub = fx->main().findEstimateWindow("K10");
        QVERIFY(sub && sub->widget() == w);
        QVERIFY(!fx->main().findEstimateWindow(original));
        QCOMPARE(fx->main().session().currentEstimateNo, QString("K10"));
        // Deactivating and reactivating the sub-window must leave the session on the copy, so the
        // activation handler reads the window's new number.
        fx->main().mdiArea()->setActiveSubWindow(nullptr);
        fx->main().mdiArea()->setActiveSubWindow(sub);
        QCOMPARE(fx->main().session().currentEstimateNo, QString("K10"));
        // The header and section queries were reopened on the copy.
        QCOMPARE(w->EstimateData->qryHeader.field("ESTIMATE").asString(), QString("K10"));
        QCOMPARE(w->EstimateData->qrySection.recordCount(), 2);
        QCOMPARE(w->EstimateData->qrySection.field("ESTIMATE").asString(), QString("K10"));
    }

    // The totals module of the window, where it has one, follows the copy too.
    void totalsFollowTheCopy()
    {
        exec({"update DEFAULTS set ESTIMATE_NO_PREFIX = 'T', NEXTESTIMATENO = 10"});
        const QString original = fx->createEstimate({3});
        TfrmEstimate* w = fx->open(original);
        QVERIFY(w);
        // The totals module is parented to the window and opened on the original before the copy
        // is made.
        w->TotalData = new TDataModuleTotal(bench->params(), w);
        w->TotalData->EstimateNo = original;
        w->TotalData->OpenMarkup();
        saveAs(w, [&](TfrmEstCopy* d) { pressSaveAs(d); });
        // After the copy it carries the new number, and its markup query is open on the copy's
        // rows.
        QCOMPARE(w->TotalData->EstimateNo, QString("T10"));
        QVERIFY(w->TotalData->qryMarkup.active());
        QCOMPARE(w->TotalData->qryMarkup.field("ESTIMATE").asString(), QString("T10"));
    }

    // After the header dialog the Markup tab, when it shows, reads its rows again.
    void markupReadAgainAfterTheHeaderDialog()
    {
        const QString no = fx->createEstimate({1});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        w->TotalData = new TDataModuleTotal(bench->params(), w);
        w->TotalData->EstimateNo = no;
        w->TotalData->OpenMarkup();
        // Alt+K switches pcEstimate to the Markup tab; the rows are read again only when that tab
        // shows.
        key(w->pcEstimate, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(w->pcEstimate->currentIndex(), int(TfrmEstimate::MarkupTab));
        // The rename is committed on the test connection, outside the module, so only a fresh read
        // can show it.
        exec({QString("update SECTIONMARKUP set SECTIONNAME = 'Renamed' where ESTIMATE = '%1' and SECTIONNO = 1").arg(no)});
        // Alt+U is the header dialog's Update key.
        headerDialog(w, [&](TfrmHeaderEdit* d) { key(d, Qt::Key_U, Qt::AltModifier); });
        QStringList names;
        Query& markup = w->TotalData->qryMarkup;
        // Rows are read by index through value(row, column), without moving the query's cursor.
        for (int row = 0; row < markup.recordCount(); ++row)
            names << markup.value(row, static_cast<int>(markup.fieldNames().indexOf("SECTIONNAME"))).toString();
        QVERIFY2(names.contains("Renamed"), qPrintable(names.join(", ")));
    }

    // The charts window, while it shows, follows every activation of an estimate window: a window
    // without totals leaves it empty. Hidden it is left alone.
    void activationRefreshesTheChartsWindow()
    {
        const QString charted = fx->createEstimate({1});
        // Two estimate windows are opened through the reopen list, and neither has a totals
        // module.
        const QString firstNo = fx->createEstimate({1}), secondNo = fx->createEstimate({1});
        fx->main().session().reopenList = QStringList{firstNo, secondNo};
        fx->main().ReopenEstimates();
        QMdiSubWindow* first = fx->main().findEstimateWindow(firstNo);
        QMdiSubWindow* second = fx->main().findEstimateWindow(secondNo);
        QVERIFY(first && second);
        // The charts window is fed by a provider returning this stack module, so the window is
        // deleted before the function returns.
        TDataModuleTotal totals(bench->params());
        totals.EstimateNo = charted;
        totals.OpenMarkup();
        // The export path is a temporary directory, removed when the test ends.
        QTemporaryDir exports;
        frmCharts = new TfrmCharts("KELMDBA", exports.path(), [&totals] { return &totals; });
        frmCharts->show();
        // The window system's report is what this test needs: no key goes to the charts window.
        frmCharts->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmCharts));
        // The uplift chart's title is the estimate number followed by " Uplift % Split".
        const QString title = charted + " Uplift % Split";
        QCOMPARE(frmCharts->chart(TfrmCharts::UpliftPage)->title(), title);

        // While the charts window is hidden, activating an estimate window leaves the chart
        // untouched.
        frmCharts->hide();
        QMdiArea* area = fx->main().mdiArea();
        area->setActiveSubWindow(first);
        QCOMPARE(frmCharts->chart(TfrmCharts::UpliftPage)->title(), title);

        frmCharts->show();
        frmCharts->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmCharts));
        QCOMPARE(frmCharts->chart(TfrmCharts::UpliftPage)->title(), title);
        activate(&fx->main());
        area->setActiveSubWindow(second);
        // Shown again, activating the second window, which has no totals, empties the chart's
        // title and series.
        QVERIFY(frmCharts->chart(TfrmCharts::UpliftPage)->title().isEmpty());
        QVERIFY(frmCharts->chart(TfrmCharts::UpliftPage)->series().isEmpty());
        delete frmCharts;
    }

    // SET_BUDGET_COST through the data module: the header takes row 0's budget cost, on the
    // connection given, committed; nothing else of the estimate moves.
    void setBudgetCostWritesTheHeaderOnly()
    {
        const QString no = fx->createEstimate({1});
        // update or insert, matched on ESTIMATE and SECTIONNO, puts 1234.5678 into row 0 whether
        // or not that row exists.
        exec({QString("update or insert into SECTIONSPREAD (ESTIMATE, SECTIONNO, BUDGETCOST) values ('%1', 0, 1234.5678) "
                      "matching (ESTIMATE, SECTIONNO)").arg(no)});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        const QVariantMap before = headerRow(db(), no);
        // A separate connection shows that SetBudgetCost writes and commits on the connection it
        // is given.
        Connection other(bench->params());
        other.connect();
        w->EstimateData->SetBudgetCost(other);
        QVERIFY(!other.inTransaction());
        QVariantMap after = headerRow(db(), no);
        // The four decimals come back as written.
        QCOMPARE(text(after, "BUDGETCOST"), QString("1234.5678"));
        after.remove("BUDGETCOST");
        QVariantMap expected = before;
        expected.remove("BUDGETCOST");
        // Apart from BUDGETCOST the header row is identical to before.
        QCOMPARE(after, expected);
    }

    // Update runs SET_BUDGET_COST even with nothing changed; a refused change is not written, the
    // budget cost is not set and the dialog stays; Cancel leaves everything as it was.
    void headerUpdateAndBudgetCost()
    {
        const QString no = estimateFor("Someone", "Somewhere");
        // Row 0 is given a budget cost of 77 for the final Update to copy into the header.
        exec({QString("update or insert into SECTIONSPREAD (ESTIMATE, SECTIONNO, BUDGETCOST) values ('%1', 0, 77) "
                      "matching (ESTIMATE, SECTIONNO)").arg(no)});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        const QVariantMap before = headerRow(db(), no);

        headerDialog(w, [&](TfrmHeaderEdit* d) {
            // An x is typed and then Escape cancels, so nothing is written.
            QTest::keyClicks(d->DBEdit2, "x");
            key(d, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(headerRow(db(), no), before);

        headerDialog(w, [&](TfrmHeaderEdit* d) {
            d->DBEdit2->setFocus();
            d->DBEdit2->selectAll();
            // REFUSED in DBEdit2 makes the trigger refuse the update, and the dialog stays open.
            QTest::keyClicks(d->DBEdit2, "REFUSED");
            key(d, Qt::Key_U, Qt::AltModifier);
            QVERIFY(d->isVisible());
        });
        QVERIFY(Dialogs::shownTexts().join(" ").contains("This change is refused here."));
        // Neither the refused change nor the budget cost reached the row.
        QCOMPARE(headerRow(db(), no), before);

        // The recorded refusal is cleared so the last step can check that no message is shown.
        Dialogs::clearScript();
        headerDialog(w, [&](TfrmHeaderEdit* d) {
            // Nothing has changed, yet Update still sets the budget cost.
            QVERIFY(d->changes().isEmpty());
            key(d, Qt::Key_U, Qt::AltModifier);
            QVERIFY(!d->isVisible());
        });
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QVariantMap after = headerRow(db(), no);
        // 77 is read back as 77.0000; everything else equals the row before.
        QCOMPARE(text(after, "BUDGETCOST"), QString("77.0000"));
        after.insert("BUDGETCOST", before.value("BUDGETCOST"));
        QCOMPARE(after, before);
    }

    // A budget cost that cannot be set is reported after the header change has been committed; the
    // dialog stays open and nothing is left pending on its connection.
    void failingBudgetCostKeepsTheHeaderChange()
    {
        const QString no = fx->createEstimate({1});
        // With row 0 of SECTIONMARKUP deleted, SET_BUDGET_COST has no totals row and fails.
        exec({QString("delete from SECTIONMARKUP where ESTIMATE = '%1' and SECTIONNO = 0").arg(no)});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        headerDialog(w, [&](TfrmHeaderEdit* d) {
            d->edCPhone->setFocus();
            QTest::keyClicks(d->edCPhone, "0200 300");
            key(d, Qt::Key_U, Qt::AltModifier);
            QVERIFY(d->isVisible());
            // The header change was committed before the budget cost failed, so the browse module
            // has no transaction and no pending changes.
            QVERIFY(!d->BrowseData->dbEstimate.inTransaction());
            QVERIFY(d->changes().isEmpty());
        });
        QVERIFY(Dialogs::shownTexts().join(" ").contains("has no totals row"));
        // The phone reached the database despite the error.
        QCOMPARE(text(headerRow(db(), no), "CLIENT_PHONE"), QString("0200 300"));
    }

    // The status comes from the list of job states; without that list the free-text box stands in,
    // and nothing is said about it.
    void statusListOrFreeText()
    {
        const QString no = fx->createEstimate({1});
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        headerDialog(w, [&](TfrmHeaderEdit* d) {
            // With JOB_STATUS readable, the list shows and the free-text box is hidden.
            QVERIFY(d->dbluStatus->isVisible() && d->dbluStatus->isEnabled());
            QVERIFY(!d->edStatus->isVisible());
            d->dbluStatus->setFocus();
            QTest::keyClicks(d->dbluStatus, "Pending");
            QCOMPARE(d->dbluStatus->currentText(), QString("Pending"));
            key(d, Qt::Key_U, Qt::AltModifier);
        });
        QCOMPARE(text(headerRow(db(), no), "STATUS"), QString("Pending"));

        // The list cannot be read while its column has another name.
        exec({"alter table JOB_STATUS drop constraint UQ_JOB_STATUS_DESCRIPTION"});
        // The constraint is dropped before the rename and recreated after the column gets its name
        // back, leaving JOB_STATUS as other tests expect.
        exec({"alter table JOB_STATUS alter DESCRIPTION to DESCRIPTION_GONE"});
        headerDialog(w, [&](TfrmHeaderEdit* d) {
            QVERIFY(!d->dbluStatus->isVisible());
            QVERIFY(d->edStatus->isVisible() && d->edStatus->isEnabled());
            // The free-text box starts on the status saved in the first step.
            QCOMPARE(d->edStatus->text(), QString("Pending"));
            d->edStatus->setFocus();
            d->edStatus->selectAll();
            QTest::keyClicks(d->edStatus, "Won");
            key(d, Qt::Key_U, Qt::AltModifier);
        });
        exec({"alter table JOB_STATUS alter DESCRIPTION_GONE to DESCRIPTION"});
        exec({"alter table JOB_STATUS add constraint UQ_JOB_STATUS_DESCRIPTION unique (DESCRIPTION)"});
        // No message was shown about the missing list.
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        QCOMPARE(text(headerRow(db(), no), "STATUS"), QString("Won"));
    }

    // Picking a customer overwrites its 13 columns (the contact joined from the name parts without
    // stray blanks), picking a site its 10; only the changed columns are written, so what another
    // user wrote into the row meanwhile stays.
    void picksAndChangedColumnsOnly()
    {
        const QString no = estimateFor("Someone", "Somewhere");
        TfrmEstimate* w = fx->open(no);
        QVERIFY(w);
        const QVariantMap before = headerRow(db(), no);
        // Clicks and then double-clicks the row whose first column equals the name, and fails the
        // test when no row matches.
        const auto pick = [](DbGrid* list, const QString& name) {
            QVERIFY(list->isVisible());
            QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data().toString() == name) {
                    const QRect rect = list->visualRect(model->index(row, 0));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                    return;
                }
            QFAIL(qPrintable(name + " is not in the list"));
        };
        headerDialog(w, [&](TfrmHeaderEdit* d) {
            d->edCName->setFocus();
            // Alt+S in the name box opens that party's pick list.
            key(d->edCName, Qt::Key_S, Qt::AltModifier);
            pick(d->luCustomer, "Acme Ltd");
            QVERIFY(!d->luCustomer->isVisible());
            d->edSName->setFocus();
            key(d->edSName, Qt::Key_S, Qt::AltModifier);
            pick(d->luSite, "North Yard");
            // Another user changes the letter and the discount level while the dialog is open.
            exec({QString("update HEADER set LETTER_TEXT = 'Theirs', DISCLEVEL = 3 where ESTIMATE = '%1'").arg(no)});
            d->edCTown->setFocus();
            d->edCTown->selectAll();
            // The town typed after the pick overrides Acme's Leeds.
            QTest::keyClicks(d->edCTown, "York");
            key(d, Qt::Key_U, Qt::AltModifier);
            QVERIFY(!d->isVisible());
        });
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        // LETTER_TEXT and DISCLEVEL were changed and committed by the test connection while the
        // dialog held its row.
        const QVariantMap after = headerRow(db(), no);
        QStringList expectedClient = AcmeValues;
        expectedClient[3] = "York";
        // The contact is joined from the empty title, Ann and Lee as "Ann Lee", not taken from
        // CONTACT's "Ms Ann Lee".
        expectedClient.last() = "Ann Lee";
        for (int i = 0; i < HeaderClientColumns.size(); ++i)
            QCOMPARE(text(after, HeaderClientColumns[i]), expectedClient[i]);
        for (int i = 0; i < HeaderSiteColumns.size(); ++i)
            QCOMPARE(text(after, HeaderSiteColumns[i]), YardValues[i]);
        // The other user's letter and discount level survive because Update writes only the
        // columns the dialog changed.
        QCOMPARE(text(after, "LETTER_TEXT"), QString("Theirs"));
        QCOMPARE(text(after, "DISCLEVEL"), QString("3"));
        // Columns the dialog never touched still hold their earlier values.
        for (const char* column : {"ESTIMATOR", "NOTE", "STATUS", "DATESTART", "NETTRADE"})
            QCOMPARE(after.value(column), before.value(column));
    }
};

QTEST_MAIN(TestEstimateCopy)
#include "test_estimate_copy.moc"
