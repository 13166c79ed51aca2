#include "dbminder/NotificationMail.h"

#include "platform/Errors.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

const char* const MailAgent = "Valdorian DbMinder";

QString statusLine(bool success)
{
    return success ? QStringLiteral("Gbak Reported a successful backup") : QStringLiteral("Gbak Reported a failure on backup");
}

const QString NoticeHeading = QStringLiteral("********** Email Confidentiality Notice **********");
const QStringList NoticeSentences = {
    QStringLiteral("This e-mail and any files sent with it are confidential and intended solely for the addressee."),
    QStringLiteral("If you have received this e-mail in error, please notify the sender at once and delete it from your system."),
    QStringLiteral("Any use, copying, distribution or disclosure of this e-mail by anyone other than the addressee is prohibited."),
    QStringLiteral("All rights in this e-mail and its attachments remain with the sender."),
};

// Header values come from the user's boxes: a line break there would start a header of its own.
QString singleLine(const QString& text)
{
    QString s = text;
    s.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    return s.trimmed();
}

bool isPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != u'\t'))
            return false;
    return true;
}

// A header text, as an encoded word when it is not plain ASCII.
QByteArray headerText(const QString& text)
{
    const QString s = singleLine(text);
    if (isPlainAscii(s))
        return s.toLatin1();
    return "=?utf-8?B?" + s.toUtf8().toBase64() + "?=";
}

QByteArray quotedDisplayName(const QString& name)
{
    const QString s = singleLine(name);
    if (!isPlainAscii(s))
        return headerText(s);
    QString escaped = s;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toLatin1() + '"';
}

QStringList addressItems(const QString& addressList)
{
    QStringList items;
    for (const QString& part : addressList.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!part.trimmed().isEmpty())
            items << singleLine(part);
    return items;
}

QString addressOf(const QString& item)
{
    const qsizetype open = item.lastIndexOf(u'<');
    const qsizetype close = item.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return item.mid(open + 1, close - open - 1).trimmed();
    return item.trimmed();
}

// An address-list header: each item as "Name <address>" or the bare address.
QByteArray addressHeader(const QString& addressList)
{
    QByteArrayList out;
    for (const QString& item : addressItems(addressList)) {
        const QString address = addressOf(item);
        const qsizetype open = item.lastIndexOf(u'<');
        const QString name = open > 0 ? item.left(open).trimmed().remove(u'"') : QString();
        out << (name.isEmpty() ? address.toUtf8() : quotedDisplayName(name) + " <" + address.toUtf8() + '>');
    }
    return out.join(", ");
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray crlf(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return s.toUtf8().replace("\n", "\r\n");
}

QByteArray textPart(const QByteArray& contentType, const QString& body)
{
    QByteArray part = "Content-Type: " + contentType + "; charset=utf-8\r\n";
    if (isPlainAscii(QString(body).remove(u'\r').remove(u'\n')))
        return part + "Content-Transfer-Encoding: 7bit\r\n\r\n" + crlf(body) + "\r\n";
    return part + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body.toUtf8());
}

QByteArray attachmentPart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // gbak's reports are plain text; anything else goes as bytes.
    const QByteArray type = path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? "text/plain" : "application/octet-stream";
    const QString name = QFileInfo(path).fileName();
    const QByteArray fileName = isPlainAscii(name) ? '"' + name.toLatin1().replace('"', "'") + '"' : headerText(name);
    return "Content-Type: " + type + "; name=" + fileName + "\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=" + fileName + "\r\n\r\n"
           + base64Lines(file.readAll());
}

QByteArray rfc2822Date(const QDateTime& date)
{
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? u'-' : u'+')
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

} // namespace

QString notificationText(bool success)
{
    QStringList lines{statusLine(success), QStringLiteral("GBak Report Attached if available"), QString(), NoticeHeading};
    lines += NoticeSentences;
    return lines.join(u'\n') + u'\n';
}

QString notificationHtml(bool success)
{
    const QString status = success
        ? QStringLiteral("<B><FONT COLOR=\"#006600\">%1</FONT></B>").arg(statusLine(true))
        : QStringLiteral("<FONT COLOR=\"#ff0000\"><B>%1</B></FONT>").arg(statusLine(false));
    QStringList lines{
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">"),
        QStringLiteral("<HTML> <HEAD> <TITLE>GBak Report</TITLE> "),
        QStringLiteral("<META NAME=\"GENERATOR\" CONTENT=\"DbMinder\">"),
        QStringLiteral("<META NAME=\"FORMATTER\" CONTENT=\"DbMinder\"></HEAD> "),
        QStringLiteral("<BODY BACKGROUND=\"\" BGCOLOR=\"#ffffff\" TEXT=\"#000000\" LINK=\"#0000ff\" VLINK=\"#800080\" ALINK=\"#ff0000\">"),
        status,
        QStringLiteral("<FONT COLOR=\"#000000\"><BR>GBak Report Attached if available<BR></FONT>"),
        QStringLiteral("<P ALIGN=\"CENTER\"><I><FONT FACE=\"Tahoma\" COLOR=\"#808080\">%1</FONT></I></P>").arg(NoticeHeading),
        QStringLiteral("<BR><FONT COLOR=\"#c0c0c0\">") + NoticeSentences.join(QStringLiteral(" ")),
        QStringLiteral("</FONT></BODY></HTML> "),
    };
    return lines.join(u'\n') + u'\n';
}

QStringList mailAddresses(const QString& addressList)
{
    QStringList addresses;
    for (const QString& item : addressItems(addressList)) {
        const QString address = addressOf(item);
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

QByteArray composeMime(const NotificationMessage& m, const QDateTime& date, const QByteArray& boundarySeed)
{
    const QByteArray mixed = "=_DbMinder_mixed_" + boundarySeed;
    const QByteArray alternative = "=_DbMinder_alt_" + boundarySeed;
    const QByteArray from = singleLine(m.senderAddress).toUtf8();

    QByteArray out;
    out += "Date: " + rfc2822Date(date) + "\r\n";
    const QString senderName = singleLine(m.senderName);
    out += "From: " + (senderName.isEmpty() ? from : quotedDisplayName(senderName) + " <" + from + '>') + "\r\n";
    if (!from.isEmpty())
        out += "Reply-To: " + from + "\r\n";
    if (!singleLine(m.organisation).isEmpty())
        out += "Organization: " + headerText(m.organisation) + "\r\n";
    if (!addressItems(m.to).isEmpty())
        out += "To: " + addressHeader(m.to) + "\r\n";
    if (!addressItems(m.cc).isEmpty())
        out += "Cc: " + addressHeader(m.cc) + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    out += "Message-ID: <" + boundarySeed + '.' + QByteArray::number(date.toMSecsSinceEpoch()) + "@dbminder>\r\n";
    out += "X-Mailer: " + QByteArray(MailAgent) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n\r\n";

    out += "--" + mixed + "\r\n";
    out += "Content-Type: multipart/alternative; boundary=\"" + alternative + "\"\r\n\r\n";
    out += "--" + alternative + "\r\n" + textPart("text/plain", m.textBody);
    out += "--" + alternative + "\r\n" + textPart("text/html", m.htmlBody);
    out += "--" + alternative + "--\r\n\r\n";

    if (!m.attachmentPath.isEmpty() && QFileInfo(m.attachmentPath).isFile()) {
        const QByteArray attachment = attachmentPart(m.attachmentPath);
        if (!attachment.isEmpty())
            out += "--" + mixed + "\r\n" + attachment;
    }
    out += "--" + mixed + "--\r\n";
    return out;
}

namespace {

struct Upload {
    QByteArray data;
    qsizetype position = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* userData)
{
    auto* upload = static_cast<Upload*>(userData);
    const size_t room = size * count;
    const size_t left = size_t(upload->data.size() - upload->position);
    const size_t n = qMin(room, left);
    memcpy(buffer, upload->data.constData() + upload->position, n);
    upload->position += qsizetype(n);
    return n;
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The blocking transfer; returns the reason it failed, or an empty text.
QString transfer(const SmtpAccount& account, int port, const QByteArray& from, const QStringList& recipients,
                 const QByteArray& content)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("The mail library could not be started");
    char errorText[CURL_ERROR_SIZE] = {};
    Upload upload{content, 0};
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, ('<' + r.toUtf8() + '>').constData());

    QString host = account.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QByteArray url = "smtp://" + host.toUtf8() + ':' + QByteArray::number(port);
    const QByteArray mailFrom = '<' + from + '>';
    const QByteArray user = account.userName.toUtf8();
    const QByteArray password = account.password.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(account.connectTimeoutMs));
    // A server that stops answering in mid-transfer must not hold the program forever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(content.size()));
    if (account.authLogin) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return {};
    return QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
}

} // namespace

void sendNotificationMail(const SmtpAccount& account, const NotificationMessage& message)
{
    bool portOk = false;
    const QString portText = account.port.trimmed();
    const int port = portText.toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535 || portText.startsWith(u'+'))
        throw AppError(QStringLiteral("The port \"%1\" is not a number").arg(account.port));
    if (account.host.trimmed().isEmpty())
        throw AppError(QStringLiteral("No mail host"));
    QStringList recipients = mailAddresses(message.to) + mailAddresses(message.cc) + mailAddresses(message.bcc);
    if (recipients.isEmpty())
        throw AppError(QStringLiteral("No recipients"));

    initialiseCurl();
    const QByteArray seed = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray content = composeMime(message, QDateTime::currentDateTime(), seed);
    const QByteArray from = singleLine(message.senderAddress).toUtf8();

    QString failure;
    QThread* worker = QThread::create([&] { failure = transfer(account, port, from, recipients, content); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    delete worker;
    if (!failure.isEmpty())
        throw AppError(failure);
}
