// The gbak command lines, the checks made before a run, and how a run hands gbak its arguments and
// credentials (a stand-in gbak records what it received).
#include "dbminder/TovIbGbak.h"
#include "platform/Errors.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

// Registering GbakRequest and GbakOperation as metatypes lets QTest::addColumn and QFETCH carry
// them through data rows; without it the data-driven tests below would not compile.
Q_DECLARE_METATYPE(GbakRequest)
Q_DECLARE_METATYPE(GbakOperation)

namespace {

const QString Db = QStringLiteral("/data/KELMEST.FDB");
const QString Bk = QStringLiteral("/data/KELMEST.FBK");
// The password holds a space so that the runs can check it arrives whole through the environment,
// and the command-line tests can check it never appears in the display line or the argument list.
const QString Password = QStringLiteral("Pa55 word");

// A request that passes validation for both operations without a server: one user, one password,
// one database file and one backup and restore entry that both name Bk. The "complete" row of
// checksInOrder_data relies on this.
GbakRequest base()
{
    GbakRequest r;
    r.UserName = QStringLiteral("KELMDBA");
    r.PassWord = Password;
    r.DataBaseFiles = {TovBddFile(Db)};
    r.BackupFiles = {TovBackupFile{Bk}};
    r.RestoreFiles = {TovRestoreFile{Bk}};
    return r;
}

// Only the options of the operation asked for get the service flag. For example,
// withProtocol(npTcpIp, true, Restore) sets opRestore.Service and leaves opBackup.Service false,
// so each row tests exactly one path.
GbakRequest withProtocol(TNetwork protocol, bool service, GbakOperation op)
{
    GbakRequest r = base();
    r.Server = QStringLiteral("srv");
    r.NetworkProtocol = protocol;
    r.opBackup.Service = service && op == GbakOperation::Backup;
    r.opRestore.Service = service && op == GbakOperation::Restore;
    return r;
}

// Splitting on '|' lets expected arguments that contain spaces, such as "Office Role" or "/b/v
// 1.fbk", be written inline; no expected argument may contain a pipe.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(u'|');
}

} // namespace

class TestGbakCommand : public QObject {
    Q_OBJECT
private slots:
    void commandLines_data();
    void commandLines();
    void checksInOrder_data();
    void checksInOrder();
    void buffersAndPageSizeExcludeEachOther();
    void limitsOfSizes();
    void assigningOptionsKeepsStatusFileRule();
    void runPassesPasswordOnlyThroughEnvironment();
    void existingStatusFileStopsTheRun();
    void failingGbakGivesFalse();
    void serverWritesItsOwnBackup();

private:
    // Returns an empty string when the script cannot be opened for writing; each run test checks
    // for that before it goes on.
    QString writeFakeGbak(const QString& folder, int exitCode);
};

void TestGbakCommand::commandLines_data()
{
    // The columns are the operation, the request, the display line with the password masked as
    // "****" and values quoted, and the argument list, which has neither quotes nor any -pas
    // entry.
    QTest::addColumn<GbakOperation>("operation");
    QTest::addColumn<GbakRequest>("request");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("arguments");
    const auto B = GbakOperation::Backup;
    const auto R = GbakOperation::Restore;

    // With nothing set, the backup still carries -tra. The arguments drop "-pas" together with its
    // value, because the password travels only through the environment.
    QTest::newRow("backup defaults: transportable all the same")
        << B << base() << R"(-b -user "KELMDBA" -pas "****" -tra "/data/KELMEST.FDB" "/data/KELMEST.FBK")"
        << words("-b|-user|KELMDBA|-tra|/data/KELMEST.FDB|/data/KELMEST.FBK");

    // Options are set here in any order, but the expected output keeps a fixed sequence: con, exp,
    // fac, gar, ign, lim, met, nt, old, rol, y, ver. The non-transportable format replaces -tra
    // with -nt.
    GbakRequest every = base();
    every.opBackup.Convert = every.opBackup.Expand = true;
    every.opBackup.Factor = 5;
    every.opBackup.GarbageCollect = every.opBackup.Ignore = every.opBackup.Limbo = every.opBackup.MetadataOnly = true;
    every.opBackup.TransportableFormat = TTypeTransport::ttNonTransportable;
    every.opBackup.OldFormat = true;
    every.opBackup.Role = QStringLiteral("Office Role");
    every.opBackup.StatutMessageFile = QStringLiteral("/tmp/st x.txt");
    every.opBackup.Verbose = true;
    QTest::newRow("backup every option")
        << B << every
        << R"(-b -user "KELMDBA" -pas "****" -con -exp -fac 5 -gar -ign -lim -met -nt -old -rol "Office Role" -y "/tmp/st x.txt" -ver "/data/KELMEST.FDB" "/data/KELMEST.FBK")"
        << words("-b|-user|KELMDBA|-con|-exp|-fac|5|-gar|-ign|-lim|-met|-nt|-old|-rol|Office Role|-y|/tmp/st x.txt|-ver|/data/KELMEST.FDB|/data/KELMEST.FBK");

    // Service x protocol: a named pipe is made locally, so it reads as the local protocol.
    const struct {
        const char* name;
        TNetwork protocol;
        const char* manager;     // with the service
        // The manager string is what follows -ser when the service is used. The database string is
        // the database argument without the service: a server prefix for tcp and spx, a bare path
        // for the named pipe and local protocols.
        const char* database;    // without it
    } protocols[] = {{"tcp", TNetwork::npTcpIp, "srv:service_mgr", "srv:/data/KELMEST.FDB"},
                     {"spx", TNetwork::npSpx, "srv@service_mgr", "srv:/data/KELMEST.FDB"},
                     {"named pipe", TNetwork::npNamePipe, "service_mgr", "/data/KELMEST.FDB"},
                     {"local", TNetwork::npLocal, "service_mgr", "/data/KELMEST.FDB"}};
    // Each protocol adds four rows: backup and restore, each with and without the service, so the
    // table yields sixteen rows.
    for (const auto& p : protocols) {
        const QString manager = QString::fromLatin1(p.manager);
        const QString database = QString::fromLatin1(p.database);
        // With the service, the database path stays plain and only the manager names the server.
        // In a backup, -tra comes before -ser.
        QTest::addRow("backup service %s", p.name) << B << withProtocol(p.protocol, true, B)
            << QStringLiteral(R"(-b -user "KELMDBA" -pas "****" -tra -ser "%1" "/data/KELMEST.FDB" "/data/KELMEST.FBK")").arg(manager)
            << QStringList{"-b", "-user", "KELMDBA", "-tra", "-ser", manager, Db, Bk};
        QTest::addRow("backup %s", p.name) << B << withProtocol(p.protocol, false, B)
            << QStringLiteral(R"(-b -user "KELMDBA" -pas "****" -tra "%1" "/data/KELMEST.FBK")").arg(database)
            << QStringList{"-b", "-user", "KELMDBA", "-tra", database, Bk};
        // A restore carries no -tra and lists the backup file before the database file, the
        // reverse of a backup.
        QTest::addRow("restore service %s", p.name) << R << withProtocol(p.protocol, true, R)
            << QStringLiteral(R"(-c -user "KELMDBA" -pas "****" -ser "%1" "/data/KELMEST.FBK" "/data/KELMEST.FDB")").arg(manager)
            << QStringList{"-c", "-user", "KELMDBA", "-ser", manager, Bk, Db};
        // The expected display line for a restore without the service has two spaces before the
        // first file; the argument list has no empty entry for it.
        QTest::addRow("restore %s", p.name) << R << withProtocol(p.protocol, false, R)
            << QStringLiteral(R"(-c -user "KELMDBA" -pas "****"  "/data/KELMEST.FBK" "%1")").arg(database)
            << QStringList{"-c", "-user", "KELMDBA", Bk, database};
    }

    GbakRequest volumes = base();
    // Sizes are written after each volume: kilobytes, megabytes and gigabytes get k, m and g,
    // while bytes get no suffix. The last volume's size, 9 gigabytes here, is left out, so five
    // volumes give four sizes.
    volumes.BackupFiles = {{QStringLiteral("/b/v 1.fbk"), 100, TBackupType::blKilobytes},
                           {QStringLiteral("/b/v2.fbk"), 2, TBackupType::blMegabytes},
                           {QStringLiteral("/b/v3.fbk"), 3, TBackupType::blGigabytes},
                           {QStringLiteral("/b/v4.fbk"), 700, TBackupType::blBytes},
                           {QStringLiteral("/b/v5.fbk"), 9, TBackupType::blGigabytes}};
    QTest::newRow("backup volumes, the last without a size") << B << volumes
        << R"(-b -user "KELMDBA" -pas "****" -tra "/data/KELMEST.FDB" "/b/v 1.fbk" 100k "/b/v2.fbk" 2m "/b/v3.fbk" 3g "/b/v4.fbk" 700 "/b/v5.fbk")"
        << words("-b|-user|KELMDBA|-tra|/data/KELMEST.FDB|/b/v 1.fbk|100k|/b/v2.fbk|2m|/b/v3.fbk|3g|/b/v4.fbk|700|/b/v5.fbk");

    QTest::newRow("restore create") << R << base()
        << R"(-c -user "KELMDBA" -pas "****"  "/data/KELMEST.FBK" "/data/KELMEST.FDB")"
        << words("-c|-user|KELMDBA|/data/KELMEST.FBK|/data/KELMEST.FDB");
    GbakRequest replace = base();
    // The replace restore type swaps the leading -c for -rep; the rest of the line is unchanged.
    replace.opRestore.RestoreType = TRestoreType::rtReplace;
    QTest::newRow("restore replace uses -rep") << R << replace
        << R"(-rep -user "KELMDBA" -pas "****"  "/data/KELMEST.FBK" "/data/KELMEST.FDB")"
        << words("-rep|-user|KELMDBA|/data/KELMEST.FBK|/data/KELMEST.FDB");

    GbakRequest allRestore = base();
    // 100 is above the minimum of 50 buffers that limitsOfSizes checks, so this call does not
    // throw.
    allRestore.opRestore.setBuffers(100);
    allRestore.opRestore.InactiveIndexes = allRestore.opRestore.KillShadow = true;
    allRestore.opRestore.Mode = TModeDB::moReadOnly;
    allRestore.opRestore.NoValidityConstraints = allRestore.opRestore.OnTableAtTime = true;
    allRestore.opRestore.UseAllSpace = true;
    allRestore.opRestore.StatutMessageFile = QStringLiteral("/tmp/st.txt");
    allRestore.opRestore.Verbose = true;
    QTest::newRow("restore every option") << R << allRestore
        << R"(-c -user "KELMDBA" -pas "****" -buf 100 -ina -kill -mod read_only -no -use_all -y "/tmp/st.txt" -ver  "/data/KELMEST.FBK" "/data/KELMEST.FDB")"
        << words("-c|-user|KELMDBA|-buf|100|-ina|-kill|-mod|read_only|-no|-use_all|-y|/tmp/st.txt|-ver|/data/KELMEST.FBK|/data/KELMEST.FDB");

    GbakRequest buffersThenPage = base();
    // setPageSize after setBuffers clears the buffers, so only -page 8192 is written. The next row
    // shows the reverse order.
    buffersThenPage.opRestore.setBuffers(100);
    buffersThenPage.opRestore.setPageSize(TPageSize::ps8192);
    QTest::newRow("buffers then page size: only the page size") << R << buffersThenPage
        << R"(-c -user "KELMDBA" -pas "****" -page 8192  "/data/KELMEST.FBK" "/data/KELMEST.FDB")"
        << words("-c|-user|KELMDBA|-page|8192|/data/KELMEST.FBK|/data/KELMEST.FDB");
    GbakRequest pageThenBuffers = base();
    pageThenBuffers.opRestore.setPageSize(TPageSize::ps1024);
    pageThenBuffers.opRestore.setBuffers(75);
    QTest::newRow("page size then buffers: only the buffers") << R << pageThenBuffers
        << R"(-c -user "KELMDBA" -pas "****" -buf 75  "/data/KELMEST.FBK" "/data/KELMEST.FDB")"
        << words("-c|-user|KELMDBA|-buf|75|/data/KELMEST.FBK|/data/KELMEST.FDB");
    GbakRequest small = base();
    small.opRestore.setPageSize(TPageSize::ps1024);
    // 1024 is written as it was set, with no rounding or substitution.
    QTest::newRow("page size 1024 written as asked") << R << small
        << R"(-c -user "KELMDBA" -pas "****" -page 1024  "/data/KELMEST.FBK" "/data/KELMEST.FDB")"
        << words("-c|-user|KELMDBA|-page|1024|/data/KELMEST.FBK|/data/KELMEST.FDB");

    // Each database file gets the server prefix. The first file's size of 5000 follows it, and the
    // last file's size of 300 is left out, as with backup volumes.
    GbakRequest files = withProtocol(TNetwork::npTcpIp, false, R);
    files.RestoreFiles = {TovRestoreFile{QStringLiteral("/b/v1.fbk")}, TovRestoreFile{QStringLiteral("/b/v2.fbk")}};
    files.DataBaseFiles = {TovBddFile(QStringLiteral("/d/one.fdb"), 5000), TovBddFile(QStringLiteral("/d/two.fdb"), 300)};
    QTest::newRow("restore volumes into database files") << R << files
        << R"(-c -user "KELMDBA" -pas "****"  "/b/v1.fbk" "/b/v2.fbk" "srv:/d/one.fdb" 5000 "srv:/d/two.fdb")"
        << words("-c|-user|KELMDBA|/b/v1.fbk|/b/v2.fbk|srv:/d/one.fdb|5000|srv:/d/two.fdb");
}

void TestGbakCommand::commandLines()
{
    QFETCH(GbakOperation, operation);
    QFETCH(GbakRequest, request);
    QFETCH(QString, line);
    QFETCH(QStringList, arguments);
    // Validating first proves that every row is a complete request, so differences in output come
    // only from the builder.
    QCOMPARE(validateGbakRequest(request, operation), QString());
    const GbakCommand command = buildGbakCommand(request, operation);
    QCOMPARE(command.displayLine, line);
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.userName, request.UserName);
    // The builder keeps the password for the run, but the two checks below prove that neither the
    // shown line nor the passed arguments contain it.
    QCOMPARE(command.password, Password);
    QVERIFY(!command.displayLine.contains(Password));
    QVERIFY(!command.arguments.join(u' ').contains(Password));
}

void TestGbakCommand::checksInOrder_data()
{
    // Each row removes or changes one thing, and the message expected is the first check that
    // fails. The order is user name, server, database, backup file (backup only), then restore
    // file (restore only).
    QTest::addColumn<GbakOperation>("operation");
    QTest::addColumn<GbakRequest>("request");
    QTest::addColumn<QString>("message");
    const auto B = GbakOperation::Backup;
    const auto R = GbakOperation::Restore;

    GbakRequest nothing;
    nothing.NetworkProtocol = TNetwork::npTcpIp;
    QTest::newRow("user name first") << B << nothing << QStringLiteral("You need to have a user name");
    GbakRequest noServer = nothing;
    noServer.UserName = QStringLiteral("KELMDBA");
    QTest::newRow("then the server") << B << noServer << QStringLiteral("You need to have the name of the server");
    // A named pipe skips the server check, so the next failure is the missing database, even
    // though no server is set.
    GbakRequest pipe = noServer;
    pipe.NetworkProtocol = TNetwork::npNamePipe;
    QTest::newRow("a named pipe needs no server") << B << pipe
        << QStringLiteral("You need to have set the name and location of the database file");
    GbakRequest noDatabase = noServer;
    noDatabase.Server = QStringLiteral("srv");
    QTest::newRow("then the database") << R << noDatabase
        << QStringLiteral("You need to have set the name and location of the database file");
    GbakRequest blankDatabase = base();
    // A database name made only of spaces counts as missing.
    blankDatabase.DataBaseFiles = {TovBddFile(QStringLiteral("  "))};
    QTest::newRow("a database entry without a name") << B << blankDatabase
        << QStringLiteral("You need to have set the name and location of the database file");
    GbakRequest noBackup = base();
    noBackup.BackupFiles.clear();
    QTest::newRow("then the backup file") << B << noBackup
        << QStringLiteral("You need to have set the backup file name and location");
    // A restore never looks at the backup list, so the same request passes.
    QTest::newRow("a restore needs no backup entry") << R << noBackup << QString();
    GbakRequest noRestore = base();
    // An entry with an empty name fails, just as an empty list would.
    noRestore.RestoreFiles = {TovRestoreFile{}};
    QTest::newRow("then the restore file") << R << noRestore << QStringLiteral("You need to have set the restore file and location");
    QTest::newRow("complete") << B << base() << QString();
}

void TestGbakCommand::checksInOrder()
{
    QFETCH(GbakOperation, operation);
    QFETCH(GbakRequest, request);
    QFETCH(QString, message);
    QCOMPARE(validateGbakRequest(request, operation), message);
    if (message.isEmpty())
        return;
    // For failing rows, the request is also run. The throw must come before any launch, so the
    // nonexistent gbak directory is never reached and the exit code stays NoExitCode.
    TovIbGbak gbak;
    gbak.request = request;
    gbak.gBakDirectory = QStringLiteral("/nonexistent");
    try {
        operation == GbakOperation::Backup ? gbak.Backup() : gbak.Restore();
        QFAIL("an incomplete request ran");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(gbak.lastExitCode(), int(TOvExecApp::NoExitCode));
}

// Setting one of buffers and page size clears the other. Setting either to its empty value, zero
// buffers or psNone, leaves the other as it was.
void TestGbakCommand::buffersAndPageSizeExcludeEachOther()
{
    TOptionRestore o;
    o.setPageSize(TPageSize::ps2048);
    o.setBuffers(0);
    QCOMPARE(o.pageSize(), TPageSize::ps2048);   // a zero buffer count leaves the page size
    o.setBuffers(50);
    QCOMPARE(o.pageSize(), TPageSize::psNone);
    o.setPageSize(TPageSize::psNone);
    QCOMPARE(o.buffers(), quint16(50));          // no page size leaves the buffers
    o.setPageSize(TPageSize::ps4096);
    QCOMPARE(o.buffers(), quint16(0));
}

void TestGbakCommand::limitsOfSizes()
{
    TOptionRestore o;
    // Anything from 1 to 49 is refused; only zero, meaning the option is off, may be below 50.
    QVERIFY_THROWS_EXCEPTION(AppError, o.setBuffers(49));
    try {
        o.setBuffers(1);
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("The value of the buffers must be at least 50 (zero if you do not want to use this option)"));
    }
    TovBddFile f(QStringLiteral("x.fdb"));
    // 200 pages is the lowest size accepted. The refused 199 below leaves the stored size
    // unchanged.
    f.setFileSize(200);
    QCOMPARE(f.fileSize(), quint16(200));
    try {
        f.setFileSize(199);
        QFAIL("199 pages accepted");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("Error, the minimum value is in correct"));
    }
    QCOMPARE(f.fileSize(), quint16(200));
}

void TestGbakCommand::assigningOptionsKeepsStatusFileRule()
{
    // Both setters copy the given options but keep OverWriteStatFile from the request already
    // held. Backup stays true although b says false, and restore stays false although r says true.
    TovIbGbak gbak;
    gbak.request.opBackup.OverWriteStatFile = true;
    gbak.request.opRestore.OverWriteStatFile = false;
    TOptionBackup b;
    b.GarbageCollect = true;
    b.OverWriteStatFile = false;
    gbak.setOpBackup(b);
    QVERIFY(gbak.request.opBackup.GarbageCollect);
    QVERIFY(gbak.request.opBackup.OverWriteStatFile);
    TOptionRestore r;
    r.KillShadow = true;
    r.OverWriteStatFile = true;
    gbak.setOpRestore(r);
    QVERIFY(gbak.request.opRestore.KillShadow);
    QVERIFY(!gbak.request.opRestore.OverWriteStatFile);
}

// A stand-in for gbak that records its arguments (one a line) and the credentials it inherited.
QString TestGbakCommand::writeFakeGbak(const QString& folder, int exitCode)
{
    const QString path = folder + QStringLiteral("/gbak");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The script writes one argument per line into received.txt beside itself, then the inherited
    // ISC_USER and ISC_PASSWORD, and exits with the given code. Only %1 is replaced by arg(), so
    // printf's %s reaches the script unchanged.
    script.write(QStringLiteral("#!/bin/sh\nout=\"$(dirname \"$0\")/received.txt\"\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n"
                                "printf 'USER=%s\\nPASSWORD=%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" >> \"$out\"\n"
                                "exit %1\n").arg(exitCode).toUtf8());
    script.close();
    // The owner-execute bit is what lets the launcher start the script directly.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestGbakCommand::runPassesPasswordOnlyThroughEnvironment()
{
    QTemporaryDir dir;
    QVERIFY(!writeFakeGbak(dir.path(), 0).isEmpty());
    // A password is already present in the environment, so the PASSWORD line can prove that the
    // request's own password replaced it.
    qputenv("ISC_PASSWORD", "inherited");
    TovIbGbak gbak;
    gbak.request = base();
    const QString backup = dir.filePath(QStringLiteral("KELMEST.FBK"));
    gbak.request.BackupFiles = {TovBackupFile{backup}};
    gbak.gBakDirectory = dir.path();
    gbak.CommandLineOnClipBoard = true;
    QVERIFY(gbak.Backup());
    QCOMPARE(gbak.lastExitCode(), 0);

    QFile received(dir.filePath(QStringLiteral("received.txt")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(received.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // gbak writes beside the backup under a name of its own; the line shown names the backup.
    QVERIFY2(lines.size() == 8 && QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(backup) + QStringLiteral("\\.\\w{6}\\.partial$"))
                                      .match(lines.at(5)).hasMatch(), qPrintable(lines.join(u'|')));
    lines[5] = backup;
    QCOMPARE(lines, QStringLiteral("-b|-user|KELMDBA|-tra|/data/KELMEST.FDB|%1|USER=KELMDBA|PASSWORD=Pa55 word").arg(backup).split(u'|'));
    // The script writes no backup, yet the file is expected under its final name after a
    // successful run.
    QVERIFY(QFile::exists(backup));
    const QString masked = QStringLiteral(R"(gbak -b -user "KELMDBA" -pas "****" -tra "/data/KELMEST.FDB" "%1")").arg(backup);
    // lastCommandLine prefixes the masked line with the program name. CommandLineOnClipBoard puts
    // the same text on the clipboard.
    QCOMPARE(gbak.lastCommandLine(), masked);
    QCOMPARE(QGuiApplication::clipboard()->text(), masked);

    // An empty password is an empty password, not whatever the environment happened to hold.
    gbak.request.PassWord.clear();
    // Replace is set so the restore line can be recognised on the clipboard by its leading -rep.
    gbak.request.opRestore.RestoreType = TRestoreType::rtReplace;
    QVERIFY(gbak.Restore());
    // Closing and reopening rereads received.txt from the start, after the restore run has
    // rewritten it.
    received.close();
    QVERIFY(received.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(received.readAll()).endsWith(QStringLiteral("PASSWORD=\n")));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral(R"(gBak -rep -user "KELMDBA" -pas "****" )")));
    // Removing the variable keeps this run's value out of later tests.
    qunsetenv("ISC_PASSWORD");
}

void TestGbakCommand::existingStatusFileStopsTheRun()
{
    QTemporaryDir dir;
    QVERIFY(!writeFakeGbak(dir.path(), 0).isEmpty());
    const QString status = dir.filePath(QStringLiteral("status.txt"));
    QFile old(status);
    // A status file left from an earlier report makes the next backup refuse to run unless
    // overwriting is allowed.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();

    TovIbGbak gbak;
    gbak.request = base();
    gbak.request.BackupFiles = {TovBackupFile{dir.filePath(QStringLiteral("KELMEST.FBK"))}};
    gbak.request.opBackup.StatutMessageFile = status;
    gbak.gBakDirectory = dir.path();
    try {
        gbak.Backup();
        QFAIL("ran over an existing status file");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("Error, the file already exists on the disk"));
    }
    // The refusal comes before launch: the script never ran and the old status file is still
    // there.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("received.txt"))));
    QVERIFY(QFile::exists(status));

    gbak.request.opBackup.OverWriteStatFile = true;
    QVERIFY(gbak.Backup());
    // With overwriting allowed, the old status file is deleted before launch; the script writes
    // none, so it stays absent.
    QVERIFY(!QFile::exists(status));   // removed so that gbak can write a fresh one
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("received.txt"))));
}

void TestGbakCommand::failingGbakGivesFalse()
{
    QTemporaryDir dir;
    QVERIFY(!writeFakeGbak(dir.path(), 3).isEmpty());
    TovIbGbak gbak;
    gbak.request = base();
    gbak.request.BackupFiles = {TovBackupFile{dir.filePath(QStringLiteral("KELMEST.FBK"))}};
    gbak.gBakDirectory = dir.path();
    // A nonzero exit code gives false, one error line naming the code, and the exit code itself
    // through lastExitCode.
    QVERIFY(!gbak.Backup());
    QCOMPARE(gbak.lastExitCode(), 3);
    QCOMPARE(gbak.lastErrors(), QStringList{QStringLiteral("gbak ended with exit code 3")});
    // The pattern also matches the .partial name, so neither the backup nor its temporary file may
    // remain.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("KELMEST.FBK*")}), QStringList());   // nothing half-written stays

    // A directory without the script makes the launch itself fail: FailedToStart, NoExitCode, and
    // one error line beginning with the fixed prefix.
    gbak.gBakDirectory = dir.filePath(QStringLiteral("missing"));
    QVERIFY(!gbak.Backup());
    QCOMPARE(gbak.launcher()->error(), int(TOvExecApp::FailedToStart));
    QCOMPARE(gbak.lastExitCode(), int(TOvExecApp::NoExitCode));
    QVERIFY2(gbak.lastErrors().size() == 1 && gbak.lastErrors().first().startsWith(QStringLiteral("gbak could not be started: ")),
             qPrintable(gbak.lastErrors().join(u'|')));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("KELMEST.FBK*")}), QStringList());
}

// Through a server's service manager the backup path is the server's: gbak gets it as it is, and
// nothing is made or looked for under that name here.
void TestGbakCommand::serverWritesItsOwnBackup()
{
    QTemporaryDir dir;
    QVERIFY(!writeFakeGbak(dir.path(), 0).isEmpty());
    TovIbGbak gbak;
    gbak.request = withProtocol(TNetwork::npTcpIp, true, GbakOperation::Backup);
    gbak.gBakDirectory = dir.path();
    // The service path gets the backup path exactly as given, with no .partial name. The last
    // check proves nothing was created at that local path.
    QVERIFY(gbak.Backup());
    QFile received(dir.filePath(QStringLiteral("received.txt")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(received.readAll()).split(u'\n').contains(Bk));
    QVERIFY(!QFile::exists(Bk));
}

// QTEST_MAIN rather than a guiless main, so that a gui application exists for the clipboard reads
// in runPassesPasswordOnlyThroughEnvironment.
QTEST_MAIN(TestGbakCommand)
#include "test_gbak_command.moc"
