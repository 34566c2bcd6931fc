#pragma once
// Helpers of the RPC tests: an error-line recorder, a server running on its own thread,
// blocking loopback sockets and a scripted peer server.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace RpcTest {

// Records the library's error lines while alive.
class ErrorRecorder : public XmlRpc::XmlRpcErrorHandler {
public:
    ErrorRecorder() { XmlRpc::XmlRpcTools::setErrorHandler(this); }
    ~ErrorRecorder() override { XmlRpc::XmlRpcTools::setErrorHandler(nullptr); }
    void error(std::string_view text) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(text);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& line) const {
        for (const auto& l : lines())
            if (l == line) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A method whose body is a function.
class FunctionMethod : public XmlRpc::XmlRpcServerMethod {
public:
    using Body = std::function<void(XmlRpc::XmlRpcValue&, XmlRpc::XmlRpcValue&)>;
    FunctionMethod(std::string name, XmlRpc::XmlRpcServer* server, Body body, std::string help = {})
        : XmlRpcServerMethod(std::move(name), server), body_(std::move(body)), help_(std::move(help)) {}
    void execute(XmlRpc::XmlRpcValue& parameters, XmlRpc::XmlRpcValue& result) override {
        body_(parameters, result);
    }
    std::string helpText() override { return help_; }

private:
    Body body_;
    std::string help_;
};

// Runs the server's passes on a thread from start() until the object is destroyed.
class ServerThread {
public:
    explicit ServerThread(XmlRpc::XmlRpcServer& server) : server_(server) {}
    ~ServerThread() { stop(); }
    bool start(int backlog = 16) {
        server_.setListenAddress("127.0.0.1");
        if (!server_.bindAndListen(0, backlog)) return false;
        port_ = server_.getPort();
        thread_ = std::thread([this] {
            while (!stop_)
                server_.serverWork(20);
        });
        return true;
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }

private:
    XmlRpc::XmlRpcServer& server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int port_ = -1;
};

// A blocking loopback socket, closed on destruction.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() { reset(); }
    Socket(Socket&& other) noexcept : fd_(other.fd_), leftover_(std::move(other.leftover_)) {
        other.fd_ = -1;
    }
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            leftover_ = std::move(other.leftover_);
            other.fd_ = -1;
        }
        return *this;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    static Socket connectTo(int port) {
        Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) s.reset();
        return s;
    }
    // A connection to 127.0.0.1 from a chosen loopback source address (127.0.1.1 ...
    // stand in for other hosts); invalid when it cannot be made.
    static Socket connectFrom(const std::string& source, int port) {
        Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(s.fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            s.reset();
        return s;
    }
    // A listening socket on a free loopback port.
    static Socket listenOn(int& port, int backlog = 16) {
        Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        ::setsockopt(s.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(s.fd_, backlog) != 0) {
            s.reset();
            return s;
        }
        socklen_t length = sizeof addr;
        ::getsockname(s.fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
        return s;
    }
    Socket accept() const { return Socket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)); }

    void shutdownWrite() const { ::shutdown(fd_, SHUT_WR); }
    bool sendAll(std::string_view data) const {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Waits up to timeoutMs for data; empty on timeout or when the peer has closed.
    std::string receiveSome(int timeoutMs = 5000, std::size_t maxBytes = 65536) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return {};
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, maxBytes), 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    // Everything until the peer closes (or timeoutMs of silence).
    std::string receiveAll(int timeoutMs = 5000) const {
        std::string all;
        for (;;) {
            std::string part = receiveSome(timeoutMs);
            if (part.empty()) return all;
            all += part;
        }
    }
    // True when the peer has closed (reads EOF or reset) within timeoutMs.
    bool peerClosed(int timeoutMs = 5000) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
    }
    // One HTTP response (header and Content-length body), or one Bin frame; bytes
    // beyond it are kept for the next call.
    std::string receiveMessage(int timeoutMs = 5000) {
        std::string data = std::move(leftover_);
        leftover_.clear();
        for (;;) {
            std::size_t size = std::string::npos;
            if (data.size() >= 8 && data.compare(0, 3, "Bin") == 0) {
                size = 8 + ((size_t(uint8_t(data[4])) << 24) | (size_t(uint8_t(data[5])) << 16) |
                            (size_t(uint8_t(data[6])) << 8) | size_t(uint8_t(data[7])));
            } else if (const size_t end = data.find("\r\n\r\n"); end != std::string::npos) {
                const size_t at = data.find("Content-length: ");
                if (at != std::string::npos && at < end) size = end + 4 + std::stoul(data.substr(at + 16));
            }
            if (size != std::string::npos && data.size() >= size) {
                leftover_ = data.substr(size);
                data.resize(size);
                return data;
            }
            std::string part = receiveSome(timeoutMs);
            if (part.empty()) return data;
            data += part;
        }
    }

private:
    int fd_;
    std::string leftover_;
};

// Polls the condition every 10 ms for up to timeoutMs.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

inline std::string httpPost(const std::string& body, const std::string& extraHeaders = {},
                            const std::string& version = "HTTP/1.1") {
    return "POST /RPC2 " + version + "\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + extraHeaders +
           "Content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string methodCall(const std::string& name, const std::string& params = {}) {
    return "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>" + name + "</methodName>\r\n" + params +
           "</methodCall>\r\n";
}

// count interim answers ("HTTP/1.1 100 Continue") in a row, as a peer may send
// them before its real answer.
inline std::string interimAnswers(int count) {
    std::string answers;
    answers.reserve(static_cast<std::size_t>(count) * 25);
    for (int i = 0; i < count; ++i)
        answers += "HTTP/1.1 100 Continue\r\n\r\n";
    return answers;
}

inline std::string be32(uint32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
    return s;
}

inline std::string binRequest(const std::string& name, const std::vector<std::string>& params) {
    std::string body =
        be32(static_cast<uint32_t>(name.size())) + name + be32(static_cast<uint32_t>(params.size()));
    for (const auto& p : params)
        body += p;
    return std::string("Bin\0", 4) + be32(static_cast<uint32_t>(body.size())) + body;
}

inline std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A peer that serves each accepted connection with a function on its own thread.
class ScriptedPeer {
public:
    using Script = std::function<void(Socket&, int connectionIndex)>;
    explicit ScriptedPeer(Script script) : script_(std::move(script)) {
        listener_ = Socket::listenOn(port_);
        thread_ = std::thread([this] {
            for (int index = 0; !stop_; ++index) {
                pollfd p{listener_.fd(), POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) {
                    --index;
                    continue;
                }
                Socket connection = listener_.accept();
                if (!connection.valid()) break;
                connections_ = index + 1;
                script_(connection, index);
            }
        });
    }
    ~ScriptedPeer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    Script script_;
    int port_ = 0;
    Socket listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// A peer's script: each request on a connection is answered with count interim
// answers and then a well-formed empty result; the connection ends when the caller
// stops reading or closes.
inline ScriptedPeer::Script interimFlood(int count) {
    const std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param><value></value>"
                             "</param></params></methodResponse>\r\n";
    auto answers = std::make_shared<const std::string>(interimAnswers(count) +
                                                       "HTTP/1.1 200 OK\r\nContent-length: " +
                                                       std::to_string(body.size()) + "\r\n\r\n" + body);
    return [answers](Socket& s, int) {
        while (!s.receiveMessage().empty())
            if (!s.sendAll(*answers)) return;
    };
}

} // namespace RpcTest
