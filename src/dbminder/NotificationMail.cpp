#include "dbminder/NotificationMail.h"

#include "platform/PaintedWait.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <cstring>
#include <functional>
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

QByteArray encodedWord(const QByteArray& utf8)
{
    return "=?utf-8?B?" + utf8.toBase64() + "?=";
}

// Encoded words for a run of text, each at most 75 characters long, cut only between characters.
QByteArrayList encodedWords(const QString& text)
{
    constexpr qsizetype MaxBytes = 45;   // 60 base64 characters, 72 with "=?utf-8?B?" and "?="
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + character.size() > MaxBytes) {
            words << encodedWord(chunk);
            chunk.clear();
        }
        chunk += character;
    }
    if (!chunk.isEmpty())
        words << encodedWord(chunk);
    return words;
}

// A text with words that cannot stand as they are: those words encoded, the others plain. Words to
// encode that follow each other go into one encoded run with their blanks, since mail readers differ
// on the blank between two encoded words.
QByteArray encodedPhrase(const QString& text, const std::function<bool(const QString&)>& needsEncoding)
{
    QByteArrayList out;
    QStringList run;
    const auto finishRun = [&] {
        if (!run.isEmpty())
            out += encodedWords(run.join(u' '));
        run.clear();
    };
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (needsEncoding(word)) {
            run << word;
        } else {
            finishRun();
            out << word.toLatin1();
        }
    }
    finishRun();
    return out.join(' ');
}

// An unstructured header text (subject, organisation).
QByteArray headerText(const QString& text)
{
    const QString s = singleLine(text);
    if (isPlainAscii(s))
        return s.toLatin1();
    return encodedPhrase(s, [](const QString& word) { return !isPlainAscii(word) || word.contains(QLatin1String("=?")); });
}

// A display name: a quoted string, or a phrase with encoded words when it is not plain ASCII.
QByteArray quotedDisplayName(const QString& name)
{
    const QString s = singleLine(name);
    if (!isPlainAscii(s)) {
        static const QRegularExpression atom(QStringLiteral("^[A-Za-z0-9!#$%&'*+\\-/=?^_`{|}~]+$"));
        return encodedPhrase(s, [](const QString& word) { return !atom.match(word).hasMatch() || word.contains(QLatin1String("=?")); });
    }
    QString escaped = s;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toLatin1() + '"';
}

QByteArray namedAddress(const QString& name, const QByteArray& address)
{
    return quotedDisplayName(name) + " <" + address + '>';
}

// "Name: value" as header lines: folded at blanks so that no line is longer than 78 characters where
// the value allows. Unfolding (removing each line end before a blank) gives the value back exactly.
QByteArray headerLines(const QByteArray& name, const QByteArray& value)
{
    constexpr qsizetype MaxLine = 78;
    const QByteArrayList words = (name + ": " + value).split(' ');
    QByteArray out = words.first();
    qsizetype lineLength = out.size();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray& word = words.at(i);
        if (lineLength + 1 + word.size() > MaxLine && lineLength > 1) {
            out += "\r\n " + word;
            lineLength = 1 + word.size();
        } else {
            out += ' ' + word;
            lineLength += 1 + word.size();
        }
    }
    return out + "\r\n";
}

// The items of an address list, split at "," or ";" only outside a quoted name and outside angle
// brackets: "Büro Nord, Technik" <ops@example.com> is one item.
QStringList addressItems(const QString& addressList)
{
    QStringList items;
    QString current;
    bool quoted = false;
    int angle = 0;
    const auto finishItem = [&] {
        if (!current.trimmed().isEmpty())
            items << singleLine(current);
        current.clear();
    };
    for (qsizetype i = 0; i < addressList.size(); ++i) {
        const QChar c = addressList.at(i);
        if (quoted && c == u'\\' && i + 1 < addressList.size()) {
            current += c;
            current += addressList.at(++i);
            continue;
        }
        if (c == u'"' && angle == 0)
            quoted = !quoted;
        else if (!quoted && c == u'<')
            ++angle;
        else if (!quoted && c == u'>' && angle > 0)
            --angle;
        else if (!quoted && angle == 0 && (c == u',' || c == u';')) {
            finishItem();
            continue;
        }
        current += c;
    }
    finishItem();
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

// The display name before the address, without its quotes and escapes.
QString displayNameOf(const QString& item)
{
    const qsizetype open = item.lastIndexOf(u'<');
    QString name = open > 0 ? item.left(open).trimmed() : QString();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        const QString inner = name.mid(1, name.size() - 2);
        name.clear();
        for (qsizetype i = 0; i < inner.size(); ++i)
            name += inner.at(i) == u'\\' && i + 1 < inner.size() ? inner.at(++i) : inner.at(i);
    }
    return name;
}

// An address-list header: each item as "Name <address>" or the bare address.
QByteArray addressHeader(const QString& addressList)
{
    QByteArrayList out;
    for (const QString& item : addressItems(addressList)) {
        const QByteArray address = addressOf(item).toUtf8();
        const QString name = displayNameOf(item);
        out << (name.isEmpty() ? address : namedAddress(name, address));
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
    const QByteArray fileName = isPlainAscii(name) ? '"' + name.toLatin1().replace('"', "'") + '"' : encodedWord(name.toUtf8());
    return "Content-Type: " + type + "; name=" + fileName + "\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=" + fileName + "\r\n\r\n"
           + base64Lines(file.readAll());
}

// "Sat, 12 Dec 2026 16:32:52 +0100": English names whatever the user's language, the zone as a
// signed offset of hours and minutes.
QByteArray rfc5322Date(const QDateTime& date)
{
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60);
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
    out += "Date: " + rfc5322Date(date) + "\r\n";
    const QString senderName = singleLine(m.senderName);
    out += headerLines("From", senderName.isEmpty() ? from : namedAddress(senderName, from));
    if (!from.isEmpty())
        out += "Reply-To: " + from + "\r\n";
    if (!singleLine(m.organisation).isEmpty())
        out += headerLines("Organization", headerText(m.organisation));
    if (!addressItems(m.to).isEmpty())
        out += headerLines("To", addressHeader(m.to));
    if (!addressItems(m.cc).isEmpty())
        out += headerLines("Cc", addressHeader(m.cc));
    out += headerLines("Subject", headerText(m.subject));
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

// What went over the wire, as far as the user must know it.
struct Conversation {
    bool startTls = false;    // the connection was switched to TLS before anything else was sent
    bool authSent = false;    // the login (with the password) was sent
    bool quitting = false;    // the client said goodbye: what follows is no answer to the mail
    QByteArray lastReply;     // the server's last whole reply: its code and its lines' texts
    QByteArray replyBeingRead;

    // A line of a reply: "250-text" is followed by more lines, "250 text" ends the reply.
    void heard(const QByteArray& line)
    {
        if (line.size() < 3 || quitting)
            return;
        if (replyBeingRead.isEmpty())
            replyBeingRead = line.left(3);
        const QByteArray text = line.mid(4).trimmed();
        if (!text.isEmpty())
            replyBeingRead += ' ' + text;
        if (line.size() > 3 && line.at(3) == '-')
            return;
        lastReply = replyBeingRead;
        replyBeingRead.clear();
    }

    // The server's reply when it was a refusal (a code of 400 and above), else empty.
    QString refusal() const
    {
        return lastReply.startsWith('4') || lastReply.startsWith('5') ? QString::fromUtf8(lastReply) : QString();
    }
};

int watchConversation(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    auto* conversation = static_cast<Conversation*>(userData);
    const QByteArray text = QByteArray::fromRawData(data, qsizetype(size));
    if (type == CURLINFO_HEADER_IN) {
        for (const QByteArray& line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                conversation->heard(line.trimmed());
        return 0;
    }
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    const QByteArray command = text.toUpper();
    if (command.startsWith("STARTTLS"))
        conversation->startTls = true;
    else if (command.startsWith("AUTH "))
        conversation->authSent = true;
    else if (command.startsWith("QUIT"))
        conversation->quitting = true;
    return 0;
}

enum class Certificate { Verified, Unverified };

// The blocking transfer; the reason it failed (or an empty text) and what went over the wire.
MailDelivery transfer(const SmtpAccount& account, int port, const QByteArray& from, const QStringList& recipients,
                      const QByteArray& content, Certificate certificate, CURLcode& result)
{
    MailDelivery delivery;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result = CURLE_FAILED_INIT;
        delivery.failure = QStringLiteral("The mail library could not be started");
        return delivery;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    Upload upload{content, 0};
    Conversation conversation;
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
    // Encrypted whenever the server offers it. In-house relays often have certificates that no
    // authority signed; an encrypted connection to them is still better than none.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (certificate == Certificate::Unverified) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);   // only for the watcher: it prints nothing
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchConversation);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &conversation);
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
    result = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    delivery.passwordInClear = conversation.authSent && !conversation.startTls;
    delivery.passwordToUnverifiedServer = conversation.authSent && conversation.startTls && certificate == Certificate::Unverified;
    // A server that refused says why in its reply; the library's own text only says that the reply
    // was not the one it wanted.
    if (result != CURLE_OK && !conversation.refusal().isEmpty())
        delivery.failure = QStringLiteral("The mail server answered \"%1\"").arg(conversation.refusal());
    else if (result != CURLE_OK)
        delivery.failure = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
    return delivery;
}

// A certificate that cannot be verified fails the handshake before anything of the mail is sent, so
// the second attempt sends it only once.
MailDelivery transferEncryptedWherePossible(const SmtpAccount& account, int port, const QByteArray& from,
                                            const QStringList& recipients, const QByteArray& content)
{
    CURLcode result = CURLE_OK;
    const MailDelivery verified = transfer(account, port, from, recipients, content, Certificate::Verified, result);
    if (result != CURLE_PEER_FAILED_VERIFICATION)
        return verified;
    return transfer(account, port, from, recipients, content, Certificate::Unverified, result);
}

} // namespace

MailDelivery sendNotificationMail(const SmtpAccount& account, const NotificationMessage& message)
{
    bool portOk = false;
    const QString portText = account.port.trimmed();
    const int port = portText.toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535 || portText.startsWith(u'+'))
        return {QStringLiteral("The port \"%1\" is not a number").arg(account.port)};
    if (account.host.trimmed().isEmpty())
        return {QStringLiteral("No mail host")};
    QStringList recipients = mailAddresses(message.to) + mailAddresses(message.cc) + mailAddresses(message.bcc);
    if (recipients.isEmpty())
        return {QStringLiteral("No recipients")};

    initialiseCurl();
    const QByteArray seed = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray content = composeMime(message, QDateTime::currentDateTime(), seed);
    const QByteArray from = singleLine(message.senderAddress).toUtf8();

    MailDelivery delivery;
    PaintedWait::run([&] { delivery = transferEncryptedWherePossible(account, port, from, recipients, content); },
                     QStringLiteral("Sending the notification mail to %1 ...").arg(account.host.trimmed()));
    return delivery;
}
