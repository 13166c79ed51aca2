/*
 * Helpers that drive outside programs for the tests: isql-fb and gfix to create, fill, count and
 * hold open Firebird test databases; /proc to find child processes, their bytes written and
 * whether they have ended; useradd and runuser to act as a second system user; a frozen Xvfb
 * display; and a Python SMTP listener whose received mail is read back from JSON files. The
 * process helpers wait with timeouts and kill what does not end in time. /proc is read directly,
 * so these helpers assume Linux. SmtpListener::refuse must be called before start, because
 * refusals are handed to the listener script as launch arguments.
 */
#include "DbMinderTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

#include <QCoreApplication>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace DbMinderTest {

namespace {
// Doubles single quotes so a path can sit inside an isql string literal, for example O'Neil
// becomes O''Neil.
QString sqlText(const QString& text)
{
    return QString(text).replace(u'\'', QStringLiteral("''"));
}

// What a started process writes until the text holds `marker`, the process ends, or a minute has passed.
QByteArray readUntil(QProcess& process, const QByteArray& marker)
{
    // Polls in steps of up to a second and keeps everything read, so the result may also hold text
    // that came after the marker; callers check for the marker themselves to tell success from a
    // timeout or exit.
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    while (!output.contains(marker) && process.state() == QProcess::Running && !deadline.hasExpired()) {
        process.waitForReadyRead(1000);
        output += process.readAll();
    }
    return output;
}
}

QString runIsql(const QString& script, int* exitCode)
{
    QProcess isql;
    // Error messages are merged into the returned text so that callers can put them into
    // exceptions.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!isql.waitForStarted())
        throw std::runtime_error("isql-fb could not be started");
    isql.write(script.toUtf8());
    // Closing the input is what lets isql reach the end of the script and exit.
    isql.closeWriteChannel();
    isql.waitForFinished(120000);
    if (exitCode)
        *exitCode = isql.exitStatus() == QProcess::NormalExit ? isql.exitCode() : -1;
    return QString::fromUtf8(isql.readAll());
}

void createDatabase(const QString& path, int rows)
{
    // One INSERT per row keeps the script simple; for many rows createLargeDatabase is the faster
    // path.
    QString script = QStringLiteral("create database '%1' user 'KELMDBA';\ncreate table T (A integer);\ncommit;\n").arg(sqlText(path));
    for (int i = 1; i <= rows; ++i)
        script += QStringLiteral("insert into T values (%1);\n").arg(i);
    script += QStringLiteral("commit;\n");
    int code = 0;
    const QString output = runIsql(script, &code);
    // The exit code alone is not relied upon; the database file must also exist afterwards.
    if (code != 0 || !QFile::exists(path))
        throw std::runtime_error(("could not create the test database: " + output).toStdString());
}

void createLargeDatabase(const QString& path, int rows)
{
    // Without forced writes the rows go in within seconds; the file itself is an ordinary database.
    runIsql(QStringLiteral("create database '%1' user 'KELMDBA';\ncommit;\n").arg(sqlText(path)));
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("KELMDBA"), QStringLiteral("-write"), QStringLiteral("async"), path});
    if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0)
        throw std::runtime_error("could not switch off forced writes");
    int code = 0;
    // The execute block holds semicolons of its own, so the terminator is switched to "^" for it
    // and back afterwards.
    const QString output = runIsql(QStringLiteral(
        "connect '%1' user 'KELMDBA';\ncreate table T (A integer, B varchar(200));\ncommit;\nset term ^;\n"
        "execute block as declare i int = 1; begin while (i <= %2) do begin insert into T values (:i, lpad('', 100, 'x')); i = i + 1; end end^\n"
        "set term ;^\ncommit;\n").arg(sqlText(path)).arg(rows), &code);
    // The row count is read back through a separate isql run, so a partly filled table counts as
    // failure.
    if (code != 0 || countRows(path) != rows)
        throw std::runtime_error(("could not fill the test database: " + output).toStdString());
}

namespace {
// The fields of /proc/<pid>/stat after the program's name: state, parent, ...
QStringList statFields(qint64 pid, QString* program = nullptr)
{
    // A missing or unreadable entry, for example a process that has already gone, yields an empty
    // list.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLocal8Bit(stat.readAll());
    // The program name is taken between the first "(" and the last ")", because a name can contain
    // spaces and parentheses itself; fields are split only after it, so fields[0] is the state and
    // fields[1] the parent id.
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    if (program)
        *program = text.mid(open + 1, close - open - 1);
    return text.mid(close + 2).split(u' ');
}
}

qint64 childProcess(qint64 parent, const QString& program)
{
    // Non-numeric entries in /proc are skipped; the first live child with the given parent and
    // name wins, and 0 means none was found.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QString name;
        const QStringList fields = isPid ? statFields(pid, &name) : QStringList();
        // Zombie children (state Z) have already exited and are not reported.
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent && name == program && fields.at(0) != QLatin1String("Z"))
            return pid;
    }
    return 0;
}

qint64 bytesWritten(qint64 pid)
{
    // Reads the wchar counter, the bytes the process has passed to write calls; -1 when the file
    // cannot be read or the line is missing.
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

bool damageADataPage(const QString& path)
{
    constexpr qint64 PageSize = 8192;   // the engine's default, which the test databases have
    constexpr char DataPage = 5;
    constexpr char FirstUserTable[] = {char(128), 0};   // the relation number on a data page, at byte 20
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Only the second half of the file is scanned: with 100 pages, pages 50 to 99; the first page
    // found with the data-page type byte and the table bytes at offset 20 has its first 16 bytes
    // zeroed, and false means no such page or a short write.
    for (qint64 page = file.size() / PageSize / 2; page < file.size() / PageSize; ++page) {
        file.seek(page * PageSize);
        const QByteArray header = file.read(24);
        if (header.at(0) == DataPage && header.mid(20, 2) == QByteArray(FirstUserTable, 2)) {
            file.seek(page * PageSize);
            return file.write(QByteArray(16, '\0')) == 16;
        }
    }
    return false;
}

bool processEnded(qint64 pid)
{
    const QStringList fields = statFields(pid);
    // A process counts as ended once its /proc entry is gone or it is a zombie.
    return fields.isEmpty() || fields.at(0) == QLatin1String("Z");
}

int countRows(const QString& path)
{
    // With "set list on" isql prints each column as a name followed by its value, so the count
    // appears on a line reading N and a number.
    const QString output = runIsql(
        QStringLiteral("connect '%1' user 'KELMDBA';\nset list on;\nselect count(*) as N from T;\n").arg(sqlText(path)));
    for (const QString& line : output.split(u'\n')) {
        // simplified() collapses the padding isql puts between name and value; -1 means no such
        // line, for example when the connection failed.
        const QStringList words = line.simplified().split(u' ');
        if (words.size() == 2 && words.first() == QLatin1String("N"))
            return words.last().toInt();
    }
    return -1;
}

DatabaseHolder::~DatabaseHolder()
{
    // Destruction ends the held session, so the attachment lasts no longer than the holder.
    stop();
}

QString writeEngineConfiguration(const QString& folder, const QString& serverMode)
{
    // Truncation leaves the file with just the ServerMode line; the returned folder is meant to be
    // passed to DatabaseHolder::start.
    QDir().mkpath(folder);
    QFile conf(QDir(folder).filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("could not write a Firebird configuration");
    conf.write(QStringLiteral("ServerMode = %1\n").arg(serverMode).toUtf8());
    return folder;
}

bool DatabaseHolder::start(const QString& path, const QString& engineFolder)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // FIREBIRD points the client at the folder holding the written firebird.conf; an empty folder
    // keeps the inherited environment.
    if (!engineFolder.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), engineFolder);
        m_process.setProcessEnvironment(env);
    }
    m_process.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!m_process.waitForStarted())
        return false;
    // The input channel stays open, so isql keeps the database attached until stop.
    m_process.write(QStringLiteral("connect '%1' user 'KELMDBA';\nset list on;\nselect count(*) as HELD from T;\n")
                        .arg(sqlText(path)).toUtf8());
    // Attached once the first answer has come back.
    return readUntil(m_process, "HELD").contains("HELD");
}

void DatabaseHolder::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing the input lets isql end its session on its own; a kill after 30 seconds is the
    // fallback.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

namespace {
int runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    // The tool's output goes straight to the test log; -1 covers a timeout or a crash.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

SecondUser::SecondUser(bool inFirebirdGroup)
{
    // Without root nothing is created and m_name stays unset.
    if (::geteuid() != 0)
        return;
    static int made = 0;
    // The process id and a running counter give each instance within one test run its own account
    // name.
    const QString name = QStringLiteral("dbm%1x%2").arg(QCoreApplication::applicationPid()).arg(++made);
    QStringList arguments{QStringLiteral("--no-create-home"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin")};
    if (inFirebirdGroup)
        arguments << QStringLiteral("--groups") << QStringLiteral("firebird");
    // m_name is set only when useradd succeeds, so the destructor deletes only accounts this
    // object made.
    if (runTool(QStringLiteral("useradd"), arguments << name) == 0)
        m_name = name;
}

SecondUser::~SecondUser()
{
    if (valid())
        runTool(QStringLiteral("userdel"), {m_name});
}

bool SecondUser::give(const QString& path) const
{
    return runTool(QStringLiteral("chown"), {QStringLiteral("-R"), m_name, path}) == 0;
}

int SecondUser::run(const QString& program, const QStringList& arguments, const QString& home, QString* errors,
                    const QStringList& environment) const
{
    QProcess p;
    // env unsets DISPLAY and QT_QPA_PLATFORM and points HOME and the XDG folders into the given
    // home, so the program sees none of the caller's session; the extra environment entries come
    // before the program name so that env applies them.
    p.start(QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), m_name, QStringLiteral("--"), QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("DISPLAY"),
                        QStringLiteral("-u"), QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("HOME=") + home,
                        QStringLiteral("XDG_RUNTIME_DIR=") + home + QStringLiteral("/runtime"), QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/config"),
                        QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/data")}
                + environment + QStringList{program} + arguments);
    // The program gets an immediate end of input instead of waiting on stdin.
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    // Only the standard error text is handed back; -1 covers a timeout, a kill or a crash.
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

StoppedDisplay::~StoppedDisplay()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGCONT);
    m_process.terminate();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool StoppedDisplay::start()
{
    // Xvfb picks a free display number and writes it to its standard output once it listens.
    m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("640x480x24")});
    if (!m_process.waitForStarted())
        return false;
    // The display number arrives as one line; without a newline Xvfb ended or a minute passed.
    const QByteArray number = readUntil(m_process, "\n");
    if (!number.contains('\n'))
        return false;
    m_name = u':' + QString::fromLatin1(number.trimmed());
    // SIGSTOP freezes the server after it has started listening, giving a display that exists but
    // never answers.
    return ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
}

QStringList ReceivedMail::header(const QString& name) const
{
    // Names match case-insensitively and every matching value is kept in order; an empty list
    // means the header is absent.
    QStringList values;
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values << h.second;
    return values;
}

QString listenerScript()
{
    // The listener script is located through BRENVO_SOURCE_DIR.
    return qEnvironmentVariable("BRENVO_SOURCE_DIR") + QStringLiteral("/tests/dbminder/smtp_listener.py");
}

SmtpListener::SmtpListener() = default;

SmtpListener::~SmtpListener()
{
    stop();
}

bool SmtpListener::start(const QString& user, const QString& password, Encryption encryption)
{
    // The listener takes the refusals first, then the folder, user and password, and the
    // certificate and key only for StartTLS.
    QStringList arguments = QStringList{listenerScript()} + m_refusals + QStringList{m_folder.path(), user, password};
    if (encryption == Encryption::StartTls) {
        const QString certificate = m_folder.filePath(QStringLiteral("cert.pem"));
        const QString key = m_folder.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::ForwardedChannels);
        // A throwaway self-signed certificate and unencrypted key are written into the listener's
        // folder.
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                                                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=relay.in-house")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return false;
        arguments << certificate << key;
    }
    // Standard output is kept for reading the port line; errors go to the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted())
        return false;
    const QByteArray line = readUntil(m_process, "\n");
    // The script announces its port on the first line as "PORT n"; anything else, or a port of 0
    // or less, is failure.
    if (!line.startsWith("PORT "))
        return false;
    m_port = line.mid(5).trimmed().toInt();
    return m_port > 0;
}

void SmtpListener::refuse(const QString& command, const QString& reply)
{
    // Each refusal adds three arguments, read only when start launches the script.
    m_refusals << QStringLiteral("--refuse") << command << reply;
}

void SmtpListener::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing the listener's input tells it to exit; it is killed only if it is still running
    // after ten seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();   // our own process, by its id
        m_process.waitForFinished();
    }
}

QList<ReceivedMail> SmtpListener::received() const
{
    QList<ReceivedMail> mails;
    // Messages are read as msg-1, msg-2 and so on, stopping at the first missing JSON file, so a
    // gap hides every later message.
    for (int n = 1;; ++n) {
        QFile json(m_folder.filePath(QStringLiteral("msg-%1.json").arg(n)));
        if (!json.open(QIODevice::ReadOnly))
            break;
        const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
        ReceivedMail m;
        QFile raw(m_folder.filePath(QStringLiteral("msg-%1.eml").arg(n)));
        // The raw .eml copy is optional; without it raw stays empty.
        if (raw.open(QIODevice::ReadOnly))
            m.raw = raw.readAll();
        m.mailFrom = o.value(QLatin1String("mail_from")).toString();
        for (const auto& r : o.value(QLatin1String("rcpt_tos")).toArray())
            m.recipients << r.toString();
        m.authenticated = o.value(QLatin1String("authenticated")).toBool();
        m.tls = o.value(QLatin1String("tls")).toBool();
        m.rawDate = o.value(QLatin1String("raw_date")).toString();
        m.dateValid = o.value(QLatin1String("date_epoch")).isDouble();
        // date_epoch is in seconds, possibly fractional, so 1.5 becomes 1500 milliseconds; without
        // it dateValid is false and date is left unset.
        if (m.dateValid)
            m.date = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QLatin1String("date_epoch")).toDouble() * 1000));
        const QJsonObject addresses = o.value(QLatin1String("addresses")).toObject();
        for (auto it = addresses.begin(); it != addresses.end(); ++it)
            for (const auto& a : it.value().toArray())
                m.addresses[it.key()] << qMakePair(a.toArray().at(0).toString(), a.toArray().at(1).toString());
        for (const auto& d : o.value(QLatin1String("defects")).toArray())
            m.defects << d.toString();
        m.mechanism = o.value(QLatin1String("mechanism")).toString();
        m.login = o.value(QLatin1String("login")).toString();
        for (const auto& h : o.value(QLatin1String("headers")).toArray())
            m.headers << qMakePair(h.toArray().at(0).toString(), h.toArray().at(1).toString());
        m.contentType = o.value(QLatin1String("content_type")).toString();
        for (const auto& t : o.value(QLatin1String("inner_types")).toArray())
            m.innerTypes << t.toString();
        for (const auto& p : o.value(QLatin1String("parts")).toArray()) {
            const QJsonObject po = p.toObject();
            m.parts << ReceivedPart{po.value(QLatin1String("content_type")).toString(),
                                    po.value(QLatin1String("disposition")).toString(),
                                    po.value(QLatin1String("filename")).toString(),
                                    QByteArray::fromBase64(po.value(QLatin1String("payload")).toString().toLatin1())};
        }
        mails << m;
    }
    return mails;
}

bool SmtpListener::waitFor(int count)
{
    const QDeadlineTimer deadline(60000);
    // Re-reads the folder every 50 ms while letting events run, for at most a minute; the result
    // says whether the count was reached.
    while (received().size() < count && !deadline.hasExpired())
        QTest::qWait(50);
    return received().size() >= count;
}

}
