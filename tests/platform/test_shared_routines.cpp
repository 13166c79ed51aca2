#include "TestSupport.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/GridLayout.h"
#include "platform/Scramble.h"
#include "platform/Settings.h"
#include "platform/TextUtils.h"
#include "platform/UpperCaseInput.h"
#include "platform/WheelToArrowKeys.h"
#include "platform/WindowBounds.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QFile>
#include <QListWidget>
#include <QWheelEvent>
#include <QTest>

Q_DECLARE_METATYPE(Bounds)

class TestSharedRoutines : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::scriptDialogs();
        TestSupport::clearSettings();
    }

    void scramble_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("key");
        QTest::newRow("password") << "quenchar" << "9157";
        QTest::newRow("empty text") << "" << "9157";
        QTest::newRow("longer than key") << "masterkey-and-more" << "9157";
        QTest::newRow("non-ASCII") << QString::fromUtf8("p\u00e2ss\u00a3") << "9157";
    }
    void scramble()
    {
        QFETCH(QString, plain);
        QFETCH(QString, key);
        const QString s = ScrambleText(plain, key);
        QVERIFY(s.startsWith(".Yep.01."));
        QCOMPARE(ScrambleText(plain, key), s);           // the same every time
        QCOMPARE(ScrambleText(s, key), s);               // never scrambled twice
        QCOMPARE(UnscrambleText(s, key), plain);
        QVERIFY(s.mid(8).toUpper() == s.mid(8));         // upper-case hex
    }

    void scrambleKnownValue()
    {
        // "A" (0x41) ^ "9" (0x39) = 0x78; "B" ^ "1" = 0x73
        QCOMPARE(ScrambleText("AB", "9157"), QString(".Yep.01.7873"));
        QCOMPARE(ScrambleText("", "9157"), QString(".Yep.01."));
    }

    void scramblePassThrough()
    {
        QCOMPARE(ScrambleText("secret", ""), QString("secret"));
        QCOMPARE(UnscrambleText("secret", "9157"), QString("secret"));
        QCOMPARE(UnscrambleText(".Yep.01.", "9157"), QString());
        QCOMPARE(UnscrambleText(".Yep.01.787", "9157"), QString("A"));   // a trailing odd digit is ignored
    }

    void hex()
    {
        QCOMPARE(BinToHexText(QByteArray("\x00\xff\x1a", 3)), QString("00FF1A"));
        QCOMPARE(BinToHexText({}), QString());
        QByteArray buffer(2, 'A');
        HexTextToBinary("0F10", buffer, 2);
        QCOMPARE(buffer, QByteArray("\x0f\x10", 2));
        QByteArray keep(1, 'Z');
        HexTextToBinary("zz", keep, 1);                 // no digits: the byte keeps what it held
        QCOMPARE(keep, QByteArray("Z"));
        QVERIFY_THROWS_EXCEPTION(AppError, HexTextToBinary("0F1", buffer, 2));
        try {
            HexTextToBinary("0", buffer, 1);
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("Invalid text in HexTextToBinary"));
        }
    }

    void splitQuotedList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty middle") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("two") << "ab,c" << QStringList{"ab", "c"};
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("trailing") << "a," << QStringList{"a", ""};
        QTest::newRow("quoted comma") << "\"a,b\",c" << QStringList{"\"a,b\"", "c"};
        QTest::newRow("inch mark space") << "\"pipe 2\" long,x\",y" << QStringList{"\"pipe 2\" long,x\"", "y"};
        QTest::newRow("inch mark comma space") << "\"2\", 3\",z" << QStringList{"\"2\", 3\"", "z"};
        QTest::newRow("unclosed quote") << "\"a,b" << QStringList{"\"a,b"};
        QTest::newRow("words") << "cable, tray" << QStringList{"cable", " tray"};
    }
    void splitQuotedList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitQuotedList(text, u','), fields);
    }

    void gridLayoutRoundTrip()
    {
        Settings settings;
        QList<GridColumn> five;
        for (int i = 0; i < 5; ++i)
            five << GridColumn{QString("F%1").arg(i), 40 + i, QString("Title %1").arg(i)};
        SaveGridLayout(settings, "GridSection", five);
        QCOMPARE(settings.readString("GridSection", "2"), QString("F2^42~Title 2"));

        QList<GridColumn> seven;
        for (int i = 0; i < 7; ++i)
            seven << GridColumn{QString("D%1").arg(i), 10, QString("Design %1").arg(i)};
        const QList<GridColumn> designed = seven;
        LoadGridLayout(settings, "GridSection", seven);
        QCOMPARE(seven.mid(0, 5), five);
        QCOMPARE(seven.mid(5), designed.mid(5));     // columns with no saved value stay as designed
    }

    void gridLayoutValueRules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::newRow("full") << "QTY^55~Qty" << "QTY" << 55 << "Qty";
        QTest::newRow("narrow") << "QTY^1~Qty" << "QTY" << 2 << "Qty";
        QTest::newRow("bad width") << "QTY^x~Qty" << "QTY" << 30 << "Qty";
        QTest::newRow("empty title") << "QTY^55~" << "QTY" << 55 << "Design";
        QTest::newRow("no field") << "^55~Qty" << "D" << 30 << "Design";
        QTest::newRow("no caret") << "garbage" << "D" << 30 << "Design";
        QTest::newRow("missing") << "" << "D" << 30 << "Design";
    }
    void gridLayoutValueRules()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(int, width);
        QFETCH(QString, title);
        Settings settings;
        settings.eraseSection("G");
        if (!value.isEmpty())
            settings.writeString("G", "0", value);
        QList<GridColumn> columns{GridColumn{"D", 30, "Design"}};
        LoadGridLayout(settings, "G", columns);
        QCOMPARE(columns[0], (GridColumn{field, width, title}));
    }

    void wheelMovesTheCurrentRowLikeArrowKeys()
    {
        QListWidget list;
        list.addItems({"a", "b", "c"});
        list.setCurrentRow(0);
        list.show();
        QVERIFY(TestSupport::activate(&list));
        list.setFocus();
        WheelToArrowKeys filter;
        qApp->installEventFilter(&filter);
        auto turn = [&](int delta) {
            const QPoint at = list.viewport()->rect().center();
            QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list.viewport(), &wheel);
        };
        turn(-120);
        QCOMPARE(list.currentRow(), 1);
        turn(-120);
        QCOMPARE(list.currentRow(), 2);
        turn(120);
        QCOMPARE(list.currentRow(), 1);
        qApp->removeEventFilter(&filter);
    }

    // Typed and pasted text alike is kept in capitals.
    void upperCaseInput()
    {
        QLineEdit edit;
        edit.setValidator(new UpperCaseInput(&edit));
        QTest::keyClicks(&edit, "carol-1");
        QCOMPARE(edit.text(), QString("CAROL-1"));
        edit.clear();
        QApplication::clipboard()->setText("Supervisor");
        edit.paste();
        QCOMPARE(edit.text(), QString("SUPERVISOR"));
    }

    void wheelMapping()
    {
        QCOMPARE(WheelToArrowKeys::keyForWheelDelta(120), int(Qt::Key_Up));
        QCOMPARE(WheelToArrowKeys::keyForWheelDelta(0), int(Qt::Key_Down));
        QCOMPARE(WheelToArrowKeys::keyForWheelDelta(-120), int(Qt::Key_Down));
    }

    void clampToWorkArea_data()
    {
        QTest::addColumn<Bounds>("saved");
        QTest::addColumn<Bounds>("expected");
        // work area 0,0 - 1000,700
        QTest::newRow("inside") << Bounds{10, 20, 500, 400} << Bounds{10, 20, 500, 400};
        QTest::newRow("beyond right and bottom") << Bounds{100, 100, 1500, 900} << Bounds{100, 100, 1000, 700};
        QTest::newRow("above and left") << Bounds{-50, -30, 300, 200} << Bounds{0, 0, 300, 200};
        QTest::newRow("monitor removed") << Bounds{1200, 100, 1800, 600} << Bounds{107, 57, 893, 643};
    }
    void clampToWorkArea()
    {
        QFETCH(Bounds, saved);
        QFETCH(Bounds, expected);
        QCOMPARE(::clampToWorkArea(saved, QRect(0, 0, 1000, 700), QSize(786, 586)), expected);
    }
};

QTEST_MAIN(TestSharedRoutines)
#include "test_shared_routines.moc"
