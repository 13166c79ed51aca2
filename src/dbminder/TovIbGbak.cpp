#include "dbminder/TovIbGbak.h"

#include "platform/Errors.h"
#include "platform/FirebirdEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void TovBddFile::setFileSize(quint16 size)
{
    if (size != 0 && size < 200)
        throw AppError(QStringLiteral("Error, the minimum value is in correct"));
    m_fileSize = size;
}

void TOptionRestore::setBuffers(quint16 buffers)
{
    if (buffers != 0 && buffers < 50)
        throw AppError(QStringLiteral("The value of the buffers must be at least 50 (zero if you do not want to use this option)"));
    m_buffers = buffers;
    if (buffers != 0)
        m_pageSize = TPageSize::psNone;
}

void TOptionRestore::setPageSize(TPageSize pageSize)
{
    m_pageSize = pageSize;
    if (pageSize != TPageSize::psNone)
        m_buffers = 0;
}

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// There are no named pipes here: a named-pipe connection is made locally, as Brenvo makes it.
bool isLocal(TNetwork protocol)
{
    return protocol == TNetwork::npLocal || protocol == TNetwork::npNamePipe;
}

// Builds the argument list and the line shown to the user side by side, so that the two never differ
// except where the line masks the password (which travels in the environment, not as an argument).
class CommandText {
public:
    // "-sw "
    void add(const QString& option)
    {
        m_line += option + u' ';
        m_arguments << option;
    }
    // "-sw value "
    void add(const QString& option, const QString& value)
    {
        m_line += option + u' ' + value + u' ';
        m_arguments << option << value;
    }
    // "-sw "value" "
    void addQuoted(const QString& option, const QString& value)
    {
        m_line += option + u' ' + quoted(value) + u' ';
        m_arguments << option << value;
    }
    void credentials(const QString& userName)
    {
        addQuoted(QStringLiteral("-user"), userName);
        m_line += QStringLiteral("-pas \"****\" ");
    }
    // A file name, with a blank in front unless it opens the file part of the line.
    void file(const QString& name, bool leadingBlank)
    {
        m_line += (leadingBlank ? QStringLiteral(" ") : QString()) + quoted(name);
        m_arguments << name;
    }
    void fileWithSize(const QString& name, const QString& size)
    {
        file(name, true);
        m_line += u' ' + size;
        m_arguments << size;
    }
    // The service manager, written without a trailing blank.
    void service(const QString& manager)
    {
        m_line += QStringLiteral("-ser ") + quoted(manager);
        m_arguments << QStringLiteral("-ser") << manager;
    }

    QString line() const { return m_line; }
    QStringList arguments() const { return m_arguments; }

private:
    QString m_line;
    QStringList m_arguments;
};

QString serviceManager(const GbakRequest& r)
{
    switch (r.NetworkProtocol) {
    case TNetwork::npTcpIp: return r.Server + QStringLiteral(":service_mgr");
    case TNetwork::npSpx: return r.Server + QStringLiteral("@service_mgr");
    case TNetwork::npNamePipe:
    case TNetwork::npLocal: break;
    }
    return QStringLiteral("service_mgr");
}

// A database file as the client addresses it: on the named server unless the connection is local or
// goes through the service manager (which already names the server).
QString databaseName(const GbakRequest& r, const QString& name, bool service)
{
    return service || isLocal(r.NetworkProtocol) ? name : r.Server + u':' + name;
}

void addStatusFile(CommandText& c, const QString& statusFile, bool verbose)
{
    if (!statusFile.isEmpty())
        c.addQuoted(QStringLiteral("-y"), statusFile);
    if (verbose)
        c.add(QStringLiteral("-ver"));
}

QString sizeUnit(TBackupType type)
{
    switch (type) {
    case TBackupType::blBytes: return {};
    case TBackupType::blKilobytes: return QStringLiteral("k");
    case TBackupType::blMegabytes: return QStringLiteral("m");
    case TBackupType::blGigabytes: return QStringLiteral("g");
    }
    return {};
}

void buildBackup(const GbakRequest& r, CommandText& c)
{
    const TOptionBackup& o = r.opBackup;
    c.add(QStringLiteral("-b"));
    c.credentials(r.UserName);
    if (o.Convert) c.add(QStringLiteral("-con"));
    if (o.Expand) c.add(QStringLiteral("-exp"));
    if (o.Factor != 0) c.add(QStringLiteral("-fac"), QString::number(o.Factor));
    if (o.GarbageCollect) c.add(QStringLiteral("-gar"));
    if (o.Ignore) c.add(QStringLiteral("-ign"));
    if (o.Limbo) c.add(QStringLiteral("-lim"));
    if (o.MetadataOnly) c.add(QStringLiteral("-met"));
    c.add(o.TransportableFormat == TTypeTransport::ttNonTransportable ? QStringLiteral("-nt") : QStringLiteral("-tra"));
    if (o.OldFormat) c.add(QStringLiteral("-old"));
    if (!o.Role.isEmpty()) c.addQuoted(QStringLiteral("-rol"), o.Role);
    addStatusFile(c, o.StatutMessageFile, o.Verbose);

    const QString db = r.DataBaseFiles.first().FileName;
    if (o.Service) {
        c.service(serviceManager(r));
        c.file(db, true);
    } else {
        c.file(databaseName(r, db, false), false);
    }
    for (int i = 0; i < r.BackupFiles.size(); ++i) {
        const TovBackupFile& f = r.BackupFiles.at(i);
        if (i == r.BackupFiles.size() - 1)
            c.file(f.FileName, true);
        else
            c.fileWithSize(f.FileName, QString::number(f.FileSize) + sizeUnit(f.SizeType));
    }
}

QString pageSizeText(TPageSize size)
{
    switch (size) {
    case TPageSize::psNone: return {};
    case TPageSize::ps1024: return QStringLiteral("1024");
    case TPageSize::ps2048: return QStringLiteral("2048");
    case TPageSize::ps4096: return QStringLiteral("4096");
    case TPageSize::ps8192: return QStringLiteral("8192");
    }
    return {};
}

void buildRestore(const GbakRequest& r, CommandText& c)
{
    const TOptionRestore& o = r.opRestore;
    // gbak's "-r" now means "recreate" and refuses an existing file; replacing takes "-rep".
    c.add(o.RestoreType == TRestoreType::rtReplace ? QStringLiteral("-rep") : QStringLiteral("-c"));
    c.credentials(r.UserName);
    if (o.buffers() != 0) c.add(QStringLiteral("-buf"), QString::number(o.buffers()));
    if (o.InactiveIndexes) c.add(QStringLiteral("-ina"));
    if (o.KillShadow) c.add(QStringLiteral("-kill"));
    if (o.Mode == TModeDB::moReadOnly) c.add(QStringLiteral("-mod"), QStringLiteral("read_only"));
    if (o.NoValidityConstraints) c.add(QStringLiteral("-no"));
    if (o.pageSize() != TPageSize::psNone) c.add(QStringLiteral("-page"), pageSizeText(o.pageSize()));
    if (o.UseAllSpace) c.add(QStringLiteral("-use_all"));
    addStatusFile(c, o.StatutMessageFile, o.Verbose);

    if (o.Service)
        c.service(serviceManager(r));
    for (const TovRestoreFile& f : r.RestoreFiles)
        c.file(f.FileName, true);
    for (int i = 0; i < r.DataBaseFiles.size(); ++i) {
        const TovBddFile& f = r.DataBaseFiles.at(i);
        const QString name = databaseName(r, f.FileName, o.Service);
        if (i == r.DataBaseFiles.size() - 1)
            c.file(name, true);
        else
            c.fileWithSize(name, QString::number(f.fileSize()));
    }
}

template <class Files>
bool hasNamedFile(const Files& files)
{
    if (files.isEmpty())
        return false;
    for (const auto& f : files)
        if (f.FileName.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

QString validateGbakRequest(const GbakRequest& r, GbakOperation operation)
{
    if (r.UserName.isEmpty())
        return QStringLiteral("You need to have a user name");
    if (!isLocal(r.NetworkProtocol) && r.Server.isEmpty())
        return QStringLiteral("You need to have the name of the server");
    if (!hasNamedFile(r.DataBaseFiles))
        return QStringLiteral("You need to have set the name and location of the database file");
    if (operation == GbakOperation::Backup && !hasNamedFile(r.BackupFiles))
        return QStringLiteral("You need to have set the backup file name and location");
    if (operation == GbakOperation::Restore && !hasNamedFile(r.RestoreFiles))
        return QStringLiteral("You need to have set the restore file and location");
    return {};
}

GbakCommand buildGbakCommand(const GbakRequest& r, GbakOperation operation)
{
    CommandText c;
    if (operation == GbakOperation::Backup)
        buildBackup(r, c);
    else
        buildRestore(r, c);
    return GbakCommand{c.arguments(), r.UserName, r.PassWord, c.line()};
}

bool databaseFileInUse(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);   // never waits on a pipe of that name
    if (fd < 0)
        return false;   // nothing there, or nothing gbak could open either
    const bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);        // gives the lock back at once
    return inUse;
}

TovIbGbak::TovIbGbak(QObject* parent) : QObject(parent), m_launcher(new TOvExecApp(this)) {}

void TovIbGbak::setOpBackup(const TOptionBackup& options)
{
    const bool overwrite = request.opBackup.OverWriteStatFile;
    request.opBackup = options;
    request.opBackup.OverWriteStatFile = overwrite;
}

void TovIbGbak::setOpRestore(const TOptionRestore& options)
{
    const bool overwrite = request.opRestore.OverWriteStatFile;
    request.opRestore = options;
    request.opRestore.OverWriteStatFile = overwrite;
}

bool TovIbGbak::Backup()
{
    return run(GbakOperation::Backup);
}

bool TovIbGbak::Restore()
{
    return run(GbakOperation::Restore);
}

QString TovIbGbak::programPath() const
{
    const QString program = QStringLiteral("gbak");
    return gBakDirectory.isEmpty() ? program : QDir(gBakDirectory).filePath(program);
}

// A replacing restore opens the old file truncated before it can see who else uses it: a process
// whose engine runs in another mode (not sharing our configuration) then loses its database. gbak
// only refuses by itself when the other user runs in our mode. So a local database that anything has
// open is not replaced; one on a server (or reached through its service manager) is the server's to
// guard.
bool TovIbGbak::replacesLocalDatabase() const
{
    const GbakRequest& r = request;
    return r.opRestore.RestoreType == TRestoreType::rtReplace && !r.opRestore.Service && isLocal(r.NetworkProtocol);
}

// gbak writes the backup itself, except through a server's service manager: then the server writes
// it, at that path on its own disk.
bool TovIbGbak::writesBackupHere() const
{
    return !request.opBackup.Service || isLocal(request.NetworkProtocol);
}

QString TovIbGbak::backupFolderProblem() const
{
    if (!writesBackupHere())
        return {};
    for (const TovBackupFile& volume : request.BackupFiles) {
        const QFileInfo target(volume.FileName);
        if (!QFileInfo(target.absolutePath()).isWritable())
            return QStringLiteral("The folder \"%1\" must be writable to back up into it: the new backup is written there "
                                  "under another name first and replaces \"%2\" only once it is complete, so that a backup "
                                  "that fails never destroys the last good one.")
                .arg(target.absolutePath(), target.fileName());
    }
    return {};
}

void TovIbGbak::checkReplacedDatabasesIdle() const
{
    if (!replacesLocalDatabase())
        return;
    for (const TovBddFile& f : request.DataBaseFiles)
        if (databaseFileInUse(f.FileName))
            throw AppError(QStringLiteral("Error, the database \"%1\" is open in another program; close it there before restoring over it")
                               .arg(f.FileName));
}

namespace {

const QString RestoreCopySuffix = QStringLiteral(".before-restore");

// Who may use a database is a matter of its file: owner, group and mode. gbak's replacing restore
// makes the file anew (this process's user and group, owner-only), and a copy put back is a new file
// too; the members of the group that shares the database must still be able to open it afterwards.
class FileAttributes {
public:
    explicit FileAttributes(const QString& path)
    {
        struct stat st {};
        m_known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        m_owner = st.st_uid;
        m_group = st.st_gid;
        m_mode = st.st_mode & 07777;
    }

    // Gives path the attributes read; the reason when they could not all be given. Only the
    // superuser may give a file away: anyone else keeps the group and mode, which decide the sharing.
    QString applyTo(const QString& path) const
    {
        const QByteArray name = QFile::encodeName(path);
        if (!m_known)
            return {};
        if (::chown(name.constData(), m_owner, m_group) != 0 && ::chown(name.constData(), uid_t(-1), m_group) != 0)
            return failure(path);
        if (::chmod(name.constData(), m_mode) != 0)
            return failure(path);
        return {};
    }

private:
    QString failure(const QString& path) const
    {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        const passwd* owner = ::getpwuid(m_owner);
        const group* grp = ::getgrgid(m_group);
        return QStringLiteral("The database \"%1\" could not be given the owner %2, group %3 and mode %4 of the file it replaced (%5); "
                              "set them before others use it")
            .arg(path, owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(m_owner),
                 grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(m_group),
                 QStringLiteral("%1").arg(m_mode, 4, 8, QLatin1Char('0')), reason);
    }

    bool m_known = false;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    mode_t m_mode = 0;
};

// gbak's replacing restore drops the old database before it has read a single record of the backup,
// so a backup file that is damaged, or not a backup at all, would leave no database. The old files
// are copied aside first and put back when the restore fails; they are removed when it succeeds.
// Either way the database keeps the owner, group and mode of the file it replaced.
class SafetyCopies {
public:
    void keep(const QString& database)
    {
        if (!QFileInfo(database).isFile())
            return;   // nothing to lose: the restore creates it
        QString copy = database + RestoreCopySuffix;
        for (int n = 2; QFile::exists(copy); ++n)
            copy = database + RestoreCopySuffix + QStringLiteral("-%1").arg(n);
        QFile source(database);
        if (!source.copy(copy))
            throw AppError(QStringLiteral("Error, the database \"%1\" could not be copied aside before restoring over it: %2")
                               .arg(database, source.errorString()));
        m_copies.append({database, copy, FileAttributes(database)});
    }

    // After a failed restore: the old databases back in place. The reasons where their attributes
    // could not be kept.
    QStringList putBack()
    {
        for (const Copy& c : std::as_const(m_copies)) {
            QFile::remove(c.database);
            QFile::rename(c.copy, c.database);
        }
        const QStringList problems = keepAttributes();
        m_copies.clear();
        return problems;
    }

    // The restored (or put back) databases as their old files were.
    QStringList keepAttributes() const
    {
        QStringList problems;
        for (const Copy& c : m_copies)
            if (const QString problem = c.attributes.applyTo(c.database); !problem.isEmpty())
                problems << problem;
        return problems;
    }

    ~SafetyCopies()
    {
        for (const Copy& c : std::as_const(m_copies))
            QFile::remove(c.copy);
    }

private:
    struct Copy {
        QString database;
        QString copy;
        FileAttributes attributes;
    };
    QList<Copy> m_copies;
};

// gbak writes into an existing backup file from its start and cuts it to length only when it
// finishes, and removes it when it fails: a backup that fails or is killed would destroy the last
// good one. So gbak writes each volume under a name of its own beside the target (created for the
// owner only, which gbak keeps), and only a finished backup is renamed over the old one.
class InterimBackups {
public:
    // The request's volumes with the names gbak is to write. What a run that was itself ended in
    // mid-backup left of the same volumes goes first: it is never a backup.
    QList<TovBackupFile> reserve(const QList<TovBackupFile>& targets)
    {
        QList<TovBackupFile> interim = targets;
        for (TovBackupFile& volume : interim) {
            const QFileInfo target(volume.FileName);
            for (const QString& stale : target.dir().entryList({target.fileName() + QStringLiteral(".??????.partial")}, QDir::Files))
                QFile::remove(target.dir().filePath(stale));
            QTemporaryFile file(volume.FileName + QStringLiteral(".XXXXXX.partial"));
            file.setAutoRemove(false);
            if (!file.open())
                throw AppError(QStringLiteral("Error, the backup file \"%1\" cannot be written: %2").arg(volume.FileName, file.errorString()));
            m_files.append({file.fileName(), volume.FileName});
            volume.FileName = file.fileName();
        }
        return interim;
    }

    // gbak's report names the files it wrote; the user knows the backup by its own name, and the
    // interim one is gone once the run is over.
    void nameTargetsIn(const QString& report) const
    {
        QFile file(report);
        if (report.isEmpty() || m_files.isEmpty() || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return;
        QByteArray text = file.readAll();
        for (const auto& [interim, target] : m_files)
            text.replace(QFile::encodeName(interim), QFile::encodeName(target));
        file.seek(0);
        file.write(text);
        file.resize(text.size());
    }

    // Puts the finished volumes in place of the old ones; the reason when one could not be.
    QString commit()
    {
        for (const auto& [interim, target] : std::as_const(m_files)) {
            if (!flushToDisk(interim) || ::rename(QFile::encodeName(interim).constData(), QFile::encodeName(target).constData()) != 0)
                return QStringLiteral("The backup could not be put in place of \"%1\": %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        }
        m_files.clear();
        return {};
    }

    ~InterimBackups()
    {
        for (const auto& entry : std::as_const(m_files))
            QFile::remove(entry.first);
    }

private:
    // The new backup must be on the disk before it replaces the old one.
    static bool flushToDisk(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::fsync(fd) == 0;
        ::close(fd);
        return ok;
    }

    QList<QPair<QString, QString>> m_files;   // interim name, target
};

// The lines in which gbak states an error ("gbak: ERROR:..."), without that prefix.
QStringList gbakErrorLines(const QByteArray& text)
{
    static const QByteArray Marker = "ERROR:";
    QStringList lines;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype at = line.indexOf(Marker);
        const QString error = at < 0 ? QString() : QString::fromLocal8Bit(line.mid(at + Marker.size())).trimmed();
        if (!error.isEmpty())
            lines << error;
    }
    return lines;
}

} // namespace

// gbak refuses to write its messages into an existing file, so an old one is removed when allowed.
void TovIbGbak::prepareStatusFile(const QString& statusFile, bool overwrite) const
{
    if (statusFile.isEmpty() || !QFile::exists(statusFile))
        return;
    if (!overwrite)
        throw AppError(QStringLiteral("Error, the file already exists on the disk"));
    if (!QFile::remove(statusFile))
        throw AppError(QStringLiteral("Error, the file already exists on the disk"));
}

QStringList leftOverRestoreCopies(const QString& database)
{
    const QFileInfo file(database);
    if (database.isEmpty() || !file.dir().exists())
        return {};
    const QString name = file.fileName() + RestoreCopySuffix;
    QStringList copies;
    for (const QString& entry : file.dir().entryList({name, name + QStringLiteral("-*")}, QDir::Files, QDir::Name))
        copies << file.dir().filePath(entry);
    return copies;
}

namespace {

// gbak's own words say what happened but not always what to do about it, nor which server or disk.
// The explanation goes first; gbak's lines follow.
QStringList explained(const QStringList& gbakLines, const QByteArray& output, const GbakRequest& r, qint64 runMs)
{
    // A user outside the group "firebird": the engine may not use its lock folder.
    const qsizetype denied = gbakLines.indexOf(QStringLiteral("operating system directive access failed"));
    if (denied >= 0 && denied + 2 < gbakLines.size() && gbakLines.at(denied + 1) == QLatin1String("Permission denied")
        && gbakLines.at(denied + 2).startsWith(u'/'))
        return engineLockFolderRefused(gbakLines.at(denied + 2)).split(u'\n') + gbakLines;

    // A server that took the connection and never answered: the client gave up after its wait.
    if (!isLocal(r.NetworkProtocol) && connectWaitRanOut(runMs)
        && gbakLines.contains(QStringLiteral("connection rejected by remote interface")))
        return QStringList{serverDidNotAnswer(r.Server)} + gbakLines;

    // When a volume cannot be written to the end (a full disk, mostly), gbak asks for another one
    // and, with nobody to answer, says only "Backup incomplete".
    static const QRegularExpression volumeFull(QStringLiteral("Done with volume #\\d+, \"([^\"]*)\""));
    const QRegularExpressionMatch full = volumeFull.match(QString::fromLocal8Bit(output));
    if (full.hasMatch())
        return QStringList{QStringLiteral("The disk is full: the backup does not fit in the folder \"%1\".")
                               .arg(QFileInfo(full.captured(1)).absolutePath())}
               + gbakLines;
    return gbakLines;
}

} // namespace

// Why the run failed, in gbak's own words where it left any.
QStringList TovIbGbak::failureReasons(const QString& statusFile, qint64 runMs) const
{
    if (m_launcher->error() != TOvExecApp::Started)
        return {QStringLiteral("gbak could not be started: %1").arg(m_launcher->startFailure())};
    QStringList reasons;
    QFile status(statusFile);
    if (!statusFile.isEmpty() && status.open(QIODevice::ReadOnly))
        reasons = gbakErrorLines(status.readAll());
    reasons += gbakErrorLines(m_launcher->output());
    if (reasons.isEmpty())
        reasons << (m_launcher->exitCode() == TOvExecApp::NoExitCode ? QStringLiteral("gbak was stopped before it finished")
                                                                     : QStringLiteral("gbak ended with exit code %1").arg(m_launcher->exitCode()));
    return explained(reasons, m_launcher->output(), request, runMs);
}

bool TovIbGbak::run(GbakOperation operation)
{
    m_lastErrors.clear();
    m_lastWarnings.clear();
    const QString invalid = validateGbakRequest(request, operation);
    if (!invalid.isEmpty())
        throw AppError(invalid);
    if (operation == GbakOperation::Backup) {
        prepareStatusFile(request.opBackup.StatutMessageFile, request.opBackup.OverWriteStatFile);
    } else {
        checkReplacedDatabasesIdle();
        prepareStatusFile(request.opRestore.StatutMessageFile, request.opRestore.OverWriteStatFile);
    }

    // The line shown names the backup the user asked for; gbak itself writes an interim file.
    m_lastCommandLine = (operation == GbakOperation::Backup ? QStringLiteral("gbak ") : QStringLiteral("gBak "))
                        + buildGbakCommand(request, operation).displayLine;
    if (CommandLineOnClipBoard && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(m_lastCommandLine);
    InterimBackups interim;
    GbakRequest actual = request;
    if (operation == GbakOperation::Backup && writesBackupHere())
        actual.BackupFiles = interim.reserve(request.BackupFiles);
    const GbakCommand command = buildGbakCommand(actual, operation);

    m_launcher->ApplicationName = programPath();
    m_launcher->Arguments = command.arguments;
    // gbak takes the file names in its arguments, which are UTF-8, in the character set of its locale:
    // run from cron or env -i that is ASCII, and a name with any other character fails.
    m_launcher->Environment = {{QStringLiteral("ISC_USER"), command.userName},
                               {QStringLiteral("ISC_PASSWORD"), command.password},
                               {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    m_launcher->setShowWindow(ShowProcess ? TShow::SHOW : TShow::HIDE);
    m_launcher->Wait = true;
    m_launcher->PrivateFiles = true;

    SafetyCopies safety;
    if (operation == GbakOperation::Restore && replacesLocalDatabase())
        for (const TovBddFile& f : request.DataBaseFiles)
            safety.keep(f.FileName);
    QElapsedTimer runTime;
    runTime.start();
    const bool ok = m_launcher->StartProgram() && m_launcher->exitCode() == 0;
    interim.nameTargetsIn(operation == GbakOperation::Backup ? request.opBackup.StatutMessageFile : QString());
    if (!ok) {
        const QStringList attributeProblems = safety.putBack();
        m_lastErrors = failureReasons(operation == GbakOperation::Backup ? request.opBackup.StatutMessageFile
                                                                         : request.opRestore.StatutMessageFile,
                                      runTime.elapsed())
                       + attributeProblems;
        return false;
    }
    m_lastWarnings = safety.keepAttributes();
    if (const QString failure = interim.commit(); !failure.isEmpty()) {
        m_lastErrors = {failure};
        return false;
    }
    return true;
}
