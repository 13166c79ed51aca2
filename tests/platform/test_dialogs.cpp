#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"

#include <QTest>

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::scriptDialogs(); Dialogs::setTerminating(false); }

    void scriptedAnswersAndRecordedTexts()
    {
        Dialogs::queueAnswer(Dialogs::No);
        QCOMPARE(Dialogs::confirm("Delete?\rSure"), Dialogs::No);
        QCOMPARE(Dialogs::confirm("Again?"), Dialogs::Yes);          // nothing queued: the default
        QString value = "old";
        Dialogs::queueAnswer(QVariant());                            // Cancel
        QVERIFY(!Dialogs::inputQuery("Number", "Estimate", value));
        QCOMPARE(value, QString("old"));
        Dialogs::queueAnswer(QString("E100"));
        QVERIFY(Dialogs::inputQuery("Number", "Estimate", value));
        QCOMPARE(value, QString("E100"));
        QCOMPARE(Dialogs::shownTexts(), (QStringList{"Delete?\rSure", "Again?", "Estimate", "Estimate"}));
    }

    void terminatingAnswersNegativelyAtOnce()
    {
        terminateApplication();
        QVERIFY(applicationTerminating());
        Dialogs::queueAnswer(Dialogs::Yes);
        QCOMPARE(Dialogs::confirm("Save?", Dialogs::Yes | Dialogs::No | Dialogs::Cancel), Dialogs::Cancel);
        QCOMPARE(Dialogs::confirm("Save?", Dialogs::Yes | Dialogs::No), Dialogs::No);
        QCOMPARE(Dialogs::openFile({}), QString());
        QString v = "x";
        QVERIFY(!Dialogs::inputQuery("a", "b", v));
        QVERIFY(Dialogs::shownTexts().isEmpty());                   // nothing was shown at all
        Dialogs::setTerminating(false);
    }

    void handlerErrorsAreShownAndAbortIsSilent()
    {
        QVERIFY(!runGuarded([] { throw AppError("Table unknown"); }));
        QVERIFY(!runGuarded([] { throw Abort(); }));
        QVERIFY(runGuarded([] {}));
        QCOMPARE(Dialogs::shownTexts(), QStringList{"Table unknown"});
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Kind::Error);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
