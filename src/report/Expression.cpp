/*
 * Parses report expressions and bracketed template texts into ExprNode trees and evaluates them
 * against an EvalContext. A Lexer splits text into tokens, and a recursive-descent Parser builds
 * the tree with precedence OR, AND, NOT, comparison, additive, multiplicative, unary. The Parser
 * caps depth at Expression::MaxNesting. Field and aggregate nodes are read through their `bound`
 * source, and visit() hands out each node mutably so callers can set it. TemplateText cuts a text
 * into literal runs and [placeholders], parses each placeholder as one Expression, and expands
 * them into display text.
 */
#include "Expression.h"

#include "DisplayFormat.h"
#include "ReportError.h"

#include <algorithm>

namespace {

// A template text or expression as a message quotes it: up to a readable length, since a damaged
// one may run to many pages on one line.
QString quoted(const QString& text)
{
    constexpr qsizetype Readable = 80;
    return text.size() > Readable ? text.left(Readable) + QStringLiteral("...") : text;
}

struct Token {
    enum class Type { End, Number, String, QuotedName, Identifier, Symbol };
    Type type = Type::End;
    QString text;
    qsizetype position = 0;
};

class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // Skips white space, then reads one token starting at the current position. The token records
    // where it starts, so errors point at it. Once the text is used up, End is returned on this
    // and every later call.
    Token next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        t.position = m_pos;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
            // A point belongs to the number only when a digit follows. "1.5" is one Number token,
            // while "1.x" gives Number "1", Symbol "." and Identifier "x".
            if (m_pos + 1 < m_text.size() && m_text.at(m_pos) == u'.' && m_text.at(m_pos + 1).isDigit()) {
                ++m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                    ++m_pos;
            }
            t.type = Token::Type::Number;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        // Single quotes make a String and double quotes a QuotedName, which after a "." names a
        // field. Inside either, a doubled quote stands for one quote, so 'it''s' gives it's. An
        // unclosed quote throws at the opening quote's position.
        if (c == u'\'' || c == u'"') {
            t.type = c == u'\'' ? Token::Type::String : Token::Type::QuotedName;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    throw error(t.position, QStringLiteral("unclosed quote"));
                const QChar d = m_text.at(m_pos++);
                if (d == c) {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
                        t.text += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                t.text += d;
            }
            return t;
        }
        // Identifiers start with a letter or underscore and continue with letters, digits and
        // underscores. AND, OR, NOT, DIV and MOD arrive as identifiers and are told apart by the
        // parser.
        if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
                ++m_pos;
            t.type = Token::Type::Identifier;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        t.type = Token::Type::Symbol;
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        static const QStringList twoChar{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        const QString two = m_text.mid(m_pos, 2);
        if (twoChar.contains(two)) {
            t.text = two;
            m_pos += 2;
            return t;
        }
        if (!QStringLiteral("+-*/()[],.=<>").contains(c))
            throw error(m_pos, QStringLiteral("unexpected character '%1'").arg(c));
        t.text = c;
        ++m_pos;
        return t;
    }

    ReportError error(qsizetype position, const QString& what) const
    {
        // Positions in messages count from 1, so the first character is position 1.
        return ReportError(QStringLiteral("Error in expression \"%1\" at position %2: %3").arg(quoted(m_text)).arg(position + 1).arg(what));
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

using NodePtr = std::unique_ptr<ExprNode>;

// Recursive-descent parser with one token of lookahead in m_token. Each parse function handles one
// precedence level and calls the next tighter one for its operands.
class Parser {
public:
    // Reading the first token here lets every parse function look at m_token straight away.
    explicit Parser(const QString& text) : m_lexer(text) { advance(); }

    // Any leftover token is an error rather than being ignored. Examples are the second "=" in "a
    // = b = c" or a stray ")".
    NodePtr parseAll()
    {
        NodePtr node = parseOr();
        if (m_token.type != Token::Type::End)
            throw m_lexer.error(m_token.position, QStringLiteral("unexpected \"%1\"").arg(m_token.text));
        return node;
    }

private:
    void advance() { m_token = m_lexer.next(); }

    bool isSymbol(const char* s) const { return m_token.type == Token::Type::Symbol && m_token.text == QLatin1String(s); }
    // Keywords match regardless of case, so "and", "And" and "AND" are the same, while a symbol
    // must match exactly.
    bool isKeyword(const char* k) const
    {
        return m_token.type == Token::Type::Identifier && m_token.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    void expect(const char* s)
    {
        if (!isSymbol(s))
            throw m_lexer.error(m_token.position, QStringLiteral("expected \"%1\"").arg(QLatin1String(s)));
        advance();
    }

    // Counts one level of recursion into the parser for as long as it lives.
    class Nested {
    public:
        explicit Nested(Parser& parser) : m_parser(parser)
        {
            // The count rises before recursing and is taken back on failure and in the destructor,
            // so a throw from deep inside still leaves m_nesting balanced. A long run of "(", "-"
            // or NOT stops here before the next level recurses.
            if (++m_parser.m_nesting > Expression::MaxNesting) {
                --m_parser.m_nesting;
                throw m_parser.tooDeep();
            }
        }
        ~Nested() { --m_parser.m_nesting; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& m_parser;
    };

    ReportError tooDeep() const
    {
        return m_lexer.error(m_token.position, QStringLiteral("nested more than %1 levels deep").arg(Expression::MaxNesting));
    }

    // A node of `kind` over `args`, refused when the tree would grow too high.
    NodePtr make(ExprNode::Kind kind, std::vector<NodePtr> args) const
    {
        // A node's height is one more than its highest argument. Chains like "a+b+c+..." are built
        // in a loop without recursing, so Nested never counts them; the height check here catches
        // them instead, each "+" adding one level.
        auto made = std::make_unique<ExprNode>();
        made->kind = kind;
        for (NodePtr& arg : args) {
            made->height = std::max(made->height, arg->height + 1);
            made->args.push_back(std::move(arg));
        }
        if (made->height > Expression::MaxNesting)
            throw tooDeep();
        return made;
    }

    NodePtr binary(ExprNode::Op op, NodePtr left, NodePtr right) const
    {
        std::vector<NodePtr> args;
        args.push_back(std::move(left));
        args.push_back(std::move(right));
        NodePtr n = make(ExprNode::Kind::Binary, std::move(args));
        n->op = op;
        return n;
    }

    NodePtr unary(ExprNode::Kind kind, NodePtr arg) const
    {
        std::vector<NodePtr> args;
        args.push_back(std::move(arg));
        return make(kind, std::move(args));
    }

    // Lowest precedence: "a OR b AND c" groups as a OR (b AND c), and repeated ORs group from the
    // left.
    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (isKeyword("OR")) {
            advance();
            left = binary(ExprNode::Op::Or, std::move(left), parseAnd());
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (isKeyword("AND")) {
            advance();
            left = binary(ExprNode::Op::And, std::move(left), parseNot());
        }
        return left;
    }

    // NOT binds looser than comparisons, so "NOT a = b" negates the whole comparison.
    NodePtr parseNot()
    {
        if (isKeyword("NOT")) {
            const Nested nested(*this);
            advance();
            return unary(ExprNode::Kind::Not, parseNot());
        }
        return parseComparison();
    }

    // Only one comparison per level is allowed. After "a < b" this returns, so "a < b < c" leaves
    // "<" for parseAll to reject; join such tests with AND or brackets.
    NodePtr parseComparison()
    {
        NodePtr left = parseAdditive();
        static const QList<std::pair<QString, ExprNode::Op>> ops{
            {QStringLiteral("="), ExprNode::Op::Equal},      {QStringLiteral("<>"), ExprNode::Op::NotEqual},
            {QStringLiteral("<"), ExprNode::Op::Less},       {QStringLiteral("<="), ExprNode::Op::LessEqual},
            {QStringLiteral(">"), ExprNode::Op::Greater},    {QStringLiteral(">="), ExprNode::Op::GreaterEqual}};
        if (m_token.type == Token::Type::Symbol) {
            for (const auto& [symbol, op] : ops) {
                if (m_token.text == symbol) {
                    advance();
                    return binary(op, std::move(left), parseAdditive());
                }
            }
        }
        return left;
    }

    NodePtr parseAdditive()
    {
        NodePtr left = parseMultiplicative();
        while (isSymbol("+") || isSymbol("-")) {
            const auto op = isSymbol("+") ? ExprNode::Op::Add : ExprNode::Op::Subtract;
            advance();
            left = binary(op, std::move(left), parseMultiplicative());
        }
        return left;
    }

    // DIV and MOD share the level of "*" and "/", so "7 + 6 DIV 4" groups as 7 + (6 DIV 4).
    NodePtr parseMultiplicative()
    {
        NodePtr left = parseUnary();
        for (;;) {
            ExprNode::Op op;
            if (isSymbol("*"))
                op = ExprNode::Op::Multiply;
            else if (isSymbol("/"))
                op = ExprNode::Op::Divide;
            else if (isKeyword("DIV"))
                op = ExprNode::Op::IntDivide;
            else if (isKeyword("MOD"))
                op = ExprNode::Op::Modulo;
            else
                return left;
            advance();
            left = binary(op, std::move(left), parseUnary());
        }
    }

    // A unary plus is dropped and a minus becomes a Negate node. Both bind tighter than "*", so
    // "-2 * 3" negates 2 first.
    NodePtr parseUnary()
    {
        if (isSymbol("-")) {
            const Nested nested(*this);
            advance();
            return unary(ExprNode::Kind::Negate, parseUnary());
        }
        if (isSymbol("+")) {
            const Nested nested(*this);
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }

    static NodePtr literal(const ReportValue& v)
    {
        auto node = std::make_unique<ExprNode>();
        node->literal = v;
        return node;
    }

    NodePtr parsePrimary()
    {
        const Token t = m_token;
        switch (t.type) {
        case Token::Type::Number:
            advance();
            // A number with a decimal point becomes a Money literal, and one without becomes an
            // Integer. Digits past qint64's range, such as 9223372036854775808, are refused rather
            // than wrapped.
            if (t.text.contains(u'.'))
                return literal(Money::parse(t.text));
            {
                bool ok = false;
                const qint64 n = t.text.toLongLong(&ok);
                if (!ok)
                    throw m_lexer.error(t.position, QStringLiteral("number too large"));
                return literal(n);
            }
        case Token::Type::String:
        case Token::Type::QuotedName:
            advance();
            // String and QuotedName tokens both stand for their text here, so 'abc' and "abc" give
            // the same literal.
            return literal(t.text);
        case Token::Type::Identifier:
            return parseReference();
        case Token::Type::Symbol:
            // Square brackets work as parentheses inside an expression, which lets a placeholder
            // hold nested brackets. Each bracket must close with its own kind, so "(a]" is an
            // error.
            if (isSymbol("(") || isSymbol("[")) {
                const Nested nested(*this);
                const char* close = isSymbol("(") ? ")" : "]";
                advance();
                NodePtr inner = parseOr();
                expect(close);
                return inner;
            }
            throw m_lexer.error(t.position, QStringLiteral("unexpected \"%1\"").arg(t.text));
        case Token::Type::End:
            break;
        }
        throw m_lexer.error(t.position, QStringLiteral("the expression ends too early"));
    }

    // An identifier becomes one of several things. TRUE and FALSE are literals, and a following
    // "(" makes a call. A "." path makes a field, and PAGE, TOTALPAGES or COUNT become bare calls.
    // Anything else is a variable named as written.
    NodePtr parseReference()
    {
        const Token first = m_token;
        advance();
        if (first.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return literal(true);
        if (first.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return literal(false);
        if (isSymbol("("))
            return parseCall(first);

        QStringList path{first.text};
        while (isSymbol(".")) {
            advance();
            // A quoted name after a dot ends the reference. Orders."Unit Price" gives a Field of
            // data set "Orders" named "Unit Price".
            if (m_token.type == Token::Type::QuotedName) {
                auto node = std::make_unique<ExprNode>();
                node->kind = ExprNode::Kind::Field;
                node->name = path.join(u'.');
                node->field = m_token.text;
                advance();
                return node;
            }
            if (m_token.type != Token::Type::Identifier)
                throw m_lexer.error(m_token.position, QStringLiteral("expected a field name after \".\""));
            path.append(m_token.text);
            advance();
        }
        auto node = std::make_unique<ExprNode>();
        // In an unquoted path the last part is the field, and the rest joined by dots names the
        // data set: A.B.C reads field C of "A.B".
        if (path.size() > 1) {
            node->kind = ExprNode::Kind::Field;
            node->field = path.takeLast();
            node->name = path.join(u'.');
            return node;
        }
        const QString upper = first.text.toUpper();
        // These three may be written without parentheses and then mean the same zero-argument
        // call.
        if (upper == u"PAGE" || upper == u"TOTALPAGES" || upper == u"COUNT") {
            node->kind = ExprNode::Kind::Call;
            node->name = upper;
            return node;
        }
        node->kind = ExprNode::Kind::Variable;
        node->name = first.text;
        return node;
    }

    // Arguments are parsed before the name is checked, so a syntax error inside them is reported
    // ahead of an unknown function. The name is stored in upper case for evaluation.
    NodePtr parseCall(const Token& nameToken)
    {
        const Nested nested(*this);
        expect("(");
        std::vector<NodePtr> args;
        if (!isSymbol(")")) {
            args.push_back(parseOr());
            while (isSymbol(",")) {
                advance();
                args.push_back(parseOr());
            }
        }
        expect(")");
        NodePtr node = make(ExprNode::Kind::Call, std::move(args));
        node->name = nameToken.text.toUpper();
        struct Arity { const char* name; size_t min, max; };
        // Allowed argument counts per function. SUM and COUNT pass here, but only a bound node can
        // evaluate them.
        static const Arity arities[] = {{"IF", 3, 3}, {"FORMAT", 2, 2}, {"PAGE", 0, 0}, {"TOTALPAGES", 0, 0},
                                        {"SUM", 1, 2}, {"COUNT", 0, 2}};
        for (const Arity& a : arities) {
            if (node->name == QLatin1String(a.name)) {
                if (node->args.size() < a.min || node->args.size() > a.max)
                    throw m_lexer.error(nameToken.position, QStringLiteral("wrong number of arguments for %1").arg(node->name));
                return node;
            }
        }
        throw m_lexer.error(nameToken.position, QStringLiteral("unknown function %1").arg(nameToken.text));
    }

    Lexer m_lexer;
    Token m_token;
    int m_nesting = 0;
};

// ---- evaluation -------------------------------------------------------------------------------

bool isText(const ReportValue& v)
{
    return v.type() == ReportValue::Type::Text;
}

// Does qint64 addition, subtraction or, for any other op, multiplication with overflow builtins.
// It clears `ok` when the exact result does not fit, so the caller can redo it in Money.
ReportValue integerOr(qint64 a, qint64 b, ExprNode::Op op, bool& ok)
{
    qint64 r = 0;
    switch (op) {
    case ExprNode::Op::Add:
        ok = !__builtin_add_overflow(a, b, &r);
        break;
    case ExprNode::Op::Subtract:
        ok = !__builtin_sub_overflow(a, b, &r);
        break;
    default:
        ok = !__builtin_mul_overflow(a, b, &r);
        break;
    }
    return r;
}

// Arithmetic for every binary op except logic and comparison. With "+", text on either side joins
// both texts. For +, - and *, two Nulls stay Null and a Null beside a number counts as 0, so 5 +
// Null gives 5.
ReportValue arithmetic(ExprNode::Op op, const ReportValue& a, const ReportValue& b)
{
    if (op == ExprNode::Op::Add && (isText(a) || isText(b)))
        return a.toText() + b.toText();
    if (op == ExprNode::Op::Add || op == ExprNode::Op::Subtract || op == ExprNode::Op::Multiply) {
        if (a.isNull() && b.isNull())
            return {};
        // Two whole numbers stay whole unless the result overflows. 2 * 3 stays the Integer 6,
        // while 2 * 1.5 and 9223372036854775807 + 1 are done in Money.
        const bool whole = (a.type() == ReportValue::Type::Integer || a.isNull())
            && (b.type() == ReportValue::Type::Integer || b.isNull());
        if (whole) {
            bool ok = false;
            const ReportValue r = integerOr(a.isNull() ? 0 : a.asInteger(), b.isNull() ? 0 : b.asInteger(), op, ok);
            if (ok)
                return r;
        }
        const Money x = a.toMoney(), y = b.toMoney();
        return op == ExprNode::Op::Add ? x + y : (op == ExprNode::Op::Subtract ? x - y : x * y);
    }
    // The divisor is checked before any division. "/" always gives a Money quotient, even for
    // whole operands.
    const Money divisor = b.toMoney();
    if (divisor.isZero())
        throw ReportError(QStringLiteral("Division by zero"));
    const Money dividend = a.toMoney();
    if (op == ExprNode::Op::Divide)
        return dividend / divisor;
    // DIV and MOD work on whole numbers.
    if (dividend.raw() % Money::Unit != 0 || divisor.raw() % Money::Unit != 0)
        throw ReportError(QStringLiteral("DIV and MOD need whole numbers"));
    // Operands return to whole numbers by dividing out Money::Unit. C++ integer division truncates
    // toward zero, so 7 DIV 2 is 3, -7 DIV 2 is -3 and -7 MOD 2 is -1.
    const qint64 x = dividend.raw() / Money::Unit, y = divisor.raw() / Money::Unit;
    return op == ExprNode::Op::IntDivide ? ReportValue(x / y) : ReportValue(x % y);
}

ReportValue evaluateNode(const ExprNode& node, EvalContext& context);

// A bound call returns its source's current value without evaluating its arguments. IF evaluates
// only the chosen branch, so the other may hold an expression that would fail. FORMAT uses the
// second argument's text as a display pattern in the default locale.
ReportValue evaluateCall(const ExprNode& node, EvalContext& context)
{
    if (node.bound)
        return node.bound->value();
    if (node.name == u"IF")
        return evaluateNode(*node.args[evaluateNode(*node.args[0], context).toBool() ? 1 : 2], context);
    if (node.name == u"FORMAT") {
        return DisplayFormat::format(evaluateNode(*node.args[0], context),
                                     evaluateNode(*node.args[1], context).toText());
    }
    if (node.name == u"PAGE")
        return context.page();
    if (node.name == u"TOTALPAGES")
        return context.totalPages();
    // Only an unbound SUM or COUNT can reach here, since the parser accepts no other function
    // names.
    throw ReportError(QStringLiteral("%1 can only be used in group footers, page footers and the summary").arg(node.name));
}

ReportValue evaluateNode(const ExprNode& node, EvalContext& context)
{
    switch (node.kind) {
    case ExprNode::Kind::Literal:
        return node.literal;
    case ExprNode::Kind::Variable:
        return context.variable(node.name);
    case ExprNode::Kind::Field:
        if (!node.bound)
            throw ReportError(QStringLiteral("The data set \"%1\" is not available").arg(node.name));
        return node.bound->value();
    case ExprNode::Kind::Negate: {
        const ReportValue v = evaluateNode(*node.args[0], context);
        // The most negative qint64 has no positive counterpart, so it is negated as Money instead.
        // Null stays Null.
        if (v.type() == ReportValue::Type::Integer && v.asInteger() != std::numeric_limits<qint64>::min())
            return -v.asInteger();
        return v.isNull() ? v : ReportValue(-v.toMoney());
    }
    case ExprNode::Kind::Not:
        return !evaluateNode(*node.args[0], context).toBool();
    case ExprNode::Kind::Call:
        return evaluateCall(node, context);
    case ExprNode::Kind::Binary:
        break;
    }
    const ExprNode::Op op = node.op;
    // AND and OR short-circuit through && and ||. In "x <> 0 AND y / x > 1", the division never
    // runs when x is 0.
    if (op == ExprNode::Op::And)
        return evaluateNode(*node.args[0], context).toBool() && evaluateNode(*node.args[1], context).toBool();
    if (op == ExprNode::Op::Or)
        return evaluateNode(*node.args[0], context).toBool() || evaluateNode(*node.args[1], context).toBool();
    const ReportValue a = evaluateNode(*node.args[0], context);
    const ReportValue b = evaluateNode(*node.args[1], context);
    switch (op) {
    case ExprNode::Op::Equal:
        return ReportValue::compare(a, b) == 0;
    case ExprNode::Op::NotEqual:
        return ReportValue::compare(a, b) != 0;
    case ExprNode::Op::Less:
        return ReportValue::compare(a, b) < 0;
    case ExprNode::Op::LessEqual:
        return ReportValue::compare(a, b) <= 0;
    case ExprNode::Op::Greater:
        return ReportValue::compare(a, b) > 0;
    case ExprNode::Op::GreaterEqual:
        return ReportValue::compare(a, b) >= 0;
    default:
        return arithmetic(op, a, b);
    }
}

// Calls the visitor on a node before its children, depth first and left to right.
void visitNode(ExprNode& node, const std::function<void(ExprNode&)>& visitor)
{
    visitor(node);
    for (auto& child : node.args)
        visitNode(*child, visitor);
}

// The end of the placeholder that opens at `open`, skipping quoted text and nested brackets.
qsizetype placeholderEnd(const QString& text, qsizetype open)
{
    // Walks from the opening "[" counting bracket depth. A quote jumps to the next quote of the
    // same kind, so brackets inside 'text' are ignored, and a doubled quote just ends one span and
    // opens the next. In "[a + [b]] x" the placeholder ends at the second "]". Returns -1 when
    // brackets never balance or a quote never closes.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype close = text.indexOf(c, i + 1);
            if (close < 0)
                return -1;
            i = close;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

}

// The whole text is parsed here, so a bad expression throws at parse time with its position. The
// text is kept for later error messages.
Expression Expression::parse(const QString& text)
{
    Expression e;
    e.m_text = text;
    Parser parser(text);
    e.m_root = parser.parseAll();
    return e;
}

// An Expression never parsed has no root and evaluates to Null. A ReportError passes through
// unchanged, while any other AppError is rethrown as a ReportError quoting the expression.
ReportValue Expression::evaluate(EvalContext& context) const
{
    if (!m_root)
        return {};
    try {
        return evaluateNode(*m_root, context);
    } catch (const ReportError&) {
        throw;
    } catch (const AppError& e) {
        throw ReportError(QStringLiteral("%1 in expression \"%2\"").arg(e.message(), quoted(m_text)));
    }
}

// Evaluates one subtree without that error wrapping, for callers holding a node rather than a
// whole expression.
ReportValue Expression::evaluate(const ExprNode& node, EvalContext& context)
{
    return evaluateNode(node, context);
}

// Only an expression whose root is a bound field or aggregate has a natural format. [Orders.Total]
// takes the field's display format, while [Orders.Total * 2] gets none and shows as plain text.
QString Expression::naturalFormat() const
{
    if (!m_root)
        return {};
    const ExprNode* node = m_root.get();
    if (node->bound && (node->kind == ExprNode::Kind::Field || node->isAggregate()))
        return node->bound->displayFormat();
    return {};
}

void Expression::visit(const std::function<void(ExprNode&)>& visitor) const
{
    if (m_root)
        visitNode(*m_root, visitor);
}

// Cuts the text at each placeholder, and each part holds the literal before one expression. "Page
// [PAGE] of [TOTALPAGES]" gives ("Page ", PAGE) and (" of ", TOTALPAGES) with no trailing part. An
// empty text still gets one empty literal part, so m_parts is never empty, and a "]" without "["
// stays plain text.
TemplateText TemplateText::parse(const QString& text)
{
    TemplateText t;
    t.m_source = text;
    qsizetype pos = 0;
    QString literal;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        // A "[" without its "]" throws, quoting the text from that bracket and giving its 1-based
        // position.
        const qsizetype close = placeholderEnd(text, open);
        if (close < 0)
            throw ReportError(QStringLiteral("Missing \"]\" in the text \"%1\" for the \"[\" at position %2")
                                  .arg(quoted(text.mid(open)))
                                  .arg(open + 1));
        Part part;
        part.literal = literal;
        literal.clear();
        part.expression = Expression::parse(text.mid(open + 1, close - open - 1));
        t.m_parts.push_back(std::move(part));
        pos = close + 1;
    }
    if (!literal.isEmpty() || t.m_parts.empty())
        t.m_parts.push_back(Part{literal, std::nullopt});
    return t;
}

// Non-null only when the whole text is one placeholder, as in "[Orders.Total]". Literal text
// before or after it, as in "x[a]", makes it null.
const Expression* TemplateText::soleExpression() const
{
    if (m_parts.size() == 1 && m_parts.front().literal.isEmpty() && m_parts.front().expression)
        return &*m_parts.front().expression;
    return nullptr;
}

// Plain text with no placeholder returns at once without touching the context. A non-empty
// `format` overrides every placeholder's natural format, and values are formatted in the default
// locale.
QString TemplateText::expand(EvalContext& context, const QString& format) const
{
    if (m_parts.size() == 1 && !m_parts.front().expression)
        return m_parts.front().literal;
    QString out;
    for (const Part& p : m_parts) {
        out += p.literal;
        if (p.expression) {
            const ReportValue v = p.expression->evaluate(context);
            const QString f = format.isEmpty() ? p.expression->naturalFormat() : format;
            out += DisplayFormat::format(v, f);
        }
    }
    return out;
}

// A lone placeholder keeps its typed value, so "[Orders.Total]" yields a number rather than its
// text. Anything else yields the expanded text.
ReportValue TemplateText::value(EvalContext& context) const
{
    if (const Expression* e = soleExpression())
        return e->evaluate(context);
    return expand(context);
}

void TemplateText::visit(const std::function<void(ExprNode&)>& visitor) const
{
    for (const Part& p : m_parts) {
        if (p.expression)
            p.expression->visit(visitor);
    }
}
