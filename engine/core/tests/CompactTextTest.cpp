/*
 * Checks that TCompactText, an object of eight bytes, gives back the same bytes after assigning,
 * copying, moving and appending. The texts in kTexts lie on both sides of the in-place limit, so
 * the same checks cover short texts inside the object and long ones in a block. Pairing them in
 * the copy test covers the changes between the two forms.
 */
#include "engine/core/CompactText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace std::string_literals;

// Texts around the in-place limit, bytes above 127 and NUL bytes inside.
const std::string kTexts[] = {
    ""s, " "s, "W"s, "\xB0" "C"s, "ISTATE"s, "ISTATE2"s, "Raum 12 Kanal 4"s,
    std::string(1000, 'x'), "a\0b"s, "\0\0\0\0\0\0\0"s, "\xFF\xFE\xFD\xFC\xFB\xFA"s,
};

TEST(CompactTextTest, KeepsEveryTextWhole) {
    static_assert(sizeof(TCompactText) == 8);
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        TCompactText t;
        t = text;
        EXPECT_EQ(t.view(), text);
        EXPECT_EQ(t.size(), text.size());
        EXPECT_EQ(t.empty(), text.empty());
        // The length plus one takes in the terminator, and memcmp does not stop at a NUL inside
        // the text.
        EXPECT_EQ(std::memcmp(t.c_str(), text.c_str(), text.size() + 1), 0); // NUL-terminated
        EXPECT_EQ(static_cast<std::string>(t), text);
        std::ostringstream out;
        out << t;
        EXPECT_EQ(out.str(), text);
    }
}

TEST(CompactTextTest, CopiesMovesAndReassignments) {
    for (const std::string& first : kTexts) {
        for (const std::string& second : kTexts) {
            TCompactText a(first);
            TCompactText b = a;
            b = second;
            EXPECT_EQ(a, first);
            EXPECT_EQ(b, second);
            TCompactText c = std::move(b);
            EXPECT_EQ(c, second);
            // A moved-from text must be empty, which is more than the unspecified state
            // std::string promises.
            EXPECT_TRUE(b.empty());
            a = std::move(c);
            EXPECT_EQ(a, second);
            const TCompactText& same = a;
            a = same; // self-assignment keeps the text
            EXPECT_EQ(a, second);
        }
    }
}

TEST(CompactTextTest, AssignsFromItsOwnBytesAndAppends) {
    TCompactText t("Wohnzimmer Decke");
    // The view points into the text being replaced, so its bytes must be taken before the old
    // block is released.
    t = t.view().substr(11); // a part of its own block
    EXPECT_EQ(t, "Decke");
    t = t.view().substr(1, 2); // a part of its own place
    EXPECT_EQ(t, "ec");
    t += "ke links";
    EXPECT_EQ(t, "ecke links");
    EXPECT_EQ("[" + t + "]", "[ecke links]");
    t = "";
    EXPECT_TRUE(t.empty());
    EXPECT_STREQ(t.c_str(), "");
}

} // namespace
