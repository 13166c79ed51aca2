/*
 * Saves export files atomically through QSaveFile and turns pictures into JPEG bytes. Each failure
 * while saving becomes a ReportError that names the file with native separators.
 */
#include "ExportFile.h"

#include "ReportError.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

namespace ExportFile {

void save(const QString& path, const std::function<void(QIODevice&)>& write)
{
    const auto failed = [&](const QString& reason) {
        return ReportError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(path), reason));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    write(file);   // a throw discards the temporary file with `file`
    // QSaveFile records write errors on the device instead of failing each write, so the state is
    // checked once `write` returns. cancelWriting makes the later destruction discard the
    // temporary file.
    if (file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw failed(reason);
    }
    if (!file.commit())
        throw failed(file.errorString());
}

QByteArray jpeg(const QImage& image)
{
    // Painting onto a white RGB32 canvas flattens any alpha before encoding. The painter's scope
    // ends before saving, so drawing has finished.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "JPEG", 90);
    return bytes;
}

}
