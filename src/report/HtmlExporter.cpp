#include "Exporters.h"

#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "TextMeasure.h"

#include <QIODevice>
#include <QtMath>

namespace {

QString mm(double value)
{
    return QString::number(value, 'f', 2) + QLatin1String("mm");
}

// Text for an element's content or an attribute: markup characters escaped, and the control
// characters XML cannot hold left out.
QString escaped(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 || c == u'\t')
            clean += c;
    }
    return clean.toHtmlEscaped();
}

QString fontStyle(const QFont& layoutFont, const QColor& color)
{
    QString s = QStringLiteral("font-family:'%1';font-size:%2pt;color:%3")
                    .arg(escaped(layoutFont.family()).remove(u'\''))
                    .arg(QString::number(TextMeasure::pointSize(layoutFont), 'f', 1), color.name());
    if (layoutFont.bold())
        s += QLatin1String(";font-weight:bold");
    if (layoutFont.italic())
        s += QLatin1String(";font-style:italic");
    if (layoutFont.underline())
        s += QLatin1String(";text-decoration:underline");
    return s;
}

QString box(const QRectF& r)
{
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4").arg(mm(r.left()), mm(r.top()), mm(r.width()), mm(r.height()));
}

// One file of every page one below the other, each item at its place on its page, with a table
// of contents linking to the pages. The XHTML form is well-formed XML.
class HtmlExporter : public ReportExporter {
public:
    explicit HtmlExporter(bool xhtml) : ReportExporter(xhtml ? ExportFormat::Xhtml : ExportFormat::Html), m_xhtml(xhtml) {}

    bool showOptions(QWidget* parent) override
    {
        ExportOptionsDialog dialog(format(), parent);
        dialog.addCheck(QStringLiteral("cbPictures"), QObject::tr("Include pictures"), &m_pictures);
        dialog.addCheck(QStringLiteral("cbTransparent"), QObject::tr("Transparent background"), &m_transparent);
        dialog.addText(QStringLiteral("edContentsTitle"), QObject::tr("Table of contents title"), &m_contentsTitle);
        return dialog.run();
    }

    void write(const PreparedReport& report, const QString& path) override
    {
        ExportFile::save(path, [&](QIODevice& device) {
            device.write(head(report).toUtf8());
            for (int p = 0; p < report.pageCount(); ++p)
                device.write(page(report.pages[static_cast<size_t>(p)], p + 1).toUtf8());
            device.write("</body>\n</html>\n");
        });
    }

private:
    QString empty(const QString& element, const QString& attributes) const
    {
        return u'<' + element + u' ' + attributes + (m_xhtml ? QLatin1String(" />") : QLatin1String(">"));
    }

    // Everything before the pages: the document's head and the table of contents.
    QString head(const PreparedReport& report) const
    {
        QString out;
        if (m_xhtml) {
            out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                 "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                                 "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n");
            out += empty(QStringLiteral("meta"), QStringLiteral("http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=UTF-8\""));
        } else {
            out += QLatin1String("<!DOCTYPE html>\n<html>\n<head>\n");
            out += empty(QStringLiteral("meta"), QStringLiteral("charset=\"UTF-8\""));
        }
        out += QStringLiteral("\n<title>%1</title>\n<style type=\"text/css\">\n"
                              "body { margin: 0; padding: 8px; %2}\n"
                              ".page { position: relative; overflow: hidden; margin: 0 auto 8mm auto; %3}\n"
                              ".page div, .page img { position: absolute; margin: 0; padding: 0; }\n"
                              ".line { white-space: pre; line-height: 1; }\n"
                              "</style>\n</head>\n<body>\n")
                   .arg(escaped(report.title), m_transparent ? QString() : QStringLiteral("background: #808080; "),
                        m_transparent ? QString() : QStringLiteral("background: #ffffff; "));
        out += QStringLiteral("<div id=\"contents\">\n<h1>%1</h1>\n").arg(escaped(m_contentsTitle));
        if (!report.isEmpty()) {   // a list holds at least one entry
            out += QLatin1String("<ul>\n");
            for (int p = 1; p <= report.pageCount(); ++p)
                out += QStringLiteral("<li><a href=\"#page%1\">Page %1</a></li>\n").arg(p);
            out += QLatin1String("</ul>\n");
        }
        out += QLatin1String("</div>\n");
        return out;
    }

    QString page(const ReportPage& page, int number) const
    {
        const QSizeF size = page.size();
        QString out = QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2;height:%3\">\n")
                          .arg(number).arg(mm(size.width()), mm(size.height()));
        for (const PageItem& item : page.items) {
            if (const auto* t = std::get_if<TextItem>(&item))
                out += text(*t);
            else if (const auto* l = std::get_if<LineItem>(&item))
                out += line(*l);
            else if (const auto* r = std::get_if<RectItem>(&item))
                out += rect(*r);
            else if (const auto* pic = std::get_if<PictureItem>(&item))
                out += picture(*pic);
        }
        return out + QLatin1String("</div>\n");
    }

    static QString border(double width, const QColor& color)
    {
        return QStringLiteral("%1 solid %2").arg(mm(width), color.name());
    }

    QString text(const TextItem& t) const
    {
        QString out;
        if (t.fill.isValid() || t.frameSides) {
            QString style = box(t.rect);
            if (t.fill.isValid())
                style += QLatin1String(";background:") + t.fill.name();
            const std::pair<int, const char*> sides[] = {{FrameLeft, "left"}, {FrameTop, "top"}, {FrameRight, "right"}, {FrameBottom, "bottom"}};
            for (const auto& [side, name] : sides) {
                if (t.frameSides & side)
                    style += QStringLiteral(";border-%1:%2").arg(QLatin1String(name), border(t.frameWidth, t.frameColor));
            }
            out += QStringLiteral("<div style=\"%1;box-sizing:border-box\"></div>\n").arg(style);
        }
        const char* align = (t.horizontal & Qt::AlignRight) ? "right" : (t.horizontal & Qt::AlignHCenter) ? "center" : "left";
        for (const TextLine& l : t.lines) {
            if (l.text.isEmpty())
                continue;
            if (l.runs.empty()) {
                out += QStringLiteral("<div class=\"line\" style=\"%1;text-align:%2;%3\">%4</div>\n")
                           .arg(box(l.rect), QLatin1String(align), fontStyle(t.font, t.color), escaped(l.text));
                continue;
            }
            for (const TextRun& run : l.runs) {
                const QRectF r(l.rect.left() + run.x, l.rect.top(), TextMeasure::textWidth(run.font, run.text), l.rect.height());
                out += QStringLiteral("<div class=\"line\" style=\"%1;%2\">%3</div>\n")
                           .arg(box(r), fontStyle(run.font, run.color), escaped(run.text));
            }
        }
        return out;
    }

    // A line as a bordered box of its length, turned to its angle.
    static QString line(const LineItem& l)
    {
        const QPointF d = l.to - l.from;
        const double length = std::hypot(d.x(), d.y());
        const double angle = qRadiansToDegrees(std::atan2(d.y(), d.x()));
        return QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:0;border-top:%4;transform-origin:0 0;transform:rotate(%5deg)\"></div>\n")
            .arg(mm(l.from.x()), mm(l.from.y() - l.width / 2), mm(length), border(l.width, l.color), QString::number(angle, 'f', 2));
    }

    static QString rect(const RectItem& r)
    {
        QString style = box(r.rect) + QLatin1String(";box-sizing:border-box");
        if (r.lineWidth > 0)
            style += QLatin1String(";border:") + border(r.lineWidth, r.color);
        if (r.fill.isValid())
            style += QLatin1String(";background:") + r.fill.name();
        return QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
    }

    QString picture(const PictureItem& p) const
    {
        if (!m_pictures || p.image.isNull())
            return {};
        const QByteArray jpeg = ExportFile::jpeg(p.image);
        return empty(QStringLiteral("img"), QStringLiteral("alt=\"\" style=\"%1\" src=\"data:image/jpeg;base64,%2\"")
                                                .arg(box(p.rect), QString::fromLatin1(jpeg.toBase64())))
            + u'\n';
    }

    bool m_xhtml;
    bool m_pictures = true;
    bool m_transparent = true;
    QString m_contentsTitle = QStringLiteral("Table Of Contents");
};

}

std::unique_ptr<ReportExporter> Exporters::html(bool xhtml)
{
    return std::make_unique<HtmlExporter>(xhtml);
}
