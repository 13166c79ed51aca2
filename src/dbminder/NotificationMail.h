#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The report mailed after a backup: a text and an HTML alternative, and gbak's status file attached.
struct NotificationMessage {
    QString senderAddress;
    QString senderName;
    QString organisation;
    QString to;            // address lists as typed: "a@x, Name <b@y>; c@z"
    QString cc;
    QString bcc;           // only in the envelope, never in the headers
    QString subject;
    QString textBody;
    QString htmlBody;
    QString attachmentPath;   // empty, or a file that does not exist: no attachment
};

// The two alternatives of the report for a backup that succeeded or failed.
QString notificationText(bool success);
QString notificationHtml(bool success);

// The addresses of an address list ("Name <a@b>" gives a@b), in order, empty items dropped.
QStringList mailAddresses(const QString& addressList);

// The whole message as sent (CRLF line ends); the date and the boundaries are given so that the
// result is reproducible.
QByteArray composeMime(const NotificationMessage& message, const QDateTime& date, const QByteArray& boundarySeed);

struct SmtpAccount {
    QString host;
    QString port;          // as typed; anything but a number fails before any connection
    QString userName;
    QString password;
    bool authLogin = false;   // AUTH LOGIN; otherwise no authentication at all
    int connectTimeoutMs = 10000;
};

struct MailDelivery {
    QString failure;               // why the message was not sent; empty when the server took it
    bool passwordInClear = false;  // the login went over a connection that was not encrypted
    bool passwordToUnverifiedServer = false;   // ...or to a server whose certificate could not be verified
};

// Sends the message over SMTP, encrypted through STARTTLS whenever the server offers it (also when
// its certificate cannot be verified). A slow server does not freeze the windows (PaintedWait).
MailDelivery sendNotificationMail(const SmtpAccount& account, const NotificationMessage& message);
