/*
 * Compiles the condition of a wenn line into a bytecode::Condition. ifCondition starts it and
 * checks that DANN ends the line; condition joins single tests with UND and ODER; test compiles
 * one comparison, range, weekday, state word or parenthesized group, calling condition again for a
 * group. They all read from the same token position, so each must leave it just behind what it
 * used. Errors go through fail or failAt, and the code relies on these not returning.
 */
#include "compiler/LineCompiler.h"

#include "common/Cp1252.h"
#include "compiler/Literals.h"

#include <array>

namespace compiler {

using bytecode::Cond;

namespace {

// Deepest nesting of parentheses in a condition.
constexpr int kMaxConditionDepth = 31;

// Words that test a state without a comparison sign. The literals are split after \xD6 because the
// F that follows would otherwise be read as another hex digit.
bool isStateWord(const Token& t) {
    return t.is("EINGESCHALTET") || t.is("AUSGESCHALTET") ||
           t.is("GE\xD6"
                "FFNET") ||
           t.is("GESCHLOSSEN") || t.is("ENTRIEGELT") || t.is("VERRIEGELT");
}

// Gives the operator for a word or sign, or nullopt when the token is no comparison, which callers
// use as a test.
std::optional<Cond> comparison(const Token& t) {
    if (t.is("IST GLEICH") || t.sym("=")) return Cond::Equal;
    if (t.is("IST UNGLEICH") || t.sym("<>")) return Cond::NotEqual;
    if (t.is("GROESSER") ||
        t.is("GR\xD6\xDF"
             "ER") ||
        t.sym(">"))
        return Cond::Greater;
    if (t.is("KLEINER") || t.sym("<")) return Cond::Less;
    if (t.sym("<=")) return Cond::LessEqual;
    if (t.sym(">=")) return Cond::GreaterEqual;
    return std::nullopt;
}

// Tokens that may follow a value standing alone as a test, as in "a UND b".
bool endsTest(const Token& t) {
    return t.kind == Token::Kind::End || t.is("UND") || t.is("ODER") || t.is("DANN") || t.sym(")");
}

} // namespace

// noDann is the error number to report when the line ends before DANN. An empty condition is
// caught first. If something else stands where DANN should be, a stray ')' gets its own number,
// 227, and the rest 256.
bytecode::Condition LineCompiler::ifCondition(int noDann) {
    next(); // wenn
    bytecode::Condition c;
    if (atEnd() || peek().is("DANN")) fail(220, ctx_.text);
    condition(c, 0);
    if (!peek().is("DANN")) {
        if (atEnd()) fail(noDann, ctx_.text);
        fail(peek().sym(")") ? 227 : 256, restFrom(pos_));
    }
    next();
    expectEnd();
    return c;
}

// Emits tests and operators in the order written and gives UND no precedence over ODER; only
// parentheses add structure. "a UND NICHT b" becomes a, And, Not, b. After UND or ODER the loop
// demands another test, so a trailing one is an error.
void LineCompiler::condition(bytecode::Condition& c, int depth) {
    for (;;) {
        if (peek().is("NICHT")) {
            next();
            c.op(Cond::Not);
        }
        test(c, depth);
        if (peek().is("UND")) {
            next();
            c.op(Cond::And);
        } else if (peek().is("ODER")) {
            next();
            c.op(Cond::Or);
        } else {
            return;
        }
    }
}

// Whether the '(' ahead opens a condition group rather than an operand.
bool LineCompiler::groupAhead() const {
    // Scans to the matching ')' without moving pos_, which must stand on the '('. In "(a + b) > 3"
    // the parenthesis closes before a comparison appears, so it is an operand; in "((a + b) > 3)"
    // the inner one closes to depth 1 and the '>' makes the outer one a group.
    int depth = 0;
    for (size_t i = pos_; i < tokens_.size(); ++i) {
        const Token& t = tokens_[i];
        if (t.sym("(")) ++depth;
        if (t.sym(")") && --depth == 0) return false;
        if (depth >= 1 && (comparison(t) || isStateWord(t) || t.is("ZWISCHEN") || t.is("UND") ||
                           t.is("ODER") || t.is("NICHT") || t.is("IST") || t.is("IST NICHT")))
            return true;
        // An unclosed '(' counts as a group, so that test can report the missing ')'.
        if (t.kind == Token::Kind::End) return true;
    }
    return true;
}

void LineCompiler::test(bytecode::Condition& c, int depth) {
    if (peek().sym("(") && groupAhead()) {
        // The outermost condition has depth 0, so 31 nested groups pass and the 32nd fails.
        if (depth + 1 > kMaxConditionDepth) fail(999, restFrom(pos_));
        // Kept so that a missing ')' is reported with the text from its '(' on.
        const size_t open = pos_;
        next();
        c.op(Cond::Open);
        condition(c, depth + 1);
        if (!peek().sym(")")) fail(222, restFrom(open));
        next();
        c.op(Cond::Close);
        return;
    }
    const Token& first = peek();
    // Taken as a weekday test only if the project has no object of that name; otherwise the object
    // wins and the words go on as an ordinary expression.
    if ((first.is("WOCHENTAG") || first.is("TAG")) && (peek(1).is("IST") || peek(1).is("IST NICHT")) &&
        !ctx_.symbols.object(first.upper)) {
        next();
        const bool negated = next().is("IST NICHT");
        const Token& day = next();
        if (day.kind != Token::Kind::Text && day.kind != Token::Kind::Name) failAt(220, pos_ - 1);
        const bytecode::Operand weekday = bytecode::Operand::call(bytecode::Function::Weekday);
        // If the text yields a day mask, the Weekday operator is used and a negation needs a Not
        // in front. Otherwise the text is compared directly and the negation goes into the
        // operator.
        if (auto mask = dayMaskText(day.text)) {
            if (negated) c.op(Cond::Not);
            c.value(weekday)
                .op(Cond::Weekday)
                .value(bytecode::Operand::variable(ctx_.symbols.constants().text(*mask)));
        } else {
            c.value(weekday)
                .op(negated ? Cond::NotEqual : Cond::Equal)
                .value(bytecode::Operand::variable(ctx_.symbols.constants().text(day.text)));
        }
        return;
    }
    Expr a = expression();
    const Token& t = peek();
    if (isStateWord(t)) {
        next();
        stateTest(c, a, t);
        return;
    }
    if (auto op = comparison(t)) {
        next();
        Expr b = expression();
        // Each side is encoded with the other's type and, where the other side is a single
        // variable, with its list of states. Both types are therefore taken before either side is
        // encoded.
        const auto ta = a.type(), tb = b.type();
        auto statesOf = [](const Expr& e) -> const std::vector<std::string>* {
            const Leaf* l = e.single();
            return l && l->var ? &l->var->states : nullptr;
        };
        c.value(encode(a, tb, statesOf(b))).op(*op).value(encode(b, ta, statesOf(a)));
        return;
    }
    if (t.is("ZWISCHEN")) {
        next();
        Expr low = expression();
        // This UND separates the bounds and must be consumed here. In "a ZWISCHEN 1 UND 5 UND b"
        // the second UND is left for condition to join the next test.
        if (!peek().is("UND")) failAt(220, pos_);
        next();
        Expr high = expression();
        const auto ta = a.type();
        c.value(encode(a, std::nullopt, nullptr))
            .between(encode(low, ta, nullptr), encode(high, ta, nullptr));
        return;
    }
    if (endsTest(t)) {
        c.value(encode(a, std::nullopt, nullptr));
        return;
    }
    fail(256, restFrom(pos_));
}

// The on and off words work on a whole expression. The other words need a single variable: its own
// state names are tried first, then fixed values for certain codes, and if neither fits the word
// is an error.
void LineCompiler::stateTest(bytecode::Condition& c, const Expr& a, const Token& word) {
    if (word.is("EINGESCHALTET") || word.is("AUSGESCHALTET")) {
        c.value(encode(a, std::nullopt, nullptr)).op(word.is("EINGESCHALTET") ? Cond::IsTrue : Cond::IsFalse);
        return;
    }
    const Leaf* l = a.single();
    if (!l || !l->var) fail(209, textOf(a.begin, a.end));
    const bytecode::Operand v = bytecode::Operand::variable(l->var->index);
    // Maps each word to the state names that can stand for it, in order of preference. Empty
    // entries only fill the fixed size of three and are skipped.
    static const std::array<std::pair<std::string_view, std::array<std::string_view, 3>>, 4> kNames = {{
        {"GE\xD6"
         "FFNET",
         {"ge\xf6"
          "ffnet",
          "offen", "auf"}},
        {"GESCHLOSSEN", {"geschlossen", "zu", ""}},
        {"ENTRIEGELT", {"entriegelt", "", ""}},
        {"VERRIEGELT", {"verriegelt", "", ""}},
    }};
    for (const auto& [w, names] : kNames) {
        if (!word.is(w)) continue;
        for (std::string_view n : names)
            if (!n.empty())
                if (auto k = stateIndex(l->var->states, n)) {
                    // The number compared is the position of the first name found: if the variable
                    // has no "geöffnet" or "offen" but has "auf", the index of "auf" is used.
                    c.value(v).op(Cond::Equal).value(bytecode::Operand::number(*k));
                    return;
                }
    }
    const ObjectSymbol* o = l->object;
    // Reached only when no state name matched, so names given to the variable take priority over
    // these fixed values.
    if (o && o->valCode == 6 &&
        (word.is("GE\xD6"
                 "FFNET") ||
         word.is("GESCHLOSSEN"))) {
        if (word.is("GESCHLOSSEN"))
            c.value(v).op(Cond::IsLast);
        else
            c.value(v).op(Cond::Equal).value(bytecode::Operand::number(0));
        return;
    }
    if (o && o->devCode == 1190 && (word.is("ENTRIEGELT") || word.is("VERRIEGELT"))) {
        c.value(v).op(Cond::Equal).value(bytecode::Operand::number(word.is("VERRIEGELT") ? 1 : 0));
        return;
    }
    fail(209, textOf(a.begin, a.end) + " " + word.text);
}

} // namespace compiler
