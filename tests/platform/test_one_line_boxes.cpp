// Line breaks pasted into one-line boxes through the real clipboard and Ctrl+V: the box shows each
// break as a blank and, with the application's rule installed as the programs install it, holds a
// blank in its place, so that what is stored is what was shown. Every handler of the box sees only
// the one-line text; a box's own check (capitals) still applies; the caret stays after what was pasted.
#include "platform/OneLineBoxes.h"
#include "platform/UpperCaseInput.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class TestOneLineBoxes : public QObject {
    Q_OBJECT
    OneLineBoxes m_rule;   // as the programs install it

    // Puts the text on the clipboard and pastes it with the keys into the box, which has the focus.
    static void paste(QLineEdit* box, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    void initTestCase() { qApp->installEventFilter(&m_rule); }

    void pastedBreaksBecomeBlanks_data()
    {
        QTest::addColumn<QString>("before");     // typed first; the paste goes after it
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("capitals");
        QTest::addColumn<QString>("held");
        QTest::newRow("address lines") << "" << "1 High Street\nLowtown\nLT1 2AB" << false << "1 High Street Lowtown LT1 2AB";
        QTest::newRow("windows line ends") << "Section " << "Line one\r\nLine two\r\n" << false << "Section Line one Line two ";
        QTest::newRow("old mac line ends") << "" << "a\rb" << false << "a b";
        QTest::newRow("unicode separators") << "" << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c" << false << "a b c";
        QTest::newRow("capitals kept") << "ab" << "cd\nef" << true << "ABCD EF";
        QTest::newRow("no break") << "x" << "yz" << false << "xyz";
    }

    void pastedBreaksBecomeBlanks()
    {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(bool, capitals);
        QFETCH(QString, held);
        QLineEdit box;
        if (capitals)
            box.setValidator(new UpperCaseInput(&box));
        QStringList edited;
        connect(&box, &QLineEdit::textEdited, &box, [&edited](const QString& text) { edited << text; });
        box.show();
        QVERIFY(TestSupport::activate(&box));
        QTest::keyClicks(&box, before);
        edited.clear();
        paste(&box, pasted);
        QCOMPARE(box.text(), held);
        QCOMPARE(edited, QStringList{held});   // handlers are told the one-line text only
        QCOMPARE(box.cursorPosition(), int(held.size()));
    }

    // The boxes of lists and of the input boxes that ask for a name follow the rule as well.
    void comboAndInputBoxesFollowTheRule()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.show();
        QVERIFY(TestSupport::activate(&combo));
        paste(combo.lineEdit(), QStringLiteral("Kit\nA"));
        QCOMPARE(combo.currentText(), QStringLiteral("Kit A"));

        QString typed;
        QTimer::singleShot(0, [&typed] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* box = dialog->findChild<QLineEdit*>();
            paste(box, QStringLiteral("Boiler\nhouse"));
            typed = box->text();
            dialog->accept();
        });
        QInputDialog::getText(nullptr, QStringLiteral("Input"), QStringLiteral("Enter New Assembly Name"));
        QCOMPARE(typed, QStringLiteral("Boiler house"));
    }
};

QTEST_MAIN(TestOneLineBoxes)
#include "test_one_line_boxes.moc"
