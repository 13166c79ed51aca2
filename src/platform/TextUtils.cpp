/*
 * Splits delimited text while keeping double-quoted stretches whole, and quotes words for a POSIX
 * shell; the splitter walks the text once, using isInchMark to tell a closing quote from an inch
 * mark.
 */
#include "platform/TextUtils.h"

#include <QRegularExpression>

namespace {
// After a quote inside a quoted stretch: does what follows make it an inch mark?
bool isInchMark(QStringView rest)
{
    // These are checked against what follows the quote; a quote that ends the text matches none of
    // them and so closes the stretch.
    static const char* const followers[] = {" ", ", ", "\" ", "\", ", "\",\" "};
    for (const char* f : followers)
        if (rest.startsWith(QLatin1String(f))) return true;
    return false;
}
}

QStringList SplitQuotedList(const QString& text, QChar delimiter)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            if (!quoted)
                quoted = true;
            else if (!isInchMark(QStringView(text).mid(i + 1)))
                quoted = false;
            current += c;
        } else if (c == delimiter && !quoted) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

QString shellWord(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    // Example: it's becomes 'it'\''s, which ends the quoted run, adds an escaped quote and opens a
    // new run.
    return u'\'' + QString(text).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}
