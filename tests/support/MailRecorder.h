#pragma once
#include "platform/Dialogs.h"
#include "platform/Mail.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

// Stands in for the desktop's mail command: an "xdg-email" of its own, first on PATH, that records
// the arguments of a message, one a line, in a log in `folder`, then answers as told: 0 when the
// mail client has taken the message, or a failure code with what the command says on its error
// output. PATH and the mail command are put back when it goes.
class MailRecorder {
public:
    explicit MailRecorder(const QDir& folder, int exitCode = 0, const QString& said = {})
        : m_log(folder.filePath(QStringLiteral("mail.log"))), m_path(qgetenv("PATH")), m_command(mailCommand())
    {
        const QString program = folder.filePath(QStringLiteral("xdg-email"));
        QFile script(program);
        if (script.open(QIODevice::WriteOnly)) {
            // Written whole, then moved into place: the log appears complete or not at all.
            QString text = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n").arg(m_log);
            if (!said.isEmpty())
                text += QStringLiteral("printf '%s\\n' '%1' >&2\n").arg(QString(said).replace(u'\'', QStringLiteral("'\\''")));
            text += QStringLiteral("exit %1\n").arg(exitCode);
            m_installed = script.write(text.toUtf8()) > 0;
            script.close();
        }
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(m_log);
        qputenv("PATH", folder.path().toLocal8Bit() + ':' + m_path);
        setMailCommand(QStringLiteral("xdg-email"));
    }
    ~MailRecorder()
    {
        qputenv("PATH", m_path);
        setMailCommand(m_command);
    }
    MailRecorder(const MailRecorder&) = delete;
    MailRecorder& operator=(const MailRecorder&) = delete;

    // Whether the stand-in was written and put in the mail command's place.
    bool installed() const { return m_installed; }
    // The log of the message sent: it exists once the command has recorded a message.
    const QString& log() const { return m_log; }

    // The arguments of the message sent; empty when none was.
    QStringList arguments() const
    {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The messages shown since the script was cleared (the file dialogs left out).
    static QStringList messagesShown()
    {
        QStringList texts;
        for (const Dialogs::Shown& s : Dialogs::shown())
            if (s.kind != Dialogs::Kind::SaveFile && s.kind != Dialogs::Kind::OpenFile)
                texts << s.text;
        return texts;
    }

    // The file a failure message names as keeping the mail command's own answer; empty when it
    // names none.
    static QString answerFileNamedIn(const QString& message)
    {
        static const QRegularExpression named(QStringLiteral("\rWhat the mail command answered is in the file ([^\r]+)\\.\r"));
        return named.match(message + u'\r').captured(1);
    }
    // What that file holds.
    static QString answerIn(const QString& message)
    {
        QFile file(answerFileNamedIn(message));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
    }

private:
    QString m_log;
    QByteArray m_path;
    QString m_command;
    bool m_installed = false;
};
