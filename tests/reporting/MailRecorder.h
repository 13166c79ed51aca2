#pragma once
#include "platform/Mail.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Stands in for the desktop's mail client: records the arguments of each message, one a line.
class MailRecorder {
public:
    explicit MailRecorder(const QDir& folder) : m_log(folder.filePath(QStringLiteral("mail.log")))
    {
        const QString program = folder.filePath(QStringLiteral("mailer.sh"));
        QFile script(program);
        if (script.open(QIODevice::WriteOnly)) {
            script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n").arg(m_log).toUtf8());
            script.close();
        }
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(m_log);
        setMailCommand(program);
    }

    // The arguments of the messages sent so far.
    QStringList arguments() const
    {
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString m_log;
};
