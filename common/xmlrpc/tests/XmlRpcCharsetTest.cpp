/*
 * Checks isUtf8 and isAscii by placing valid and broken byte sequences at shifting offsets in
 * plain ASCII text, then tries pure ASCII of growing length.
 */
#include "common/xmlrpc/XmlRpcCharset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each sequence at every place before, inside and after the eight-byte words
// the check skips as ASCII, and at the very end (a sequence cut short).
TEST(XmlRpcCharset, Utf8AndAsciiAtEveryPlaceOfALongText) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"two bytes", "\xC3\xBC", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"a Windows-1252 byte", "\xFC", false},
        {"a lone continuation byte", "\x80", false},
        {"an overlong form", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE2\x82", false},
    };
    // Offsets 0 to 19 cross the word borders at 8 and 16. With nothing after it the cut-short case
    // ends the text; otherwise a 'b' stands where its third byte is due.
    for (const Case& c : cases)
        for (std::size_t before = 0; before < 20; ++before)
            for (const std::size_t after : {0, 1, 7, 8, 9, 17}) {
                const std::string text = std::string(before, 'a') + c.bytes + std::string(after, 'b');
                EXPECT_EQ(XmlRpc::isUtf8(text), c.utf8) << c.what << " after " << before << ", " << after;
                EXPECT_FALSE(XmlRpc::isAscii(text)) << c.what << " after " << before << ", " << after;
            }
    // Length 0 is included: the empty text counts as both ASCII and UTF-8.
    for (std::size_t length = 0; length < 20; ++length) {
        const std::string text(length, '<');
        EXPECT_TRUE(XmlRpc::isAscii(text)) << length;
        EXPECT_TRUE(XmlRpc::isUtf8(text)) << length;
    }
}

} // namespace
