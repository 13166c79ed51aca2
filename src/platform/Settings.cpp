#include "platform/Settings.h"

#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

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

// Values may hold any text: backslash, line breaks and (in names) "=", "[" and a leading comment
// sign are escaped.
QString escape(const QString& s, bool isName)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const bool commentSign = out.isEmpty() && (c == u';' || c == u'#');
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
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
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

QStringView trimLeading(QStringView s)
{
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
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
        const qsizetype eq = unescapedEquals(line);
        if (eq < 0 || doc.isEmpty())
            continue;
        // Blanks around the "=" of a hand-written line are not part of the name or the value.
        doc.last().entries.append(Entry{unescape(QStringView(line).left(eq).trimmed()),
                                        unescape(trimLeading(QStringView(line).mid(eq + 1)))});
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

Document load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse(QString::fromUtf8(f.readAll()));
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
void modify(const QString& path, Settings::Access access, Change change)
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
        doc = parse(QString::fromUtf8(in.readAll()));
    }
    change(doc);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return reportWriteFailure(path, out.errorString());
    if (access == Settings::Access::OwnerOnly)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(serialise(doc).toUtf8());
    if (!out.commit())
        reportWriteFailure(path, out.errorString());
}

} // namespace

Settings::Settings(const QString& path, Access access) : m_path(path), m_access(access) {}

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
    modify(path(), m_access, [&](Document& doc) {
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
    modify(path(), m_access, [&](Document& doc) {
        if (Section* s = findSection(doc, section))
            s->entries.removeIf([&](const Entry& e) { return same(e.name, name); });
    });
}

void Settings::eraseSection(const QString& section)
{
    modify(path(), m_access, [&](Document& doc) { doc.removeIf([&](const Section& s) { return same(s.name, section); }); });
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
