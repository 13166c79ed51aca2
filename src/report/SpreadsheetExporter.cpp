#include "Exporters.h"

#include "ExportFile.h"
#include "ReportError.h"
#include "SheetExport.h"

#include <QIODevice>
#include <QtEndian>
#include <mutex>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

namespace {

using SheetExport::append16;
using SheetExport::append32;

enum Record : quint16 {
    Eof = 0x000a,
    CodePage = 0x0042,
    Window1 = 0x003d,
    Font = 0x0031,
    Xf = 0x00e0,
    Style = 0x0293,
    BoundSheet = 0x0085,
    Dimensions = 0x0200,
    Window2 = 0x023e,
    Label = 0x0204,
    Bof = 0x0809,
};
constexpr int MaxRows = 65536, MaxColumns = 256;
constexpr int MaxLabel = 255;
// Cell formats after the fifteen style formats every workbook starts with: general, right, centred.
constexpr quint16 CellGeneral = 15, CellRight = 16, CellCentre = 17;

QByteArray bof(quint16 kind)
{
    QByteArray d;
    append16(d, 0x0600);   // BIFF8
    append16(d, kind);
    append16(d, 0x0dbb);   // build
    append16(d, 0x07cc);   // year
    append32(d, 0);
    append32(d, 0x06);     // lowest version that reads every record
    return d;
}

// A string with a 16-bit (cell texts) or 8-bit (names) length: one byte per character when every
// character fits one, else UTF-16.
QByteArray unicodeString(const QString& text, bool shortLength)
{
    QByteArray d;
    if (shortLength)
        d.append(static_cast<char>(text.size()));
    else
        append16(d, static_cast<quint16>(text.size()));
    const bool narrow = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    d.append(narrow ? '\0' : '\1');
    for (const QChar c : text) {
        if (narrow)
            d.append(static_cast<char>(c.unicode()));
        else
            append16(d, c.unicode());
    }
    return d;
}

QByteArray xf(quint16 font, quint16 type, quint8 alignment)
{
    QByteArray d;
    append16(d, font);
    append16(d, 0);        // number format: general
    append16(d, type);     // style formats 0xfff5, cell formats 0x0001 (locked, parent style 0)
    d.append(static_cast<char>(alignment));
    d.append(QByteArray(11, '\0'));
    append16(d, 0x20c0);   // automatic pattern colours
    return d;
}

// The workbook stream: the globals (fonts, formats, the one sheet's place), then the sheet with
// a label per cell, its text as `label` gives it.
QByteArray workbook(const ReportGrid::Cells& grid, const std::function<QString(const QString&)>& label)
{
    SheetExport::Records out;
    out.add(Bof, bof(0x0005));
    QByteArray d;
    append16(d, 1200);   // UTF-16
    out.add(CodePage, d);
    d.clear();
    for (quint16 v : {0, 0, 0x3000, 0x1e00, 0x0038, 0, 0, 1, 0x0258})
        append16(d, v);
    out.add(Window1, d);
    for (int i = 0; i < 4; ++i) {
        d.clear();
        for (quint16 v : {200, 0, 0x7fff, 400, 0})
            append16(d, v);
        d.append(QByteArray(4, '\0'));
        d += unicodeString(QStringLiteral("Arial"), true);
        out.add(Font, d);
    }
    for (int i = 0; i < 15; ++i)
        out.add(Xf, xf(0, 0xfff5, 0x20));
    out.add(Xf, xf(0, 0x0001, 0x20));   // general
    out.add(Xf, xf(0, 0x0001, 0x23));   // right
    out.add(Xf, xf(0, 0x0001, 0x22));   // centred
    d.clear();
    append16(d, 0x8000);   // the built-in style "Normal"
    d.append('\0');
    d.append(static_cast<char>(0xff));
    out.add(Style, d);
    d.clear();
    append32(d, 0);        // the sheet's place, set below
    d.append('\0');
    d.append('\0');
    d += unicodeString(QStringLiteral("Report"), true);
    const qsizetype sheetPlace = out.size() + 4;
    out.add(BoundSheet, d);
    out.add(Eof, {});

    const quint32 sheetStart = qToLittleEndian(static_cast<quint32>(out.size()));
    out.bytes().replace(sheetPlace, 4, reinterpret_cast<const char*>(&sheetStart), 4);
    out.add(Bof, bof(0x0010));
    d.clear();
    append32(d, 0);
    append32(d, static_cast<quint32>(grid.rowCount()));
    append16(d, 0);
    append16(d, static_cast<quint16>(grid.columnCount()));
    append16(d, 0);
    out.add(Dimensions, d);
    grid.forEachCell([&](const ReportGrid::Cell& cell) {
        d.clear();
        append16(d, static_cast<quint16>(cell.row));
        append16(d, static_cast<quint16>(cell.column));
        append16(d, (cell.alignment & Qt::AlignRight) ? CellRight : (cell.alignment & Qt::AlignHCenter) ? CellCentre : CellGeneral);
        d += unicodeString(label(cell.text), false);
        out.add(Label, d);
    });
    d.clear();
    for (quint16 v : {0x06b6, 0, 0, 0x40, 0, 0, 0, 0, 0})
        append16(d, v);
    out.add(Window2, d);
    out.add(Eof, {});
    return out.bytes();
}

// The workbook stream in an OLE2 compound file, built in memory.
QByteArray compoundFile(const QByteArray& stream)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { gsf_init(); });
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    const bool written = gsf_output_write(child, static_cast<size_t>(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
    const bool closed = gsf_output_close(child) && gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(child);
    g_object_unref(ole);
    QByteArray out;
    if (written && closed) {
        out = QByteArray(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                         static_cast<qsizetype>(gsf_output_size(memory)));
    }
    g_object_unref(memory);   // closed with the compound file
    if (out.isEmpty())
        throw ReportError(QStringLiteral("The workbook could not be built."));
    return out;
}

// A Microsoft Excel workbook (BIFF8) of one sheet of labels.
class SpreadsheetExporter : public SheetExport::SheetExporter {
public:
    SpreadsheetExporter()
        : SheetExporter(ExportFormat::Spreadsheet, QStringLiteral("Microsoft Excel"), MaxRows, MaxColumns, MaxLabel) {}

    void write(const PreparedReport& report, const QString& path) override
    {
        const QByteArray file = compoundFile(workbook(cells(report), [this](const QString& text) { return label(text); }));
        ExportFile::save(path, [&](QIODevice& device) { device.write(file); });
    }
};

}

std::unique_ptr<ReportExporter> Exporters::spreadsheet()
{
    return std::make_unique<SpreadsheetExporter>();
}
