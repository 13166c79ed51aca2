#include "platform/Mail.h"

#include "platform/Dialogs.h"
#include "platform/WaitNotice.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

namespace {
QString& command()
{
    static QString c = QStringLiteral("xdg-email");
    return c;
}

struct MailOutcome {
    int code = 0;         // the mail-API result code
    QString reason;       // why the mail was not handed over, in a line
    QString answerFile;   // where the mail command's own answer is kept, when it said anything
};

// The mail command's exit codes as the mail-API codes the callers know.
int mapiCode(int exitCode)
{
    switch (exitCode) {
    case 2: return 11;   // a file to attach does not exist
    case 5: return 12;   // a file to attach may not be read
    default: return MapiGeneralFailure;
    }
}

// The reason of the mail command's exit code, in a line. Its own answer may run to dozens of lines
// (every program it tried on the way), which is kept in a file rather than shown.
QString reasonOf(const QString& program, int exitCode)
{
    switch (exitCode) {
    case 1: return QStringLiteral("%1 did not take the message it was given.").arg(program);
    case 2: return QStringLiteral("A file to attach was not found.");
    case 3: return QStringLiteral("No mail client is set up on this computer: %1 found no program to write the mail with.").arg(program);
    case 4: return QStringLiteral("The mail client did not take the message.");
    case 5: return QStringLiteral("A file to attach could not be read.");
    default: return QStringLiteral("%1 ended with code %2.").arg(program).arg(exitCode);
    }
}

// How long the mail command is waited for. It ends once the mail client has the message, or at once
// with the reason it has not (no client set up, a file it cannot attach); but a client that was not
// running yet keeps it until the client is closed, and by then the client has long had the message.
constexpr int HandOverMilliseconds = 5000;

// The file that took the mail command's error output (runMailCommand), kept for the user to read
// when it holds anything; its path, or empty.
QString keepAnswer(QProcess& process)
{
    auto* said = process.findChild<QTemporaryFile*>();
    if (!said || !said->isOpen() || !said->seek(0) || QString::fromLocal8Bit(said->readAll()).trimmed().isEmpty())
        return {};
    said->setAutoRemove(false);
    return said->fileName();
}

MailOutcome outcomeOf(QProcess& process)
{
    const QString program = QFileInfo(process.program()).fileName();
    if (process.exitStatus() != QProcess::NormalExit)
        return {MapiGeneralFailure, QStringLiteral("%1 ended abnormally.").arg(program), keepAnswer(process)};
    if (process.exitCode() != 0)
        return {mapiCode(process.exitCode()), reasonOf(program, process.exitCode()), keepAnswer(process)};
    return {};
}

QString failureText(const MailOutcome& outcome, const QStringList& attachments)
{
    QString text = QStringLiteral("MAPI Information:") + QString::number(outcome.code) + QStringLiteral(" :")
        + GetMapiErrorText(outcome.code);
    if (!outcome.reason.isEmpty())
        text += u'\r' + outcome.reason;
    if (!outcome.answerFile.isEmpty())
        text += QStringLiteral("\rWhat the mail command answered is in the file %1.").arg(QDir::toNativeSeparators(outcome.answerFile));
    for (const QString& path : attachments)
        text += QStringLiteral("\rThe file %1 is kept.").arg(QDir::toNativeSeparators(path));
    return text;
}

// Runs the mail command and waits for its answer with the windows painted and the wait shown, but
// without taking the user's input: nothing can be closed or sent again under the wait. A command
// still running after the wait belongs to a client that holds the message: the mail counts as
// handed over, and should the command still fail, that is told when it ends.
MailOutcome runMailCommand(const QStringList& arguments, const QStringList& attachments)
{
    auto* process = new QProcess(qApp);
    process->setProgram(command());
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The error output goes to a file, not a pipe: a client the command starts inherits it and may
    // outlive Brenvo, and a pipe without its reader would end the client (and the mail being
    // written) at its next warning. The file goes with the process; the client keeps writing to it.
    auto* said = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/brenvo-mail-answer-XXXXXX.txt"), process);
    if (said->open())
        process->setStandardErrorFile(said->fileName());
    {
        const WaitNotice wait(QApplication::activeWindow(), QStringLiteral("Handing the mail to the mail client..."));
        process->start();
        if (!process->waitForStarted()) {
            const MailOutcome failed{MapiGeneralFailure,
                                     QStringLiteral("The mail command %1 could not be started: %2")
                                         .arg(process->program(), process->errorString()),
                                     QString()};
            delete process;
            return failed;
        }
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(HandOverMilliseconds, &loop, &QEventLoop::quit);
        if (process->state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, [process, attachments] {
            const MailOutcome late = outcomeOf(*process);
            process->deleteLater();
            if (late.code != 0)
                Dialogs::information(failureText(late, attachments));
        });
        return {};
    }
    const MailOutcome outcome = outcomeOf(*process);
    delete process;
    return outcome;
}

}

void setMailCommand(const QString& program) { command() = program; }
QString mailCommand() { return command(); }

QStringList mailArguments(const QString& recipientAddress, const QStringList& attachments,
                          const QString& noteText, const QString& subject)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!noteText.isEmpty())
        args << QStringLiteral("--body") << noteText;
    for (const QString& path : attachments)
        args << QStringLiteral("--attach") << path;
    if (!recipientAddress.isEmpty())
        args << recipientAddress;
    return args;
}

int SendMapiMail(const QString& recipientName, const QString& recipientAddress, const QString& senderName,
                 bool showDialog, const QStringList& attachments, const QString& noteText,
                 const QString& subject, const QString& senderAddress)
{
    // The compose window always shows, and the client itself chooses the sender and the
    // recipient's display name.
    Q_UNUSED(recipientName) Q_UNUSED(senderName) Q_UNUSED(showDialog) Q_UNUSED(senderAddress)
    QStringList existing;
    for (const QString& path : attachments) {
        if (QFileInfo(path).isFile())
            existing << path;
        else
            Dialogs::warning(QStringLiteral("File ") + path + QStringLiteral(" Not Found. Unable to Attach to Email!"));
    }
    const MailOutcome outcome = runMailCommand(mailArguments(recipientAddress, existing, noteText, subject), existing);
    if (outcome.code != 0)
        Dialogs::information(failureText(outcome, existing));
    return outcome.code;
}

QString GetMapiErrorText(int code)
{
    static const char* const texts[] = {
        nullptr, "User cancelled request", "General MAPI failure", "Logon failure", "Disk full",
        "Insufficient memory", "Access denied", nullptr, "Too many sessions", "Too many files open",
        "Too many recipients", "Attachment not found", "Failed to open attachment",
        "Failed to write attachment", "Unknown recipient", "Invalid recipient type", "No messages",
        "Invalid message", "Text too large.", "Invalid session", "Type not supported",
        "Ambiguous recipient", "Message in use", "Network failure", "Invalid edit fields",
        "Invalid recipients", "Not supported"};
    if (code > 0 && code < int(std::size(texts)) && texts[code])
        return QString::fromLatin1(texts[code]);
    return QStringLiteral("Unknown Error Code: ") + QString::number(code);
}
