/*
 * Tests holders for fields that are empty in most objects: text, list, optional, a block of rare
 * fields and a byte array. Each takes the size of one pointer and keeps its content elsewhere once
 * there is some. The tests follow them from empty through filled and copied back to empty, and
 * check that a copy never shares content with its source.
 */
#include "engine/core/SparseFields.h"
#include "engine/core/CodeBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SparseFieldsTest, EmptyFieldsHoldNothingAndReadAsEmpty) {
    TSparseText text;
    text = "";
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.str(), "");
    TSparseList<int> list;
    // A count of 0 stores nothing, whatever the fill value.
    list.assign(0, 7);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    TSparseOptional<std::string> optional;
    EXPECT_FALSE(optional);
    // No value is not the same as an empty text, so the comparison is false.
    EXPECT_FALSE(optional == "");
    static_assert(sizeof(TSparseText) == sizeof(void*) && sizeof(TSparseList<int>) == sizeof(void*) &&
                  sizeof(TSparseOptional<std::string>) == sizeof(void*));
}

TEST(SparseFieldsTest, CopiesAreDeepAndEmptyingReleases) {
    TSparseText a;
    a = "aus;an";
    // Appending works on the content already held and gives "aus;an;".
    a += ';';
    TSparseText b = a;
    // Had the copy shared its text with the source, this would change a as well.
    b = "x";
    EXPECT_EQ(a, "aus;an;");
    EXPECT_EQ("(" + a + ")", "(aus;an;)");
    a = std::string();
    EXPECT_TRUE(a.empty());

    TSparseList<std::string> cells;
    cells = {"a", "b"};
    TSparseList<std::string> copy = cells;
    copy[0] = "z";
    EXPECT_EQ(cells, (std::vector<std::string>{"a", "b"}));
    copy.clear();
    EXPECT_EQ(copy.size(), 0u);

    TSparseOptional<std::string> dp;
    dp = "STATE";
    TSparseOptional<std::string> dpCopy = dp;
    *dpCopy = "LEVEL";
    EXPECT_TRUE(dp == "STATE");
    // Assigning nullopt removes the value, and value_or then gives its fallback.
    dp = std::nullopt;
    EXPECT_FALSE(dp.has_value());
    EXPECT_EQ(dp.value_or("none"), "none");
}

TEST(SparseFieldsTest, SideBlockIsMadeOnEditAndCopiedDeep) {
    struct TFields {
        std::string A;
        std::vector<int> B;
    };
    TSideBlock<TFields> block;
    EXPECT_FALSE(block.has_value());
    // Reading an empty block yields empty fields without creating any, so get() costs no memory.
    // Only edit() makes the block.
    EXPECT_TRUE(block.get().A.empty() && block.get().B.empty());
    EXPECT_FALSE(block.has_value()); // reading makes nothing
    static_assert(sizeof(block) == sizeof(void*));

    block.edit().A = "x";
    TSideBlock<TFields> copy = block;
    copy.edit().A = "y";
    copy.edit().B = {1};
    EXPECT_EQ(block.get().A, "x");
    EXPECT_TRUE(block.get().B.empty());
    // Assigning an empty block drops the content, which has_value() then shows.
    block = TSideBlock<TFields>();
    EXPECT_FALSE(block.has_value());
    block = copy;
    EXPECT_EQ(block.get().B, std::vector<int>{1});
}

TEST(SparseFieldsTest, CodeBytesHoldExactlyTheirBytes) {
    TCodeBytes code;
    EXPECT_TRUE(code.empty());
    EXPECT_EQ(code.size(), 0u);
    EXPECT_EQ(code.begin(), code.end());
    code.assign(0, 7);
    EXPECT_TRUE(code.empty());

    code.assign(3, 0);
    EXPECT_EQ(code, (std::vector<std::uint8_t>{0, 0, 0}));
    // Bytes of 0 count as content, so the length cannot be found by looking for a zero.
    code[1] = 0xFF;
    TCodeBytes copy = code;
    copy[0] = 9;
    EXPECT_EQ(code, (std::vector<std::uint8_t>{0, 0xFF, 0}));
    EXPECT_EQ(copy.back(), 0);

    code = copy; // assignment from a copy and from itself
    const TCodeBytes& same = code;
    // Through the reference the array is assigned to itself and must not lose its bytes on the
    // way.
    code = same;
    EXPECT_EQ(code, (std::vector<std::uint8_t>{9, 0xFF, 0}));
    code = std::vector<std::uint8_t>{};
    EXPECT_TRUE(code.empty());
    TCodeBytes moved = std::move(copy);
    EXPECT_EQ(moved.vector(), (std::vector<std::uint8_t>{9, 0xFF, 0}));
    // With the size of one pointer there is no room for a separate length field in the object.
    static_assert(sizeof(TCodeBytes) == sizeof(void*));
}
