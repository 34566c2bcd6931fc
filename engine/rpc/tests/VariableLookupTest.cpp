// Name lookups through the shared index: the first of equal names, "name" as
// "name.name", and an index that follows the table when it is rebuilt.

#include "engine/rpc/served/VariableLookup.h"
#include "engine/core/Tables.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

void SetNames(std::initializer_list<const char*> names) {
    FreeEngineTables();
    for (const char* name : names) {
        if (!name) {
            VarTable.emplace_back(); // an unfilled slot
            continue;
        }
        auto var = std::make_unique<TRtVariable>();
        var->Name = name;
        VarTable.push_back(std::move(var));
    }
}

TEST(VariableLookup, FindsTheFirstOfEqualNamesAndFollowsTheTable) {
    SetNames({"A.A", nullptr, "B.X", "A.A", "C.C"});
    struct Case {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"A", 0}, Case{"A.A", 0}, Case{"B.X", 2}, Case{"B", -1}, Case{"C", 4},
                          Case{"", -1}, Case{"X", -1}}) {
        EXPECT_EQ(FindVariableIndex(c.name), c.index) << c.name;
    }
    // A new table with other names in the same places is looked up anew.
    SetNames({"C.C", "A.A", "A.A"});
    EXPECT_EQ(FindVariableIndex("C"), 0);
    EXPECT_EQ(FindVariableIndex("A"), 1);
    EXPECT_EQ(FindVariableIndex("B.X"), -1);
    const TVariableIndex index;
    EXPECT_EQ(index.FindVariable("A"), VarTable[1].get());
    FreeEngineTables();
    EXPECT_EQ(FindVariableIndex("A"), -1);
}

} // namespace
