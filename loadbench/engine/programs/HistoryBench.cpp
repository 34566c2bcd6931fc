// The history service under load:
//  1. rows per second into DravixHist, sent in system.multicall batches over
//     one connection, until the last row is written (SIGTERM writes what
//     waits), and the size of history.sqlite per million rows;
//  2. the engine's set rate ("setvarbyname" from several callers, each over
//     a kept-alive connection) with the history off, with SQLHIST=1 and the
//     service running, and with SQLHIST=1 and the service stopped.
//
// usage: HistoryBench [--rows N] [--batch N] [--sets N] [--callers N]
#include "common/CommandLine.h"
#include "common/EngineFileBuilder.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "testsupport/hist/HistProcess.h"
#include "loadbench/engine/LoadProject.h"
#include "loadbench/engine/LoadRun.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace loadrun;
using XmlRpc::XmlRpcValue;
namespace fs = std::filesystem;

// Defaults apply when a switch is missing. main refuses values below 1 before they reach the
// divisions and loops below.
struct Options {
    int rows = 200000;
    int batch = 1000;
    int sets = 20000;
    int callers = 4;
};

void IntoService(const Options& options) {
    // The folder is declared before the process, so it is destroyed after it, on the early returns
    // too.
    ScratchFolder folder;
    histtest::HistProcess hist;
    if (!hist.start(folder.path())) {
        std::printf("DravixHist did not start\n");
        return;
    }
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(hist.port()) + "/RPC2");
    client.setReplyTimeout(60000);
    XmlRpcValue params, result;
    params[0] = folder.path().string();
    if (!client.execute("opendb", params, result) || client.faultReceived()) {
        std::printf("opendb failed\n");
        return;
    }
    const Clock::time_point started = Clock::now();
    int sent = 0;
    bool ok = true;
    const int names = 50;
    while (sent < options.rows && ok) {
        XmlRpcValue calls;
        // The last batch carries the remainder: 2500 rows in batches of 1000 go out as 1000, 1000
        // and 500.
        const int count = std::min(options.batch, options.rows - sent);
        for (int i = 0; i < count; ++i) {
            const int n = sent + i;
            // The row follows from n alone. n = 123 gives time 1700000012, name Objekt23, value
            // "123.5" and a text starting "123,5"; ten rows in a row share a second. The text
            // literal is split before "C" because C is a hex digit and would otherwise be read as
            // part of the \xB0 escape.
            calls[i] = histtest::HistProcess::WriteCall({1700000000 + n / 10, "Objekt" + std::to_string(n % names),
                                                         "N", std::to_string(n % 1000) + ".5",
                                                         std::to_string(n % 1000) + ",5 \xB0" "C", "1"});
        }
        XmlRpcValue multi;
        // The whole array of calls is one parameter of system.multicall, hence the extra level.
        // The reply holds one entry per call, so a size other than count ends the loop as a
        // failure.
        multi[0] = calls;
        ok = client.execute("system.multicall", multi, result) && !client.faultReceived() && result.size() == count;
        sent += count;
    }
    // The stop comes before the clock is read, so that rows still waiting in the service are
    // written within the measured time. A stop that yields no status becomes -1 and is reported as
    // FAILED.
    const int status = hist.stop(std::chrono::seconds(60)).value_or(-1);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    struct stat st{};
    long long bytes = 0;
    // Rows may still sit in the write-ahead log, so its size counts too. A file that does not
    // exist adds nothing.
    for (const char* name : {"history.sqlite", "history.sqlite-wal"})
        if (stat((folder.path() / name).c_str(), &st) == 0) bytes += st.st_size;
    std::printf("Rows into DravixHist (batches of %d, until written): %d rows in %.2f s = %.0f rows/s%s\n",
                options.batch, sent, seconds, sent / seconds, ok && status == 0 ? "" : " (FAILED)");
    // 20,000,000 bytes for 200000 rows print as 20.0 MB and 100.0 MB per million rows.
    std::printf("history.sqlite: %.1f MB for %d rows = %.1f MB per million rows (names \"ObjektNN\", values "
                "\"NNN.5\", texts \"NNN,5 degC\")\n",
                bytes / 1e6, sent, bytes / 1e6 * 1e6 / sent);
}

// Sets per second from the callers; -1 when the engine did not run.
double SetRate(const Options& options, bool history, bool serviceUp) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / "hist");
    const int port = EngineTest::FreePort();
    histtest::HistProcess hist;
    if (history && serviceUp && !hist.start(folder.path())) return -1;
    // Without a started service the engine is pointed at a free port, so its history calls meet no
    // listener. That is the "service stopped" case.
    const int histPort = hist.port() != 0 ? hist.port() : EngineTest::FreePort();
    const fs::path engineFile = folder.path() / "bench.QVP";
    // The 64 objects match the "% 64" in the callers' names; change both together.
    if (!enginefile::saveEngineFile(engineFile.string(), loadrun::HistoryProject(64, port, history), {})) return -1;
    LoadEngine engine;
    engine.noHardware = true;
    engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2501=" + std::to_string(histPort)};
    if (!engine.start(folder.path(), engineFile, port) || !engine.waitExecuting()) return -1;
    std::atomic<int> refused{0};
    const Clock::time_point started = Clock::now();
    std::vector<std::thread> callers;
    for (int c = 0; c < options.callers; ++c) {
        // c is copied because the loop changes it while the threads run. The rest is taken by
        // reference and outlives the threads, which are joined below. A client per thread gives
        // every caller its own connection.
        callers.emplace_back([&, c] {
            XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
            XmlRpcValue params, result;
            for (int i = 0; i < options.sets / options.callers; ++i) {
                // Callers start 16 names apart: with four they begin at N0, N16, N32 and N48.
                // Caller 1 at i = 50 sets (16 + 50) % 64, so "N2=150".
                params[0] = "N" + std::to_string((c * 16 + i) % 64) + "=" + std::to_string(i * 3);
                if (!client.execute("setvarbyname", params, result) || client.faultReceived()) ++refused;
            }
        });
    }
    // The joins come before the clock is read, so the time runs until the slowest caller is done.
    for (auto& caller : callers)
        caller.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    engine.stop();
    hist.stop();
    // A single refused set voids the whole measurement, as a rate with failures in it would not
    // compare with the others.
    return refused.load() ? -1 : options.sets / seconds;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line("HistoryBench", "[OPTION]...",
                      "The history service's rows per second and the engine's sets per second with it.",
                      {{"rows", "N", "rows written into the service", TCommandOption::WholeNumber},
                       {"batch", "N", "rows per call", TCommandOption::WholeNumber},
                       {"sets", "N", "sets of the engine per measurement", TCommandOption::WholeNumber},
                       {"callers", "N", "threads that set", TCommandOption::WholeNumber}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    if (!line.Words().empty()) return line.UsageFault();
    Options options;
    options.rows = static_cast<int>(line.Number("rows", options.rows));
    options.batch = static_cast<int>(line.Number("batch", options.batch));
    options.sets = static_cast<int>(line.Number("sets", options.sets));
    options.callers = static_cast<int>(line.Number("callers", options.callers));
    // A batch of 0 would leave sent where it is, and 0 callers would divide by zero in SetRate.
    if (options.rows < 1 || options.batch < 1 || options.sets < 1 || options.callers < 1) return 2;
    IntoService(options);
    const double off = SetRate(options, false, false);
    const double on = SetRate(options, true, true);
    const double away = SetRate(options, true, false);
    std::printf("Engine sets/s (%d sets from %d callers): history off %.0f | SQLHIST=1, service up %.0f | "
                "SQLHIST=1, service stopped %.0f\n",
                options.sets, options.callers, off, on, away);
    // A rate of -1 from any of the three engine measurements turns the exit status to 1.
    return off > 0 && on > 0 && away > 0 ? 0 : 1;
}
