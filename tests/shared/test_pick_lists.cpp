// The address-book pick list beside a name box: it goes away when the user moves on to another
// control, and stays while its window merely loses the focus.
#include "shared/PickLists.h"
#include "TestSupport.h"

#include "data/DbGrid.h"
#include "data/Query.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TestPickLists : public QObject {
    Q_OBJECT
private slots:
    void hidesWhenTheFocusMovesOn()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* name = new QLineEdit;
        layout->addWidget(name);
        DbGrid* list = createPickList(&window, QStringLiteral("luTest"));
        layout->addWidget(list);
        QCOMPARE(list->objectName(), QStringLiteral("luTest"));
        window.show();
        QVERIFY(TestSupport::activate(&window));
        QVERIFY(!list->isVisible());

        list->show();
        list->setFocus();
        QVERIFY(list->hasFocus());

        // Another window taking the focus leaves the list where it is.
        QWidget other;
        other.show();
        QVERIFY(TestSupport::activate(&other));
        QVERIFY(list->isVisible());
        QVERIFY(TestSupport::activate(&window));
        QVERIFY(list->isVisible());

        // A click into the name box leaves the list: it hides.
        list->setFocus();
        QTest::mouseClick(name, Qt::LeftButton);
        QVERIFY(name->hasFocus());
        QVERIFY(!list->isVisible());
    }
};

QTEST_MAIN(TestPickLists)
#include "test_pick_lists.moc"
