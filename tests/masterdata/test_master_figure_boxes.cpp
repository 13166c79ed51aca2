// The figure boxes of the Database window's pages and of its assembly-line dialog, through the real
// window on a fresh database: a figure the column cannot hold, or a text that is no number, is
// refused in words naming the box and its largest value; the box keeps the focus with its text
// selected and nothing is written.
#include "TestSql.h"
#include "MasterDataFixture.h"

#include "masterdata/AssembliesKitsPage.h"
#include "masterdata/DbNavigator.h"
#include "masterdata/DefaultsPage.h"
#include "masterdata/ManufacturersPage.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/PartsPage.h"
#include "masterdata/TDataModuleAssembly.h"
#include "masterdata/TfrmAssDetail.h"
#include "shared/TDataModuleData.h"

#include <QLineEdit>

using namespace MasterDataFixture;

namespace {

// Builds the whole refusal for a figure over its limit; the test compares the full list of shown
// texts with it, so the wording and the closing full stop must match exactly.
QString atMost(const QString& box, const QString& largest)
{
    return QStringLiteral("The %1 can be at most %2.").arg(box, largest);
}

// The largest values as the refusals print them, with thousands separators. The rows type either a
// figure one unit over in the last place (2147483.648 against Time's 2,147,483.647) or one far
// above.
const QString Largest = QStringLiteral("922,337,203,685,477.5807");
const QString Rate = QStringLiteral("21,474,836.47");
const QString Time = QStringLiteral("2,147,483.647");

} // namespace

// Each data row opens the page or dialog that holds one box and types into it. It then runs that
// window's save action and checks four things: exactly one message, the focus back on the box, the
// typed text selected, and unchanged stored rows.
class TestMasterFigureBoxes : public MasterDataTest {
    Q_OBJECT

    PartsPage& parts() { return *static_cast<PartsPage*>(m_window->page(TfrmDatabase::Parts)); }
    // These unchecked casts rely on the window's page at each index being of the named page type.
    DefaultsPage& defaults() { return *static_cast<DefaultsPage*>(m_window->page(TfrmDatabase::Defaults)); }
    ManufacturersPage& manufacturers()
    {
        return *static_cast<ManufacturersPage*>(m_window->page(TfrmDatabase::Manufacturers));
    }
    AssembliesKitsPage& assemblies()
    {
        return *static_cast<AssembliesKitsPage*>(m_window->page(TfrmDatabase::AssembliesKits));
    }

    // Clears assemblies, parts and manufacturers, then adds manufacturer 9000, part P1 with
    // catalogue AB100, and assembly Boiler with one line for P1. The line's insert reads the
    // assembly's ID back by name because the ASS insert gives none.
    void prepareTest() override
    {
        runSql(m_db->params(),
               {QStringLiteral("DELETE FROM ASS"), QStringLiteral("DELETE FROM PART"), QStringLiteral("DELETE FROM MAN"),
                QStringLiteral("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (9000, 'Specials', 'Specials')"),
                QStringLiteral("INSERT INTO PART (UN, MANUFACTURER, MANDESC, CATALOGUE, DESCRIPTION, NET2, FIT1, PDISC, "
                               "MATTYPE, LABTYPE) VALUES ('P1', 9000, 'Specials', 'AB100', 'Lamp', 10, 1, 5, 1, 1)"),
                QStringLiteral("INSERT INTO ASS (NAME) VALUES ('Boiler')"),
                QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, AVAILABLE) SELECT ID, 'P1', 2.5, 0.125, 1 "
                               "FROM ASS WHERE NAME = 'Boiler'")});
    }

    // Opens the page (and the part or the dialog) holding the box; returns what to press for the
    // window's action, and the dialog when one holds the box.
    std::function<void()> openWindow(const QString& which, std::unique_ptr<TfrmAssDetail>& dialog)
    {
        // An empty function is returned when the window cannot be shown, so the test fails at
        // QVERIFY2(act) before anything is typed.
        if (which == "Defaults") {
            if (!showWindow())
                return {};
            return [this] { defaults().dbNavDefaults->click(DbNavigator::Post); };
        }
        if (which == "Manufacturer") {
            openOn('M', TfrmDatabase::Manufacturers);
            // If manufacturer 9000 is not found, an empty function is returned rather than posting
            // whatever row the list is on.
            if (!m_window->ManData->qryManWide.locate(QStringLiteral("CODE"), {9000}))
                return {};
            return [this] { manufacturers().dbNavManWide->click(DbNavigator::Post); };
        }
        if (which == "Edit Part") {
            // The keys run in this order on the window. Only AB1 is typed into the catalogue
            // search, while the fixture part's catalogue is AB100. The save action is then the
            // Post button of the part-edit navigator.
            openOn('P', TfrmDatabase::Parts);
            ctrlKey(*m_window, 'B');
            typeInto(parts().edCatalogue, QStringLiteral("AB1"));
            altKey(*m_window, Qt::Key_S);
            ctrlKey(*m_window, 'E');
            return [this] { parts().DBNavPartEdit->click(DbNavigator::Post); };
        }
        if (which == "New Part") {
            openOn('P', TfrmDatabase::Parts);
            ctrlKey(*m_window, 'N');
            // The new part's catalogue is typed as NUM, and the save action is Alt+P on the window
            // rather than a navigator button.
            QTest::keyClicks(parts().edNewCatalogue, QStringLiteral("NUM"));
            return [this] { altKey(*m_window, Qt::Key_P); };
        }
        if (which == "Assembly Item") {
            openOn('K', TfrmDatabase::AssembliesKits);
            // The dialog is built on the Assemblies page's module with the window as parent. The
            // caller's unique_ptr owns it, and the returned action captures that pointer by
            // reference, so the pointer must outlive the action.
            dialog = std::make_unique<TfrmAssDetail>(*assemblies().AssemblyData, m_window.get());
            dialog->show();
            if (!TestSupport::activate(dialog.get()))
                return {};
            // Return goes to whichever widget of the dialog has the focus when the action runs,
            // which is the box just typed into.
            return [&dialog] { QTest::keyClick(dialog->focusWidget(), Qt::Key_Return); };
        }
        // A window name with no branch above gives an empty function, which fails the test.
        return {};
    }

private slots:
    // "stored" is a query whose rows must be identical before and after the refused save.
    void tooLargeOrNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");

        const QString part = "from PART where UN = 'P1'";
        const QString parts = "select count(*) from PART";
        // Each row names the window, the box's object name, the text typed, the query of what must
        // stay stored, and the one message expected.
        QTest::newRow("Defaults labour rate") << "Defaults" << "EditLabourRate3" << "99999999"
                                              << "select LABOURRATE3 from DEFAULTS" << atMost("labour rate 3", Rate);
        QTest::newRow("Defaults additional percentage") << "Defaults" << "EditMcd" << "214748.3648"
                                                        << "select MCD from DEFAULTS"
                                                        << atMost("Additional Overall %", "214,748.3647");
        QTest::newRow("Defaults next estimate number") << "Defaults" << "EditNextEstimateNo" << "99999999999"
                                                       << "select NEXTESTIMATENO from DEFAULTS"
                                                       << atMost("Next Estimate No.", "2147483647");
        // A text that is no number gets other wording: it quotes the typed text and still names
        // the largest value.
        QTest::newRow("Defaults rate no number") << "Defaults" << "EditLabourRate" << "1-2"
                                                 << "select LABOURRATE1 from DEFAULTS"
                                                 << "The labour rate 1 \"1-2\" is not a number: type a number up to "
                                                        + Rate + ".";
        // A markup the defaults must hold: an emptied box is refused in words, not by the engine.
        QTest::newRow("Defaults emptied markup") << "Defaults" << "EditMatUplift" << ""
                                                 << "select MATUPLIFT1 from DEFAULTS"
                                                 << "The material markup % 1 is empty: type a number up to " + Rate + ".";
        QTest::newRow("Defaults tax rate") << "Defaults" << "EditVatRate" << "99999999" << "select VATRATE from DEFAULTS"
                                           << atMost("Tax Rate", Rate);
        // Its caption stands beside the box and a check box: the box is still named by it.
        QTest::newRow("Defaults invoice number") << "Defaults" << "EditInvoiceNo" << "99999999999"
                                                 << "select INVOICENO from DEFAULTS" << atMost("Inv No", "2147483647");
        // Shared tail of the Manufacturer rows' queries: the one manufacturer the fixture inserts.
        const QString specials = "from MAN where CODE = 9000";
        QTest::newRow("Manufacturer discount") << "Manufacturer" << "edDISC3" << "99999999" << "select DISC3 " + specials
                                               << atMost("discount 3", Rate);
        QTest::newRow("Manufacturer discount no number") << "Manufacturer" << "edDISC1" << "1-2"
                                                         << "select DISC1 " + specials
                                                         << "The discount 1 \"1-2\" is not a number: type a number "
                                                                "up to " + Rate + ".";
        // Seventeen nines, far past the largest Cost the message names.
        QTest::newRow("Edit Part cost") << "Edit Part" << "EditNet2" << "99999999999999999" << "select NET2 " + part
                                        << atMost("Cost", Largest);
        QTest::newRow("Edit Part time") << "Edit Part" << "EditFit" << "2147483.648" << "select FIT1 " + part
                                        << atMost("Time1", Time);
        QTest::newRow("Edit Part discount") << "Edit Part" << "EditPDisc" << "99999999" << "select PDISC " + part
                                            << atMost("default discount", Rate);
        // A new part has no row yet, so these rows compare the count of PART rows: a refused save
        // must add none.
        QTest::newRow("New Part cost") << "New Part" << "edNewCarton" << "99999999999999999" << parts
                                       << atMost("Cost", Largest);
        QTest::newRow("New Part time") << "New Part" << "edNewFit2" << "2147483.648" << parts << atMost("Time2", Time);
        QTest::newRow("New Part discount") << "New Part" << "edNewSupDisc3" << "99999999" << parts
                                           << atMost("discount 3", Rate);
        // The assembly line's quantity has a smaller limit than the rates, 214,748.3647, so
        // 214748.3648 is one unit over it.
        QTest::newRow("Assembly Item quantity") << "Assembly Item" << "edQty" << "214748.3648"
                                                << "select QTY from ASSDETAIL where UN = 'P1'"
                                                << atMost("quantity", "214,748.3647");
        QTest::newRow("Assembly Item time") << "Assembly Item" << "edFit" << "2147483.648"
                                            << "select FIT from ASSDETAIL where UN = 'P1'" << atMost("time", Time);
    }

    void tooLargeOrNoNumberIsRefused()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        // The stored values are read before the window opens, so anything written while opening or
        // saving would show as a difference.
        const QStringList before = rows(stored);

        std::unique_ptr<TfrmAssDetail> dialog;
        const std::function<void()> act = openWindow(window, dialog);
        QVERIFY2(act, qPrintable(window));
        // Boxes are looked up by object name, within the dialog when one was made and otherwise
        // within the main window.
        QWidget* scope = dialog ? static_cast<QWidget*>(dialog.get()) : m_window.get();
        auto* edit = scope->findChild<QLineEdit*>(box);
        QVERIFY2(edit, qPrintable(box));
        // The message script is cleared after opening, so only messages raised by typing and
        // saving are compared.
        Dialogs::clearScript();
        typeInto(edit, typed);
        // For the emptied row, Delete is also pressed. The next check confirms the box holds
        // exactly the typed text, here nothing.
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), typed);
        act();

        // Exactly one message, the expected one: a second refusal or a later database error would
        // make the list differ.
        QCOMPARE(Dialogs::shownTexts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), typed);
        QCOMPARE(rows(stored), before);
        // The assembly-line dialog must stay open after the refusal, so the user can correct the
        // box.
        if (dialog)
            QVERIFY(dialog->isVisible());
    }
};

QTEST_MAIN(TestMasterFigureBoxes)
#include "test_master_figure_boxes.moc"
