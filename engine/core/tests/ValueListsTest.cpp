/*
 * Checks the helpers that translate between a list variable's item names, item indexes, levels and
 * run times. Item indexes start at 0, while the numbers in the list text start at 1. The list
 * comes either from the object's own list text and MaxValue or, for typedVar, from the attributes
 * of a type table entry. The tests rewrite those sources between calls and expect the next call to
 * follow them, so the helpers must not rely on an earlier parse.
 */
#include "engine/core/convert/ValueLists.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ProjectFixture.h"

namespace {

using T = TRtValueType;

class ValueListsTest : public ProjectFixture {};

TEST_F(ValueListsTest, ItemIndexByName) {
    struct Case {
        bool typed;
        const char* name;
        T type;
        int item;
    };
    for (const Case& c : std::initializer_list<Case>{
             {false, "Aus", T::rvListItem, 0},
             {false, "Ein", T::rvListItem, 1},
             {false, "ein", T::rvListItem, 1}, // upper-case retry
             {false, "gr\xFCn", T::rvListItem, 2},
             {false, "5", T::rvListItem, 5}, // a number on a value variable
             {false, "B30", T::None, 0},     // run-time entries carry no names
             {false, "", T::None, 0},
             {false, "Licht", T::None, 0},
             {true, "Halb", T::rvListItem, 1},
             {true, "voll", T::rvListItem, 2},
             {true, "5", T::None, 0}, // no number rule for @TYPES lists
         }) {
        // The typed flag selects the source of the list: typedVar takes its names from the type
        // table, lightVar from its object. The index is checked only on a match, because a miss is
        // reported through the type None.
        const TRtValue v = ListItemIndex(c.name, c.typed ? typedVar : lightVar);
        EXPECT_EQ(v.Type, c.type) << c.name;
        if (c.type == T::rvListItem) {
            EXPECT_EQ(v.Int(), c.item) << c.name;
        }
    }
    EXPECT_EQ(ListItemIndex("Ein", nullptr).Type, T::None);
    EXPECT_EQ(ListItemIndex("1", plainVar).Type, T::None); // no list text

    // The number before "Z:" names the item, also past item 9.
    lightObject->ViewFields.edit().ListText = "L;9Z:a;10Z:b;12Z:c;";
    // The entry is third in the text, yet its number 12 decides, giving index 12 - 1 = 11.
    EXPECT_EQ(ListItemIndex("c", lightVar).Int(), 11);
}

TEST_F(ValueListsTest, ItemNameByNumber) {
    EXPECT_EQ(ListItemName(0, lightVar), "Aus");
    EXPECT_EQ(ListItemName(2, lightVar), "Gr\xFCn");
    EXPECT_EQ(ListItemName(1, typedVar), "Halb");
    EXPECT_EQ(ListItemName(-1, lightVar), std::nullopt);
    EXPECT_EQ(ListItemName(5, lightVar), std::nullopt); // no entry: no unrelated text
    EXPECT_EQ(ListItemName(0, plainVar), std::nullopt);

    lightObject->ViewFields.edit().ListText = "L;11Z:elf;";
    EXPECT_EQ(ListItemName(0, lightVar), std::nullopt); // "1Z:" inside "11Z:"
    EXPECT_EQ(ListItemName(10, lightVar), "elf");
    // A name may run to the end of the text without a closing ';', unlike a run time, which counts
    // as 0 without one.
    lightObject->ViewFields.edit().ListText = "L;1Z:" + std::string(100, 'n'); // long name, no ';'
    EXPECT_EQ(ListItemName(0, lightVar), std::string(100, 'n'));
}

TEST_F(ValueListsTest, MaxIndexAndLevels) {
    // MaxValue is the number of items, so 11 items make 10 the highest index.
    lightObject->MaxValue = 11;
    EXPECT_EQ(ListMaxIndex(lightVar), 10);
    EXPECT_EQ(ListMaxIndex(typedVar), 2);
    EXPECT_EQ(ListMaxIndex(plainVar), 0);

    struct Case {
        int items;
        double level;
        int index;
    };
    for (const Case& c : std::initializer_list<Case>{
             {11, 0.5, 5},
             {11, 1.0, 0},
             {11, 0.0, 10},
             {11, 0.96, 0},
             {11, 0.94, 1},
             {2, 0.4, 1},
             {1, 0.0, 0},
             {1, 1.0, 0}, // one item: no division
             {11, 1.5, 0},
             {11, -0.5, 10},
             {11, NAN, 0},
             {0, 0.5, 0},
         }) {
        lightObject->MaxValue = c.items;
        // The scale is reversed: level 1.0 is the first item and 0.0 the last. With 11 items, 0.94
        // lies 0.06 * 10 = 0.6 steps from the top and rounds to 1, while 0.96 lies 0.4 steps away
        // and rounds to 0. Levels outside 0 to 1 end at the nearest end, and NaN gives 0.
        EXPECT_EQ(LevelToListIndex(c.level, lightVar), c.index) << c.items << " " << c.level;
    }

    struct LevelCase {
        int items;
        int index;
        double level;
    };
    for (const LevelCase& c : std::initializer_list<LevelCase>{
             {11, 5, 0.5},
             {11, 0, 1.0},
             {11, 10, 0.0},
             {3, 1, 0.5},
             {1, 0, 1.0},
             {0, 0, 0.0},
         }) {
        lightObject->MaxValue = c.items;
        const double level = ListIndexToLevel(c.index, lightVar);
        // With one item or none, the highest index is 0, and dividing by it would give infinity or
        // NaN.
        EXPECT_TRUE(std::isfinite(level));
        EXPECT_DOUBLE_EQ(level, c.level) << c.items << " " << c.index;
    }

    EXPECT_EQ(LevelToListIndex(0.0, typedVar), 2);
    EXPECT_DOUBLE_EQ(ListIndexToLevel(1, typedVar), 0.5);
    // A MAX= that is no number leaves the typed list without a usable count, so index, level and
    // highest index all fall back to 0.
    TypeTable[0].Attributes = ";1Z:a;MAX=x;";
    EXPECT_EQ(LevelToListIndex(0.0, typedVar), 0);
    EXPECT_DOUBLE_EQ(ListIndexToLevel(1, typedVar), 0.0);
    EXPECT_EQ(ListMaxIndex(typedVar), 0);
}

TEST_F(ValueListsTest, ItemRunTime) {
    lightVar->Value = TRtValue::MakeInt(0, T::rvListItem);
    EXPECT_EQ(ListItemRunTime(true, lightObject), 30);
    EXPECT_EQ(ListItemRunTime(false, lightObject), 30); // the current item
    lightVar->Value = TRtValue::MakeInt(1, T::rvListItem);
    // Index 1 reads the run time stored under number 2, the same shift by one as for the names.
    EXPECT_EQ(ListItemRunTime(false, lightObject), 45);
    lightVar->Value = TRtValue::MakeInt(2, T::rvListItem);
    EXPECT_EQ(ListItemRunTime(false, lightObject), 0); // item 3 has no run time
    lightObject->ViewFields.edit().ListText = "L;1V:B30";
    EXPECT_EQ(ListItemRunTime(true, lightObject), 0); // no ';'
    EXPECT_EQ(ListItemRunTime(true, nullptr), 0);
}

} // namespace
