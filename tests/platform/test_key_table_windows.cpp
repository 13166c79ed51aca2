// The one key rule as the Database window meets it, on a small window of boxes and a label's Alt
// letter: the table acts on the release of a key whose press the window saw, once for a key held
// down; Alt with a letter of the table is the table's alone and types nothing; Alt with a letter
// that no control takes types nothing either; a press that another window took is not the window's.
#include "platform/KeyTable.h"
#include "platform/Dialogs.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

// Counts the times a box is left: a focus-out for another control, not for a dialog or a menu.
struct ExitCounter : QObject {
    explicit ExitCounter(QWidget* box) { box->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            count += reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        }
        return false;
    }
    int count = 0;
};

class TestKeyTableWindows : public QObject {
    Q_OBJECT

    struct Window {
        QWidget window;
        QLineEdit* box = new QLineEdit(&window);
        QLineEdit* other = new QLineEdit(&window);
        QStringList acted;
        KeyTable* keys = nullptr;

        Window()
        {
            auto* layout = new QHBoxLayout(&window);
            auto* label = new QLabel(QStringLiteral("&Other"), &window);   // Alt+O moves to `other`
            label->setBuddy(other);
            layout->addWidget(box);
            layout->addWidget(label);
            layout->addWidget(other);
            keys = new KeyTable(&window);
            // The table gives Alt+S and Alt+O (the label's letter too) a command.
            keys->altCommand = [this](int key) -> std::function<void()> {
                if (key == Qt::Key_S || key == Qt::Key_O)
                    return [this, key] { acted << QStringLiteral("Alt+%1").arg(QChar(key)); };
                return {};
            };
            keys->released = [this](QKeyEvent* event) {
                if (event->key() == Qt::Key_F2)
                    acted << QStringLiteral("F2");
            };
        }
    };

private slots:
    void initTestCase() { TestSupport::scriptDialogs(); }

    void tableActsOnTheReleaseOfAPressItSaw()
    {
        Window w;
        w.window.show();
        QVERIFY(TestSupport::activate(&w.window));
        w.box->setFocus();
        QTest::keyPress(w.box, Qt::Key_F2);
        QVERIFY(w.acted.isEmpty());   // not on the press
        QTest::keyRelease(w.box, Qt::Key_F2);
        QCOMPARE(w.acted, QStringList{"F2"});

        // A release alone: its press went to a box that has closed since.
        QTest::keyRelease(w.box, Qt::Key_F2);
        QCOMPARE(w.acted, QStringList{"F2"});

        // Held down: the repeated presses and releases act once, on the last release.
        w.acted.clear();
        QTest::keyPress(w.box, Qt::Key_F2);
        for (int i = 0; i < 3; ++i) {
            for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent repeated(type, Qt::Key_F2, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(w.box, &repeated);
            }
        }
        QVERIFY(w.acted.isEmpty());
        QTest::keyRelease(w.box, Qt::Key_F2);
        QCOMPARE(w.acted, QStringList{"F2"});
    }

    // Keys that overlap as a person types (the last letter, or Shift, let go after the next key
    // went down): each release still belongs to its own press.
    void overlappingKeysKeepTheirReleases_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::newRow("a letter still held") << int(Qt::Key_1);
        QTest::newRow("shift let go first") << int(Qt::Key_Shift);
    }
    void overlappingKeysKeepTheirReleases()
    {
        QFETCH(int, earlier);
        Window w;
        w.window.show();
        QVERIFY(TestSupport::activate(&w.window));
        w.box->setFocus();
        QTest::keyPress(w.box, Qt::Key(earlier));
        QTest::keyPress(w.box, Qt::Key_F2);
        QTest::keyRelease(w.box, Qt::Key(earlier));
        QVERIFY(w.acted.isEmpty());
        QTest::keyRelease(w.box, Qt::Key_F2);
        QCOMPARE(w.acted, QStringList{"F2"});
    }

    void pressTakenByAnotherWindowIsNotTheWindows()
    {
        Window w;
        w.window.show();
        QVERIFY(TestSupport::activate(&w.window));
        QTest::keyPress(w.box, Qt::Key_F2);
        // A box comes up and takes the next press of the key; its release reaches the window.
        QLineEdit dialogBox;
        dialogBox.show();
        QVERIFY(TestSupport::activate(&dialogBox));
        QTest::keyPress(&dialogBox, Qt::Key_F2);
        dialogBox.close();
        QVERIFY(TestSupport::activate(&w.window));
        w.box->setFocus();
        QTest::keyRelease(w.box, Qt::Key_F2);
        QVERIFY(w.acted.isEmpty());
    }

    void altLettersOfTheTableAreItsAloneAndNoAltLetterTypes()
    {
        Window w;
        w.window.show();
        QVERIFY(TestSupport::activate(&w.window));
        w.box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.box);
        // Alt+O is the table's, not the label's: the focus stays, nothing is typed.
        QTest::keyClick(w.box, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(w.acted, QStringList{"Alt+O"});
        QCOMPARE(QApplication::focusWidget(), w.box);
        QTest::keyClick(w.box, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w.acted, (QStringList{"Alt+O", "Alt+S"}));
        // Alt with a letter of no command types nothing.
        QTest::keyClick(w.box, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(w.box->text(), QString());
        // Alt let go before the letter: the letter's release is no command.
        QTest::keyPress(w.box, Qt::Key_S, Qt::AltModifier);
        QTest::keyRelease(w.box, Qt::Key_S, Qt::NoModifier);
        QCOMPARE(w.acted.size(), 2);
        QCOMPARE(w.box->text(), QString());
    }

    // A command that deletes asks first when the key reaches it: No, the default, runs nothing;
    // Yes runs it; with nothing to lose it runs without a question.
    void deleteReachedByAKeyAsksFirst()
    {
        QString question = QStringLiteral("Delete \"Site supervision\"?");
        int deleted = 0;
        const std::function<void()> command = KeyTable::askingFirst([&] { return question; }, [&] { ++deleted; });
        Dialogs::clearScript();
        command();
        QCOMPARE(deleted, 0);
        QCOMPARE(Dialogs::shownTexts(), QStringList{question});
        Dialogs::queueAnswer(int(Dialogs::Yes));
        command();
        QCOMPARE(deleted, 1);
        Dialogs::clearScript();
        question.clear();
        command();
        QCOMPARE(deleted, 2);
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    // Two child windows of one main window. A dialog opened from the first takes the focus from its
    // box (no exit step), and the second window becomes the active one before the dialog has gone:
    // the box is still told it was left, once. Activating the first again gives the box the focus.
    void windowLeftWhileADialogHadTheFocus()
    {
        QWidget main;
        auto* area = new QMdiArea(&main);
        area->resize(600, 400);
        const auto child = [area](QLineEdit*& box) {
            auto* page = new QWidget;
            box = new QLineEdit(page);
            new QLineEdit(page);   // the page's first control, where the focus goes by default
            box->move(0, 40);
            QMdiSubWindow* sub = area->addSubWindow(page);
            sub->show();
            return sub;
        };
        QLineEdit *box = nullptr, *otherBox = nullptr;
        QMdiSubWindow* first = child(box);
        auto* keeper = new KeptWindowFocus(first->widget());
        connect(first, &QMdiSubWindow::aboutToActivate, keeper, &KeptWindowFocus::activated);
        connect(area, &QMdiArea::subWindowActivated, keeper, [keeper, first](QMdiSubWindow* active) {
            if (active && active != first)
                keeper->left();
        });
        QMdiSubWindow* second = child(otherBox);
        main.show();
        QVERIFY(TestSupport::activate(&main));
        area->setActiveSubWindow(first);
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        ExitCounter exits(box);
        QTest::keyClicks(box, QStringLiteral("30"));

        QLineEdit dialog;
        dialog.show();
        QVERIFY(TestSupport::activate(&dialog));
        QCOMPARE(exits.count, 0);
        area->setActiveSubWindow(second);
        dialog.close();
        QVERIFY(TestSupport::activate(&main));
        QCOMPARE(exits.count, 1);
        QVERIFY(!box->hasFocus());

        area->setActiveSubWindow(first);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        area->setActiveSubWindow(second);
        QCOMPARE(exits.count, 2);   // left with the focus: once more
    }
};

QTEST_MAIN(TestKeyTableWindows)
#include "test_key_table_windows.moc"
