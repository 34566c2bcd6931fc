/*
 * Checks how the engine's global tables behave when objects are copied, looked up and freed. The
 * tables are shared by the whole process, so a test fills them directly and FreeEngineTables
 * empties them again. Freeing has to wait while a reader holds EngineLock shared, which decides
 * the order of steps in the threaded test.
 */
#include "engine/core/Tables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class TablesTest : public ::testing::Test {
protected:
    void TearDown() override { FreeEngineTables(); }
};

TEST_F(TablesTest, ObjectCopiesAreIndependent) {
    TRtObject a;
    a.Code = {1, 2, 0xFF};
    a.ViewFields.edit().SITable.resize(2);
    a.ViewFields.edit().SITable[1] = TSiEntry{1, {2, 10, 20}};
    a.ResetValue = TRtValue::MakeText("x");
    TRtObject b = a; // an add-on merge starts from a full copy
    b.Code[0] = 9;
    b.ResetValue->Text = "y";
    // Had the copy shared its storage with a, the writes to b would show here as 9 and "y".
    EXPECT_EQ(a.Code[0], 1);
    EXPECT_EQ(*a.ResetValue->Text, "x");
    EXPECT_EQ(b.ViewFields.get().SITable[1]->Values[2], 20);
}

TEST_F(TablesTest, FreeResetsCountsAndSpecialObjects) {
    ObjTable.resize(3);
    ObjTable[1] = std::make_unique<TRtObject>();
    ObjTable[1]->Name = "Heizung";
    ObjTable[2] = std::make_unique<TRtObject>();
    ObjTable[2]->Name = "heizung";
    VarTable.push_back(std::make_unique<TRtVariable>());
    DevTable.push_back(std::make_unique<TRtDevice>());
    ObjTable[1]->Device = DevTable[0].get();
    DevTable[0]->Owner = ObjTable[1].get();
    ModTable.push_back(std::make_unique<TModule>());
    IfTable.resize(2);
    TypeTable.push_back({"T", ";MAX=2;"});
    ValueKeyTable.push_back({'B', "STATE", "S"});
    EventBitList.push_back({ObjTable[1].get(), 4});
    UserLines.push_back("admin;x;1");
    DevCapacity = 5;
    ActiveObjectCount = 3;
    // Each special object gets its own number as index, so after the free a survivor can be
    // recognised by its value.
    for (int i = 8; i <= 17; ++i)
        SpecialObjects.Set(static_cast<SpecialObject>(i), i);
    CurrentProgram = ObjTable[1].get();

    EXPECT_EQ(FindObjectByName("Heizung"), 1);
    EXPECT_EQ(FindObjectByName("heizung"), 2); // case-sensitive
    EXPECT_EQ(FindObjectByName("Licht"), -1);
    EXPECT_EQ(ObjectAt(0), nullptr); // empty slot
    EXPECT_EQ(ObjectAt(3), nullptr);
    EXPECT_EQ(ObjectAt(-1), nullptr);
    EXPECT_NE(VariableAt(0), nullptr);
    EXPECT_EQ(InterfaceAt(1), nullptr);
    EXPECT_NE(TypeAt(0), nullptr);
    EXPECT_EQ(TypeAt(1), nullptr);

    FreeEngineTables();

    EXPECT_EQ(ObjCount(), 0);
    EXPECT_EQ(VarCount(), 0);
    EXPECT_EQ(DevCount(), 0);
    EXPECT_EQ(ModCount(), 0);
    EXPECT_EQ(IfCount(), 0);
    EXPECT_EQ(TypeCount(), 0);
    EXPECT_EQ(ValueKeyCount(), 0);
    EXPECT_EQ(UserCount(), 0);
    EXPECT_TRUE(EventBitList.empty());
    EXPECT_EQ(DevCapacity, 0);
    EXPECT_EQ(ActiveObjectCount, 0);
    EXPECT_EQ(CurrentProgram.load(), nullptr);
    EXPECT_EQ(FindObjectByName("Heizung"), -1);
    EXPECT_EQ(ObjectAt(1), nullptr);
    // AlertObject, the one set to 13, outlives the free; the others fall back to -1.
    for (int i = 8; i <= 17; ++i) {
        const auto which = static_cast<SpecialObject>(i);
        EXPECT_EQ(SpecialObjects[which], which == SpecialObject::AlertObject ? 13 : -1) << i;
    }
    // Done by hand, as the free leaves this one in place and it would reach the next test.
    SpecialObjects.Set(SpecialObject::AlertObject, -1);
}

// A reader that holds the lock shared keeps the tables alive; the free waits
// for it and the reader then sees no tables.
TEST_F(TablesTest, ReadersHoldTheTablesWhileFreeWaits) {
    ObjTable.push_back(std::make_unique<TRtObject>());
    ObjTable[0]->Name = "Licht";

    std::shared_lock reader(EngineLock);
    std::atomic<bool> freed{false};
    std::thread stopper([&] {
        FreeEngineTables();
        freed = true;
    });
    // Gives the other thread time to reach the lock before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(freed.load());
    EXPECT_EQ(ObjectAt(0)->Name, "Licht");
    // Has to come before the join: the stopper waits for this lock, so joining first would never
    // return.
    reader.unlock();
    stopper.join();
    EXPECT_TRUE(freed.load());

    std::shared_lock again(EngineLock);
    EXPECT_EQ(ObjCount(), 0);
}

} // namespace
