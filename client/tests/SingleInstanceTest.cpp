// A later start hands its engine address and engine file to the running client:
// the request line read back as sent, and the running instance's answer back at
// the later start.

#include "client/SingleInstance.h"
#include "testsupport/qt/WaitUntil.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <optional>

namespace lumara {

namespace {

TEST(SingleInstance, ARequestLineReadsBackAsSent) {
    const SingleInstance::Request requests[] = {
        {},
        {QStringLiteral("localhost:2110"), {}},
        {{}, QStringLiteral("/home/a/Mein Haus/Haus.QVE")},
        {QStringLiteral("127.0.0.1:2111"), QStringLiteral("/tmp/100%\nneu\tB äö.QVE")},
    };
    for (const SingleInstance::Request& sent : requests) {
        const QByteArray line = SingleInstance::requestLine(sent);
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
        SingleInstance::Request read{QStringLiteral("x"), QStringLiteral("y")};
        ASSERT_TRUE(SingleInstance::readRequestLine(line, read)) << line.toStdString();
        EXPECT_EQ(read.address, sent.address);
        EXPECT_EQ(read.engineFile, sent.engineFile);
    }
    SingleInstance::Request read;
    for (const char* bad : {"", "follow", "follow a", "follow a b c", "bring A B"})
        EXPECT_FALSE(SingleInstance::readRequestLine(bad, read)) << bad;
}

// The first start serves; later ones hand over and hear whether it follows.
TEST(SingleInstance, ALaterStartHearsWhetherTheRunningOneFollows) {
    const QString name = QStringLiteral("lumara-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    bool alone = false;
    QObject::connect(&first, &SingleInstance::alone, [&] { alone = true; });
    std::vector<SingleInstance::Request> taken;
    first.serveRequests([&](const SingleInstance::Request& r) {
        taken.push_back(r);
        return !r.engineFile.isEmpty() && r.engineFile != QStringLiteral("/p/A.QVE");
    });
    first.probe({QStringLiteral("localhost:2110"), QStringLiteral("/p/A.QVE")});
    ASSERT_TRUE(WaitUntil([&] { return alone; }, 5000));

    struct Case {
        SingleInstance::Request request;
        bool follows;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("localhost:2110"), QStringLiteral("/p/A.QVE")}, false},
        {{QStringLiteral("localhost:2110"), QStringLiteral("/p/B.QVE")}, true},
    };
    for (const Case& c : cases) {
        SingleInstance later(name);
        std::optional<bool> followed;
        bool laterAlone = false;
        QObject::connect(&later, &SingleInstance::otherRunning, [&](bool f) { followed = f; });
        QObject::connect(&later, &SingleInstance::alone, [&] { laterAlone = true; });
        later.probe(c.request);
        ASSERT_TRUE(WaitUntil([&] { return followed.has_value() || laterAlone; }, 10000));
        EXPECT_FALSE(laterAlone);
        EXPECT_EQ(followed, std::optional<bool>(c.follows)) << c.request.engineFile.toStdString();
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_TRUE(taken[0].address.isEmpty() && taken[0].engineFile.isEmpty());
    EXPECT_EQ(taken[2].engineFile, QStringLiteral("/p/B.QVE"));
}

} // namespace

} // namespace lumara
