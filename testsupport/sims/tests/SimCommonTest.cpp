// The simulators' shared parts: command line, fixtures, and the request log that
// several server threads write at once.

#include "testsupport/sims/SimCommon.h"
#include "testsupport/sims/Fixture.h"

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// An option given twice keeps both values: all() returns them in the order given, while port()
// takes the last one, here 41002 and not 41001.
TEST(SimCommon, CommandLineKeepsRepeatedOptionsInOrder) {
    const char* argv[] = {"SimCentral", "--xmlrpc",  "41001", "--devices", "a.txt", "--xmlrpc",
                          "41002",      "--pressed", "--log", "x.log",     "word"};
    sim::CommandLine line("SimCentral", "", "",
                          {{"xmlrpc", "PORT", ""}, {"devices", "FILE", ""}, {"pressed", "", ""}, {"log", "FILE", ""}});
    // An empty result means the program goes on; a value would be the exit code, which SimHue's
    // main returns at once. The count 11 has to match the entries of argv, which has no closing
    // null pointer.
    EXPECT_EQ(line.parse(11, const_cast<char**>(argv)), std::nullopt);
    EXPECT_EQ(line.program(), "SimCentral");
    EXPECT_EQ(line.all("xmlrpc"), (std::vector<std::string>{"41001", "41002"}));
    EXPECT_EQ(line.port("xmlrpc"), 41002);
    EXPECT_TRUE(line.has("pressed"));
    EXPECT_EQ(line.value("log"), "x.log");
    // "x.log" is no number, so port() answers -1 instead of failing.
    EXPECT_EQ(line.port("log"), -1);
    EXPECT_EQ(line.words(), std::vector<std::string>{"word"});
}

TEST(SimCommon, FixturePairsBecomeStructs) {
    // Of the five pieces between semicolons three become members: "x" has no equals sign and "=5"
    // has no name, so both are dropped and the size is 3. "12" turns into an integer, and the bar
    // splits CHILDREN into an array of two.
    XmlRpc::XmlRpcValue device = sim::StructFromPairs("ADDRESS=KEQ1;VERSION=12;CHILDREN=KEQ1:0|KEQ1:1;x;=5");
    EXPECT_EQ(device["ADDRESS"].getString(), "KEQ1");
    EXPECT_EQ(device["VERSION"].getInt(), 12);
    EXPECT_EQ(device["CHILDREN"].size(), 2);
    EXPECT_EQ(device.size(), 3);
    // Only the first space splits; the rest keeps its own spaces.
    EXPECT_EQ(sim::SplitWord("value KEQ1:1 STATE 1"),
              (std::pair<std::string, std::string>{"value", "KEQ1:1 STATE 1"}));
    EXPECT_EQ(sim::EscapeLine("a\r\nb"), "a\\r\\nb");
}

// A value is answered with the type its datapoint is described with, as a central
// answers it; what does not read as that type stays the text written.
TEST(SimCommon, FixtureValuesTakeTheirDatapointsType) {
    struct Case {
        const char* text;
        const char* type;
        XmlRpc::XmlRpcValue expected;
    };
    // The last six rows stay text: a decimal comma, trailing letters, an empty text (not 0), an
    // unknown boolean word, a STRING type and no type at all.
    const Case cases[] = {{"1", "BOOL", true},     {"false", "BOOL", false},  {"0", "ACTION", false},
                          {"21.5", "FLOAT", 21.5}, {"-3", "FLOAT", -3.0},     {"30", "INTEGER", 30},
                          {"2", "ENUM", 2},        {"21,5", "FLOAT", "21,5"}, {"3x", "INTEGER", "3x"},
                          {"", "INTEGER", ""},     {"yes", "BOOL", "yes"},    {"21.5", "STRING", "21.5"},
                          {"21.5", "", "21.5"}};
    for (const Case& c : cases)
        EXPECT_EQ(sim::TypedValue(c.text, c.type), c.expected) << c.text << ' ' << c.type;
}

// Four callers at once on one port: every call is answered and logged whole.
TEST(SimCommon, RequestsFromSeveralThreadsAreLoggedWhole) {
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array.
    char path[] = "/tmp/simlog-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    sim::RequestLog log;
    ASSERT_TRUE(log.open(path));
    sim::RpcPort port(log);
    std::atomic<int> served{0};
    port.add("ping", [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
        ++served;
        result = params.checkedAt(0);
    });
    // Port 0 lets the system pick a free port; the callers ask port.port() for the real one.
    ASSERT_TRUE(port.start(0));
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port.port()));
                XmlRpc::XmlRpcValue result;
                client.execute("ping", XmlRpc::Params({"caller" + std::to_string(t)}), result);
            }
        });
    for (std::thread& t : callers)
        t.join();
    port.stop();
    EXPECT_EQ(served.load(), 100);
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        // A line torn by another thread would miss this text or change the count of 4 * 25 = 100.
        EXPECT_NE(line.find(" ping [caller"), std::string::npos) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 100);
    std::remove(path);
}

} // namespace
