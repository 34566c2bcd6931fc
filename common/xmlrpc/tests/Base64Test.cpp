#include "common/xmlrpc/Base64.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string bytes;
    std::string encoded;
};

TEST(Base64, EncodesAndDecodesPaddedGroups) {
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.encoded) << c.bytes;
        EXPECT_EQ(base64EncodeLines(c.bytes), c.encoded) << c.bytes;
        EXPECT_EQ(base64Decode(c.encoded), c.bytes) << c.encoded;
        EXPECT_EQ(base64DecodeSkipping(c.encoded), c.bytes) << c.encoded;
    }
}

TEST(Base64, LinesBreakAfterEvery72Characters) {
    const std::string bytes54(54, 'a');
    const std::string line(72, 'Y');
    const std::string encoded = base64EncodeLines(bytes54);
    ASSERT_EQ(encoded.size(), 73u);
    EXPECT_EQ(encoded.back(), '\n');
    EXPECT_EQ(base64EncodeLines(std::string(55, 'a')).substr(72, 1), "\n");
    EXPECT_EQ(base64EncodeLines(std::string(108, 'a')).size(), 146u);
    EXPECT_EQ(base64Encode(bytes54).find('\n'), std::string::npos);
    EXPECT_EQ(base64DecodeSkipping(encoded), bytes54);
}

TEST(Base64, StrictDecodingStopsAtTheFirstForeignCharacterOrPadding) {
    const Case cases[] = {
        {"foo", "Zm9v\nYmFy"}, // line break ends the data
        {"f", "Zg==Zm9v"},     // nothing after '=' is looked at
        {"fo", "Zm8"},         // three leftover characters give two bytes
        {"f", "Zg"},           // two give one
        {"foo", "Zm9vY"},      // a single leftover character gives nothing
        {"", "*Zm9v"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Decode(c.encoded), c.bytes) << c.encoded;
    EXPECT_TRUE(isBase64Char('+'));
    EXPECT_TRUE(isBase64Char('/'));
    EXPECT_FALSE(isBase64Char('='));
    EXPECT_FALSE(isBase64Char('\n'));
}

TEST(Base64, SkippingDecoderIgnoresForeignCharactersAndDropsUnfinishedGroups) {
    const Case cases[] = {
        {"foobar", "Zm9v\r\nYm Fy"},
        {"f", "Zg=Zm9v"},   // '=' third: one byte, then the end
        {"fo", "Zm8=Zm9v"}, // '=' fourth: two bytes, then the end
        {"foo", "Zm9vZ="},  // '=' second: the unfinished group is dropped
        {"foo", "Zm9v="},   // '=' first
        {"foo", "Zm9vYmF"}, // text ends inside a group
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64DecodeSkipping(c.encoded), c.bytes) << c.encoded;
}

} // namespace
