// The start-up step's key window without a window: closed by its time or by the
// first key, which beeps once in a run and switches the hardware off.

#include "config/editor/parts/StartKeyWindow.h"
#include "testsupport/qt/WaitUntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quintor {

namespace {

TEST(StartKeyWindow, ClosesByItsTimeOrByTheFirstKey) {
    TStartKeyWindow window;
    QSignalSpy timedOut(&window, &TStartKeyWindow::timedOut);
    window.setRounds(1);
    window.open();
    EXPECT_TRUE(window.isOpen());
    ASSERT_TRUE(WaitUntil([&] { return timedOut.count() == 1; }, 30000));
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(window.pressed());
    EXPECT_FALSE(window.skipAutoLoad());

    // A key in the open window closes it: no time-out follows.
    window.setRounds(100000);
    window.open();
    const TStartKeyWindow::Press first = window.press();
    EXPECT_TRUE(first.first);
    EXPECT_TRUE(first.closedWindow);
    EXPECT_FALSE(window.isOpen());
    EXPECT_TRUE(window.pressed());
    EXPECT_TRUE(window.skipAutoLoad());
    // A later key neither beeps again nor closes a window.
    const TStartKeyWindow::Press later = window.press();
    EXPECT_FALSE(later.first);
    EXPECT_FALSE(later.closedWindow);
    // Opened again, the window waits for a new key; the skipped project stays skipped.
    window.open();
    EXPECT_FALSE(window.pressed());
    EXPECT_TRUE(window.skipAutoLoad());
    window.close();
    EXPECT_EQ(timedOut.count(), 1);
}

} // namespace

} // namespace quintor
