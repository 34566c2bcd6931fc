// The @VIEWS lines: views in file order up to the section's count, and the
// list-view lines of the current view.
#include "engine/core/ViewTable.h"

#include <gtest/gtest.h>

#include "engine/core/Tables.h"

namespace {

class ViewTableTest : public ::testing::Test {
protected:
    void TearDown() override { FreeEngineTables(); }
    static void Read(int capacity, std::initializer_list<std::string_view> lines) {
        BeginViewTable(capacity);
        for (auto line : lines)
            ReadViewLine(line);
    }
};

TEST_F(ViewTableTest, ViewsAndTheirListViews) {
    Read(3, {"-Vals=before any view", "Wohnen;1;2", "-Vals=V", "-ColsW=10;20", "-Head=", "-Obj=5;1;0",
             "-ObjCnt=2", "-Obj=7;3;0;2", "-Obj=8", "-Obj=9;1;0", "-Other=1", "Keller"});
    ASSERT_EQ(ViewCapacity(), 3);
    const TRtView* wohnen = ViewAt(0);
    ASSERT_NE(wohnen, nullptr);
    EXPECT_EQ(wohnen->Line, "Wohnen;1;2");
    EXPECT_EQ(ViewName(*wohnen), "Wohnen");
    EXPECT_EQ(wohnen->Vals, "V");
    EXPECT_EQ(wohnen->ColsW, "10;20");
    EXPECT_EQ(wohnen->Head, "");
    EXPECT_TRUE(wohnen->HasRows);
    EXPECT_EQ(wohnen->RowCount, 2);
    ASSERT_EQ(wohnen->Rows.size(), 2u); // the row before -ObjCnt= and the third are not taken
    EXPECT_EQ(wohnen->Rows[0].ObjectIndex, 7);
    EXPECT_EQ(wohnen->Rows[0].Items, (std::vector<int>{0, 2, 0})); // a missing item reads as 0
    EXPECT_EQ(wohnen->Rows[1].ObjectIndex, 8);
    EXPECT_EQ(wohnen->Rows[1].ItemCount, 0);
    EXPECT_EQ(ViewAt(1)->Line, "Keller");
    EXPECT_FALSE(ViewAt(1)->HasRows);
    EXPECT_EQ(ViewAt(2), nullptr);
    EXPECT_EQ(ViewAt(-1), nullptr);
}

TEST_F(ViewTableTest, LinesBeyondTheCountGoToTheLastViewTaken) {
    Read(1, {"A", "B", "-Vals=x", "-ObjCnt=-4", "-Obj=1;99999999"});
    ASSERT_EQ(ViewCapacity(), 1);
    EXPECT_EQ(ViewAt(0)->Line, "A");
    EXPECT_EQ(ViewAt(0)->Vals, "x");
    EXPECT_EQ(ViewAt(0)->RowCount, 0);
    EXPECT_TRUE(ViewAt(0)->Rows.empty());
    // A row's item count is bounded, whatever the line claims.
    Read(1, {"A", "-ObjCnt=1", "-Obj=1;99999999"});
    ASSERT_EQ(ViewAt(0)->Rows.size(), 1u);
    EXPECT_LE(ViewAt(0)->Rows[0].ItemCount, 4096);
    FreeEngineTables();
    EXPECT_EQ(ViewCapacity(), 0);
}

} // namespace
