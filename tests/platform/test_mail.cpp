// Mail through the desktop's mail client: the mail counts as handed over once the mail command says
// the client has it; a command that says otherwise is told as a failure, with its reason.
#include "MailRecorder.h"
#include "TestSupport.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
    return path;
}

// A stand-in mail command running `body` with sh.
QString writeScript(const QTemporaryDir& dir, const QString& body)
{
    const QString path = dir.filePath(QStringLiteral("mailer.sh"));
    QFile script(path);
    if (script.open(QIODevice::WriteOnly))
        script.write(("#!/bin/sh\n" + body).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestMail : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::scriptDialogs(); }

    // The mail command is waited for with the windows painted and the wait shown; the mail counts as
    // sent when the command ends.
    void waitForTheCommandKeepsTheWindowsPainted()
    {
        QTemporaryDir dir;
        const QString present = writeFile(dir, QStringLiteral("report.pdf"));
        const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
        const QString record = dir.filePath(QStringLiteral("args.txt"));
        const QString taken = dir.filePath(QStringLiteral("taken"));
        // Records its arguments, then stays like a client's compose window until the test lets it
        // go; it also ends when the test's folder is gone, so a test that stops early leaves no
        // process behind holding the test runner's output open.
        setMailCommand(writeScript(dir, QStringLiteral("for a in \"$@\"; do echo \"$a\" >> '%1.part'; done\n"
                                                       "mv '%1.part' '%1'\n"
                                                       "while [ ! -e '%2' ] && [ -d '%3' ]; do sleep 0.05; done\n")
                                            .arg(record, taken, dir.path())));

        QMainWindow main;
        main.statusBar()->showMessage(QStringLiteral("Ready"));
        main.show();
        QVERIFY(TestSupport::activate(&main));

        bool returned = false;
        bool clientRan = false;
        bool busyCursor = false;
        QString statusLine;
        // Runs from the wait's own event loop: the client is running and the mail not yet handed over.
        QTimer::singleShot(0, [&] {
            clientRan = QTest::qWaitFor([&] { return QFile::exists(record); }, 20000) && !returned;
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            statusLine = main.statusBar()->currentMessage();
            QFile(taken).open(QIODevice::WriteOnly);   // the client has the message
        });
        const int code = SendMapiMail({}, QStringLiteral("buyer@example.com"), {}, true, {present, missing}, {}, QStringLiteral("Quote"), {});
        returned = true;
        QCOMPARE(code, 0);
        QVERIFY2(clientRan, "the event loop ran while the mail command was waited for");
        QVERIFY(busyCursor);
        QCOMPARE(statusLine, QStringLiteral("Handing the mail to the mail client..."));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(main.statusBar()->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("File ") + missing + QStringLiteral(" Not Found. Unable to Attach to Email!")});
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"--utf8", "--subject", "Quote", "--attach", present, "buyer@example.com"}));
    }

    // What the mail command answers, and what the user is told: the code and its text, the reason
    // in a line, the file that keeps the command's own answer (however long it is), and where the
    // file to attach is kept.
    void commandsAnswerToldAsItIs_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("told");   // %1: the file to attach; %2: the line naming the answer's file
        QTest::newRow("client has the message") << 0 << QString() << 0 << QString();
        const QString noClient = QStringLiteral("MAPI Information:2 :General MAPI failure\rNo mail client is set up on "
                                                "this computer: xdg-email found no program to write the mail with.%2"
                                                "\rThe file %1 is kept.");
        QTest::newRow("no mail client set up")
            << 3 << "xdg-email: no method available for opening 'mailto:?attach=report.pdf'" << 2 << noClient;
        // What the command says when it tries every program it knows on a desktop.
        QStringList tried;
        for (int i = 1; i <= 30; ++i)
            tried << QStringLiteral("/usr/bin/xdg-email: 786: mailer-%1: not found").arg(i);
        tried << QStringLiteral("xdg-email: no method available for opening 'mailto:?attach=report.pdf'");
        QTest::newRow("no mail client, a long answer") << 3 << tried.join(u'\n') << 2 << noClient;
        QTest::newRow("client failed without a word")
            << 4 << QString() << 2
            << "MAPI Information:2 :General MAPI failure\rThe mail client did not take the message.%2\rThe file %1 is kept.";
        QTest::newRow("attachment gone meanwhile")
            << 2 << "xdg-email: file 'report.pdf' does not exist" << 11
            << "MAPI Information:11 :Attachment not found\rA file to attach was not found.%2\rThe file %1 is kept.";
        QTest::newRow("attachment unreadable")
            << 5 << "xdg-email: no permission to read file 'report.pdf'" << 12
            << "MAPI Information:12 :Failed to open attachment\rA file to attach could not be read.%2\rThe file %1 is kept.";
        QTest::newRow("an answer of its own")
            << 9 << "xdg-email: something new" << 2
            << "MAPI Information:2 :General MAPI failure\rxdg-email ended with code 9.%2\rThe file %1 is kept.";
    }

    void commandsAnswerToldAsItIs()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(int, code);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString report = writeFile(dir, QStringLiteral("report.pdf"));
        const MailRecorder client(QDir(dir.path()), exitCode, said);
        QVERIFY(client.installed());
        QCOMPARE(SendMapiMail({}, {}, {}, true, {report}, {}, {}, {}), code);
        QCOMPARE(client.arguments(), (QStringList{"--utf8", "--attach", report}));
        const QStringList shown = Dialogs::shownTexts();
        if (told.isEmpty()) {
            QCOMPARE(shown, QStringList{});
            return;
        }
        QCOMPARE(shown.size(), 1);
        // The command's answer is not shown, whatever its length: it is kept whole in the file named.
        const QString answerFile = MailRecorder::answerFileNamedIn(shown.first());
        QCOMPARE(answerFile.isEmpty(), said.isEmpty());
        const QString namedIn =
            said.isEmpty() ? QString() : QStringLiteral("\rWhat the mail command answered is in the file %1.").arg(answerFile);
        QCOMPARE(shown.first(), told.arg(report, namedIn));
        QCOMPARE(MailRecorder::answerIn(shown.first()), said);
        QVERIFY(QFile::exists(report));
        if (!answerFile.isEmpty())
            QFile::remove(answerFile);
    }

    // A client that had to be started keeps the mail command until it is closed, long after it took
    // the message: the wait ends after a few seconds with the mail handed over, and a failure the
    // command reports afterwards is still told, when it comes.
    void clientHoldingTheCommandIsNotWaitedForToTheEnd()
    {
        QTemporaryDir dir;
        const QString report = writeFile(dir, QStringLiteral("report.pdf"));
        const QString release = dir.filePath(QStringLiteral("closed"));
        setMailCommand(writeScript(dir, QStringLiteral("while [ ! -e '%1' ] && [ -d '%2' ]; do sleep 0.05; done\n"
                                                       "echo 'the client failed' >&2\nexit 4\n")
                                            .arg(release, dir.path())));
        QCOMPARE(SendMapiMail({}, QStringLiteral("a@b.c"), {}, true, {report}, {}, {}, {}), 0);
        QVERIFY(Dialogs::shownTexts().isEmpty());
        QFile(release).open(QIODevice::WriteOnly);
        QVERIFY(QTest::qWaitFor([] { return !Dialogs::shownTexts().isEmpty(); }, 20000));
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first(), "MAPI Information:2 :General MAPI failure\rThe mail client did not take the message.\r"
                                "What the mail command answered is in the file "
                                    + MailRecorder::answerFileNamedIn(shown.first()) + ".\rThe file " + report + " is kept.");
        QCOMPARE(MailRecorder::answerIn(shown.first()), QStringLiteral("the client failed"));
        QFile::remove(MailRecorder::answerFileNamedIn(shown.first()));
    }

    // A client that the command leaves running (started in the background) outlives the command's
    // process, and Brenvo too: what it writes on its error output afterwards must not end it, and
    // with it the mail being written.
    void clientLeftRunningSurvivesItsWarnings()
    {
        QTemporaryDir dir;
        const QString go = dir.filePath(QStringLiteral("go"));
        const QString alive = dir.filePath(QStringLiteral("alive"));
        setMailCommand(writeScript(dir, QStringLiteral("(while [ ! -e '%1' ] && [ -d '%3' ]; do sleep 0.05; done\n"
                                                       " echo 'a client warning' >&2; touch '%2') &\n"
                                                       "exit 0\n")
                                            .arg(go, alive, dir.path())));
        QCOMPARE(SendMapiMail({}, QStringLiteral("a@b.c"), {}, true, {}, {}, {}, {}), 0);
        QFile(go).open(QIODevice::WriteOnly);
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(alive); }, 20000), "the client ended at its warning");
        QVERIFY(Dialogs::shownTexts().isEmpty());
    }

    void commandThatCannotStartReportsTheCode()
    {
        setMailCommand(QStringLiteral("/nonexistent/mail-client"));
        QCOMPARE(SendMapiMail({}, QStringLiteral("a@b.c"), {}, true, {}, {}, {}, {}), 2);
        const QStringList shown = Dialogs::shownTexts();
        QCOMPARE(shown.size(), 1);
        const QString heading = QStringLiteral("MAPI Information:2 :General MAPI failure\r");
        QVERIFY2(shown.first().startsWith(heading) && shown.first().size() > heading.size(), qPrintable(shown.first()));
        QCOMPARE(GetMapiErrorText(7), QStringLiteral("Unknown Error Code: 7"));
        QCOMPARE(GetMapiErrorText(18), QStringLiteral("Text too large."));
    }
};

QTEST_MAIN(TestMail)
#include "test_mail.moc"
