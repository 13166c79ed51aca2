#pragma once
#include <QProcess>
#include <QString>

// What another program reads from a PDF file: pdftotext's text, blanks run together and the
// typographic ligatures read back as their letters.
inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xFB02), QStringLiteral("fl")).simplified();
}
