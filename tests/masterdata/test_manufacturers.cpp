// The manufacturer module: new codes, duplicates, the default range, sub-range codes, short
// descriptions, deletes; and the Manufacturers page's favourites by the row rgRange selects.
#include "MasterDataFixture.h"

#include "masterdata/ManufacturersPage.h"
#include "masterdata/TDataModuleMan.h"
#include "platform/ErrorHandling.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

using namespace MasterDataFixture;

namespace {

// What an estimator is told on changing a manufacturer or a range.
const QString NotPermitted = QStringLiteral("Your role may not change manufacturers or their ranges: only users with the "
                                            "role of Supervisor may. Your change has not been saved.");

} // namespace

// Tests the manufacturer data module against a real database, and the Manufacturers page once.
// Each test opens a module for a user and role, posts or edits through its qryManWide and
// qryManSub queries, then reads MAN and MANSUB back as "|"-joined rows to compare with what is
// expected. prepareDatabase adds one check rule, and prepareTest empties ITEM, PART, ALT and MAN,
// restarts GEN_MAN_CODE and seeds manufacturer 9000 with ranges 0 and 1. Dialogs::shownTexts
// collects the messages the module shows, and runGuarded turns a stopped call into false. The last
// test drives the window's Manufacturers page and checks where the favourite flag is written.
class TestManufacturers : public MasterDataTest {
    Q_OBJECT

    std::unique_ptr<TDataModuleMan> openModule(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {})
    {
        // The default user with an empty role is the one the tests expect to be allowed every
        // change; the estimator tests pass MDMAKERS and ESTIMATOR instead.
        auto m = std::make_unique<TDataModuleMan>(m_db->params(user, role));
        // Both lists are opened here so that tests can locate, append to or count qryManSub
        // straight after this returns.
        m->OpenManufacturerList();
        m->qryManSub.open();
        return m;
    }

    // A new manufacturer posted as the page posts it; false when the post was stopped.
    static bool postNew(TDataModuleMan& m, const QString& description, int code = 0, const QString& shortDesc = {})
    {
        Query& q = m.qryManWide;
        q.append();
        q.field(QStringLiteral("DESCRIPTION")).setAsString(description);
        // A code of 0 leaves CODE unset, so the module numbers the manufacturer itself;
        // newManufacturerCode relies on this for its automatic cases.
        if (code)
            q.field(QStringLiteral("CODE")).setAsInteger(code);
        // An empty short description is left unset, and the module fills it: "Westbury Lighting
        // Systems" is saved as its first 15 characters, "Westbury Lighti".
        if (!shortDesc.isEmpty())
            q.field(QStringLiteral("SHORTDESC")).setAsString(shortDesc);
        return runGuarded([&] { q.post(); });
    }

    // A check or radio button answers clicks on its indicator and text only.
    static QPoint indicator(const QWidget* button) { return QPoint(6, button->height() / 2); }

    // Each row comes back as CODE|DESCRIPTION|SHORTDESC, for example "9000|Specials|Specials", so
    // whole tables compare as string lists.
    QStringList manufacturers() { return rows(QStringLiteral("select CODE, DESCRIPTION, SHORTDESC from MAN order by CODE")); }
    // FAVORITE is the last column, so a range row such as "9000|1|Odd Lots|Specials|1" shows the
    // flag the page writes.
    QStringList ranges() { return rows(QStringLiteral("select CODE, SUBCODE, DESCRIPTION, SHORTDESC, FAVORITE from MANSUB order by CODE, SUBCODE")); }

    // A rule of the database that refuses one range name, so that a default range fails on the server.
    void prepareDatabase() override
    {
        // The default range takes the manufacturer's description, so posting a manufacturer named
        // "Refused Range" passes MAN and then fails at MANSUB.
        runSql(m_db->params(), {QStringLiteral("ALTER TABLE MANSUB ADD CONSTRAINT CK_TEST_REFUSED CHECK (DESCRIPTION <> 'Refused Range')")});
    }

    void prepareTest() override
    {
        // Restarting the sequence at 0 with 9000 inserted by hand means new codes can only come
        // from the highest code in use, which is why the default case expects 9001.
        runSql(m_db->params(), {QStringLiteral("DELETE FROM ITEM"), QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM ALT"),
                                QStringLiteral("DELETE FROM MAN"),
                                QStringLiteral("ALTER SEQUENCE GEN_MAN_CODE RESTART WITH 0"),
                                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9000, 'Specials', 'Specials')"),
                                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (9000, 0, 'Specials', 'Specials')"),
                                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (9000, 1, 'Odd Lots', 'Specials')")});
    }

private slots:
    void newManufacturerCode_data()
    {
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<int>("typed");
        // An empty expectedCode makes the post fail, and message is then the only dialog text
        // allowed.
        QTest::addColumn<QString>("expectedCode");   // empty: refused with the message
        QTest::addColumn<QString>("message");
        const QString noCode = QString::fromLatin1(TDataModuleMan::NoCodeMessage);
        QTest::newRow("highest 9000") << QStringList{} << 0 << QStringLiteral("9001") << QString();
        // Only highest codes of 9000 and above are run on in these rows: a highest of 8999 is
        // refused with NoCodeMessage, as is a table with no manufacturer.
        QTest::newRow("highest 8999") << QStringList{"DELETE FROM MAN", "INSERT INTO MAN (CODE, DESCRIPTION) VALUES (8999, 'Old')"} << 0
                                      << QString() << noCode;
        QTest::newRow("none") << QStringList{"DELETE FROM MAN"} << 0 << QString() << noCode;
        QTest::newRow("typed 150") << QStringList{} << 150 << QStringLiteral("150") << QString();
        // The parts of a deleted manufacturer keep its code: a new one never takes them over.
        const QStringList deletedWithParts{"INSERT INTO MAN (CODE, DESCRIPTION) VALUES (9001, 'Gone')",
                                           "INSERT INTO PART (UN, MANUFACTURER) VALUES ('G1', 9001)",
                                           "INSERT INTO PART (UN, MANUFACTURER) VALUES ('G2', 9001)",
                                           "DELETE FROM MAN WHERE CODE = 9001"};
        // With 9001 deleted but still carried by parts G1 and G2, numbering skips it and gives
        // 9002.
        QTest::newRow("highest deleted, its parts kept") << deletedWithParts << 0 << QStringLiteral("9002") << QString();
        // MAN holds only 9000 here, but an estimate line naming 9600 pushes the next code to 9601.
        QTest::newRow("estimate lines carry a higher code")
            << QStringList{"INSERT INTO ITEM (ESTIMATE, SECTIONNO, INDEXID, ID_NO, TOTALCOST, TOTALFITTIME, TOTALCOMTIME, "
                           "TOTALMAINTTIME, TOTALEXTENDEDQTY, MAN) VALUES ('K1', 1, 1, 1, 0, 0, 0, 0, 0, 9600)"}
            << 0 << QStringLiteral("9601") << QString();
        QTest::newRow("parts carry a higher code") << QStringList{"INSERT INTO PART (UN, MANUFACTURER) VALUES ('G1', 9500)"} << 0
                                                   << QStringLiteral("9501") << QString();
        // Alternate-part members and estimate lines keep a deleted manufacturer's code as parts do:
        // the group lists its member under it, and old material lists name it by it.
        const QString member = QStringLiteral("INSERT INTO ALTDETAIL (ALTID, MANCODE, UN) VALUES (1, %1, 'G1')");
        // %1 is the manufacturer code and %2 is used for both INDEXID and ID_NO, so
        // line.arg(9001).arg(1) and .arg(2) make two distinct lines.
        const QString line = QStringLiteral("INSERT INTO ITEM (ESTIMATE, SECTIONNO, INDEXID, ID_NO, TOTALCOST, TOTALFITTIME, "
                                            "TOTALCOMTIME, TOTALMAINTTIME, TOTALEXTENDEDQTY, MAN) VALUES ('K1', 1, %2, %2, 0, 0, 0, "
                                            "0, 0, %1)");
        const QString group = QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Lamps')");
        QTest::newRow("an alternate-part member names a higher code")
            << QStringList{group, member.arg(9700)} << 0 << QStringLiteral("9701") << QString();
        // The message takes the code first and the list of users second, for example 9001 and "2
        // part(s)".
        const auto refused = [](const QString& users) {
            return QString::fromLatin1(TDataModuleMan::CodeCarriedMessage).arg(9001).arg(users);
        };
        QTest::newRow("typed code that parts carry") << deletedWithParts << 9001 << QString() << refused("2 part(s)");
        QTest::newRow("typed code that only estimate lines name")
            << QStringList{line.arg(9001).arg(1)} << 9001 << QString() << refused("1 estimate line(s)");
        QTest::newRow("typed code that only an alternate-part member names")
            << QStringList{group, member.arg(9001)} << 9001 << QString() << refused("1 alternate-part member(s)");
        // With all three kinds the list reads parts, members, then lines, the last joined by ",
        // and"; with two kinds, as in the next row, it is a plain " and ".
        QTest::newRow("typed code that all of them name")
            << deletedWithParts + QStringList{group, member.arg(9001), line.arg(9001).arg(1), line.arg(9001).arg(2)} << 9001
            << QString() << refused("2 part(s), 1 alternate-part member(s), and 2 estimate line(s)");
        QTest::newRow("typed code that estimate lines name beside parts")
            << QStringList{"INSERT INTO PART (UN, MANUFACTURER) VALUES ('G1', 9001)", line.arg(9001).arg(1)} << 9001
            << QString() << refused("1 part(s) and 1 estimate line(s)");
        // A code that a manufacturer still holds gets DuplicateMessage even though a part also
        // carries 9000, not the carried-code message.
        QTest::newRow("typed code of a manufacturer") << QStringList{"INSERT INTO PART (UN, MANUFACTURER) VALUES ('G1', 9000)"} << 9000
                                                      << QString() << QString::fromLatin1(TDataModuleMan::DuplicateMessage);
    }

    void newManufacturerCode()
    {
        QFETCH(QStringList, setUp);
        QFETCH(int, typed);
        QFETCH(QString, expectedCode);
        QFETCH(QString, message);
        if (!setUp.isEmpty())
            runSql(m_db->params(), setUp);
        // Snapshot taken before the module opens, so a refused post must leave MAN exactly as
        // seeded plus the row's setUp.
        const QStringList before = manufacturers();
        auto m = openModule();
        const bool posted = postNew(*m, QStringLiteral("Nordlys"), typed);
        // The post succeeds exactly when a code is expected, so any refusal that expects a message
        // must also return false.
        QCOMPARE(posted, !expectedCode.isEmpty());
        // The new-manufacturer flag must be cleared whether the post was written or refused.
        QVERIFY(!m->IsNewManufacturer);
        if (expectedCode.isEmpty()) {
            QCOMPARE(Dialogs::shownTexts(), QStringList{message});
            QCOMPARE(manufacturers(), before);
            // A refused insert must not stay in the cache waiting to be applied later.
            QVERIFY(!m->qryManWide.updatesPending());
        } else {
            QVERIFY(Dialogs::shownTexts().isEmpty());
            // With no short description typed, "Nordlys" is both description and short
            // description.
            QVERIFY(manufacturers().contains(expectedCode + QStringLiteral("|Nordlys|Nordlys")));
            // Every new manufacturer gets range 0 with its description and short description and
            // FAVORITE 0.
            QVERIFY(ranges().contains(expectedCode + QStringLiteral("|0|Nordlys|Nordlys|0")));
        }
    }

    // A code handed out is not handed out again, even when nothing uses it any more; a database
    // made without the numbering procedures still numbers above every code in use.
    void aCodeHandedOutIsNotHandedOutAgain()
    {
        auto m = openModule();
        // "First" takes 9001, above the seeded 9000.
        QVERIFY(postNew(*m, QStringLiteral("First")));
        QVERIFY(m->qryManWide.locate(QStringLiteral("CODE"), {9001}));
        m->qryManWide.deleteRecord();
        // After 9001 is deleted and nothing names it, "Second" still gets 9002, not 9001 again.
        QVERIFY(postNew(*m, QStringLiteral("Second")));
        QCOMPARE(manufacturers(), (QStringList{"9000|Specials|Specials", "9002|Second|Second"}));

        // The second database drops SPGET_NEXT_MAN_CODE, and a part carries 9001, so the fallback
        // must count parts: the new code is 9002 and no message is shown.
        TestDatabase older;
        runSql(older.params(), {QStringLiteral("DROP PROCEDURE SPGET_NEXT_MAN_CODE"),
                                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER) VALUES ('G1', 9001)")});
        auto o = std::make_unique<TDataModuleMan>(older.params());
        o->OpenManufacturerList();
        QVERIFY(postNew(*o, QStringLiteral("Nordlys")));
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(readRows(older.params(), QStringLiteral("select CODE from MAN order by CODE")), (QStringList{"9000", "9002"}));
    }

    void duplicateCodeOrDescriptionIsRefused()
    {
        auto m = openModule();
        // The same description under a free code is refused, as is a new description under the
        // taken code 9000 below; each shows DuplicateMessage once.
        QVERIFY(!postNew(*m, QStringLiteral("Specials"), 9100));
        QVERIFY(!postNew(*m, QStringLiteral("Brand New"), 9000));
        QCOMPARE(Dialogs::shownTexts(), QStringList(2, QString::fromLatin1(TDataModuleMan::DuplicateMessage)));
        QCOMPARE(manufacturers(), QStringList{"9000|Specials|Specials"});

        // A cancelled insert is no longer new: editing an existing manufacturer then is written.
        Dialogs::clearScript();
        m->qryManWide.append();
        // Without this cancel clearing the new flag, the following edit of 9000 would be checked
        // as a new manufacturer.
        m->qryManWide.cancel();
        QVERIFY(m->qryManWide.locate(QStringLiteral("CODE"), {9000}));
        m->qryManWide.edit();
        m->qryManWide.field(QStringLiteral("TOWN")).setAsString(QStringLiteral("Leeds"));
        m->qryManWide.field(QStringLiteral("CODE")).setAsInteger(9500);   // a saved code stays
        m->qryManWide.post();
        // After the post the cache shows the stored 9000 again, while the TOWN change is written.
        QCOMPARE(m->qryManWide.field(QStringLiteral("CODE")).asInteger(), 9000);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(rows(QStringLiteral("select TOWN from MAN where CODE = 9000")), QStringList{"Leeds"});
    }

    void newManufacturerGetsShortDescriptionAndDefaultRange()
    {
        auto m = openModule();
        QVERIFY(postNew(*m, QStringLiteral("Westbury Lighting Systems")));
        QVERIFY(manufacturers().contains(QStringLiteral("9001|Westbury Lighting Systems|Westbury Lighti")));
        QVERIFY(ranges().contains(QStringLiteral("9001|0|Westbury Lighting Systems|Westbury Lighti|0")));
        // qryManSub follows the posted manufacturer and holds only its default range.
        QCOMPARE(m->qryManSub.recordCount(), 1);   // the range list shows the new manufacturer's range
    }

    void refusedDefaultRangeKeepsNeitherManufacturerNorRange()
    {
        const QStringList manBefore = manufacturers();
        const QStringList rangesBefore = ranges();
        auto m = openModule();
        QVERIFY(!postNew(*m, QStringLiteral("Refused Range")));
        // Only the database's own refusal is shown; the module adds no message of its own.
        QCOMPARE(Dialogs::shownTexts().size(), 1);   // the database's refusal
        QCOMPARE(manufacturers(), manBefore);
        // MANSUB is unchanged too: the manufacturer row that passed is undone along with the
        // refused range.
        QCOMPARE(ranges(), rangesBefore);
        // No transaction may be left open after the failure, or later work would run inside it.
        QVERIFY(!m->dbData.inTransaction());
    }

    void duplicateSubRangeDropsUnsavedRangeChanges()
    {
        auto m = openModule();
        QVERIFY(m->qryManWide.locate(QStringLiteral("CODE"), {9000}));
        const QStringList before = ranges();
        Query& r = m->qryManSub;
        // Subcode 1 already exists under 9000, so this range clashes with "Odd Lots".
        r.append();
        r.field(QStringLiteral("SUBCODE")).setAsInteger(1);
        r.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Clash"));
        QVERIFY(!runGuarded([&] { r.post(); }));
        QCOMPARE(Dialogs::shownTexts(), QStringList{QString::fromLatin1(TDataModuleMan::DuplicateRangeMessage)});
        // The refused range leaves edit mode and drops its pending change rather than keeping it
        // for a later post.
        QVERIFY(!r.editing());
        QVERIFY(!r.updatesPending());
        QCOMPARE(ranges(), before);

        // A new code is written with the manufacturer's short description.
        r.append();
        r.field(QStringLiteral("SUBCODE")).setAsInteger(2);
        r.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Emergency"));
        // The typed "Other" is replaced on post by the manufacturer's "Specials", as the expected
        // row shows.
        r.field(QStringLiteral("SHORTDESC")).setAsString(QStringLiteral("Other"));
        r.post();
        QVERIFY(ranges().contains(QStringLiteral("9000|2|Emergency|Specials|0")));
    }

    void shortDescriptionGoesToEveryRange()
    {
        auto m = openModule();
        QVERIFY(m->qryManWide.locate(QStringLiteral("CODE"), {9000}));
        m->qryManWide.edit();
        // Called while the manufacturer is in edit; the next post writes "SPX" to MAN and to both
        // of its ranges.
        m->PushShortDescToRanges(QStringLiteral("SPX"));
        m->qryManWide.post();
        QCOMPARE(manufacturers(), QStringList{"9000|Specials|SPX"});
        QCOMPARE(ranges(), (QStringList{"9000|0|Specials|SPX|0", "9000|1|Odd Lots|SPX|0"}));
    }

    void deleteRemovesRangesAtOnceAndAFailingDeleteComesBack()
    {
        // Manufacturer 9001 with one range is added, and MDMAKERS is given the ESTIMATOR role for
        // the refused delete.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9001, 'Nordlys', 'Nordlys')"),
                                QStringLiteral("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (9001, 0, 'Nordlys')"),
                                QStringLiteral("GRANT ESTIMATOR TO MDMAKERS")});
        {
            auto refused = openModule(QStringLiteral("MDMAKERS"), QStringLiteral("ESTIMATOR"));
            QVERIFY(refused->qryManWide.locate(QStringLiteral("CODE"), {9001}));
            QVERIFY(!runGuarded([&] { refused->qryManWide.deleteRecord(); }));
            QCOMPARE(Dialogs::shownTexts(), QStringList{NotPermitted});
            QVERIFY(!refused->qryManWide.updatesPending());
            // The refused delete comes back: both manufacturers are listed and 9001 can still be
            // located.
            QCOMPARE(refused->qryManWide.recordCount(), 2);
            QVERIFY(refused->qryManWide.locate(QStringLiteral("CODE"), {9001}));
        }
        // Three ranges remain: 9000's two and 9001's one.
        QCOMPARE(ranges().size(), 3);

        auto m = openModule();
        QVERIFY(m->qryManWide.locate(QStringLiteral("CODE"), {9001}));
        // One delete by the default user removes 9001 and its range at once, with no separate step
        // for the ranges.
        m->qryManWide.deleteRecord();
        QCOMPARE(manufacturers(), QStringList{"9000|Specials|Specials"});
        QCOMPARE(ranges(), (QStringList{"9000|0|Specials|Specials|0", "9000|1|Odd Lots|Specials|0"}));
    }

    // An estimator may read the manufacturers and their ranges but not change them: whatever the
    // change, it is refused in words at the post, dropped, and the lists show what is stored.
    void anEstimatorIsToldTheRoleMayNotChangeThem_data()
    {
        QTest::addColumn<QString>("change");
        // Four cases: edits of a manufacturer and a range, a new manufacturer, and pushing short
        // descriptions to ranges.
        for (const char* change : {"manufacturer edit", "new manufacturer", "range edit", "range short descriptions"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void anEstimatorIsToldTheRoleMayNotChangeThem()
    {
        QFETCH(QString, change);
        runSql(m_db->params(), {QStringLiteral("GRANT ESTIMATOR TO MDMAKERS")});
        // Both tables are read before the module opens, so every case must leave them as seeded.
        const QStringList manufacturersBefore = manufacturers(), rangesBefore = ranges();
        auto m = openModule(QStringLiteral("MDMAKERS"), QStringLiteral("ESTIMATOR"));
        Query& man = m->qryManWide;
        Query& sub = m->qryManSub;
        QVERIFY(man.locate(QStringLiteral("CODE"), {9000}));
        if (change == QLatin1String("new manufacturer")) {
            // A new manufacturer with a free code is refused for the role, not as a duplicate.
            QVERIFY(!postNew(*m, QStringLiteral("Nordlys"), 9001));
        } else {
            // Only "range edit" works on qryManSub, and it locates subcode 1 first; the other
            // edits work on qryManWide.
            Query& q = change == QLatin1String("range edit") ? sub : man;
            if (&q == &sub)
                QVERIFY(sub.locate(QStringLiteral("SUBCODE"), {1}));
            q.edit();
            if (change == QLatin1String("range short descriptions")) {
                // Here PushShortDescToRanges itself is refused, before any post.
                QVERIFY(!runGuarded([&] { m->PushShortDescToRanges(QStringLiteral("SPX")); }));
            } else {
                q.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Changed"));
                QVERIFY(!runGuarded([&] { q.post(); }));
            }
        }
        QCOMPARE(Dialogs::shownTexts(), QStringList{NotPermitted});
        QCOMPARE(manufacturers(), manufacturersBefore);
        QCOMPARE(ranges(), rangesBefore);
        // Whichever query was changed, neither may stay in edit or keep pending updates.
        for (Query* q : {&man, &sub}) {
            QVERIFY(!q->editing());
            QVERIFY(!q->updatesPending());
        }
        // The cached list must show the stored description, not "Changed".
        QCOMPARE(columnOf(man, QStringLiteral("DESCRIPTION")), QStringList{"Specials"});
        // A refused new manufacturer must clear the new flag as a successful post does.
        QVERIFY(!m->IsNewManufacturer);
    }

    void listsForTheGlobalUpdate()
    {
        // Three parts of 9000 with bands A, B and A, so the band list must drop the repeated A.
        runSql(m_db->params(), {QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, DISCOUNTBAND) VALUES ('SP1', 9000, 'A')"),
                                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, DISCOUNTBAND) VALUES ('SP2', 9000, 'B')"),
                                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, DISCOUNTBAND) VALUES ('SP3', 9000, 'A')")});
        auto m = openModule();
        QVERIFY(m->qryManWide.locate(QStringLiteral("CODE"), {9000}));
        m->OpenRangeList();
        // The range list puts "Odd Lots" before "Specials", the reverse of their SUBCODE order.
        QCOMPARE(columnOf(m->qryManSub, QStringLiteral("DESCRIPTION")), (QStringList{"Odd Lots", "Specials"}));
        m->LoadDiscountBands();
        QStringList bands = columnOf(m->qryDiscountBand, QStringLiteral("DISCOUNTBAND"));
        // Sorted before comparing, as the band query's order is not checked.
        bands.sort();
        QCOMPARE(bands, (QStringList{"A", "B"}));
        // The parts are removed again, so later tests in this run do not see them.
        runSql(m_db->params(), {QStringLiteral("DELETE FROM PART WHERE UN IN ('SP1', 'SP2', 'SP3')")});
    }

    void favouritesFollowTheRowRgRangeSelects()
    {
        QVERIFY(showWindow());
        TfrmDatabase& w = *m_window;
        ctrlKey(w, 'M');
        auto& page = *static_cast<ManufacturersPage*>(w.page(TfrmDatabase::Manufacturers));
        // After Ctrl+M the window must hold ManData, with 9000 current.
        QVERIFY(w.ManData && w.ManData->qryManWide.locate(QStringLiteral("CODE"), {9000}));
        QVERIFY(w.ManData->qryManSub.locate(QStringLiteral("SUBCODE"), {1}));
        // Choosing the sub-range option makes the favourites box follow the current range row,
        // subcode 1, instead of the manufacturer.
        QTest::mouseClick(page.rbSubRange, Qt::LeftButton, {}, indicator(page.rbSubRange));
        QVERIFY(!page.cbFavorites->isChecked());
        // The click lands on the box's indicator, because a click elsewhere on a check box is not
        // taken.
        QTest::mouseClick(page.cbFavorites, Qt::LeftButton, {}, indicator(page.cbFavorites));
        // Leaving for another page is what writes the change: only range 1 gets FAVORITE 1, and
        // MAN's FAVORITE stays 0.
        pickPage(w, 'D');
        QCOMPARE(ranges(), (QStringList{"9000|0|Specials|Specials|0", "9000|1|Odd Lots|Specials|1"}));
        QCOMPARE(rows(QStringLiteral("select FAVORITE from MAN where CODE = 9000")), QStringList{"0"});
        QVERIFY(w.ManData);   // kept after leaving the page
        QVERIFY(Dialogs::shownTexts().isEmpty());
        w.close();
    }
};

// Builds the application object and runs each private slot as a test, with the _data slots
// supplying rows.
QTEST_MAIN(TestManufacturers)
#include "test_manufacturers.moc"
