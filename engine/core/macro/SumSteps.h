// The steps of a numeric expression's evaluation, shared by the byte-code
// evaluator (Expressions.cpp) and the decoded programs (DecodedProgram.cpp)
// so that both give exactly the same numbers.
#pragma once

#include <cmath>
#include <cstdint>

namespace sumsteps {

constexpr int kLevels = 16;

// A number of the evaluation: an integer while every step so far was exact
// (|I| <= 2^53, where a double holds it exactly), else a double. Each step
// gives the value the same step on doubles gives, so the integer form only
// saves the conversions. D always holds the value; I marks a double with
// kNotInt. Two 8-byte fields, so a number travels in registers.
constexpr std::int64_t kNotInt = INT64_MIN;

struct TNum {
    std::int64_t I;
    double D;

    static TNum Int(std::int64_t v) { return {v, static_cast<double>(v)}; }
    static TNum Real(double v) { return {kNotInt, v}; }
    bool IsInt() const { return I != kNotInt; }
    double AsDouble() const { return D; }
};

constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;

[[gnu::always_inline]] inline TNum Exact(std::int64_t v) {
    if (v > kExactLimit || v < -kExactLimit)
        return TNum::Real(static_cast<double>(v)); // rounds as the double step would
    return TNum::Int(v);
}

// One level of the evaluation stack: sum +/- term, term */% operand, and the
// function letter to apply when the level's inner parenthesis closes.
struct TLevel {
    std::uint8_t Add;
    std::uint8_t Mul;
    std::uint8_t Function;
    TNum Sum;
    TNum Term;
    TNum Operand;

    void Reset() {
        Add = '+';
        Mul = ' ';
        Function = 0;
        Sum = TNum::Int(0);
        Term = TNum::Int(0);
        Operand = TNum::Int(0);
    }
};

inline double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Integer modulo of the truncated values; 0 where the division would trap.
inline double Modulo(double a, double b) {
    constexpr double kLimit = 9.2e18;
    if (!(std::fabs(a) < kLimit) || !(std::fabs(b) < kLimit))
        return 0.0;
    const auto x = static_cast<std::int64_t>(a);
    const auto y = static_cast<std::int64_t>(b);
    if (y == 0 || y == -1)
        return 0.0;
    return static_cast<double>(x % y);
}

[[gnu::always_inline]] inline TNum Multiply(const TNum& a, const TNum& b) {
    if (a.IsInt() && b.IsInt()) {
        std::int64_t r;
        if (!__builtin_mul_overflow(a.I, b.I, &r))
            return Exact(r);
    }
    return TNum::Real(Finite(a.AsDouble() * b.AsDouble()));
}

[[gnu::always_inline]] inline TNum Divide(const TNum& a, const TNum& b) {
    if (b.D == 0.0)
        return TNum::Int(0);
    if (a.IsInt() && b.IsInt() && a.I % b.I == 0)
        return TNum::Int(a.I / b.I);
    return TNum::Real(Finite(a.AsDouble() / b.AsDouble()));
}

[[gnu::always_inline]] inline TNum Remainder(const TNum& a, const TNum& b) {
    if (a.IsInt() && b.IsInt()) {
        if (b.I == 0 || b.I == -1)
            return TNum::Int(0);
        if (a.I == static_cast<std::int32_t>(a.I) && b.I == static_cast<std::int32_t>(b.I))
            return TNum::Int(static_cast<std::int32_t>(a.I) % static_cast<std::int32_t>(b.I)); // the short division
        return TNum::Int(a.I % b.I);
    }
    return TNum::Real(Modulo(a.AsDouble(), b.AsDouble()));
}

[[gnu::always_inline]] inline void ApplyMul(TLevel& l) {
    switch (l.Mul) {
    case '*':
        l.Term = Multiply(l.Term, l.Operand);
        break;
    case '/':
        l.Term = Divide(l.Term, l.Operand);
        break;
    case '%':
        l.Term = Remainder(l.Term, l.Operand);
        break;
    default:
        break;
    }
    l.Mul = ' ';
}

[[gnu::always_inline]] inline void ApplyAdd(TLevel& l) {
    if (l.Sum.IsInt() && l.Term.IsInt())
        l.Sum = Exact(l.Add == '-' ? l.Sum.I - l.Term.I : l.Sum.I + l.Term.I);
    else
        l.Sum = TNum::Real(l.Add == '-' ? l.Sum.AsDouble() - l.Term.AsDouble()
                                        : l.Sum.AsDouble() + l.Term.AsDouble());
    l.Term = TNum::Int(0);
}

[[gnu::always_inline]] inline void Store(TLevel& l, const TNum& v) {
    if (l.Mul == ' ')
        l.Term = v;
    else
        l.Operand = v;
}

} // namespace sumsteps
