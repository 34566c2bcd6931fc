/*
 * Compiles one statement from its tokens and emits it through the byte code writer. statement()
 * looks at the first words and tries fixed phrases, then the statement table, then a target
 * followed by an action word. target() resolves what is written to, arguments() fills the
 * parameter slots of jobs and controls, and action() picks an instruction by the type of the
 * target variable. These methods share the token position pos_, which next() moves on, so each
 * expects it just behind what the previous one consumed. Errors leave through fail() and failAt(),
 * so code after such a call relies on it not returning.
 */
#include "compiler/LineCompiler.h"

#include "common/Cp1252.h"
#include "compiler/Literals.h"

#include <array>
#include <cmath>

namespace compiler {

using bytecode::Operand;

namespace {

// Null means the target is not an object's value, and such a variable is not refused on account of
// its kind.
bool isNoValueKind(const ObjectSymbol* o) {
    return o && (o->kind == 'M' || o->kind == 'B');
}

// An operand right after a complete expression: an operator is missing.
bool operandFollows(const Token& t) {
    // GESCHWINDIGKEIT is left out because it may follow the value of FAHREN AUF. After other
    // statements it gets past this test and is left to expectEnd().
    return t.kind == Token::Kind::Number || t.kind == Token::Kind::Text || t.kind == Token::Kind::Time ||
           t.sym("(") || (t.kind == Token::Kind::Name && !t.is("GESCHWINDIGKEIT"));
}

} // namespace

// Reads a name that must be a known object. A literal gives 230, another token that is not a name
// 220, and an unknown name 201. The name is consumed before the lookup, hence pos_ - 1 for the
// last error.
const ObjectSymbol& LineCompiler::objectName() {
    const Token& t = peek();
    if (t.kind == Token::Kind::Text || t.kind == Token::Kind::Number || t.kind == Token::Kind::Time)
        failAt(230, pos_);
    if (t.kind != Token::Kind::Name) failAt(220, pos_);
    next();
    const ObjectSymbol* o = ctx_.symbols.object(t.upper);
    if (!o) failAt(201, pos_ - 1);
    return *o;
}

// Resolves "object.variable", an object name or a variable of the own object, in that order. var
// and owner are set on return; object is set only if var is that object's value variable, which
// argument() and action() use to tell an object from a plain variable.
LineCompiler::Target LineCompiler::target() {
    const size_t at = pos_;
    const Token& t = next();
    Target r;
    r.begin = at;
    if (peek().sym(".")) {
        next();
        const Token& member = next();
        const ObjectSymbol* o = ctx_.symbols.object(t.upper);
        // An unknown object and an unknown member both end as a null v, so they share error 201
        // with the whole dotted text.
        const VariableSymbol* v = o && member.kind == Token::Kind::Name ? o->variable(member.upper) : nullptr;
        if (!v) fail(201, textOf(at, pos_));
        r.var = v;
        r.owner = o;
        r.object = o->value() == v ? o : nullptr;
        return r;
    }
    // Objects come before own variables, so an object hides a variable of the same name. An object
    // without a value is refused with 209 instead of trying the variable.
    if (const ObjectSymbol* o = ctx_.symbols.object(t.upper)) {
        if (!o->value()) fail(209, t.text);
        r.var = o->value();
        r.object = r.owner = o;
        return r;
    }
    if (const VariableSymbol* v = ctx_.self.variable(t.upper)) {
        r.var = v;
        r.owner = &ctx_.self;
        return r;
    }
    fail(201, t.text);
}

bytecode::Arg LineCompiler::argument(bytecode::ArgKind kind) {
    using K = bytecode::ArgKind;
    switch (kind) {
    case K::Ref:
        return bytecode::Ref::object(objectName().index);
    case K::ValueRef:
    case K::ResultVar: {
        const Token& t = peek();
        if (t.kind == Token::Kind::Text || t.kind == Token::Kind::Number || t.kind == Token::Kind::Time)
            failAt(230, pos_);
        if (t.kind != Token::Kind::Name) failAt(220, pos_);
        Target r = target();
        // A result is written to the variable itself, so the index is enough even if an object was
        // named. A ValueRef keeps the difference between object and variable.
        if (kind == K::ResultVar) return bytecode::ResultVar{r.var->index};
        if (r.object) return bytecode::ValueRef::objectValue(r.object->index);
        return bytecode::ValueRef::variable(r.var->index);
    }
    case K::RandomTime: {
        Expr e = expression();
        return encode(e, ValueType::Time, nullptr, true);
    }
    default:
        return textValue();
    }
}

// Reads the parenthesised arguments for a layout. A prefix fills the first slot with a text
// constant and is not written in the statement; a default argument fills the last slot when that
// is missing. Too many arguments or a missing ")" give 227, too few give 216.
std::vector<bytecode::Arg> LineCompiler::arguments(const bytecode::ArgLayout& layout, std::string_view prefix,
                                                   std::string_view defaultArg, std::string_view what) {
    (void)what;
    // Comma entries of the layout take no argument, so they are dropped and kinds[i] belongs to
    // args[i].
    std::vector<bytecode::ArgKind> kinds;
    for (bytecode::ArgKind k : layout.args())
        if (k != bytecode::ArgKind::Comma) kinds.push_back(k);
    std::vector<bytecode::Arg> args;
    if (!prefix.empty()) args.push_back(Operand::variable(ctx_.symbols.constants().text(prefix)));
    size_t required = layout.list ? layout.required : kinds.size();
    // A default makes the last slot optional. With three required slots two written arguments are
    // enough, and the third is added at the end. A layout that already requires fewer than all
    // slots stays as it is.
    if (!defaultArg.empty() && required == kinds.size()) --required;
    // Only the prefix, or nothing at all, is needed, so the statement may stand without
    // parentheses.
    if (kinds.size() == args.size()) {
        // No written arguments: empty parentheses may stand.
        if (peek().sym("(") && peek(1).sym(")")) {
            next();
            next();
        }
        return args;
    }
    if (!peek().sym("(")) failAt(225, pos_);
    next();
    bool first = true;
    while (!peek().sym(")")) {
        // Checked before kinds[args.size()] is read below, which would otherwise run past the end.
        if (args.size() >= kinds.size()) failAt(227, pos_);
        if (!first) {
            // At the end of the line the ")" is missing; with another token there, the comma is.
            if (!peek().sym(",")) failAt(atEnd() ? 227 : 216, pos_);
            next();
        }
        first = false;
        if (atEnd()) fail(227, ctx_.text);
        args.push_back(argument(kinds[args.size()]));
        if (atEnd()) fail(227, ctx_.text);
    }
    next();
    if (args.size() < required) fail(216, ctx_.text);
    // The default is added only if exactly one slot is open, so it cannot land in an earlier one.
    if (!defaultArg.empty() && args.size() + 1 == kinds.size() && args.size() >= required)
        args.push_back(Operand::number(std::stoll(std::string(defaultArg))));
    return args;
}

// Every branch consumes its own words and arguments and leaves the rest to expectEnd(), which
// makes surplus text an error in one place.
void LineCompiler::statement(bytecode::ByteCodeWriter& w) {
    const Token& first = peek();
    if (first.kind != Token::Kind::Name) failAt(240, pos_);
    if (first.is("WARTE")) {
        next();
        if (atEnd()) fail(220, ctx_.text);
        w.wait(duration());
        // Tested before expectEnd() so that a missing operator gets its own code 221.
        if (operandFollows(peek())) failAt(221, pos_);
    } else if (first.is("MAKRO AUFRUFEN") || first.is("MAKRO STARTEN")) {
        next();
        const ObjectSymbol& o = objectName();
        if (first.is("MAKRO AUFRUFEN"))
            w.call(bytecode::Ref::object(o.index));
        else
            w.start(bytecode::Ref::object(o.index));
    } else if (first.is("NOSEND")) {
        next();
        // The name must still be a known object, but no code is emitted; the statement only leaves
        // warning 920.
        objectName();
        warn(920);
    } else if (first.is("E-MAILS HOLEN")) {
        next();
        warn(920);
    } else if (first.is("E-MAIL SENDEN")) {
        next();
        mail(w);
    } else if (first.is("ERLEDIGT")) {
        next();
        w.clearChanged(bytecode::Ref::object(ctx_.self.index));
    } else if (const StatementWord* word = findStatementWord(first.upper)) {
        next();
        tableStatement(w, *word);
    } else {
        // An unknown name before "(" looks like a statement word, so it is reported as 240 with
        // the rest of the line; target() would report it as 201.
        if (peek(1).sym("(") && !ctx_.symbols.object(first.upper) && !ctx_.self.variable(first.upper))
            fail(240, restFrom(pos_));
        const Target t = target();
        action(w, t);
    }
    expectEnd();
}

// Emits a job or a control, as the table entry says. info is used without a test, so each word in
// the table needs an entry that findJob() or findControl() can find.
void LineCompiler::tableStatement(bytecode::ByteCodeWriter& w, const StatementWord& word) {
    if (word.job) {
        const bytecode::JobInfo* info = bytecode::findJob(uint8_t(word.jobKind));
        std::string_view defaultArg = word.defaultArg;
        std::vector<bytecode::Arg> args;
        if (word.jobKind == bytecode::Job::Http) {
            // The port of a literal https:// address is 443.
            const Token& url = peek(1);
            if (url.kind == Token::Kind::Text && Cp1252Upper(url.text).rfind("HTTPS://", 0) == 0)
                defaultArg = "443";
            // The layout is changed in a copy, with only the address required. No default is
            // passed to arguments(), because the port depends on the address and is added below
            // when one argument was written.
            bytecode::ArgLayout layout = info->layout;
            layout.required = 1;
            args = arguments(layout, {}, {}, info->name);
            if (args.size() == 1) args.push_back(Operand::number(std::stoll(std::string(defaultArg))));
        } else {
            args = arguments(info->layout, {}, defaultArg, info->name);
        }
        w.job(word.jobKind, args);
        return;
    }
    const bytecode::ControlInfo* info = bytecode::findControl(uint8_t(word.control));
    std::vector<bytecode::Arg> args = arguments(info->layout, word.prefix, word.defaultArg, info->name);
    w.control(word.control, args);
}

// Handles two forms: a single literal text in parentheses is split up here, and everything else is
// read as ordinary arguments of the Mail control.
void LineCompiler::mail(bytecode::ByteCodeWriter& w) {
    auto& constants = ctx_.symbols.constants();
    if (peek().sym("(") && peek(1).kind == Token::Kind::Text && peek(2).sym(")")) {
        // The dialog's form: one text "address,line1<7>line2".
        next();
        const std::string text = next().text;
        next();
        // Without a comma the whole text is the address and there are no lines.
        const size_t comma = text.find(',');
        const std::string address = text.substr(0, comma);
        std::vector<std::string> lines;
        if (comma != std::string::npos) {
            std::string rest = text.substr(comma + 1);
            size_t start = 0;
            for (size_t i = 0; i <= rest.size(); ++i)
                if (i == rest.size() || rest[i] == '\x07') {
                    lines.push_back(rest.substr(start, i - start));
                    start = i + 1;
                }
            // Empty lines at the end are dropped, so a text with nothing behind the comma counts
            // as having no lines.
            while (!lines.empty() && lines.back().empty())
                lines.pop_back();
        }
        std::string subject, body;
        // The first line is the subject and the others form the body: "a,Hi<7>x<7>y" gives subject
        // "Hi" and body "x<<y". A single line serves as both; with no line the object's
        // description is used, or its name if that is empty.
        if (lines.empty()) {
            subject = body = ctx_.self.description.empty() ? ctx_.self.name : ctx_.self.description;
        } else {
            subject = lines[0];
            for (size_t i = 1; i < lines.size(); ++i)
                body += (i > 1 ? "<<" : "") + lines[i];
            if (body.empty()) body = subject;
        }
        // The pool returns the same index for equal texts, so a subject that is also the body
        // takes up one constant.
        const int a = constants.text(address);
        const int s = constants.text(subject);
        const int b = constants.text(body);
        w.mail(Operand::variable(a), Operand::variable(s), Operand::variable(b));
        return;
    }
    const bytecode::ControlInfo* info = bytecode::findControl(uint8_t(bytecode::Control::Mail));
    w.control(bytecode::Control::Mail, arguments(info->layout, {}, {}, info->name));
}

// Turns the word behind the target into a write to variable v. Words that do not suit the target's
// type or kind are refused with 209, unknown ones give 240.
void LineCompiler::action(bytecode::ByteCodeWriter& w, const Target& t) {
    const Token& word = peek();
    const int32_t v = t.var->index;
    const ValueType type = t.var->type;
    const std::vector<std::string>& states = t.var->states;
    const ObjectSymbol* o = t.object;
    // Taken before the word is consumed, so that refuse() quotes the target together with its
    // action word wherever pos_ has moved by then.
    const size_t wordEnd = pos_ + 1;
    auto refuse = [&]() { fail(209, textOf(t.begin, wordEnd)); };
    // Whole numbers below 2e9 in size go straight into the operand. Others become a decimal
    // constant without trailing zeros: 21.5 is printed as "21.500000" and stored as "21.5" with
    // one decimal.
    auto number = [&](double d) -> bytecode::Value {
        if (std::floor(d) == d && std::fabs(d) < 2e9) return Operand::number(int64_t(d));
        char buf[64];
        snprintf(buf, sizeof buf, "%.6f", d);
        std::string text = buf;
        while (text.back() == '0')
            text.pop_back();
        return Operand::variable(
            ctx_.symbols.constants().decimal(text, int(text.size() - text.find('.') - 1)));
    };
    // Sets a list variable to the first of the given names that it has as a state, so the order of
    // names is the order of preference. With states "zu" and "offen", the word for opening writes
    // index 1. If none fits, the action is refused.
    auto byState = [&](std::initializer_list<std::string_view> names) {
        if (type != ValueType::ListItem) refuse();
        for (std::string_view n : names)
            if (auto k = stateIndex(states, n)) {
                w.set(v, Operand::number(*k));
                return;
            }
        refuse();
    };
    if (word.sym(":=")) {
        next();
        if (isNoValueKind(o)) refuse();
        Expr e = expression();
        if (operandFollows(peek())) failAt(221, pos_);
        w.set(v, encode(e, type, &states));
        return;
    }
    if (word.kind != Token::Kind::Name) fail(240, restFrom(pos_));
    next();
    if (isNoValueKind(o)) refuse();
    if (word.is("EINSCHALTEN") || word.is("AUSSCHALTEN")) {
        const bool on = word.is("EINSCHALTEN");
        // FÜR is accepted only after EINSCHALTEN. Behind AUSSCHALTEN it is not consumed, and
        // expectEnd() finds it.
        if (on && peek().is("F\xDCR")) {
            next();
            if (type != ValueType::ListItem && type != ValueType::Bool) refuse();
            w.setTrueFor(v, duration());
            return;
        }
        // This kind is switched to its limits instead of true and false: with max 100 EINSCHALTEN
        // writes 100. Missing limits count as 1 and 0.
        if (o && o->kind == 'N') {
            w.set(v, number(on ? o->max.value_or(1) : o->min.value_or(0)));
            return;
        }
        if (type != ValueType::ListItem && type != ValueType::Bool && type != ValueType::Int) refuse();
        on ? w.setTrue(v) : w.setFalse(v);
        return;
    }
    if (word.is("UMSCHALTEN")) {
        if (type == ValueType::ListItem) {
            w.setNext(v);
        } else if (type == ValueType::Bool || type == ValueType::Int) {
            bytecode::Expression x;
            // Computes 1 - v, which turns 0 into 1 and 1 into 0.
            x.operand(Operand::number(1)).sub().operand(Operand::variable(v));
            w.set(v, x);
        } else {
            refuse();
        }
        return;
    }
    // The literal is split after \xD6 because the following F is a hex digit and would be read as
    // part of the escape.
    const bool opens = word.is("\xD6"
                               "FFNEN") ||
                       word.is("RAUFFAHREN");
    const bool closes = word.is("SCHLIESSEN") || word.is("RUNTERFAHREN");
    if (opens || closes) {
        // For this code the end positions are the first and last values, so state names are not
        // looked at and must not be needed.
        if (o && o->valCode == 6) {
            opens ? w.setFalse(v) : w.setLast(v);
            return;
        }
        if (opens)
            byState({"offen", "auf",
                     "ge\xF6"
                     "ffnet"});
        else
            byState({"geschlossen", "zu"});
        return;
    }
    if (word.is("ENTRIEGELN") || word.is("VERRIEGELN") ||
        word.is("T\xDCR\xD6"
                "FFNEN")) {
        // Objects with this device code take fixed values, 0 or false, 1 or true, and 2, whatever
        // their states are called.
        if (o && o->devCode == 1190) {
            if (word.is("ENTRIEGELN"))
                w.setFalse(v);
            else if (word.is("VERRIEGELN"))
                w.setTrue(v);
            else
                w.set(v, Operand::number(2));
            return;
        }
        if (word.is("ENTRIEGELN"))
            byState({"entriegelt", "offen"});
        else if (word.is("VERRIEGELN"))
            byState({"verriegelt", "zu"});
        else
            byState({"t\xFCr\xF6"
                     "ffnen",
                     "t\xFCr ge\xF6"
                     "ffnet"});
        return;
    }
    if (word.is("FAHREN AUF") || word.is("SETZEN AUF")) {
        if (atEnd()) fail(220, ctx_.text);
        Expr e = expression();
        if (operandFollows(peek())) failAt(221, pos_);
        // The speed word and one token behind it are consumed and reported with warning 920; the
        // value itself is still written.
        if (peek().is("GESCHWINDIGKEIT")) {
            next();
            if (!atEnd()) next();
            warn(920);
        }
        w.set(v, encode(e, type, &states));
        return;
    }
    if (word.is("GLEICH WIE") || word.is("IST GLEICH")) {
        if (atEnd()) fail(220, ctx_.text);
        Expr e = expression();
        if (operandFollows(peek())) failAt(221, pos_);
        w.set(v, encode(e, type, &states));
        return;
    }
    // The word has already been consumed, so the quoted rest starts one token back.
    fail(240, restFrom(pos_ - 1));
}

} // namespace compiler
