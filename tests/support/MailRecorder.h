#pragma once
#include "platform/Mail.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// Stands in for the desktop's mail client: records the arguments of a message, one a line, in a
// log in `folder`.
class MailRecorder {
public:
    explicit MailRecorder(const QDir& folder) : m_log(folder.filePath(QStringLiteral("mail.log")))
    {
        const QString program = folder.filePath(QStringLiteral("mailer.sh"));
        QFile script(program);
        if (script.open(QIODevice::WriteOnly)) {
            // Written whole, then moved into place: the log appears complete or not at all.
            m_installed = script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                                           .arg(m_log)
                                           .toUtf8()) > 0;
            script.close();
        }
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(m_log);
        setMailCommand(program);
    }

    // Whether the stand-in was written and put in the mail client's place.
    bool installed() const { return m_installed; }
    // The log of the message sent: it exists once the client (started, not waited for) has
    // recorded a message.
    const QString& log() const { return m_log; }

    // The arguments of the message sent, once the client (started, not waited for) has recorded
    // them; empty when it never does.
    QStringList arguments() const
    {
        QTest::qWaitFor([this] { return QFile::exists(m_log); }, 10000);
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString m_log;
    bool m_installed = false;
};
