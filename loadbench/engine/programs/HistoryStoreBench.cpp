// The history service's cost, measured side by side in one run:
//  1. rows per second into DravixHist in batches as the engine sends them
//     (one "writehistrows" call of N row structs, over a kept-alive
//     connection, each answered after its commit), next to the
//     floor: a plain sqlite3 loop inserting the same rows into the same
//     table with the same settings, one transaction per batch;
//  2. the engine's CPU at a steady rate of sets (default 500 a second) with
//     the history off and with SQLHIST=1 and the service running, in points
//     of one core;
//  3. with --big-rows N: a file of N rows (the service's table, made with
//     sqlite3 directly) and how long "opendb" on it takes, and the first
//     batch after it.
//
// usage: HistoryStoreBench [--rows N] [--batch N] [--runs N] [--rate N] [--seconds N] [--big-rows N]
#include "common/CommandLine.h"
#include "common/EngineFileBuilder.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "engine/hist/HistMethods.h"
#include "engine/hist/HistRequest.h"
#include "engine/hist/HistSchema.h"
#include "testsupport/hist/HistProcess.h"
#include "loadbench/engine/LoadProject.h"
#include "loadbench/engine/LoadRun.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace loadrun;
using XmlRpc::XmlRpcValue;
namespace fs = std::filesystem;

// seconds may be 0, which leaves out the CPU measurement; bigRows at 0 leaves out the big file.
// bigRows is wider than the other counts because such a file may hold more rows than an int can
// count.
struct Options {
    int rows = 200000;
    int batch = 256;
    int rate = 500;
    int seconds = 20;
    long long bigRows = 0;
    int runs = 1;
};

// One history row in the form both sides start from: BatchParams turns it into request fields,
// FloorRate binds it to the statement.
struct Row {
    std::int64_t time;
    std::string name, value, text;
};

// The row depends on n alone, so the service and the plain loop store the same data. n = 1234
// gives time 1700000123, name Objekt34, value "234.5" and a text starting "234,5". The degree sign
// is written in UTF-8 here, and the literal is split so that "C" is not read as a hex digit of the
// escape.
Row RowAt(int n) {
    return {1700000000 + n / 10, "Objekt" + std::to_string(n % 50), std::to_string(n % 1000) + ".5",
            std::to_string(n % 1000) + ",5 \xC2\xB0"
                                       "C"};
}

// The parameters of one "writehistrows" of count rows from the first, as
// the engine sends them.
XmlRpcValue BatchParams(const std::string& folder, int first, int count) {
    XmlRpcValue rows;
    // The array gets its full size first, so it need not grow while the loop fills it.
    rows.ensureArraySize(count);
    for (int i = 0; i < count; ++i) {
        const Row row = RowAt(first + i);
        XmlRpcValue& fields = rows[i];
        // Numbers start at 1 and run on across batches: the second batch of 256 begins with "257".
        // FloorRate binds done + 1 for the same row, and its run 4242 is the one sent below.
        fields["seq"] = std::to_string(first + i + 1);
        fields["time"] = static_cast<int>(row.time);
        // UTC lies one hour behind the local time, in the plain loop as well.
        fields["utc"] = static_cast<int>(row.time - 3600);
        fields["name"] = row.name;
        fields["kind"] = "N";
        fields["value"] = row.value;
        fields["numeric"] = true;
        fields["text"] = row.text;
        fields["source"] = "1";
    }
    XmlRpcValue params;
    params[0] = folder;
    params[1] = "4242";
    params[2] = std::move(rows);
    return params;
}

// Rows per second through the service.
double ServiceRate(const Options& options) {
    ScratchFolder folder;
    histtest::HistProcess service;
    if (!service.start(folder.path(), {"--keep-days", "0"})) return -1;
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(service.port()) + "/RPC2");
    client.setReplyTimeout(60000);
    // The clock starts once the service is up. Building the parameters falls inside the measured
    // time; RequestShares shows how much of it that takes.
    const Clock::time_point started = Clock::now();
    for (int sent = 0; sent < options.rows;) {
        const int count = std::min(options.batch, options.rows - sent);
        XmlRpcValue result;
        // The next batch waits for this answer, so one batch is under way at a time. A failed call
        // or a fault gives up the measurement with -1.
        if (!client.execute("writehistrows", BatchParams(folder.path().string(), sent, count), result) ||
            client.faultReceived())
            return -1;
        sent += count;
    }
    return options.rows / std::chrono::duration<double>(Clock::now() - started).count();
}

// Where a batch's time goes, in microseconds per batch: the caller building
// and writing its request, the service reading it (ReadHistRequest and the
// rows taken from it as it does, in this process), and in the plain loop the inserts
// and the commit (its fsync).
struct Shares {
    // Two functions fill this: RequestShares sets build and read, FloorRate sets insert and commit
    // through its pointer and leaves the other two as they are.
    double build = 0, read = 0, insert = 0, commit = 0;
};

Shares RequestShares(const Options& options) {
    Shares shares;
    // Between 1 and 200 batches are averaged. 200000 rows in batches of 256 would be 781, so 200
    // are taken; 100 rows would be 0, so one is. These batches are full ones even when fewer rows
    // were asked for.
    const int batches = std::max(1, std::min(200, options.rows / options.batch));
    for (int b = 0; b < batches; ++b) {
        const Clock::time_point start = Clock::now();
        const XmlRpcValue params = BatchParams("/tmp/bench", b * options.batch, options.batch);
        // The request text is put together by hand around writeXml, so that the time up to built
        // covers both filling the values and writing them as XML.
        std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>writehistrows</methodName>\r\n"
                           "<params>";
        for (int i = 0; i < params.size(); ++i) {
            body += "<param>";
            params.checkedAt(i).writeXml(body);
            body += "</param>";
        }
        body += "</params></methodCall>\r\n";
        const Clock::time_point built = Clock::now();
        THistRowsCall call;
        // A refused body is reported but not fatal. The read time printed later is then not the
        // time of a full read.
        if (!ReadHistRowsCall(body, XmlRpc::XmlRpcCharset::Utf8, call))
            std::printf("the request is not read straight into rows\n");
        const Clock::time_point done = Clock::now();
        shares.build += std::chrono::duration<double, std::micro>(built - start).count();
        shares.read += std::chrono::duration<double, std::micro>(done - built).count();
    }
    shares.build /= batches;
    shares.read /= batches;
    return shares;
}

sqlite3* OpenLikeTheService(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        !EnsureHistSchema(db, error)) {
        // The message is read before the close, since it belongs to the connection.
        std::printf("sqlite3: %s %s\n", sqlite3_errmsg(db), error.c_str());
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Rows per second of a plain sqlite3 loop into the same table, batch by batch;
// rowsPerTransaction over batch only when a big file is made.
double FloorRate(const fs::path& file, long long rows, int batch, bool synchronous = true,
                 Shares* shares = nullptr) {
    sqlite3* db = OpenLikeTheService(file);
    if (!db) return -1;
    // This must follow the opening, which sets FULL. With OFF SQLite does not wait for the disk,
    // which suits a file that is merely being prepared.
    if (!synchronous) sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Prepared once and reused for every row, so parsing the SQL does not count per insert. OR
    // IGNORE passes over a row that breaks a uniqueness rule instead of failing; the rising seq
    // keeps the rows distinct.
    sqlite3_prepare_v2(
        db,
        "INSERT OR IGNORE INTO history(local_seconds, utc, name, variable, kind, value, number, text,"
        " source, run, seq) VALUES (?, ?, ?, NULL, 'N', ?, ?, ?, '1', 4242, ?)",
        -1, &insert, nullptr);
    // Opening the file, the schema and the prepare lie before the clock, so the rate covers the
    // transactions alone.
    const Clock::time_point started = Clock::now();
    Clock::duration inserting{}, committing{};
    long long batches = 0;
    // done advances in the inner loop and batches per transaction. 1000 rows in batches of 256
    // make four transactions, the last with 232 rows.
    for (long long done = 0; done < rows; ++batches) {
        const Clock::time_point begun = Clock::now();
        // The explicit transaction keeps the inserts from being committed one by one. IMMEDIATE
        // takes the write lock here and not at the first insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < batch && done < rows; ++i, ++done) {
            // The remainder keeps the number within an int for very large files and the time below
            // 1900000000. seq uses done itself and so does not repeat.
            const Row row = RowAt(static_cast<int>(done % 2000000000));
            sqlite3_bind_int64(insert, 1, row.time);
            sqlite3_bind_int64(insert, 2, row.time - 3600);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on row,
            // which ends with this pass of the loop.
            sqlite3_bind_text(insert, 3, row.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, row.value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, std::atof(row.value.c_str()));
            sqlite3_bind_text(insert, 6, row.text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 7, done + 1);
            sqlite3_step(insert);
            // A statement must be reset before it can be bound and stepped again.
            sqlite3_reset(insert);
        }
        const Clock::time_point inserted = Clock::now();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The insert share includes BEGIN and the making of the rows, the commit share just the
        // COMMIT.
        inserting += inserted - begun;
        committing += Clock::now() - inserted;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (shares && batches > 0) {
        shares->insert = std::chrono::duration<double, std::micro>(inserting).count() / batches;
        shares->commit = std::chrono::duration<double, std::micro>(committing).count() / batches;
    }
    // sqlite3_close refuses to close a connection with a statement still open, so the finalize
    // goes first. Both come after the time was taken, which keeps the checkpoint at closing out of
    // the rate.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return rows / seconds;
}

// The engine's CPU in points of one core while it takes rate sets a second
// (over 8 objects) for the given seconds; -1 when it did not run.
double EngineCpu(const Options& options, bool history, long long* rows = nullptr) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / "hist");
    const int port = EngineTest::FreePort();
    histtest::HistProcess service;
    if (history && !service.start(folder.path(), {"--keep-days", "0"})) return -1;
    // With the history off no service was started, and a free port stands in for its port.
    const int histPort = service.port() != 0 ? service.port() : EngineTest::FreePort();
    const fs::path engineFile = folder.path() / "bench.QVP";
    if (!enginefile::saveEngineFile(engineFile.string(), loadrun::HistoryProject(8, port, history), {}))
        return -1;
    LoadEngine engine;
    engine.noHardware = true;
    engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2501=" + std::to_string(histPort)};
    if (!engine.start(folder.path(), engineFile, port) || !engine.waitExecuting()) return -1;
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
    XmlRpcValue params, result;
    // Read after the engine is executing, so its start does not count as load.
    const double cpuBefore = CpuSeconds(engine.pid());
    const Clock::time_point started = Clock::now();
    // Widened before the multiplication, which could overflow an int.
    const long long total = static_cast<long long>(options.rate) * options.seconds;
    for (long long i = 0; i < total; ++i) {
        // Due times are counted from the start, not from the previous call, so delays do not add
        // up. At 500 a second set 3 is due after 6000 microseconds; when a call runs late, the
        // next ones go out at once until the schedule is met again.
        std::this_thread::sleep_until(started + std::chrono::microseconds(i * 1000000 / options.rate));
        // The 8 matches the number of objects in the project above. An object gets a new value at
        // every set, 8 higher than its last.
        params[0] = "N" + std::to_string(i % 8) + "=" + std::to_string(i);
        if (!client.execute("setvarbyname", params, result) || client.faultReceived()) return -1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = CpuSeconds(engine.pid()) - cpuBefore;
    if (rows) {
        // Gives rows still on their way two seconds to be stored. The CPU time and the duration
        // are already taken, so the wait does not change the result.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        sqlite3* db = nullptr;
        *rows = -1;
        // A read-only connection can count beside the service, as WAL lets readers work during
        // writes. *rows stays -1 if the open or the query fails.
        if (sqlite3_open_v2((folder.path() / "hist" / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* count = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM history", -1, &count, nullptr) == SQLITE_OK &&
                sqlite3_step(count) == SQLITE_ROW)
                *rows = sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
        }
        // The handle is closed after a failed open as well, since SQLite usually returns one even
        // then.
        sqlite3_close(db);
    }
    engine.stop();
    // 1.5 CPU seconds over 20 seconds give 7.5 points. An engine busy on several cores can exceed
    // 100.
    return 100.0 * cpu / seconds;
}

// A file of rows rows, then "opendb" on it and a first batch: seconds each.
void BigFile(long long rows) {
    ScratchFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    const Clock::time_point made = Clock::now();
    // Large transactions without syncing keep the preparation short. FloorRate has closed the file
    // when it returns, so the service started below finds it free.
    if (FloorRate(file, rows, 100000, false) < 0) return;
    struct stat st {};
    stat(file.c_str(), &st);
    std::printf("A file of %lld rows: %.1f GB, made in %.0f s\n", rows, st.st_size / 1e9,
                std::chrono::duration<double>(Clock::now() - made).count());
    histtest::HistProcess service;
    if (!service.start(folder.path(), {"--keep-days", "0"})) return;
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(service.port()) + "/RPC2");
    // Ten times the limit used in ServiceRate, because opening a big file may take long.
    client.setReplyTimeout(600000);
    XmlRpcValue params, result;
    params[0] = folder.path().string();
    Clock::time_point started = Clock::now();
    const bool opened = client.execute("opendb", params, result) && !client.faultReceived();
    const double openSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    XmlRpcValue fields, write;
    // writehist takes its fields by position, unlike the named fields of writehistrows. The name
    // does not occur among RowAt's rows, and the time is later than theirs up to a billion rows.
    fields[0] = 1800000000;
    fields[1] = "Neu";
    fields[2] = "N";
    fields[3] = "1";
    fields[4] = "";
    fields[5] = "1";
    write[0] = fields;
    // The clock is restarted after the fields are filled, so the second figure is the call alone.
    started = Clock::now();
    const bool written = client.execute("writehist", write, result) && !client.faultReceived();
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("opendb on it: %.3f s%s; the first writehist after it: %.3f s%s\n", openSeconds,
                opened ? "" : " (FAILED)", writeSeconds, written ? "" : " (FAILED)");
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line(
        "HistoryStoreBench", "[OPTION]...",
        "DravixHist beside a plain sqlite3 loop, the engine's CPU with the history, and a big file.",
        {{"rows", "N", "rows written into the service and the plain loop", TCommandOption::WholeNumber},
         {"batch", "N", "rows per batch", TCommandOption::WholeNumber},
         {"rate", "N", "sets a second while the engine's CPU is measured", TCommandOption::WholeNumber},
         {"seconds", "N", "seconds of each CPU measurement (0: none)", TCommandOption::WholeNumber},
         {"runs", "N", "runs of the service beside the plain loop", TCommandOption::WholeNumber},
         {"big-rows", "N", "also make a file of N rows and time opening it", TCommandOption::WholeNumber}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    if (!line.Words().empty()) return line.UsageFault();
    Options options;
    options.rows = static_cast<int>(line.Number("rows", options.rows));
    options.batch = static_cast<int>(line.Number("batch", options.batch));
    options.rate = static_cast<int>(line.Number("rate", options.rate));
    options.seconds = static_cast<int>(line.Number("seconds", options.seconds));
    options.bigRows = line.Number("big-rows", options.bigRows);
    options.runs = static_cast<int>(line.Number("runs", options.runs));
    // rate is a divisor, and a batch of 0 would keep FloorRate from advancing. seconds may be 0.
    if (options.rows < 1 || options.batch < 1 || options.rate < 1 || options.seconds < 0 || options.runs < 1)
        return 2;
    // Declared outside the loop because the exit status uses the rates of the last run.
    double service = 0, floor = 0;
    int within = 0;
    for (int run = 1; run <= options.runs; ++run) {
        service = ServiceRate(options);
        Shares shares = RequestShares(options);
        {
            // A new folder per run gives the plain loop an empty table each time.
            ScratchFolder folder;
            floor = FloorRate(folder.path() / "history.sqlite", options.rows, options.batch, true, &shares);
        }
        // The ratio tells how many times faster the plain loop is: 150000 against 100000 rows/s is
        // 1.5 and still counts as within. A failed side makes it negative, which keeps the run out
        // of the count.
        const double ratio = service > 0 ? floor / service : -1;
        within += ratio > 0 && ratio <= 1.5;
        std::printf(
            "Run %d: rows/s in batches of %d, committed (WAL, synchronous=FULL): DravixHist %.0f | plain "
            "sqlite3 loop %.0f | ratio %.2f\n",
            run, options.batch, service, floor, ratio);
        std::printf("       per batch: the caller builds its request %.0f us, the service reads it %.0f us; "
                    "the plain loop inserts %.0f us, commits %.0f us\n",
                    shares.build, shares.read, shares.insert, shares.commit);
    }
    std::printf("Within 1.5 times the plain loop in %d of %d runs\n", within, options.runs);
    // With seconds at 0 the program ends here, on the rates of the last run.
    if (options.seconds == 0) return service > 0 && floor > 0 ? 0 : 1;
    const double off = EngineCpu(options, false);
    long long rows = 0;
    const double on = EngineCpu(options, true, &rows);
    std::printf("Engine CPU at %d sets/s for %d s (points of one core): history off %.1f | SQLHIST=1 %.1f | "
                "difference %.1f; rows stored %lld of %lld\n",
                options.rate, options.seconds, off, on, on - off, rows,
                static_cast<long long>(options.rate) * options.seconds);
    if (options.bigRows > 0) BigFile(options.bigRows);
    // A CPU figure of 0 is a valid result, -1 is not, hence >= for these two.
    return service > 0 && floor > 0 && off >= 0 && on >= 0 ? 0 : 1;
}
