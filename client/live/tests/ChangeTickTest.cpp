// The live views' change list and tick without a window: an object changed
// several times is painted once, the tick rests after its idle passes and a
// change or the user's input wakes it, a stopped tick stays stopped.

#include "client/live/ChangeTick.h"

#include "common/qt/tests/waits/QtLoopTestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace lumara {

namespace {

// Plays the painter: each pass takes the list, resets the marks and reports passed(). Each
// object's ObjIdx equals its array slot, so a taken position indexes objects directly. At 5 ms,
// the 25 idle passes before a rest take about 125 ms.
struct TickFixture : ::testing::Test {
    TickFixture() {
        TestCoreApp();
        for (int i = 0; i < 3; ++i) {
            objects[i].ObjIdx = i;
        }
        QObject::connect(&tick, &TChangeTick::ticked, [this] {
            ++passes;
            // Taken before passed(), which would otherwise find the list filled and count the pass
            // as busy.
            painted.push_back(tick.takeChanged());
            for (const int at : painted.back()) {
                objects[at].Refresh = false;
                objects[at].RefreshState = false;
            }
            tick.passed();
        });
    }
    QTimer* timer() { return tick.findChild<QTimer*>(QStringLiteral("UpdateVisuTimer")); }

    TPSObj objects[3];
    bool busy = false;
    int passes = 0;
    std::vector<std::vector<int>> painted;
    // Declared last and so destroyed first, before the members its functions use.
    TChangeTick tick{5, [this] { return busy; }};
};

TEST_F(TickFixture, AnObjectChangedOftenIsPaintedOnceAndItsStateMarkKept) {
    ASSERT_NE(timer(), nullptr);
    tick.markChanged(objects[1]);
    tick.markChanged(objects[0]);
    // Adds no second entry, since Refresh is already set, but still sets the state mark; the order
    // stays that of the first changes, 1 before 0.
    tick.markChanged(objects[1], true);
    EXPECT_TRUE(objects[1].RefreshState);
    EXPECT_EQ(tick.takeChanged(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(tick.takeChanged().empty());
    EXPECT_TRUE(tick.idle());
    tick.markChanged(objects[2]);
    EXPECT_FALSE(tick.idle());
    tick.clear();
    EXPECT_TRUE(tick.idle());
}

TEST_F(TickFixture, TheTickRestsAfterItsIdlePassesAndAChangeWakesIt) {
    tick.start();
    ASSERT_TRUE(RunLoopUntil([&] { return tick.resting(); }, 10000));
    EXPECT_FALSE(timer()->isActive());
    EXPECT_GE(passes, TChangeTick::kIdlePassesBeforeRest);
    painted.clear();
    tick.markChanged(objects[2]);
    EXPECT_TRUE(timer()->isActive());
    ASSERT_TRUE(RunLoopUntil([&] { return !painted.empty(); }, 10000));
    EXPECT_EQ(painted.front(), std::vector<int>{2});
    EXPECT_FALSE(objects[2].Refresh);
    ASSERT_TRUE(RunLoopUntil([&] { return tick.resting(); }, 10000));
    // the user's input wakes it too
    tick.inputSeen();
    EXPECT_TRUE(timer()->isActive());
}

TEST_F(TickFixture, WorkBesideTheListKeepsTheTickGoingAndAStoppedTickIsNotWoken) {
    busy = true;
    tick.start();
    // More than 75 passes, three times what an idle tick gets before it rests.
    ASSERT_TRUE(RunLoopUntil([&] { return passes > 3 * TChangeTick::kIdlePassesBeforeRest; }, 20000));
    EXPECT_FALSE(tick.resting());
    EXPECT_TRUE(timer()->isActive());
    tick.stop();
    // stop() has cleared resting_, so neither call restarts the timer; the object is listed all
    // the same and waits for the next start.
    tick.markChanged(objects[0]);
    tick.inputSeen();
    EXPECT_FALSE(timer()->isActive());
    tick.start();
    EXPECT_TRUE(timer()->isActive());
}

} // namespace

} // namespace lumara
