// The wheel hook on a real window: each notch reaches the focused control as one arrow-key press,
// and as nothing else, so that what a window does when a key is let go does not run per notch.
#include "platform/WheelToArrowKeys.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

namespace {

// A box that notes every key event it receives, as "press Up", "release Down" and so on.
class KeyRecorder : public QLineEdit {
public:
    QStringList events;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            events << QStringLiteral("%1 %2").arg(e->type() == QEvent::KeyPress ? "press" : "release",
                                                  key == Qt::Key_Up ? "Up" : key == Qt::Key_Down ? "Down" : "other");
        }
        return QLineEdit::event(e);
    }
};

} // namespace

class TestWheelToArrowKeys : public QObject {
    Q_OBJECT
private slots:
    void aNotchIsOneKeyPressAtTheFocusedControl()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* focused = new KeyRecorder;
        auto* under = new KeyRecorder;   // the control the pointer is over
        layout->addWidget(focused);
        layout->addWidget(under);
        window.show();
        QVERIFY(TestSupport::activate(&window));
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focused));

        WheelToArrowKeys hook;
        qApp->installEventFilter(&hook);
        for (const int delta : {-120, 120, 0}) {
            const QPoint at = under->rect().center();
            QWheelEvent notch(at, under->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &notch);
        }
        qApp->removeEventFilter(&hook);

        QCOMPARE(focused->events, (QStringList{"press Down", "press Up", "press Down"}));
        QVERIFY(under->events.isEmpty());
    }
};

QTEST_MAIN(TestWheelToArrowKeys)
#include "test_wheel_to_arrow_keys.moc"
