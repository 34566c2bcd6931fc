// The engine with "SQLHIST=1" and DravixHist as real processes on loopback:
// the changes land as rows of history.sqlite (read back with Python's sqlite3),
// changes made while the service is stopped arrive once it is back, none
// missing and in their order, and the export prints them.

#include "common/EngineFileBuilder.h"
#include "testsupport/hist/HistProcess.h"
#include "engine/hist/tests/HistoryHomeProject.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using histtest::HistoryHome;
using histtest::kNames;
using XmlRpc::XmlRpcValue;

class HistoryServiceScenario : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder.path() / "hist");
        ASSERT_TRUE(hist.start(folder.path())) << hist.output();
        const fs::path engineFile = folder.path() / "hist.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), HistoryHome(port), {}, &error)) << error;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2501=" + std::to_string(hist.port())};
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        XmlRpcValue params;
        params[0] = 200;
        for (int waited = 0; waited < 10000; waited += 20) {
            const XmlRpcValue answer = engine.call("comdravix", params);
            if (answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                answer.checkedAt(0).type() == XmlRpc::XmlRpcValueType::Int &&
                answer.checkedAt(0).getInt() == 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "execution did not start\n" << engine.output();
    }

    // Sets the next change (object round robin, values counting up per object)
    // and remembers it as "NAME=value".
    void Change() {
        const std::string& name = kNames[expected.size() % kNames.size()];
        const std::string assignment = name + "=" + std::to_string(++counters[name]);
        XmlRpcValue params;
        params[0] = assignment;
        const XmlRpcValue answer = engine.call("setvarbyname", params);
        ASSERT_TRUE(answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                    answer.checkedAt(0).type() == XmlRpc::XmlRpcValueType::Int &&
                    answer.checkedAt(0).getInt() == 1)
            << assignment << " " << answer.writeXml();
        expected.push_back(assignment);
    }

    // The table as Python's sqlite3 reads it: "name=value kind text source" a line.
    std::string PythonRows() {
        const fs::path out = folder.path() / "rows.txt";
        const std::string script =
            "import sqlite3, sys\n"
            "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
            "for r in db.execute('SELECT name, value, kind, text, source, local_seconds "
            "FROM history ORDER BY rowid'):\n"
            "    print('%s=%s %s %s %s %d' % r)\n";
        if (RunProgramToEnd(
                {"/usr/bin/python3", "-c", script, (folder.path() / "hist" / "history.sqlite").string()},
                out.string()) != 0)
            return "python failed: " + EngineTest::ReadFile(out);
        return EngineTest::ReadFile(out);
    }
    std::vector<std::string> Assignments(const std::string& rows) {
        std::vector<std::string> out;
        std::istringstream in(rows);
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(0, line.find(' ')));
        return out;
    }
    std::string FirstDifference(const std::vector<std::string>& got) {
        size_t i = 0;
        while (i < got.size() && i < expected.size() && got[i] == expected[i])
            ++i;
        return std::to_string(got.size()) + " rows for " + std::to_string(expected.size()) +
               " changes, first difference at " + std::to_string(i) + ": " +
               (i < got.size() ? got[i] : "none") + " for " + (i < expected.size() ? expected[i] : "none");
    }
    // Polls until the table holds count rows (the service writes once a second).
    std::string WaitForRows(size_t count) {
        std::string rows;
        for (int waited = 0; waited < 30000; waited += 200) {
            rows = PythonRows();
            if (Assignments(rows).size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return rows;
    }

    EngineTest::TempFolder folder;
    histtest::HistProcess hist;
    int port = EngineTest::FreePort();
    EngineTest::EngineProcess engine;
    std::map<std::string, int> counters;
    std::vector<std::string> expected;
};

TEST_F(HistoryServiceScenario, ChangesBecomeRowsAndNoneIsLostWhileTheServiceIsStopped) {
    for (int i = 0; i < 400; ++i)
        Change();
    std::string rows = WaitForRows(400);
    ASSERT_EQ(Assignments(rows), expected) << rows.substr(0, 2000);
    // Every field as the engine sends it: kind letter, value, text and source.
    const std::string first = rows.substr(0, rows.find('\n'));
    EXPECT_EQ(first.substr(0, first.rfind(' ')), "LAMPE=1 N 1 8") << first; // 8: set by a caller

    // Stopped for 5 s while the changes go on.
    ASSERT_EQ(hist.stop(), 0) << hist.output();
    const auto stoppedAt = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - stoppedAt < std::chrono::seconds(5)) {
        Change();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    ASSERT_GT(expected.size(), 500u);
    ASSERT_TRUE(hist.start(folder.path(), {}, true)) << hist.output();
    while (expected.size() < 1000)
        Change();

    rows = WaitForRows(1000);
    EXPECT_EQ(Assignments(rows), expected)
        << "missing, doubled or out of order: " << FirstDifference(Assignments(rows)) << "\n"
        << engine.output() << hist.output();

    // The export prints the same rows as CSV.
    const fs::path csv = folder.path() / "export.csv";
    ASSERT_EQ(
        RunProgramToEnd({EngineTest::ProgramPath("DravixHist"), "export", (folder.path() / "hist").string()},
                        csv.string()),
        0);
    std::istringstream in(EngineTest::ReadFile(csv));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "local_time,utc_time,name,variable,kind,value,number,text,source");
    std::vector<std::string> exported;
    while (std::getline(in, line)) {
        // local time, UTC time, NAME, variable, N, value, number, text, source
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 9u) << line;
        EXPECT_EQ(fields[0][10], 'T') << line;
        EXPECT_EQ(fields[1].back(), 'Z') << line;
        EXPECT_EQ(fields[6], fields[5]) << line; // a whole number reads as itself
        exported.push_back(fields[2] + "=" + fields[5]);
    }
    EXPECT_EQ(exported, expected);
    EXPECT_FALSE(fs::exists(folder.path() / "hist" / "history.hst"));
}

TEST_F(HistoryServiceScenario, ATextHasNoNumberAndEveryRowTheSecondOfItsChange) {
    // Windows-1252 in the engine, UTF-8 in the table; no number for a text.
    XmlRpcValue params;
    params[0] = histtest::kTextName + "=K\xFC"
                                      "che offen";
    engine.call("setvarbyname", params);
    // Changes just after the turn of a second (as the test's precise clock
    // reads it) carry that second, not the one before.
    std::vector<std::pair<std::int64_t, std::int64_t>> seconds; // before, after
    for (int i = 0; i < 8; ++i) {
        const auto now = std::chrono::system_clock::now();
        std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now));
        const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        Change();
        const auto after = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        seconds.emplace_back(before.time_since_epoch().count(), after.time_since_epoch().count());
    }
    WaitForRows(9);
    EXPECT_EQ(histtest::Query(folder.path() / "hist", "SELECT kind, value, number, text, CAST(strftime('%s',"
                                                      " local_seconds, 'unixepoch', 'utc') AS INTEGER) - utc"
                                                      " FROM history WHERE name = 'NOTIZ'"),
              "T;0;NULL;K\xC3\xBC"
              "che offen;0;");
    const std::string utcs =
        histtest::Query(folder.path() / "hist", "SELECT utc FROM history WHERE name = 'LAMPE' "
                                                "OR name = 'HEIZUNG' OR name = 'FENSTER' OR "
                                                "name = 'ZAEHLER' ORDER BY rowid");
    std::istringstream in(utcs);
    for (const auto& [before, after] : seconds) {
        std::string utc;
        ASSERT_TRUE(std::getline(in, utc, ';')) << utcs;
        EXPECT_GE(std::stoll(utc), before) << utcs;
        EXPECT_LE(std::stoll(utc), after) << utcs;
    }
}

TEST_F(HistoryServiceScenario, AServiceStartedAnewWithoutItsDatabaseGetsOpendbAgain) {
    for (int i = 0; i < 10; ++i)
        Change();
    ASSERT_EQ(Assignments(WaitForRows(10)), expected);
    // Restarted between two changes: the first "writehist" meets a service
    // without an open database and gets a fault; the change is kept and sent
    // after "opendb".
    ASSERT_EQ(hist.stop(), 0);
    ASSERT_TRUE(hist.start(folder.path(), {}, true)) << hist.output();
    for (int i = 0; i < 10; ++i)
        Change();
    const std::string rows = WaitForRows(20);
    EXPECT_EQ(Assignments(rows), expected) << FirstDifference(Assignments(rows));
}

} // namespace
