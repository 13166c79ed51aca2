#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QImage;
class QIODevice;

namespace ExportFile {

// Writes a file through QSaveFile: `write` fills the device, and only a complete file replaces
// the target. When the file cannot be opened, `write` throws or the data cannot be committed
// (a full disk), nothing is left behind and ReportError says why.
void save(const QString& path, const std::function<void(QIODevice&)>& write);

// A picture as JPEG, the form the document formats embed; JPEG holds no transparency, so what is
// transparent shows white, as on paper.
QByteArray jpeg(const QImage& image);

}
