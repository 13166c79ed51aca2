// The Kits/Assemblies page through real keys and mouse on a real database: the assembly commands
// (names in use and empty names write nothing), parts added by double-click and by Enter in the
// parts grid and the code box (Cancel and text that is no number add nothing), items deleted, the
// item dialog's writes and its Auto Update, refused writes that leave the data as it was and say
// so, and the grids' heights.
#include "MasterDataFixture.h"
#include "TestSupport.h"

#include "data/DbGrid.h"
#include "masterdata/AssembliesKitsPage.h"
#include "masterdata/PartSearchPanel.h"
#include "masterdata/TDataModuleAssembly.h"
#include "masterdata/TfrmAssDetail.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>

#include <functional>

using namespace MasterDataFixture;

namespace {

const QString BoilerLines = QStringLiteral(
    "select D.UN, D.QTY, D.FIT, D.COM, D.MAINT, D.AVAILABLE from ASSDETAIL D join ASS A on A.ID = D.ASSID "
    "where A.NAME = 'Boiler' order by D.UN");
const QString AssemblyNames = QStringLiteral("select NAME from ASS order by NAME");
// What New and Copy say of a name another assembly has.
const QString NameTaken = QStringLiteral("The name \"%1\" is already used by another assembly: choose another name.");
// What an estimator is told on changing or deleting an assembly or a line.
const QString NotPermitted = QStringLiteral("Your role may not change assemblies or their lines: only users with the "
                                            "role of Supervisor may. Your change has not been saved.");

}

class TestAssembliesPage : public MasterDataTest {
    Q_OBJECT

    AssembliesKitsPage& page() { return *static_cast<AssembliesKitsPage*>(m_window->page(TfrmDatabase::AssembliesKits)); }
    TDataModuleAssembly& data() { return *page().AssemblyData; }
    QString currentAssembly() { return data().qryAss.field(QStringLiteral("NAME")).asString(); }
    QString currentItem() { return data().qryAssDetail.field(QStringLiteral("UN")).asString(); }

    void open(const QString& user = QStringLiteral("KELMDBA"), const QString& role = {})
    {
        openOn('K', TfrmDatabase::AssembliesKits, user, role);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(page().AssemblyData);
    }

    void click(QAction* action)
    {
        QToolBar* bar = page().atbDbAssembly;
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }

    QPoint rowCentre(DbGrid* grid, int row)
    {
        return grid->visualRect(grid->model()->index(row, 0)).center();
    }

    // The row is selected by the first click, then double-clicked.
    void doubleClickRow(DbGrid* grid, int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, row));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, row));
    }

    void selectAssembly(const QString& name)
    {
        const int row = int(rows(QStringLiteral("select NAME from ASS order by NAME")).indexOf(name));
        QVERIFY(row >= 0);
        QTest::mouseClick(page().dbGridAss->viewport(), Qt::LeftButton, {}, rowCentre(page().dbGridAss, row));
        QCOMPARE(currentAssembly(), name);
    }

    // The parts whose code starts with the text, found by typing it into the panel's code box.
    void findParts(const QString& code)
    {
        typeInto(page().Panel10->edCatalogue, code);
        QVERIFY(m_window->LookupData->qryPart.active());
    }

    void prepareDatabase() override
    {
        runSql(m_db->params(), {QStringLiteral("GRANT ESTIMATOR TO MDASSEMBLER")});
    }

    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ASS"), QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM MAN"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Lighting', 'ACM')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, COMTIME, MAINTTIME) "
                               "VALUES ('P1', 100, 'ACM', 'AB100', 'Lamp', 10, 1.25, 0.5, 0.25)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1) "
                               "VALUES ('P2', 100, 'ACM', 'AB200', 'Cable', 20, 2)"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, COMTIME, MAINTTIME) "
                               "VALUES ('P3', 100, 'ACM', 'CD300', 'Switch', 5, 0.75, 0.125, 0.375)"),
                QStringLiteral("INSERT INTO ASS (NAME) VALUES ('KIT 10')"),
                QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Boiler')"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'P1', 2.5, 0.125, 1 FROM ASS WHERE NAME = 'Boiler'"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'P2', 1, 0.5, 1 FROM ASS WHERE NAME = 'Boiler'")});
    }

private slots:
    void enteringListsTheAssembliesAndLeavingFreesTheModule()
    {
        open();
        QCOMPARE(QApplication::focusWidget(), page().edAssembly);
        QCOMPARE(data().qryAss.recordCount(), 2);
        QCOMPARE(currentAssembly(), QStringLiteral("Boiler"));
        QCOMPARE(currentItem(), QStringLiteral("P2"));   // the last item
        const auto titles = [](DbGrid* grid) {
            QStringList out;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                out << grid->model()->headerData(c, Qt::Horizontal).toString();
            return out;
        };
        QCOMPARE(titles(page().dbGridAss), QStringList{"Assembly Name"});
        QCOMPARE(titles(page().dbGridAssDetail), (QStringList{"Qty", "Assembly Items", "Time"}));
        QCOMPARE(page().dbGridAssDetail->model()->index(0, 2).data().toString(), QStringLiteral("0.125"));
        QTest::keyClicks(page().edAssembly, QStringLiteral("ki"));
        QCOMPARE(data().qryAss.recordCount(), 1);
        QCOMPARE(currentAssembly(), QStringLiteral("KIT 10"));
        QVERIFY(data().qryAssDetail.isEmpty());
        // F4, F3 and F2 go to the assemblies, their items and the parts, with any modifier but Ctrl.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget* target;
        } keys[] = {{Qt::Key_F3, Qt::NoModifier, page().dbGridAssDetail},
                    {Qt::Key_F2, Qt::ShiftModifier, page().dbGridAssParts},
                    {Qt::Key_F4, Qt::AltModifier, page().dbGridAss},
                    {Qt::Key_F3, Qt::ShiftModifier | Qt::AltModifier, page().dbGridAssDetail},
                    {Qt::Key_F2, Qt::ControlModifier, page().dbGridAssDetail}};
        for (const auto& [key, modifiers, target] : keys) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            QCOMPARE(QApplication::focusWidget(), target);
        }
        pickPage(*m_window, 'P');
        QVERIFY(!page().AssemblyData);

        // Without AutoSearch nothing is listed until Search.
        m_session.autoSearchEnabled = false;
        pickPage(*m_window, 'K');
        QVERIFY(!data().qryAss.active());
        altKey(*m_window, Qt::Key_R);
        QCOMPARE(data().qryAss.recordCount(), 1);
    }

    void leavingTheAssembliesGridShowsWhatOthersAdded()
    {
        open();
        selectAssembly(QStringLiteral("KIT 10"));
        runSql(m_db->params(), {QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Attic')")});
        QCOMPARE(data().qryAss.recordCount(), 2);
        QTest::mouseClick(page().edAssembly, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), page().edAssembly);
        QCOMPARE(data().qryAss.recordCount(), 3);
        QCOMPARE(currentAssembly(), QStringLiteral("KIT 10"));
    }

    void newAssemblyIsCurrentAndEmptyOrUsedNamesWriteNothing()
    {
        open();
        const QStringList before = rows(AssemblyNames);
        // An empty or blank answer does nothing; a name in use is refused by the database.
        for (const char* answer : {"", "   ", "Boiler"}) {
            Dialogs::clearScript();
            Dialogs::queueAnswer(QString::fromLatin1(answer));
            click(page().ActionNewAssembly);
            QCOMPARE(rows(AssemblyNames), before);
            QCOMPARE(currentAssembly(), QStringLiteral("Boiler"));
        }
        QCOMPARE(Dialogs::shown().first().caption, QStringLiteral("Input"));
        QCOMPARE(Dialogs::shown().first().text, QStringLiteral("Enter New Assembly Name"));
        QCOMPARE(Dialogs::shown().size(), 2);   // the prompt and the refusal
        QCOMPARE(Dialogs::shown().last().kind, Dialogs::Kind::Error);
        QCOMPARE(Dialogs::shown().last().text, NameTaken.arg("Boiler"));

        // "KIT 10" starts with the new name too; the new row is the one made current.
        Dialogs::clearScript();
        Dialogs::queueAnswer(QStringLiteral("Kit 1"));
        altKey(*m_window, Qt::Key_N);
        QCOMPARE(currentAssembly(), QStringLiteral("Kit 1"));
        QCOMPARE(rows(QStringLiteral("select ID from ASS where NAME = 'Kit 1'")), QStringList{QString::number(data().currentAssemblyId())});
        QVERIFY(data().qryAssDetail.isEmpty());

        // A new name the list's search leaves out: the list changes to show it.
        typeInto(page().edAssembly, QStringLiteral("Boil"));
        Dialogs::queueAnswer(QStringLiteral("Garage"));
        click(page().ActionNewAssembly);
        QCOMPARE(currentAssembly(), QStringLiteral("Garage"));
        QCOMPARE(page().edAssembly->text(), QStringLiteral("Garage"));
    }

    void renameRefusesNamesInUseAndIgnoresEmptyOnes()
    {
        open();
        const QStringList before = rows(AssemblyNames);
        Dialogs::queueAnswer(QString());
        click(page().ActionRenameAssembly);
        QCOMPARE(Dialogs::shown().first().caption, QStringLiteral("Rename"));
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(rows(AssemblyNames), before);

        Dialogs::clearScript();
        Dialogs::queueAnswer(QStringLiteral("KIT 10"));
        altKey(*m_window, Qt::Key_E);
        QCOMPARE(Dialogs::shownTexts().last(), QString::fromLatin1(AssembliesKitsPage::RenameFailedMessage));
        QCOMPARE(rows(AssemblyNames), before);
        QCOMPARE(currentAssembly(), QStringLiteral("Boiler"));

        Dialogs::queueAnswer(QStringLiteral("Boiler house"));
        click(page().ActionRenameAssembly);
        QCOMPARE(rows(AssemblyNames), (QStringList{"Boiler house", "KIT 10"}));
        QCOMPARE(currentAssembly(), QStringLiteral("Boiler house"));
        QCOMPARE(data().qryAssDetail.recordCount(), 2);
    }

    void copyTakesEveryLineAndCancelOrAUsedNameCreatesNothing()
    {
        open();
        const QStringList before = rows(AssemblyNames);
        Dialogs::queueAnswer(QVariant());   // Cancel
        click(page().ActionDbAssemblyCopy);
        QCOMPARE(Dialogs::shown().first().caption, QStringLiteral("Copy Assembly"));
        QCOMPARE(rows(AssemblyNames), before);

        // A failed copy is reported and leaves nothing.
        Dialogs::clearScript();
        Dialogs::queueAnswer(QStringLiteral("KIT 10"));
        click(page().ActionDbAssemblyCopy);
        QCOMPARE(Dialogs::shown().size(), 2);
        QCOMPARE(Dialogs::shownTexts().last(), NameTaken.arg("KIT 10"));
        QCOMPARE(rows(AssemblyNames), before);
        QCOMPARE(rows(QStringLiteral("select count(*) from ASSDETAIL")), QStringList{"2"});

        // An empty name is a name like any other to the copy.
        Dialogs::clearScript();
        Dialogs::queueAnswer(QString());
        click(page().ActionDbAssemblyCopy);
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Save As:"});
        QCOMPARE(rows(AssemblyNames), (QStringList{"", "Boiler", "KIT 10"}));
        QCOMPARE(currentAssembly(), QString());
        QCOMPARE(data().qryAssDetail.recordCount(), 2);
        selectAssembly(QStringLiteral("Boiler"));

        Dialogs::queueAnswer(QStringLiteral("Boiler spare"));
        altKey(*m_window, Qt::Key_Y);
        QCOMPARE(currentAssembly(), QStringLiteral("Boiler spare"));
        QCOMPARE(data().qryAssDetail.recordCount(), 2);
        QCOMPARE(rows(QStringLiteral("select D.UN, D.QTY, D.FIT from ASSDETAIL D join ASS A on A.ID = D.ASSID "
                                     "where A.NAME = 'Boiler spare' order by D.UN")),
                 rows(QStringLiteral("select D.UN, D.QTY, D.FIT from ASSDETAIL D join ASS A on A.ID = D.ASSID "
                                     "where A.NAME = 'Boiler' order by D.UN")));
    }

    // A name longer than an assembly's can be is refused in words by New, Copy and Rename, before
    // anything is written; one as long as the column is taken.
    void namesLongerThanTheColumnAreRefusedInWords()
    {
        open();
        const QStringList before = rows(AssemblyNames);
        const QString longest = QStringLiteral("Boiler house ").repeated(4).left(50);
        const QString tooLong = longest + QStringLiteral("s");
        for (QAction* action : {page().ActionNewAssembly, page().ActionDbAssemblyCopy, page().ActionRenameAssembly}) {
            Dialogs::clearScript();
            Dialogs::queueAnswer(tooLong);
            click(action);
            QCOMPARE(Dialogs::shownTexts().size(), 2);
            QCOMPARE(Dialogs::shownTexts().last(), QStringLiteral("The assembly name can be at most 50 characters."));
            QCOMPARE(rows(AssemblyNames), before);
            QCOMPARE(currentAssembly(), QStringLiteral("Boiler"));
        }
        Dialogs::clearScript();
        Dialogs::queueAnswer(longest);
        click(page().ActionNewAssembly);
        QVERIFY2(Dialogs::shownTexts().size() == 1, qPrintable(Dialogs::shownTexts().join('\n')));
        QCOMPARE(currentAssembly(), longest);
    }

    void deleteAssemblyAsksNothingAndTakesItsLines()
    {
        open();
        // Alt+D is the way to the description box, never a delete.
        page().dbGridAss->setFocus();
        altKey(*m_window, Qt::Key_D);
        QCOMPARE(QApplication::focusWidget(), page().Panel10->edDescription);
        QCOMPARE(rows(AssemblyNames).size(), 2);

        click(page().ActionDeleteAssembly);
        QVERIFY(Dialogs::shown().isEmpty());
        QCOMPARE(rows(AssemblyNames), QStringList{"KIT 10"});
        QCOMPARE(rows(QStringLiteral("select count(*) from ASSDETAIL")), QStringList{"0"});
        QCOMPARE(currentAssembly(), QStringLiteral("KIT 10"));
    }

    void partsAreAddedByDoubleClickAndEnter()
    {
        open();
        QCOMPARE(m_window->LookupData->qryPart.active(), false);
        // Nothing to add before a search.
        QTest::keyClick(page().dbGridAssParts, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(), QStringList{AssembliesKitsPage::NoPartMessage});
        QCOMPARE(rows(BoilerLines).size(), 2);

        Dialogs::clearScript();
        findParts(QStringLiteral("CD"));
        Dialogs::queueAnswer(QStringLiteral("2.5"));
        doubleClickRow(page().dbGridAssParts, 0);
        QCOMPARE(Dialogs::shown().size(), 1);
        QCOMPARE(Dialogs::shown().first().caption, QStringLiteral("Quantity"));
        QCOMPARE(Dialogs::shown().first().text, QStringLiteral("Enter Item Quantity"));
        QCOMPARE(rows(BoilerLines).last(), QStringLiteral("P3|2.5000|0.7500|0.1250|0.3750|1"));
        QCOMPARE(currentItem(), QStringLiteral("P3"));
        QCOMPARE(data().qryAssDetail.recNo(), 2);
        QCOMPARE(QApplication::focusWidget(), page().dbGridAssDetail);

        // Cancel, an empty answer, text that is no number and a quantity beyond what a line holds
        // add nothing, the last two refused in words; the part already there is refused.
        selectAssembly(QStringLiteral("KIT 10"));
        findParts(QStringLiteral("AB1"));
        struct Case { QVariant answer; QStringList shown; };
        const QList<Case> refused{
            {QVariant(), {"Enter Item Quantity"}},
            {QStringLiteral(" "), {"Enter Item Quantity"}},
            {QStringLiteral("abc"),
             {"Enter Item Quantity", "The quantity \"abc\" is not a number: type a number up to 214,748.3647."}},
            {QStringLiteral("214748.3648"), {"Enter Item Quantity", "The quantity can be at most 214,748.3647."}},
        };
        for (const Case& c : refused) {
            Dialogs::clearScript();
            Dialogs::queueAnswer(c.answer);
            QTest::keyClick(page().dbGridAssParts, Qt::Key_Return);
            QCOMPARE(Dialogs::shownTexts(), c.shown);
            QCOMPARE(rows(QStringLiteral("select count(*) from ASSDETAIL")), QStringList{"3"});
        }

        // Enter in the code box adds the part the grid shows; with the prompt left as it is, 1.
        Dialogs::clearScript();
        QTest::keyClick(page().Panel10->edCatalogue, Qt::Key_Return);
        QCOMPARE(rows(QStringLiteral("select D.UN, D.QTY, D.FIT, D.COM, D.MAINT, D.AVAILABLE from ASSDETAIL D "
                                     "join ASS A on A.ID = D.ASSID where A.NAME = 'KIT 10'")),
                 QStringList{"P1|1.0000|1.2500|0.5000|0.2500|1"});
        Dialogs::clearScript();
        QTest::keyClick(page().Panel10->edCatalogue, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts().value(1), QString::fromLatin1(TDataModuleAssembly::InsertFailedMessage));
        QCOMPARE(rows(QStringLiteral("select count(*) from ASSDETAIL")), QStringList{"4"});
    }

    void searchPanelWritesAPendingPartEditFirstAndClears()
    {
        open();
        findParts(QStringLiteral("AB1"));
        Query& part = m_window->LookupData->qryPart;
        part.edit();
        part.field(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("Lamp, white"));
        // Reading the list again would drop the edit: it is written first.
        findParts(QStringLiteral("CD"));
        QCOMPARE(rows(QStringLiteral("select DESCRIPTION from PART where UN = 'P1'")), QStringList{"Lamp, white"});
        QCOMPARE(part.recordCount(), 1);

        // A right-click empties a box; the manufacturer chosen by the keys searches.
        PartSearchPanel& panel = *page().Panel10;
        QTest::mouseClick(panel.edCatalogue, Qt::RightButton);
        QCOMPARE(panel.edCatalogue->text(), QString());
        panel.dbluManWide->setFocus();
        QTest::keyClick(panel.dbluManWide, Qt::Key_Down);
        QCOMPARE(panel.dbluManWide->currentText(), QStringLiteral("Acme Lighting"));
        QCOMPARE(part.recordCount(), 3);

        typeInto(panel.edDescription, QStringLiteral("Lamp"));
        altKey(*m_window, Qt::Key_L);   // in the panel: Clear, not Del Item
        QCOMPARE(panel.edDescription->text(), QString());
        QCOMPARE(panel.dbluManWide->currentIndex(), 0);
        QCOMPARE(rows(BoilerLines).size(), 2);
    }

    void deleteItemTakesTheCurrentItemOnly()
    {
        open();
        page().dbGridAssDetail->setFocus();
        QTest::mouseClick(page().dbGridAssDetail->viewport(), Qt::LeftButton, {}, rowCentre(page().dbGridAssDetail, 0));
        QCOMPARE(currentItem(), QStringLiteral("P1"));
        // Alt+L is the part search's Clear wherever the focus is; it never deletes the item.
        page().Panel10->edDescription->setText(QStringLiteral("Lamp"));
        altKey(*m_window, Qt::Key_L);
        QCOMPARE(page().Panel10->edDescription->text(), QString());
        QCOMPARE(rows(BoilerLines).size(), 2);
        QCOMPARE(currentItem(), QStringLiteral("P1"));
        click(page().ActionDeleteAssemblyItem);
        QVERIFY(Dialogs::shown().isEmpty());
        QCOMPARE(rows(BoilerLines), QStringList{"P2|1.0000|0.5000|0.0000|0.0000|1"});
        QCOMPARE(data().qryAssDetail.recordCount(), 1);
    }

    void itemDialogWritesOnUpdateEnterAndAutoUpdate()
    {
        open();
        TfrmAssDetail dialog(data(), m_window.get());
        dialog.show();
        QVERIFY(TestSupport::activate(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog.edQty);
        QCOMPARE(dialog.Description->text(), QStringLiteral("Cable"));
        QCOMPARE(dialog.edQty->text(), QStringLiteral("1"));
        QCOMPARE(dialog.edFit->text(), QStringLiteral("0.5"));
        const QStringList before = rows(BoilerLines);

        // Moving without a change writes nothing.
        QTest::keyClick(dialog.edQty, Qt::Key_Up);
        QCOMPARE(dialog.ItemUN, QStringLiteral("P1"));
        QCOMPARE(dialog.edQty->text(), QStringLiteral("2.5"));
        QCOMPARE(dialog.edFit->text(), QStringLiteral("0.125"));
        QTest::keyClick(dialog.edQty, Qt::Key_Up);   // already the first item
        QCOMPARE(dialog.ItemUN, QStringLiteral("P1"));
        QCOMPARE(rows(BoilerLines), before);

        // Auto Update "Yes": a change is written when the user moves on.
        typeInto(dialog.edQty, QStringLiteral("3"));
        QTest::keyClick(dialog.edQty, Qt::Key_Down);
        QCOMPARE(dialog.ItemUN, QStringLiteral("P2"));
        QCOMPARE(rows(BoilerLines).first(), QStringLiteral("P1|3.0000|0.1250|0.0000|0.0000|1"));

        // "No": the change is dropped on the move.
        QRadioButton* no = dialog.rbAutoUpdateNo;
        QTest::mouseClick(no, Qt::LeftButton, {}, QPoint(6, no->height() / 2));   // on its circle
        QVERIFY(no->isChecked());
        QCOMPARE(QApplication::focusWidget(), no);
        QTest::keyClick(no, Qt::Key_Up);   // the dialog's key wherever the focus is
        QCOMPARE(dialog.ItemUN, QStringLiteral("P1"));
        typeInto(dialog.edQty, QStringLiteral("4"));
        QTest::keyClick(dialog.edQty, Qt::Key_Down);
        QCOMPARE(dialog.ItemUN, QStringLiteral("P2"));
        QCOMPARE(rows(BoilerLines), (QStringList{"P1|3.0000|0.1250|0.0000|0.0000|1", "P2|1.0000|0.5000|0.0000|0.0000|1"}));

        // Enter and Update write and stay on the item, though the list is read again.
        QTest::keyClick(dialog.edQty, Qt::Key_Up);
        typeInto(dialog.edQty, QStringLiteral("1.23456"));
        QTest::keyClick(dialog.edQty, Qt::Key_Return);
        QCOMPARE(dialog.ItemUN, QStringLiteral("P1"));
        QCOMPARE(currentItem(), QStringLiteral("P1"));
        QCOMPARE(dialog.edQty->text(), QStringLiteral("1.2346"));
        typeInto(dialog.edFit, QStringLiteral("0.75"));
        QTest::keyClick(dialog.edFit, Qt::Key_U, Qt::AltModifier);
        QVERIFY(dialog.isVisible());
        QCOMPARE(currentItem(), QStringLiteral("P1"));
        QCOMPARE(rows(BoilerLines), (QStringList{"P1|1.2346|0.7500|0.0000|0.0000|1", "P2|1.0000|0.5000|0.0000|0.0000|1"}));
        // Next then shows the following item.
        QTest::keyClick(dialog.edFit, Qt::Key_N, Qt::AltModifier);
        QCOMPARE(dialog.ItemUN, QStringLiteral("P2"));
        QVERIFY(Dialogs::shown().isEmpty());

        QTest::keyClick(dialog.edFit, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void itemDialogOpensFromTheGridAndShowsNothingWithoutItems()
    {
        open();
        selectAssembly(QStringLiteral("KIT 10"));
        QString shownItem = QStringLiteral("unset");
        TestSupport::withModal([&] { altKey(*m_window, Qt::Key_I); },
                               [&](QWidget* modal) {
                                   auto* dialog = qobject_cast<TfrmAssDetail*>(modal);
                                   QVERIFY(dialog);
                                   shownItem = dialog->ItemUN;
                                   QCOMPARE(dialog->edQty->text(), QString());
                                   dialog->ActionUpdate->trigger();   // no item: nothing to write, nothing said
                                   dialog->reject();
                               });
        QCOMPARE(shownItem, QString());
        QVERIFY(Dialogs::shown().isEmpty());

        selectAssembly(QStringLiteral("Boiler"));
        TestSupport::withModal([&] { doubleClickRow(page().dbGridAssDetail, 0); },
                               [&](QWidget* modal) {
                                   shownItem = static_cast<TfrmAssDetail*>(modal)->ItemUN;
                                   modal->close();
                               });
        QCOMPARE(shownItem, QStringLiteral("P1"));
    }

    void refusedWritesLeaveTheDataAsItWasAndSaySo()
    {
        // The estimator role may add assemblies and lines, but not change or delete them: each is
        // refused in words that say so, and what is shown is what is stored.
        open(QStringLiteral("MDASSEMBLER"), QStringLiteral("ESTIMATOR"));
        const QStringList names = rows(AssemblyNames);
        const QStringList lines = rows(BoilerLines);

        Dialogs::queueAnswer(QStringLiteral("Boiler house"));
        click(page().ActionRenameAssembly);
        QCOMPARE(Dialogs::shownTexts().last(), NotPermitted);
        QCOMPARE(currentAssembly(), QStringLiteral("Boiler"));

        Dialogs::clearScript();
        click(page().ActionDeleteAssembly);
        QCOMPARE(Dialogs::shownTexts(), QStringList{NotPermitted});
        QCOMPARE(data().qryAss.recordCount(), 2);

        Dialogs::clearScript();
        click(page().ActionDeleteAssemblyItem);
        QCOMPARE(Dialogs::shownTexts(), QStringList{NotPermitted});
        QCOMPARE(data().qryAssDetail.recordCount(), 2);

        Dialogs::clearScript();
        TfrmAssDetail dialog(data(), m_window.get());
        dialog.show();
        QVERIFY(TestSupport::activate(&dialog));
        const QString stored = dialog.edQty->text();
        QVERIFY(stored != QStringLiteral("7"));
        typeInto(dialog.edQty, QStringLiteral("7"));
        QTest::keyClick(dialog.edQty, Qt::Key_Return);
        QCOMPARE(Dialogs::shownTexts(), QStringList{NotPermitted});
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.ItemUN, QStringLiteral("P2"));
        QCOMPARE(dialog.edQty->text(), stored);   // dropped: the line as stored
        QCOMPARE(currentItem(), QStringLiteral("P2"));

        QCOMPARE(rows(AssemblyNames), names);
        QCOMPARE(rows(BoilerLines), lines);
    }

    void gridsKeepTheirHeights()
    {
        open();
        m_window->resize(760, 540);
        // The rows of tabs beyond the first come out of these two grids.
        const MultiLineTabs* tabs = m_window->PageTabs;
        QTRY_VERIFY(tabs->height() == tabs->heightForWidth(tabs->width()));
        const int height = (540 - 180) / 3 - (tabs->height() - tabs->tabRect(0).height() + 1) / 2;
        QTRY_COMPARE(page().dbGridAss->height(), height);
        QCOMPARE(page().dbGridAssDetail->height(), height);

        // A splitter never makes the grid above it lower than its minimum.
        for (const char* name : {"Splitter3", "Splitter4"}) {
            QWidget* handle = page().grids->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(handle);
            const QPoint centre = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, centre);
            QTest::mouseMove(handle, centre - QPoint(0, 400));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, centre - QPoint(0, 400));
        }
        QCOMPARE(page().dbGridAss->height(), AssembliesKitsPage::MinimumGridHeight);
        QCOMPARE(page().dbGridAssDetail->height(), AssembliesKitsPage::MinimumGridHeight);
    }
};

QTEST_MAIN(TestAssembliesPage)
#include "test_assemblies_page.moc"
