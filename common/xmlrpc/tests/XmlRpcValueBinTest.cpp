/*
 * Pins down the binary form that XmlRpcValue produces with writeBin and parses with readBin.
 * Expected output is literal hex, so a layout change made to writer and reader alike still fails
 * here, which a round trip would miss. The offset passed to readBin is both input and result: it
 * ends past the value on success and keeps its starting position on failure.
 */
#include "common/xmlrpc/XmlRpcValue.h"

#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using RpcTest::be32;
using RpcTest::hex;
using XmlRpc::XmlRpcValue;

namespace {

std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

XmlRpcValue bytes(std::string_view b) {
    return XmlRpcValue(XmlRpcValue::BinaryData(b.begin(), b.end()));
}

TEST(XmlRpcValueBin, WritesTheLayoutByteForByte) {
    XmlRpcValue list;
    list[0] = 1;
    list[1] = "ab";
    XmlRpcValue members;
    // Inserted as z then a, yet the expected bytes have a first, so output follows name order
    // rather than insertion order.
    members["z"] = false;
    members["a"] = 2;
    const XmlRpc::XmlRpcDateTime epochPlusDay{1970, 1, 2, 0, 0, 0};
    struct Case {
        XmlRpcValue value;
        std::string hex;
    };
    // Each value starts with a type word. A double follows as a signed mantissa scaled by 2^30 and
    // a binary exponent: 1.0 is 0.5 * 2^1, giving 20000000 and 1. The date is stored as seconds
    // since the epoch, and one day is 86400, or 0x15180.
    const Case cases[] = {
        {1.0, "00000004 20000000 00000001"},
        {0.0, "00000004 00000000 00000000"},
        {-0.75, "00000004 d0000000 00000000"},
        {42, "00000001 0000002a"},
        {-1, "00000001 ffffffff"},
        {true, "00000002 01"},
        {false, "00000002 00"},
        {"ab", "00000003 00000002 6162"},
        {"", "00000003 00000000"},
        {bytes("\x01\x02"), "00000006 00000002 0102"},
        {XmlRpcValue(epochPlusDay), "00000005 00015180"},
        {list, "00000100 00000002 00000001 00000001 00000003 00000002 6162"},
        {members, "00000101 00000002 00000001 61 00000001 00000002 00000001 7a 00000002 00"},
        {XmlRpcValue(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(c.value.writeBin()), withoutBlanks(c.hex)) << c.value.writeXml();
}

TEST(XmlRpcValueBin, ContainersHoldingAnInvalidPartWriteNothing) {
    XmlRpcValue list;
    list[1] = 1; // element 0 stays Invalid
    EXPECT_EQ(list.writeBin(), "");
    XmlRpcValue members;
    members["a"]["b"] = XmlRpcValue();
    EXPECT_EQ(members.writeBin(), "");
}

TEST(XmlRpcValueBin, ReadsBackWhatItWrites) {
    XmlRpcValue v;
    v["list"][0] = 7;
    v["list"][1] = "text";
    // The explicit length keeps the leading zero byte; a plain literal would end there and yield
    // empty data.
    v["list"][2] = bytes(std::string("\0\xff", 2));
    v["flag"] = true;
    v["when"] = XmlRpcValue(XmlRpc::XmlRpcDateTime{2031, 5, 6, 7, 8, 9});
    v["half"] = 0.5;
    const std::string bin = v.writeBin();
    std::size_t offset = 0;
    XmlRpcValue back;
    ASSERT_TRUE(back.readBin(bin, offset));
    EXPECT_EQ(offset, bin.size());
    EXPECT_EQ(back, v);
}

TEST(XmlRpcValueBin, DoublesKeepThirtyBits) {
    std::size_t offset = 0;
    XmlRpcValue back;
    ASSERT_TRUE(back.readBin(XmlRpcValue(0.1).writeBin(), offset));
    // 0.1 is 0.8 * 2^-3, and 0.8 * 2^30 is 858993459.2; losing the .2 gives this slightly smaller
    // value.
    EXPECT_DOUBLE_EQ(back.getDouble(), 0.09999999997671694);
    for (double d : {1e300, -1e-300, 123456.789, double(INFINITY), -double(INFINITY)}) {
        offset = 0;
        ASSERT_TRUE(back.readBin(XmlRpcValue(d).writeBin(), offset));
        // Infinities need exact comparison, since inf - inf is NaN and would fail any tolerance.
        // For finite values one mantissa unit is at most 2^-29 of the value, about 1.9e-9, which
        // fits within 4e-9.
        if (std::isinf(d))
            EXPECT_EQ(back.getDouble(), d);
        else
            EXPECT_NEAR(back.getDouble(), d, std::fabs(d) * 4e-9);
    }
}

TEST(XmlRpcValueBin, StructReadKeepsTheLastOfEqualNames) {
    const std::string bin =
        be32(0x101) + be32(2) + be32(1) + "n" + be32(1) + be32(1) + be32(1) + "n" + be32(1) + be32(2);
    std::size_t offset = 0;
    XmlRpcValue v;
    ASSERT_TRUE(v.readBin(bin, offset));
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(v["n"].getInt(), 2);
}

TEST(XmlRpcValueBin, MalformedInputFailsAndRestoresTheOffset) {
    std::string deep;
    // The <= yields one array more than kMaxNestingDepth; the innermost holds a valid int, so
    // depth alone causes the failure.
    for (int i = 0; i <= XmlRpc::kMaxNestingDepth; ++i)
        deep += be32(0x100) + be32(1);
    deep += be32(1) + be32(1);
    struct Case {
        const char* what;
        std::string bin;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short type", std::string("\0\0\0", 3)},
        {"unknown type", be32(7) + be32(1)},
        {"int with three bytes", be32(1) + std::string("\0\0\0", 3)},
        {"boolean without byte", be32(2)},
        {"string longer than the rest", be32(3) + be32(5) + "abc"},
        {"string with negative length", be32(3) + be32(0xFFFFFFFF) + "abc"},
        {"base64 longer than the rest", be32(6) + be32(0x7FFFFFFF)},
        {"double with four bytes", be32(4) + be32(0)},
        {"array short of elements", be32(0x100) + be32(3) + be32(1) + be32(1)},
        {"array of huge count", be32(0x100) + be32(0x7FFFFFFF)},
        {"array with negative count", be32(0x100) + be32(0x80000000)},
        {"struct name beyond the rest", be32(0x101) + be32(1) + be32(9) + "ab"},
        {"struct member missing", be32(0x101) + be32(1) + be32(1) + "a"},
        {"nested too deep", deep},
    };
    for (const auto& c : cases) {
        // The two-byte prefix makes the start nonzero, so resetting the offset to 0 would not pass
        // for restoring it.
        const std::string input = "xy" + c.bin;
        std::size_t offset = 2;
        XmlRpcValue v;
        EXPECT_FALSE(v.readBin(input, offset)) << c.what;
        EXPECT_EQ(offset, 2u) << c.what;
        EXPECT_FALSE(v.valid()) << c.what;
    }
}

} // namespace
