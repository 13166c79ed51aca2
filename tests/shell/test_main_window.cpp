#include "TestDatabase.h"
#include "TestSupport.h"

#include "platform/FirebirdEnvironment.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/HelpKey.h"
#include "platform/Settings.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/TDataModuleChkSQL.h"
#include "platform/Application.h"
#include "register/TfrmEstSelect.h"
#include "shell/TfrmMain.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setupFirebirdEnvironment(); }

    void init()
    {
        TestSupport::scriptDialogs();
        TestSupport::clearSettings();
    }

    void menusAndShortcuts()
    {
        TfrmMain main;
        QStringList titles;
        for (QAction* a : main.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Database", "&Window", "&Help"}));
        QCOMPARE(main.ActionNew->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(main.ActionOpen->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(main.ActionNew->statusTip(), QString("Create a New Tender"));
        QCOMPARE(main.windowTitle(), QString("Valdorian Brenvale"));
        QCOMPARE(main.ToolBar1->actions().size(), 4);   // New, Open, separator, About
    }

    // F1 opens the topic of what has the focus: the main window's own, a control's window's, or the
    // one of the window that owns a window without its own.
    void f1OpensTheFocusedWindowsTopic()
    {
        HelpKey helpKey("Brenvo");
        qApp->installEventFilter(&helpKey);
        QList<QUrl> opened;
        setUrlHandlerForTests([&](const QUrl& u) { opened << u; return true; });
        TfrmMain main;
        main.show();
        QVERIFY(TestSupport::activate(&main));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &main, Qt::Key_F1);
        QCOMPARE(opened, QList<QUrl>{helpUrl("Brenvo", 1)});

        QDialog register_(&main);   // a window with a topic of its own, focus on one of its boxes
        HelpKey::setHelpContext(&register_, 330);
        auto* box = new QLineEdit(&register_);
        QDialog plain(&main);        // one without: its owner's topic
        auto* other = new QLineEdit(&plain);
        for (auto [window, focus, context] : {std::tuple<QDialog*, QLineEdit*, int>{&register_, box, 330},
                                              {&plain, other, 1}}) {
            opened.clear();
            window->show();
            QVERIFY(TestSupport::activate(window));
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F1);
            QCOMPARE(opened, QList<QUrl>{helpUrl("Brenvo", context)});
            window->hide();
        }
        qApp->removeEventFilter(&helpKey);
        setUrlHandlerForTests({});
    }

    void childMenusTakeFilesPlace()
    {
        TfrmMain main;
        QMenu edit("&Edit Estimate");
        QMenu file("&File");
        main.setChildMenus({&file, &edit});
        QStringList visible;
        for (QAction* a : main.menuBar()->actions())
            if (a->isVisible()) visible << a->text();
        QCOMPARE(visible, (QStringList{"&File", "&Edit Estimate", "&Database", "&Window", "&Help"}));
        main.setChildMenus({});
        visible.clear();
        for (QAction* a : main.menuBar()->actions())
            if (a->isVisible()) visible << a->text();
        QCOMPARE(visible, (QStringList{"&File", "&Database", "&Window", "&Help"}));
    }

    void closeWritesRectangle()
    {
        {
            TfrmMain main;
            main.setGeometry(30, 40, 500, 400);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            main.setGeometry(30, 40, 500, 400);
            main.close();
        }
        Settings s;
        QCOMPARE(s.readString("FormSize", "frmMainLeft"), QString("30"));
        QCOMPARE(s.readString("FormSize", "frmMainTop"), QString("40"));
        QCOMPARE(s.readString("FormSize", "frmMainRight"), QString("530"));
        QCOMPARE(s.readString("FormSize", "frmMainBottom"), QString("440"));
        QVERIFY(!s.valueExists("FormSize", "frmMainWidth"));
    }

    void openEstimateFoundByNumber()
    {
        TfrmMain main;
        TfrmMain::setEstimateWindowFactory([](TfrmMain& m) {
            auto* w = new QWidget;
            w->setWindowTitle("Estimate: " + m.session().currentEstimateNo + " ~ Section 1");
            return w;
        });
        main.session().reopenList = QStringList{"E1", "E2"};
        main.ReopenEstimates();
        QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
        QVERIFY(main.session().reopenPending);
        QVERIFY(main.findEstimateWindow("E1"));
        QVERIFY(main.findEstimateWindow("E2") != main.findEstimateWindow("E1"));
        QVERIFY(!main.findEstimateWindow("E3"));
        TfrmMain::setEstimateWindowFactory(nullptr);
    }

    void helpAndSupportOpenTheirAddresses()
    {
        QList<QUrl> opened;
        setUrlHandlerForTests([&](const QUrl& u) { opened << u; return true; });
        TfrmMain main;
        main.ActionHelpExecute();
        main.TechnicalSupport1Click();
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened[0].toLocalFile().endsWith("/Help/Brenvo/index.html"));
        QCOMPARE(opened[0].fragment(), QString("context-1"));
        QCOMPARE(opened[1].scheme(), QString("https"));
        QVERIFY(!openWebLink("file:///etc/passwd"));
        QCOMPARE(opened.size(), 2);
        setUrlHandlerForTests(nullptr);
    }

    // About shows the program's name, version and copyright beside their captions; O.K. closes it.
    void aboutBox()
    {
        TfrmMain main;
        QStringList texts;
        QString caption;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget* about = QApplication::activeModalWidget();
            caption = about->windowTitle();
            for (const char* name : {"ProductName", "lbVersion", "lbCopyRight"})
                texts << about->findChild<QLabel*>(name)->text();
            for (QLabel* label : about->findChildren<QLabel*>())
                texts << label->text();
            QPushButton* ok = about->findChild<QPushButton*>();
            texts << ok->text();
            ok->click();
        });
        main.findChild<QAction*>("ActionAbout")->trigger();
        QCOMPARE(caption, QString("About"));
        QCOMPARE(texts.at(0), QString("Brenvo"));
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(texts.at(1)).hasMatch());
        QVERIFY(texts.at(2).startsWith("Copyright"));
        QVERIFY(texts.contains("Version: "));
        QVERIFY(texts.contains("Legal Copyright: "));
        QCOMPARE(texts.constLast(), QString("O.K."));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Every help context the program's windows open has its topic in the help beside the program.
    void helpHasEveryContext_data()
    {
        QTest::addColumn<int>("context");
        for (int context : {1, 3, 7, 9, 18, 21, 22, 27, 50, 53, 56, 60, 62, 63, 160, 170, 180, 181, 200, 210, 220,
                            250, 260, 270, 280, 300, 310, 320, 330, 340, 360, 445})
            QTest::addRow("%d", context) << context;
    }
    void helpHasEveryContext()
    {
        QFETCH(int, context);
        const QUrl url = helpUrl("Brenvo", context);
        QFile page(url.toLocalFile());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        QVERIFY(page.readAll().contains(QString("id=\"%1\"").arg(url.fragment()).toUtf8()));
    }

    // Window > Tile keeps every estimate window inside the area: windows too wide to stand side by
    // side go one above another, and windows that cannot all go in overlap rather than pass the
    // area's edge.
    void tileKeepsTheWindowsInsideTheArea_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("leastWidth");    // percent of the area's
        QTest::addColumn<int>("leastHeight");
        QTest::addColumn<bool>("apart");        // no window over another
        QTest::newRow("two wider than half the area") << 2 << 80 << 30 << true;
        QTest::newRow("three wider than half the area") << 3 << 80 << 25 << true;
        QTest::newRow("two narrow ones") << 2 << 30 << 30 << true;
        QTest::newRow("five small ones") << 5 << 20 << 20 << true;
        QTest::newRow("more than will go in") << 4 << 80 << 40 << false;
    }

    void tileKeepsTheWindowsInsideTheArea()
    {
        QFETCH(int, count);
        QFETCH(int, leastWidth);
        QFETCH(int, leastHeight);
        QFETCH(bool, apart);
        TfrmMain main;
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QRect area = main.mdiArea()->viewport()->rect();
        const QSize least(area.width() * leastWidth / 100, area.height() * leastHeight / 100);
        TfrmMain::setEstimateWindowFactory([least](TfrmMain& m) {
            auto* w = new QWidget;
            w->setMinimumSize(least);
            w->setWindowTitle("Estimate: " + m.session().currentEstimateNo);
            return w;
        });
        const auto forgetFactory = qScopeGuard([] { TfrmMain::setEstimateWindowFactory(nullptr); });
        QStringList numbers;
        for (int n = 1; n <= count; ++n)
            numbers << QStringLiteral("E%1").arg(n);
        main.session().reopenList = numbers;
        main.ReopenEstimates();
        const QList<QMdiSubWindow*> windows = main.mdiArea()->subWindowList();
        QCOMPARE(windows.size(), count);

        main.Tile1Click();
        for (QMdiSubWindow* window : windows) {
            QVERIFY2(area.contains(window->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in an area of %6x%7").arg(window->windowTitle())
                                    .arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height())
                                    .arg(area.width()).arg(area.height())));
            QVERIFY(window->width() >= least.width() && window->height() >= least.height());
            QVERIFY(!window->isMaximized());
        }
        if (apart)
            for (int i = 0; i < count; ++i)
                for (int j = i + 1; j < count; ++j)
                    QVERIFY2(!windows[i]->geometry().intersects(windows[j]->geometry()),
                             qPrintable(windows[i]->windowTitle() + " overlaps " + windows[j]->windowTitle()));
    }

    // Reopening closes every estimate window first, so a number that was open gets a new window
    // rather than the one being closed.
    void reopenReplacesOpenWindows()
    {
        TfrmMain main;
        main.show();
        int created = 0;
        TfrmMain::setEstimateWindowFactory([&created](TfrmMain& m) {
            ++created;
            auto* w = new QWidget;
            w->setWindowTitle("Estimate: " + m.session().currentEstimateNo);
            return w;
        });
        main.session().reopenList = QStringList{"E1"};
        main.ReopenEstimates();
        QPointer<QMdiSubWindow> first = main.findEstimateWindow("E1");
        QVERIFY(first);
        main.session().reopenList = QStringList{"E1", "E2"};
        main.ReopenEstimates();
        QCOMPARE(created, 3);
        QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
        QVERIFY(main.findEstimateWindow("E1") != first);
        QTRY_VERIFY(!first);
        QVERIFY(main.findEstimateWindow("E1")->isVisible());
        TfrmMain::setEstimateWindowFactory(nullptr);
    }

    // File, New, Open and Delete open the register's dialogs on the session's database; a cancelled
    // dialog leaves no estimate number behind and opens nothing.
    void registerDialogsOpenAndCancel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("new") << "ActionNew" << "TfrmEstNew";
        QTest::newRow("open") << "ActionOpen" << "TfrmEstSelect";
        QTest::newRow("delete") << "ActionDelete" << "TfrmEstDelete";
    }
    void registerDialogsOpenAndCancel()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialogClass);
        TestDatabase db;
        TfrmMain main;
        main.session().databasePath = db.path();
        main.session().sessionUser = "KELMDBA";
        main.session().currentEstimateNo = "OLD";
        QString shownClass;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            shownClass = QApplication::activeModalWidget()->metaObject()->className();
            QApplication::activeModalWidget()->close();
        });
        main.findChild<QAction*>(action)->trigger();
        QCOMPARE(shownClass, dialogClass);
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        if (action != "ActionDelete")
            QCOMPARE(main.session().currentEstimateNo, QString());
        QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    }

    // A database made before the last update of the schema: start-up goes on with its messages, and
    // no estimate window opens on it. New (before its dialog, so that nothing is written), Open and
    // the reopen list each refuse once, in words that name the command that mends it; once that
    // command has run, the same action opens the estimate without a word.
    void noEstimateWindowOnAnOlderDatabase_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("new") << "ActionNew";
        QTest::newRow("open") << "ActionOpen";
        QTest::newRow("reopen") << "reopen";
    }
    void noEstimateWindowOnAnOlderDatabase()
    {
        QFETCH(QString, action);
        const TestDatabase older(TestDatabase::MadeBefore{QStringLiteral("020-section-identity.sql")});
        {
            Connection db(older.params());
            db.connect();
            db.executeImmediate("INSERT INTO HEADER (ESTIMATE) VALUES ('OLD1')");
            db.executeImmediate("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME) VALUES ('OLD1', 0, ' ALL SECTIONS')");
            db.executeImmediate("EXECUTE PROCEDURE SPSECTION_INSERT('OLD1', 'Ground', 1, 0, 0, 0, 0)");
            db.commit();
        }
        Settings().writeString("Database", "KelmEst", older.path());
        TfrmMain main;
        main.FormCreate({});
        QVERIFY(!applicationTerminating());
        QCOMPARE(Dialogs::shownTexts().size(), 2);   // "SQL Requires Updating", then the tool's failure
        main.show();
        Dialogs::clearScript();

        QString dialogShown;
        const auto act = [&] {
            main.session().reopenList = QStringList{"OLD1"};
            dialogShown = TestSupport::withModal(
                [&] {
                    if (action == "reopen")
                        main.ReopenEstimates();
                    else
                        main.findChild<QAction*>(action)->trigger();
                },
                [](QWidget* dialog) {
                    if (auto* select = qobject_cast<TfrmEstSelect*>(dialog)) {
                        select->SelectedEstimate = "OLD1";
                        select->accept();
                    }
                });
        };
        act();
        QCOMPARE(main.mdiArea()->subWindowList().size(), 0);
        QCOMPARE(dialogShown, action == "ActionOpen" ? QStringLiteral("TfrmEstSelect") : QString());
        const QStringList refused = Dialogs::shownTexts();
        QCOMPARE(refused.size(), 1);
        const QString heading = QStringLiteral("Estimates cannot be opened until the database is brought up to date: "
                                               "this program needs schema version %1, and the database %2 has an older "
                                               "one.\r\rWith every user logged off, run:\r")
                                    .arg(RequiredSchemaVersion)
                                    .arg(older.path());
        QVERIFY2(refused.first().startsWith(heading), qPrintable(refused.first()));
        {
            Connection db(older.params());
            db.connect();
            Query headers(db, "SELECT COUNT(*) FROM HEADER");
            headers.open();
            QCOMPARE(headers.field(0).asInteger(), qint64(1));   // New wrote nothing
        }

        QProcess shell;
        shell.start("/bin/sh", {"-c", refused.first().mid(heading.size())});
        QVERIFY(shell.waitForFinished(120000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        Dialogs::clearScript();
        act();
        QVERIFY2(Dialogs::shownTexts().isEmpty(), qPrintable(Dialogs::shownTexts().join(" | ")));
        if (action == "ActionNew") {
            QCOMPARE(dialogShown, QStringLiteral("TfrmEstNew"));   // cancelled: nothing to open
        } else {
            QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
            QVERIFY(main.findEstimateWindow("OLD1"));
        }
        main.mdiArea()->closeAllSubWindows();
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
