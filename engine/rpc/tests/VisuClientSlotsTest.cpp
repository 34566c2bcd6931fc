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
                VisuClientSlots[c.slot].LastFailureTime = 1234;
            }
            VisuClientCount = c.countBefore;
        }
        EXPECT_EQ(WakeVisuClientSlot(c.slot), c.woken) << "slot " << c.slot << " port " << c.port;
        EXPECT_EQ(CurrentVisuClientCount(), c.countAfter) << "slot " << c.slot;
        if (c.woken) {
            std::lock_guard lock(VisuClientLock);
            EXPECT_TRUE(VisuClientSlots[c.slot].Active);
            EXPECT_EQ(VisuClientSlots[c.slot].LastFailureTime, c.active ? 1234 : 0);
        }
    }
    std::lock_guard lock(VisuClientLock);
    VisuClientSlots = {};
    VisuClientCount = 0;
}

} // namespace
