/*
 * Runs ParseTarget over a table of addresses with 2001 as the default port, checking the verdict
 * for each row and the host and port for the accepted ones.
 */
#include "comm/Library.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetAddressTest, PortInTheAddressIsDigitsOnly) {
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        int port;
    };
    // 65536 is one past the largest port, and the row of twenty nines exceeds even 64 bits, so a
    // wrapped number would show up as accepted.
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 2001},
        {"127.0.0.1:2110", true, "127.0.0.1", 2110},
        {"http://127.0.0.1:8181/path", true, "127.0.0.1", 8181},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:99999999999999999999", false, "", 0},
        {"127.0.0.1:+80", false, "", 0},
        {"127.0.0.1:-80", false, "", 0},
        {"127.0.0.1: 80", false, "", 0},
        {"127.0.0.1:80a", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {":80", false, "", 0},
    };
    for (const Case& c : cases) {
        skervil::Target target;
        ASSERT_EQ(skervil::ParseTarget(c.address, 2001, target), c.ok) << c.address;
        // Rejected rows stop here: their host and port are fillers, and target is not looked at
        // after a failed parse.
        if (!c.ok) continue;
        EXPECT_EQ(target.host, c.host) << c.address;
        EXPECT_EQ(target.port, c.port) << c.address;
    }
}

} // namespace
