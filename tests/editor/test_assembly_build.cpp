#include "DialogDriver.h"
#include "EditorFixture.h"
#include "PricingFixture.h"
#include "TestSql.h"
#include "TotalsCheck.h"

#include "data/DbGrid.h"
#include "data/Query.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemAssNew.h"
#include "editor/TfrmItemNew.h"
#include "platform/Dialogs.h"
#include "shell/TfrmMain.h"
#include "shared/TKelmFloatEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using TotalsCheck::createException;
using TotalsCheck::exec;
using TotalsCheck::refuseWhen;

// Building a new assembly from the costing list: New Assembly (Ctrl+K) stores the assembly and
// starts build mode, every part then added joins the assembly and one group of lines, End Build
// (Alt+U) stops it.
class TestAssemblyBuild : public EstimateWindowTest {
    Q_OBJECT
public:
    TestAssemblyBuild() : EstimateWindowTest(QStringLiteral("AB")) {}

private:
    void openEstimate()
    {
        estimate = fx->createEstimate({1});
        openOnCostingList();
    }

    template <class Dialog>
    bool work(Qt::Key shortcut, const std::function<void(Dialog&)>& fill)
    {
        return DialogDriver::work<Dialog>(*fx, *w, shortcut, fill);
    }

    static void type(QLineEdit* box, const QString& text) { DialogDriver::type(box, text); }

    // New Assembly with this name and quantity text, OK by Enter.
    bool startBuild(const QString& name, const QString& qty)
    {
        return work<TfrmItemAssNew>(Qt::Key_K, [&](TfrmItemAssNew& d) {
            QTRY_VERIFY(d.edName->hasFocus());
            QTest::keyClicks(d.edName, name);
            QTest::keyClick(d.edName, Qt::Key_Tab);
            QVERIFY(d.edQty->hasFocus());
            d.edQty->selectAll();
            QTest::keyClick(d.edQty, Qt::Key_Delete);
            QTest::keyClicks(d.edQty, qty);
            QTest::keyClick(d.edQty, Qt::Key_Return);
        });
    }

    // New Item of quantity 2, group quantity 0, Time 1 0.5, stored in the catalogue or not.
    void addPart(const QString& code, bool toDatabase)
    {
        const bool open = work<TfrmItemNew>(Qt::Key_P, [&](TfrmItemNew& d) {
            type(d.edCatalogue, code);
            type(d.edDescription, code + " part");
            type(d.Net2, "5");
            type(d.edFit1, "0.5");
            type(d.edQty, "2");
            type(d.edBillQty, "0");
            if (!toDatabase) {
                d.AddToDatabase->button(TfrmItemNew::No)->setFocus();
                QTest::keyClick(d.AddToDatabase->button(TfrmItemNew::No), Qt::Key_Space);
            }
            QTest::keyClick(d.edQty, Qt::Key_Return);
        });
        QVERIFY(!open);
    }

    QString value(const QString& sql) { return DialogDriver::value(db(), sql); }

    void checkBuildMode(bool on, const QString& name = QString())
    {
        QCOMPARE(w->AssemblyBuildMode, on);
        for (QAction* offered : {w->AssemblySearch1, w->NewAssembly, w->ActionBuildNewAssembly})
            QCOMPARE(offered->isEnabled(), !on);
        QCOMPARE(w->ActionAssKit->isVisible(), !on);
        QCOMPARE(w->ActionEndBuild->isVisible(), on);
        if (on)
            QCOMPARE(w->ActionEndBuild->toolTip(), QStringLiteral("Click to end Build of new assembly ") + name);
        else
            QCOMPARE(w->CurrentGroupID, 0);
    }

    void prepareDatabase(Connection& c) override
    {
        createException(c, "TEST_ASS_REFUSED", "The test refuses this assembly.");
        refuseWhen(c, "TEST_REFUSE_ASS", "FOR ASS BEFORE INSERT", "NEW.NAME = 'REFUSE'", "EXCEPTION TEST_ASS_REFUSED");
    }

private slots:
    // Quantity 2 under a build quantity of 3 with group quantity 0: QTY 6, BILLQTY 3 and a kit line
    // of 2; a one-off joins the group but not the kit; End Build restores the commands; the next
    // build gets a group of its own.
    void buildEndToEnd()
    {
        openEstimate();
        QVERIFY(!startBuild("Kit A", "3"));
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkBuildMode(true, "Kit A");
        QCOMPARE(w->BuildAssemblyName, QString("Kit A"));
        QCOMPARE(w->BuildAssemblyQty, Money(3));
        const int kit = value("SELECT ID FROM ASS WHERE NAME = 'Kit A'").toInt();
        QVERIFY(kit > 0);
        QCOMPARE(w->BuildAssemblyID, kit);
        const int group = w->CurrentGroupID;
        QVERIFY(group > 0);

        addPart("AB-1", true);
        addPart("AB-2", false);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        Query& item = w->EstimateData->qryItem;
        QCOMPARE(item.recordCount(), 2);
        for (int row = 0; row < 2; ++row) {
            item.setRecNo(row);
            QCOMPARE(item.field("QTY").asMoney(), Money(6));
            QCOMPARE(item.field("BILLQTY").asMoney(), Money(3));
            QCOMPARE(item.field("BILLNAME").asString(), QString("Kit A"));
            QCOMPARE(int(item.field("GROUPID").asInteger()), group);
        }
        item.setRecNo(0);
        const QString un = item.field("UN").asString();
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM ASSDETAIL WHERE ASSID = %1").arg(kit)), QString("1"));
        QCOMPARE(value(QStringLiteral("SELECT UN || ' ' || QTY || ' ' || FIT FROM ASSDETAIL WHERE ASSID = %1").arg(kit)),
                 un + " 2.0000 0.500");
        const QStringList diff = fx->recalcDifferences(estimate);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join('\n')));

        w->GridItem->setFocus();
        QTest::keyClick(w->GridItem, Qt::Key_U, Qt::AltModifier);
        checkBuildMode(false);

        QVERIFY(!startBuild("Kit B", ""));
        checkBuildMode(true, "Kit B");
        QCOMPARE(w->BuildAssemblyQty, Money(1));
        QVERIFY(w->CurrentGroupID > group);
        addPart("AB-3", true);
        QCOMPARE(int(item.field("GROUPID").asInteger()), w->CurrentGroupID);
        QCOMPARE(item.field("QTY").asMoney(), Money(2));
        w->ActionEndBuild->trigger();
        checkBuildMode(false);
    }

    // The costing list's bar offers both dialogs; a second new assembly is not offered during a build.
    void barCommandsOpenTheDialogs()
    {
        openEstimate();
        const auto opened = [](QAction* command) {
            return EditorFixture::withModal([command] { command->trigger(); },
                                            [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        };
        QCOMPARE(opened(w->ActionCreateItem), QString("TfrmItemNew"));
        QCOMPARE(opened(w->ActionBuildNewAssembly), QString("TfrmItemAssNew"));
        QVERIFY(!startBuild("Bar kit", "1"));
        QCOMPARE(opened(w->ActionBuildNewAssembly), QString());
        QCOMPARE(opened(w->NewAssembly), QString());
        QCOMPARE(opened(w->ActionCreateItem), QString("TfrmItemNew"));
    }

    // The name test is exact and made on leaving the box and on OK; an empty name, a taken name
    // and a refused insert store nothing and leave build mode off; Escape writes nothing.
    // A colleague holding the estimate while the build starts (the lock timeout shortened to 1 s):
    // the build's group number is drawn once the colleague ends, not refused with the engine's text.
    void buildWaitsForAColleague()
    {
        openEstimate();
        TestSql::ColleagueHoldingEstimate colleague(bench->params(), estimate, w->EstimateData->dbEstimate);
        auto ended = TestSql::commitLater(colleague.holder, 1300);   // during the second attempt
        QVERIFY(!startBuild("Colleague kit", "1"));
        ended.get();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        checkBuildMode(true, "Colleague kit");
    }

    void namesRefused()
    {
        openEstimate();
        exec(db(), "INSERT INTO ASS (NAME) VALUES ('Board kit')");
        db().commit();
        const QString assemblies = value("SELECT COUNT(*) FROM ASS");
        const bool open = work<TfrmItemAssNew>(Qt::Key_K, [&](TfrmItemAssNew& d) {
            QTRY_VERIFY(d.edName->hasFocus());
            QTest::keyClick(d.edName, Qt::Key_Return);
            QCOMPARE(Dialogs::shownTexts(), QStringList{"No Name Entered"});
            QTest::keyClicks(d.edName, "Board kit");
            QTest::keyClick(d.edName, Qt::Key_Tab);
            QCOMPARE(Dialogs::shownTexts().last(), QString("Can not use duplicate name"));
            QVERIFY(d.edName->hasFocus());
            QTest::keyClick(d.edName, Qt::Key_Return);
            QCOMPARE(Dialogs::shownTexts().size(), 3);
            QCOMPARE(Dialogs::shownTexts().last(), QString("Can not use duplicate name"));
            d.edName->selectAll();
            QTest::keyClicks(d.edName, "REFUSE");
            QTest::keyClick(d.edName, Qt::Key_Return);
            QVERIFY2(Dialogs::shownTexts().last().contains("The test refuses this assembly."),
                     qPrintable(Dialogs::shownTexts().join(" | ")));
            QVERIFY(d.isVisible());
        });
        QVERIFY(open);
        QCOMPARE(value("SELECT COUNT(*) FROM ASS"), assemblies);
        checkBuildMode(false);
        QVERIFY(w->CurrentGroupID == 0);
        // Letter case makes another name; a negative quantity is taken as it stands.
        QVERIFY(!startBuild("BOARD KIT", "-2"));
        checkBuildMode(true, "BOARD KIT");
        QCOMPARE(w->BuildAssemblyQty, Money(-2));
        QCOMPARE(value("SELECT COUNT(*) FROM ASS").toInt(), assemblies.toInt() + 1);
    }
};

QTEST_MAIN(TestAssemblyBuild)
#include "test_assembly_build.moc"
