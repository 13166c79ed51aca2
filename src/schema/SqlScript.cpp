#include "schema/SqlScript.h"

#include "platform/Errors.h"

#include <QRegularExpression>

namespace {

// Walks the script once, keeping track of literals and comments so that only a terminator in
// plain SQL text ends a statement.
class ScriptSplitter {
public:
    explicit ScriptSplitter(const QString& script) : s_(script) {}

    QList<SqlStatement> split()
    {
        while (pos_ < s_.size()) {
            if (startsWith(u"--"))
                skipLineComment();
            else if (startsWith(u"/*"))
                skipBlockComment();
            else if (s_[pos_] == u'\'' || s_[pos_] == u'"')
                skipQuoted(s_[pos_]);
            else if (startsWith(terminator_))
                endStatement(terminator_.size());
            else
                advance(1);
        }
        endStatement(0);
        return statements_;
    }

private:
    bool startsWith(QStringView text) const { return QStringView(s_).mid(pos_).startsWith(text); }

    void advance(qsizetype n)
    {
        for (qsizetype i = 0; i < n && pos_ < s_.size(); ++i, ++pos_) {
            if (s_[pos_] == u'\n')
                ++line_;
        }
    }

    void skipLineComment()
    {
        while (pos_ < s_.size() && s_[pos_] != u'\n')
            advance(1);
    }

    void skipBlockComment()
    {
        const int startLine = line_;
        const qsizetype end = s_.indexOf(QStringLiteral("*/"), pos_ + 2);
        if (end < 0)
            throw AppError(QStringLiteral("Comment opened on line %1 is never closed.").arg(startLine));
        advance(end + 2 - pos_);
    }

    // A quote inside the literal is written twice.
    void skipQuoted(QChar quote)
    {
        const int startLine = line_;
        advance(1);
        for (;;) {
            if (pos_ >= s_.size()) {
                const QString what = quote == u'\'' ? QStringLiteral("String") : QStringLiteral("Quoted name");
                throw AppError(QStringLiteral("%1 opened on line %2 is never closed.").arg(what).arg(startLine));
            }
            if (s_[pos_] == quote) {
                advance(1);
                if (pos_ < s_.size() && s_[pos_] == quote) {
                    advance(1);
                    continue;
                }
                return;
            }
            advance(1);
        }
    }

    // The statement runs from start_ to pos_; the terminator (length n) follows it.
    void endStatement(qsizetype terminatorLength)
    {
        const QString raw = s_.mid(start_, pos_ - start_);
        const qsizetype code = codeStart(raw);
        const int firstLine = startLine_ + int(raw.left(code).count(u'\n'));
        advance(terminatorLength);
        start_ = pos_;
        startLine_ = line_;

        const QString text = raw.mid(code).trimmed();
        if (text.isEmpty())
            return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto match = setTerm.match(text);
        if (match.hasMatch()) {
            terminator_ = match.captured(1);
            return;
        }
        statements_.append({text, firstLine});
    }

    // Where the statement's own text begins, after blanks and comments (a comment inside it was
    // already checked for being closed by the main loop).
    static qsizetype codeStart(const QString& raw)
    {
        qsizetype i = 0;
        for (;;) {
            while (i < raw.size() && raw[i].isSpace())
                ++i;
            const QStringView rest = QStringView(raw).mid(i);
            if (rest.startsWith(u"--")) {
                const qsizetype eol = raw.indexOf(u'\n', i);
                i = eol < 0 ? raw.size() : eol + 1;
            } else if (rest.startsWith(u"/*")) {
                i = raw.indexOf(QStringLiteral("*/"), i + 2) + 2;
            } else {
                return i;
            }
        }
    }

    const QString& s_;
    qsizetype pos_ = 0;
    qsizetype start_ = 0;
    int line_ = 1;
    int startLine_ = 1;
    QString terminator_ = QStringLiteral(";");
    QList<SqlStatement> statements_;
};

}

QList<SqlStatement> splitSqlScript(const QString& script)
{
    return ScriptSplitter(script).split();
}
