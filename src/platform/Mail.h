#pragma once
#include <QString>
#include <QStringList>

// Mail with attachments through the desktop's mail client: its compose window opens with the
// recipient, subject, text and attachments filled in. Returns the classic mail-API result code: 0
// once the mail command reports that the client has the message, or once it has run a few seconds
// (a client it had to start keeps it until the client is closed). The command is waited for with
// the wait shown and the windows painted, the user's input held back; a command that cannot start
// or that reports a failure is told as "MAPI Information:" with the code, its text, the reason in a
// line, the file that keeps the command's own answer (which may be long), and where the files to
// attach are kept (a failure reported after the wait is told when it comes). A missing attachment is
// warned about and left out; the mail goes with the others.
int SendMapiMail(const QString& recipientName, const QString& recipientAddress, const QString& senderName,
                 bool showDialog, const QStringList& attachments, const QString& noteText,
                 const QString& subject, const QString& senderAddress);

QString GetMapiErrorText(int code);

// The program that opens the compose window (default "xdg-email"); tests point it at a recorder.
void setMailCommand(const QString& program);
QString mailCommand();
// The arguments SendMapiMail passes to that program for a message (exposed for tests).
QStringList mailArguments(const QString& recipientAddress, const QStringList& attachments,
                          const QString& noteText, const QString& subject);

inline constexpr int MapiGeneralFailure = 2;
