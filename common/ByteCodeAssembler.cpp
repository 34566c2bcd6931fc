/*
 * Turns macro source text into byte code, one line at a time. Each line is split into tokens by
 * the lexer, then a recursive-descent parser reads labels, a directive or a statement, and passes
 * the pieces to one ByteCodeWriter that lives for the whole run. The parsing methods share the
 * token list and a cursor into it, so each one starts at the current token and leaves the cursor
 * behind what it consumed. Labels may be used before they are defined, which is why undefined ones
 * are reported after the last line and before the writer finishes the program.
 */
#include "common/ByteCodeAssembler.h"

#include "common/ByteCodeWriter.h"

#include <map>
#include <optional>
#include <string>

namespace bytecode {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// The underscore counts as a letter, so names may start with it. Only ASCII letters match,
// independent of the locale.
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isWordChar(char c) {
    return isAlpha(c) || isDigit(c);
}

// Returns the value 0 to 15, or -1 for any other character. Decimal parsing uses it too and
// compares the result with the base.
int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

enum class Tk { End, Ident, Var, Obj, Number, Pos, Punct, Directive };
enum class Width { Auto, U8, I32 };

// The meaning of number depends on the kind: an index for Var and Obj, a position for Pos, a
// constant for Number, and for .bytes the offset in the line where the hex text begins. The column
// is 1-based and serves error messages.
struct Tok {
    Tk kind = Tk::End;
    std::string text;
    int64_t number = 0;
    Width width = Width::Auto;
    int column = 0;
};

constexpr int kMaxDigits = 12; // keeps every number inside int64 before its range check

class Lexer {
public:
    Lexer(std::string_view line, int lineNo) : s_(line), line_(lineNo) {}

    // Splits one line into tokens and appends an End token. The parser relies on that last token:
    // looking ahead past the end of the line yields End and needs no bounds check at the call
    // sites.
    std::vector<Tok> run() {
        std::vector<Tok> out;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
                continue;
            }
            if (c == ';') break;
            Tok t;
            t.column = int(i_) + 1;
            // A dot counts only when a letter follows. A lone dot falls through to punct(), which
            // rejects it.
            if (c == '.' && i_ + 1 < s_.size() && isAlpha(s_[i_ + 1])) {
                ++i_;
                t.kind = Tk::Directive;
                t.text = "." + word();
                if (t.text == ".bytes") { // the rest of the line is raw hex
                    size_t end = s_.find(';', i_);
                    // The hex text is not tokenized, because something like 0A would be a
                    // malformed number here. Only its start offset is kept, and the cursor jumps
                    // to the comment or the end of the line; rawHex() later reads the characters
                    // from the line itself.
                    t.number = int64_t(i_);
                    i_ = end == std::string_view::npos ? s_.size() : end;
                }
            } else if (isAlpha(c)) {
                wordToken(t);
            } else if (isDigit(c)) {
                numberToken(t);
            } else if (c == '#') {
                ++i_;
                t.kind = Tk::Pos;
                t.number = signedNumber(t.column, "a byte position after '#'");
            } else {
                punct(t);
            }
            out.push_back(std::move(t));
        }
        Tok end;
        end.column = int(s_.size()) + 1;
        out.push_back(end);
        return out;
    }

private:
    [[noreturn]] void fail(int column, const std::string& m) {
        throw ByteCodeError::atLine(line_, column, m);
    }

    std::string word() {
        size_t start = i_;
        while (i_ < s_.size() && isWordChar(s_[i_]))
            ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    // Reads digits up to the first character that is not valid in the base, so at base 10 the
    // letter 'a' ends the number. For 1F at base 16, v goes from 1 to 1 * 16 + 15 = 31. Leading
    // zeros count toward the digit limit, and at least one digit is required.
    int64_t digits(int column, int base) {
        int64_t v = 0;
        int n = 0;
        while (i_ < s_.size() && hexDigit(s_[i_]) >= 0 && hexDigit(s_[i_]) < base) {
            if (++n > kMaxDigits) fail(column, "number too large");
            v = v * base + hexDigit(s_[i_++]);
        }
        if (n == 0) fail(column, "digits expected");
        return v;
    }

    // Accepts an optional minus directly before the digits. A letter or digit left over behind
    // them is an error, so 12ab does not become 12 followed by a name.
    int64_t signedNumber(int column, const char* what) {
        bool negative = i_ < s_.size() && s_[i_] == '-';
        if (negative) ++i_;
        if (i_ >= s_.size() || !isDigit(s_[i_])) fail(column, std::string("expected ") + what);
        int64_t v = digits(column, 10);
        if (i_ < s_.size() && isWordChar(s_[i_])) fail(column, "malformed number");
        return negative ? -v : v;
    }

    void wordToken(Tok& t) {
        char first = s_[i_];
        // A 'v' or 'o' directly followed by digits is an index, as in v12. A minus is allowed in
        // between because -1 is the index for "none", so v-1 is a single token and not a
        // subtraction.
        bool indexed =
            (first == 'v' || first == 'o') && i_ + 1 < s_.size() &&
            (isDigit(s_[i_ + 1]) || (s_[i_ + 1] == '-' && i_ + 2 < s_.size() && isDigit(s_[i_ + 2])));
        if (indexed) {
            size_t save = i_;
            ++i_;
            bool negative = s_[i_] == '-';
            size_t digitsStart = i_ + (negative ? 1 : 0);
            size_t j = digitsStart;
            // Looks ahead without moving the cursor, to learn whether the digits end the word
            // before it is treated as an index.
            while (j < s_.size() && isDigit(s_[j]))
                ++j;
            if (j < s_.size() && isWordChar(s_[j])) {
                i_ = save; // a plain name such as "o1x"
            } else {
                int64_t v = signedNumber(t.column, "an index");
                // The parser casts these numbers to int32_t without another check, so the range
                // has to be enforced here.
                if (v < INT32_MIN || v > INT32_MAX) fail(t.column, "index does not fit into 32 bits");
                t.kind = first == 'v' ? Tk::Var : Tk::Obj;
                t.number = v;
                t.text = std::string(s_.substr(save, i_ - save));
                return;
            }
        }
        t.kind = Tk::Ident;
        t.text = word();
    }

    // Reads a decimal or 0x number with an optional width suffix: 5:u8 asks for a 1-byte constant,
    // 5:i32 for a 4-byte one. Without a suffix the width stays Auto. There is no sign here; a
    // minus is a token of its own that operand() applies.
    void numberToken(Tok& t) {
        t.kind = Tk::Number;
        size_t start = i_;
        if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
            i_ += 2;
            t.number = digits(t.column, 16);
        } else {
            t.number = digits(t.column, 10);
        }
        if (i_ < s_.size() && s_[i_] == ':') {
            size_t save = i_++;
            std::string suffix = word();
            if (suffix == "u8")
                t.width = Width::U8;
            else if (suffix == "i32")
                t.width = Width::I32;
            else
                i_ = save; // not a width: leave the ':' for the parser
        }
        if (i_ < s_.size() && isWordChar(s_[i_])) fail(t.column, "malformed number");
        t.text = std::string(s_.substr(start, i_ - start));
    }

    void punct(Tok& t) {
        // Two-character operators are tried first, otherwise "<=" would come out as '<' and '='.
        // The substr call shortens itself at the end of the line, so the last character can be
        // compared without a length check.
        static constexpr std::string_view kTwo[] = {"==", "!=", "<=", ">="};
        for (std::string_view p : kTwo)
            if (s_.substr(i_, 2) == p) {
                t.kind = Tk::Punct;
                t.text = std::string(p);
                i_ += 2;
                return;
            }
        char c = s_[i_];
        if (std::string_view("[](),=:+-*/%<>").find(c) == std::string_view::npos)
            fail(t.column, std::string("unexpected character '") + c + "'");
        t.kind = Tk::Punct;
        t.text = std::string(1, c);
        ++i_;
    }

    std::string_view s_;
    int line_;
    size_t i_ = 0;
};

// Holds the state of one run: the labels and the writer last for the whole text, while the tokens
// and the cursor are replaced for each line.
class Assembler {
public:
    explicit Assembler(IfTargets t) : writer_(t) {}

    std::vector<uint8_t> run(std::string_view text) {
        size_t start = 0;
        // The comparison is <= so that the piece after the last newline is also handled, even if
        // it is empty. Empty text therefore counts as one empty line.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ++line_;
            std::string_view lineText = text.substr(start, end - start);
            try {
                line(lineText);
            } catch (const ByteCodeError& e) {
                if (e.line() != 0) throw;
                throw ByteCodeError::atLine(line_, column(), e.what());
            }
            start = end + 1;
        }
        // Has to wait until all lines are read, since a jump may name a label defined further
        // down. The map is sorted by name, so with several undefined labels the alphabetically
        // first one is reported, at the place of its first use.
        for (const auto& [name, info] : labels_)
            if (!info.bound)
                throw ByteCodeError::atLine(info.firstUse, info.firstUseColumn,
                                            "label '" + name + "' is never defined");
        return writer_.finish();
    }

private:
    struct LabelInfo {
        Label label;
        bool bound = false;
        int firstUse = 0;
        int firstUseColumn = 0;
    };

    [[noreturn]] void fail(const std::string& m) { throw ByteCodeError::atLine(line_, column(), m); }
    // Column of the current token. No tokens exist before the first line has been split, and then
    // column 1 is reported.
    int column() const { return toks_.empty() ? 1 : toks_[std::min(i_, toks_.size() - 1)].column; }

    // Clamps to the End token, so any lookahead distance is allowed once a line has been split.
    const Tok& peek(size_t ahead = 0) const { return toks_[std::min(i_ + ahead, toks_.size() - 1)]; }
    // Returns the current token and moves on, but stays on End. The reference points into toks_
    // and remains valid until line() replaces the tokens, so callers may keep using it after
    // further calls.
    const Tok& next() {
        const Tok& t = peek();
        if (i_ < toks_.size() - 1) ++i_;
        return t;
    }
    bool isPunct(std::string_view p, size_t ahead = 0) const {
        const Tok& t = peek(ahead);
        return t.kind == Tk::Punct && t.text == p;
    }
    bool isWord(std::string_view w, size_t ahead = 0) const {
        const Tok& t = peek(ahead);
        return t.kind == Tk::Ident && t.text == w;
    }
    void expectPunct(std::string_view p, const std::string& what) {
        if (!isPunct(p)) fail("expected " + what);
        next();
    }
    void expectWord(std::string_view w) {
        if (!isWord(w)) fail("expected '" + std::string(w) + "'");
        next();
    }

    // Handles one line: any number of labels, then at most one directive or statement. With "a: b:
    // nop" both labels are bound before the nop is written. A line with only labels, a comment or
    // nothing is complete after the loop.
    void line(std::string_view text) {
        // Kept for rawHex(), which needs the characters the lexer skipped. It is a view into the
        // text given to run().
        lineText_ = text;
        toks_ = Lexer(text, line_).run();
        i_ = 0;
        while (peek().kind == Tk::Ident && isPunct(":", 1)) {
            LabelInfo& info = labelNamed(peek().text);
            if (info.bound) fail("label '" + peek().text + "' defined twice");
            writer_.bind(info.label);
            info.bound = true;
            next();
            next();
        }
        if (peek().kind == Tk::End) return;
        if (peek().kind == Tk::Directive)
            directive();
        else
            statement();
        // The statement parsers stop once they have what they need, so surplus arguments or a
        // second statement on the line are caught here.
        if (peek().kind != Tk::End) fail("unexpected '" + peek().text + "' at the end of the statement");
    }

    // Finds a label or creates it unbound at its first mention, whether that is a use or a
    // definition. References into a std::map survive later insertions, so the result can be held
    // while other labels are added.
    LabelInfo& labelNamed(const std::string& name) {
        auto it = labels_.find(name);
        if (it == labels_.end()) {
            it = labels_.emplace(name, LabelInfo{writer_.newLabel()}).first;
            it->second.firstUse = line_;
            it->second.firstUseColumn = column();
        }
        return it->second;
    }

    void directive() {
        const Tok& d = next();
        if (d.text == ".iftargets") {
            if (isWord("absolute"))
                writer_.setIfTargets(IfTargets::Absolute);
            else if (isWord("relative"))
                writer_.setIfTargets(IfTargets::Relative);
            else
                fail("expected 'absolute' or 'relative'");
            next();
        } else if (d.text == ".bytes") {
            writer_.raw(rawHex(d));
        } else {
            fail("unknown directive '" + d.text + "'");
        }
    }

    // Converts digit pairs to bytes: for A5 the first digit sets high to 10, and the second gives
    // 10 << 4 | 5 = 165. While high is not negative a pair is half read, so a separator or the end
    // of the data at that point is an error. Pairs may stand with or without separators between
    // them.
    std::vector<uint8_t> rawHex(const Tok& d) {
        std::vector<uint8_t> out;
        int high = -1;
        for (size_t i = size_t(d.number); i < lineText_.size(); ++i) {
            char c = lineText_[i];
            if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
                if (high >= 0) fail(".bytes: hex digits come in pairs");
                continue;
            }
            if (c == ';') break;
            int v = hexDigit(c);
            if (v < 0) fail(std::string(".bytes: not a hex digit '") + c + "'");
            if (high < 0)
                high = v;
            else {
                out.push_back(uint8_t(high << 4 | v));
                high = -1;
            }
        }
        if (high >= 0) fail(".bytes: hex digits come in pairs");
        if (out.empty()) fail(".bytes without bytes");
        return out;
    }

    void statement() {
        const Tok& t = next();
        if (t.kind != Tk::Ident) fail("expected a statement");
        const std::string name = t.text;
        // Saved for the error at the end of the method, because the cursor has already moved past
        // the name and fail() would report the following token.
        const int nameColumn = t.column;
        // Statements with a syntax of their own come before the table lookups. Jump targets and
        // conditions in particular have no case in arg(), so the general argument parser could not
        // read them.
        if (name == "set") return valueStatement();
        if (name == "jump") return writer_.jump(target());
        if (name == "jumprel") return writer_.jumpRelative(target());
        if (name == "if") return ifStatement();
        if (name == "nop") return writer_.nop();
        // Five pad bytes with a slot byte form a marker, so pad stops at four and marker takes the
        // slot byte as its number.
        if (name == "pad") return writer_.pad(int(smallNumber(1, 4)));
        if (name == "marker") return writer_.marker(uint8_t(smallNumber(0, 255)));
        if (const ControlInfo* c = findControl(name)) {
            std::vector<Arg> args = statementArgs(c->layout);
            return writer_.control(c->code, args);
        }
        if (const JobInfo* j = findJob(name)) {
            std::vector<Arg> args = statementArgs(j->layout);
            return writer_.job(j->kind, args);
        }
        throw ByteCodeError::atLine(line_, nameColumn, "unknown statement '" + name + "'");
    }

    // Reads a plain number within the inclusive bounds. A width suffix is refused, because these
    // numbers are not operands and have no encoding to choose.
    int64_t smallNumber(int64_t low, int64_t high) {
        const Tok& t = next();
        if (t.kind != Tk::Number || t.width != Width::Auto || t.number < low || t.number > high)
            fail("expected a number from " + std::to_string(low) + " to " + std::to_string(high));
        return t.number;
    }

    void valueStatement() {
        const Tok& v = next();
        if (v.kind != Tk::Var) fail("expected a variable such as v1");
        auto variable = int32_t(v.number);
        expectPunct("=", "'='");
        // The keywords have to be tested before value(), which would take each of them for the
        // name of a built-in function. The comma expressions consume the keyword and then call the
        // writer.
        if (isWord("false")) return next(), writer_.setFalse(variable);
        if (isWord("true")) {
            next();
            // Plain "true" and "true for" differ only in the next word. With "set v1 = true for
            // 30" the value 30 follows the keyword and gives the seconds until the reset.
            if (!isWord("for")) return writer_.setTrue(variable);
            next();
            return writer_.setTrueFor(variable, value());
        }
        if (isWord("last")) return next(), writer_.setLast(variable);
        if (isWord("next")) return next(), writer_.setNext(variable);
        if (isWord("own")) return next(), writer_.setOwn(variable);
        writer_.set(variable, value());
    }

    // Collects the condition as a flat sequence in source order: table tokens go to op(), and
    // whatever is not a table token is read as a value. No precedence is worked out here. The word
    // "then" ends the condition, followed by the two targets.
    void ifStatement() {
        Condition c;
        for (;;) {
            const Tok& t = peek();
            if (t.kind == Tk::End) fail("IF without 'then'");
            if (isWord("then")) break;
            // Handled before the table lookup because two values belong to this token. The lower
            // bound is read in its own statement so that it is parsed before the comma and the
            // upper bound.
            if (isWord("between")) {
                next();
                Value low = value();
                expectPunct(",", "',' between the two bounds");
                c.between(low, value());
                continue;
            }
            const CondInfo* info = (t.kind == Tk::Punct || t.kind == Tk::Ident) ? findCond(t.text) : nullptr;
            if (info) {
                next();
                c.op(info->token);
                continue;
            }
            c.value(value());
        }
        next();
        // Read into a variable first, since "else" has to be consumed between the two targets.
        Target thenTarget = target();
        expectWord("else");
        writer_.ifThen(c, thenTarget, target());
    }

    // Reads #40 as byte position 40 and a name as a label. A label not defined yet is created here
    // and bound when its definition is reached.
    Target target() {
        const Tok& t = peek();
        if (t.kind == Tk::Pos) {
            next();
            return Target::at(t.number);
        }
        if (t.kind == Tk::Ident) {
            Label l = labelNamed(t.text).label;
            next();
            return l;
        }
        fail("expected a label or #position");
    }

    std::vector<Arg> statementArgs(const ArgLayout& layout) {
        std::vector<ArgKind> kinds;
        for (ArgKind k : layout.args())
            if (k != ArgKind::Comma) kinds.push_back(k);
        // Only lists may leave arguments off, and only from the end. With required = 1 and three
        // kinds, the line may stop after the first, second or third argument; a bare layout needs
        // all of them.
        size_t required = layout.list ? layout.required : kinds.size();
        std::vector<Arg> args;
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (i >= required && peek().kind == Tk::End) break;
            if (i > 0) expectPunct(",", "',' and the next argument");
            args.push_back(arg(kinds[i]));
        }
        return args;
    }

    Arg arg(ArgKind kind) {
        const Tok& t = peek();
        switch (kind) {
        case ArgKind::Value:
            return value();
        case ArgKind::Ref:
            if (t.kind == Tk::Obj) return next(), Ref::object(int32_t(t.number));
            if (isWord("none")) return next(), Ref::none();
            fail("expected an object reference such as o1, or none");
        case ArgKind::ValueRef:
        // Shares the reference forms with ValueRef and additionally accepts a bracketed
        // expression, which is tested below.
        case ArgKind::RandomTime:
            if (t.kind == Tk::Obj) return next(), ValueRef::objectValue(int32_t(t.number));
            if (t.kind == Tk::Var) return next(), ValueRef::variable(int32_t(t.number));
            if (isWord("none")) return next(), ValueRef::none();
            if (kind == ArgKind::RandomTime && isPunct("[")) return expression();
            fail(kind == ArgKind::ValueRef ? "expected a value reference such as o1, v1 or none"
                                           : "expected an [expression] or a value reference such as o1, v1");
        case ArgKind::ResultVar:
            if (t.kind == Tk::Var) return next(), ResultVar{int32_t(t.number)};
            fail("expected a result variable such as v1");
        default:
            fail("internal: unexpected argument kind");
        }
    }

    Value value() {
        if (isPunct("[")) return expression();
        return operand();
    }

    Operand operand() {
        const Tok& t = peek();
        // A minus directly before a number becomes part of the constant. The range is checked
        // after the sign is applied, so -2147483648 is accepted although 2147483648 alone is not.
        if (isPunct("-") && peek(1).kind == Tk::Number) {
            next();
            const Tok& n = next();
            return number(-n.number, n.width);
        }
        if (t.kind == Tk::Number) return next(), number(t.number, t.width);
        if (t.kind == Tk::Var) return next(), Operand::variable(int32_t(t.number));
        if (isPunct("-")) fail("unary minus only at the start of a sum; write (-x) there");
        if (t.kind != Tk::Ident) fail("expected a value");
        const FunctionInfo* info = findFunction(t.text);
        if (!info) fail("unknown function '" + t.text + "'");
        next();
        // Arguments can contain calls again, through arg() and value(), so the counter tracks the
        // calls currently open. Sixteen nested calls pass and the seventeenth is refused. An error
        // ends the whole run, so the counter needs no restoring then.
        if (callDepth_ >= kMaxCallDepth)
            fail("function calls nested more than " + std::to_string(kMaxCallDepth) + " deep");
        ++callDepth_;
        std::vector<Arg> args;
        // Functions without arguments stand without parentheses: in a condition a '(' after them
        // is a token of its own.
        if (info->layout.count > 0) {
            expectPunct("(", "'(' and the arguments of " + std::string(info->name));
            size_t i = 0;
            for (ArgKind k : info->layout.args()) {
                // A closing parenthesis may come early once the required arguments are read. It is
                // tested before the comma, which is expected only if another argument follows.
                if (i >= info->layout.required && isPunct(")")) break;
                if (i > 0) expectPunct(",", "',' or ')'");
                args.push_back(arg(k));
                ++i;
            }
            expectPunct(")", "')' after the arguments of " + std::string(info->name));
        }
        --callDepth_;
        return Operand::call(info->id, args);
    }

    // An explicit suffix fixes the encoding, and its range is enforced before the cast. For Auto
    // the number is handed over without a width, after checking that it fits into 32 bits.
    Operand number(int64_t n, Width width) {
        switch (width) {
        case Width::U8:
            if (n < 0 || n > 255) fail("a 1-byte constant holds 0 to 255");
            return Operand::byte(uint8_t(n));
        case Width::I32:
            if (n < INT32_MIN || n > INT32_MAX) fail("constant does not fit into 32 bits");
            return Operand::int32(int32_t(n));
        case Width::Auto:
            break;
        }
        if (n < INT32_MIN || n > INT32_MAX) fail("constant does not fit into 32 bits");
        return Operand::number(n);
    }

    // Parses a bracketed expression and passes its parts on in source order. For [2*(v1+3)] the
    // calls are operand 2, op '*', open, operand v1, op '+', operand 3, close. Empty brackets give
    // an empty expression.
    Expression expression() {
        expectPunct("[", "'['");
        Expression e;
        if (!isPunct("]")) sum(e);
        expectPunct("]", "']' or an operator");
        return e;
    }

    void sum(Expression& e) {
        // A leading minus before anything but a number negates through the expression; before a
        // number it is left to operand(), which makes a negative constant. Parentheses call sum()
        // again, so 3*(-v1) is valid while 3*-v1 is rejected.
        if (isPunct("-") && peek(1).kind != Tk::Number) {
            next();
            e.negate();
        }
        term(e);
        while (isPunct("+") || isPunct("-")) {
            // The arithmetic values of Token are the ASCII codes of their characters, so the
            // operator's text converts directly.
            e.op(Token(next().text[0]));
            term(e);
        }
    }

    void term(Expression& e) {
        factor(e);
        while (isPunct("*") || isPunct("/") || isPunct("%")) {
            e.op(Token(next().text[0]));
            factor(e);
        }
    }

    void factor(Expression& e) {
        if (isPunct("(")) {
            next();
            e.open();
        } else if (peek().kind == Tk::Ident && findMath(peek().text) && isPunct("(", 1)) {
            e.math(findMath(next().text)->letter);
            next();
        } else {
            e.operand(operand());
            return;
        }
        // Shared by plain parentheses and mathematical functions: both have consumed their '(' and
        // need an inner sum and a close.
        sum(e);
        expectPunct(")", "')' or an operator");
        e.close();
    }

    ByteCodeWriter writer_;
    std::map<std::string, LabelInfo> labels_;
    std::vector<Tok> toks_;
    size_t i_ = 0;
    int line_ = 0;
    int callDepth_ = 0;
    std::string_view lineText_;
};

} // namespace

// Builds a new Assembler for each call, so labels do not carry over between texts. The ifTargets
// argument is the initial mode, which an .iftargets directive can replace.
std::vector<uint8_t> assemble(std::string_view text, IfTargets ifTargets) {
    return Assembler(ifTargets).run(text);
}

} // namespace bytecode
