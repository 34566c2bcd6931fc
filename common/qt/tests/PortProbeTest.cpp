// The port probe answers only once a listener took the connection, never waits,
// and forgets a refused attempt so that a later listener is found.

#include "common/qt/PortProbe.h"
#include "testsupport/SilentListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Looks up to 5 s (a busy machine), one look every 10 ms.
bool answersWithin(TPortProbe& probe) {
    for (int i = 0; i < 500; ++i) {
        if (probe.answered()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PortProbeTest, ClosedPortThenListenerThenClosedAgain) {
    int port = 0;
    {
        SilentListener listener;
        port = listener.port();
        ASSERT_GT(port, 0);
        TPortProbe probe("127.0.0.1", port);
        EXPECT_TRUE(answersWithin(probe));
        TPortProbe loopback("", port); // empty: 127.0.0.1
        EXPECT_TRUE(answersWithin(loopback));
    }
    TPortProbe refused("127.0.0.1", port);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(refused.answered());
}

TEST(PortProbeTest, AddressThatIsNoIPv4NeverAnswers) {
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    for (const char* address : {"localhost", "::1", "127.0.0", "not an address"}) {
        TPortProbe probe(address, listener.port());
        EXPECT_FALSE(probe.answered()) << address;
        EXPECT_FALSE(probe.answered()) << address;
    }
}

} // namespace
