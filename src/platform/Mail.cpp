#include "platform/Mail.h"

#include "platform/Dialogs.h"
#include "platform/WaitNotice.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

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

// The mail command ends once the mail client has the message, or with the reason it has not: no
// client set up, a client that failed. Some clients, when they were not running yet, keep it until
// they are closed, so the wait keeps the windows answering.
MailOutcome runMailCommand(const QStringList& arguments)
{
    auto* process = new QProcess;
    process->setProgram(command());
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    {
        const WaitNotice wait(QApplication::activeWindow(), QStringLiteral("Handing the mail to the mail client..."));
        process->start();
        if (!process->waitForStarted()) {
            const MailOutcome failed{MapiGeneralFailure, process->errorString()};
            delete process;
            return failed;
        }
        if (process->state() != QProcess::NotRunning)
            loop.exec();
    }
    if (process->state() != QProcess::NotRunning) {
        // The program is ending with the client still holding the message: nothing failed, and the
        // client keeps it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return {};
    }
    const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    MailOutcome outcome;
    if (process->exitStatus() != QProcess::NormalExit)
        outcome = {MapiGeneralFailure, QStringLiteral("%1 ended abnormally.").arg(command())};
    else if (process->exitCode() != 0)
        outcome = {mapiCode(process->exitCode()),
                   said.isEmpty() ? QStringLiteral("%1 ended with code %2.").arg(command()).arg(process->exitCode()) : said};
    delete process;
    return outcome;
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
    const MailOutcome outcome = runMailCommand(mailArguments(recipientAddress, existing, noteText, subject));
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
