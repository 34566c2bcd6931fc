#pragma once
// One outgoing RPC call at a time to one server named by a URL: XML-RPC over HTTP/1.1,
// or the Bin framing when the URL's scheme contains "bin". The calling thread runs the
// whole exchange. A client reused for a further call keeps its connection open.

#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace XmlRpc {

class XmlRpcClient : public XmlRpcSource {
public:
    enum class ClientState : std::uint8_t {
        NoConnection = 0,
        Connecting = 1, // not used
        WriteRequest = 2,
        ReadHeader = 3,
        ReadResponse = 4,
        Idle = 5,
    };

    // What every new client starts with (its setters below change them).
    static constexpr int kDefaultConnectTimeoutMs = 5000;
    static constexpr int kDefaultReplyTimeoutMs = 30000;
    static constexpr std::size_t kDefaultMaxResponseSize = 32u << 20;
    static constexpr std::size_t kMaxHeaderSize = 64u << 10;
    // Interim answers ("HTTP/1.1 100 Continue") taken before the real one; one more
    // ends the call as a failure.
    static constexpr int kMaxInterimAnswers = 100;

    // url: [scheme://]host[:port][/path]; port 80 and path "/RPC2" unless given.
    explicit XmlRpcClient(const std::string& url);
    ~XmlRpcClient() override;

    // True when a response arrived and was read into result (a fault counts; see
    // faultReceived). parameters: Invalid sends none, an Array one per element,
    // anything else itself as the only one.
    bool execute(const std::string& method, const XmlRpcValue& parameters, XmlRpcValue& result);
    bool faultReceived() const { return faultReceived_; }
    // Of the last execute: whether the whole request went out, and the HTTP
    // status of the answer whose header was read (200 for a Bin answer; 0 when
    // no answer header was read).
    bool requestSent() const { return requestSent_; }
    int answerStatus() const { return answerStatus_; }
    // Of the last failed execute: no connection was made (refused, host or network
    // not reachable, none within the connect time-out) and no byte of the request
    // went out on any connection, so nothing can have arrived. A connection that was
    // made and then got no answer, or an unreadable one, is not this.
    bool notReached() const { return notReached_; }

    // Until the connection is made / until the whole response is read, counted from the
    // start of execute; at or below 0 no limit. Both end the call as a failure.
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    void setReplyTimeout(int ms) { replyTimeoutMs_ = ms; }
    void setMaxResponseSize(std::size_t bytes) { maxResponseSize_ = bytes; }
    // Asked between waits of at most kGiveUpCheckMs: true ends the call as a
    // failure (a program that quits gives up calls to a silent peer). With a
    // wake descriptor (readable once giveUp would say true) and the time at
    // which the call gives up on its own, the wait is one poll on the socket
    // and that descriptor, without slices.
    static constexpr int kGiveUpCheckMs = 20;
    void setGiveUp(std::function<bool()> giveUp, int wakeFd = -1,
                   std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max()) {
        giveUp_ = std::move(giveUp);
        giveUpFd_ = wakeFd;
        giveUpAt_ = at;
    }

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& path() const { return path_; }
    const std::string& localPath() const { return localPath_; }
    bool binMode() const { return binMode_; }
    ClientState state() const { return state_; }
    // The last answer asked to close the connection (HTTP/1.0, "Connection:
    // close"): the next call opens a new one.
    bool serverCloses() const { return serverCloses_; }

    void close() override;
    unsigned handleEvent(unsigned eventType) override;

protected:
    virtual bool doConnect();
    virtual bool openConnection();
    virtual bool generateRequest(const std::string& method, const XmlRpcValue& parameters);
    virtual std::string buildHttpHeader(const std::string& body) const;
    virtual bool writeRequest();
    virtual bool readHeader();
    virtual bool readResponse();
    virtual bool parseResponse(XmlRpcValue& result);

private:
    using Clock = std::chrono::steady_clock;

    bool waitForResponse();
    // The call's failure: notReached_ from what the connections saw.
    bool failed();
    void noteConnectError(int error);

    std::string host_;
    std::string localPath_;
    std::string path_;
    int port_ = 80;
    // The request (kept until answered: a dropped connection gets it again),
    // and its body while it is built, which keeps its room for the next call
    // up to kKeptRequest bytes.
    static constexpr std::size_t kKeptRequest = 4u << 20;
    std::string request_;
    std::string body_;
    std::string header_;
    std::string response_;
    ClientState state_ = ClientState::NoConnection;
    bool executing_ = false;
    std::size_t bytesWritten_ = 0;
    int sendAttempts_ = 0;
    bool eof_ = false;
    // The connection was kept from an earlier call / the last answer asked to close it.
    bool reused_ = false;
    bool serverCloses_ = false;
    bool faultReceived_ = false;
    bool requestSent_ = false;
    int answerStatus_ = 0;
    // A connect of this execute was refused, found no route or timed out / some
    // byte of its request was written; notReached_ is decided from both when the
    // call fails.
    bool connectFailed_ = false;
    bool requestStarted_ = false;
    bool notReached_ = false;
    bool binMode_ = false;
    int contentLength_ = 0;
    std::size_t headerScan_ = 0;
    int interimAnswers_ = 0;
    std::string contentCharset_;
    bool connected_ = false;
    Clock::time_point connectStarted_;
    int connectTimeoutMs_;
    int replyTimeoutMs_;
    std::size_t maxResponseSize_;
    std::function<bool()> giveUp_;
    int giveUpFd_ = -1;
    std::chrono::steady_clock::time_point giveUpAt_ = std::chrono::steady_clock::time_point::max();
    XmlRpcDispatch dispatcher_;
};

} // namespace XmlRpc
