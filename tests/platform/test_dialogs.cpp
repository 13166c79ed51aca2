#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "platform/Errors.h"
#include "platform/WindowBounds.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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

    // A short message leaves its box narrow; the box is still as wide as its caption needs beside the
    // window manager's icon and buttons, so that the caption is never cut ("Info... ion").
    void messageBoxesAreWideEnoughForTheirCaption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("information") << int(Dialogs::Kind::Information) << "Part Not Found!" << "Information";
        QTest::newRow("error") << int(Dialogs::Kind::Error) << "No" << "Error";
        QTest::newRow("confirmation") << int(Dialogs::Kind::Confirmation) << "Is this the correct part?" << "Confirm";
    }

    void messageBoxesAreWideEnoughForTheirCaption()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        Dialogs::setScripted(false);
        QString shownCaption;
        int width = 0, needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownCaption = box->windowTitle();
            width = box->width();
            needed = titleBarWidth(box);
            box->done(QMessageBox::Ok);
        });
        Dialogs::message(Dialogs::Kind(kind), text, Dialogs::Ok, Dialogs::Ok);
        Dialogs::setScripted(true);
        QCOMPARE(shownCaption, caption);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 px wide, the caption needs %2").arg(width).arg(needed)));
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
