/*
 * Turns an XML report template into a ReportTemplate in one pass, with a single QXmlStreamReader
 * shared by every method. load finds the root, and readReport hands each child to readPage,
 * readBand or readMaster, which descend through readGroup, readDetail and readObject. The element
 * readers first check their attributes against a fixed list, then read them with the typed
 * helpers, then consume their children or skip to the end tag. Every error goes through fail,
 * which throws ReportError naming the source and the reader's current line. m_font carries the
 * report font to the objects of every band read later.
 */
#include "TemplateLoader.h"

#include "ReportError.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

class Loader {
public:
    // The whole text is parsed from memory; sourceName appears only in messages and in sourcePath.
    Loader(const QString& xml, const QString& sourceName) : m_reader(xml), m_source(sourceName) {}

    ReportTemplate load()
    {
        ReportTemplate t;
        t.sourcePath = m_source;
        // This default font is what the <report> element's font attributes adjust.
        t.font = QFont(QStringLiteral("DejaVu Sans"));
        t.font.setPointSizeF(9);
        // readReport consumes everything up to </report>, so the only start element this loop sees
        // directly is the root, which must be <report>.
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (m_reader.isStartElement()) {
                if (m_reader.name() != u"report")
                    fail(QStringLiteral("the template must start with <report>"));
                readReport(t);
            }
        }
        // Malformed XML stops the loop with the error held in the reader, reported here with the
        // line where parsing stopped.
        if (m_reader.hasError())
            fail(m_reader.errorString());
        // Masters, a report title, a summary or a page header each count; a column header, page
        // footer or overlay alone is rejected.
        if (t.masters.empty() && !t.reportTitle && !t.summary && !t.pageHeader)
            fail(QStringLiteral("the template has no bands"));
        return t;
    }

private:
    // Being noreturn lets helpers such as flag, bandType and expression end without a return after
    // calling it.
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Report template %1, line %2: %3").arg(m_source).arg(m_reader.lineNumber()).arg(what));
    }

    // ---- attributes ----------------------------------------------------------------------------

    void checkAttributes(const QStringList& allowed) const
    {
        // Any attribute outside the list is an error rather than ignored, so a misspelt attribute
        // stops the load; names match case-sensitively.
        for (const QXmlStreamAttribute& a : m_reader.attributes()) {
            if (!allowed.contains(a.name().toString()))
                fail(QStringLiteral("<%1> has no attribute \"%2\"").arg(m_reader.name().toString(), a.name().toString()));
        }
    }

    bool has(const char* name) const { return m_reader.attributes().hasAttribute(QLatin1String(name)); }
    // The fallback is used only when the attribute is absent; a present but empty attribute gives
    // an empty string.
    QString text(const char* name, const QString& fallback = {}) const
    {
        return has(name) ? m_reader.attributes().value(QLatin1String(name)).toString() : fallback;
    }

    // Surrounding spaces are allowed: " 12 " gives 12. No range is checked here.
    double number(const char* name, double fallback) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = text(name).trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(name)));
        return v;
    }

    // Parse errors are rethrown through fail so they gain the file name and line.
    Expression expression(const QString& value) const
    {
        try {
            return Expression::parse(value);
        } catch (const ReportError& e) {
            fail(e.message());
        }
    }

    // "[expr]" as a whole, or nothing.
    std::optional<Expression> bracketed(const QString& value) const
    {
        // " [x > 1] " gives the expression "x > 1"; "x > 1" without brackets gives nothing.
        const QString v = value.trimmed();
        if (v.startsWith(u'[') && v.endsWith(u']'))
            return expression(v.mid(1, v.size() - 2));
        return std::nullopt;
    }

    // "12mm", "12 mm" and "12" all give 12 millimetres, and "[w / 2]" gives an expression with
    // millimetres left at the fallback. "12cm" fails, and an absent attribute gives the fallback.
    Length length(const char* name, double fallback = 0) const
    {
        Length l;
        l.millimetres = fallback;
        if (!has(name))
            return l;
        QString v = text(name).trimmed();
        // Once an expression is found the number is not parsed.
        if ((l.expression = bracketed(v)))
            return l;
        if (v.endsWith(QLatin1String("mm")))
            v.chop(2);
        bool ok = false;
        l.millimetres = v.trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" must be millimetres or an expression in [ ]").arg(QLatin1String(name)));
        return l;
    }

    // Comparison is on the lower-cased value, so "TRUE" is accepted, while "1" or "yes" fail.
    bool flag(const char* name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString v = text(name).trimmed().toLower();
        if (v == u"true")
            return true;
        if (v == u"false")
            return false;
        fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name)));
    }

    // An absent attribute gives the constant true; a bracketed value gives an expression;
    // otherwise the value must be true or false.
    Condition condition(const char* name) const
    {
        Condition c;
        if (has(name) && (c.expression = bracketed(text(name))))
            return c;
        c.constant = flag(name, true);
        return c;
    }

    // The validity check applies only to a given value, so an invalid fallback such as QColor()
    // comes back unchanged when the attribute is absent.
    QColor color(const char* name, const QColor& fallback) const
    {
        if (!has(name))
            return fallback;
        const QColor c(text(name).trimmed());
        if (!c.isValid())
            fail(QStringLiteral("\"%1\" is not a colour").arg(text(name)));
        return c;
    }

    TemplateText templateText(const QString& value) const
    {
        try {
            return TemplateText::parse(value);
        } catch (const ReportError& e) {
            fail(e.message());
        }
    }

    // Starting from base lets every unset attribute inherit. The 9 passed to number is never used,
    // since the size is read only when present, and it must lie in (0, 400].
    QFont font(const QFont& base) const
    {
        QFont f = base;
        if (has("font-family"))
            f.setFamily(text("font-family"));
        if (has("font-size")) {
            const double size = number("font-size", 9);
            if (size <= 0 || size > 400)
                fail(QStringLiteral("the font size must lie between 0 and 400 points"));
            f.setPointSizeF(size);
        }
        f.setBold(flag("bold", base.bold()));
        f.setItalic(flag("italic", base.italic()));
        f.setUnderline(flag("underline", base.underline()));
        return f;
    }

    // ---- elements ------------------------------------------------------------------------------

    void readReport(ReportTemplate& t)
    {
        // The report's own font attributes are applied before m_font is set, so every object read
        // afterwards inherits them.
        checkAttributes({"title", "font-family", "font-size", "bold", "italic", "underline"});
        t.title = text("title");
        t.font = font(t.font);
        m_font = t.font;
        // readNextStartElement returns false at </report>, which ends the loop.
        while (m_reader.readNextStartElement()) {
            const auto name = m_reader.name();
            if (name == u"page") {
                readPage(t.page);
            } else if (name == u"band") {
                BandDef band = readBand();
                std::optional<BandDef>* slot = nullptr;
                switch (band.type) {
                case BandType::Overlay: slot = &t.overlay; break;
                case BandType::ReportTitle: slot = &t.reportTitle; break;
                case BandType::PageHeader: slot = &t.pageHeader; break;
                case BandType::ColumnHeader: slot = &t.columnHeader; break;
                case BandType::PageFooter: slot = &t.pageFooter; break;
                case BandType::Summary: slot = &t.summary; break;
                // MasterData, DetailData, GroupHeader and GroupFooter bands land here, so slot is
                // always set once the switch completes.
                default:
                    fail(QStringLiteral("a %1 band belongs inside <master>, <group> or <detail>").arg(bandTypeName(band.type)));
                }
                // A repeated band of the same type is rejected rather than replacing the first.
                if (*slot)
                    fail(QStringLiteral("the report has a second %1 band").arg(bandTypeName(band.type)));
                *slot = std::move(band);
            } else if (name == u"master") {
                // Masters may repeat and keep document order.
                t.masters.push_back(readMaster());
            } else {
                fail(QStringLiteral("unknown element <%1>").arg(name.toString()));
            }
        }
    }

    void readPage(PageDef& page)
    {
        checkAttributes({"paper", "width", "height", "orientation", "left", "right", "top", "bottom", "first-top"});
        // Lower-casing makes "A4", "a4" and "Letter" all match the table; an absent paper means
        // A4.
        const QString paper = text("paper", QStringLiteral("A4")).toLower();
        static const QList<std::pair<QString, QPageSize::PageSizeId>> papers{
            {QStringLiteral("a3"), QPageSize::A3}, {QStringLiteral("a4"), QPageSize::A4},
            {QStringLiteral("a5"), QPageSize::A5}, {QStringLiteral("letter"), QPageSize::Letter},
            {QStringLiteral("legal"), QPageSize::Legal}};
        // Either size attribute switches to a custom page that needs both, and the paper attribute
        // is then ignored even if it is unknown.
        if (has("width") || has("height")) {
            const double w = number("width", 0), h = number("height", 0);
            if (w <= 0 || h <= 0)
                fail(QStringLiteral("a custom page needs a width and a height in millimetres"));
            page.size = QPageSize(QSizeF(w, h), QPageSize::Millimeter);
        } else {
            bool found = false;
            for (const auto& [n, id] : papers) {
                if (n == paper) {
                    page.size = QPageSize(id);
                    found = true;
                }
            }
            if (!found)
                fail(QStringLiteral("unknown paper \"%1\"").arg(paper));
        }
        const QString orientation = text("orientation", QStringLiteral("portrait")).toLower();
        if (orientation != u"portrait" && orientation != u"landscape")
            fail(QStringLiteral("the orientation must be portrait or landscape"));
        page.orientation = orientation == u"landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        // Margins default to 10 mm; first-top is set only when given, so PageDef keeps its own
        // default otherwise.
        page.left = length("left", 10);
        page.right = length("right", 10);
        page.top = length("top", 10);
        page.bottom = length("bottom", 10);
        if (has("first-top"))
            page.firstTop = length("first-top");
        // Any content of <page> is discarded so the reader stands on </page> for readReport's next
        // step.
        m_reader.skipCurrentElement();
    }

    BandType bandType() const
    {
        static const BandType all[] = {BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader,
                                       BandType::MasterData, BandType::DetailData, BandType::GroupHeader,
                                       BandType::GroupFooter, BandType::PageFooter, BandType::Summary,
                                       BandType::Overlay};
        // An absent type becomes an empty string and gets its own message; otherwise the name is
        // compared case-insensitively with each bandTypeName.
        const QString t = text("type");
        for (BandType b : all) {
            if (bandTypeName(b).compare(t, Qt::CaseInsensitive) == 0)
                return b;
        }
        fail(t.isEmpty() ? QStringLiteral("a band needs a type") : QStringLiteral("unknown band type \"%1\"").arg(t));
    }

    BandDef readBand()
    {
        checkAttributes({"type", "name", "height", "visible", "can-split", "page-break-after", "close-up"});
        BandDef b;
        // Taken while the reader is still on the start tag, before the objects are read.
        b.sourceLine = static_cast<int>(m_reader.lineNumber());
        b.type = bandType();
        b.name = text("name", bandTypeName(b.type));
        b.height = length("height", 0);
        b.visible = condition("visible");
        b.canSplit = flag("can-split", false);
        b.pageBreakAfter = flag("page-break-after", false);
        b.closeUp = flag("close-up", false);
        // Every child element of a band is read as an object, using the report font as its base.
        while (m_reader.readNextStartElement())
            b.objects.push_back(readObject(m_font));
        return b;
    }

    ReportObject readObject(const QFont& base)
    {
        ReportObject o;
        o.sourceLine = static_cast<int>(m_reader.lineNumber());
        const auto name = m_reader.name();
        const QStringList common{"x", "y", "width", "height", "visible"};
        const QStringList textual{"font-family", "font-size", "bold", "italic", "underline", "color", "align",
                                  "valign", "wrap", "grow", "format", "padding", "frame", "frame-width",
                                  "frame-color", "fill"};
        // An unknown element fails before its attributes are checked, and each kind accepts the
        // common attributes plus its own.
        if (name == u"text" || name == u"richtext") {
            o.kind = name == u"text" ? ReportObject::Kind::Text : ReportObject::Kind::RichText;
            checkAttributes(common + textual);
        } else if (name == u"picture") {
            o.kind = ReportObject::Kind::Picture;
            checkAttributes(common + QStringList{"file", "keep-aspect"});
        } else if (name == u"line") {
            o.kind = ReportObject::Kind::Line;
            checkAttributes(common + QStringList{"line-width", "color"});
        } else if (name == u"rect") {
            o.kind = ReportObject::Kind::Rect;
            checkAttributes(common + QStringList{"line-width", "color", "fill"});
        } else {
            fail(QStringLiteral("unknown object <%1>").arg(name.toString()));
        }
        o.x = length("x");
        o.y = length("y");
        o.width = length("width");
        o.height = length("height");
        o.visible = condition("visible");
        switch (o.kind) {
        case ReportObject::Kind::Text:
        case ReportObject::Kind::RichText:
            readTextAttributes(o, base);
            // readElementText consumes up to the end tag and fails on any child element, so markup
            // inside <richtext> must be escaped. It is also why this branch returns without the
            // skipCurrentElement the other kinds need.
            o.text = templateText(m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
            return o;
        case ReportObject::Kind::Picture:
            // A missing file gives an empty text, and keep-aspect defaults to true.
            o.file = templateText(text("file"));
            o.keepAspect = flag("keep-aspect", true);
            break;
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Rect:
            // checkAttributes rejects fill on <line>, so a line's fill is always the invalid
            // fallback.
            o.lineWidth = number("line-width", 0.2);
            o.lineColor = color("color", Qt::black);
            o.fill = color("fill", QColor());
            break;
        }
        // Children of picture, line and rect elements are skipped unread.
        m_reader.skipCurrentElement();
        return o;
    }

    void readTextAttributes(ReportObject& o, const QFont& base)
    {
        o.font = font(base);
        o.color = color("color", Qt::black);
        // The accepted spelling is "center"; "centre" fails.
        const QString align = text("align", QStringLiteral("left")).toLower();
        if (align == u"left")
            o.horizontal = Qt::AlignLeft;
        else if (align == u"center")
            o.horizontal = Qt::AlignHCenter;
        else if (align == u"right")
            o.horizontal = Qt::AlignRight;
        else
            fail(QStringLiteral("align must be left, center or right"));
        const QString valign = text("valign", QStringLiteral("top")).toLower();
        if (valign == u"top")
            o.vertical = Qt::AlignTop;
        else if (valign == u"middle")
            o.vertical = Qt::AlignVCenter;
        else if (valign == u"bottom")
            o.vertical = Qt::AlignBottom;
        else
            fail(QStringLiteral("valign must be top, middle or bottom"));
        // Rich text always wraps and grows with its content.
        const bool rich = o.kind == ReportObject::Kind::RichText;
        // rich only sets the default: both attributes are read and, when present, override it.
        o.wrap = flag("wrap", rich);
        o.grow = flag("grow", rich);
        o.format = text("format");
        o.padding = number("padding", 0.5);
        o.lineWidth = number("frame-width", 0.2);
        o.lineColor = color("frame-color", Qt::black);
        o.fill = color("fill", QColor());
        // A comma list such as "left, top" sets FrameLeft and FrameTop, and empty items and "none"
        // add nothing; flags are OR-ed onto o.frameSides.
        const QString frame = text("frame", QStringLiteral("none")).toLower();
        for (const QString& side : frame.split(u',', Qt::SkipEmptyParts)) {
            const QString s = side.trimmed();
            if (s == u"all")
                o.frameSides |= FrameAll;
            else if (s == u"left")
                o.frameSides |= FrameLeft;
            else if (s == u"top")
                o.frameSides |= FrameTop;
            else if (s == u"right")
                o.frameSides |= FrameRight;
            else if (s == u"bottom")
                o.frameSides |= FrameBottom;
            else if (s != u"none")
                fail(QStringLiteral("unknown frame side \"%1\"").arg(s));
        }
    }

    BandDef readBandOf(BandType expected)
    {
        if (m_reader.name() != u"band")
            fail(QStringLiteral("expected a %1 band, found <%2>").arg(bandTypeName(expected), m_reader.name().toString()));
        BandDef b = readBand();
        // The band has been read in full by now, so a wrong type is reported at the line after its
        // content.
        if (b.type != expected)
            fail(QStringLiteral("a %1 band does not belong here").arg(bandTypeName(b.type)));
        return b;
    }

    MasterDef readMaster()
    {
        // Unlike <detail>, a master's dataset may be empty.
        checkAttributes({"dataset"});
        MasterDef m;
        m.dataSet = text("dataset");
        bool haveBand = false;
        while (m_reader.readNextStartElement()) {
            const auto name = m_reader.name();
            if (name == u"group") {
                // All levels of nesting go into m.groups through readGroup's recursion, outermost
                // first, which is why only one group may sit directly in <master>.
                if (!m.groups.empty())
                    fail(QStringLiteral("nest groups inside each other; a master has one outer group"));
                readGroup(m.groups);
            } else if (name == u"detail") {
                m.details.push_back(readDetail());
            } else if (name == u"band") {
                if (haveBand)
                    fail(QStringLiteral("a master has one MasterData band"));
                // The band may come before or after the groups and details, but must appear
                // exactly once.
                m.band = readBandOf(BandType::MasterData);
                haveBand = true;
            } else {
                fail(QStringLiteral("unknown element <%1> in <master>").arg(name.toString()));
            }
        }
        if (!haveBand)
            fail(QStringLiteral("<master> needs a MasterData band"));
        return m;
    }

    // Groups are read (and later printed) one level inside the other; a report needs a few, and a
    // damaged template's thousands would overflow the stack.
    static constexpr size_t MaxGroups = 64;

    void readGroup(std::vector<GroupDef>& groups)
    {
        // With 64 groups already read, the 65th fails before any of its attributes are read.
        if (groups.size() >= MaxGroups)
            fail(QStringLiteral("groups nested more than %1 deep").arg(MaxGroups));
        checkAttributes({"condition"});
        GroupDef g;
        g.condition = templateText(text("condition"));
        // The group is addressed by index because the nested readGroup appends to the same vector
        // and may reallocate it, which would leave a reference to g dangling.
        const size_t index = groups.size();
        groups.push_back(std::move(g));
        bool nested = false;
        while (m_reader.readNextStartElement()) {
            if (m_reader.name() == u"group") {
                if (nested)
                    fail(QStringLiteral("a group holds at most one inner group"));
                nested = true;
                readGroup(groups);
                continue;
            }
            if (m_reader.name() != u"band")
                fail(QStringLiteral("unknown element <%1> in <group>").arg(m_reader.name().toString()));
            BandDef b = readBand();
            // The slot is picked before the type is checked, but fail throws before a wrong slot
            // is ever used.
            std::optional<BandDef>& slot = b.type == BandType::GroupHeader ? groups[index].header : groups[index].footer;
            if (b.type != BandType::GroupHeader && b.type != BandType::GroupFooter)
                fail(QStringLiteral("a %1 band does not belong in a group").arg(bandTypeName(b.type)));
            if (slot)
                fail(QStringLiteral("the group has a second %1 band").arg(bandTypeName(b.type)));
            slot = std::move(b);
        }
    }

    DetailDef readDetail()
    {
        checkAttributes({"dataset", "key", "master-key"});
        DetailDef d;
        d.dataSet = text("dataset");
        d.key = text("key");
        // master-key falls back to key when absent.
        d.masterKey = text("master-key", d.key);
        if (d.dataSet.isEmpty() || d.key.isEmpty())
            fail(QStringLiteral("<detail> needs a dataset and a key"));
        bool haveBand = false;
        while (m_reader.readNextStartElement()) {
            // The second child of any kind fails before it is read, and every child must be a
            // DetailData band.
            if (haveBand)
                fail(QStringLiteral("a detail has one DetailData band"));
            d.band = readBandOf(BandType::DetailData);
            haveBand = true;
        }
        if (!haveBand)
            fail(QStringLiteral("<detail> needs a DetailData band"));
        return d;
    }

    QXmlStreamReader m_reader;
    QString m_source;
    // Replaced by the report font in readReport before any band is read.
    QFont m_font = QFont(QStringLiteral("DejaVu Sans"), 9);
};

}

namespace TemplateLoader {

ReportTemplate loadString(const QString& xml, const QString& sourceName)
{
    // A fresh Loader per call, so no reader state carries over between templates.
    return Loader(xml, sourceName).load();
}

ReportTemplate loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report template %1 cannot be read: %2").arg(path, file.errorString()));
    // The file is decoded as UTF-8 before parsing, so the reader is given text rather than bytes.
    return loadString(QString::fromUtf8(file.readAll()), path);
}

}
