// The engine's history client opening its folder: at DravixHist it leaves
// the folder of other callers' plain rows alone; a service without multicall
// or without the batch header is opened plainly.

#include "engine/rpc/outgoing/HistoryClient.h"
#include "engine/hist/tests/HistProcess.h"
#include "engine/rpc/tests/RemoteCaller.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(HistoryClientOpen, AtTheServiceTheEnginesOpenLeavesThePlainCallersFolder) {
    EngineTest::TempFolder folder;
    const fs::path plain = folder.path() / "plain";
    const fs::path engine = folder.path() / "engine";
    fs::create_directory(plain);
    fs::create_directory(engine);
    histtest::HistProcess hist;
    ASSERT_TRUE(hist.start(folder.path())) << hist.output();
    ASSERT_TRUE(hist.open(plain.string()));
    THistoryClient client;
    std::string fault;
    EXPECT_TRUE(client.OpenDb("127.0.0.1", hist.port(), engine.string() + "/", fault)) << fault;
    EXPECT_TRUE(fs::exists(engine / "history.sqlite"));
    ASSERT_TRUE(hist.write(THistRow(1700000000, "DRITTER", "N", "1", "", "1")));
    // A folder the service cannot open: false with the service's reason.
    EXPECT_FALSE(client.OpenDb("127.0.0.1", hist.port(), (folder.path() / "missing").string(), fault));
    EXPECT_NE(fault.find("no such folder"), std::string::npos) << fault;
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(histtest::ReadRows(plain).size(), 1u);
    EXPECT_EQ(histtest::ReadRows(engine).size(), 0u);
}

TEST(HistoryClientOpen, AServiceWithoutMulticallOrHeaderIsOpenedPlainly) {
    EngineTest::TempFolder folder;
    const std::string data = "/data/history/";
    const struct {
        const char* what;
        std::vector<std::string> options;
        bool opened;
        size_t opendbCalls; // in the batch and plainly
    } cases[] = {
        {"no multicall", {"--fault", "system.multicall"}, true, 1},
        {"no batch header", {"--multicall", "--fault", "histbatch"}, true, 1},
        {"opendb refused in a batch is asked plainly", {"--multicall", "--refuse", "opendb"}, false, 2},
        {"opendb refused plainly", {"--fault", "system.multicall", "--fault", "opendb"}, false, 1},
        {"opendb refused in the multicall", {"--multicall", "--fault", "opendb"}, false, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        RemoteCaller::RecordingPeer peer(folder.path(), "peer" + std::to_string(++n), "127.0.0.1", c.options);
        ASSERT_NE(peer.port(), 0) << c.what;
        THistoryClient client;
        std::string fault;
        EXPECT_EQ(client.OpenDb("127.0.0.1", peer.port(), data, fault), c.opened) << c.what;
        EXPECT_EQ(fault, c.opened ? "" : "opendb refused") << c.what;
        const std::string log = peer.log();
        const std::string opendb = "{\"method\": \"opendb\", \"params\": [\"" + data + "\"]}\n";
        EXPECT_TRUE(log.ends_with(opendb)) << c.what << "\n" << log;
        size_t calls = 0;
        for (size_t at = log.find(opendb); at != std::string::npos; at = log.find(opendb, at + 1))
            ++calls;
        EXPECT_EQ(calls, c.opendbCalls) << c.what << "\n" << log;
    }
}

} // namespace
