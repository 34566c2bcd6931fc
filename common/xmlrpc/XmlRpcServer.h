#pragma once
// The RPC server: a listening socket, a table of served methods by name and a
// dispatcher over the listening socket and every accepted connection. One thread
// runs it (serverWork); methods execute one at a time on that thread.

#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace XmlRpc {

class XmlRpcServerConnection;
class XmlRpcServerMethod;

class XmlRpcServer : public XmlRpcSource {
public:
    // Limits: a longer request is refused (the connection closes), a further connection
    // is closed at once, a connection that shows no activity for the idle time is closed.
    static constexpr std::size_t kDefaultMaxRequestSize = 16u << 20;
    static constexpr std::size_t kMaxHeaderSize = 64u << 10;
    static constexpr std::size_t kDefaultMaxConnections = 64;
    static constexpr int kDefaultIdleTimeoutMs = 60000;

    XmlRpcServer();
    ~XmlRpcServer() override;

    // Address to listen on (dotted IPv4); empty, the default, listens on all.
    void setListenAddress(std::string address) { listenAddress_ = std::move(address); }
    bool bindAndListen(int port, int backlog = 5);
    // The port listened on (useful after binding port 0), or -1.
    int getPort() const;
    // One pass of the dispatcher, waiting at most ms; then idle connections are closed.
    void serverWork(int ms);

    void setIntrospection(bool enabled);
    void registerMethod(XmlRpcServerMethod* method);
    void unregisterMethod(XmlRpcServerMethod* method);
    void removeMethod(const std::string& name);
    XmlRpcServerMethod* findMethodByName(const std::string& name) const;
    // An Array of every registered name in byte-wise order, then "system.multicall".
    void listMethodNames(XmlRpcValue& result) const;

    void setMaxRequestSize(std::size_t bytes) { maxRequestSize_ = bytes; }
    std::size_t maxRequestSize() const { return maxRequestSize_; }
    void setMaxConnections(std::size_t count) { maxConnections_ = count; }
    void setIdleTimeout(int ms) { idleTimeoutMs_ = ms; } // at or below 0: none
    // The dotted IPv4 address of the peer whose request is being executed (empty outside
    // a method's execute), for methods that accept only certain peers.
    const std::string& currentPeerAddress() const { return currentPeerAddress_; }

    // Open connections; may be read from any thread.
    std::size_t connectionCount() const { return connectionCount_.load(); }

    unsigned handleEvent(unsigned eventType) override;
    // The dispatcher stops watching the connection.
    void dropConnection(XmlRpcServerConnection* connection);

protected:
    virtual void acceptConnection();
    virtual std::unique_ptr<XmlRpcServerConnection> newConnection(int fd, const std::string& peerAddress);

private:
    friend class XmlRpcServerConnection;
    // Ends the life of a connection that has closed.
    void releaseConnection(XmlRpcServerConnection* connection);
    void closeIdleConnections();

    std::map<std::string, XmlRpcServerMethod*> methods_;
    bool introspection_ = false;
    std::unique_ptr<XmlRpcServerMethod> listMethods_;
    std::unique_ptr<XmlRpcServerMethod> methodHelp_;
    std::string listenAddress_;
    std::string currentPeerAddress_;
    std::size_t maxRequestSize_ = kDefaultMaxRequestSize;
    std::size_t maxConnections_ = kDefaultMaxConnections;
    int idleTimeoutMs_ = kDefaultIdleTimeoutMs;
    std::map<XmlRpcServerConnection*, std::unique_ptr<XmlRpcServerConnection>> connections_;
    std::atomic<std::size_t> connectionCount_{0};
    XmlRpcDispatch dispatcher_; // last: destroyed first, never closes anything
};

} // namespace XmlRpc
