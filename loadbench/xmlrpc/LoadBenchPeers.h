#pragma once
// What the XML-RPC load benches share: the xmlrpc-c Abyss server and the engine as
// the servers under load, the requests, and a closed-loop client with one thread per
// keep-alive connection on 127.0.0.1.

#include "testsupport/EngineProcess.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace loadbench {

// The Abyss server's socket: bound to a free loopback port, handed over open.
int listenOnFreePort(int& port);
// Serves "ping" (an int back) with the xmlrpc-c Abyss server on the socket, one thread
// per connection; in a child process, never returns.
[[noreturn]] void runAbyssServer(int fd);

// How a server that does no work spreads its connections over threads.
enum class CannedShape {
    OneThread,           // one thread polls them all
    ThreadPerConnection, // a blocking thread each
    ByPeerCore,          // a thread per core; a connection is served on the one of the
                         // core its last request came from
};

// Answers every HTTP request on the socket with the same few bytes, parsing nothing
// but the request's framing: the bound the client itself sets, with no server's
// work in it; in a child process, never returns.
[[noreturn]] void runCannedServer(int fd, CannedShape shape);

// The real engine (the program) on a home of 100 number objects, in the folder;
// false when it did not come up.
bool startEngine(EngineTest::EngineProcess& engine, const std::string& program, int port,
                 const std::filesystem::path& folder);

// An HTTP XML-RPC request of the method with one parameter (a value element).
std::string xmlRequest(const std::string& method = "ping", const std::string& parameter = "<value><i4>1</i4></value>");
// The length of the first complete answer in data (Bin framing or HTTP), or 0.
std::size_t answerLength(const std::string& data, bool bin);
// A connected socket to the loopback port (TCP_NODELAY), or -1.
int connectTo(int port);

struct Result {
    double callsPerSecond = 0;
    double medianUs = 0;
    double p99Us = 0;
    long errors = 0;
};

// One blocking thread per connection, each in a closed loop (its next call when the
// answer has arrived) for 0.3 s of warming and then seconds; the request given, else
// "ping".
Result driveThreads(int port, bool bin, int connections, double seconds, const std::string& request);

// The positive whole numbers of a ','-separated list.
std::vector<int> numbersOf(const std::string& list);

// The median (0 for none).
double median(std::vector<double> values);

// The folder of the running program.
std::string programFolder();

} // namespace loadbench
