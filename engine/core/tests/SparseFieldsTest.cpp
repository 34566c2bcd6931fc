#include "engine/core/SparseFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SparseFieldsTest, EmptyFieldsHoldNothingAndReadAsEmpty) {
    TSparseText text;
    text = "";
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.str(), "");
    TSparseList<int> list;
    list.assign(0, 7);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    TSparseOptional<std::string> optional;
    EXPECT_FALSE(optional);
    EXPECT_FALSE(optional == "");
    static_assert(sizeof(TSparseText) == sizeof(void*) && sizeof(TSparseList<int>) == sizeof(void*) &&
                  sizeof(TSparseOptional<std::string>) == sizeof(void*));
}

TEST(SparseFieldsTest, CopiesAreDeepAndEmptyingReleases) {
    TSparseText a;
    a = "aus;an";
    a += ';';
    TSparseText b = a;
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
    dp = std::nullopt;
    EXPECT_FALSE(dp.has_value());
    EXPECT_EQ(dp.value_or("none"), "none");
}
