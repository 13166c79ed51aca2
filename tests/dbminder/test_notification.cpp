// The backup notification sent to a real SMTP listener on 127.0.0.1 and read back by a MIME parser.
#include "DbMinderTestSupport.h"
#include "dbminder/NotificationMail.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace DbMinderTest;

namespace {

QString normalised(const QByteArray& text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

NotificationMessage sampleMessage(bool success)
{
    NotificationMessage m;
    m.senderAddress = QStringLiteral("backup@example.com");
    m.senderName = QStringLiteral("Back Office");
    m.organisation = QStringLiteral("Valdorian Installations");
    m.to = QStringLiteral("Site Office <office@example.com>, second@example.com");
    m.cc = QStringLiteral("boss@example.com");
    m.bcc = QStringLiteral("hidden@example.com");
    m.subject = QStringLiteral("KelmEst.fdb Database Backup Notification");
    m.textBody = notificationText(success);
    m.htmlBody = notificationHtml(success);
    return m;
}

// The reason a send failed, or an empty text.
QString sendFailure(const SmtpAccount& account, const NotificationMessage& message)
{
    return sendNotificationMail(account, message).failure;
}

} // namespace

class TestNotification : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receivedWithHeadersAlternativesAndAttachment();
    void authenticationOnlyWhenChosen_data();
    void authenticationOnlyWhenChosen();
    void refusedLoginFails();
    void refusalToldInTheServersWords_data();
    void refusalToldInTheServersWords();
    void portThatIsNoNumberFailsWithoutConnecting_data();
    void portThatIsNoNumberFailsWithoutConnecting();
    void noServerFails();
    void missingStatusFileSendsWithoutAttachment();
    void failureReportWording();
    void headerFieldsCannotAddHeaders();
    void dateHeaderIsAValidDate();
    void recipientsSplitOnlyBetweenAddresses();
    void longDisplayNamesStayReadable();
    void startTlsUsedWhenOffered_data();
    void startTlsUsedWhenOffered();

private:
    SmtpAccount account(bool login = false, const QString& password = QStringLiteral("secret")) const;
    std::unique_ptr<SmtpListener> m_listener;
};

void TestNotification::initTestCase()
{
    QVERIFY2(QFile::exists(listenerScript()), "the listener script is found through BRENVO_SOURCE_DIR");
}

void TestNotification::init()
{
    m_listener = std::make_unique<SmtpListener>();
    QVERIFY(m_listener->start(QStringLiteral("mailer"), QStringLiteral("secret")));
}

void TestNotification::cleanup()
{
    m_listener.reset();
}

SmtpAccount TestNotification::account(bool login, const QString& password) const
{
    SmtpAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = QString::number(m_listener->port());
    a.userName = QStringLiteral("mailer");
    a.password = password;
    a.authLogin = login;
    return a;
}

void TestNotification::receivedWithHeadersAlternativesAndAttachment()
{
    QTemporaryDir dir;
    const QString statusFile = dir.filePath(QStringLiteral("KELMEST gbakStatus 20240102 030405.txt"));
    QFile status(statusFile);
    QVERIFY(status.open(QIODevice::WriteOnly));
    const QByteArray report = "gbak:readied database for backup\n.\n..starts with dots\ngbak:closing file, committing, and finishing.\n";
    status.write(report);
    status.close();

    NotificationMessage m = sampleMessage(true);
    m.attachmentPath = statusFile;
    QCOMPARE(sendFailure(account(), m), QString());
    QVERIFY(m_listener->waitFor(1));
    const ReceivedMail mail = m_listener->received().first();

    QCOMPARE(mail.mailFrom, QStringLiteral("backup@example.com"));
    QCOMPARE(mail.recipients, (QStringList{"office@example.com", "second@example.com", "boss@example.com", "hidden@example.com"}));
    QCOMPARE(mail.header(QStringLiteral("From")), QStringList{QStringLiteral("Back Office <backup@example.com>")});
    QCOMPARE(mail.header(QStringLiteral("Reply-To")), QStringList{QStringLiteral("backup@example.com")});
    QCOMPARE(mail.header(QStringLiteral("Organization")), QStringList{QStringLiteral("Valdorian Installations")});
    QCOMPARE(mail.header(QStringLiteral("To")), QStringList{QStringLiteral("Site Office <office@example.com>, second@example.com")});
    QCOMPARE(mail.header(QStringLiteral("Cc")), QStringList{QStringLiteral("boss@example.com")});
    QCOMPARE(mail.header(QStringLiteral("Subject")), QStringList{QStringLiteral("KelmEst.fdb Database Backup Notification")});
    QCOMPARE(mail.header(QStringLiteral("X-Mailer")), QStringList{QStringLiteral("Valdorian DbMinder")});
    QVERIFY(mail.header(QStringLiteral("Bcc")).isEmpty());
    QVERIFY2(!mail.raw.contains("hidden@example.com"), "the blind copy is only in the envelope");

    QCOMPARE(mail.contentType, QStringLiteral("multipart/mixed"));
    QCOMPARE(mail.innerTypes, (QStringList{"multipart/mixed", "multipart/alternative", "text/plain", "text/html", "text/plain"}));
    QCOMPARE(mail.parts.size(), 3);
    QCOMPARE(normalised(mail.parts.at(0).payload), notificationText(true));
    QVERIFY(mail.parts.at(0).payload.startsWith("Gbak Reported a successful backup\r\nGBak Report Attached if available\r\n\r\n"));
    QCOMPARE(normalised(mail.parts.at(1).payload), notificationHtml(true));
    QVERIFY(mail.parts.at(1).payload.contains("<FONT COLOR=\"#006600\">Gbak Reported a successful backup</FONT>"));
    QCOMPARE(mail.parts.at(2).disposition, QStringLiteral("attachment"));
    QCOMPARE(mail.parts.at(2).fileName, QStringLiteral("KELMEST gbakStatus 20240102 030405.txt"));
    QCOMPARE(mail.parts.at(2).payload, report);

    QVERIFY(!mail.authenticated);
    QCOMPARE(mail.mechanism, QString());
}

void TestNotification::authenticationOnlyWhenChosen_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("mechanism");
    QTest::newRow("none, although user and password are filled in") << false << QString();
    QTest::newRow("login") << true << QStringLiteral("LOGIN");
}

void TestNotification::authenticationOnlyWhenChosen()
{
    QFETCH(bool, login);
    QFETCH(QString, mechanism);
    QCOMPARE(sendFailure(account(login), sampleMessage(true)), QString());
    QVERIFY(m_listener->waitFor(1));
    const ReceivedMail mail = m_listener->received().first();
    QCOMPARE(mail.authenticated, login);
    QCOMPARE(mail.mechanism, mechanism);
    QCOMPARE(mail.login, login ? QStringLiteral("mailer") : QString());
}

void TestNotification::refusedLoginFails()
{
    QVERIFY(!sendFailure(account(true, QStringLiteral("wrong")), sampleMessage(true)).isEmpty());
    QVERIFY(m_listener->received().isEmpty());
}

// A server that refuses the message says why; the user reads its code and words, not only that its
// reply was unexpected.
void TestNotification::refusalToldInTheServersWords_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("told");
    QTest::newRow("message refused at its end")
        << "DATA" << "554 5.7.1 Message refused: relaying denied"
        << "The mail server answered \"554 5.7.1 Message refused: relaying denied\"";
    QTest::newRow("refusal over several lines")
        << "DATA" << "554-5.7.1 Message refused\n554-5.7.1 by the content filter\n554 5.7.1 See the relay's policy"
        << "The mail server answered \"554 5.7.1 Message refused 5.7.1 by the content filter 5.7.1 See the relay's policy\"";
    QTest::newRow("recipient refused")
        << "RCPT" << "550 5.1.1 Recipient address rejected: user unknown"
        << "The mail server answered \"550 5.1.1 Recipient address rejected: user unknown\"";
}

void TestNotification::refusalToldInTheServersWords()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(QString, told);
    m_listener = std::make_unique<SmtpListener>();
    m_listener->refuse(command, reply);
    QVERIFY(m_listener->start());
    QCOMPARE(sendFailure(account(), sampleMessage(true)), told);
    QVERIFY(m_listener->received().isEmpty());
}

void TestNotification::portThatIsNoNumberFailsWithoutConnecting_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("smtp");
    QTest::newRow("digits and letters") << QStringLiteral("25a");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("too large") << QStringLiteral("70000");
}

void TestNotification::portThatIsNoNumberFailsWithoutConnecting()
{
    QFETCH(QString, port);
    // A server of our own that would notice any connection.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    SmtpAccount a = account();
    a.port = port;
    QVERIFY(!sendFailure(a, sampleMessage(true)).isEmpty());
    QVERIFY(!server.waitForNewConnection(0));
    QVERIFY(m_listener->received().isEmpty());
}

void TestNotification::noServerFails()
{
    QTcpServer placeholder;   // a port that is certainly free once closed
    QVERIFY(placeholder.listen(QHostAddress::LocalHost));
    const quint16 port = placeholder.serverPort();
    placeholder.close();
    SmtpAccount a = account();
    a.port = QString::number(port);
    QVERIFY(!sendFailure(a, sampleMessage(false)).isEmpty());
}

void TestNotification::missingStatusFileSendsWithoutAttachment()
{
    NotificationMessage m = sampleMessage(false);
    m.attachmentPath = QStringLiteral("/nonexistent/status.txt");
    QCOMPARE(sendFailure(account(), m), QString());
    QVERIFY(m_listener->waitFor(1));
    const ReceivedMail mail = m_listener->received().first();
    QCOMPARE(mail.innerTypes, (QStringList{"multipart/mixed", "multipart/alternative", "text/plain", "text/html"}));
    QVERIFY(mail.parts.at(0).payload.startsWith("Gbak Reported a failure on backup\r\n"));
}

void TestNotification::failureReportWording()
{
    QVERIFY(notificationText(false).startsWith(QStringLiteral("Gbak Reported a failure on backup\nGBak Report Attached if available\n\n")));
    QVERIFY(notificationHtml(false).contains(QStringLiteral("<FONT COLOR=\"#ff0000\"><B>Gbak Reported a failure on backup</B></FONT>")));
    QVERIFY(!notificationHtml(false).contains(QStringLiteral("successful")));
    for (bool success : {true, false}) {
        QVERIFY(notificationText(success).contains(QStringLiteral("Email Confidentiality Notice")));
        QVERIFY(notificationHtml(success).contains(QStringLiteral("<FONT FACE=\"Tahoma\" COLOR=\"#808080\">")));
        QVERIFY(notificationHtml(success).endsWith(QStringLiteral("</FONT></BODY></HTML> \n")));
    }
}

void TestNotification::headerFieldsCannotAddHeaders()
{
    NotificationMessage m = sampleMessage(true);
    m.subject = QStringLiteral("Backup\r\nBcc: thief@example.com");
    m.organisation = QStringLiteral("Org\nX-Evil: 1");
    const QByteArray mime = composeMime(m, QDateTime::currentDateTime(), "seed");
    const QByteArray headers = mime.left(mime.indexOf("\r\n\r\n"));
    QVERIFY(!headers.contains("\r\nBcc:"));
    QVERIFY(!headers.contains("\r\nX-Evil:"));
    QVERIFY(headers.contains("Subject: Backup Bcc: thief@example.com\r\n"));
}

// The Date header is what mail programs sort and show by: it must be read as the moment of sending.
void TestNotification::dateHeaderIsAValidDate()
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(sendFailure(account(), sampleMessage(true)), QString());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(m_listener->waitFor(1));
    const ReceivedMail mail = m_listener->received().first();
    QVERIFY2(QRegularExpression(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                               "\\d{4} \\d{2}:\\d{2}:\\d{2} [+-]\\d{4}$")).match(mail.rawDate).hasMatch(),
             qPrintable(mail.rawDate));
    QVERIFY2(mail.dateValid, qPrintable(mail.rawDate));
    QVERIFY2(mail.date >= before && mail.date <= after, qPrintable(mail.rawDate));
    QVERIFY2(mail.defects.isEmpty(), qPrintable(mail.defects.join(u'|')));
}

// A comma or semicolon inside a quoted name or the angle brackets belongs to that recipient.
void TestNotification::recipientsSplitOnlyBetweenAddresses()
{
    NotificationMessage m = sampleMessage(false);
    m.to = QStringLiteral("\"Büro Nord, Technik\" <ops@example.com>; plain@example.com,\"Say \\\"hi\\\"; now\" <hi@example.com>");
    m.cc = QStringLiteral("\"Smith, J.\" <js@example.com>");
    m.bcc.clear();
    QCOMPARE(sendFailure(account(), m), QString());
    QVERIFY(m_listener->waitFor(1));
    const ReceivedMail mail = m_listener->received().first();
    QCOMPARE(mail.recipients, (QStringList{"ops@example.com", "plain@example.com", "hi@example.com", "js@example.com"}));
    using Address = QPair<QString, QString>;
    QCOMPARE(mail.addresses.value(QStringLiteral("To")),
             (QList<Address>{{QStringLiteral("Büro Nord, Technik"), QStringLiteral("ops@example.com")},
                             {QString(), QStringLiteral("plain@example.com")},
                             {QStringLiteral("Say \"hi\"; now"), QStringLiteral("hi@example.com")}}));
    QCOMPARE(mail.addresses.value(QStringLiteral("Cc")), (QList<Address>{{QStringLiteral("Smith, J."), QStringLiteral("js@example.com")}}));
    QVERIFY2(mail.defects.isEmpty(), qPrintable(mail.defects.join(u'|')));
    const QByteArray headers = mail.raw.left(mail.raw.indexOf("\r\n\r\n"));
    QVERIFY2(!headers.contains("Büro"), "a name that is not ASCII goes encoded");
}

// Names longer than one encoded word allows are cut between characters, never inside one.
void TestNotification::longDisplayNamesStayReadable()
{
    const QString name = QStringLiteral("Geschäftsführung Niederlassung Süd – Zentrale Datensicherung und Überwachung 🔒");
    NotificationMessage m = sampleMessage(true);
    m.senderName = name;
    m.to = u'"' + name + QStringLiteral("\" <office@example.com>");
    m.subject = name;
    QCOMPARE(sendFailure(account(), m), QString());
    QVERIFY(m_listener->waitFor(1));
    const ReceivedMail mail = m_listener->received().first();
    QCOMPARE(mail.addresses.value(QStringLiteral("To")), (QList<QPair<QString, QString>>{{name, QStringLiteral("office@example.com")}}));
    QCOMPARE(mail.header(QStringLiteral("Subject")), QStringList{name});
    QCOMPARE(mail.header(QStringLiteral("From")), QStringList{name + QStringLiteral(" <backup@example.com>")});
    for (const QByteArray& line : mail.raw.left(mail.raw.indexOf("\r\n\r\n")).split('\n'))
        QVERIFY2(QByteArray(line).replace('\r', "").size() <= 78, line.constData());
}

// STARTTLS is used whenever the server offers it, also with a certificate nobody signed; a login
// over a connection that stayed unencrypted still goes, and the caller learns that it did.
void TestNotification::startTlsUsedWhenOffered_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("passwordInClear");
    QTest::newRow("offered, login") << true << true << false;
    QTest::newRow("offered, no login") << true << false << false;
    QTest::newRow("not offered, login") << false << true << true;
    QTest::newRow("not offered, no login") << false << false << false;
}

void TestNotification::startTlsUsedWhenOffered()
{
    QFETCH(bool, offered);
    QFETCH(bool, login);
    QFETCH(bool, passwordInClear);
    m_listener = std::make_unique<SmtpListener>();
    QVERIFY(m_listener->start(QStringLiteral("mailer"), QStringLiteral("secret"),
                              offered ? SmtpListener::Encryption::StartTls : SmtpListener::Encryption::None));
    const MailDelivery delivery = sendNotificationMail(account(login), sampleMessage(true));
    QCOMPARE(delivery.failure, QString());
    QCOMPARE(delivery.passwordInClear, passwordInClear);
    QVERIFY(m_listener->waitFor(1));
    QCOMPARE(m_listener->received().size(), 1);   // sent once, although the first handshake was refused
    const ReceivedMail mail = m_listener->received().first();
    QCOMPARE(mail.tls, offered);
    QCOMPARE(mail.login, login ? QStringLiteral("mailer") : QString());
}

QTEST_GUILESS_MAIN(TestNotification)
#include "test_notification.moc"
