// The Alternate Parts page through real keys and clicks on a real database: groups found by their
// leading letters, created (the new one current by its ID), renamed, edited in their grid (written
// when the grid or the page is left) and deleted; parts added to a group with the member and the
// part's ALTID written both or neither; members removed, a refused removal or delete shown and the
// row kept.
#include "MasterDataFixture.h"

#include "data/DbGrid.h"
#include "masterdata/AlternatePartsPage.h"
#include "masterdata/PartSearchPanel.h"
#include "shared/TDataModuleAltPart.h"
#include "shared/TDataModuleData.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

using namespace MasterDataFixture;

class TestAlternatePartsPage : public MasterDataTest {
    Q_OBJECT

    AlternatePartsPage& page() { return *static_cast<AlternatePartsPage*>(m_window->page(TfrmDatabase::AlternateParts)); }
    Query& qryAlt() { return page().AltPartData()->qryAlt; }

    // A column of every row a list shows, read without moving.
    static QStringList listed(const Query& q, const QString& field)
    {
        QStringList values;
        if (!q.active())
            return values;
        const int at = int(q.fieldNames().indexOf(field));
        for (int row = 0; row < q.recordCount(); ++row)
            values << q.value(row, at).toString();
        return values;
    }
    QStringList groups() { return listed(qryAlt(), QStringLiteral("DESCRIPTION")); }
    QStringList members()
    {
        QStringList codes = listed(page().AltPartData()->qryAltDetail, QStringLiteral("CATALOGUE"));
        codes.sort();
        return codes;
    }
    QString currentGroup() { return qryAlt().field(QStringLiteral("DESCRIPTION")).asString(); }

    void click(QAction* action)
    {
        for (QToolBar* bar : page().findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(action)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no button for the action");
    }

    void selectGroup(const QString& description)
    {
        QVERIFY(qryAlt().locate(QStringLiteral("DESCRIPTION"), {description}));
    }

    // A double click as the user makes it: the first press selects, the second opens.
    void doubleClickFirstPart()
    {
        DbGrid* grid = page().dbGridAltParts;
        QVERIFY(grid->isVisible() && grid->model()->rowCount() > 0);
        const QPoint at = grid->visualRect(grid->model()->index(0, 2)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // Finds parts by the code box, as the user types it.
    void findParts(const QString& code) { typeInto(page().Panel13->edCatalogue, code); }

    // The database refuses a table's write while the table's sequence T_REFUSE_<table> is 1: a
    // sequence, because its value is seen at once, whatever transaction the page reads in. The
    // triggers are made before any window attaches, so that every statement the page prepares
    // knows them.
    void refuse(const QString& table) { setRefusal(table, 1); }
    void allow()
    {
        for (const char* table : Refusable)
            setRefusal(QLatin1String(table), 0);
    }
    void setRefusal(const QString& table, int on)
    {
        runSql(m_db->params(), {QStringLiteral("ALTER SEQUENCE T_REFUSE_%1 RESTART WITH %2").arg(table).arg(on)});
    }
    static constexpr const char* Refusable[] = {"ALT", "ALTDETAIL", "PART"};

    void prepareDatabase() override
    {
        runSql(m_db->params(), {QStringLiteral("CREATE EXCEPTION T_REFUSED 'refused by the test'")});
        for (const auto& [table, when] : {std::pair{"ALT", "DELETE"}, {"ALTDETAIL", "DELETE"}, {"PART", "UPDATE"}})
            runSql(m_db->params(), {QStringLiteral("CREATE SEQUENCE T_REFUSE_%1").arg(QLatin1String(table)),
                                    QStringLiteral("CREATE TRIGGER T_REFUSE_%1 FOR %1 BEFORE %2 AS BEGIN "
                                                   "IF (GEN_ID(T_REFUSE_%1, 0) > 0) THEN EXCEPTION T_REFUSED; END")
                                        .arg(QLatin1String(table), QLatin1String(when))});
    }

    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ALTDETAIL"), QStringLiteral("DELETE FROM ALT"), QStringLiteral("DELETE FROM PART"),
                QStringLiteral("DELETE FROM MANSUB"), QStringLiteral("DELETE FROM MAN"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Electrical', 'ACME')"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Industries', 'BOLT')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, ALTID) VALUES ('A1', 100, 'ACME', 'AC-100', 'Socket', 1)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION) VALUES ('B1', 200, 'BOLT', 'BT-100', 'Socket')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION) VALUES ('B2', 200, 'BOLT', 'BT-200', 'Switch')"),
                QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Double sockets')"),
                QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (2, 'Cable glands')"),
                QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (3, 'CAT5 sockets')"),
                QStringLiteral("INSERT INTO ALT (ID, DESCRIPTION) VALUES (4, 'Switches')"),
                QStringLiteral("ALTER SEQUENCE GEN_ALT_ID RESTART WITH 4"),
                QStringLiteral("INSERT INTO ALTDETAIL (ALTID, UN, MANCODE, MANGROUP) VALUES (1, 'A1', 100, 'ACME')")});
        allow();
        openOn('A', TfrmDatabase::AlternateParts);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QApplication::focusWidget(), page().edAlt);
    }

private slots:
    void groupsFoundByTheirLeadingLetters()
    {
        // With auto search on, entering lists every group and reads the first one's members.
        QCOMPARE(groups(), (QStringList{"CAT5 sockets", "Cable glands", "Double sockets", "Switches"}));
        QCOMPARE(currentGroup(), QStringLiteral("CAT5 sockets"));
        QTest::keyClicks(page().edAlt, QStringLiteral("ca"));
        QCOMPARE(groups(), (QStringList{"CAT5 sockets", "Cable glands"}));
        typeInto(page().edAlt, QStringLiteral("d"));
        QCOMPARE(groups(), QStringList{"Double sockets"});
        QCOMPARE(members(), QStringList{"AC-100"});

        // Without auto search only the Search command reads the list.
        m_session.autoSearchEnabled = false;
        typeInto(page().edAlt, QStringLiteral("s"));
        QCOMPARE(groups(), QStringList{"Double sockets"});
        altKey(*m_window, Qt::Key_R);
        QCOMPARE(groups(), QStringList{"Switches"});
        QCOMPARE(members(), QStringList());
    }

    void newGroupIsCurrentByItsId()
    {
        // An empty answer creates nothing.
        Dialogs::queueAnswer(QString());
        click(page().ActionNewAltPart);
        QCOMPARE(rows(QStringLiteral("select count(*) from ALT")), QStringList{"4"});

        // "CA" is the start of two other groups; the new one is current all the same.
        Dialogs::queueAnswer(QStringLiteral("CA"));
        click(page().ActionNewAltPart);
        QCOMPARE(Dialogs::shown().first().caption, QStringLiteral("Input"));
        QCOMPARE(Dialogs::shown().first().text, QStringLiteral("Enter New Group Name"));
        QCOMPARE(rows(QStringLiteral("select ID, DESCRIPTION from ALT where DESCRIPTION = 'CA'")), QStringList{"5|CA"});
        QCOMPARE(currentGroup(), QStringLiteral("CA"));
        QCOMPARE(qryAlt().field(QStringLiteral("ID")).asInteger(), 5);
        QCOMPARE(members(), QStringList());

        // A name in use is refused and nothing is left behind.
        Dialogs::clearScript();
        Dialogs::queueAnswer(QStringLiteral("Switches"));
        click(page().ActionNewAltPart);
        QCOMPARE(Dialogs::shownTexts().size(), 2);
        QCOMPARE(Dialogs::shownTexts().last(),
                 QStringLiteral("The name \"Switches\" is already used by another alternate-part group: choose another name."));
        QCOMPARE(rows(QStringLiteral("select count(*) from ALT")), QStringList{"5"});
        QVERIFY(!qryAlt().editing());
        QVERIFY(!page().AltPartData()->dbData.inTransaction());

        // So is a name longer than a group's can be, by New and by Rename, before anything is written.
        const QString tooLong = QStringLiteral("Double sockets ").repeated(4).left(51);
        for (QAction* action : {page().ActionNewAltPart, page().ActionRenameAltPart}) {
            Dialogs::clearScript();
            Dialogs::queueAnswer(tooLong);
            click(action);
            QCOMPARE(Dialogs::shownTexts().size(), 2);
            QCOMPARE(Dialogs::shownTexts().last(), QStringLiteral("The group name can be at most 50 characters."));
            QCOMPARE(rows(QStringLiteral("select count(*) from ALT")), QStringList{"5"});
            QCOMPARE(currentGroup(), QStringLiteral("CA"));
            QVERIFY(!qryAlt().editing());
        }
    }

    void renameAndDeleteGroups()
    {
        selectGroup(QStringLiteral("Double sockets"));
        Dialogs::queueAnswer(QString());
        click(page().ActionRenameAltPart);
        QCOMPARE(Dialogs::shown().first().caption, QStringLiteral("Rename"));
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 1")), QStringList{"Double sockets"});

        Dialogs::clearScript();
        Dialogs::queueAnswer(QStringLiteral("Switches"));
        click(page().ActionRenameAltPart);
        QCOMPARE(Dialogs::shownTexts().last(), QString::fromLatin1(AlternatePartsPage::RenameFailedMessage));
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 1")), QStringList{"Double sockets"});
        QCOMPARE(currentGroup(), QStringLiteral("Double sockets"));

        Dialogs::clearScript();
        Dialogs::queueAnswer(QStringLiteral("Twin sockets"));
        click(page().ActionRenameAltPart);
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 1")), QStringList{"Twin sockets"});

        // Delete asks nothing; the members go with the group, the part keeps its ALTID.
        Dialogs::clearScript();
        click(page().ActionDeleteAltPart);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(rows(QStringLiteral("select count(*) from ALT where ID = 1")), QStringList{"0"});
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL")), QStringList{"0"});
        QCOMPARE(rows(QStringLiteral("select ALTID from PART where UN = 'A1'")), QStringList{"1"});
        QVERIFY(!groups().contains(QStringLiteral("Twin sockets")));

        // A delete the database refuses is shown and the group stays.
        refuse(QStringLiteral("ALT"));
        selectGroup(QStringLiteral("Switches"));
        click(page().ActionDeleteAltPart);
        allow();
        QCOMPARE(Dialogs::shownTexts(), QStringList{AlternatePartsPage::DeleteFailedMessage});
        QCOMPARE(rows(QStringLiteral("select count(*) from ALT where ID = 4")), QStringList{"1"});
        QVERIFY(groups().contains(QStringLiteral("Switches")));
    }

    void descriptionEditedInTheGridIsWritten()
    {
        selectGroup(QStringLiteral("Switches"));
        page().dbGridAlt->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page().dbGridAlt);
        QTest::keyClick(page().dbGridAlt, Qt::Key_F2);   // edit the cell
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != page().dbGridAlt);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Light switches"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Still in the grid: nothing is written yet. Leaving it writes.
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 4")), QStringList{"Switches"});
        page().edAlt->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page().edAlt);
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 4")), QStringList{"Light switches"});
        QCOMPARE(currentGroup(), QStringLiteral("Light switches"));

        // An edit still in the grid is written when the page is left.
        selectGroup(QStringLiteral("Cable glands"));
        page().dbGridAlt->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page().dbGridAlt);
        QTest::keyClick(page().dbGridAlt, Qt::Key_F2);
        editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Glands"));
        QTest::keyClick(editor, Qt::Key_Return);
        pickPage(*m_window, 'D');
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 2")), QStringList{"Glands"});
    }

    void descriptionBeingEditedIsWrittenWhenThePageIsLeftByKeys()
    {
        selectGroup(QStringLiteral("Switches"));
        DbGrid* grid = page().dbGridAlt;
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        // The cell's editor open with the new text, not ended by Enter; Ctrl+D leaves the page.
        grid->edit(grid->currentIndex());
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Light switches"));
        ctrlKey(*m_window, 'D');
        QCOMPARE(m_window->activePage(), TfrmDatabase::Defaults);
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT where ID = 4")), QStringList{"Light switches"});
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void partAddedWithItsMarkBothOrNeither()
    {
        selectGroup(QStringLiteral("Double sockets"));
        // Enter in the code box adds the part the parts grid shows.
        findParts(QStringLiteral("BT-1"));
        QCOMPARE(listed(m_window->LookupData->qryPart, QStringLiteral("UN")), QStringList{"B1"});
        QTest::keyClick(page().Panel13->edCatalogue, Qt::Key_Return);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows(QStringLiteral("select ALTID, UN, MANCODE, MANGROUP from ALTDETAIL order by UN")),
                 (QStringList{"1|A1|100|ACME", "1|B1|200|BOLT"}));
        QCOMPARE(rows(QStringLiteral("select ALTID from PART where UN = 'B1'")), QStringList{"1"});
        QCOMPARE(members(), (QStringList{"AC-100", "BT-100"}));

        // A part already in the group is refused, and its mark is left as it was.
        runSql(m_db->params(), {QStringLiteral("UPDATE PART SET ALTID = 9 WHERE UN = 'B1'")});
        QTest::keyClick(page().Panel13->edCatalogue, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(), QStringList{AlternatePartsPage::InsertFailedMessage});
        QCOMPARE(rows(QStringLiteral("select ALTID from PART where UN = 'B1'")), QStringList{"9"});

        // When the part cannot be marked, the member is not added either.
        Dialogs::clearScript();
        refuse(QStringLiteral("PART"));
        selectGroup(QStringLiteral("Switches"));
        findParts(QStringLiteral("BT-2"));
        doubleClickFirstPart();
        allow();
        QCOMPARE(Dialogs::shownTexts(), QStringList{AlternatePartsPage::InsertFailedMessage});
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL where ALTID = 4")), QStringList{"0"});
        QCOMPARE(rows(QStringLiteral("select ALTID from PART where UN = 'B2'")), QStringList{""});

        // And by a double click when nothing stands in the way.
        Dialogs::clearScript();
        doubleClickFirstPart();
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(rows(QStringLiteral("select ALTID, UN from ALTDETAIL where ALTID = 4")), QStringList{"4|B2"});
        QCOMPARE(rows(QStringLiteral("select ALTID from PART where UN = 'B2'")), QStringList{"4"});
        QCOMPARE(members(), QStringList{"BT-200"});
    }

    void membersRemovedAndARefusedRemovalKept()
    {
        selectGroup(QStringLiteral("Double sockets"));
        QCOMPARE(members(), QStringList{"AC-100"});
        refuse(QStringLiteral("ALTDETAIL"));
        click(page().ActionDeleteAltPartItem);
        allow();
        QCOMPARE(Dialogs::shownTexts().size(), 1);
        QVERIFY(Dialogs::shownTexts().first().startsWith(QStringLiteral("Unable to remove the selected part")));
        QCOMPARE(members(), QStringList{"AC-100"});
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL")), QStringList{"1"});

        Dialogs::clearScript();
        click(page().ActionDeleteAltPartItem);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QCOMPARE(members(), QStringList());
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL")), QStringList{"0"});
        // The part keeps its mark.
        QCOMPARE(rows(QStringLiteral("select ALTID from PART where UN = 'A1'")), QStringList{"1"});
    }

    void keysReachTheGridsAndActOnTheCurrentGroup()
    {
        const auto press = [this](Qt::Key key) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus, key);
        };
        press(Qt::Key_F4);
        QCOMPARE(QApplication::focusWidget(), page().dbGridAlt);
        press(Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), page().dbGridAltDetail);
        press(Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), page().dbGridAltParts);

        // In the group grid no Alt letter deletes a group or removes a member without asking
        // (and none moves the grid to a group starting with its letter).
        page().dbGridAlt->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page().dbGridAlt);
        selectGroup(QStringLiteral("Double sockets"));
        const QStringList before = rows(QStringLiteral("select DESCRIPTION from ALT order by ID"));
        for (Qt::Key key : {Qt::Key_D, Qt::Key_L}) {
            page().dbGridAlt->setFocus();
            altKey(*m_window, key);
        }
        QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from ALT order by ID")), before);
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL")), QStringList{"1"});
        QCOMPARE(currentGroup(), QStringLiteral("Double sockets"));

        // The tool bar's letter of New.
        Dialogs::queueAnswer(QStringLiteral("Cable ties"));
        altKey(*m_window, Qt::Key_N);
        QCOMPARE(currentGroup(), QStringLiteral("Cable ties"));

        // Alt+R, a row of the table, searches the groups from the grid.
        m_session.autoSearchEnabled = false;
        page().edAlt->setText(QStringLiteral("Sw"));
        page().dbGridAlt->setFocus();
        altKey(*m_window, Qt::Key_R);
        QCOMPARE(groups(), QStringList{"Switches"});
    }

    void altAClearsThePartSearchFromAnyControlAndAltSSearches()
    {
        findParts(QStringLiteral("BT-1"));
        typeInto(page().Panel13->edDescription, QStringLiteral("sock"));
        page().dbGridAlt->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page().dbGridAlt);
        altKey(*m_window, Qt::Key_A);
        QCOMPARE(page().Panel13->edCatalogue->text(), QString());
        QCOMPARE(page().Panel13->edDescription->text(), QString());
        // The command, not the label "&Alt Group:", which would move the focus to its box.
        QCOMPARE(QApplication::focusWidget(), page().dbGridAlt);

        // Alt+S searches, the S typed into no box.
        m_session.autoSearchEnabled = false;
        page().Panel13->edCatalogue->setText(QStringLiteral("BT-2"));
        page().Panel13->edDescription->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page().Panel13->edDescription);
        altKey(*m_window, Qt::Key_S);
        QCOMPARE(listed(m_window->LookupData->qryPart, QStringLiteral("UN")), QStringList{"B2"});
        QCOMPARE(page().Panel13->edDescription->text(), QString());
    }

    void enterThatClosedTheErrorBoxDoesNotAddAgain()
    {
        selectGroup(QStringLiteral("Double sockets"));
        findParts(QStringLiteral("AC-1"));
        QWidget* code = page().Panel13->edCatalogue;
        // The part is in the group already: the add is refused and the box shown.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(), QStringList{AlternatePartsPage::InsertFailedMessage});
        // The box is closed by the press of Enter; its release reaches the code box.
        QTest::keyRelease(code, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(), QStringList{AlternatePartsPage::InsertFailedMessage});
        // A whole key press adds (and is refused) again.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts().size(), 2);
    }

    void splittersKeepEveryGridAtItsMinimum()
    {
        QSplitter* splitter = page().splitter;
        for (int handle : {1, 2}) {
            QSplitterHandle* h = splitter->handle(handle);
            const QPoint grip = h->rect().center();
            // Dragged far up: the grid above keeps its minimum height.
            QTest::mousePress(h, Qt::LeftButton, {}, grip);
            QTest::mouseMove(h, grip - QPoint(0, 2000));
            QTest::mouseRelease(h, Qt::LeftButton, {}, grip - QPoint(0, 2000));
            QCOMPARE(splitter->sizes().at(handle - 1), AlternatePartsPage::MinimumGridHeight);
        }
        for (DbGrid* grid : {page().dbGridAlt, page().dbGridAltDetail, page().dbGridAltParts})
            QVERIFY(grid->height() >= AlternatePartsPage::MinimumGridHeight);
    }

    void noGroupNoMemberAndRightClicksEmptyOneBox()
    {
        typeInto(page().edAlt, QStringLiteral("zz"));
        QCOMPARE(groups(), QStringList());
        findParts(QStringLiteral("BT-1"));
        QTest::keyClick(page().Panel13->edCatalogue, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(), QStringList{AlternatePartsPage::NoGroupMessage});
        QCOMPARE(rows(QStringLiteral("select count(*) from ALTDETAIL")), QStringList{"1"});

        typeInto(page().Panel13->edDescription, QStringLiteral("sock"));
        typeInto(page().Panel13->edDescription_OR, QStringLiteral("swi"));
        QTest::mouseClick(page().Panel13->edDescription, Qt::RightButton);
        QCOMPARE(page().Panel13->edDescription->text(), QString());
        QCOMPARE(page().Panel13->edDescription_OR->text(), QStringLiteral("swi"));
        QCOMPARE(page().Panel13->edCatalogue->text(), QStringLiteral("BT-1"));
    }
};

QTEST_MAIN(TestAlternatePartsPage)
#include "test_alternate_parts_page.moc"
