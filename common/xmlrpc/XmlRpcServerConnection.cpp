#include "common/xmlrpc/XmlRpcServerConnection.h"

#include "common/xmlrpc/XmlRpcBinReader.h"
#include "common/xmlrpc/XmlRpcByteBudget.h"
#include "common/xmlrpc/XmlRpcConnectionHost.h"
#include "common/xmlrpc/XmlRpcDispatch.h"
#include "common/xmlrpc/XmlRpcHttp.h"
#include "common/xmlrpc/XmlRpcNumbers.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"
#include "common/xmlrpc/XmlRpcXmlScanner.h"

#include "common/Cp1252.h"
#include "common/Limits.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace XmlRpc {
namespace {

// Input is read in steps of at least this much beyond what the current request needs,
// so that pipelined requests arrive with few reads.
constexpr std::size_t kReadAhead = 64u << 10;
// A caller without rights' input is read this far beyond what arrived while the end
// of its request is not known yet.
constexpr std::size_t kStrangerReadStep = 4096;
// A refused request's rest up to this size is read and dropped before the close.
constexpr std::size_t kDiscardAtMost = LimitOf("refused rest");
// The send buffer of a caller without rights (the kernel doubles it).
constexpr int kStrangerSendBuffer = LimitOf("stranger send buffer");
// Buffers grown beyond this by one large call are given back afterwards.
constexpr std::size_t kKeepCapacity = 256u << 10;

std::string number(long long n) {
    std::string s;
    XmlRpcNumbers::appendInt(s, n);
    return s;
}

void setBe32At(std::string& out, std::size_t pos, std::uint32_t value) {
    out[pos] = static_cast<char>(value >> 24);
    out[pos + 1] = static_cast<char>(value >> 16);
    out[pos + 2] = static_cast<char>(value >> 8);
    out[pos + 3] = static_cast<char>(value);
}

void releaseIfLarge(std::string& buffer) {
    if (buffer.capacity() > kKeepCapacity) std::string().swap(buffer);
}

// Whether the body is a multicall holding more than maxCalls calls, told without
// parsing it: each call names its method in a member "methodName" (nested ones too);
// an XML call's own name tag holds the word twice more.
bool multicallBeyond(std::string_view body, bool binMode, int maxCalls) {
    constexpr std::string_view kWord = "methodName";
    const std::string_view name = "system.multicall";
    if (binMode) {
        if (body.size() < 4 + name.size() || body.substr(4, name.size()) != name) return false;
    } else {
        const std::size_t at = body.find("<methodName>");
        if (at == std::string_view::npos || body.substr(at + 12, name.size()) != name) return false;
    }
    long long count = binMode ? 0 : -2;
    for (std::size_t at = body.find(kWord); at != std::string_view::npos; at = body.find(kWord, at + kWord.size()))
        if (++count > maxCalls) return true;
    return false;
}

// The fault a multicall of more calls than its caller may make gets.
XmlRpcValue tooManyCallsFault(int maxCalls) {
    return XmlRpcConnectionHost::faultValue(-1, "system.multicall: too many calls (at most " + number(maxCalls) +
                                                    " in one request)");
}

// The fault a caller without rights gets while the budget has no room for its answer
// or its parsed request.
XmlRpcValue busyFault() {
    return XmlRpcConnectionHost::faultValue(
        -1, "server busy: the bytes of callers without rights are at their limit; try again later");
}

} // namespace

XmlRpcServerConnection::XmlRpcServerConnection(int fd, XmlRpcConnectionHost& server, std::string peerAddress)
    : XmlRpcSource(fd), server_(server), peerAddress_(std::move(peerAddress)) {
    XmlRpcTools::trace(2, [&] { return "XmlRpcServerConnection: new socket " + number(fd) + "."; });
    // Callers with rights are served before strangers whose bytes arrive at the same time.
    stranger_ = server_.isStranger(peerAddress_);
    readsAhead_ = server_.readsAhead(peerAddress_);
    setServedFirst(!stranger_);
    if (stranger_) {
        // Answers a caller without rights does not take fill a small send buffer
        // soon: its connection then shows that it stalls after a few hundred KB, not
        // after the megabytes the kernel would let its buffer grow to.
        const int bytes = kStrangerSendBuffer;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    }
    publish();
}

XmlRpcServerConnection::~XmlRpcServerConnection() {
    XmlRpcTools::log(4, "XmlRpcServerConnection dtor.");
    server_.dropConnection(this);
    closeSocket();
    giveBack(heldInput_);
    giveBack(heldRequest_);
    giveBack(heldAnswer_);
    // Whatever ended it (the peer, an error, a deadline, an eviction): large buffers
    // are freed now and the memory given back, not at some later large answer.
    const bool large = hadLarge_ || in_.capacity() > kKeepCapacity || out_.capacity() > kKeepCapacity ||
                       converted_.capacity() > kKeepCapacity || answerBody_.capacity() > kKeepCapacity;
    if (!large) return;
    std::string().swap(in_);
    std::string().swap(out_);
    std::string().swap(converted_);
    std::string().swap(answerBody_);
    server_.releaseMemory();
}

bool XmlRpcServerConnection::holdBytes(std::size_t bytes, std::size_t& held) {
    if (!stranger_ || bytes == 0) return true;
    XmlRpcByteBudget* budget = server_.strangerBudget();
    if (budget == nullptr) return true;
    if (!budget->tryTake(bytes, peerAddress_, heldInput_ + heldRequest_ + heldAnswer_)) return false;
    held += bytes;
    return true;
}

void XmlRpcServerConnection::giveBack(std::size_t& held) {
    if (held == 0) return;
    if (XmlRpcByteBudget* budget = server_.strangerBudget()) budget->give(held, peerAddress_);
    held = 0;
}

bool XmlRpcServerConnection::holdInput(std::size_t room) {
    const std::size_t want = pending() + room;
    if (!stranger_ || want <= heldInput_) return true;
    if (holdBytes(want - heldInput_, heldInput_)) return true;
    // A smaller step, as the request may need only a little more.
    constexpr std::size_t kSmallStep = 4096;
    if (room > kSmallStep && pending() + kSmallStep > heldInput_ &&
        holdBytes(pending() + kSmallStep - heldInput_, heldInput_))
        return true;
    // What is left of the connection's small allowance, which is never refused.
    const std::size_t total = heldInput_ + heldRequest_ + heldAnswer_;
    if (total < XmlRpcByteBudget::kSmallHold) holdBytes(XmlRpcByteBudget::kSmallHold - total, heldInput_);
    return heldInput_ > pending();
}

void XmlRpcServerConnection::trimInput() {
    if (!stranger_) {
        giveBack(heldInput_);
        return;
    }
    if (heldInput_ <= pending()) return;
    std::size_t extra = heldInput_ - pending();
    heldInput_ -= extra;
    giveBack(extra);
}

std::size_t XmlRpcServerConnection::more(std::size_t atLeast) {
    // Small steps: a small request's parse stays within the allowance never refused.
    constexpr std::size_t kStep = 16u << 10;
    for (const std::size_t bytes : {std::max(atLeast, kStep), atLeast})
        if (holdBytes(bytes, heldRequest_)) return bytes;
    return 0;
}

void XmlRpcServerConnection::refuseOverBudget(std::size_t bytes) {
    const XmlRpcByteBudget* budget = server_.strangerBudget();
    const std::string line = "XmlRpcServerConnection: callers without rights hold " +
                             number(static_cast<long long>(budget ? budget->held() : 0)) + " of " +
                             number(static_cast<long long>(budget ? budget->limit() : 0)) +
                             " bytes; a request of " + number(static_cast<long long>(bytes)) + " bytes from " +
                             peerAddress_ + " refused.";
    dropBeforeClose_ = true; // the body may still be arriving
    if (!binMode_) {
        fail(line, 503);
        return;
    }
    fail(line);
    appendAnswer(true, busyFault());
}

bool XmlRpcServerConnection::multicallPastCap(std::string_view arrived) {
    constexpr std::string_view kWord = "methodName";
    constexpr std::string_view kName = "system.multicall";
    // Where an XML call names its method, when the part that arrived does not show it.
    constexpr std::size_t kNameWithin = 1024;
    const int maxCalls = server_.strangerMulticallCalls();
    if (!stranger_ || maxCalls <= 0 || callCount_ == CallCount::Other) return false;
    if (callCount_ == CallCount::Unknown) {
        std::size_t nameAt;
        if (binMode_) {
            nameAt = 4;
        } else {
            const std::size_t tag = arrived.find("<methodName>");
            if (tag == std::string_view::npos) {
                if (arrived.size() >= kNameWithin) callCount_ = CallCount::Other; // the whole body decides
                return false;
            }
            nameAt = tag + 12;
        }
        if (arrived.size() < nameAt + kName.size()) return false;
        if (arrived.substr(nameAt, kName.size()) != kName) {
            callCount_ = CallCount::Other;
            return false;
        }
        callCount_ = CallCount::Counting;
        callsSeen_ = binMode_ ? 0 : -2; // an XML call's own name tag holds the word twice
        callsScanned_ = 0;
    }
    // A word cut at the end of what arrived is counted once the rest is there.
    std::size_t at = callsScanned_ >= kWord.size() ? callsScanned_ - (kWord.size() - 1) : 0;
    for (at = arrived.find(kWord, at); at != std::string_view::npos; at = arrived.find(kWord, at + kWord.size()))
        if (++callsSeen_ > maxCalls) return true;
    callsScanned_ = arrived.size();
    return false;
}

void XmlRpcServerConnection::refuseMulticallEarly() {
    const int maxCalls = server_.strangerMulticallCalls();
    const std::size_t arrived = pending() - bodyStart_;
    const std::size_t rest = bodyLength_ - arrived;
    server_.connectionError("XmlRpcServerConnection: a multicall of more than " + number(maxCalls) +
                            " calls from " + peerAddress_ + " refused before the rest of its body; closed.");
    if (rest <= kDiscardAtMost) {
        // A short rest is read and dropped, so the fault reaches the peer before the close.
        consumeRequest(bodyStart_ + arrived);
        discard_ = rest;
    } else {
        in_.clear();
        inStart_ = 0;
        consumeRequest(0);
        closing_ = true;
        dropBeforeClose_ = true;
    }
    keepAlive_ = false;
    answerCharset_ = XmlRpcCharset::Windows1252;
    appendAnswer(true, tooManyCallsFault(maxCalls));
}

void XmlRpcServerConnection::close() {
    if (dropBeforeClose_) {
        // What the peer sent before it saw the answer is dropped unread (up to a
        // bound): a close with bytes waiting would reset the connection and could
        // take the answer with it.
        in_.resize(kReadAhead); // room the kernel may write to (it copies nothing)
        for (std::size_t dropped = 0; dropped < kDiscardAtMost;) {
            const ssize_t n = ::recv(getfd(), in_.data(), in_.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (n <= 0) break;
            dropped += static_cast<std::size_t>(n);
        }
    }
    if (outPending() > 0) {
        // An answer its peer does not take is dropped with the connection, not left
        // to the kernel to deliver: a reset frees its buffers at once.
        const linger reset{1, 0};
        ::setsockopt(getfd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    closeSocket();
    server_.releaseConnection(this); // destroys this
}

void XmlRpcServerConnection::publish() {
    publishedPhase_.store(static_cast<std::uint8_t>(phase()), std::memory_order_relaxed);
    publishedSince_.store(phaseSince().time_since_epoch().count(), std::memory_order_relaxed);
}

void XmlRpcServerConnection::publishAnswered(Clock::time_point at) {
    // A large rest may go out in parts: it stays published as answering.
    constexpr std::size_t kSurelyOneWrite = 4096;
    if (outPending() > kSurelyOneWrite || awaiting_ || closing_ || pending() > 0) return;
    publishedSince_.store(at.time_since_epoch().count(), std::memory_order_relaxed);
    publishedPhase_.store(static_cast<std::uint8_t>(everReceived_ ? Phase::Idle : Phase::Silent),
                          std::memory_order_relaxed);
}

bool XmlRpcServerConnection::mayBeEvicted() const {
    switch (phase()) {
    case Phase::Running:
        return false;
    case Phase::Answering:
    case Phase::Receiving:
        return true;
    case Phase::Silent:
    case Phase::Idle:
        break;
    }
    int waiting = 0;
    return ::ioctl(getfd(), FIONREAD, &waiting) != 0 || waiting == 0;
}

std::size_t XmlRpcServerConnection::unacknowledged() const {
    int bytes = 0; // the socket's send queue: written, not yet acknowledged
    if (::ioctl(getfd(), TIOCOUTQ, &bytes) != 0 || bytes < 0) return 0;
    return static_cast<std::size_t>(bytes);
}

void XmlRpcServerConnection::noteTaken(Clock::time_point now) {
    const std::size_t left = outPending() + unacknowledged();
    if (left < notTaken_) lastTaken_ = now;
    notTaken_ = left;
}

void XmlRpcServerConnection::refreshTaken() {
    if (outPending() == 0) return;
    noteTaken(Clock::now());
    publish();
}

XmlRpcServerConnection::Clock::time_point XmlRpcServerConnection::answerDeadline(int baseMs,
                                                                                 std::size_t bytesPerSecond) const {
    if (!stranger_ || outPending() == 0 || baseMs <= 0 || bytesPerSecond == 0) return Clock::time_point::max();
    return answerStart_ + std::chrono::milliseconds(baseMs) +
           std::chrono::seconds(static_cast<long long>(answerBytes_ / bytesPerSecond));
}

XmlRpcServerConnection::ConnectionState XmlRpcServerConnection::state() const {
    if (outPending() > 0) return ConnectionState::WriteResponse;
    if (headerDone_ || (binMode_ && pending() > 0)) return ConnectionState::ReadRequest;
    return ConnectionState::ReadHeader;
}

XmlRpcServerConnection::Phase XmlRpcServerConnection::phase() const {
    if (awaiting_) return Phase::Running;
    if (outPending() > 0) return Phase::Answering;
    if (pending() > 0) return Phase::Receiving;
    return everReceived_ ? Phase::Idle : Phase::Silent;
}

XmlRpcServerConnection::Clock::time_point XmlRpcServerConnection::phaseSince() const {
    switch (phase()) {
    case Phase::Silent:
        return acceptedAt_;
    case Phase::Idle:
        return idleSince_;
    case Phase::Receiving:
        return requestStart_;
    case Phase::Answering:
        return lastTaken_;
    case Phase::Running:
        return requestStart_;
    }
    return acceptedAt_;
}

unsigned XmlRpcServerConnection::handleEvent(unsigned eventType) {
    XmlRpcTools::log(5, "XmlRpcServerConnection::handleEvent.");
    if ((eventType & XmlRpcDispatch::ReadableEvent) && !closing_ && !awaiting_ && outPending() == 0 &&
        !readInput()) {
        publish();
        return 0;
    }
    const unsigned mask = proceed();
    publish();
    return mask;
}

unsigned XmlRpcServerConnection::takeAnswer(bool fault, const XmlRpcValue& value) {
    awaiting_ = false;
    appendAnswer(fault, value);
    const unsigned mask = proceed();
    publish();
    return mask;
}

unsigned XmlRpcServerConnection::proceed() {
    // An answer written whole lets the requests that arrived behind it go on at once:
    // their bytes are already read, so no further event would come for them.
    for (;;) {
        if (!processInput()) return 0;
        const bool answered = outPending() > 0;
        if (!writeOutput()) return 0;
        if (!answered || outPending() > 0 || awaiting_ || closing_ || pending() == 0) break;
    }
    if (outPending() > 0) return XmlRpcDispatch::WritableEvent;
    if (awaiting_) return kParked;
    if (closing_) return 0;
    if (eof_) {
        if (pending() > 0) {
            if (binMode_ || headerDone_)
                server_.connectionError("XmlRpcServerConnection::readRequest: EOF while reading request");
            else
                server_.connectionError("XmlRpcServerConnection::readHeader: EOF while reading header");
        }
        XmlRpcTools::log(4, "XmlRpcServerConnection::handleEvent: EOF");
        return 0;
    }
    return XmlRpcDispatch::ReadableEvent;
}

bool XmlRpcServerConnection::readInput() {
    if (inStart_ > 0 && (inStart_ == in_.size() || inStart_ >= in_.size() / 2)) {
        in_.erase(0, inStart_);
        inStart_ = 0;
    }
    std::size_t need = XmlRpcConnectionHost::kMaxHeaderSize;
    if (binMode_ || headerDone_) need = headerDone_ ? bodyStart_ + bodyLength_ : 8;
    std::size_t limit = inStart_ + std::max(need, kReadAhead);
    // A caller without rights, and any the server reads one call at a time, gets
    // no read-ahead: nothing of a request pipelined behind its current one is read
    // before that one is answered (up to a step while its header's end is not
    // known yet).
    if (stranger_ || !readsAhead_) limit = inStart_ + (headerDone_ ? need : pending() + kStrangerReadStep);
    if (in_.size() >= limit) return true; // enough to go on with
    // A caller without rights reads only what the budget holds for it: the bytes
    // pending and one step more (no further than its request), taken as they come.
    if (!holdInput(std::min(need > pending() ? need - pending() : 1, kReadAhead))) {
        refuseOverBudget(headerDone_ ? bodyLength_ : pending());
        return true;
    }
    if (stranger_) limit = std::min(limit, inStart_ + heldInput_);
    const std::size_t before = pending();
    const bool read = XmlRpcSocket::readAvailable(getfd(), in_, eof_, limit);
    trimInput();
    if (!read) {
        if (pending() > 0)
            server_.connectionError(std::string(headerDone_
                                                    ? "XmlRpcServerConnection::readRequest: read error ("
                                                    : "XmlRpcServerConnection::readHeader: error while "
                                                      "reading header (") +
                                    XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    if (pending() > before) {
        everReceived_ = true;
        if (before == 0) requestStart_ = Clock::now();
    }
    XmlRpcTools::trace(4, [&] {
        return "XmlRpcServerConnection::readInput: " + number(static_cast<long long>(pending())) +
               " bytes pending.";
    });
    return true;
}

bool XmlRpcServerConnection::processInput() {
    while (!closing_ && !awaiting_ && outPending() == 0 && pending() > 0) {
        if (discard_ > 0) { // the body of a request refused for its size
            const std::size_t n = std::min(discard_, pending());
            inStart_ += n;
            discard_ -= n;
            if (discard_ > 0) break;
            closing_ = true;
            break;
        }
        if (!binMode_) {
            const std::string_view input = pendingInput();
            const std::size_t n = std::min<std::size_t>(input.size(), 3);
            if (input.compare(0, n, std::string_view("Bin", n)) == 0 && !headerDone_) {
                if (n < 3) return true; // too early to tell
                binMode_ = true;
            }
        }
        const bool complete = binMode_ ? takeBinRequest() : takeHttpRequest();
        if (closing_ && outPending() == 0 && !awaiting_) return false; // failed without an answer
        if (!complete) break;
        if (!writeOutput()) return false;
    }
    return true;
}

bool XmlRpcServerConnection::takeBinRequest() {
    const std::string_view input = pendingInput();
    if (input.size() < 8) return false;
    if (input.compare(0, 3, "Bin") != 0) {
        fail("XmlRpcServerConnection::readHeader: not a Bin frame");
        return false;
    }
    const auto length = static_cast<std::int32_t>(be32At(input, 4));
    if (length < 0) {
        fail("XmlRpcServerConnection::readHeader: Invalid Content-length specified (" + number(length) +
             ").");
        return false;
    }
    if (static_cast<std::size_t>(length) > server_.maxRequestSize()) {
        fail("XmlRpcServerConnection::readHeader: Content-length too large (" + number(length) + ").");
        return false;
    }
    if (const std::string refusal = server_.browserRefusal(Http::Header{}); !refusal.empty()) {
        fail("XmlRpcServerConnection::readHeader: refused Bin frame (" + refusal + ") from " + peerAddress());
        return false;
    }
    if (!headerDone_) { // the frame's length is known now, before its body is read
        if (!beginRequest(static_cast<std::size_t>(length))) return false;
    }
    bodyStart_ = 8;
    bodyLength_ = static_cast<std::size_t>(length);
    headerDone_ = true;
    keepAlive_ = true;
    if (input.size() < bodyStart_ + bodyLength_) {
        if (!multicallPastCap(input.substr(bodyStart_))) return false;
        refuseMulticallEarly();
        return true;
    }
    body_ = input.substr(bodyStart_, bodyLength_); // exactly the announced bytes
    received_ = body_;
    receivedCharset_ = XmlRpcCharset::Windows1252;
    executeRequest();
    consumeRequest(bodyStart_ + bodyLength_);
    return true;
}

bool XmlRpcServerConnection::takeHttpRequest() {
    const std::string_view input = pendingInput();
    if (!headerDone_) {
        const std::size_t end = Http::findHeaderEnd(input, headerScan_);
        if (end == std::string_view::npos) {
            if (input.size() >= XmlRpcConnectionHost::kMaxHeaderSize)
                fail("XmlRpcServerConnection::readHeader: header too long", 400);
            return false;
        }
        if (end > XmlRpcConnectionHost::kMaxHeaderSize) {
            fail("XmlRpcServerConnection::readHeader: header too long", 400);
            return false;
        }
        Http::Header header;
        if (!Http::parseHeader(input.substr(0, end), header)) {
            fail("XmlRpcServerConnection::readHeader: malformed header", 400);
            return false;
        }
        if (!header.transferEncoding.empty()) {
            fail("XmlRpcServerConnection::readHeader: Transfer-Encoding not supported", 501);
            return false;
        }
        if (header.badLength) {
            fail("XmlRpcServerConnection::readHeader: Invalid Content-length specified.", 400);
            return false;
        }
        if (const std::string refusal = server_.browserRefusal(header); !refusal.empty()) {
            fail("XmlRpcServerConnection::readHeader: refused " + refusal + " from " + peerAddress(), 403);
            return false;
        }
        if (header.length > server_.maxRequestSize() && oversizedFault_ != 0) {
            server_.connectionError("XmlRpcServerConnection::readHeader: Content-length too large (" +
                                    number(static_cast<long long>(header.length)) + ").");
            keepAlive_ = false;
            answerCharset_ = XmlRpcCharset::Windows1252;
            appendAnswer(
                true, XmlRpcConnectionHost::faultValue(
                          oversizedFault_, "the request of " + number(static_cast<long long>(header.length)) +
                                               " bytes is larger than this service reads (at most " +
                                               number(static_cast<long long>(server_.maxRequestSize())) +
                                               " bytes); nothing written"));
            discard_ = static_cast<std::size_t>(header.length);
            consumeRequest(end);
            return true;
        }
        if (header.length > server_.maxRequestSize()) {
            fail("XmlRpcServerConnection::readHeader: Content-length too large (" +
                     number(static_cast<long long>(header.length)) + ").",
                 413);
            return false;
        }
        if (!beginRequest(static_cast<std::size_t>(header.length))) return false;
        bodyStart_ = end;
        bodyLength_ = static_cast<std::size_t>(header.length);
        keepAlive_ = Http::keepAlive(header);
        expectContinue_ = Http::hasToken(header.expect, "100-continue");
        contentCharset_.assign(Http::charsetOf(header.contentType));
        acceptsUtf8_ =
            Http::hasToken(header.acceptCharset, "utf-8") || Http::hasToken(header.acceptCharset, "utf8");
        headerDone_ = true;
        XmlRpcTools::trace(3, [&] {
            return "XmlRpcServerConnection::readHeader: specified content length is " +
                   number(static_cast<long long>(bodyLength_)) + ".";
        });
    }
    if (input.size() < bodyStart_ + bodyLength_) {
        if (multicallPastCap(input.substr(bodyStart_))) {
            refuseMulticallEarly();
            return true;
        }
        if (expectContinue_) {
            expectContinue_ = false;
            out_.append(Http::kContinue);
        }
        return false;
    }
    body_ = input.substr(bodyStart_, bodyLength_);
    received_ = body_;
    // Texts are read by the request's own declaration, else its Content-Type charset,
    // else as UTF-8 when they are valid UTF-8 beyond ASCII; the answer follows suit.
    XmlRpcCharset charset = XmlRpcCharset::Windows1252;
    const bool declared =
        charsetByName(xmlDeclaredEncoding(body_), charset) || charsetByName(contentCharset_, charset);
    if (!declared) charset = messageCharset(body_, {});
    answerCharset_ = charset;
    receivedCharset_ = charset;
    if (!declared && charset == XmlRpcCharset::Windows1252 && acceptsUtf8_ && isAscii(body_))
        answerCharset_ = XmlRpcCharset::Utf8;
    if (convertBody_ && charset == XmlRpcCharset::Utf8 && !isAscii(body_)) {
        converted_ = Utf8ToCp1252(body_);
        body_ = converted_;
    }
    executeRequest();
    if (!keepAlive_) closing_ = true;
    consumeRequest(bodyStart_ + bodyLength_);
    return true;
}

bool XmlRpcServerConnection::beginRequest(std::size_t length) {
    stranger_ = server_.isStranger(peerAddress_);
    setServedFirst(!stranger_);
    largeRequest_ = length > kKeepCapacity;
    trimInput();
    // A body larger than a caller without rights may hold is refused before it is
    // read; a smaller one is counted as it arrives.
    XmlRpcByteBudget* budget = stranger_ ? server_.strangerBudget() : nullptr;
    if (budget == nullptr || length <= budget->connectionShare()) return true;
    budget->noteRefusal();
    refuseOverBudget(length);
    return false;
}

void XmlRpcServerConnection::consumeRequest(std::size_t length) {
    inStart_ += length;
    callCount_ = CallCount::Unknown;
    headerDone_ = false;
    headerScan_ = 0;
    bodyStart_ = bodyLength_ = 0;
    body_ = {};
    received_ = {};
    expectContinue_ = false;
    trimInput();
    if (pending() > 0) requestStart_ = Clock::now();
}

void XmlRpcServerConnection::fail(const std::string& line, int status) {
    server_.connectionError(line);
    if (status != 0 && !binMode_) {
        out_.append(Http::errorResponse(status));
    }
    in_.clear();
    inStart_ = 0;
    closing_ = true;
}

bool XmlRpcServerConnection::writeOutput() {
    if (outPending() == 0) return true;
    const std::size_t before = outWritten_;
    // Taken before the write: once the bytes are out the peer may act on them
    // (another connection's call, say), and its phases must start later than ours.
    const Clock::time_point now = Clock::now();
    publishAnswered(now);
    if (!XmlRpcSocket::nbWrite(getfd(), out_, outWritten_)) {
        server_.connectionError("XmlRpcServerConnection::writeResponse: write error (" +
                                XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    if (outWritten_ > before) noteTaken(now);
    XmlRpcTools::trace(3, [&] {
        return "XmlRpcServerConnection::writeResponse: wrote " + number(static_cast<long long>(outWritten_)) +
               " of " + number(static_cast<long long>(out_.size())) + " bytes.";
    });
    if (outPending() > 0) return true;
    out_.clear();
    outWritten_ = 0;
    giveBack(heldAnswer_);
    idleSince_ = now;
    releaseLargeBuffers();
    return true;
}

void XmlRpcServerConnection::releaseLargeBuffers() {
    const bool large = hadLarge_ || out_.capacity() > kKeepCapacity || in_.capacity() > kKeepCapacity ||
                       converted_.capacity() > kKeepCapacity || answerBody_.capacity() > kKeepCapacity;
    if (!large) return;
    hadLarge_ = false;
    releaseIfLarge(out_);
    releaseIfLarge(converted_);
    releaseIfLarge(answerBody_);
    if (pending() == 0) {
        std::string().swap(in_);
        inStart_ = 0;
    }
    server_.releaseMemory();
}

std::string XmlRpcServerConnection::parseRequestBody(std::string_view request, bool binMode,
                                                     XmlRpcValue& parameters, bool& tooDeep,
                                                     XmlRpcGrowthSource* bound, bool* overGrown) {
    tooDeep = false;
    if (binMode) {
        XmlRpcBinReader reader(request);
        if (bound) reader.bound(*bound);
        std::string_view name;
        std::int32_t count;
        if (!reader.readCountedBytes(name) || !reader.readBe32(count) || count < 0) return {};
        auto& elements = parameters.asArray();
        if (!bound && static_cast<std::size_t>(count) <= reader.remaining() / 4)
            elements.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            elements.emplace_back();
            if (!elements.back().readBin(reader)) {
                if (overGrown) *overGrown = reader.overGrown();
                tooDeep = reader.tooDeep();
                return tooDeep ? std::string(name) : std::string();
            }
        }
        return std::string(name);
    }
    XmlRpcXmlScanner scanner(request);
    if (bound) scanner.bound(*bound);
    std::size_t offset = 0;
    std::string name(scanner.tagContentView("<methodName>", offset));
    if (!name.empty() && scanner.skipPastTag("<params>", offset)) {
        int count = 0;
        while (scanner.nextTagMatches("<param>", offset)) {
            XmlRpcValue value;
            value.readXml(scanner, offset);
            if (scanner.overGrown()) {
                if (overGrown) *overGrown = true;
                return name;
            }
            if (scanner.tooDeep()) {
                tooDeep = true;
                return name;
            }
            parameters.at(count++) = std::move(value);
            scanner.nextTagMatches("</param>", offset);
        }
        scanner.nextTagMatches("</params>", offset);
    }
    return name;
}

bool XmlRpcServerConnection::parseRequest(std::string& name, XmlRpcValue& parameters, bool& tooDeep,
                                          XmlRpcValue& fault) {
    // A body cut short (its XML ends inside a value, between two calls of a
    // multicall ...) runs nothing of it. An empty body names no method.
    if (!binMode_ && !body_.empty() && !XmlRpcXmlScanner(body_).endsWithTag("</methodCall>")) {
        fault = XmlRpcConnectionHost::faultValue(-1, "request not well formed: its XML ends before the call does");
        return false;
    }
    const bool bounded = stranger_ && server_.strangerBudget() != nullptr;
    name = parseRequestBody(body_, binMode_, parameters, tooDeep, bounded ? this : nullptr, &overGrown_);
    return true;
}

void XmlRpcServerConnection::executeRequest() {
    XmlRpcValue parameters, refusal;
    bool tooDeep = false;
    std::string name;
    // A stranger's multicall beyond its cap is refused before it is parsed.
    if (stranger_ && server_.strangerMulticallCalls() > 0 &&
        multicallBeyond(body_, binMode_, server_.strangerMulticallCalls())) {
        appendAnswer(true, tooManyCallsFault(server_.strangerMulticallCalls()));
        return;
    }
    // The parsed form of a stranger's request is held beside its body until answered,
    // each part taken from the budget as the parse builds it.
    overGrown_ = false;
    const bool parsed = parseRequest(name, parameters, tooDeep, refusal);
    if (largeRequest_) hadLarge_ = true;
    if (overGrown_) {
        server_.connectionError("XmlRpcServerConnection: callers without rights hold their limit of bytes; "
                                "the call of " +
                                peerAddress_ + " answered with a fault instead of running.");
        parameters.reset();
        appendAnswer(true, busyFault());
        return;
    }
    if (!parsed) {
        appendAnswer(true, refusal);
        return;
    }
    XmlRpcTools::trace(
        2, [&] { return "XmlRpcServerConnection::executeRequest: server calling method '" + name + "'"; });
    if (owner_) {
        XmlRpcValue result;
        bool fault = false;
        if (server_.runCallHere(name, parameters, tooDeep, peerAddress_, result, fault)) {
            appendAnswer(fault, result);
            return;
        }
        // the answer comes back through takeAnswer
        awaiting_ = true;
        requestStart_ = Clock::now();
        server_.submitCall(*this, std::move(name), std::move(parameters), tooDeep);
        return;
    }
    XmlRpcValue result;
    const bool fault = server_.runCall(name, parameters, tooDeep, peerAddress_, result);
    appendAnswer(fault, result);
}

void XmlRpcServerConnection::appendAnswer(bool fault, const XmlRpcValue& value) {
    giveBack(heldRequest_); // the request is done with
    const std::size_t start = out_.size();
    const bool first = outPending() == 0;
    encodeAnswer(fault, value);
    if (XmlRpcByteBudget* budget = stranger_ ? server_.strangerBudget() : nullptr) {
        std::size_t bytes = out_.size() - start;
        if (!budget->tryTake(bytes, peerAddress_, heldInput_ + heldRequest_ + heldAnswer_)) {
            out_.resize(start);
            encodeAnswer(true, busyFault());
            bytes = out_.size() - start;
            budget->take(bytes, peerAddress_); // a short fault: held whether it fits or not
        }
        heldAnswer_ += bytes;
    }
    if (first) { // an answer begins: its deadlines run from now
        answerStart_ = lastTaken_ = Clock::now();
        answerBytes_ = out_.size() - start;
        notTaken_ = outPending() + unacknowledged();
    }
}

void XmlRpcServerConnection::encodeAnswer(bool fault, const XmlRpcValue& value) {
    const std::size_t limit = server_.maxAnswerSize();
    const std::size_t start = out_.size();
    if (binMode_) {
        out_ += "Bin";
        out_ += static_cast<char>(fault ? 0xFF : 0x01);
        out_.append(4, '\0');
        value.writeBin(out_);
        const std::size_t length = out_.size() - start - 8;
        if (length > limit && !fault) {
            out_.resize(start);
            encodeAnswer(true, XmlRpcConnectionHost::faultValue(
                                   -1, "answer too large (at most " + number(static_cast<long long>(limit)) +
                                           " bytes)"));
            return;
        }
        setBe32At(out_, start + 4, static_cast<std::uint32_t>(length));
        return;
    }
    std::string& body = answerBody_;
    body.clear();
    if (valuesUtf8_) answerCharset_ = XmlRpcCharset::Utf8;
    body += "<?xml version=\"1.0\" encoding=\"";
    body += charsetName(answerCharset_);
    body += fault ? "\"?>\r\n<methodResponse><fault>\r\n\t" : "\"?>\r\n<methodResponse><params><param>";
    value.writeXml(body);
    body += fault ? "\r\n</fault></methodResponse>\r\n" : "</param></params></methodResponse>\r\n";
    if (body.size() > limit && !fault) {
        encodeAnswer(true, XmlRpcConnectionHost::faultValue(-1, "answer too large (at most " +
                                                                    number(static_cast<long long>(limit)) +
                                                                    " bytes)"));
        return;
    }
    if (answerCharset_ == XmlRpcCharset::Utf8 && !valuesUtf8_ && !isAscii(body)) body = Cp1252ToUtf8(body);
    Http::appendResponseHead(out_, body.size(), charsetName(answerCharset_));
    out_ += body;
    XmlRpcTools::trace(5, [&] { return "XmlRpcServerConnection::generateResponse:\n" + out_.substr(start); });
}

} // namespace XmlRpc
