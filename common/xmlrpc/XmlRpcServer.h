#pragma once
// The RPC server: a listening socket, a table of served methods by name and a
// dispatcher over the listening socket and every accepted connection. One thread
// runs it (serverWork); methods execute one at a time on that thread. Only wake,
// requestStop, stopRequested and connectionCount may be used from other threads.

#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace XmlRpc {

class XmlRpcServerConnection;
class XmlRpcServerMethod;

class XmlRpcServer : public XmlRpcSource {
public:
    // Limits. A longer request is refused with "413" (Bin: the connection closes); an
    // answer beyond the answer limit, or a multicall of more calls, becomes a fault.
    static constexpr std::size_t kDefaultMaxRequestSize = 16u << 20;
    static constexpr std::size_t kMaxHeaderSize = 64u << 10;
    static constexpr std::size_t kDefaultMaxAnswerSize = 8u << 20;
    static constexpr int kDefaultMaxMulticallCalls = 10000;
    // Connections: at most this many open, at most this many from one peer address
    // (privileged peers excepted). A new connection beyond either limit closes the
    // stalest one instead (see XmlRpcServerConnection::Phase): never a privileged
    // peer's for a stranger, and never the new one unless only privileged ones are left.
    static constexpr std::size_t kDefaultMaxConnections = 64;
    static constexpr std::size_t kDefaultMaxPerPeer = 16;
    // Deadlines: a connection that sends nothing at all, a whole request (header and
    // body, from its first byte), an answer the peer does not take, and a kept-alive
    // connection between requests.
    static constexpr int kDefaultSilentTimeoutMs = 10000;
    static constexpr int kDefaultRequestTimeoutMs = 30000;
    static constexpr int kDefaultIdleTimeoutMs = 60000;
    // At most this many connection error lines a minute; the rest are counted in one line.
    static constexpr int kErrorLinesPerMinute = 20;

    using PeerPredicate = std::function<bool(const std::string& address)>;

    XmlRpcServer();
    ~XmlRpcServer() override;

    // Address to listen on (dotted IPv4); empty, the default, listens on all.
    void setListenAddress(std::string address) { listenAddress_ = std::move(address); }
    bool bindAndListen(int port, int backlog = 5);
    // The port listened on (useful after binding port 0), or -1.
    int getPort() const;
    // One pass of the dispatcher, waiting at most ms (or until wake); then the
    // deadlines are applied.
    void serverWork(int ms);
    // Ends the current (or next) wait of serverWork at once. Safe from any thread and
    // from signal handlers.
    void wake() { dispatcher_.wake(); }
    // Sets the stop flag and wakes the server; serveUntilStopped then returns.
    void requestStop();
    bool stopRequested() const { return stopRequested_.load(); }
    // Runs passes of up to ms each until requestStop (clears the flag on return).
    void serveUntilStopped(int ms);

    void setIntrospection(bool enabled);
    void registerMethod(XmlRpcServerMethod* method);
    void unregisterMethod(XmlRpcServerMethod* method);
    void removeMethod(const std::string& name);
    XmlRpcServerMethod* findMethodByName(const std::string& name) const;
    // An Array of every registered name in byte-wise order, then "system.multicall".
    void listMethodNames(XmlRpcValue& result) const;

    void setMaxRequestSize(std::size_t bytes) { maxRequestSize_ = bytes; }
    std::size_t maxRequestSize() const { return maxRequestSize_; }
    void setMaxAnswerSize(std::size_t bytes) { maxAnswerSize_ = bytes; }
    std::size_t maxAnswerSize() const { return maxAnswerSize_; }
    void setMaxMulticallCalls(int calls) { maxMulticallCalls_ = calls; }
    int maxMulticallCalls() const { return maxMulticallCalls_; }
    void setMaxConnections(std::size_t count) { maxConnections_ = count; }
    void setMaxConnectionsPerPeer(std::size_t count) { maxPerPeer_ = count; }
    // At or below 0: none.
    void setIdleTimeout(int ms) { idleTimeoutMs_ = ms; }
    void setSilentTimeout(int ms) { silentTimeoutMs_ = ms; }
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }
    // Marks peers that strangers never push out (signed-on clients, the configured
    // central); asked on the server thread when connections are weighed.
    void setPrivilegedPeer(PeerPredicate predicate) { privileged_ = std::move(predicate); }
    bool isPrivileged(const std::string& address) const { return privileged_ && privileged_(address); }

    // The dotted IPv4 address of the peer whose request is being executed (empty outside
    // a method's execute), for methods that accept only certain peers.
    const std::string& currentPeerAddress() const { return currentPeerAddress_; }

    // Open connections; may be read from any thread.
    std::size_t connectionCount() const { return connectionCount_.load(); }

    unsigned handleEvent(unsigned eventType) override;
    // Serves a socket connected elsewhere (one end of a socket pair) as an accepted
    // connection from peerAddress; the server owns it from now on.
    void adoptConnection(int fd, const std::string& peerAddress);
    // The dispatcher stops watching the connection.
    void dropConnection(XmlRpcServerConnection* connection);

    // A connection's error line, rate-limited.
    void connectionError(const std::string& line);
    // Gives memory back to the system after a large call.
    void releaseMemory();

protected:
    virtual void acceptConnection();
    virtual std::unique_ptr<XmlRpcServerConnection> newConnection(int fd, const std::string& peerAddress);

private:
    friend class XmlRpcServerConnection;
    using Clock = std::chrono::steady_clock;

    // Ends the life of a connection that has closed.
    void releaseConnection(XmlRpcServerConnection* connection);
    void applyDeadlines();
    // The stalest connection that a newcomer from peer may push out (only those of
    // peer when sameAddress), or null.
    XmlRpcServerConnection* stalest(const std::string& peer, bool newcomerPrivileged, bool sameAddress) const;
    void flushErrorCount(bool force);

    std::map<std::string, XmlRpcServerMethod*> methods_;
    bool introspection_ = false;
    std::unique_ptr<XmlRpcServerMethod> listMethods_;
    std::unique_ptr<XmlRpcServerMethod> methodHelp_;
    std::string listenAddress_;
    std::string currentPeerAddress_;
    std::size_t maxRequestSize_ = kDefaultMaxRequestSize;
    std::size_t maxAnswerSize_ = kDefaultMaxAnswerSize;
    int maxMulticallCalls_ = kDefaultMaxMulticallCalls;
    std::size_t maxConnections_ = kDefaultMaxConnections;
    std::size_t maxPerPeer_ = kDefaultMaxPerPeer;
    int silentTimeoutMs_ = kDefaultSilentTimeoutMs;
    int requestTimeoutMs_ = kDefaultRequestTimeoutMs;
    int idleTimeoutMs_ = kDefaultIdleTimeoutMs;
    PeerPredicate privileged_;
    std::map<XmlRpcServerConnection*, std::unique_ptr<XmlRpcServerConnection>> connections_;
    std::atomic<std::size_t> connectionCount_{0};
    std::atomic<bool> stopRequested_{false};
    Clock::time_point errorWindowStart_{};
    int errorLinesInWindow_ = 0;
    long long suppressedErrors_ = 0;
    XmlRpcDispatch dispatcher_; // last: destroyed first, never closes anything
};

} // namespace XmlRpc
