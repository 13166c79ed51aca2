#include "Exporters.h"

#include "ExportFile.h"
#include "ReportError.h"
#include "SheetExport.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>
#include <mutex>
#include <vector>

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
    LabelSst = 0x00fd,
    Sst = 0x00fc,
    Continue = 0x003c,
    ExtSst = 0x00ff,
    Bof = 0x0809,
};
constexpr int MaxRows = 65536, MaxColumns = 256;
// What a cell of the workbook holds: its texts stand in the shared string table, whose strings may
// run over as many records as they need.
constexpr int MaxLabel = 32767;
// The most data a record holds; the shared strings go on in CONTINUE records.
constexpr int MaxRecordData = 8224;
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

bool narrow(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

void appendCharacters(QByteArray& d, QStringView characters, bool narrow)
{
    for (const QChar c : characters) {
        if (narrow)
            d.append(static_cast<char>(c.unicode()));
        else
            append16(d, c.unicode());
    }
}

// A name with an 8-bit length: one byte per character when every character fits one, else UTF-16.
QByteArray shortString(const QString& text)
{
    QByteArray d;
    d.append(static_cast<char>(text.size()));
    d.append(narrow(text) ? '\0' : '\1');
    appendCharacters(d, text, narrow(text));
    return d;
}

// The texts of the sheet's cells, each once, in the workbook's shared string table, where a text
// may be as long as a cell holds (a plain label record would hold 255 characters).
class SharedStrings {
public:
    // The text's place in the table, adding it when it is new.
    quint32 place(const QString& text)
    {
        ++m_references;
        const auto found = m_places.constFind(text);
        if (found != m_places.constEnd())
            return *found;
        m_texts << text;
        return m_places[text] = static_cast<quint32>(m_texts.size() - 1);
    }

    // SST and the CONTINUE records it runs over into, then EXTSST, the index of where every
    // bucket of strings starts.
    void write(SheetExport::Records& out) const
    {
        const quint32 perBucket = std::max<quint32>(8, (m_texts.size() + 127) / 128);
        QByteArray extSst;
        append16(extSst, static_cast<quint16>(perBucket));
        QByteArray d;
        quint16 type = Sst;
        const auto endRecord = [&] {
            out.add(type, d);
            d.clear();
            type = Continue;
        };
        append32(d, m_references);
        append32(d, static_cast<quint32>(m_texts.size()));
        for (qsizetype i = 0; i < m_texts.size(); ++i) {
            const QString& text = m_texts.at(i);
            const bool oneByte = narrow(text);
            const int width = oneByte ? 1 : 2;
            // A string's length and flags, and its first character, start in the same record.
            const int first = text.isEmpty() ? 0 : text.at(0).isHighSurrogate() ? 2 : 1;
            if (d.size() + 3 + first * width > MaxRecordData)
                endRecord();
            if (i % perBucket == 0) {
                append32(extSst, static_cast<quint32>(out.size() + 4 + d.size()));
                append16(extSst, static_cast<quint16>(4 + d.size()));
                append16(extSst, 0);
            }
            append16(d, static_cast<quint16>(text.size()));
            d.append(oneByte ? '\0' : '\1');
            for (qsizetype next = 0; next < text.size();) {
                qsizetype count = std::min<qsizetype>((MaxRecordData - d.size()) / width, text.size() - next);
                // A character beyond 16 bits stays whole within one record.
                if (count > 0 && next + count < text.size() && text.at(next + count - 1).isHighSurrogate())
                    --count;
                if (count == 0) {
                    endRecord();
                    d.append(oneByte ? '\0' : '\1');   // the rest of the characters go on as they began
                    continue;
                }
                appendCharacters(d, QStringView(text).mid(next, count), oneByte);
                next += count;
            }
        }
        endRecord();
        out.add(ExtSst, extSst);
    }

private:
    QStringList m_texts;
    QHash<QString, quint32> m_places;
    quint32 m_references = 0;
};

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

// The workbook stream: the globals (fonts, formats, the one sheet's place, the shared strings),
// then the sheet with a label per cell, its text as `label` gives it.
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
        d += shortString(QStringLiteral("Arial"));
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
    d += shortString(QStringLiteral("Report"));
    const qsizetype sheetPlace = out.size() + 4;
    out.add(BoundSheet, d);
    SharedStrings strings;
    struct Cell {
        quint16 row, column, format;
        quint32 text;
    };
    std::vector<Cell> cells;
    grid.forEachCell([&](const ReportGrid::Cell& cell) {
        const quint16 format = (cell.alignment & Qt::AlignRight) ? CellRight : (cell.alignment & Qt::AlignHCenter) ? CellCentre : CellGeneral;
        cells.push_back({static_cast<quint16>(cell.row), static_cast<quint16>(cell.column), format, strings.place(label(cell.text))});
    });
    strings.write(out);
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
    for (const Cell& cell : cells) {
        d.clear();
        append16(d, cell.row);
        append16(d, cell.column);
        append16(d, cell.format);
        append32(d, cell.text);
        out.add(LabelSst, d);
    }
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
