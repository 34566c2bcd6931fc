#include "common/SpinWait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The spins taken (S) and skipped (-) over a run of calls, each spin failing
// unless paid lists its number among the spins.
std::string Pattern(int calls, std::initializer_list<int> paidSpins = {}) {
    TSpinBackoff backoff;
    std::string out;
    int spin = 0;
    for (int i = 0; i < calls; ++i) {
        if (!backoff.ShouldSpin()) {
            out += '-';
            continue;
        }
        ++spin;
        bool paid = false;
        for (const int p : paidSpins)
            paid = paid || p == spin;
        backoff.Spun(paid);
        out += paid ? 'P' : 'S';
    }
    return out;
}

TEST(SpinBackoff, FailedSpinsSkipTwoToTheFailuresLessOne) {
    EXPECT_EQ(Pattern(16), "S-S---S-------S-");
    // capped: after six failures in a row 63 are skipped, and no more after further ones
    const std::string capped = Pattern(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
    EXPECT_EQ(capped.substr(capped.size() - 129), "S" + std::string(63, '-') + "S" + std::string(63, '-') + "S");
}

TEST(SpinBackoff, ASpinThatPaysStartsOver) {
    // the third spin pays: the fourth is taken at once, and the count of failures begins anew
    EXPECT_EQ(Pattern(12, {3}), "S-S---PS-S--");
    EXPECT_EQ(Pattern(4, {1, 2, 3, 4}), "PPPP");
}

} // namespace
