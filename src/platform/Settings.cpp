#include "platform/Settings.h"

#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <sys/stat.h>

namespace {

QString g_override;

struct Entry {
    QString name;
    QString value;
};
struct Section {
    QString name;
    QList<Entry> entries;
};
using Document = QList<Section>;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Values may hold any text: backslash, line breaks, blanks at either end (which a reader or an
// editor would trim) and, in names, "=", "[" and a leading comment sign are escaped.
QString escape(const QString& s, bool isName)
{
    qsizetype firstKept = 0;
    while (firstKept < s.size() && isBlank(s[firstKept]))
        ++firstKept;
    qsizetype lastKept = s.size() - 1;
    while (lastKept >= firstKept && isBlank(s[lastKept]))
        --lastKept;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool commentSign = out.isEmpty() && (c == u';' || c == u'#');
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else if (i < firstKept || i > lastKept) out += c == u'\t' ? QStringLiteral("\\t") : QStringLiteral("\\s");
        else if (isName && (c == u'=' || c == u'[' || commentSign)) { out += u'\\'; out += c; }
        else out += c;
    }
    return out;
}

QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar n = s[++i];
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n == u's' ? QChar(u' ') : n == u't' ? QChar(u'\t') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

QStringView trimLeading(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.mid(1);
    return s;
}

qsizetype unescapedEquals(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\') ++i;
        else if (line[i] == u'=') return i;
    }
    return -1;
}

Document parse(const QString& text)
{
    Document doc;
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            doc.append(Section{unescape(QStringView(line).mid(1, line.size() - 2)), {}});
            continue;
        }
        if (doc.isEmpty())
            continue;
        // Blanks around the "=" of a hand-written line are not part of the name or the value; a
        // line without "=" (a hand-written list of role names) is a name with an empty value.
        const qsizetype eq = unescapedEquals(line);
        const QStringView name = (eq < 0 ? QStringView(line) : QStringView(line).left(eq)).trimmed();
        if (name.isEmpty())
            continue;
        doc.last().entries.append(
            Entry{unescape(name), eq < 0 ? QString() : unescape(trimLeading(QStringView(line).mid(eq + 1)))});
    }
    return doc;
}

QString serialise(const Document& doc)
{
    QString out;
    for (const Section& s : doc) {
        out += u'[' + escape(s.name, false) + QStringLiteral("]\n");
        for (const Entry& e : s.entries)
            out += escape(e.name, true) + u'=' + escape(e.value, false) + u'\n';
        out += u'\n';
    }
    return out;
}

// The file is written as UTF-8; one carried over from elsewhere in a single-byte encoding is read
// as Latin-1, so its accented letters survive the next write instead of becoming U+FFFD.
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// What identifies one version of the file: every write replaces it (a new inode), and the size
// and modification time (to the nanosecond) change with any edit made in place.
struct Stamp {
    bool exists = false;
    qint64 size = 0, inode = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
    static Stamp of(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        return {true, qint64(st.st_size), qint64(st.st_ino), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
    }
};

// The parsed file is kept while it stays unchanged: a program reads many values in a row (every
// column of a grid, every setting of a backup) and a large file must not be parsed for each.
struct Cached {
    Stamp stamp;
    Document doc;
};
QMutex g_cacheMutex;
QHash<QString, Cached> g_cache;

Document load(const QString& path)
{
    const Stamp stamp = Stamp::of(path);
    QMutexLocker locker(&g_cacheMutex);
    const auto it = g_cache.constFind(path);
    if (it != g_cache.constEnd() && it->stamp == stamp)
        return it->doc;
    locker.unlock();
    Document doc;
    QFile f(path);
    if (stamp.exists && f.open(QIODevice::ReadOnly))
        doc = parse(decode(f.readAll()));
    locker.relock();
    if (Stamp::of(path) == stamp)
        g_cache.insert(path, Cached{stamp, doc});
    return doc;
}

// Names compare as the registry compares them: without regard to letter case.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Section* findSection(Document& doc, const QString& name)
{
    for (Section& s : doc)
        if (same(s.name, name)) return &s;
    return nullptr;
}

const Section* findSection(const Document& doc, const QString& name)
{
    return findSection(const_cast<Document&>(doc), name);
}

const Entry* findEntry(const Document& doc, const QString& section, const QString& name)
{
    const Section* s = findSection(doc, section);
    if (!s) return nullptr;
    for (const Entry& e : s->entries)
        if (same(e.name, name)) return &e;
    return nullptr;
}

// A write that fails is reported once per file and run: a settings value is written at many places
// (every column of a grid, every window closed) and one message says it all.
void reportWriteFailure(const QString& path, const QString& reason)
{
    static QSet<QString> reported;
    if (reported.contains(path))
        return;
    reported.insert(path);
    Dialogs::error(QStringLiteral("Unable to save settings to ") + path + QStringLiteral("\r") + reason);
}

// Read, change and write back under a lock shared by every process using the file. A file that
// exists but cannot be read is left alone: writing it back would drop every value it holds.
template <class Change>
void modify(const QString& path, Change change)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.lock())
        return reportWriteFailure(path, QStringLiteral("The settings file is locked or its folder cannot be written."));
    Document doc;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return reportWriteFailure(path, in.errorString());
        doc = parse(decode(in.readAll()));
    }
    change(doc);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return reportWriteFailure(path, out.errorString());
    // Owner-only whatever the file was before: it holds scrambled passwords (the saved logon, the
    // mail server's), which are no secret to anyone who can read them.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(serialise(doc).toUtf8());
    if (!out.commit())
        reportWriteFailure(path, out.errorString());
}

} // namespace

Settings::Settings(const QString& path) : m_path(path) {}

QString Settings::path() const
{
    return m_path.isEmpty() ? filePath() : m_path;
}

QString Settings::filePath()
{
    if (!g_override.isEmpty())
        return g_override;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Valdorian/Brenvale.ini");
}

void Settings::setFilePathOverride(const QString& path)
{
    g_override = path;
}

QString Settings::readString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const Document doc = load(path());
    const Entry* e = findEntry(doc, section, name);
    return e ? e->value : defaultValue;
}

void Settings::writeString(const QString& section, const QString& name, const QString& value)
{
    modify(path(), [&](Document& doc) {
        Section* s = findSection(doc, section);
        if (!s) {
            doc.append(Section{section, {}});
            s = &doc.last();
        }
        for (Entry& e : s->entries) {
            if (same(e.name, name)) {
                e.value = value;
                return;
            }
        }
        s->entries.append(Entry{name, value});
    });
}

int Settings::readInteger(const QString& section, const QString& name, int defaultValue) const
{
    bool ok = false;
    const int v = readString(section, name).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void Settings::writeInteger(const QString& section, const QString& name, int value)
{
    writeString(section, name, QString::number(value));
}

bool Settings::readBool(const QString& section, const QString& name, bool defaultValue) const
{
    return readString(section, name, defaultValue ? QStringLiteral("True") : QStringLiteral("False"))
        == QLatin1String("True");
}

void Settings::writeBool(const QString& section, const QString& name, bool value)
{
    writeString(section, name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool Settings::valueExists(const QString& section, const QString& name) const
{
    return findEntry(load(path()), section, name) != nullptr;
}

bool Settings::sectionExists(const QString& section) const
{
    return findSection(load(path()), section) != nullptr;
}

void Settings::deleteValue(const QString& section, const QString& name)
{
    modify(path(), [&](Document& doc) {
        if (Section* s = findSection(doc, section))
            s->entries.removeIf([&](const Entry& e) { return same(e.name, name); });
    });
}

void Settings::eraseSection(const QString& section)
{
    modify(path(), [&](Document& doc) { doc.removeIf([&](const Section& s) { return same(s.name, section); }); });
}

QStringList Settings::valueNames(const QString& section) const
{
    QStringList names;
    const Document doc = load(path());
    if (const Section* s = findSection(doc, section))
        for (const Entry& e : s->entries)
            names << e.name;
    return names;
}

QStringList Settings::sectionNames() const
{
    QStringList names;
    for (const Section& s : load(path()))
        names << s.name;
    return names;
}
