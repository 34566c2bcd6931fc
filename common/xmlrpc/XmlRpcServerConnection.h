#pragma once
// One accepted connection of the server: reads one request after the other, runs the
// named method and writes the response, in XML-RPC over HTTP/1.1 or, once a request
// has arrived as a Bin frame, in the Bin framing for the rest of the connection.

#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XmlRpc {

class XmlRpcServer;

class XmlRpcServerConnection : public XmlRpcSource {
public:
    enum class ConnectionState : std::uint8_t { ReadHeader = 0, ReadRequest = 1, WriteResponse = 2 };
    using Clock = std::chrono::steady_clock;

    XmlRpcServerConnection(int fd, XmlRpcServer& server, std::string peerAddress = {});
    ~XmlRpcServerConnection() override;

    // Closes the socket and ends the connection's life (the server owns it).
    void close() override;
    unsigned handleEvent(unsigned eventType) override;

    ConnectionState state() const { return state_; }
    bool binMode() const { return binMode_; }
    bool keepAlive() const { return keepAlive_; }
    const std::string& peerAddress() const { return peerAddress_; }
    // Idle: waiting for a new request with nothing of it read yet.
    bool idle() const { return state_ == ConnectionState::ReadHeader && header_.empty(); }
    Clock::time_point lastActivity() const { return lastActivity_; }

    // The method name of a request body, its parameters into parameters; tooDeep tells
    // that values were nested beyond the decoding limit.
    static std::string parseRequestBody(std::string_view request, bool binMode, XmlRpcValue& parameters,
                                        bool& tooDeep);

protected:
    virtual void executeRequest();

private:
    bool readHeader();
    bool readRequest();
    bool writeResponse();
    bool runMethod(const std::string& name, XmlRpcValue& parameters, XmlRpcValue& result);
    bool runMulticall(const std::string& name, XmlRpcValue& parameters, XmlRpcValue& result);
    void generateResponse(const XmlRpcValue& result);
    void generateFault(const std::string& message, int code);

    XmlRpcServer& server_;
    std::string peerAddress_;
    ConnectionState state_ = ConnectionState::ReadHeader;
    std::string header_;
    std::string request_;
    int contentLength_ = 0;
    std::string response_;
    std::size_t bytesWritten_ = 0;
    bool keepAlive_ = true;
    bool binMode_ = false;
    bool eof_ = false;
    // Header scan state, so that each byte is scanned a bounded number of times.
    std::size_t scanFrom_ = 0;
    std::size_t lengthAt_ = std::string::npos;
    std::size_t connectionAt_ = std::string::npos;
    Clock::time_point lastActivity_ = Clock::now();
};

} // namespace XmlRpc
