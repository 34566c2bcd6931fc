// A client that calls from its slot again wakes the slot, unless it never signed on.

#include "engine/rpc/served/VisuClientSlots.h"

#include <gtest/gtest.h>

namespace {

TEST(VisuClientSlots, ACallWakesSignedOnSlotsOnly) {
    struct Case {
        int slot;
        bool active;
        int port;
        int countBefore;
        bool woken;
        int countAfter;
    };
    const Case cases[] = {
        {1, false, 0, 0, false, 0},    // never signed on
        {1, false, 3100, 0, true, 1},  // signed on, unreachable since: active again
        {1, true, 3100, 3, true, 3},   // active: the count stays
        {2, true, 3100, -1, true, 1},  // a count below 1 becomes 1
        {-1, true, 3100, 0, false, 0}, // no such slot
        {8, true, 3100, 0, false, 0},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(VisuClientLock);
            VisuClientSlots = {};
            if (c.slot >= 0 && c.slot < VisuClientSlotCount) {
                VisuClientSlots[c.slot].Active = c.active;
                VisuClientSlots[c.slot].Port = c.port;
                VisuClientSlots[c.slot].LastFailure = TRightsClock::time_point(std::chrono::seconds(1234));
                VisuClientSlots[c.slot].Source = "10.0.0.1";
            }
            VisuClientCount = c.countBefore;
        }
        EXPECT_EQ(WakeVisuClientSlot(c.slot, "10.0.0.1"), c.woken) << "slot " << c.slot << " port " << c.port;
        EXPECT_EQ(CurrentVisuClientCount(), c.countAfter) << "slot " << c.slot;
        if (c.woken) {
            std::lock_guard lock(VisuClientLock);
            EXPECT_TRUE(VisuClientSlots[c.slot].Active);
            EXPECT_EQ(VisuClientSlots[c.slot].LastFailure.has_value(), c.active);
        }
    }
    std::lock_guard lock(VisuClientLock);
    VisuClientSlots = {};
    VisuClientCount = 0;
}

// A call from another address than the slot's source leaves the slot as it is.
TEST(VisuClientSlots, OnlyTheSlotsSourceWakesIt) {
    {
        std::lock_guard lock(VisuClientLock);
        VisuClientSlots = {};
        VisuClientSlots[2].Port = 3100;
        VisuClientSlots[2].Source = "10.0.0.1";
        VisuClientCount = 0;
    }
    EXPECT_TRUE(WakeVisuClientSlot(2, "10.0.0.2")); // signed on, but not woken
    {
        std::lock_guard lock(VisuClientLock);
        EXPECT_FALSE(VisuClientSlots[2].Active);
    }
    EXPECT_EQ(CurrentVisuClientCount(), 0);
    EXPECT_TRUE(WakeVisuClientSlot(2, "10.0.0.1"));
    std::lock_guard lock(VisuClientLock);
    EXPECT_TRUE(VisuClientSlots[2].Active);
    VisuClientSlots = {};
    VisuClientCount = 0;
}

} // namespace
