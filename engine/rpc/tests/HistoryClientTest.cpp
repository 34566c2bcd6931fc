// The engine's history client: opening its folder at DravixHist leaves the
// folder of other callers' plain rows alone, a service without row batches is
// opened plainly and gets one "writehist" per row; a batch goes whole, and a
// row the service refuses does not take the others along.

#include "engine/rpc/outgoing/HistoryClient.h"
#include "testsupport/hist/HistProcess.h"
#include "engine/rpc/tests/RemoteCaller.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The order of calls makes the proof: the plain folder is opened first, then the engine's, and
// only then is a plain row written. Had OpenDb moved the plain callers along, the row would be
// counted in the engine folder and the two counts at the end would be swapped.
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
    // Checked before a row is written, so it is the open itself that creates the file. The engine
    // folder still counts 0 rows at the end.
    EXPECT_TRUE(fs::exists(engine / "history.sqlite"));
    ASSERT_TRUE(hist.write(THistRow(1700000000, "DRITTER", "N", "1", "", "1")));
    // A folder the service cannot open: false with the service's reason.
    EXPECT_FALSE(client.OpenDb("127.0.0.1", hist.port(), (folder.path() / "missing").string(), fault));
    EXPECT_NE(fault.find("no such folder"), std::string::npos) << fault;
    // The service ends before the rows are counted, so both files are read when it can no longer
    // write to them.
    ASSERT_EQ(hist.stop(), 0);
    EXPECT_EQ(histtest::ReadRows(plain).size(), 1u);
    EXPECT_EQ(histtest::ReadRows(engine).size(), 0u);
}

// OpenDb tries "writehistrows" first and falls back to "opendb" only when the service does not
// know that method. An ordinary fault of "writehistrows" ends the open with false and that fault's
// text. Each case runs against its own peer, whose log then shows which calls arrived.
TEST(HistoryClientOpen, AServiceWithoutRowBatchesIsOpenedPlainly) {
    EngineTest::TempFolder folder;
    const std::string data = "/data/history/";
    const struct {
        const char* what;
        std::vector<std::string> options;
        bool opened;
        // Compared exactly, so a successful open has to leave the text empty, even though the try
        // with "writehistrows" failed on the way.
        std::string fault;
        size_t opendbCalls; // plain ones
    } cases[] = {
        {"no writehistrows", {"--unknown", "writehistrows"}, true, "", 1},
        {"opendb refused plainly",
         {"--unknown", "writehistrows", "--fault", "opendb"},
         false,
         "opendb refused",
         1},
        {"a fault of writehistrows is no reason to open plainly",
         {"--fault", "writehistrows"},
         false,
         "writehistrows refused",
         0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The peers share one folder, so the counter gives each its own name: peer1, peer2, peer3.
        RemoteCaller::RecordingPeer peer(folder.path(), "peer" + std::to_string(++n), "127.0.0.1", c.options);
        ASSERT_NE(peer.port(), 0) << c.what;
        THistoryClient client;
        std::string fault;
        EXPECT_EQ(client.OpenDb("127.0.0.1", peer.port(), data, fault), c.opened) << c.what;
        EXPECT_EQ(fault, c.fault) << c.what;
        const std::string log = peer.log();
        // The first call logged must be "writehistrows" with the data folder as its first
        // parameter. The match stops at the opening quote of the second, whose content is left
        // open.
        EXPECT_TRUE(log.starts_with("{\"method\": \"writehistrows\", \"params\": [\"" + data + "\", \""))
            << c.what << "\n"
            << log;
        // A whole log line, with the folder as the only parameter, so an "opendb" with further
        // parameters would not be counted.
        const std::string opendb = "{\"method\": \"opendb\", \"params\": [\"" + data + "\"]}\n";
        size_t calls = 0;
        for (size_t at = log.find(opendb); at != std::string::npos; at = log.find(opendb, at + 1))
            ++calls;
        EXPECT_EQ(calls, c.opendbCalls) << c.what << "\n" << log;
    }
}

// Builds one record per text, with times and Seq following the index: the third gets Time
// 1700003602, Utc 1700000002 and Seq 3. Time and Utc lie 3600 s apart so that a mix-up of the two
// columns shows in the stored rows.
std::vector<THistoryRecord> Records(const std::vector<std::string>& texts) {
    std::vector<THistoryRecord> records;
    for (size_t i = 0; i < texts.size(); ++i) {
        THistoryRecord record;
        record.Time = 1700003600 + static_cast<std::int64_t>(i);
        record.Utc = 1700000000 + static_cast<std::int64_t>(i);
        record.Name = "Temp";
        record.Kind = "T";
        record.Value = "0";
        record.Numeric = false;
        record.Text = texts[i];
        record.Source = "8";
        record.Seq = i + 1;
        records.push_back(record);
    }
    return records;
}

TEST(HistoryClientBatch, RowsGoWholeAndARefusedOneDoesNotTakeTheOthersAlong) {
    EngineTest::TempFolder folder;
    histtest::HistProcess hist;
    ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "0"})) << hist.output();
    THistoryClient client;
    std::string fault;
    const std::string data = folder.path().string() + "/";
    ASSERT_TRUE(client.OpenDb("127.0.0.1", hist.port(), data, fault)) << fault;
    // The engine's texts are Windows-1252; a NUL the service refuses.
    const std::vector<THistoryRecord> records = Records({"K\xFC"
                                                         "che",
                                                         std::string("a\0b", 3), "zu"});
    // The answers come one per record and in the records' order, so the caller can tell that it
    // was the second row that was refused. 4711 is the run number, stored with each row.
    const std::vector<THistoryAnswer> answers =
        client.WriteHistBatch("127.0.0.1", hist.port(), data, 4711, records, fault);
    EXPECT_EQ(answers,
              (std::vector<THistoryAnswer>{THistoryAnswer::Ok, THistoryAnswer::Refused, THistoryAnswer::Ok}));
    EXPECT_NE(fault.find("member text holds a NUL"), std::string::npos) << fault;
    // Sent again: stored once.
    EXPECT_EQ(client.WriteHistBatch("127.0.0.1", hist.port(), data, 4711, {records[0]}, fault),
              std::vector<THistoryAnswer>{THistoryAnswer::Ok});
    // Seq goes from 1 to 3 because the refused row left nothing behind, and Seq 1 is there once
    // although it was sent twice. The text sent as the single byte FC is stored as the UTF-8 pair
    // C3 BC.
    EXPECT_EQ(histtest::Query(folder.path(),
                              "SELECT run, seq, utc, local_seconds, name, variable, kind, value,"
                              " number, text, source FROM history ORDER BY rowid"),
              "4711;1;1700000000;1700003600;Temp;NULL;T;0;NULL;K\xC3\xBC"
              "che;8;"
              "4711;3;1700000002;1700003602;Temp;NULL;T;0;NULL;zu;8;");
}

TEST(HistoryClientBatch, WhatTheServiceDidToTheEnginesFileComesOnceInWindows1252) {
    EngineTest::TempFolder folder;
    // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
    // of "che" is one. On disk the name is UTF-8, while the client is handed the same folder in
    // Windows-1252 below.
    const fs::path kitchen = folder.path() / "K\xC3\xBC"
                                             "che";
    fs::create_directory(kitchen);
    histtest::HistProcess hist;
    ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "0"})) << hist.output();
    THistoryClient client;
    std::string fault;
    const std::string data = folder.path().string() + "/K\xFC"
                                                      "che/"; // the engine's text
    ASSERT_TRUE(client.OpenDb("127.0.0.1", hist.port(), data, fault)) << fault;
    std::vector<THistoryRecord> records = Records({"a"});
    ASSERT_EQ(client.WriteHistBatch("127.0.0.1", hist.port(), data, 4711, records, fault),
              std::vector<THistoryAnswer>{THistoryAnswer::Ok});
    EXPECT_EQ(client.TakeNews(), "");
    // A reader met damage: the file is set aside, the batch stored in the
    // new one, and the answer says so once.
    EngineTest::WriteFile(kitchen / "history.sqlite.check", "database disk image is malformed\n");
    // Records numbers from 1 again, so "a" has the same run and Seq as the row already stored. It
    // is also the 1 row carried over into the new file, and sending it again must not double it:
    // the query gives "a,b" and not "a,a,b".
    records = Records({"a", "b"});
    ASSERT_EQ(client.WriteHistBatch("127.0.0.1", hist.port(), data, 4711, records, fault),
              (std::vector<THistoryAnswer>{THistoryAnswer::Ok, THistoryAnswer::Ok}));
    const std::string news = client.TakeNews();
    EXPECT_NE(news.find("/K\xFC"
                        "che/history.sqlite is damaged (database disk image is malformed); kept as "),
              std::string::npos)
        << news;
    EXPECT_NE(news.find("a new file is started with the 1 rows that could still be read"), std::string::npos)
        << news;
    // TakeNews hands the text out and clears it, so a second call without a new batch is empty.
    EXPECT_EQ(client.TakeNews(), "");
    EXPECT_EQ(histtest::Query(kitchen, "SELECT group_concat(text) FROM history"), "a,b;");
}

TEST(HistoryClientBatch, AServiceWithoutRowBatchesGetsOneWritehistEach) {
    EngineTest::TempFolder folder;
    RemoteCaller::RecordingPeer peer(folder.path(), "old", "127.0.0.1", {"--unknown", "writehistrows"});
    ASSERT_NE(peer.port(), 0);
    THistoryClient client;
    std::string fault;
    const std::vector<THistoryAnswer> answers =
        client.WriteHistBatch("127.0.0.1", peer.port(), "/data/", 4711, Records({"a", "b"}), fault);
    EXPECT_EQ(answers, (std::vector<THistoryAnswer>{THistoryAnswer::Ok, THistoryAnswer::Ok}));
    const std::string log = peer.log();
    // Both lines are searched as one string, so the two calls must follow each other directly and
    // in the records' order. A plain row carries Time, not Utc, and neither the run nor Seq.
    EXPECT_NE(
        log.find(
            "{\"method\": \"writehist\", \"params\": [[1700003600, \"Temp\", \"T\", \"0\", \"a\", \"8\"]]}\n"
            "{\"method\": \"writehist\", \"params\": [[1700003601, \"Temp\", \"T\", \"0\", \"b\", "
            "\"8\"]]}\n"),
        std::string::npos)
        << log;
}

} // namespace
