/*
 * Gives a simulator process its common frame: command line, request log, XML-RPC ports on
 * loopback, calls back to a client, and the wait for its end. Each RpcPort answers on a thread of
 * its own, where a call is logged before its body runs. BlockStopSignals belongs before the first
 * RpcPort::start, since threads inherit the signal mask; the main thread can then sit in
 * RunUntilSignal until a signal or Quit ends it.
 */
#include "testsupport/sims/SimCommon.h"

#include "common/PeerPorts.h"
#include "common/xmlrpc/XmlRpcClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace sim {

CommandLine::CommandLine(std::string name, std::string synopsis, std::string about,
                         std::vector<TCommandOption> options)
    : line_(std::move(name), std::move(synopsis), std::move(about), std::move(options)) {}

// An empty result means the program should go on; otherwise it holds the status to exit with.
std::optional<int> CommandLine::parse(int argc, char** argv) {
    program_ = argc > 0 ? argv[0] : "";
    const TCommandLine::TParse parsed = line_.Parse(argc, argv);
    if (parsed == TCommandLine::TParse::Run) return std::nullopt;
    return TCommandLine::ExitStatus(parsed);
}

int CommandLine::port(const std::string& name) const {
    const std::string text = value(name);
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    // *end is the first character strtol did not take, so "80x" gives -1, as do "0" and "65536".
    if (text.empty() || *end || port < 1 || port > 65535) return -1;
    return static_cast<int>(port);
}

bool RequestLog::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

void RequestLog::line(const std::string& text) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    const std::string out = std::to_string(ms.count()) + ' ' + text + '\n';
    // Held over the whole write loop, so that a line written in several parts is not mixed with
    // one from another port's thread.
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

// Nested values are written by recursion, as in [a,1,{N:true}]. String values go through
// EscapeLine, so that a line break in one does not split the log line.
std::string LogText(const XmlRpc::XmlRpcValue& value) {
    using T = XmlRpc::XmlRpcValueType;
    switch (value.type()) {
    case T::Boolean:
        return value.getBool() ? "true" : "false";
    case T::Int:
        return std::to_string(value.getInt());
    case T::Double:
        return std::to_string(value.getDouble());
    case T::String:
        return EscapeLine(value.getString());
    case T::Array: {
        std::string out = "[";
        for (int i = 0; i < value.size(); ++i)
            out += (i ? "," : "") + LogText(value.checkedAt(i));
        return out + "]";
    }
    case T::Struct: {
        std::string out = "{";
        XmlRpc::XmlRpcValue copy = value;
        bool first = true;
        for (const auto& [name, member] : copy.asStruct()) {
            out += (first ? "" : ",") + name + ":" + LogText(member);
            first = false;
        }
        return out + "}";
    }
    default:
        return "-";
    }
}

std::string EscapeLine(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Ties a body to its port's server: the base constructor gets the server, and execute runs on the
// thread started by RpcPort::start. Logging comes first, so a call is on record even if its body
// does not return normally.
class RpcPort::Method : public XmlRpc::XmlRpcServerMethod {
public:
    Method(const std::string& name, RpcPort& port, Body body)
        : XmlRpcServerMethod(name, &port.server_), port_(port), body_(std::move(body)) {}
    void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override {
        port_.log_.line(std::to_string(port_.port_) + ' ' + name() + ' ' + LogText(params));
        body_(params, result);
    }

private:
    RpcPort& port_;
    Body body_;
};

RpcPort::RpcPort(RequestLog& log) : log_(log) {}

RpcPort::~RpcPort() {
    stop();
}

void RpcPort::add(const std::string& method, Body body) {
    methods_.push_back(std::make_unique<Method>(method, *this, std::move(body)));
}

// When binding fails no thread is started, and stop() copes with that through joinable(). The stop
// flag is looked at between rounds of serverWork, so stop() waits for the current round.
bool RpcPort::start(int port) {
    server_.setListenAddress("127.0.0.1");
    if (!server_.bindAndListen(port, 16)) return false;
    port_ = server_.getPort();
    thread_ = std::thread([this] {
        while (!stop_)
            server_.serverWork(20);
    });
    return true;
}

// The thread is joined before the methods are destroyed, as it may still be executing one. A
// second call, such as the destructor's after an explicit stop, finds nothing left to do. The flag
// stays set, so a port is not started again afterwards.
void RpcPort::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    methods_.clear();
}

bool CallBack(const std::string& address, const std::string& method, const XmlRpc::XmlRpcValue& params) {
    if (address.empty()) return false;
    std::string url = address;
    if (url.rfind("xmlrpc://", 0) == 0) url = "http://" + url.substr(9);
    if (url.find("://") == std::string::npos) url = "http://" + url;
    XmlRpc::XmlRpcClient client(url);
    client.setConnectTimeout(3000);
    client.setReplyTimeout(5000);
    XmlRpc::XmlRpcValue result;
    return client.execute(method, params, result) && !client.faultReceived();
}

namespace {
std::atomic<bool> quitRequested{false};
} // namespace

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Blocked signals stay pending for sigtimedwait instead of ending the process. With SIGPIPE
// ignored, writing to a connection the peer has closed fails with an error rather than killing the
// simulator.
void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

void RunUntilSignal() {
    const sigset_t set = StopSignals();
    const timespec pause{0, 50 * 1000 * 1000};
    while (!quitRequested) {
        // A timeout returns -1 and the loop checks quitRequested again, so Quit from another
        // thread takes effect within about 50 ms.
        if (sigtimedwait(&set, nullptr, &pause) > 0) break;
    }
}

void Quit() {
    quitRequested = true;
}

int MovedPort(int standardPort) {
    // The environment is read once, at the first call; a later change to the variable has no
    // effect in this process.
    static const std::map<int, int> map = PeerPortPairsFromEnvironment("QUINTORDESK_PEER_PORTS");
    return MapPeerPort(map, standardPort);
}

} // namespace sim
