// One load generator against several XML-RPC servers, each in a process of its own
// on a free loopback port, all serving the same trivial method "ping" (an int back):
// this library's server (XML and Bin, on the server thread and on I/O threads), the
// xmlrpc-c C library's Abyss server and Python's xmlrpc.server; beside them the real
// engine (Dravix from this program's folder, on a home of 100 objects) with
// "getvarvali" and "setvarbyidx". Keep-alive connections in a closed loop (each sends
// its next call when the answer has arrived): first driven by one thread with poll,
// then with one thread per connection, as separate clients are. Prints calls per
// second, median and 99th percentile latency per server and connection count, and the
// engine's ratios to the Abyss server measured in the same run, for either client.
// With several rounds every round measures each server in turn again, and the ratios
// are the medians of the rounds' ratios.
//
//   xmlrpc_loadbench [--connections 1,16,64] [--servers TEXT]... [--mode poll|threads|both]
//                    [--rounds N] [SECONDS]

#include "common/CommandLine.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"
#include "loadbench/xmlrpc/LoadBenchPeers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace loadbench;
using Clock = std::chrono::steady_clock;

// --- the servers -------------------------------------------------------------

class Ping : public XmlRpc::XmlRpcServerMethod {
public:
    explicit Ping(XmlRpc::XmlRpcServer* server) : XmlRpcServerMethod("ping", server) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override {
        // Echoes the first parameter whatever its type, where abyssPing insists on an int.
        result = parameters[0];
    }
};

// Runs in a forked child until the SIGTERM at the end of main. Server and method live on this
// stack frame, and the endless loop keeps them alive.
[[noreturn]] void runOwnServer(int port, int ioThreads) {
    XmlRpc::XmlRpcServer server;
    Ping ping(&server);
    server.setIoThreads(ioThreads);
    server.setListenAddress("127.0.0.1");
    server.setMaxConnectionsPerPeer(64);
    // _Exit, because the exit handlers belong to the parent this process was forked from.
    if (!server.bindAndListen(port, 100)) std::_Exit(3);
    for (;;)
        server.serverWork(1000);
}

// Python's threaded xmlrpc.server on port, output discarded.
std::unique_ptr<ChildProcess> startPythonServer(int port) {
    // HTTP/1.1 is set because the handler's default, 1.0, closes the connection after each answer,
    // which the clients would count as an error. Threads are daemons, so open connections do not
    // hold up the exit. With -c, the first argument after the script is sys.argv[1], the port.
    const std::string script =
        "import sys, socketserver\n"
        "from xmlrpc.server import SimpleXMLRPCServer, SimpleXMLRPCRequestHandler\n"
        "class Handler(SimpleXMLRPCRequestHandler):\n"
        "    protocol_version = 'HTTP/1.1'\n"
        "    def log_message(self, *a): pass\n"
        "class Server(socketserver.ThreadingMixIn, SimpleXMLRPCServer):\n"
        "    daemon_threads = True\n"
        "    request_queue_size = 100\n"
        "s = Server(('127.0.0.1', int(sys.argv[1])), requestHandler=Handler, logRequests=False)\n"
        "s.register_function(lambda n: n, 'ping')\n"
        "s.serve_forever()\n";
    return std::make_unique<ChildProcess>(std::vector<std::string>{"python3", "-c", script, std::to_string(port)},
                                          "/dev/null");
}

// --- the load generator ------------------------------------------------------

std::string be32(std::uint32_t v) {
    // Highest byte first, the order in which answerLength reads a length: 260 becomes 00 00 01 04.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}

std::string binRequest() {
    const std::string body = be32(4) + "ping" + be32(1) + be32(1) + be32(1);
    // The explicit length 4 keeps the zero byte, at which a plain C string would end. The body has
    // 20 bytes, so the whole request has 28.
    return std::string("Bin\0", 4) + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// The single-threaded counterpart of driveThreads: every connection has one call under way, and
// its complete answer triggers the next. A given request wins; otherwise bin decides which "ping"
// is sent.
Result drive(int port, bool bin, int connections, double seconds, const std::string& given = {}) {
    const std::string request = !given.empty() ? given : bin ? binRequest() : xmlRequest();
    // `in` collects an answer that arrives in pieces, and `sent` is the start of the call now
    // under way.
    struct Connection {
        int fd;
        std::string in;
        Clock::time_point sent;
    };
    std::vector<Connection> conns;
    for (int i = 0; i < connections; ++i) {
        const int fd = connectTo(port);
        if (fd < 0) return Result{0, 0, 0, 1};
        conns.push_back({fd, {}, {}});
    }
    std::vector<pollfd> fds(conns.size());
    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    Result result;
    auto send = [&](Connection& c) {
        // Stamped before sending, so the latency includes the send itself.
        c.sent = Clock::now();
        if (::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()))
            ++result.errors;
    };
    const Clock::time_point warmEnd = Clock::now() + std::chrono::milliseconds(300);
    const Clock::time_point end =
        warmEnd + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long counted = 0;
    // Gives each connection its first call; after this, only an answer or a reconnect leads to
    // another send.
    for (auto& c : conns)
        send(c);
    char buffer[65536];
    // The error limit ends a run early against a server that keeps failing, instead of hammering
    // it for the full time.
    while (Clock::now() < end && result.errors < 100) {
        // Rebuilt on each pass, because a reconnect may have changed a descriptor.
        for (std::size_t i = 0; i < conns.size(); ++i)
            fds[i] = {conns[i].fd, POLLIN, 0};
        // A whole second without any event counts as one error.
        if (::poll(fds.data(), fds.size(), 1000) <= 0) {
            ++result.errors;
            continue;
        }
        for (std::size_t i = 0; i < conns.size(); ++i) {
            // Hangups and errors set revents too; the receive then returns 0 or less and leads to
            // the reconnect.
            if (!fds[i].revents) continue;
            Connection& c = conns[i];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ++result.errors;
                ::close(c.fd);
                c.fd = connectTo(port);
                // The partial answer belongs to the closed connection and would spoil the framing
                // of the new one.
                c.in.clear();
                send(c);
                continue;
            }
            c.in.append(buffer, static_cast<std::size_t>(n));
            // An `if` is enough: with one call under way per connection, at most one answer can be
            // waiting. An incomplete one stays in `in` until the next poll.
            if (const std::size_t length = answerLength(c.in, bin)) {
                // Taken before the search and the erase, so that the client's own work does not
                // lengthen the latency.
                const Clock::time_point now = Clock::now();
                if (c.in.find("fault", 0) != std::string::npos && !bin) ++result.errors;
                c.in.erase(0, length);
                // Calls answered during the first 0.3 s keep the loop going but are not recorded.
                if (now >= warmEnd) {
                    latencies.push_back(std::chrono::duration<double, std::micro>(now - c.sent).count());
                    ++counted;
                }
                send(c);
            }
        }
    }
    for (auto& c : conns)
        ::close(c.fd);
    // Without a recorded call the rates stay 0 and only the errors are reported; the ratios in
    // main skip a round in which that happens to Abyss.
    if (latencies.empty()) return result;
    std::sort(latencies.begin(), latencies.end());
    // 20000 calls recorded in 2 seconds give 10000 per second.
    result.callsPerSecond = static_cast<double>(counted) / seconds;
    result.medianUs = latencies[latencies.size() / 2];
    result.p99Us = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return result;
}

struct Server {
    // Also the key in the results and the text --servers searches. The ratio table looks rows up
    // by the same strings, so a renamed row must be renamed there too.
    const char* name;
    // False leaves the row out of the warm-up and of every round.
    bool running;
    int port;
    bool bin;
    std::string request; // empty: "ping"
};

} // namespace

// Starts all servers, warms them up, measures round by round, prints the ratios and stops the
// servers. The forks come before driveThreads creates any thread, since a forked child keeps only
// the calling thread.
int main(int argc, char** argv) {
    TCommandLine line("xmlrpc_loadbench", "[OPTION]... [SECONDS]",
                      "Requests per second of the XML-RPC servers, each measured for SECONDS (2).",
                      {{"connections", "LIST", "connection counts, ','-separated (1,16,64)"},
                       {"servers", "TEXT", "only the servers whose name holds TEXT (repeatable; the ratios need \"Abyss\")"},
                       {"mode", "MODE", "poll (one poll-driven thread), threads (one thread per connection) or both"},
                       {"rounds", "N", "rounds, each measuring every server in turn (1)", TCommandOption::WholeNumber}});
    if (const auto parse = line.Parse(argc, argv); parse != TCommandLine::TParse::Run)
        return TCommandLine::ExitStatus(parse);
    // atof gives 0 for text that is no number, which the check below turns into a usage error.
    const double seconds = line.Words().empty() ? 2.0 : std::atof(line.Words()[0].c_str());
    const std::vector<int> counts = numbersOf(line.Value("connections", "1,16,64"));
    const std::vector<std::string> only = line.All("servers");
    const std::string mode = line.Value("mode", "both");
    // Limited to 1 to 100: 0 becomes 1, and 500 becomes 100.
    const int rounds = static_cast<int>(std::clamp(line.Number("rounds", 1), 1LL, 100LL));
    if (counts.empty() || seconds <= 0 || (mode != "poll" && mode != "threads" && mode != "both"))
        return line.UsageFault();
    // A case-sensitive substring test, where one matching text is enough and no text chooses
    // everything. "library" picks three rows.
    const auto chosen = [&only](const char* name) {
        return only.empty() || std::any_of(only.begin(), only.end(), [name](const std::string& text) {
                   return std::string_view(name).find(text) != std::string_view::npos;
               });
    };
    // Set before the forks so that the children inherit it: a write to a closed connection then
    // fails with an error instead of ending the server.
    std::signal(SIGPIPE, SIG_IGN);

    const int ownPort = FreeLoopbackPort();
    const pid_t own = ::fork();
    if (own == 0) runOwnServer(ownPort, 0);
    const int ownIoPort = FreeLoopbackPort();
    const pid_t ownIo = ::fork();
    if (ownIo == 0) runOwnServer(ownIoPort, 4);
    int abyssPort = 0;
    // Bound before the fork, so the parent knows the port and the child inherits the open socket.
    // The parent then closes its copy, which would otherwise keep the port taken after the child's
    // end.
    const int abyssFd = listenOnFreePort(abyssPort);
    const pid_t abyss = ::fork();
    if (abyss == 0) runAbyssServer(abyssFd);
    ::close(abyssFd);
    // The servers that do no work, one per shape.
    struct Canned {
        const char* name;
        CannedShape shape;
        int port = 0;
        // Stays -1 when the canned servers are not chosen, which marks the row as not running and
        // is skipped at the end.
        pid_t pid = -1;
    };
    Canned canneds[] = {{"canned, 1 thread", CannedShape::OneThread},
                        {"canned, thread per conn", CannedShape::ThreadPerConnection},
                        {"canned, by peer core", CannedShape::ByPeerCore}};
    for (Canned& canned : canneds) {
        const int fd = listenOnFreePort(canned.port);
        // One decision for all three shapes: they are started together or not at all.
        canned.pid = chosen("canned") ? ::fork() : -1;
        if (canned.pid == 0) runCannedServer(fd, canned.shape);
        ::close(fd);
    }
    const int pythonPort = FreeLoopbackPort();
    const std::unique_ptr<ChildProcess> pythonServer = startPythonServer(pythonPort);
    const int enginePort = FreeLoopbackPort();
    // Declared before engineProcess, so it is destroyed after it and the folder outlasts the
    // process object.
    const EngineTest::TempFolder engineFolder;
    EngineTest::EngineProcess engineProcess;
    const bool engine = startEngine(engineProcess, programFolder() + "/Dravix", enginePort, engineFolder.path());

    // 42 lies within the 100 objects that startEngine creates.
    const std::string getRequest = xmlRequest("getvarvali", "<value><i4>42</i4></value>");
    // In XML-RPC a value without a type element is a string, so "42=7" travels as one.
    const std::string setRequest = xmlRequest("setvarbyidx", "<value>42=7</value>");
    // The first two rows address the same process and port and differ only in framing. For forked
    // servers, "running" says only that the fork succeeded; one that failed afterwards shows up as
    // errors.
    const Server servers[] = {
        {"library, XML", own > 0, ownPort, false, {}},
        {"library, Bin", own > 0, ownPort, true, {}},
        {"library 4 I/O thr, XML", ownIo > 0, ownIoPort, false, {}},
        {"xmlrpc-c Abyss", abyss > 0, abyssPort, false, {}},
        {"Python xmlrpc.server", pythonServer->Spawned(), pythonPort, false, {}},
        {"Dravix getvarvali", engine, enginePort, false, getRequest},
        {"Dravix setvarbyidx", engine, enginePort, false, setRequest},
        {canneds[0].name, canneds[0].pid > 0, canneds[0].port, false, {}},
        {canneds[1].name, canneds[1].pid > 0, canneds[1].port, false, {}},
        {canneds[2].name, canneds[2].pid > 0, canneds[2].port, false, {}},
    };
    // One connection each for 0.2 s after the usual warming, with the result thrown away.
    // connectTo's retries do the waiting for servers still starting.
    for (const Server& server : servers) // every server up and answering before the runs
        if (server.running) drive(server.port, server.bin, 1, 0.2, server.request);
    // Per client (threaded or not), connection count and server, each round's result.
    std::map<std::tuple<bool, int, std::string>, std::vector<Result>> results;
    // Rounds are the outermost loop, so a slow phase of the machine touches neighbouring servers
    // alike, and each round has its own Abyss result to compare with.
    for (int round = 1; round <= rounds; ++round) {
        if (rounds > 1) std::printf("\nround %d of %d\n", round, rounds);
        for (const bool threaded : {false, true}) {
            if ((threaded && mode == "poll") || (!threaded && mode == "threads")) continue;
            std::printf("\n%s\n", threaded ? "one thread per connection" : "one poll-driven thread");
            std::printf("%-24s %5s %12s %12s %12s %7s\n", "server", "conns", "calls/s", "median us", "p99 us",
                        "errors");
            for (const int connections : counts) {
                for (const Server& server : servers) {
                    if (!server.running || !chosen(server.name)) continue;
                    // driveThreads falls back to XML for an empty request, so the Bin "ping" is
                    // passed explicitly; drive chooses it by itself.
                    const Result r =
                        threaded ? driveThreads(server.port, server.bin, connections, seconds,
                                                server.bin && server.request.empty() ? binRequest() : server.request)
                                 : drive(server.port, server.bin, connections, seconds, server.request);
                    // Appended in round order, which the ratios rely on when they pair entry i
                    // with entry i.
                    results[{threaded, connections, server.name}].push_back(r);
                    std::printf("%-24s %5d %12.0f %12.1f %12.1f %7ld\n", server.name, connections,
                                r.callsPerSecond, r.medianUs, r.p99Us, r.errors);
                    // Shows each row as soon as it is measured, even when the output goes to a
                    // pipe or file and is buffered in blocks.
                    std::fflush(stdout);
                }
            }
        }
    }
    for (const bool threaded : {false, true}) {
        if ((threaded && mode == "poll") || (!threaded && mode == "threads")) continue;
        const char* client = threaded ? "one thread per connection" : "one poll-driven thread";
        if (rounds > 1)
            std::printf("\nratios to xmlrpc-c Abyss, %s (calls/s; p99 latency), "
                        "medians of %d rounds (calls/s lowest to highest)\n",
                        client, rounds);
        else
            std::printf("\nratios to xmlrpc-c Abyss, %s (calls/s; p99 latency)\n", client);
        for (const int connections : counts) {
            // Creates an empty entry when Abyss was not measured; every other server then fails
            // the size check or the lookup, and no ratio is printed. The reference stays valid, as
            // a map does not move its entries.
            const std::vector<Result>& base = results[{threaded, connections, "xmlrpc-c Abyss"}];
            for (const char* name :
                 {"Dravix getvarvali", "Dravix setvarbyidx", "library 4 I/O thr, XML", "library, XML",
                  canneds[0].name, canneds[1].name, canneds[2].name}) {
                const auto it = results.find({threaded, connections, name});
                if (it == results.end() || it->second.size() != base.size()) continue;
                std::vector<double> calls, p99;
                for (std::size_t i = 0; i < base.size(); ++i) {
                    // Leaves out a round in which Abyss completed no recorded call, which would
                    // divide by zero.
                    if (base[i].callsPerSecond <= 0) continue;
                    calls.push_back(it->second[i].callsPerSecond / base[i].callsPerSecond);
                    p99.push_back(base[i].p99Us > 0 ? it->second[i].p99Us / base[i].p99Us : 0.0);
                }
                if (calls.empty()) continue;
                // The median of the per-round ratios, not the ratio of medians: 1.1, 1.3 and 1.2
                // give 1.20x. More than 1 is better for calls, less than 1 for latency.
                std::printf("%-24s %5d %8.2fx calls/s %8.2fx p99", name, connections, median(calls), median(p99));
                // The spread says something only with at least two usable rounds.
                if (calls.size() > 1)
                    std::printf("   (%.2fx to %.2fx)", *std::min_element(calls.begin(), calls.end()),
                                *std::max_element(calls.begin(), calls.end()));
                std::printf("\n");
            }
        }
    }
    for (const pid_t pid : {own, ownIo, abyss, canneds[0].pid, canneds[1].pid, canneds[2].pid}) {
        // Must not reach kill: -1 would signal every process this user may signal, and 0 the whole
        // process group.
        if (pid <= 0) continue;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    // Asks the Python server to end and gives it up to 20 seconds.
    pythonServer->Signal(SIGTERM);
    pythonServer->Wait(std::chrono::seconds(20));
    // Stopped explicitly while its folder still exists.
    engineProcess.stop();
    return 0;
}
