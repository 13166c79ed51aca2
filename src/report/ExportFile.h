#pragma once
#include <QString>
#include <functional>

class QIODevice;

namespace ExportFile {

// Writes a file through QSaveFile: `write` fills the device, and only a complete file replaces
// the target. When the file cannot be opened, `write` throws or the data cannot be committed
// (a full disk), nothing is left behind and ReportError says why.
void save(const QString& path, const std::function<void(QIODevice&)>& write);

}
