#pragma once
// One accepted connection of the server: reads the requests that arrive on it, one
// after the other and also several in one write, runs each named method and writes
// the answers in order, in XML-RPC over HTTP/1.1 or, once a request has arrived as a
// Bin frame, in the Bin framing for the rest of the connection.
//
// Memory per connection is bounded: input is read only up to the end of the request
// being assembled (the server's request limit), and the next request is executed only
// after the previous answer (at most the server's answer limit) has been taken by the
// peer.
//
// A server with I/O threads hands each connection to one of them: the connection's
// reading, framing, parsing, answer encoding and writing run there, while the call
// itself goes to the server thread (submitCall) and comes back through takeAnswer; the
// connection reads nothing further until then.

#include "common/xmlrpc/XmlRpcCharset.h"
#include "common/xmlrpc/XmlRpcParseGuard.h"
#include "common/xmlrpc/XmlRpcSource.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XmlRpc {

class XmlRpcConnectionHost;
class XmlRpcIoThread;

class XmlRpcServerConnection : public XmlRpcSource, private XmlRpcGrowthSource {
public:
    enum class ConnectionState : std::uint8_t { ReadHeader = 0, ReadRequest = 1, WriteResponse = 2 };
    // What the connection waits for: the server's deadlines and its choice of a
    // connection to drop when full go by it.
    enum class Phase : std::uint8_t {
        Silent = 0,    // nothing received since it was accepted
        Idle = 1,      // between requests
        Receiving = 2, // a request has begun to arrive
        Answering = 3, // an answer waits for the peer to take it (since: the peer last acknowledged a byte)
        Running = 4,   // its call runs, or waits to run, on the server thread
    };
    using Clock = std::chrono::steady_clock;

    // Bit of handleEvent's answer: keep the connection but watch nothing while its call
    // runs on the server thread.
    static constexpr unsigned kParked = 8;

    XmlRpcServerConnection(int fd, XmlRpcConnectionHost& server, std::string peerAddress = {});
    ~XmlRpcServerConnection() override;

    // Closes the socket and ends the connection's life (the server owns it).
    void close() override;
    unsigned handleEvent(unsigned eventType) override;

    ConnectionState state() const;
    Phase phase() const;
    // When the current phase began.
    Clock::time_point phaseSince() const;
    bool binMode() const { return binMode_; }
    bool keepAlive() const { return keepAlive_; }
    const std::string& peerAddress() const { return peerAddress_; }
    // Waiting for a new request with nothing of it read and nothing left to write.
    bool idle() const { return phase() == Phase::Idle || phase() == Phase::Silent; }
    // Its call is running (or queued) on the server thread.
    bool awaitingAnswer() const { return awaiting_; }

    // What the server weighs when it must drop a connection, as last seen by the
    // connection's own thread: may be read from any thread.
    Phase publishedPhase() const {
        return static_cast<Phase>(publishedPhase_.load(std::memory_order_relaxed));
    }
    Clock::time_point publishedSince() const {
        return Clock::time_point(Clock::duration(publishedSince_.load(std::memory_order_relaxed)));
    }
    // Set once by the server when it has chosen the connection to be dropped.
    bool markEvicted() { return !evicted_.exchange(true); }
    // Whether the server may still close it for a newcomer, on its own thread: not
    // while its call runs, nor while a request waits unread in the socket of a
    // silent or idle one. An answering one only as the server chose it: when its
    // peer has taken nothing for a while (the server checks the time, its thread
    // that nothing was taken since).
    bool mayBeEvicted() const;
    // While answering: looks whether the peer acknowledged bytes of the answer since
    // the last look (the socket's unacknowledged bytes shrank), and publishes the
    // phase. On the connection's own thread.
    void refreshTaken();
    // The end of the whole answer of a caller without rights (a base and a second more
    // for each step of its bytes, from its first byte written); max for others and
    // outside an answer.
    Clock::time_point answerDeadline(int baseMs, std::size_t bytesPerSecond) const;
    // Undoes markEvicted (the server's registry lock held); true when it was marked.
    bool unmarkEvicted() { return evicted_.exchange(false); }
    bool evicted() const { return evicted_.load(); }

    // The I/O thread the connection belongs to (null: the server thread), and its
    // number there; both set before the connection is served.
    XmlRpcIoThread* owner() const { return owner_; }
    std::uint64_t id() const { return id_; }
    void setOwner(XmlRpcIoThread* owner, std::uint64_t id) {
        owner_ = owner;
        id_ = id;
    }
    // The answer of the call handed to the server thread; then the connection goes on
    // with its input and output as after an event. Answers the new event mask.
    unsigned takeAnswer(bool fault, const XmlRpcValue& value);
    // The request being run came with a body larger than the buffers a connection
    // keeps: its parsed form is large too, and memory is worth giving back after it.
    bool largeRequest() const { return largeRequest_; }

    // The method name of a request body, its parameters into parameters; tooDeep tells
    // that values were nested beyond the decoding limit. With a bound the parse takes
    // its room from it as it grows, and overGrown tells that it ran out.
    static std::string parseRequestBody(std::string_view request, bool binMode, XmlRpcValue& parameters,
                                        bool& tooDeep, XmlRpcGrowthSource* bound = nullptr,
                                        bool* overGrown = nullptr);

protected:
    // Runs the request whose body is body() and appends its answer to the output.
    virtual void executeRequest();
    // The method name and parameters of the request (by default parseRequestBody of
    // body()); false answers the request with fault instead of running it.
    virtual bool parseRequest(std::string& name, XmlRpcValue& parameters, bool& tooDeep, XmlRpcValue& fault);
    std::string_view body() const { return body_; }
    // The body as it arrived (before a UTF-8 text was read into Windows-1252), and the
    // charset its texts are read by.
    std::string_view receivedBody() const { return received_; }
    XmlRpcCharset receivedCharset() const { return receivedCharset_; }
    // For a connection whose parseRequest reads receivedBody() only: body() then stays
    // as received, not read into Windows-1252.
    void readReceivedBodyOnly() { convertBody_ = false; }
    // For a connection whose values are UTF-8 (it reads receivedBody()): its
    // answers are written in UTF-8 as they are, never converted again.
    void answerInUtf8() { valuesUtf8_ = true; }
    // A request larger than the server takes is answered with a fault of
    // this code naming the limit, and its body read and dropped before the
    // connection closes (instead of a 413 and a reset while the peer sends).
    void faultOversizedRequests(int code) { oversizedFault_ = code; }

private:
    bool readInput();
    // Takes and answers complete requests while the output is drained; false ends the
    // connection at once.
    bool processInput();
    // One complete request at the start of the pending input, or false when it has not
    // all arrived (or is bad: then fail has been called).
    bool takeBinRequest();
    bool takeHttpRequest();
    bool writeOutput();
    // Reads nothing; processes and writes as far as the peer takes; the new event mask.
    unsigned proceed();
    void publish();
    // Before the write that ends a small answer: publishes the phase that
    // follows it, since the peer may act on the answer before publish() runs.
    void publishAnswered(Clock::time_point at);
    // Reports the line and, for HTTP, answers with the status before closing.
    void fail(const std::string& line, int status = 0);
    std::size_t pending() const { return in_.size() - inStart_; }
    std::string_view pendingInput() const { return std::string_view(in_).substr(inStart_); }
    std::size_t outPending() const { return out_.size() - outWritten_; }
    void consumeRequest(std::size_t length);
    void releaseLargeBuffers();
    // For a caller without rights (stranger_): takes bytes from the server's budget
    // into held; false when the budget has no room for them.
    bool holdBytes(std::size_t bytes, std::size_t& held);
    void giveBack(std::size_t& held);
    // For a caller without rights: makes heldInput_ cover what is pending and room
    // bytes more (at least what is left of the small allowance); false when not one
    // more byte may be read.
    bool holdInput(std::size_t room);
    // Gives back what heldInput_ holds beyond the pending input (all of it for a
    // caller with rights).
    void trimInput();
    // The parse's room (XmlRpcGrowthSource), taken into heldRequest_.
    std::size_t more(std::size_t atLeast) override;
    // A request of length body bytes begins: whether its caller has rights is asked
    // again; false when it is refused (a body larger than a caller without rights may
    // hold).
    bool beginRequest(std::size_t length);
    // A caller without rights whose request of this many bytes the budget has no room
    // for: HTTP "503 Service Unavailable" (Bin: a fault), and the connection closes.
    void refuseOverBudget(std::size_t bytes);
    // A caller without rights whose multicall holds more calls than it may, seen in
    // the part of its body that has arrived: the fault is answered and the connection
    // closes without reading the rest.
    void refuseMulticallEarly();
    // Whether the part of a caller without rights' multicall body that has arrived
    // holds more calls than it may (counting on from the last look).
    bool multicallPastCap(std::string_view arrived);

    // Appends the answer; a caller without rights gets a short fault instead when the
    // budget has no room for it.
    void appendAnswer(bool fault, const XmlRpcValue& value);
    void encodeAnswer(bool fault, const XmlRpcValue& value);

    XmlRpcConnectionHost& server_;
    std::string peerAddress_;
    std::string in_;             // received bytes; those before inStart_ are answered
    std::size_t inStart_ = 0;    // start of the request being assembled
    std::size_t headerScan_ = 0; // header-end search state, relative to inStart_
    bool headerDone_ = false;    // the current HTTP request's header is parsed
    std::size_t bodyStart_ = 0;  // relative to inStart_
    std::size_t bodyLength_ = 0;
    bool expectContinue_ = false;
    std::string contentCharset_; // charset parameter of the request's Content-Type
    bool acceptsUtf8_ = false;
    std::string out_; // answer bytes; those before outWritten_ are sent
    std::size_t outWritten_ = 0;
    std::string_view body_;
    std::string_view received_;
    XmlRpcCharset receivedCharset_ = XmlRpcCharset::Windows1252;
    bool convertBody_ = true;
    bool valuesUtf8_ = false;
    int oversizedFault_ = 0;  // 0: a 413 for a request too large
    std::size_t discard_ = 0; // bytes of a refused body still to drop
    std::string converted_;  // a UTF-8 request body in Windows-1252
    std::string answerBody_; // scratch for the XML answer body
    XmlRpcCharset answerCharset_ = XmlRpcCharset::Windows1252;
    bool keepAlive_ = true;
    bool binMode_ = false;
    bool eof_ = false;
    bool closing_ = false; // close once the output is written
    bool dropBeforeClose_ = false; // a refused request's bytes may still be arriving
    bool everReceived_ = false;
    bool awaiting_ = false; // the call is on the server thread
    // The request's caller has no rights: what it holds counts in the server's budget
    // (asked again for each request, as a sign-on may have changed it).
    bool stranger_ = false;
    bool readsAhead_ = true; // requests behind the one being answered are read ahead
    std::size_t heldInput_ = 0;   // of the budget: the input pending (and room for a read)
    std::size_t heldRequest_ = 0; // of the budget: the parsed form of the request in flight
    bool overGrown_ = false;      // the parse ran out of the budget's room
    std::size_t heldAnswer_ = 0;  // of the budget: the answer not yet taken
    bool largeRequest_ = false;   // the request being run is larger than kept buffers
    bool hadLarge_ = false;       // large buffers were held: memory goes back at the end
    // The calls counted so far in a caller without rights' multicall whose body is
    // still arriving (as multicallBeyond counts them), and how far its body was looked at.
    enum class CallCount : std::uint8_t { Unknown, Counting, Other };
    CallCount callCount_ = CallCount::Unknown;
    long long callsSeen_ = 0;
    std::size_t callsScanned_ = 0;
    XmlRpcIoThread* owner_ = nullptr;
    std::uint64_t id_ = 0;
    std::atomic<std::uint8_t> publishedPhase_{0};
    std::atomic<Clock::rep> publishedSince_{0};
    std::atomic<bool> evicted_{false};
    Clock::time_point acceptedAt_ = Clock::now();
    Clock::time_point requestStart_ = acceptedAt_;
    Clock::time_point idleSince_ = acceptedAt_;
    // The answer in flight: when the peer last acknowledged a byte of it, the bytes
    // not acknowledged then (ours and the socket's), when it began and its size.
    Clock::time_point lastTaken_ = acceptedAt_;
    std::size_t notTaken_ = 0;
    Clock::time_point answerStart_ = acceptedAt_;
    std::size_t answerBytes_ = 0;
    // Bytes written to the socket that its peer has not acknowledged.
    std::size_t unacknowledged() const;
    // Notes an acknowledgement since the last look (the bytes not taken shrank).
    void noteTaken(Clock::time_point now);
};

} // namespace XmlRpc
