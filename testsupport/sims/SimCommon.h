#pragma once
// What the device simulators share: their command line, the request log, XML-RPC
// servers on 127.0.0.1 (so the sim.* control methods are reachable from loopback
// only), and the calls back to a registered callback address.

#include "common/CommandLine.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// The simulators' command line (common/CommandLine.h): the options each declares,
// each name possibly repeated, in order, and --help listing them.
class CommandLine {
public:
    CommandLine(std::string name, std::string synopsis, std::string about, std::vector<TCommandOption> options);
    // Reads argv; empty to run, else the exit status after --help or a fault.
    std::optional<int> parse(int argc, char** argv);
    // argv[0] as started.
    const std::string& program() const { return program_; }
    // Every value given for --name, in order.
    std::vector<std::string> all(const std::string& name) const { return line_.All(name); }
    std::string value(const std::string& name, const std::string& def = {}) const { return line_.Value(name, def); }
    // The last value of a WholeNumber option (parse refused any other); def when none.
    long long number(const std::string& name, long long def) const { return line_.Number(name, def); }
    // -1 when missing or not a port number.
    int port(const std::string& name) const;
    bool has(const std::string& name) const { return line_.Has(name); }
    // The options and values in order, and the words.
    const std::vector<std::pair<std::string, std::string>>& options() const { return line_.Given(); }
    const std::vector<std::string>& words() const { return line_.Words(); }
    // Writes the usage line to standard error; the exit status 2.
    int usageFault() const { return line_.UsageFault(); }

private:
    TCommandLine line_;
    std::string program_;
};

// One line per request, prefixed with the milliseconds since the start. Thread-safe;
// without a file it writes nothing.
class RequestLog {
public:
    bool open(const std::string& path);
    void line(const std::string& text);

private:
    std::mutex mutex_;
    int fd_ = -1;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A value as one log text: strings plain, arrays in [..] and structs in {..}.
std::string LogText(const XmlRpc::XmlRpcValue& value);
// CR and LF written as \r and \n, so one HTTP request stays one log line.
std::string EscapeLine(const std::string& bytes);

// An XML-RPC server on 127.0.0.1:port with its own thread. Each served method logs
// "<port> <method> <params>" before its body runs.
class RpcPort {
public:
    using Body = std::function<void(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result)>;
    explicit RpcPort(RequestLog& log);
    ~RpcPort();
    void add(const std::string& method, Body body);
    bool start(int port);
    void stop();
    int port() const { return port_; }

private:
    class Method;
    RequestLog& log_;
    XmlRpc::XmlRpcServer server_;
    std::vector<std::unique_ptr<Method>> methods_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int port_ = -1;
};

// A call to a callback address ("xmlrpc://host:port" or "http://..."); true when
// it was answered without a fault. Bounded: 3 s to connect, 5 s for the reply.
bool CallBack(const std::string& url, const std::string& method, const XmlRpc::XmlRpcValue& params);

// Blocks SIGINT and SIGTERM in every thread started afterwards (call first in main).
void BlockStopSignals();
// Waits until SIGINT or SIGTERM arrives, or until Quit() was called.
void RunUntilSignal();
void Quit();

// The moved port of a fixed peer port under QUINTORDESK_PEER_PORTS.
int MovedPort(int standardPort);

} // namespace sim
