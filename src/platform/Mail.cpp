#include "platform/Mail.h"

#include "platform/Dialogs.h"

#include <QFileInfo>
#include <QProcess>

namespace {
QString& command()
{
    static QString c = QStringLiteral("xdg-email");
    return c;
}

// The mail command opens the compose window and may stay until the client is closed (it starts
// the client itself when none runs), so it is started on its own and the mail counts as handed over
// once it has started.
int runMailCommand(const QStringList& arguments)
{
    return QProcess::startDetached(command(), arguments) ? 0 : MapiGeneralFailure;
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
