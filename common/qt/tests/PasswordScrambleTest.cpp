/*
 * Checks that scrambled passwords come back unchanged, that embedded resources are found by name
 * and type, and that the clock can be swapped for a fixed one. Scrambling draws a random key and
 * stores it in the result, so descrambling needs nothing but the scrambled text. The three parts
 * share no state.
 */
#include "common/qt/PasswordScramble.h"
#include "common/qt/Clock.h"
#include "common/qt/RawResources.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

// Repeated 40 times because each call may draw another key. The result is one byte longer than the
// input, for the key, and the input includes the zero byte, so lengths must not come from a
// terminator.
TEST(PasswordScramble, RoundTripOverEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    std::set<std::string> forms;
    for (int i = 0; i < 40; ++i) {
        const std::string scrambled = ScramblePassw(all);
        EXPECT_EQ(scrambled.size(), all.size() + 1);
        EXPECT_EQ(DescramblePassw(scrambled), all);
        forms.insert(scrambled);
        for (int c = 0; c < 256; ++c) {
            const std::string one(1, static_cast<char>(c));
            ASSERT_EQ(DescramblePassw(ScramblePassw(one)), one) << c;
        }
    }
    EXPECT_GT(forms.size(), 1u); // a random key each time
    EXPECT_EQ(DescramblePassw(ScramblePassw(std::string())), "");
    EXPECT_EQ(DescramblePassw(std::string()), "");
    EXPECT_EQ(DescramblePassw(ScramblePassw(u"Grüße\u20ac"_s)), u"Grüße\u20ac"_s);
    // Reversed, printable codes XORed with the key 'A'.
    EXPECT_EQ(DescramblePassw(std::string("A") + static_cast<char>('b' ^ 'A') + static_cast<char>('a' ^ 'A')),
              "ab");
}

// The bytes E4 and FC come back as stored, with no conversion to UTF-8. An empty resource throws
// just as a missing one does.
TEST(RawResources, NamesIgnoreCaseAndMissingOnesThrow) {
    const QByteArray data = LoadResourceData(u"sample"_s, u"text"_s);
    EXPECT_EQ(data, QByteArray("A|B\r\n\xE4|\xFC\r\n"));
    EXPECT_EQ(LoadResourceText(u"SAMPLE"_s, u"TEXT"_s), data);
    EXPECT_THROW(LoadResourceData(u"missing"_s, u"TEXT"_s), ResourceError);
    EXPECT_THROW(LoadResourceData(u"sample"_s, u"JPEG"_s), ResourceError);
    EXPECT_THROW(LoadResourceData(u"empty"_s, u"TEXT"_s), ResourceError);
}

TEST(Clock, CanBeReplaced) {
    const QDateTime fixed(QDate(2024, 2, 29), QTime(12, 0));
    // The function holds its own copy of the time, so it does not depend on the local variable.
    setClock([fixed] { return fixed; });
    EXPECT_EQ(currentDateTime(), fixed);
    setClock({});
    EXPECT_GT(currentDateTime().date().year(), 2020);
}
