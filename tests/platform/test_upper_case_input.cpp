// Upper-case boxes typed into with real key events: every character that has a capital of its own
// is shown in capitals; one whose capital is longer (the German sharp s) stays as typed, where it
// was typed, and nothing typed is lost.
#include "platform/UpperCaseInput.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// Each character as the key that types it: key code and text, pressed and let go.
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

} // namespace

class TestUpperCaseInput : public QObject {
    Q_OBJECT
private slots:
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "e1001x" << 32767 << "E1001X";
        QTest::newRow("sharp s") << "straße" << 32767 << "STRAßE";
        QTest::newRow("sharp s first") << "ßa" << 32767 << "ßA";
        QTest::newRow("accents") << "dürer é" << 32767 << "DÜRER É";
        QTest::newRow("sharp s at the limit") << "abcdeßxyz" << 7 << "ABCDEßX";
    }

    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(int, maxLength);
        QFETCH(QString, shown);
        QLineEdit edit;
        edit.setMaxLength(maxLength);
        edit.setValidator(new UpperCaseInput(&edit));
        edit.show();
        QVERIFY(TestSupport::activate(&edit));
        type(&edit, typed);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.cursorPosition(), int(shown.size()));
    }

    // Typed in the middle, the character lands at the caret and the caret moves past it.
    void typingBetween()
    {
        QLineEdit edit;
        edit.setValidator(new UpperCaseInput(&edit));
        edit.show();
        QVERIFY(TestSupport::activate(&edit));
        type(&edit, QStringLiteral("gre"));
        QTest::keyClick(&edit, Qt::Key_Left);
        type(&edit, QStringLiteral("ß"));
        QCOMPARE(edit.text(), QStringLiteral("GRßE"));
        QCOMPARE(edit.cursorPosition(), 3);
    }
};

QTEST_MAIN(TestUpperCaseInput)
#include "test_upper_case_input.moc"
