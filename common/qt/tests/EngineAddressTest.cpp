// Which engine an address reaches: every way of writing this computer is one engine
// at a port, another host is itself, and a port not written is the default.

#include "common/qt/EngineAddress.h"


#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// The buffer is zeroed and the call gets one byte less than its size, so a name that fills it
// still ends in a zero byte. A failed call gives an empty text, which the test below refuses
// before building addresses from it.
QString HostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? QString::fromLocal8Bit(name) : QString();
}

// An IPv4 address of one of this computer's interfaces other than loopback (empty: none).
QString OwnNetworkAddress() {
    // The list stays null if the call fails, and that path returns before anything has to be
    // freed.
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    QString found;
    // The first match ends the walk. An entry may carry no address at all, hence the null check,
    // and the cast to sockaddr_in holds only once the family is AF_INET.
    for (const ifaddrs* a = list; a && found.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        if (!QString::fromLatin1(text).startsWith(QLatin1String("127."))) found = QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return found;
}

TEST(EngineAddress, EveryWayOfWritingOneEngineIsThatEngine) {
    const QString host = HostName();
    ASSERT_FALSE(host.isEmpty());
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {"localhost:2110", "127.0.0.1:2110", true},
        {"127.0.0.1", "localhost:2110", true}, // the default port
        {"LOCALHOST.:2110", "127.0.1.1:2110", true},
        {"[::1]:2110", "127.0.0.1:2110", true},
        {"::ffff:127.0.0.1", "localhost", true},
        {"http://localhost:2110/", "127.0.0.1:2110", true},
        {host + ":2110", "127.0.0.1:2110", true},
        {host.toUpper() + ":2110", "localhost", true},
        {" 127.0.0.1:2110 ", "localhost:2110", true},
        {"localhost:2111", "127.0.0.1:2110", false}, // another port: another engine
        {"localhost:2111", "127.0.0.1", false},
        {"192.0.2.5:2110", "192.0.2.5", true},
        {"Zentrale.lan:2110", "zentrale.lan.:2110", true},
        {"192.0.2.5:2110", "localhost:2110", false},
        {"192.0.2.5:2110", "192.0.2.6:2110", false},
        {"zentrale.lan:2110", "192.0.2.5:2110", false}, // a name is not looked up
        {"localhost:nix", "127.0.0.1:2110", true},       // no port read: the default
        {"", "127.0.0.1:2110", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a + u'|' + c.b).toStdString());
        EXPECT_EQ(SameEngine(c.a, c.b, 2110), c.same);
        EXPECT_EQ(SameEngine(c.b, c.a, 2110), c.same);
    }
    // A computer with no IPv4 address beyond loopback skips this check. The default port is 0 here
    // because both texts write their port.
    if (const QString own = OwnNetworkAddress(); !own.isEmpty()) {
        EXPECT_TRUE(SameEngine(own + QStringLiteral(":2110"), QStringLiteral("localhost:2110"), 0)) << own.toStdString();
    }
}

// The brackets keep the colons of an IPv6 address apart from the one before the port: they are
// gone from host and come back in text().
TEST(EngineAddress, AnAddressIsReadWithItsPort) {
    const EngineAddress v6 = ReadEngineAddress(QStringLiteral("[::1]:2111"), 2110);
    EXPECT_EQ(v6.host, QStringLiteral("::1"));
    EXPECT_EQ(v6.port, 2111);
    EXPECT_TRUE(v6.thisComputer);
    EXPECT_EQ(v6.text(), QStringLiteral("[::1]:2111"));
    // With no port written and 0 as the default, the port stays 0, and such an address equals no
    // engine, not even itself.
    const EngineAddress none = ReadEngineAddress(QStringLiteral("zentrale"), 0);
    EXPECT_EQ(none.port, 0);
    EXPECT_FALSE(none.thisComputer);
    EXPECT_FALSE(none.sameEngine(none)) << "without a port no engine is known";
    EXPECT_FALSE(IsThisComputer(QStringLiteral("192.0.2.5")));
    // Only the last label counts: "app.localhost" is this computer, "localhost.example.org" is
    // another host.
    EXPECT_FALSE(IsThisComputer(QStringLiteral("localhost.example.org")));
    EXPECT_TRUE(IsThisComputer(QStringLiteral("app.localhost")));
}

} // namespace
