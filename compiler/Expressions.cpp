/*
 * Parses an expression by recursive descent and turns it into byte code operands and formulas.
 * expression() goes through sum, term and factor, which append to one flat item list in source
 * order, while leaf() and nameLeaf() resolve numbers, texts and names. Encoding is a separate
 * second step, since the meaning of a quoted text or a bare word depends on the type that the
 * caller expects. Errors leave as MacroError with a code and the offending text.
 */
#include "compiler/LineCompiler.h"

#include "common/Cp1252.h"
#include "compiler/Literals.h"

#include <cmath>

namespace compiler {

using bytecode::Operand;
using BT = bytecode::Token;

namespace {

// Gives the seconds per unit; factor is untouched when the word is no unit.
bool isUnit(const Token& t, int64_t& factor) {
    if (t.kind != Token::Kind::Name) return false;
    if (t.upper == "SEKUNDE" || t.upper == "SEKUNDEN")
        factor = 1;
    else if (t.upper == "MINUTE" || t.upper == "MINUTEN")
        factor = 60;
    else if (t.upper == "STUNDE" || t.upper == "STUNDEN")
        factor = 3600;
    else
        return false;
    return true;
}

bool isBoolWord(std::string_view u, int64_t& value) {
    if (u == "WAHR" || u == "AN" || u == "EIN")
        value = 1;
    else if (u == "FALSCH" || u == "AUS")
        value = 0;
    else
        return false;
    return true;
}

bool isNumeric(ValueType t) {
    return t == ValueType::Int || t == ValueType::Double || t == ValueType::Bool;
}

} // namespace

// A math item gives Double and a Text operand gives Text, whichever comes first; otherwise the
// first typed operand decides. An Int variable plus a Text variable is Text.
std::optional<ValueType> Expr::type() const {
    std::optional<ValueType> first;
    for (const ExprItem& i : items) {
        if (i.kind == ExprItem::Kind::Math) return ValueType::Double;
        if (i.kind != ExprItem::Kind::Leaf || !i.leaf.type) continue;
        if (*i.leaf.type == ValueType::Text) return ValueType::Text;
        if (!first) first = i.leaf.type;
    }
    return first;
}

// tokens must end with the End token, as tokenize() delivers them, because peek() falls back to
// the last one.
LineCompiler::LineCompiler(LineContext& context, std::vector<Token> tokens)
    : ctx_(context), tokens_(std::move(tokens)) {}

const Token& LineCompiler::peek(size_t ahead) const {
    const size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
}

// Stays on the last token instead of running off the list, so repeated calls at the end keep
// returning it.
const Token& LineCompiler::next() {
    const Token& t = peek();
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
}

// Cuts the source from token begin up to token end. Token::pos is an offset into ctx_.text, so the
// tokens must come from that same text.
std::string LineCompiler::textOf(size_t begin, size_t end) const {
    if (begin >= tokens_.size()) return {};
    const size_t from = tokens_[begin].pos;
    const size_t to = end < tokens_.size() ? tokens_[end].pos : ctx_.text.size();
    std::string s = ctx_.text.substr(from, to > from ? to - from : 0);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string LineCompiler::restFrom(size_t token) const {
    return textOf(token, tokens_.size());
}

void LineCompiler::fail(int code, std::string exp) const {
    throw MacroError{code, std::move(exp)};
}

void LineCompiler::failAt(int code, size_t token) const {
    fail(code, token < tokens_.size() ? textOf(token, token + 1) : std::string());
}

// The diagnostic is added and compilation goes on, unlike fail(), which throws.
void LineCompiler::warn(int code) {
    ctx_.diagnostics.push_back({code, true, ctx_.row, ctx_.text, {}});
}

void LineCompiler::expectSymbol(const char* s, int code) {
    if (!peek().sym(s)) failAt(code, pos_);
    next();
}

void LineCompiler::expectEnd() {
    if (!atEnd()) fail(240, restFrom(pos_));
}

Expr LineCompiler::expression() {
    Expr e;
    e.begin = pos_;
    sum(e, 0);
    e.end = pos_;
    // Parentheses around the whole expression say nothing.
    while (e.items.size() >= 3 && e.items.front().kind == ExprItem::Kind::Open &&
           e.items.back().kind == ExprItem::Kind::Close) {
        // Depth back at 0 before the last item means that the outer two are not a pair: "(a)+(b)"
        // is kept, while "((a))" shrinks to a single leaf, which encode() can fit to its context.
        // Math counts as opening because a Close item ends it too.
        int depth = 0;
        bool wraps = true;
        for (size_t i = 0; i + 1 < e.items.size(); ++i) {
            const auto k = e.items[i].kind;
            if (k == ExprItem::Kind::Open || k == ExprItem::Kind::Math) ++depth;
            if (k == ExprItem::Kind::Close && --depth == 0) {
                wraps = false;
                break;
            }
        }
        if (!wraps) break;
        e.items.erase(e.items.begin());
        e.items.pop_back();
    }
    return e;
}

void LineCompiler::sum(Expr& e, int depth) {
    if (peek().sym("-")) {
        const Token& n = peek(1);
        // A minus before a lone number becomes part of the literal: "-5 + 2" starts with the leaf
        // -5. Before '*', '/', '%' or a time unit it is a Negate item instead, so "-5 * 2" negates
        // and then reads 5 * 2.
        if (n.kind == Token::Kind::Number && !peek(2).sym("*") && !peek(2).sym("/") && !peek(2).sym("%")) {
            int64_t f = 0;
            if (!isUnit(peek(2), f)) {
                next();
                const Token& num = next();
                auto parsed = parseNumber("-" + num.text);
                if (!parsed) failAt(220, pos_ - 1);
                Leaf l;
                l.kind = parsed->decimal ? Leaf::Kind::Decimal : Leaf::Kind::Int;
                l.number = parsed->integer;
                l.text = parsed->canonical;
                e.items.push_back({ExprItem::Kind::Leaf, std::move(l), {}, {}});
                goto rest;
            }
        }
        next();
        e.items.push_back({ExprItem::Kind::Negate, {}, {}, {}});
    }
    term(e, depth);
rest:
    // Operators go into the flat list as written; "1 + 2 * 3" keeps that order and gets no added
    // parentheses.
    while (peek().sym("+") || peek().sym("-")) {
        e.items.push_back({ExprItem::Kind::Op, {}, next().text == "+" ? BT::Add : BT::Sub, {}});
        term(e, depth);
    }
}

void LineCompiler::term(Expr& e, int depth) {
    factor(e, depth);
    while (peek().sym("*") || peek().sym("/") || peek().sym("%")) {
        const std::string op = next().text;
        e.items.push_back({ExprItem::Kind::Op, {}, op == "*" ? BT::Mul : op == "/" ? BT::Div : BT::Mod, {}});
        factor(e, depth);
    }
}

void LineCompiler::factor(Expr& e, int depth) {
    const Token& t = peek();
    if (t.sym("-")) {
        // A minus inside a sum: (0 - x).
        if (depth + 1 > bytecode::kMaxParenDepth) fail(999, restFrom(pos_));
        next();
        // "a * -b" becomes a * (0 - b), since Negate is used only at the start of a sum. The added
        // pair counts toward the nesting limit like a written one.
        e.items.push_back({ExprItem::Kind::Open, {}, {}, {}});
        Leaf zero;
        e.items.push_back({ExprItem::Kind::Leaf, zero, {}, {}});
        e.items.push_back({ExprItem::Kind::Op, {}, BT::Sub, {}});
        factor(e, depth + 1);
        e.items.push_back({ExprItem::Kind::Close, {}, {}, {}});
        return;
    }
    const MathWord* m = t.kind == Token::Kind::Name ? findMathWord(t.upper) : nullptr;
    // A math word opens a group only with "(" after it and when no object has that name; otherwise
    // it is left to nameLeaf().
    if (t.sym("(") || (m && peek(1).sym("(") && !ctx_.symbols.object(t.upper))) {
        if (depth + 1 > bytecode::kMaxParenDepth) fail(999, restFrom(pos_));
        if (m) {
            next();
            ExprItem item{ExprItem::Kind::Math, {}, {}, m->math};
            // The Math item stands in for Open, so the Close below ends both kinds.
            e.items.push_back(item);
        } else {
            e.items.push_back({ExprItem::Kind::Open, {}, {}, {}});
        }
        const size_t open = pos_;
        next();
        sum(e, depth + 1);
        if (!peek().sym(")")) fail(222, restFrom(open));
        next();
        e.items.push_back({ExprItem::Kind::Close, {}, {}, {}});
        return;
    }
    e.items.push_back({ExprItem::Kind::Leaf, leaf(), {}, {}});
}

Leaf LineCompiler::leaf() {
    const size_t at = pos_;
    const Token& t = peek();
    Leaf l;
    switch (t.kind) {
    case Token::Kind::Number: {
        next();
        auto parsed = parseNumber(t.text);
        if (!parsed) failAt(220, at);
        int64_t factor = 0;
        // "5 Minuten" becomes 5 * 60 = 300 seconds. A unit after a decimal number is error 220.
        if (isUnit(peek(), factor)) {
            next();
            if (parsed->decimal) failAt(220, at);
            l.kind = Leaf::Kind::Seconds;
            l.number = parsed->integer * factor;
            return l;
        }
        l.kind = parsed->decimal ? Leaf::Kind::Decimal : Leaf::Kind::Int;
        l.number = parsed->integer;
        l.text = parsed->canonical;
        return l;
    }
    case Token::Kind::Time: {
        next();
        auto secs = parseTime(t.text);
        if (!secs) failAt(220, at);
        l.kind = Leaf::Kind::Seconds;
        l.number = *secs;
        return l;
    }
    case Token::Kind::Text:
        next();
        l.kind = Leaf::Kind::Text;
        l.text = t.text;
        return l;
    case Token::Kind::Name:
        return nameLeaf();
    case Token::Kind::End:
        fail(220, ctx_.text);
    default:
        if (t.sym(")")) fail(220, restFrom(at));
        failAt(220, at);
    }
}

// object is set only if the variable is the owner's own value; for other variables it stays null.
Leaf LineCompiler::varLeaf(const VariableSymbol* v, const ObjectSymbol* owner) {
    Leaf l;
    l.kind = Leaf::Kind::Var;
    l.var = v;
    l.object = owner && owner->value() == v ? owner : nullptr;
    l.type = v->type;
    return l;
}

// Names are tried in a fixed order: "object.variable", object, function, boolean word, variable of
// the own object. What is left becomes a Word, which encodeLeaf() accepts or rejects by context.
Leaf LineCompiler::nameLeaf() {
    const size_t at = pos_;
    const Token& t = next();
    if (peek().sym(".")) {
        next();
        const Token& member = next();
        if (member.kind != Token::Kind::Name) failAt(220, pos_ - 1);
        const ObjectSymbol* o = ctx_.symbols.object(t.upper);
        const VariableSymbol* v = o ? o->variable(member.upper) : nullptr;
        if (!v) fail(201, textOf(at, pos_));
        return varLeaf(v, o);
    }
    const FunctionWord* f = findFunctionWord(t.upper);
    int64_t b = 0;
    if (const ObjectSymbol* o = ctx_.symbols.object(t.upper)) {
        // An object wins over a function or boolean word of the same name, with warning 921.
        if (f || isBoolWord(t.upper, b)) warn(921);
        if (!o->value()) fail(209, t.text);
        return varLeaf(o->value(), o);
    }
    if (f) return callLeaf(*f);
    Leaf l;
    if (isBoolWord(t.upper, b)) {
        l.kind = Leaf::Kind::Bool;
        l.number = b;
        l.type = ValueType::Bool;
        return l;
    }
    if (const VariableSymbol* v = ctx_.self.variable(t.upper)) return varLeaf(v, &ctx_.self);
    l.kind = Leaf::Kind::Word;
    l.text = t.text;
    return l;
}

Leaf LineCompiler::callLeaf(const FunctionWord& f) {
    const bytecode::FunctionInfo* info = bytecode::findFunction(f.function);
    Leaf l;
    l.kind = Leaf::Kind::Call;
    l.type = f.type;
    // callDepth_ is raised only while arguments are read, so calls side by side do not add up.
    if (callDepth_ + 1 > bytecode::kMaxCallDepth) fail(999, restFrom(pos_ - 1));
    ++callDepth_;
    std::vector<bytecode::Arg> args;
    if (info->layout.count > 0) args = arguments(info->layout, {}, {}, info->name);
    --callDepth_;
    try {
        l.call = Operand::call(f.function, args);
    } catch (const bytecode::ByteCodeError& e) {
        fail(220, e.what());
    }
    return l;
}

// Encodes one operand for the expected type ctx. states holds the texts of a list and counts only
// when ctx is ListItem and it is not empty.
bytecode::Operand LineCompiler::encodeLeaf(const Leaf& l, std::optional<ValueType> ctx,
                                           const std::vector<std::string>* states) {
    auto& constants = ctx_.symbols.constants();
    const bool list = ctx == ValueType::ListItem && states && !states->empty();
    auto decimalConstant = [&](const NumberText& n) {
        return Operand::variable(constants.decimal(n.canonical, n.decimals));
    };
    auto textConstant = [&](std::string text) {
        std::string out;
        for (char c : text)
            out += c == '\x07' ? std::string("<<") : std::string(1, c);
        return Operand::variable(constants.text(out));
    };
    switch (l.kind) {
    case Leaf::Kind::Int:
    case Leaf::Kind::Seconds:
    case Leaf::Kind::Bool:
        // With 3 states the literals 0 to 2 are valid and 3 is error 209.
        if (list && l.kind == Leaf::Kind::Int && (l.number < 0 || l.number >= int64_t(states->size())))
            fail(209, std::to_string(l.number));
        return Operand::number(l.number);
    case Leaf::Kind::Decimal: {
        if (list) fail(209, l.text);
        // l.text is the canonical form that parseNumber() made earlier, which is why the result is
        // used without a test. "5.00" ends as the number 5, "5.25" as a constant.
        const NumberText n = *parseNumber(l.text);
        // A decimal without a fraction is a whole number.
        if (n.canonical.find_first_not_of('0', n.canonical.find('.') + 1) == std::string::npos)
            return Operand::number(std::stoll(n.canonical.substr(0, n.canonical.find('.'))));
        return decimalConstant(n);
    }
    case Leaf::Kind::Var:
        return Operand::variable(l.var->index);
    case Leaf::Kind::Call:
        return *l.call;
    case Leaf::Kind::Word:
        if (list) {
            if (auto k = stateIndex(*states, l.text)) return Operand::number(*k);
            fail(209, l.text);
        }
        // A bare word in text context is taken as text, with warning 922 and blanks for
        // underscores: Guten_Tag becomes "Guten Tag".
        if (ctx == ValueType::Text) {
            warn(922);
            std::string text = l.text;
            for (char& c : text)
                if (c == '_') c = ' ';
            return textConstant(text);
        }
        fail(201, l.text);
    case Leaf::Kind::Text:
        break;
    }
    // A text literal takes the form of its context.
    const std::string& s = l.text;
    if (list) {
        // State names go first, so a state called "2" wins over index 2. Otherwise a whole number
        // is taken as an index if it is in range.
        if (auto k = stateIndex(*states, s)) return Operand::number(*k);
        if (auto n = parseNumber(s);
            n && !n->decimal && n->integer >= 0 && n->integer < int64_t(states->size()))
            return Operand::number(n->integer);
        fail(209, "\"" + s + "\"");
    }
    if (!ctx) return textConstant(s);
    switch (*ctx) {
    case ValueType::Time:
        if (auto t = parseTime(s)) return Operand::number(*t);
        // A whole number is accepted as well if the text is no time.
        if (auto n = parseNumber(s); n && !n->decimal) return Operand::number(n->integer);
        fail(209, "\"" + s + "\"");
    case ValueType::Date:
        if (auto d = parseDate(s)) return Operand::number(*d);
        fail(209, "\"" + s + "\"");
    case ValueType::DateTime:
        if (auto d = parseDateTime(s)) return Operand::number(*d);
        // A date alone means midnight: the time is appended and the whole is parsed again.
        if (auto d = parseDate(s)) {
            auto local = parseDateTime(s + " 00:00:00");
            if (local) return Operand::number(*local);
        }
        fail(209, "\"" + s + "\"");
    case ValueType::Int:
    case ValueType::Double:
    case ValueType::Bool:
    case ValueType::ListItem: {
        // Number first, then boolean word: "12" gives 12, "ein" gives 1. For ListItem without
        // states other text is kept as a text constant, while the numeric types end in 209.
        if (auto n = parseNumber(s)) return n->decimal ? decimalConstant(*n) : Operand::number(n->integer);
        int64_t b = 0;
        if (isBoolWord(Cp1252Upper(s), b)) return Operand::number(b);
        if (*ctx == ValueType::ListItem) return textConstant(s);
        fail(209, "\"" + s + "\"");
    }
    case ValueType::Text:
        break;
    }
    return textConstant(s);
}

// A single leaf is encoded directly unless forceExpression asks for a formula; longer expressions
// are built item by item.
bytecode::Value LineCompiler::encode(const Expr& e, std::optional<ValueType> ctx,
                                     const std::vector<std::string>* states, bool forceExpression) {
    if (e.items.empty()) fail(220, ctx_.text);
    if (const Leaf* l = e.single(); l && !forceExpression) return encodeLeaf(*l, ctx, states);
    // Inside arithmetic a list works with its index numbers.
    if (ctx && isNumeric(*ctx) == false && *ctx != ValueType::Text) states = nullptr;
    // When states was cleared above, whole numbers pass without a range check, so a list value
    // plus 5 is possible even with 3 states.
    try {
        bytecode::Expression x;
        for (const ExprItem& i : e.items) {
            switch (i.kind) {
            case ExprItem::Kind::Leaf:
                x.operand(encodeLeaf(i.leaf, ctx, states));
                break;
            case ExprItem::Kind::Op:
                x.op(i.op);
                break;
            case ExprItem::Kind::Open:
                x.open();
                break;
            case ExprItem::Kind::Close:
                x.close();
                break;
            case ExprItem::Kind::Math:
                x.math(i.math);
                break;
            case ExprItem::Kind::Negate:
                x.negate();
                break;
            }
        }
        return x;
    } catch (const bytecode::ByteCodeError& err) {
        fail(220, err.what());
    }
}

// The expression's own type is the context. Without one, as for the quoted literal "10", the text
// stays a text constant and is not turned into a number.
bytecode::Value LineCompiler::textValue() {
    Expr e = expression();
    return encode(e, e.type() ? e.type() : std::nullopt, nullptr);
}

// "5 Minuten" gives 300, and a quoted text is read as a time through the Time context.
bytecode::Value LineCompiler::duration() {
    Expr e = expression();
    return encode(e, ValueType::Time, nullptr);
}

} // namespace compiler
