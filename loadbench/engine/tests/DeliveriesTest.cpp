/*
 * Runs CountDeliveries and OutOfOrder over one table of sent and arrived values per device. A sent
 * value that did not arrive counts as merged when a newer one of its device did, otherwise as
 * lost. The trace names the failing row.
 */
#include "loadbench/engine/Deliveries.h"

#include <gtest/gtest.h>

namespace {

using loadrun::CountDeliveries;
using loadrun::DeviceValues;
using loadrun::OutOfOrder;

// asSent, merged and lost add up to the values sent: of 1, 2, 3, 4 with 4, 2, 3 arrived, 3 + 1 +
// 0. There 2 and 3 come after 4, so outOfOrder is 2.
struct Case {
    const char* what;
    DeviceValues sent, arrived;
    std::size_t asSent, merged, lost, lastMissing, outOfOrder;
};

TEST(DeliveriesTest, CountsEachSentValueOnceAndFindsOlderAfterNewer) {
    const Case cases[] = {
        {"all arrived", {{1, {1, 2, 3}}}, {{1, {1, 2, 3}}}, 3, 0, 0, 0, 0},
        {"middle merged into the last", {{1, {1, 2, 3}}}, {{1, {1, 3}}}, 2, 1, 0, 0, 0},
        {"only the last arrived", {{1, {1, 2, 3}}}, {{1, {3}}}, 1, 2, 0, 0, 0},
        {"last missing: the newest arrival merges the earlier, not itself",
         {{1, {1, 2, 3}}},
         {{1, {1, 2}}},
         2,
         0,
         1,
         1,
         0},
        {"device never heard of", {{1, {1, 2}}, {2, {1}}}, {{2, {1}}}, 1, 0, 2, 1, 0},
        {"a later value saves only its own device", {{1, {5}}, {2, {1}}}, {{2, {9}}}, 0, 1, 1, 2, 0},
        {"repeated arrival is no disorder", {{1, {1, 2}}}, {{1, {1, 1, 2, 2}}}, 2, 0, 0, 0, 0},
        {"older after newer", {{1, {1, 2, 3}}}, {{1, {2, 1, 3}}}, 3, 0, 0, 0, 1},
        {"each late arrival counts", {{1, {1, 2, 3, 4}}}, {{1, {4, 2, 3}}}, 3, 1, 0, 0, 2},
        {"disorder of a device nothing was sent for", {}, {{7, {5, 4}}}, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const loadrun::Deliveries d = CountDeliveries(c.sent, c.arrived);
        EXPECT_EQ(d.asSent, c.asSent);
        EXPECT_EQ(d.merged, c.merged);
        EXPECT_EQ(d.lost, c.lost);
        EXPECT_EQ(d.lastMissing, c.lastMissing);
        // Takes the arrivals alone, so devices without sent values count too.
        EXPECT_EQ(OutOfOrder(c.arrived), c.outOfOrder);
    }
}

} // namespace
