#include "platform/Mail.h"

#include "platform/Dialogs.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {
QString& command()
{
    static QString c = QStringLiteral("xdg-email");
    return c;
}

// Runs the mail command without freezing the window; the compose window itself stays open.
int runMailCommand(const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(command(), arguments);
    if (!process.waitForStarted(5000))
        return MapiGeneralFailure;
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return MapiGeneralFailure;
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return ok ? 0 : MapiGeneralFailure;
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
    const int code = runMailCommand(mailArguments(recipientAddress, existing, noteText, subject));
    if (code != 0)
        Dialogs::information(QStringLiteral("MAPI Information:") + QString::number(code) + QStringLiteral(" :") + GetMapiErrorText(code));
    return code;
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
