// The Database window of a user whose role may only read most master data (an estimator): every
// change such a role may not make is refused at its save in words that say what the role may not
// change, nothing is written, and the list shows what is stored. What the role may change (a part's
// times, the address books) is saved as for anyone.
#include "MasterDataFixture.h"

#include "data/DbGrid.h"
#include "masterdata/AlternatePartsPage.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/DefaultsPage.h"
#include "masterdata/ManufacturersPage.h"
#include "masterdata/PartsPage.h"
#include "masterdata/ReportsPage.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModuleSupplier.h"
#include "masterdata/WholesalersPage.h"
#include "shared/TDataModuleAltPart.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QLineEdit>
#include <QTextEdit>

#include <functional>

using namespace MasterDataFixture;

namespace {

// The user name every test here logs in as; prepareDatabase grants it the ESTIMATOR role, and
// openOn is given both the name and that role.
const QString Estimator = QStringLiteral("MDREADER");

// What the role is told, naming the rows it may not change.
QString notPermitted(const char* rows)
{
    // The text the refusal must show. For example, notPermitted("wholesalers") gives "Your role
    // may not change wholesalers: only users with the role of Supervisor may. Your change has not
    // been saved."
    return QStringLiteral("Your role may not change %1: only users with the role of Supervisor may. Your change has not "
                          "been saved.")
        .arg(QString::fromLatin1(rows));
}

void click(DbNavigator* navigator, DbNavigator::Button button)
{
    // Clicks the widget the navigator shows for that button's action, so the press goes the way a
    // user's mouse goes rather than calling the action itself.
    QTest::mouseClick(navigator->widgetForAction(navigator->action(button)), Qt::LeftButton);
}

void clickDelete(DbNavigator* navigator)
{
    // The delete first asks a question; the OK is queued before the click so that question is
    // answered. errorsShown leaves the question out of the count of errors.
    Dialogs::queueAnswer(Dialogs::Ok);   // "Delete record?"
    click(navigator, DbNavigator::Delete);
}

template <typename Page>
Page& pageOf(TfrmDatabase& w, TfrmDatabase::Page page)
{
    // An unchecked cast: the caller must name the class that the page for that enum value really
    // is.
    return *static_cast<Page*>(w.page(page));
}

// A change the role may not make, made on its page as the user makes it.
struct Change {
    const char* name;
    char pageKey;                 // Ctrl+key picks the page
    TfrmDatabase::Page page;
    // Makes the change through the window. A failing QVERIFY inside it returns only from this
    // lambda, so the test checks currentTestFailed afterwards.
    std::function<void(TfrmDatabase&)> make;
    // The query the page lists its rows from; after the refusal it must neither be editing nor
    // hold pending updates.
    std::function<Query&(TfrmDatabase&)> list;
    const char* column;           // a column of the list ...
    // Gives one value per row, to be compared with column as the list holds it.
    const char* stored;           // ... as stored, for every row the list shows
    // False only where the stored query has no ORDER BY (default sections, alternate-part
    // members); both sides are then sorted before the comparison.
    bool ordered;                 // in the list's order; else compared as sets
    // Passed to notPermitted, so it is the phrase the message must name, e.g. "manufacturers or
    // their ranges" for both a manufacturer and a range.
    const char* rows;             // what the message names
    // Read before the window opens and again after the refusal and after leaving the page; all
    // three reads must be equal.
    const char* unchanged;        // what must be as it was
};

// Each of these returns the query one page lists from, so the table can name it as its list
// function.
Query& suppliers(TfrmDatabase& w) { return w.SupplierData->qrySupplier; }
Query& manufacturers(TfrmDatabase& w) { return w.ManData->qryManWide; }
Query& ranges(TfrmDatabase& w) { return w.ManData->qryManSub; }
Query& defaultsRow(TfrmDatabase& w) { return w.LookupData->qryDefaultView; }
Query& defaultSections(TfrmDatabase& w) { return w.LookupData->qryDefSection; }
Query& jobStates(TfrmDatabase& w) { return w.LookupData->qryJob_Status; }
Query& parts(TfrmDatabase& w) { return w.LookupData->qryPart; }
Query& quotationTexts(TfrmDatabase& w) { return w.LookupData->qryQuote; }

WholesalersPage& wholesalersPage(TfrmDatabase& w) { return pageOf<WholesalersPage>(w, TfrmDatabase::Wholesalers); }
ManufacturersPage& manufacturersPage(TfrmDatabase& w) { return pageOf<ManufacturersPage>(w, TfrmDatabase::Manufacturers); }
DefaultsPage& defaultsPage(TfrmDatabase& w) { return pageOf<DefaultsPage>(w, TfrmDatabase::Defaults); }
PartsPage& partsPage(TfrmDatabase& w) { return pageOf<PartsPage>(w, TfrmDatabase::Parts); }
AlternatePartsPage& alternatePartsPage(TfrmDatabase& w)
{
    return pageOf<AlternatePartsPage>(w, TfrmDatabase::AlternateParts);
}
// The groups and their members come through the Alternate Parts page's own data module, not
// through the window.
Query& groups(TfrmDatabase& w) { return alternatePartsPage(w).AltPartData()->qryAlt; }
Query& members(TfrmDatabase& w) { return alternatePartsPage(w).AltPartData()->qryAltDetail; }

QLineEdit* box(QWidget& page, const char* name)
{
    return page.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The Parts page on the part with that code, its edit sub-page shown.
void editPart(TfrmDatabase& w, const QString& code)
{
    // Ctrl+B and the catalogue box filled with "AB" read the parts list. The locate must then find
    // the given code among its rows, and Ctrl+E shows the edit sub-page on that row.
    ctrlKey(w, 'B');
    typeInto(partsPage(w).edCatalogue, QStringLiteral("AB"));
    // A failure here returns only from editPart; a table change's make still goes on, and the test
    // stops at its currentTestFailed check.
    QVERIFY(parts(w).locate(QStringLiteral("CATALOGUE"), {code}));
    ctrlKey(w, 'E');
}

// The list of groups read, on the group "Lamps".
void onGroupLamps(TfrmDatabase& w)
{
    // The group search must run before the locate, since the list of groups is only read by it; ID
    // 1 is the "Lamps" group prepareTest inserts.
    alternatePartsPage(w).ActionDbAltPartGroupSearch->trigger();
    QVERIFY(groups(w).locate(QStringLiteral("ID"), {1}));
}

const std::vector<Change>& changes()
{
    // Built once, on the first call; the data function keeps only each row's index and uses its
    // name as the row tag.
    static const std::vector<Change> table{
        {"wholesaler edit", 'W', TfrmDatabase::Wholesalers,
         [](TfrmDatabase& w) {
             QVERIFY(suppliers(w).locate(QStringLiteral("ID"), {2}));
             typeInto(box(wholesalersPage(w), "edTOWN"), QStringLiteral("York"));
             // Supplier 2 was stored with TOWN 'Leeds'; after the refusal the list must still show
             // Leeds in the order of the names.
             click(wholesalersPage(w).DBNavSuppliers, DbNavigator::Post);
         },
         suppliers, "TOWN", "select TOWN from SUPPLIER order by NAME", true, "wholesalers",
         "select ID, NAME, TOWN from SUPPLIER order by ID"},
        {"new wholesaler", 'W', TfrmDatabase::Wholesalers,
         [](TfrmDatabase& w) {
             // Insert opens a new row and Zenith is typed into it; after the refusal no Zenith may
             // be stored or listed.
             click(wholesalersPage(w).DBNavSuppliers, DbNavigator::Insert);
             typeInto(box(wholesalersPage(w), "edNAME"), QStringLiteral("Zenith"));
             click(wholesalersPage(w).DBNavSuppliers, DbNavigator::Post);
         },
         suppliers, "NAME", "select NAME from SUPPLIER order by NAME", true, "wholesalers",
         "select ID, NAME, TOWN from SUPPLIER order by ID"},
        {"wholesaler delete", 'W', TfrmDatabase::Wholesalers,
         [](TfrmDatabase& w) {
             QVERIFY(suppliers(w).locate(QStringLiteral("ID"), {2}));
             clickDelete(wholesalersPage(w).DBNavSuppliers);
         },
         suppliers, "NAME", "select NAME from SUPPLIER order by NAME", true, "wholesalers",
         "select ID, NAME, TOWN from SUPPLIER order by ID"},
        {"manufacturer edit", 'M', TfrmDatabase::Manufacturers,
         [](TfrmDatabase& w) {
             // Manufacturer 100 is Acme with EMAIL 'old@' from prepareTest.
             QVERIFY(manufacturers(w).locate(QStringLiteral("CODE"), {100}));
             typeInto(manufacturersPage(w).edManEmail, QStringLiteral("sales@"));
             click(manufacturersPage(w).dbNavManWide, DbNavigator::Post);
         },
         manufacturers, "EMAIL", "select EMAIL from MAN order by DESCRIPTION", true, "manufacturers or their ranges",
         "select CODE, DESCRIPTION, EMAIL from MAN order by CODE"},
        {"manufacturer delete", 'M', TfrmDatabase::Manufacturers,
         [](TfrmDatabase& w) {
             QVERIFY(manufacturers(w).locate(QStringLiteral("CODE"), {100}));
             clickDelete(manufacturersPage(w).dbNavManWide);
         },
         manufacturers, "DESCRIPTION", "select DESCRIPTION from MAN order by DESCRIPTION", true,
         "manufacturers or their ranges", "select CODE, DESCRIPTION, EMAIL from MAN order by CODE"},
        {"range edit", 'M', TfrmDatabase::Manufacturers,
         [](TfrmDatabase& w) {
             QVERIFY(manufacturers(w).locate(QStringLiteral("CODE"), {100}));
             // A range is saved through its own navigator, yet the message names the same rows as
             // for a manufacturer.
             typeInto(manufacturersPage(w).edManSubDesc, QStringLiteral("Acme Spots"));
             click(manufacturersPage(w).dbNavManSub, DbNavigator::Post);
         },
         ranges, "DESCRIPTION", "select DESCRIPTION from MANSUB where CODE = 100 order by DESCRIPTION", true,
         "manufacturers or their ranges", "select CODE, SUBCODE, DESCRIPTION from MANSUB order by CODE, SUBCODE"},
        {"defaults edit", 'D', TfrmDatabase::Defaults,
         [](TfrmDatabase& w) {
             // Box index 2 is the third material type, matching the MATTYPE3 column checked below.
             typeInto(defaultsPage(w).EditMatType[2], QStringLiteral("Refused"));
             click(defaultsPage(w).dbNavDefaults, DbNavigator::Post);
         },
         defaultsRow, "MATTYPE3", "select MATTYPE3 from DEFAULTS", true, "the defaults",
         "select MATTYPE3, VATRATE, NEXTESTIMATENO from DEFAULTS"},
        {"new default section", 'D', TfrmDatabase::Defaults,
         [](TfrmDatabase& w) {
             // The new section is appended and its NAME set on the query directly rather than
             // typed; only the Post goes through the navigator.
             defaultSections(w).append();
             defaultSections(w).field(QStringLiteral("NAME")).setEditText(QStringLiteral("Roof"));
             click(defaultsPage(w).dbNavDefaultSections, DbNavigator::Post);
         },
         defaultSections, "NAME", "select NAME from DEFAULTSECTIONS", false, "default sections",
         "select NAME from DEFAULTSECTIONS order by NAME"},
        {"default section delete", 'D', TfrmDatabase::Defaults,
         [](TfrmDatabase& w) {
             QVERIFY(defaultSections(w).locate(QStringLiteral("NAME"), {QStringLiteral("Lighting")}));
             clickDelete(defaultsPage(w).dbNavDefaultSections);
             // Post follows the delete here, as for the job status delete, so the deletion goes on
             // to be saved.
             click(defaultsPage(w).dbNavDefaultSections, DbNavigator::Post);
         },
         defaultSections, "NAME", "select NAME from DEFAULTSECTIONS", false, "default sections",
         "select NAME from DEFAULTSECTIONS order by NAME"},
        {"job status edit", 'D', TfrmDatabase::Defaults,
         [](TfrmDatabase& w) {
             QVERIFY(jobStates(w).locate(QStringLiteral("DESCRIPTION"), {QStringLiteral("Pending")}));
             // edit() comes first because the field is written on the query directly rather than
             // through a box on the page.
             jobStates(w).edit();
             jobStates(w).field(QStringLiteral("DESCRIPTION")).setEditText(QStringLiteral("On hold"));
             click(defaultsPage(w).dbNavStatus, DbNavigator::Post);
         },
         jobStates, "DESCRIPTION", "select DESCRIPTION from JOB_STATUS order by DESCRIPTION", true, "job states",
         "select ID, DESCRIPTION from JOB_STATUS order by ID"},
        {"job status delete", 'D', TfrmDatabase::Defaults,
         [](TfrmDatabase& w) {
             QVERIFY(jobStates(w).locate(QStringLiteral("DESCRIPTION"), {QStringLiteral("Pending")}));
             clickDelete(defaultsPage(w).dbNavStatus);
             click(defaultsPage(w).dbNavStatus, DbNavigator::Post);
         },
         jobStates, "DESCRIPTION", "select DESCRIPTION from JOB_STATUS order by DESCRIPTION", true, "job states",
         "select ID, DESCRIPTION from JOB_STATUS order by ID"},
        {"part description", 'P', TfrmDatabase::Parts,
         [](TfrmDatabase& w) {
             editPart(w, QStringLiteral("AB100"));
             typeInto(box(partsPage(w), "EditDescription"), QStringLiteral("Lamp, corrected"));
             click(partsPage(w).DBNavPartEdit, DbNavigator::Post);
         },
         parts, "DESCRIPTION", "select DESCRIPTION from PART order by MANUFACTURER, CATALOGUE", true,
         "parts other than their times", "select UN, CATALOGUE, DESCRIPTION, FIT1 from PART order by UN"},
        {"part description and time", 'P', TfrmDatabase::Parts,
         [](TfrmDatabase& w) {
             editPart(w, QStringLiteral("AB100"));
             // The fitting time alone is saved for this role (see whatTheRoleMayChangeIsSaved);
             // typed with the description, the whole save is refused and FIT1 must still show 1.
             typeInto(box(partsPage(w), "EditFit"), QStringLiteral("2.5"));
             typeInto(box(partsPage(w), "EditDescription"), QStringLiteral("Lamp, corrected"));
             click(partsPage(w).DBNavPartEdit, DbNavigator::Post);
         },
         parts, "FIT1", "select FIT1 from PART order by MANUFACTURER, CATALOGUE", true, "parts other than their times",
         "select UN, CATALOGUE, DESCRIPTION, FIT1 from PART order by UN"},
        {"part delete", 'P', TfrmDatabase::Parts,
         [](TfrmDatabase& w) {
             // Deletes P2; the only ALTDETAIL row prepareTest inserts refers to P1.
             editPart(w, QStringLiteral("AB200"));
             clickDelete(partsPage(w).DBNavPartEdit);
         },
         parts, "CATALOGUE", "select CATALOGUE from PART order by MANUFACTURER, CATALOGUE", true,
         "parts other than their times", "select UN, CATALOGUE, DESCRIPTION, FIT1 from PART order by UN"},
        {"quotation texts", 'R', TfrmDatabase::Reports,
         [](TfrmDatabase& w) {
             // The page's first editor is the one whose text is checked as LETTER_TEXT.
             QTextEdit* letter = pageOf<ReportsPage>(w, TfrmDatabase::Reports).editors.first();
             letter->setFocus();
             // QTRY_VERIFY keeps polling until the editor really has focus before any keys are
             // typed.
             QTRY_VERIFY(letter->hasFocus());
             QTest::keyClicks(letter, QStringLiteral("Dear customer"));
             click(pageOf<ReportsPage>(w, TfrmDatabase::Reports).DBNavigator1, DbNavigator::Post);
         },
         quotationTexts, "LETTER_TEXT", "select LETTER_TEXT from QUOTE", true, "the quotation texts",
         "select ID, LETTER_TEXT, TERMS from QUOTE"},
        {"alternate-part group rename", 'A', TfrmDatabase::AlternateParts,
         [](TfrmDatabase& w) {
             onGroupLamps(w);
             // The queued text answers the prompt the rename asks for the group's new name.
             Dialogs::queueAnswer(QStringLiteral("Lights"));
             alternatePartsPage(w).ActionRenameAltPart->trigger();
         },
         groups, "DESCRIPTION", "select DESCRIPTION from ALT order by ID", true, "alternate-part groups",
         "select ID, DESCRIPTION from ALT order by ID"},
        {"new alternate-part group", 'A', TfrmDatabase::AlternateParts,
         [](TfrmDatabase& w) {
             onGroupLamps(w);
             // The queued text answers the name prompt of a new group; no Heaters row may be
             // stored.
             Dialogs::queueAnswer(QStringLiteral("Heaters"));
             alternatePartsPage(w).ActionNewAltPart->trigger();
         },
         groups, "DESCRIPTION", "select DESCRIPTION from ALT order by ID", true, "alternate-part groups",
         "select ID, DESCRIPTION from ALT order by ID"},
        {"alternate-part group delete", 'A', TfrmDatabase::AlternateParts,
         [](TfrmDatabase& w) {
             onGroupLamps(w);
             alternatePartsPage(w).ActionDeleteAltPart->trigger();
         },
         groups, "DESCRIPTION", "select DESCRIPTION from ALT order by ID", true, "alternate-part groups",
         "select ID, DESCRIPTION from ALT order by ID"},
        {"alternate-part member removal", 'A', TfrmDatabase::AlternateParts,
         [](TfrmDatabase& w) {
             onGroupLamps(w);
             alternatePartsPage(w).ActionDeleteAltPartItem->trigger();
         },
         members, "UN", "select UN from ALTDETAIL where ALTID = 1", false, "alternate-part groups",
         "select ALTID, UN from ALTDETAIL order by ALTID, UN"},
    };
    return table;
}

} // namespace

class TestMasterDataRoleRefusals : public MasterDataTest {
    Q_OBJECT

    void prepareDatabase() override { runSql(m_db->params(), {QStringLiteral("GRANT ESTIMATOR TO %1").arg(Estimator)}); }

    // Empties the tables in that order, the ones that refer to others first, then inserts the
    // fixed rows the table's changes locate: suppliers 1 and 2, manufacturer 100 with one range,
    // parts P1 and P2, group 1 with P1, and customer 1.
    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ALTDETAIL"), QStringLiteral("DELETE FROM ALT"), QStringLiteral("DELETE FROM ASSDETAIL"),
                QStringLiteral("DELETE FROM ASS"), QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM MANSUB"),
                QStringLiteral("DELETE FROM MAN"), QStringLiteral("DELETE FROM SUPPLIER"), QStringLiteral("DELETE FROM CUSTOMER"),
                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME, SHORTDESC) VALUES (1, 'Unspecified', 'NON')"),
                QStringLiteral("INSERT INTO SUPPLIER (ID, NAME, TOWN) VALUES (2, 'Northern', 'Leeds')"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, EMAIL) VALUES (100, 'Acme', 'ACM', 'old@')"),
                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (100, 1, 'Acme Lamps', 'ACM')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, MATTYPE, LABTYPE) "
                               "VALUES ('P1', 100, 'ACM', 'AB100', 'Lamp', 10, 1, 1, 1)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, MATTYPE, LABTYPE) "
                               "VALUES ('P2', 100, 'ACM', 'AB200', 'Spot', 20, 2, 1, 1)"),
                QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Lamps')"),
                QStringLiteral("INSERT INTO ALTDETAIL (ALTID, MANCODE, UN, MANGROUP) VALUES (1, 100, 'P1', 'ACM')"),
                QStringLiteral("INSERT INTO CUSTOMER (ID, NAME, TOWN) VALUES (1, 'Bloggs', 'Leeds')"),
                QStringLiteral("UPDATE QUOTE SET LETTER_TEXT = NULL, TERMS = NULL")});
    }

    // Only the error messages: a delete's question is the user's own step.
    static QStringList errorsShown()
    {
        QStringList errors;
        // Only dialogs of the Error kind are kept, so a confirmation asked by a delete is not
        // counted as a second message.
        for (const Dialogs::Shown& shown : Dialogs::shown())
            if (shown.kind == Dialogs::Kind::Error)
                errors << shown.text;
        return errors;
    }

private slots:
    void aChangeTheRoleMayNotMakeIsRefusedInWords_data()
    {
        QTest::addColumn<int>("change");
        // Each row carries just its index into changes(), the same table the test then reads.
        for (int i = 0; i < int(changes().size()); ++i)
            QTest::newRow(changes().at(size_t(i)).name) << i;
    }

    void aChangeTheRoleMayNotMakeIsRefusedInWords()
    {
        QFETCH(int, change);
        const Change& c = changes().at(size_t(change));
        // Read before the window opens, so it is the database exactly as prepareTest left it.
        const QStringList before = rows(QString::fromLatin1(c.unchanged));
        openOn(c.pageKey, c.page, Estimator, QStringLiteral("ESTIMATOR"));
        c.make(*m_window);
        // A QVERIFY inside make fails the test without returning from it; without this return the
        // checks below would report again on a change that never happened.
        if (QTest::currentTestFailed())
            return;

        // Told once, in words; the message may follow the page's own line about what failed.
        const QString told = notPermitted(c.rows);
        const QStringList errors = errorsShown();
        // Exactly one error: a refusal shown twice, or none at all, fails.
        QCOMPARE(errors.size(), 1);
        // Either the message alone, or the page's own line, a newline and then the message, e.g.
        // "Save failed\nYour role may not change …".
        QVERIFY2(errors.first() == told || errors.first().endsWith(QLatin1Char('\n') + told), qPrintable(errors.first()));
        QCOMPARE(rows(QString::fromLatin1(c.unchanged)), before);
        // Nothing of the change is left to save, and the list shows what is stored.
        Query& list = c.list(*m_window);
        QVERIFY(!list.editing());
        QVERIFY(!list.updatesPending());
        // Taken from every row the list holds, so a refused insert still showing, or a refused
        // delete hiding its row, would make it differ from the stored rows.
        QStringList shown = columnOf(list, QString::fromLatin1(c.column));
        QStringList stored = rows(QString::fromLatin1(c.stored));
        // Sorting both sides makes the comparison blind to order where the stored query does not
        // fix one.
        if (!c.ordered) {
            shown.sort();
            stored.sort();
        }
        QCOMPARE(shown, stored);

        // Leaving the page asks nothing more: there is nothing to save or to discard.
        Dialogs::clearScript();
        // Moving to the Sites page is where leftover edits would be asked about; the next check
        // makes sure the move really happened.
        pickPage(*m_window, 'S');
        QCOMPARE(m_window->activePage(), TfrmDatabase::Sites);
        // Any question about saving or discarding would show here and fail the test.
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        // Read again so that leaving the page cannot have written anything either.
        QCOMPARE(rows(QString::fromLatin1(c.unchanged)), before);
    }

    // What the role may change is saved as for anyone, and shown as stored.
    void whatTheRoleMayChangeIsSaved_data()
    {
        QTest::addColumn<QString>("change");
        // The tag is what the output shows; the string after it picks the branch in the test.
        QTest::newRow("a part's fitting time") << "part time";
        QTest::newRow("a customer") << "customer";
    }

    void whatTheRoleMayChangeIsSaved()
    {
        QFETCH(QString, change);
        // Only FIT1 may change here: the stored row must read "Lamp|2.5000", the description still
        // as prepareTest stored it.
        if (change == QLatin1String("part time")) {
            openOn('P', TfrmDatabase::Parts, Estimator, QStringLiteral("ESTIMATOR"));
            editPart(*m_window, QStringLiteral("AB100"));
            typeInto(box(partsPage(*m_window), "EditFit"), QStringLiteral("2.5"));
            click(partsPage(*m_window).DBNavPartEdit, DbNavigator::Post);
            QCOMPARE(rows(QStringLiteral("select DESCRIPTION, FIT1 from PART where UN = 'P1'")), QStringList{"Lamp|2.5000"});
        } else {
            // Customers belong to the address books, which the role may change; the page is used
            // through its base class.
            openOn('C', TfrmDatabase::Customers, Estimator, QStringLiteral("ESTIMATOR"));
            Query& list = m_window->CustomerData->list;
            QVERIFY(list.locate(QStringLiteral("ID"), {1}));
            auto& page = *m_window->page(TfrmDatabase::Customers);
            typeInto(box(page, "edTOWN"), QStringLiteral("York"));
            // The first DbNavigator on the page is taken as the one that saves the customer.
            click(page.findChild<DbNavigator*>(), DbNavigator::Post);
            QCOMPARE(rows(QStringLiteral("select TOWN from CUSTOMER where ID = 1")), QStringList{"York"});
        }
        // A permitted save shows no dialog at all, not even an error the role might have been
        // given.
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
    }
};

QTEST_MAIN(TestMasterDataRoleRefusals)
#include "test_master_data_role_refusals.moc"
