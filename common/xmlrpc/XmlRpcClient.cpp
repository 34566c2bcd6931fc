/*
 * Makes blocking XML-RPC calls over a non-blocking socket, as XML over HTTP or as binary frames.
 * execute opens or reuses the connection, builds the request and then runs the dispatcher, which
 * calls handleEvent to move the state from WriteRequest through ReadHeader and ReadResponse to
 * Idle, where the answer is parsed. NoConnection marks a failed or closed connection. One retry is
 * shared by all the steps of a call, and an Idle connection is kept for the next one.
 */
#include "common/xmlrpc/XmlRpcClient.h"

#include "common/xmlrpc/XmlRpcBinReader.h"
#include "common/xmlrpc/XmlRpcCharset.h"
#include "common/xmlrpc/XmlRpcHttp.h"
#include "common/xmlrpc/XmlRpcNumbers.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"
#include "common/xmlrpc/XmlRpcXmlScanner.h"

#include "common/Cp1252.h"

#include <algorithm>
#include <atomic>

namespace XmlRpc {
namespace {

const char* const kUserAgent = "XMLRPC++ 0.7";

// Clears a flag however the scope ends.
class ClearFlagOnExit {
public:
    // Holds a reference, so the flag must outlive this object.
    explicit ClearFlagOnExit(bool& flag) : flag_(flag) {}
    ~ClearFlagOnExit() { flag_ = false; }
    ClearFlagOnExit(const ClearFlagOnExit&) = delete;
    ClearFlagOnExit& operator=(const ClearFlagOnExit&) = delete;

private:
    bool& flag_;
};

std::string number(long long n) {
    std::string s;
    XmlRpcNumbers::appendInt(s, n);
    return s;
}

} // namespace

// Splits the URL by hand. For "panel:9000/x" hostEnd is 5 and portEnd 10, which leaves the host
// "panel", the port digits 9000 and the path "/x". Without a port 80 is used, and without a path
// "/RPC2".
XmlRpcClient::XmlRpcClient(const std::string& url)
    : connectTimeoutMs_(kDefaultConnectTimeoutMs), replyTimeoutMs_(kDefaultReplyTimeoutMs),
      maxResponseSize_(kDefaultMaxResponseSize) {
    XmlRpcTools::trace(1, [&] { return "XmlRpcClient new client: url " + url; });
    std::string scheme;
    std::size_t hostStart = 0;
    if (const std::size_t sep = url.find("://"); sep != std::string::npos) {
        scheme = url.substr(0, sep);
        hostStart = sep + 3;
    }
    std::size_t hostEnd = url.find_first_of(":/", hostStart);
    if (hostEnd == std::string::npos) hostEnd = url.size();
    std::string host = url.substr(hostStart, hostEnd - hostStart);
    std::size_t pos = hostEnd;
    int port = 80;
    if (pos < url.size() && url[pos] == ':') {
        const std::size_t portEnd = std::min(url.find('/', pos + 1), url.size());
        port = XmlRpcNumbers::leadingDigits(std::string_view(url).substr(pos + 1, portEnd - pos - 1));
        pos = portEnd;
    }
    std::string path = pos < url.size() ? url.substr(pos) : std::string();
    if (scheme.find("udp") == std::string::npos) {
        host_ = std::move(host);
        port_ = port;
        path_ = path.empty() ? "/RPC2" : std::move(path);
    } else {
        // The local socket's path may hold slashes, so the two pieces split above are joined
        // again. host_ stays empty, which is how doConnect knows to open a local socket.
        localPath_ = host + path;
        path_ = "/RPC2";
    }
    // Tested apart from "udp", so a scheme holding both gives binary frames over a local socket.
    binMode_ = scheme.find("bin") != std::string::npos;
    setKeepOpen(true);
}

XmlRpcClient::~XmlRpcClient() {
    // The dispatcher was given a pointer to this object, so it must let go before the object is
    // gone.
    dispatcher_.unwatchSource(this);
    closeSocket();
}

void XmlRpcClient::close() {
    XmlRpcTools::log(4, "XmlRpcClient::close.");
    state_ = ClientState::NoConnection;
    dispatcher_.unwatchSource(this);
    closeSocket();
}

bool XmlRpcClient::execute(const std::string& method, const XmlRpcValue& parameters, XmlRpcValue& result) {
    XmlRpcTools::trace(1, [&] { return "XmlRpcClient::execute: method " + method; });
    // The dispatcher or giveUp_ may run code that calls back into this client. Such a nested call
    // is turned away before it can reset the fields of the running one.
    if (executing_) return false;
    executing_ = true;
    ClearFlagOnExit clearExecuting(executing_);
    sendAttempts_ = 0;
    faultReceived_ = false;
    requestSent_ = false;
    answerStatus_ = 0;
    connectFailed_ = false;
    requestStarted_ = false;
    notReached_ = false;

    if (!openConnection() || !generateRequest(method, parameters)) return failed();
    // Reset only after the request is built, so a caller may pass the same value as parameters and
    // result.
    result.reset();
    if (!waitForResponse()) return failed();
    // waitForResponse also returns true when the connection failed, so only Idle means that a
    // whole answer is in response_.
    if (state_ == ClientState::Idle && parseResponse(result)) {
        XmlRpcTools::trace(1, [&] { return "XmlRpcClient::execute: method " + method + " completed."; });
        response_.clear();
        return true;
    }
    return failed();
}

bool XmlRpcClient::failed() {
    // True only when connecting failed and no byte of the request was written in any attempt of
    // this call, so the server cannot have seen the call.
    notReached_ = connectFailed_ && !requestStarted_;
    return false;
}

void XmlRpcClient::noteConnectError(int error) {
    if (XmlRpcSocket::isNotReachedError(error)) connectFailed_ = true;
}

// Runs the dispatcher until the call has ended, well or badly, and returns false only when it was
// given up or ran out of time. Both of those close the connection, so a late answer cannot be
// taken for that of the next call.
bool XmlRpcClient::waitForResponse() {
    const Clock::time_point started = Clock::now();
    while (state_ != ClientState::Idle && state_ != ClientState::NoConnection) {
        const Clock::time_point now = Clock::now();
        Clock::time_point deadline = Clock::time_point::max();
        // The reply limit runs from the start of the whole wait, the connect limit from the latest
        // connect. With 10000 and 3000 ms, a retry begun after 2 s may connect until 5 s, but the
        // answer is still due at 10 s. A limit of 0 or less is not applied.
        if (replyTimeoutMs_ > 0) deadline = started + std::chrono::milliseconds(replyTimeoutMs_);
        const bool connecting = !connected_ && connectTimeoutMs_ > 0;
        if (connecting)
            deadline = std::min(deadline, connectStarted_ + std::chrono::milliseconds(connectTimeoutMs_));
        if ((giveUp_ && giveUp_()) || now >= giveUpAt_) {
            XmlRpcTools::error("Error in XmlRpcClient::execute: call given up.");
            close();
            return false;
        }
        if (now >= deadline) {
            if (!connected_) connectFailed_ = true; // nothing was written on this connection
            if (connecting &&
                (replyTimeoutMs_ <= 0 || now < started + std::chrono::milliseconds(replyTimeoutMs_)))
                XmlRpcTools::error("Error in XmlRpcClient::execute: Could not connect to server within " +
                                   number(connectTimeoutMs_) + " ms.");
            else
                XmlRpcTools::error("Error in XmlRpcClient::execute: No response within " +
                                   number(replyTimeoutMs_) + " ms.");
            close();
            return false;
        }
        const Clock::time_point wakeAt = std::min(deadline, giveUpAt_);
        int waitMs = -1;
        if (wakeAt != Clock::time_point::max()) {
            // The cast cuts off fractions, so 0.4 ms left would become a wait of 0 and the loop
            // would spin until the deadline; the added 1 prevents that. The upper bound keeps the
            // value within an int, and a longer wait is simply taken in several rounds.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count() + 1;
            waitMs = static_cast<int>(std::min<long long>(std::max<long long>(left, 1), 1 << 30));
        }
        // Without a wake descriptor (or when it woke without a give-up) the
        // give-up is looked at in slices.
        const bool sliced = giveUp_ && (giveUpFd_ < 0 || dispatcher_.stopFdReady());
        // A wait without deadline is -1 and has to be cut down too, or giveUp_ would not be asked
        // again until some event came.
        if (sliced && (waitMs < 0 || waitMs > kGiveUpCheckMs)) waitMs = kGiveUpCheckMs;
        dispatcher_.setStopFd(sliced ? -1 : giveUpFd_);
        dispatcher_.work(waitMs);
    }
    return true;
}

bool XmlRpcClient::openConnection() {
    // An Idle connection is reused only if the server has neither ended it nor announced that it
    // will. Any state between the two is left from a call that broke off, and its remaining bytes
    // must not mix with the new call.
    if ((state_ != ClientState::NoConnection && state_ != ClientState::Idle) || eof_ || serverCloses_ ||
        (state_ == ClientState::Idle && XmlRpcSocket::idleConnectionEnded(getfd())))
        close();
    eof_ = false;
    serverCloses_ = false;
    // Read after the possible close and before state_ changes: only here does Idle still mean that
    // an open connection is being reused.
    reused_ = state_ == ClientState::Idle;
    if (state_ == ClientState::NoConnection && !doConnect()) return false;
    state_ = ClientState::WriteRequest;
    bytesWritten_ = 0;
    // The source may still be registered from an earlier attempt, so it is taken out before it is
    // added again.
    dispatcher_.unwatchSource(this);
    dispatcher_.watchSource(this, XmlRpcDispatch::WritableEvent | XmlRpcDispatch::Exception);
    return true;
}

bool XmlRpcClient::doConnect() {
    closeSocket(); // a socket left by a failed call
    const int fd = host_.empty() ? XmlRpcSocket::openLocalSocket() : XmlRpcSocket::openTcpSocket();
    if (fd < 0) {
        XmlRpcTools::error("Error in XmlRpcClient::doConnect: Could not create socket (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    setfd(fd);
    if (!XmlRpcSocket::makeNonBlocking(fd)) {
        // The text is fetched before close(), whose own socket calls may replace the last error.
        const std::string reason = XmlRpcSocket::socketErrorText();
        close();
        XmlRpcTools::error(
            "Error in XmlRpcClient::doConnect: Could not set socket to non-blocking IO mode (" + reason +
            ").");
        return false;
    }
    // Stays false until the first writable event, which keeps the connect limit in waitForResponse
    // running from the time noted here.
    connected_ = false;
    connectStarted_ = Clock::now();
    const bool connecting = host_.empty() ? XmlRpcSocket::connectLocalPath(fd, localPath_)
                                          : XmlRpcSocket::connectByName(fd, host_, port_);
    if (!connecting) {
        // The error code, like its text, has to be read before close().
        noteConnectError(XmlRpcSocket::lastSocketError());
        const std::string reason = XmlRpcSocket::socketErrorText();
        close();
        XmlRpcTools::error("Error in XmlRpcClient::doConnect: Could not connect to server (" + reason + ").");
        return false;
    }
    XmlRpcTools::log(3, "XmlRpcClient::doConnect: success.");
    return true;
}

bool XmlRpcClient::generateRequest(const std::string& method, const XmlRpcValue& parameters) {
    if (binMode_) {
        // A frame is "Bin", a zero byte, the body length and the body, which holds the method's
        // length, its name, the parameter count and the parameters. The method "ping" without
        // parameters makes a body of 4 + 4 + 4 = 12 bytes and a frame of 20.
        std::string body;
        appendBe32(body, static_cast<std::uint32_t>(method.size()));
        body += method;
        if (!parameters.valid()) {
            appendBe32(body, 0);
        } else if (parameters.type() == XmlRpcValueType::Array) {
            // An array is taken as the list of parameters, here and in the XML form. To pass one
            // parameter that is itself an array, the caller must wrap it in another array.
            appendBe32(body, static_cast<std::uint32_t>(parameters.size()));
            for (int i = 0; i < parameters.size(); ++i)
                parameters.checkedAt(i).writeBin(body);
        } else {
            appendBe32(body, 1);
            parameters.writeBin(body);
        }
        request_ = "Bin";
        // Added on its own, since a zero inside the literal would end the string there.
        request_ += '\0';
        appendBe32(request_, static_cast<std::uint32_t>(body.size()));
        request_ += body;
        return true;
    }
    // Built in the room of the last call's request: a caller sending requests
    // of one size (a batch after a batch) grows no buffer and gets no fresh pages.
    std::string& body = body_;
    body.assign("<?xml version=\"1.0\"?>\r\n<methodCall><methodName>");
    body += method;
    body += "</methodName>\r\n";
    if (parameters.valid()) {
        body += "<params>";
        if (parameters.type() == XmlRpcValueType::Array) {
            for (int i = 0; i < parameters.size(); ++i) {
                body += "<param>";
                parameters.checkedAt(i).writeXml(body);
                body += "</param>";
            }
        } else {
            body += "<param>";
            parameters.writeXml(body);
            body += "</param>";
        }
        body += "</params>";
    }
    body += "</methodCall>\r\n";
    request_.clear(); // its room kept
    request_ += buildHttpHeader(body);
    request_ += body;
    // Only a swap with an empty string gives the room back, as clear() would keep it. One very
    // large call therefore does not hold its buffer for the life of the client.
    if (body_.capacity() > kKeptRequest) std::string().swap(body_);
    XmlRpcTools::trace(4, [&] { return "XmlRpcClient::generateRequest: header is\n" + request_; });
    return true;
}

std::string XmlRpcClient::buildHttpHeader(const std::string& body) const {
    std::string header = "POST " + path_ + " HTTP/1.1\r\nUser-Agent: " + kUserAgent + "\r\nHost: " + host_ +
                         ":" + number(port_) + "\r\nContent-Type: text/xml\r\nContent-length: " +
                         number(static_cast<long long>(body.size())) + "\r\n\r\n";
    return header;
}

// Returns the events to watch for next, or 0 to stop watching. One event may pass through several
// states, since the checks below follow the order of the exchange.
unsigned XmlRpcClient::handleEvent(unsigned eventType) {
    if (eventType == XmlRpcDispatch::Exception) {
        const int pending = XmlRpcSocket::takePendingError(getfd());
        // The attempt is counted last, so a case that fails the other tests does not use up the
        // retry. sendAttempts_ is reset only in execute: after a retry here, writeRequest and
        // readHeader make no further one.
        if (reused_ && state_ == ClientState::WriteRequest && bytesWritten_ == 0 && sendAttempts_++ == 0) {
            // A kept-alive connection the server has reset: send once more on a new one.
            XmlRpcTools::log(4, "XmlRpcClient::handleEvent: re-trying connection");
            dispatcher_.unwatchSource(this);
            closeSocket();
            state_ = ClientState::NoConnection;
            // openConnection has registered the new socket for writing, and the returned mask has
            // to agree with that.
            return openConnection() ? static_cast<unsigned>(XmlRpcDispatch::WritableEvent) : 0u;
        }
        if (state_ == ClientState::WriteRequest && bytesWritten_ == 0 && !connected_) noteConnectError(pending);
        if (state_ == ClientState::WriteRequest && bytesWritten_ == 0)
            XmlRpcTools::error("Error in XmlRpcClient::handleEvent: could not connect to server (" +
                               XmlRpcSocket::socketErrorText() + ").");
        else
            XmlRpcTools::error("Error in XmlRpcClient::handleEvent (state " +
                               number(static_cast<int>(state_)) + "): " + XmlRpcSocket::socketErrorText() +
                               ".");
        state_ = ClientState::NoConnection;
        return 0;
    }
    bool ok = true;
    if (state_ == ClientState::WriteRequest) {
        // Ends the connect limit; from here on only the reply limit counts.
        connected_ = true;
        ok = writeRequest();
    }
    if (ok && state_ == ClientState::ReadHeader) ok = readHeader();
    // Runs in the same event as readHeader because the body may have arrived with the header.
    // Waiting for another readable event could then last until the timeout.
    if (ok && state_ == ClientState::ReadResponse) ok = readResponse();
    if (!ok) {
        // readResponse also returns false when the answer is complete. It has set Idle by then,
        // which must stay so that execute parses the answer and the connection can be reused.
        if (state_ != ClientState::Idle) state_ = ClientState::NoConnection;
        return 0;
    }
    return state_ == ClientState::WriteRequest ? XmlRpcDispatch::WritableEvent
                                               : XmlRpcDispatch::ReadableEvent;
}

bool XmlRpcClient::writeRequest() {
    if (bytesWritten_ == 0)
        XmlRpcTools::trace(
            5, [&] { return "XmlRpcClient::writeRequest (attempt " + number(sendAttempts_ + 1) + ")."; });
    // bytesWritten_ is kept between events: after a partial write the state stays WriteRequest and
    // the next writable event goes on from there.
    const bool written = XmlRpcSocket::nbWrite(getfd(), request_, bytesWritten_);
    // Set before the result is looked at, since a write that fails midway may still have brought
    // bytes to the server.
    if (bytesWritten_ > 0) requestStarted_ = true;
    if (!written) {
        // A connect that failed shows first at the send: nothing of it went out.
        if (bytesWritten_ == 0) noteConnectError(XmlRpcSocket::lastSocketError());
        if (reused_ && bytesWritten_ == 0 && sendAttempts_++ == 0) {
            // A kept-alive connection the server has dropped: send once more on a new one.
            XmlRpcTools::log(4, "XmlRpcClient::writeRequest: re-trying connection");
            dispatcher_.unwatchSource(this);
            closeSocket();
            state_ = ClientState::NoConnection;
            // On success the state is WriteRequest again, so handleEvent skips the reading steps
            // and asks for a writable event.
            return openConnection();
        }
        XmlRpcTools::error("Error in XmlRpcClient::writeRequest: write error (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    XmlRpcTools::trace(3, [&] {
        return "XmlRpcClient::writeRequest: wrote " + number(static_cast<long long>(bytesWritten_)) + " of " +
               number(static_cast<long long>(request_.size())) + " bytes.";
    });
    if (bytesWritten_ == request_.size()) {
        requestSent_ = true;
        // The reading fields are cleared for each request sent, so nothing of an earlier answer is
        // left when the header is read.
        header_.clear();
        headerScan_ = 0;
        interimAnswers_ = 0;
        response_.clear();
        state_ = ClientState::ReadHeader;
    }
    return true;
}

bool XmlRpcClient::readHeader() {
    const bool readOk = XmlRpcSocket::nbRead(getfd(), header_, eof_, kMaxHeaderSize);
    // An end of stream with bytes in hand is no failure yet, as the whole answer may already be
    // there; the loop below decides.
    if (!readOk || (eof_ && header_.empty())) {
        if (sendAttempts_++ == 0 && header_.empty()) {
            // The server may have dropped a kept-alive connection: send once more on a new one.
            XmlRpcTools::log(4, "XmlRpcClient::readHeader: re-trying connection");
            dispatcher_.unwatchSource(this);
            closeSocket();
            state_ = ClientState::NoConnection;
            eof_ = false;
            return openConnection();
        }
        XmlRpcTools::error("Error in XmlRpcClient::readHeader: error while reading header (" +
                           XmlRpcSocket::socketErrorText() + ") on fd " + number(getfd()) + ".");
        return false;
    }
    XmlRpcTools::trace(4, [&] {
        return "XmlRpcClient::readHeader: client has read " + number(static_cast<long long>(header_.size())) +
               " bytes";
    });

    std::size_t bodyStart = std::string::npos;
    // Interim answers ("100 Continue") before the real one are dropped in this loop,
    // at most kMaxInterimAnswers of them in one call.
    for (;;) {
        Http::Header header;
        if (binMode_) {
            // The frame head is eight bytes: "Bin", a mark that is 0xFF for a fault, and the
            // length. An answer that begins otherwise leaves bodyStart unset and ends at the end
            // of the stream, the size limit or the timeout.
            if (header_.size() >= 8 && header_.compare(0, 3, "Bin") == 0) {
                faultReceived_ = static_cast<unsigned char>(header_[3]) == 0xFF;
                answerStatus_ = 200;
                const auto length = static_cast<std::int32_t>(be32At(header_, 4));
                contentLength_ = length;
                bodyStart = 8;
            }
        } else {
            bodyStart = Http::findHeaderEnd(header_, headerScan_);
        }

        if (bodyStart == std::string::npos) {
            if (eof_) {
                XmlRpcTools::error("Error in XmlRpcClient::readHeader: EOF while reading header");
                return false;
            }
            // Checked only after the search for the end, so a header that is complete at exactly
            // the limit is still accepted.
            if (header_.size() >= kMaxHeaderSize) {
                XmlRpcTools::error("Error in XmlRpcClient::readHeader: header too long");
                return false;
            }
            // True without a change of state makes handleEvent wait for more bytes.
            return true;
        }
        if (binMode_) break;

        if (!Http::parseHeader(std::string_view(header_).substr(0, bodyStart), header)) {
            XmlRpcTools::error("Error in XmlRpcClient::readHeader: malformed header");
            return false;
        }
        answerStatus_ = header.status;
        if (header.status == 100) { // an interim answer: the real one follows
            // Counted in a member because interim answers may come in separate events, each with
            // its own call of readHeader.
            if (++interimAnswers_ > kMaxInterimAnswers) {
                XmlRpcTools::error("Error in XmlRpcClient::readHeader: more than " + number(kMaxInterimAnswers) +
                                   " interim answers");
                return false;
            }
            header_.erase(0, bodyStart);
            // The scan position refers to the start of header_, so it must go back to 0 when bytes
            // are taken off the front.
            headerScan_ = 0;
            continue;
        }
        if (!header.hasLength) {
            XmlRpcTools::error("Error XmlRpcClient::readHeader: No Content-length specified");
            return false;
        }
        if (header.badLength || header.length == 0) {
            XmlRpcTools::error("Error in XmlRpcClient::readHeader: Invalid Content-length specified (" +
                               (header.badLength ? std::string("?") : number(0)) + ").");
            return false;
        }
        if (header.length > maxResponseSize_) {
            XmlRpcTools::error("Error in XmlRpcClient::readHeader: Content-length too large (" +
                               number(static_cast<long long>(header.length)) + ").");
            return false;
        }
        contentLength_ = static_cast<int>(header.length);
        // The connection still becomes Idle after this answer, but the next openConnection sees
        // the flag and replaces it.
        serverCloses_ = !Http::keepAlive(header);
        contentCharset_.assign(Http::charsetOf(header.contentType));
        XmlRpcTools::trace(4, [&] { return "client read content length: " + number(contentLength_); });
        break;
    }
    // This is where the length of a binary frame is checked. It was read as signed, so the bytes
    // FF FF FF FF arrive as -1 and are refused.
    if (contentLength_ < 0 || static_cast<std::size_t>(contentLength_) > maxResponseSize_) {
        XmlRpcTools::error("Error in XmlRpcClient::readHeader: Content-length too large (" +
                           number(contentLength_) + ").");
        return false;
    }
    // What was read past the header is the beginning of the body, perhaps all of it.
    response_ = header_.substr(bodyStart);
    header_.clear();
    headerScan_ = 0;
    state_ = ClientState::ReadResponse;
    return true;
}

bool XmlRpcClient::readResponse() {
    const auto wanted = static_cast<std::size_t>(contentLength_);
    if (response_.size() < wanted) {
        // The wanted size is passed as the limit, so that the read stops at the end of this
        // answer.
        if (!XmlRpcSocket::nbRead(getfd(), response_, eof_, wanted)) {
            XmlRpcTools::error("Error in XmlRpcClient::readResponse: read error (" +
                               XmlRpcSocket::socketErrorText() + ").");
            return false;
        }
        if (response_.size() < wanted) {
            if (eof_) {
                XmlRpcTools::error("Error in XmlRpcClient::readResponse: EOF while reading response");
                return false;
            }
            return true;
        }
    }
    XmlRpcTools::trace(3, [&] {
        return "XmlRpcClient::readResponse (read " + number(static_cast<long long>(response_.size())) +
               " bytes)";
    });
    XmlRpcTools::trace(5, [&] { return "response:\n" + response_; });
    state_ = ClientState::Idle;
    return false; // the call is complete: stop watching
}

bool XmlRpcClient::parseResponse(XmlRpcValue& result) {
    std::size_t offset = 0;
    if (binMode_) {
        // Whether it is a fault is already known from the frame head, so only the value is read
        // here.
        result.readBin(response_, offset);
        response_.clear();
        return result.valid();
    }
    // Texts are read by the answer's declaration, its Content-Type charset, or as UTF-8
    // when they are valid UTF-8 beyond ASCII; the library holds them in Windows-1252.
    if (!isAscii(response_) && messageCharset(response_, contentCharset_) == XmlRpcCharset::Utf8)
        response_ = Utf8ToCp1252(response_);
    XmlRpcXmlScanner scanner(response_);
    if (!scanner.skipPastTag("<methodResponse>", offset)) {
        XmlRpcTools::error(
            "Error in XmlRpcClient::parseResponse: Invalid response - no methodResponse. Response:\n" +
            response_);
        return false;
    }
    if (scanner.nextTagMatches("<params>", offset) && scanner.nextTagMatches("<param>", offset)) {
        // a result
    } else if (scanner.nextTagMatches("<fault>", offset)) {
        // A fault is still a completed call: execute returns true with the fault in result, and
        // this flag tells it from a normal answer.
        faultReceived_ = true;
    } else {
        XmlRpcTools::error(
            "Error in XmlRpcClient::parseResponse: Invalid response - no param or fault tag. Response:\n" +
            response_);
        response_.clear();
        return false;
    }
    if (!result.readXml(scanner, offset)) {
        XmlRpcTools::error("Error in XmlRpcClient::parseResponse: Invalid response value. Response:\n" +
                           response_);
        response_.clear();
        return false;
    }
    response_.clear();
    return result.valid();
}

} // namespace XmlRpc
