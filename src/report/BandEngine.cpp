/*
 * Turns a report template and its data sets into a PreparedReport of pages. run() first binds
 * every expression node in the template to a live value: field nodes to a FieldValue reading one
 * slot of a DataSource, SUM and COUNT nodes to an Aggregate fed by one master's rows. It then
 * makes a pass that reads each master data set row by row, opening and closing groups, printing
 * data and detail bands, and feeding aggregates. Each band is laid out as items at its own origin,
 * and put() places it at m_y, splitting or moving it to a new page. When TOTALPAGES is used, a
 * second pass runs with the first pass's page count.
 */
#include "BandEngine.h"

#include "ReportError.h"
#include "RichTextLayout.h"
#include "TextMeasure.h"
#include "richtext/Rtf.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <utility>

namespace {

// Tolerance, in millimetres, for comparing positions, so that rounding does not push a line that
// fits exactly onto the next page.
constexpr double Epsilon = 1e-6;

// A data set as the run reads it: the fields the template uses ("slots"), the current row's
// values, and the row before it (which group footers show).
struct DataSource {
    QString name;
    ReportDataSet* dataSet = nullptr;
    // fieldIndex[i] is the data set's column for slot i; current and previous hold values in the
    // same slot order.
    std::vector<int> fieldIndex;
    std::vector<ReportValue> current, previous;
    // The row that FieldValue reads: current as a rule, previous while group footers print, or one
    // stored row of a materialised detail set.
    const std::vector<ReportValue>* view = &current;
    // A detail data set is read once into memory and indexed by its key.
    bool materialised = false;
    // Every row of a materialised set, each in slot order.
    std::vector<std::vector<ReportValue>> rows;
    // Maps a row's key text to the indexes of its rows in `rows`, in reading order.
    QHash<QString, std::vector<int>> rowsByKey;

    // Returns the slot for a field, adding one on first use; asking for "A", "B", then "A" gives
    // slots 0, 1, 0. A new slot is filled at once from the data set's present row (null at its
    // end), so a field bound mid-run already holds a value.
    int slot(const QString& field)
    {
        const int index = dataSet->fieldIndex(field);
        if (index < 0)
            throw ReportError(QStringLiteral("The data set \"%1\" has no field \"%2\"").arg(name, field));
        for (size_t i = 0; i < fieldIndex.size(); ++i) {
            if (fieldIndex[i] == index)
                return static_cast<int>(i);
        }
        // Stored rows were copied with the slots known then; a new slot would have no value in
        // them.
        if (materialised)
            throw ReportError(QStringLiteral("The field \"%1\" of \"%2\" is used too late in the run").arg(field, name));
        fieldIndex.push_back(index);
        current.push_back(dataSet->eof() ? ReportValue() : dataSet->value(index));
        previous.emplace_back();
        return static_cast<int>(fieldIndex.size() - 1);
    }

    // Copies the data set's present row into `current`, slot by slot; at the end of the set every
    // slot becomes null.
    void load()
    {
        const bool atEnd = dataSet->eof();
        for (size_t i = 0; i < fieldIndex.size(); ++i)
            current[i] = atEnd ? ReportValue() : dataSet->value(fieldIndex[i]);
    }
};

// Reads its slot through the source's view pointer, so one bound node shows the current row, the
// previous row or a detail row, depending on where the source points at the moment.
class FieldValue : public BoundValue {
public:
    FieldValue(DataSource* source, int slot) : m_source(source), m_slot(slot) {}
    ReportValue value() const override { return (*m_source->view)[static_cast<size_t>(m_slot)]; }
    QString displayFormat() const override
    {
        return m_source->dataSet->displayFormat(m_source->fieldIndex[static_cast<size_t>(m_slot)]);
    }

private:
    DataSource* m_source;
    int m_slot;
};

// A running SUM or COUNT. It adds up the rows of one master band and starts again at the start
// of its group, of each page, or never (the summary).
class Aggregate : public BoundValue {
public:
    enum class Scope { Group, Page, Report };

    bool count = false;
    const ExprNode* argument = nullptr;
    // Index into m_masters of the master whose printed rows call add().
    int master = 0;        // the master whose rows it adds up
    Scope scope = Scope::Report;
    // groupMaster is the master that holds the footer where the aggregate stands; group resets in
    // openGroups match on it, not on `master`.
    int group = -1;        // for Scope::Group: the group and the master that holds it
    int groupMaster = -1;

    // Called at the start of each pass, and at the start of each page or group for those scopes.
    void reset()
    {
        m_whole = 0;
        m_decimal = Money();
        m_isDecimal = false;
        m_rows = 0;
    }

    // Every call counts a row, even when the argument is null; COUNT needs nothing more. SUM adds
    // integers exactly in qint64 until a value overflows or is not an integer, then carries on in
    // Money. Example: 5 and 7 give m_whole 12; a following 2.5 turns the total into Money 12 + 2.5
    // = 14.5.
    void add(EvalContext& context)
    {
        ++m_rows;
        if (count)
            return;
        const ReportValue v = Expression::evaluate(*argument, context);
        if (v.isNull())
            return;
        qint64 whole = 0;
        // __builtin_add_overflow returns true on overflow, so the sum is only kept when it fits.
        if (!m_isDecimal && v.type() == ReportValue::Type::Integer && !__builtin_add_overflow(m_whole, v.asInteger(), &whole)) {
            m_whole = whole;
            return;
        }
        if (!m_isDecimal) {
            m_decimal = Money::fromInt(m_whole);
            m_isDecimal = true;
        }
        // The value that overflowed or was not an integer is added as Money, after the whole part
        // moved over.
        m_decimal += v.toMoney();
    }

    // COUNT gives the rows added, nulls included; SUM gives an integer until it has switched to
    // Money.
    ReportValue value() const override
    {
        if (count)
            return m_rows;
        return m_isDecimal ? ReportValue(m_decimal) : ReportValue(m_whole);
    }

    // A SUM of a bare field shows with that field's display format; anything else has none.
    QString displayFormat() const override
    {
        if (!count && argument && argument->kind == ExprNode::Kind::Field && argument->bound)
            return argument->bound->displayFormat();
        return {};
    }

private:
    qint64 m_whole = 0;
    Money m_decimal;
    bool m_isDecimal = false;
    qint64 m_rows = 0;
};

// A band laid out with its top at 0; height can exceed the band's nominal height when objects
// grow.
struct BandLayout {
    double height = 0;
    std::vector<PageItem> items;
};

// lastKey is the key text of the group's condition when the group was opened; breakAfter comes
// from its header's pageBreakAfter.
struct GroupRun {
    const GroupDef* def = nullptr;
    int index = 0;   // in the master's groups
    bool active = true;
    QString lastKey;
    bool breakAfter = false;
};

struct DetailRun {
    const DetailDef* def = nullptr;
    DataSource* source = nullptr;
    // keySlot is the key field's slot in the detail source; masterKeySlot is the matching field's
    // slot in the master's source.
    int keySlot = -1;
    int masterKeySlot = -1;
};

struct MasterRun {
    const MasterDef* def = nullptr;
    DataSource* source = nullptr;
    std::vector<GroupRun> groups;
    std::vector<DetailRun> details;
    std::vector<Aggregate*> aggregates;   // fed by this master's rows
};

// metrics is initialised from font, which is declared before it, so the order of these members
// matters.
struct FontInfo {
    QFont font;
    QFontMetricsF metrics{font};
    double lineHeight = 0;
};

}

// Also serves as the EvalContext for every expression it evaluates: variables, page number and
// total pages.
class BandEngine::Impl : public EvalContext {
public:
    explicit Impl(const EngineInputs& inputs) : in(inputs), tpl(*inputs.report) {}

    // The destructor unbinds as well, so nodes are released even when binding or a pass throws.
    PreparedReport run()
    {
        bindAll();
        pass();
        // TOTALPAGES evaluates to 0 in the first pass; the second starts from an empty output and
        // sees the first pass's page count.
        if (m_usesTotalPages) {
            m_totalPages = m_out.pageCount();
            pass();
        }
        unbindAll();
        return std::move(m_out);
    }

    // Template nodes must not keep pointers into this object's values once it is gone.
    ~Impl() override
    {
        unbindAll();
    }

    // ---- EvalContext ------------------------------------------------------------------------

    ReportValue variable(const QString& name) override
    {
        const auto it = in.variables->constFind(name.toLower());
        if (it == in.variables->constEnd())
            return {};
        if (!it->expression)
            return it->value;
        if (m_variableDepth > 16)
            throw ReportError(QStringLiteral("The variable \"%1\" refers to itself").arg(name));
        bindVariable(it.key(), *it->expression);
        ++m_variableDepth;
        // The depth is restored on failure too, so later evaluations do not start too deep.
        try {
            ReportValue v = it->expression->value(*this);
            --m_variableDepth;
            return v;
        } catch (...) {
            --m_variableDepth;
            throw;
        }
    }

    // Pages are counted from 1; startPage increments before anything on the page is evaluated.
    int page() override { return m_pageNumber; }
    int totalPages() override { return m_totalPages; }

private:
    // ---- binding ----------------------------------------------------------------------------

    DataSource* source(const QString& name)
    {
        const QString key = name.toLower();
        if (DataSource* known = m_byName.value(key))
            return known;
        ReportDataSet* ds = in.dataSets.value(key);
        if (!ds)
            throw ReportError(QStringLiteral("The report uses the data set \"%1\", which the program does not provide").arg(name));
        // The same data set may be known under several names: it is read through one source.
        auto found = m_sources.find(ds);
        if (found == m_sources.end()) {
            ds->open();
            ds->first();
            // Elements of an unordered_map keep their addresses when it grows, so pointers in
            // m_byName and FieldValue stay valid.
            found = m_sources.try_emplace(ds).first;
            found->second.name = name;
            found->second.dataSet = ds;
        }
        m_byName.insert(key, &found->second);
        return &found->second;
    }

    // A deque keeps earlier elements in place when one is added at the back, so node.bound stays
    // valid for every field bound before.
    void bindField(ExprNode& node)
    {
        DataSource* s = source(node.name);
        m_fieldValues.emplace_back(s, s->slot(node.field));
        node.bound = &m_fieldValues.back();
        m_boundNodes.push_back(&node);
    }

    // Where SUM and COUNT may stand and what they add up by default; the default value forbids
    // them.
    struct AggregateHome {
        bool allowed = false;
        int master = 0;
        Aggregate::Scope scope = Aggregate::Scope::Report;
        int group = -1;
    };

    // Compares band names case-insensitively; the first master with the name wins.
    int masterOfBand(const QString& bandName) const
    {
        for (size_t i = 0; i < tpl.masters.size(); ++i) {
            if (tpl.masters[i].band.name.compare(bandName, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        throw ReportError(QStringLiteral("SUM and COUNT name the data band \"%1\", which the report does not have").arg(bandName));
    }

    // SUM takes the expression to add and an optional band name; COUNT takes only the optional
    // band name, as its last argument. Without a band name the aggregate adds up the home's
    // master, which is master 0 for page footers and the summary. The aggregate is registered with
    // the master it adds up, which feeds it row by row.
    void bindAggregate(ExprNode& node, const AggregateHome& home, const QString& bandName)
    {
        if (!home.allowed)
            throw ReportError(QStringLiteral("%1 can only be used in group footers, page footers and the summary (band %2)").arg(node.name, bandName));
        if (tpl.masters.empty())
            throw ReportError(QStringLiteral("%1 needs a data band to add up (band %2)").arg(node.name, bandName));
        auto agg = std::make_unique<Aggregate>();
        agg->count = node.name == u"COUNT";
        agg->scope = home.scope;
        agg->group = home.group;
        agg->master = home.master;
        agg->groupMaster = home.master;
        const ExprNode* bandArg = nullptr;
        if (agg->count) {
            if (!node.args.empty())
                bandArg = node.args.back().get();
        } else {
            agg->argument = node.args[0].get();
            if (node.args.size() > 1)
                bandArg = node.args[1].get();
        }
        if (bandArg) {
            // The band must be a literal, since it is resolved once here and not per row.
            if (bandArg->kind != ExprNode::Kind::Literal)
                throw ReportError(QStringLiteral("%1 names its data band as a quoted text (band %2)").arg(node.name, bandName));
            agg->master = masterOfBand(bandArg->literal.toText());
        }
        node.bound = agg.get();
        m_boundNodes.push_back(&node);
        m_masters[static_cast<size_t>(agg->master)].aggregates.push_back(agg.get());
        m_aggregates.push_back(std::move(agg));
    }

    // TOTALPAGES anywhere in the template makes run() take a second pass.
    void bindNode(ExprNode& node, const AggregateHome& home, const QString& bandName)
    {
        if (node.kind == ExprNode::Kind::Field)
            bindField(node);
        else if (node.isAggregate())
            bindAggregate(node, home, bandName);
        else if (node.kind == ExprNode::Kind::Call && node.name == u"TOTALPAGES")
            m_usesTotalPages = true;
    }

    void bindExpression(const Expression& e, const AggregateHome& home, const QString& band)
    {
        e.visit([&](ExprNode& n) { bindNode(n, home, band); });
    }
    void bindText(const TemplateText& t, const AggregateHome& home, const QString& band)
    {
        t.visit([&](ExprNode& n) { bindNode(n, home, band); });
    }
    void bindLength(const Length& l, const AggregateHome& home, const QString& band)
    {
        if (l.expression)
            bindExpression(*l.expression, home, band);
    }
    void bindCondition(const Condition& c, const AggregateHome& home, const QString& band)
    {
        if (c.expression)
            bindExpression(*c.expression, home, band);
    }

    // Binds the band's height, visibility and, per object, position, size, visibility, text and
    // file name; any error is reported with the band's name.
    void bindBand(const BandDef& band, const AggregateHome& home)
    {
        try {
            bindLength(band.height, home, band.name);
            bindCondition(band.visible, home, band.name);
            for (const ReportObject& o : band.objects) {
                for (const Length* l : {&o.x, &o.y, &o.width, &o.height})
                    bindLength(*l, home, band.name);
                bindCondition(o.visible, home, band.name);
                bindText(o.text, home, band.name);
                bindText(o.file, home, band.name);
            }
        } catch (const AppError& e) {
            throw ReportError(QStringLiteral("%1 (band %2)").arg(e.message(), band.name));
        }
    }

    // Binds each variable at most once; variables get the default home, so SUM and COUNT are
    // rejected inside them.
    void bindVariable(const QString& key, const TemplateText& text)
    {
        if (m_boundVariables.contains(key))
            return;
        m_boundVariables.insert(key);
        bindText(text, AggregateHome{}, QStringLiteral("variable %1").arg(key));
    }

    // An empty condition never groups. A condition that is just one variable groups only when the
    // variable exists and is not empty; any other condition groups.
    bool groupIsActive(const GroupDef& g)
    {
        if (g.condition.isEmpty())
            return false;
        const Expression* e = g.condition.soleExpression();
        if (!e || e->root()->kind != ExprNode::Kind::Variable)
            return true;
        // A group on a variable that is unset or empty does not group.
        const auto it = in.variables->constFind(e->root()->name.toLower());
        if (it == in.variables->constEnd())
            return false;
        return it->expression ? !it->expression->isEmpty() : !it->value.toText().isEmpty();
    }

    // Order matters: masters get their sources first, then variables, the fixed bands, page
    // footer, summary and margins are bound, then each master's groups, data band and details.
    // Detail sets are read into memory only at the end, once every slot they need is known, since
    // slot() throws after that.
    void bindAll()
    {
        m_masters.resize(tpl.masters.size());
        for (size_t i = 0; i < tpl.masters.size(); ++i) {
            const MasterDef& def = tpl.masters[i];
            MasterRun& m = m_masters[i];
            m.def = &def;
            QString dataSet = def.dataSet.isEmpty() ? in.mainDataSet : def.dataSet;
            if (dataSet.isEmpty())
                throw ReportError(QStringLiteral("The band %1 names no data set, and the report has no main data set").arg(def.band.name));
            m.source = source(dataSet);
        }
        for (auto it = in.variables->constBegin(); it != in.variables->constEnd(); ++it) {
            if (it->expression)
                bindVariable(it.key(), *it->expression);
        }
        // Page footer aggregates start over on each page, the summary's never.
        const auto pageHome = AggregateHome{true, 0, Aggregate::Scope::Page, -1};
        const auto reportHome = AggregateHome{true, 0, Aggregate::Scope::Report, -1};
        for (const auto* band : {&tpl.overlay, &tpl.reportTitle, &tpl.pageHeader, &tpl.columnHeader})
            if (*band)
                bindBand(**band, AggregateHome{});
        if (tpl.pageFooter)
            bindBand(*tpl.pageFooter, pageHome);
        if (tpl.summary)
            bindBand(*tpl.summary, reportHome);
        for (const Length* l : {&tpl.page.left, &tpl.page.right, &tpl.page.top, &tpl.page.bottom})
            bindLength(*l, AggregateHome{}, QStringLiteral("page"));
        if (tpl.page.firstTop)
            bindLength(*tpl.page.firstTop, AggregateHome{}, QStringLiteral("page"));

        for (size_t i = 0; i < m_masters.size(); ++i) {
            MasterRun& m = m_masters[i];
            const MasterDef& def = *m.def;
            for (size_t g = 0; g < def.groups.size(); ++g) {
                const GroupDef& gd = def.groups[g];
                GroupRun run;
                run.def = &gd;
                run.index = static_cast<int>(g);
                // Inactive groups are kept in the list, so group indexes still match the template,
                // but their condition, header and footer are never bound.
                run.active = groupIsActive(gd);
                if (run.active) {
                    bindText(gd.condition, AggregateHome{}, QStringLiteral("group condition"));
                    if (gd.header)
                        bindBand(*gd.header, AggregateHome{});
                    if (gd.footer)
                        bindBand(*gd.footer, AggregateHome{true, static_cast<int>(i), Aggregate::Scope::Group, static_cast<int>(g)});
                }
                m.groups.push_back(run);
            }
            bindBand(def.band, AggregateHome{});
            for (const DetailDef& dd : def.details) {
                DetailRun d;
                d.def = &dd;
                d.source = source(dd.dataSet);
                bindBand(dd.band, AggregateHome{});
                // The key slots are added after the band's own fields; both precede
                // materialisation.
                d.keySlot = d.source->slot(dd.key);
                d.masterKeySlot = m.source->slot(dd.masterKey);
                m.details.push_back(d);
            }
        }
        for (MasterRun& m : m_masters) {
            for (DetailRun& d : m.details)
                materialise(*d.source, d.keySlot);
        }
    }

    // Reads the whole set from its first row to its end, storing each row and indexing it under
    // the text of its key. It runs at most once per source, which may serve several details.
    void materialise(DataSource& s, int keySlot)
    {
        if (s.materialised)
            return;
        s.dataSet->first();
        while (!s.dataSet->eof()) {
            s.load();
            s.rowsByKey[s.current[static_cast<size_t>(keySlot)].keyText()].push_back(static_cast<int>(s.rows.size()));
            s.rows.push_back(s.current);
            s.dataSet->next();
        }
        s.materialised = true;
    }

    // Clears every bound pointer set during binding, so the template holds none into this run.
    void unbindAll()
    {
        for (ExprNode* n : m_boundNodes)
            n->bound = nullptr;
        m_boundNodes.clear();
    }

    // ---- evaluation helpers -----------------------------------------------------------------

    double length(const Length& l)
    {
        if (!l.expression)
            return l.millimetres;
        return ReportUnits::toMillimetres(l.expression->evaluate(*this).toMoney().toDouble());
    }

    bool visible(const Condition& c)
    {
        return c.expression ? c.expression->evaluate(*this).toBool() : c.constant;
    }

    // Measured once per object and cached; unordered_map references stay valid as more fonts are
    // added.
    const FontInfo& fontInfo(const ReportObject& o)
    {
        auto it = m_fonts.find(&o);
        if (it != m_fonts.end())
            return it->second;
        FontInfo f{TextMeasure::layoutFont(o.font)};
        f.lineHeight = TextMeasure::lineHeight(f.font);
        return m_fonts.emplace(&o, f).first->second;
    }

    // Images are cached by file name, failures included, so a missing file is looked up once.
    // Auto-transform applies the orientation stored in the image.
    QImage image(const QString& file)
    {
        auto it = m_images.constFind(file);
        if (it != m_images.constEnd())
            return *it;
        QImage img;
        if (QFileInfo(file).isFile()) {
            QImageReader reader(file);
            reader.setAutoTransform(true);
            img = reader.read();
        }
        m_images.insert(file, img);
        return img;
    }

    // ---- band layout ------------------------------------------------------------------------

    BandState beginState(const BandDef& def)
    {
        BandState st;
        st.type = def.type;
        st.name = def.name;
        st.visible = visible(def.visible);
        st.height = length(def.height);
        st.pageBreakAfter = def.pageBreakAfter;
        if (in.beginBand)
            in.beginBand(st);
        return st;
    }

    // Text that expands to nothing prints nothing unless the box has a frame or fill. Without
    // wrapping, lines are cut at line breaks and keep their offset in the whole text: "ab\ncd"
    // gives ("ab", 0) and ("cd", 3).
    void layoutText(const ReportObject& o, const QRectF& r, BandLayout& out)
    {
        const QString text = o.text.expand(*this, o.format);
        if (text.isEmpty() && !o.frameSides && !o.fill.isValid())
            return;
        if (o.kind == ReportObject::Kind::RichText && Rtf::isRtf(text)) {
            layoutRichText(o, r, text, out);
            return;
        }
        const FontInfo& f = fontInfo(o);
        const double inner = r.width() - 2 * o.padding;
        const QString whole = TextMeasure::plainLineBreaks(text);
        std::vector<TextMeasure::TextPiece> lines;
        if (o.wrap) {
            lines = TextMeasure::wrap(whole, f.font, inner);
        } else {
            qsizetype start = 0;
            for (const QString& line : whole.split(u'\n')) {
                lines.push_back({line, start});
                start += line.size() + 1;
            }
        }
        if (!o.grow) {
            // Lines that fit, at least one: a 12 mm box with 1 mm padding and 4.5 mm lines fits
            // floor(10 / 4.5) = 2, so a third line is dropped and the second ends in "…".
            const auto fit = static_cast<size_t>(std::max(1.0, std::floor((r.height() - 2 * o.padding + Epsilon) / f.lineHeight)));
            if (lines.size() > fit) {
                lines.resize(fit);
                lines.back().text += QChar(0x2026);
            }
        }
        // A line cut at the box's edge would show a figure without its leading digits (right
        // aligned) or half a letter: it ends in "…" instead.
        std::vector<TextLine> placed;
        placed.reserve(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            TextLine& line = placed.emplace_back();
            line.text = TextMeasure::elide(lines[i].text, f.metrics, inner);
            line.rect = QRectF(0, static_cast<double>(i) * f.lineHeight, inner, f.lineHeight);
            line.source = lines[i].start;
        }
        placeText(o, r, f.font, std::move(placed), out, whole);
    }

    // RTF laid out at the box's inner width with its own fonts, colours, paragraphs and bullets.
    // A box that does not grow keeps the lines that fit whole.
    void layoutRichText(const ReportObject& o, const QRectF& r, const QString& rtf, BandLayout& out)
    {
        QTextDocument document;
        Rtf::read(rtf, document);
        const double inner = r.width() - 2 * o.padding;
        QString whole;
        std::vector<TextLine> lines = RichTextLayout::lines(document, o.font, o.color, inner, &whole);
        if (!o.grow) {
            size_t fit = 1;
            while (fit < lines.size() && lines[fit].rect.bottom() <= r.height() - 2 * o.padding + Epsilon)
                ++fit;
            lines.resize(std::min(fit, lines.size()));
        }
        placeText(o, r, fontInfo(o).font, std::move(lines), out, whole);
    }

    // A text item of the lines (placed from 0,0 inside the padding) in the box, grown when the
    // object grows and aligned vertically as it asks.
    void placeText(const ReportObject& o, const QRectF& r, const QFont& font, std::vector<TextLine> lines, BandLayout& out,
                   const QString& whole = QString())
    {
        const double block = lines.empty() ? 0 : lines.back().rect.bottom();
        const double height = o.grow ? std::max(r.height(), block + 2 * o.padding) : r.height();
        double top = r.top() + o.padding;
        if (o.vertical & Qt::AlignVCenter)
            top = r.top() + (height - block) / 2;
        else if (o.vertical & Qt::AlignBottom)
            top = r.top() + height - o.padding - block;
        for (TextLine& line : lines)
            line.rect.translate(r.left() + o.padding, top);

        TextItem item;
        item.rect = QRectF(r.left(), r.top(), r.width(), height);
        item.font = font;
        item.color = o.color;
        item.horizontal = o.horizontal;
        item.frameSides = o.frameSides;
        item.frameWidth = o.lineWidth;
        item.frameColor = o.lineColor;
        item.fill = o.fill;
        item.lines = std::move(lines);
        item.whole = whole;
        // A grown item makes the band taller.
        out.height = std::max(out.height, item.rect.bottom());
        out.items.emplace_back(std::move(item));
    }

    // No file name, a missing file or an unreadable image prints nothing. Keeping the aspect
    // scales the image to fit and anchors it at the top left: 400×200 pixels in a 50×50 mm box
    // gives 50×25 mm.
    void layoutPicture(const ReportObject& o, const QRectF& r, BandLayout& out)
    {
        const QString file = o.file.expand(*this).trimmed();
        if (file.isEmpty())
            return;
        const QImage img = image(file);
        if (img.isNull())
            return;
        QRectF target = r;
        if (o.keepAspect && img.width() > 0 && img.height() > 0) {
            const QSizeF scaled = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(r.topLeft(), scaled);
        }
        out.items.emplace_back(PictureItem{target, img, file, o.keepAspect});
    }

    // Where an object stands in its band, and the items it printed.
    struct ObjectRoom {
        double top = 0, bottom = 0;
        size_t first = 0, end = 0;
    };

    // Hidden objects are skipped, unless the band closes up, where they count as room that printed
    // nothing.
    BandLayout layoutBand(const BandDef& def, double height)
    {
        BandLayout out;
        out.height = height;
        std::vector<ObjectRoom> printed, empty;
        for (const ReportObject& o : def.objects) {
            const bool shown = visible(o.visible);
            if (!shown && !def.closeUp)
                continue;
            const QRectF r(length(o.x), length(o.y), length(o.width), length(o.height));
            const size_t first = out.items.size();
            if (shown) {
                switch (o.kind) {
                case ReportObject::Kind::Text:
                case ReportObject::Kind::RichText:
                    layoutText(o, r, out);
                    break;
                case ReportObject::Kind::Picture:
                    layoutPicture(o, r, out);
                    break;
                case ReportObject::Kind::Line:
                    // A line runs from the top-left corner by the width and height, which may be
                    // negative; the room below uses min and max for that.
                    out.items.emplace_back(LineItem{r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()), o.lineWidth, o.lineColor});
                    break;
                case ReportObject::Kind::Rect:
                    out.items.emplace_back(RectItem{r, o.lineWidth, o.lineColor, o.fill});
                    break;
                }
            }
            // The room reaches down to its lowest item, so grown text counts with its full height.
            ObjectRoom room{std::min(r.top(), r.bottom()), std::max(r.top(), r.bottom()), first, out.items.size()};
            for (size_t i = room.first; i < room.end; ++i)
                room.bottom = std::max(room.bottom, itemBottom(out.items[i]));
            (room.end > room.first ? printed : empty).push_back(room);
        }
        if (def.closeUp)
            closeUp(out, height, printed, empty);
        return out;
    }

    // The room that only objects printing nothing take (within the band's height) is taken out:
    // each printed object moves up by what lies above it, and the band shrinks by all of it.
    static void closeUp(BandLayout& band, double height, const std::vector<ObjectRoom>& printed,
                        const std::vector<ObjectRoom>& empty)
    {
        std::vector<std::pair<double, double>> free;
        for (const ObjectRoom& room : empty) {
            // Empty objects with no height, or starting below the band, free nothing.
            if (room.bottom > room.top + Epsilon && room.top < height)
                free.emplace_back(std::max(0.0, room.top), std::min(height, room.bottom));
        }
        for (const ObjectRoom& room : printed) {
            std::vector<std::pair<double, double>> rest;
            for (const auto& [top, bottom] : free) {
                // A printed room that misses the span leaves it whole; otherwise the span keeps
                // only its parts above and below the room.
                if (room.bottom <= top + Epsilon || room.top >= bottom - Epsilon) {
                    rest.emplace_back(top, bottom);
                    continue;
                }
                if (room.top > top + Epsilon)
                    rest.emplace_back(top, room.top);
                if (room.bottom < bottom - Epsilon)
                    rest.emplace_back(room.bottom, bottom);
            }
            free = std::move(rest);
        }
        // Overlapping rooms of empty objects count once.
        std::sort(free.begin(), free.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& span : free) {
            if (!merged.empty() && span.first <= merged.back().second + Epsilon)
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        }
        double removed = 0;
        for (const auto& [top, bottom] : merged)
            removed += bottom - top;
        // Nothing to remove: the band stays as it is.
        if (removed <= Epsilon)
            return;
        band.height = height - removed;
        for (const ObjectRoom& room : printed) {
            // A rule (no height) may stand inside such room: it moves by the part above it.
            double above = 0;
            for (const auto& [top, bottom] : merged)
                above += std::max(0.0, std::min(bottom, room.top) - top);
            for (size_t i = room.first; i < room.end; ++i) {
                translate(band.items[i], 0, -above);
                // The height is raised again to cover moved items that reach lower.
                band.height = std::max(band.height, itemBottom(band.items[i]));
            }
        }
    }

    // Lines of a text item that end above `cut`.
    static size_t fittingLines(const TextItem& text, double cut)
    {
        size_t n = 0;
        while (n < text.lines.size() && text.lines[n].rect.bottom() <= cut + Epsilon)
            ++n;
        return n;
    }

    // Whether cutting at `cut` leaves anything above the cut.
    static bool canCut(const BandLayout& band, double cut)
    {
        for (const PageItem& item : band.items) {
            if (itemBottom(item) <= cut + Epsilon)
                return true;
            const auto* text = std::get_if<TextItem>(&item);
            if (text && itemTop(item) < cut - Epsilon && fittingLines(*text, cut) > 0)
                return true;
        }
        return false;
    }

    // The whole text of an item cut between lines shared out by paragraphs: the head keeps every
    // paragraph that starts in it, whole, also one that the cut divides; the tail the paragraphs
    // after, its lines of the divided paragraph marked as continued.
    static void cutWhole(TextItem& head, TextItem& tail)
    {
        if (tail.lines.empty())
            return;
        QString& whole = head.whole;
        const qsizetype at = tail.lines.front().source;
        // The head's whole text moves to the tail, and the head keeps none.
        if (at == TextLine::ContinuedParagraph) {   // inside a paragraph an earlier part holds
            tail.whole = std::exchange(whole, QString());
            return;
        }
        // An offset outside the text gives neither part a whole text.
        if (at < 0 || at > whole.size()) {
            whole.clear();
            tail.whole.clear();
            return;
        }
        qsizetype headEnd = at > 0 ? at - 1 : 0;   // between paragraphs: before the line break
        qsizetype next = at;                        // where the tail's paragraphs start
        if (at > 0 && whole.at(at - 1) != u'\n') {
            const qsizetype lineBreak = whole.indexOf(u'\n', at);
            headEnd = lineBreak < 0 ? whole.size() : lineBreak;
            next = lineBreak < 0 ? whole.size() : lineBreak + 1;
        }
        tail.whole = whole.mid(next);
        for (TextLine& line : tail.lines) {
            // Tail lines still in the head's last paragraph are marked continued; the others are
            // shifted to offsets in the tail's own text. Lines already marked keep their mark.
            if (line.source >= 0)
                line.source = line.source < next ? TextLine::ContinuedParagraph : line.source - next;
        }
        whole.truncate(headEnd);
    }

    // Cuts a band at `cut` millimetres: what fits stays in `band`, the rest moves to `rest`,
    // its top at 0. Text is cut between lines; anything else that the cut crosses moves whole.
    static BandLayout split(BandLayout& band, double cut)
    {
        std::vector<PageItem> head;
        BandLayout rest;
        for (PageItem& item : band.items) {
            const double top = itemTop(item), bottom = itemBottom(item);
            if (bottom <= cut + Epsilon) {
                head.push_back(std::move(item));
                continue;
            }
            if (top >= cut - Epsilon) {
                translate(item, 0, -cut);
                rest.items.push_back(std::move(item));
                continue;
            }
            auto* text = std::get_if<TextItem>(&item);
            const size_t fitting = text ? fittingLines(*text, cut) : 0;
            if (fitting == 0) {
                translate(item, 0, -top);
                rest.items.push_back(std::move(item));
                continue;
            }
            // Each part holds only its own lines, and the paragraphs that start in it.
            TextItem tail = *text;
            tail.lines.assign(text->lines.begin() + static_cast<std::ptrdiff_t>(fitting), text->lines.end());
            text->lines.resize(fitting);
            cutWhole(*text, tail);
            // The head's box ends at the cut, whatever it grew to.
            text->rect.setBottom(cut);
            if (!tail.lines.empty()) {
                // The rest starts on the next page with the same inner space above its first line.
                const double lead = text->lines.front().rect.top() - text->rect.top();
                const double shift = tail.lines.front().rect.top() - lead;
                PageItem moved(std::move(tail));
                translate(moved, 0, -shift);
                std::get<TextItem>(moved).rect.setTop(0);
                rest.items.push_back(std::move(moved));
            }
            head.push_back(std::move(item));
        }
        // The rest is at least the band's remaining height and reaches every moved item's bottom.
        rest.height = band.height - cut;
        for (const PageItem& item : rest.items)
            rest.height = std::max(rest.height, itemBottom(item));
        band.items = std::move(head);
        band.height = cut;
        return rest;
    }

    // ---- pages ------------------------------------------------------------------------------

    void place(BandLayout& band, double y)
    {
        auto& items = m_out.pages.back().items;
        for (PageItem& item : band.items) {
            translate(item, m_left, y);
            items.push_back(std::move(item));
        }
        band.items.clear();
    }

    // For the title and headers: placed at m_y without checking the room, then m_y moves down by
    // the band's height.
    void placeFixed(const BandDef& def)
    {
        const BandState st = beginState(def);
        if (!st.visible)
            return;
        BandLayout band = layoutBand(def, st.height);
        const double height = band.height;
        place(band, m_y);
        m_y += height;
    }

    // The footer's state is taken before anything else, so its height is kept free on the page;
    // the overlay comes first so everything else lies over it; the title goes only on the first
    // page. The first page may start lower, at firstTop.
    void startPage()
    {
        ReportPage page;
        page.pageSize = tpl.page.size;
        page.orientation = tpl.page.orientation;
        m_pageHeight = page.size().height();
        m_out.pages.push_back(std::move(page));
        ++m_pageNumber;
        m_pageHasData = false;
        m_y = (m_pageNumber == 1 && tpl.page.firstTop) ? m_firstTop : m_top;
        for (auto& agg : m_aggregates) {
            if (agg->scope == Aggregate::Scope::Page)
                agg->reset();
        }
        m_footerHeight = 0;
        if (tpl.pageFooter) {
            // The footer's room is kept free from the start of the page.
            guarded(*tpl.pageFooter, [&] { m_footerState = beginState(*tpl.pageFooter); });
            m_footerHeight = m_footerState.visible ? m_footerState.height : 0;
        }
        m_contentBottom = m_pageHeight - m_bottom - m_footerHeight;
        if (tpl.overlay) {
            // Drawn first, so everything else lies over it; it takes no room.
            guarded(*tpl.overlay, [&] {
                const BandState st = beginState(*tpl.overlay);
                if (st.visible) {
                    BandLayout band = layoutBand(*tpl.overlay, st.height);
                    place(band, m_y);
                }
            });
        }
        if (m_pageNumber == 1 && tpl.reportTitle)
            guarded(*tpl.reportTitle, [&] { placeFixed(*tpl.reportTitle); });
        if (tpl.pageHeader)
            guarded(*tpl.pageHeader, [&] { placeFixed(*tpl.pageHeader); });
        if (tpl.columnHeader)
            guarded(*tpl.columnHeader, [&] { placeFixed(*tpl.columnHeader); });
    }

    // The footer goes at the bottom of the page's room, wherever the content ended.
    void finishPage()
    {
        if (!tpl.pageFooter || !m_footerState.visible)
            return;
        guarded(*tpl.pageFooter, [&] {
            BandLayout band = layoutBand(*tpl.pageFooter, m_footerState.height);
            place(band, m_pageHeight - m_bottom - m_footerHeight);
        });
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // A band that fits is placed. Otherwise, on a page without data yet or for a band that may
    // split, the part that fits is placed and the rest goes on a new page; a new page has no data,
    // so the rest may split again. A band with nothing to cut goes to a new page, or, on a fresh
    // page, runs over its end.
    void put(BandLayout band, bool canSplit)
    {
        for (;;) {
            const double room = m_contentBottom - m_y;
            if (band.height <= room + Epsilon) {
                const double height = band.height;
                place(band, m_y);
                m_y += height;
                return;
            }
            const bool fresh = !m_pageHasData;
            if ((fresh || canSplit) && room > 0 && canCut(band, room)) {
                BandLayout rest = split(band, room);
                place(band, m_y);
                m_pageHasData = true;
                newPage();
                band = std::move(rest);
                continue;
            }
            if (fresh) {
                // Taller than a whole page and not divisible: it runs over the page's end.
                const double height = band.height;
                place(band, m_y);
                m_y += height;
                return;
            }
            newPage();
        }
    }

    // Only the first failure gets a band name: nested calls, such as headers placed during a page
    // break inside a data band, rethrow it unchanged, so the innermost band is named.
    template <typename F>
    void guarded(const BandDef& def, F&& f)
    {
        try {
            f();
        } catch (const AppError& e) {
            if (m_failedBand)
                throw;
            m_failedBand = true;
            throw ReportError(QStringLiteral("%1 (band %2)").arg(e.message(), def.name));
        }
    }

    // Prints a data, group or summary band; returns its state (visible or not).
    BandState placeBand(const BandDef& def)
    {
        BandState st;
        guarded(def, [&] {
            st = beginState(def);
            if (!st.visible)
                return;
            if (m_pendingBreak) {
                m_pendingBreak = false;
                newPage();
            }
            put(layoutBand(def, st.height), def.canSplit);
            m_pageHasData = true;
            if (st.pageBreakAfter && def.type != BandType::GroupHeader)
                m_pendingBreak = true;
        });
        return st;
    }

    // ---- data -------------------------------------------------------------------------------

    // A group header at the foot of a page, its rows on the next, helps nobody: when the headers
    // and the first row do not fit, they start the next page together.
    void keepHeadersWithFirstRow(MasterRun& m, size_t from)
    {
        if (m_pendingBreak || !m_pageHasData)
            return;
        double needed = length(m.def->band.height);
        for (size_t g = from; g < m.groups.size(); ++g) {
            if (m.groups[g].active && m.groups[g].def->header)
                needed += length(m.groups[g].def->header->height);
        }
        if (m_contentBottom - m_y < needed - Epsilon)
            newPage();
    }

    // Opens each active group from `from` onward, outer to inner: records its key, restarts its
    // aggregates for this master and prints its header. m must be an element of m_masters, since
    // its index is taken from its address.
    void openGroups(MasterRun& m, size_t from)
    {
        const int masterIndex = static_cast<int>(&m - m_masters.data());
        keepHeadersWithFirstRow(m, from);
        for (size_t g = from; g < m.groups.size(); ++g) {
            GroupRun& group = m.groups[g];
            if (!group.active)
                continue;
            group.lastKey = group.def->condition.value(*this).keyText();
            for (auto& agg : m_aggregates) {
                if (agg->scope == Aggregate::Scope::Group && agg->group == group.index && agg->groupMaster == masterIndex)
                    agg->reset();
            }
            group.breakAfter = false;
            if (group.def->header)
                group.breakAfter = placeBand(*group.def->header).pageBreakAfter;
        }
    }

    // Footers print innermost first and read the previous row, the last of the group that ends. A
    // break after the group is kept only when more rows follow.
    void closeGroups(MasterRun& m, size_t from, bool moreRows)
    {
        m.source->view = &m.source->previous;
        for (size_t g = m.groups.size(); g-- > from;) {
            GroupRun& group = m.groups[g];
            if (!group.active)
                continue;
            if (group.def->footer)
                placeBand(*group.def->footer);
            if (group.breakAfter && moreRows)
                m_pendingBreak = true;
        }
        m.source->view = &m.source->current;
    }

    // Compares the groups outermost first; a change in an outer group also closes and reopens
    // every group inside it.
    size_t firstChangedGroup(MasterRun& m)
    {
        for (size_t g = 0; g < m.groups.size(); ++g) {
            if (m.groups[g].active && m.groups[g].def->condition.value(*this).keyText() != m.groups[g].lastKey)
                return g;
        }
        return m.groups.size();
    }

    // Prints the detail band once for each stored row whose key text matches the master row's key;
    // none when no row matches.
    void runDetail(MasterRun& m, DetailRun& d)
    {
        const QString key = m.source->current[static_cast<size_t>(d.masterKeySlot)].keyText();
        const auto rows = d.source->rowsByKey.constFind(key);
        if (rows == d.source->rowsByKey.constEnd())
            return;
        for (int r : *rows) {
            d.source->view = &d.source->rows[static_cast<size_t>(r)];
            placeBand(d.def->band);
        }
        d.source->view = &d.source->current;
    }

    // Per row: load it, close and reopen the groups whose key changed, print the data band, feed
    // aggregates, run details, then keep the row as `previous`. Conditions are evaluated with the
    // view on the new row, footers with it on the old one.
    void runMaster(MasterRun& m)
    {
        DataSource& s = *m.source;
        s.view = &s.current;
        s.dataSet->first();
        bool first = true;
        while (!s.dataSet->eof()) {
            s.load();
            // The first row opens every group from the outermost.
            const size_t changed = first ? 0 : firstChangedGroup(m);
            if (!first && changed < m.groups.size())
                closeGroups(m, changed, true);
            if (first || changed < m.groups.size())
                openGroups(m, changed);
            // Aggregates count only rows whose data band was printed.
            if (placeBand(m.def->band).visible) {
                for (Aggregate* agg : m.aggregates)
                    agg->add(*this);
            }
            for (DetailRun& d : m.details)
                runDetail(m, d);
            first = false;
            // After the swap, previous holds this row; current is refilled by the next load.
            s.previous.swap(s.current);
            s.dataSet->next();
        }
        if (!first)
            closeGroups(m, 0, false);
        // Whatever follows sees the last row.
        s.view = &s.previous;
        if (first)
            s.view = &s.current;
    }

    // Each pass starts from the same state: empty output, page 0, no pending break, cleared
    // aggregates, and every source not held in memory back on its first row. Masters run one after
    // another in template order on the same pages; the summary follows the last.
    void pass()
    {
        m_out = PreparedReport{};
        m_out.title = tpl.title;
        m_pageNumber = 0;
        m_pendingBreak = false;
        for (auto& agg : m_aggregates)
            agg->reset();
        for (auto& [key, s] : m_sources) {
            if (!s.materialised) {
                s.dataSet->first();
                s.load();
                s.view = &s.current;
            }
        }
        try {
            m_left = length(tpl.page.left);
            m_top = length(tpl.page.top);
            m_bottom = length(tpl.page.bottom);
            m_firstTop = tpl.page.firstTop ? length(*tpl.page.firstTop) : m_top;
        } catch (const AppError& e) {
            throw ReportError(QStringLiteral("%1 (page margins)").arg(e.message()));
        }
        startPage();
        for (MasterRun& m : m_masters)
            runMaster(m);
        if (tpl.summary)
            placeBand(*tpl.summary);
        finishPage();
    }

    const EngineInputs& in;
    const ReportTemplate& tpl;
    PreparedReport m_out;

    // One source per data set, shared by every name it is used under.
    std::unordered_map<ReportDataSet*, DataSource> m_sources;
    QHash<QString, DataSource*> m_byName;
    std::deque<FieldValue> m_fieldValues;
    std::vector<std::unique_ptr<Aggregate>> m_aggregates;
    std::vector<ExprNode*> m_boundNodes;
    QSet<QString> m_boundVariables;
    std::vector<MasterRun> m_masters;
    std::unordered_map<const ReportObject*, FontInfo> m_fonts;
    QHash<QString, QImage> m_images;

    bool m_usesTotalPages = false;
    // Stays 0 through the first pass.
    int m_totalPages = 0;
    int m_pageNumber = 0;
    int m_variableDepth = 0;
    // Set by the first failing band, so outer bands do not add their names to its message.
    bool m_failedBand = false;

    double m_left = 0, m_top = 0, m_bottom = 0, m_firstTop = 0;
    // m_y is the next free position from the page's top; m_contentBottom is the lowest position
    // content may reach above the footer and margin.
    double m_pageHeight = 0, m_contentBottom = 0, m_footerHeight = 0, m_y = 0;
    bool m_pageHasData = false;
    bool m_pendingBreak = false;
    BandState m_footerState;
};

BandEngine::BandEngine(const EngineInputs& inputs)
    : d(std::make_unique<Impl>(inputs))
{
}

BandEngine::~BandEngine() = default;

// All the work is done by Impl; see Impl::run.
PreparedReport BandEngine::run()
{
    return d->run();
}
