// The "standard=port" pairs that move fixed peer ports.

#include "common/PeerPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PeerPorts, PairsTableWithMalformedOnesIgnored) {
    struct Case {
        const char* text;
        std::map<int, int> expected;
    };
    // Both numbers must lie in 1 to 65535, and a bad pair is skipped without losing those after
    // it. Two standard ports may share a target, and for a repeated standard port the last pair
    // wins.
    const Case cases[] = {
        {"", {}},
        {"2000=41000,2001=41000,8181=18181", {{2000, 41000}, {2001, 41000}, {8181, 18181}}},
        {"2000=41000,,x=1,2001=,=5,2010=41010", {{2000, 41000}, {2010, 41010}}},
        {"0=5,70000=1,80=0,80=65536,4000=4001", {{4000, 4001}}},
        {"12000=1,12000=2", {{12000, 2}}},
        {"80=8080", {{80, 8080}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePeerPortPairs(c.text), c.expected) << c.text;
}

TEST(PeerPorts, EnvironmentAndMapping) {
    ::setenv("PEERPORTS_TEST_VARIABLE", "2001=41001,3456=41002", 1);
    const std::map<int, int> map = PeerPortPairsFromEnvironment("PEERPORTS_TEST_VARIABLE");
    EXPECT_EQ(MapPeerPort(map, 2001), 41001);
    EXPECT_EQ(MapPeerPort(map, 3456), 41002);
    // A port without a pair maps to itself.
    EXPECT_EQ(MapPeerPort(map, 2010), 2010);
    ::unsetenv("PEERPORTS_TEST_VARIABLE");
    // An unset variable gives an empty map, so no port is moved.
    EXPECT_TRUE(PeerPortPairsFromEnvironment("PEERPORTS_TEST_VARIABLE").empty());
}
