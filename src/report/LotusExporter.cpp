#include "Exporters.h"

#include "ExportFile.h"
#include "SheetExport.h"

#include <QIODevice>

namespace {

using SheetExport::append16;

enum Record : quint16 { Bof = 0x0000, Eof = 0x0001, Range = 0x0006, Label = 0x000f };
constexpr quint16 Wk1Version = 0x0406;
constexpr int MaxRows = 8192, MaxColumns = 256;
// A label holds at most 240 characters, its alignment prefix included.
constexpr int MaxLabel = 239;

// A Lotus 1-2-3 worksheet (WK1) of labels. The format is single-byte: a character outside ASCII
// becomes "?", and the run says so once.
class LotusExporter : public SheetExport::SheetExporter {
public:
    LotusExporter() : SheetExporter(ExportFormat::Lotus, QStringLiteral("Lotus 1-2-3"), MaxRows, MaxColumns, MaxLabel) {}

    void write(const PreparedReport& report, const QString& path) override
    {
        const ReportGrid::Cells grid = cells(report);
        bool replaced = false;
        SheetExport::Records file;
        QByteArray data;
        append16(data, Wk1Version);
        file.add(Bof, data);
        data.clear();
        for (int v : {0, 0, std::max(0, grid.columnCount() - 1), std::max(0, grid.rowCount() - 1)})
            append16(data, static_cast<quint16>(v));
        file.add(Range, data);
        grid.forEachCell([&](const ReportGrid::Cell& cell) {
            data.clear();
            data.append(static_cast<char>(0xff));   // the worksheet's default format, protected
            append16(data, static_cast<quint16>(cell.column));
            append16(data, static_cast<quint16>(cell.row));
            data.append((cell.alignment & Qt::AlignRight) ? '"' : (cell.alignment & Qt::AlignHCenter) ? '^' : '\'');
            data.append(singleByte(label(cell.text), replaced));
            data.append('\0');
            file.add(Label, data);
        });
        file.add(Eof, {});
        ExportFile::save(path, [&](QIODevice& device) { device.write(file.bytes()); });
        if (replaced)
            addNotice(QStringLiteral("Characters that a Lotus 1-2-3 file cannot hold were written as \"?\"."));
    }

private:
    static QByteArray singleByte(const QString& text, bool& replaced)
    {
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x20 && u < 0x7f) {
                out.append(static_cast<char>(u));
            } else if (!c.isLowSurrogate()) {   // a character beyond 16 bits becomes one "?"
                out.append('?');
                replaced = true;
            }
        }
        return out;
    }
};

}

std::unique_ptr<ReportExporter> Exporters::lotus()
{
    return std::make_unique<LotusExporter>();
}
