// MD5 and HMAC-MD5 against the published test values, and the misuse messages.
#include <gtest/gtest.h>

#include "engine/net/Md5.h"

#include <string>

namespace {

// Each text goes through the piecewise interface, which must give the digest of the whole. Every
// round builds a new MD5, because a finalized object takes no further update.
TEST(Md5, HexDigestGivesTheRfc1321Values) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : cases) {
        MD5 md5;
        // In two pieces, across the 64-byte block edge for the long texts.
        md5.update(std::string_view(text).substr(0, text.size() / 3));
        // The 80 digits are cut into 26 and 54 bytes, so the first block is completed from a
        // partly filled buffer. "a" is cut into 0 and 1 bytes, so an empty update must leave the
        // state as it was.
        md5.update(std::string_view(text).substr(text.size() / 3));
        md5.finalize();
        EXPECT_EQ(md5.hex_digest(), hex) << text;
        EXPECT_EQ(md5.raw_digest().size(), 16u);
    }
}

// The messages are compared as one string, so the calls must stay in this order. The first valid
// update and finalize must write nothing.
TEST(Md5, MisuseWritesItsMessageAndChangesNothing) {
    MD5 early;
    testing::internal::CaptureStderr();
    EXPECT_EQ(early.hex_digest(), "");
    EXPECT_EQ(early.raw_digest(), "");
    early.update("abc");
    early.finalize();
    early.update("more");
    early.finalize();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
    // Still the digest of "abc" alone: neither the early reads nor the late "more" and second
    // finalize touched the state.
    EXPECT_EQ(early.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
}

// The first two keys are shorter than the 64-byte block, the 80-byte one longer.
TEST(Md5, HmacGivesTheRfc2202Values) {
    EXPECT_EQ(HmacMd5Hex(std::string(16, '\x0b'), "Hi There"), "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(HmacMd5Hex("Jefe", "what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738");
    // A key longer than a block is hashed first.
    EXPECT_EQ(HmacMd5Hex(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
}

} // namespace
