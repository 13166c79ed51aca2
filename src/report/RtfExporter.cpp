/*
 * Writes prepared reports as RTF for word processors, placing each page's text, lines, rectangle
 * outlines and pictures in frames. showOptions lets the user set two flags; write renders every
 * page into an Rtf::PageWriter and lets ExportFile::save hand it the device to finish on. All
 * geometry is turned from millimetres into points, and layout fonts into point-sized fonts.
 */
#include "Exporters.h"

#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "TextMeasure.h"

#include "richtext/Rtf.h"

#include <QIODevice>

namespace {

// 72 points per 25.4 mm: 210 mm is about 595.3 pt.
double points(double millimetres)
{
    return millimetres * 72.0 / 25.4;
}

QPointF points(const QPointF& p)
{
    return QPointF(points(p.x()), points(p.y()));
}

QRectF points(const QRectF& r)
{
    return QRectF(points(r.left()), points(r.top()), points(r.width()), points(r.height()));
}

// A layout font (sized in dots) as the same font in points.
QFont pointFont(const QFont& layoutFont)
{
    QFont f = layoutFont;
    // Same family and style, with the dot size given as a point size.
    f.setPointSizeF(TextMeasure::pointSize(layoutFont));
    return f;
}

// Each page's lines and pictures in frames at their places, for word processors.
class RtfExporter : public ReportExporter {
public:
    RtfExporter() : ReportExporter(ExportFormat::Rtf) {}

    bool showOptions(QWidget* parent) override
    {
        ExportOptionsDialog dialog(format(), parent);
        // Each check box writes its state into its member; the dialog's result is returned as it
        // stands.
        dialog.addCheck(QStringLiteral("cbPositional"), QObject::tr("Positional accuracy"), &m_positioned);
        dialog.addCheck(QStringLiteral("cbPictures"), QObject::tr("Include pictures"), &m_pictures);
        return dialog.run();
    }

    void write(const PreparedReport& report, const QString& path) override
    {
        // The positional flag is passed to the writer at construction.
        Rtf::PageWriter writer(m_positioned);
        render(report, writer);
        ExportFile::save(path, [&](QIODevice& device) { writer.finish(device); });
    }

private:
    void render(const PreparedReport& report, Rtf::PageWriter& writer) const
    {
        for (const ReportPage& page : report.pages) {
            const QSizeF size = page.size();
            writer.beginPage(QSizeF(points(size.width()), points(size.height())));
            for (const PageItem& item : page.items) {
                if (const auto* t = std::get_if<TextItem>(&item))
                    text(writer, *t);
                else if (const auto* p = std::get_if<PictureItem>(&item); p && m_pictures && !p->image.isNull())
                    writer.pictureFrame(points(p->rect), ExportFile::jpeg(p->image), p->image.size());
                else if (const auto* l = std::get_if<LineItem>(&item))
                    writer.line(points(l->from), points(l->to), points(l->width), l->color);
                else if (const auto* r = std::get_if<RectItem>(&item); r && r->lineWidth > 0)
                    writer.rectangle(points(r->rect), points(r->lineWidth), r->color);
            }
        }
    }

    static void text(Rtf::PageWriter& writer, const TextItem& t)
    {
        // The frame sides go out as separate lines before the text frames.
        const QRectF box = t.rect;
        const std::pair<int, std::pair<QPointF, QPointF>> sides[] = {
            {FrameLeft, {box.topLeft(), box.bottomLeft()}}, {FrameTop, {box.topLeft(), box.topRight()}},
            {FrameRight, {box.topRight(), box.bottomRight()}}, {FrameBottom, {box.bottomLeft(), box.bottomRight()}}};
        for (const auto& [side, ends] : sides) {
            if (t.frameSides & side)
                writer.line(points(ends.first), points(ends.second), points(t.frameWidth), t.frameColor);
        }
        for (const TextLine& line : t.lines) {
            // Empty lines give no frame.
            if (line.text.isEmpty())
                continue;
            if (line.runs.empty()) {
                // A plain line becomes one frame with the item's font, colour and alignment.
                writer.textFrame(points(line.rect), {{line.text, pointFont(t.font), t.color}}, t.horizontal);
                continue;
            }
            // A rich line's runs follow one another from the first run's place.
            std::vector<Rtf::PageWriter::Run> runs;
            for (const TextRun& run : line.runs)
                runs.push_back({run.text, pointFont(run.font), run.color});
            QRectF box = line.rect;
            box.setLeft(box.left() + line.runs.front().x);
            // Left alignment, because the frame already starts where the first run stands.
            writer.textFrame(points(box), runs, Qt::AlignLeft);
        }
    }

    // Both options are on until the dialog changes them.
    bool m_positioned = true;
    bool m_pictures = true;
};

}

// The RTF exporter, with its options at their defaults.
std::unique_ptr<ReportExporter> Exporters::rtf()
{
    return std::make_unique<RtfExporter>();
}
