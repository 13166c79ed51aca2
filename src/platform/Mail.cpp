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
    int code = 0;     // the mail-API result code
    QString reason;   // what the mail command said, for a failure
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

// How long the mail command is waited for. It ends once the mail client has the message, or at once
// with the reason it has not (no client set up, a file it cannot attach); but a client that was not
// running yet keeps it until the client is closed, and by then the client has long had the message.
constexpr int HandOverMilliseconds = 5000;

// What the mail command said on its error output (the process's file, runMailCommand).
QString saidBy(QProcess& process)
{
    auto* said = process.findChild<QTemporaryFile*>();
    const QByteArray text = said && said->isOpen() && said->seek(0) ? said->readAll() : process.readAllStandardError();
    return QString::fromLocal8Bit(text).trimmed();
}

MailOutcome outcomeOf(QProcess& process)
{
    const QString said = saidBy(process);
    if (process.exitStatus() != QProcess::NormalExit)
        return {MapiGeneralFailure, QStringLiteral("%1 ended abnormally.").arg(process.program())};
    if (process.exitCode() != 0)
        return {mapiCode(process.exitCode()),
                said.isEmpty() ? QStringLiteral("%1 ended with code %2.").arg(process.program()).arg(process.exitCode())
                               : said};
    return {};
}

QString failureText(const MailOutcome& outcome, const QStringList& attachments)
{
    QString text = QStringLiteral("MAPI Information:") + QString::number(outcome.code) + QStringLiteral(" :")
        + GetMapiErrorText(outcome.code);
    if (!outcome.reason.isEmpty())
        text += u'\r' + outcome.reason;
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
    auto* said = new QTemporaryFile(process);
    if (said->open())
        process->setStandardErrorFile(said->fileName());
    {
        const WaitNotice wait(QApplication::activeWindow(), QStringLiteral("Handing the mail to the mail client..."));
        process->start();
        if (!process->waitForStarted()) {
            const MailOutcome failed{MapiGeneralFailure, process->errorString()};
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
