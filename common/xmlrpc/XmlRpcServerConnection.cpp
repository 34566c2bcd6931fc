#include "common/xmlrpc/XmlRpcServerConnection.h"

#include "common/xmlrpc/XmlRpcBinReader.h"
#include "common/xmlrpc/XmlRpcIntrospection.h"
#include "common/xmlrpc/XmlRpcNumbers.h"
#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"
#include "common/xmlrpc/XmlRpcXmlScanner.h"

namespace XmlRpc {
namespace {

const char* const kServerName = "XMLRPC++ 0.7";
const char* const kMethodName = "methodName";
const char* const kParams = "params";
const char* const kFaultCode = "faultCode";
const char* const kFaultString = "faultString";

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (pos > text.size() || text.size() - pos < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[pos + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        char p = prefix[i];
        if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
        if (c != p) return false;
    }
    return true;
}

XmlRpcValue faultValue(int code, const std::string& message) {
    XmlRpcValue fault;
    fault[kFaultCode] = code;
    fault[kFaultString] = message;
    return fault;
}

std::string number(long long n) {
    std::string s;
    XmlRpcNumbers::appendInt(s, n);
    return s;
}

std::string httpResponse(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nServer: " + std::string(kServerName) +
           "\r\nContent-Type: text/xml\r\nContent-length: " + number(static_cast<long long>(body.size())) +
           "\r\n\r\n" + body;
}

std::string binFrame(unsigned char type, const XmlRpcValue& value) {
    const std::string body = value.writeBin();
    std::string frame = "Bin";
    frame += static_cast<char>(type);
    appendBe32(frame, static_cast<std::uint32_t>(body.size()));
    frame += body;
    return frame;
}

} // namespace

XmlRpcServerConnection::XmlRpcServerConnection(int fd, XmlRpcServer& server, std::string peerAddress)
    : XmlRpcSource(fd), server_(server), peerAddress_(std::move(peerAddress)) {
    XmlRpcTools::trace(2, [&] { return "XmlRpcServerConnection: new socket " + number(fd) + "."; });
}

XmlRpcServerConnection::~XmlRpcServerConnection() {
    XmlRpcTools::log(4, "XmlRpcServerConnection dtor.");
    server_.dropConnection(this);
    closeSocket();
}

void XmlRpcServerConnection::close() {
    closeSocket();
    server_.releaseConnection(this); // destroys this
}

unsigned XmlRpcServerConnection::handleEvent(unsigned) {
    XmlRpcTools::log(5, "XmlRpcServerConnection::handleEvent.");
    lastActivity_ = Clock::now();
    if (state_ == ConnectionState::ReadHeader && !readHeader()) return 0;
    if (state_ == ConnectionState::ReadRequest && !readRequest()) return 0;
    if (state_ == ConnectionState::WriteResponse && !writeResponse()) return 0;
    return state_ == ConnectionState::WriteResponse ? XmlRpcDispatch::WritableEvent
                                                    : XmlRpcDispatch::ReadableEvent;
}

bool XmlRpcServerConnection::readHeader() {
    if (!XmlRpcSocket::nbRead(getfd(), header_, eof_, XmlRpcServer::kMaxHeaderSize)) {
        if (!header_.empty())
            XmlRpcTools::error("XmlRpcServerConnection::readHeader: error while reading header (" +
                               XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    XmlRpcTools::trace(4, [&] {
        return "XmlRpcServerConnection::readHeader: read " + number(static_cast<long long>(header_.size())) +
               " bytes.";
    });

    std::size_t bodyStart = std::string::npos;
    if (header_.size() >= 8 && header_.compare(0, 3, "Bin") == 0) {
        binMode_ = true;
        contentLength_ = static_cast<std::int32_t>(be32At(header_, 4));
        bodyStart = 8;
    }
    if (!binMode_) {
        // Positions with at least 17 bytes behind them are settled; later reads rescan
        // only the last 16.
        for (std::size_t i = scanFrom_; i < header_.size(); ++i) {
            const std::size_t left = header_.size() - i;
            if (left >= 17 && startsWithNoCase(header_, i, "Content-length: ")) {
                lengthAt_ = i + 16;
            } else if (left >= 13 && startsWithNoCase(header_, i, "Connection: ")) {
                connectionAt_ = i + 12;
            } else if (left > 4 && header_.compare(i, 4, "\r\n\r\n") == 0) {
                bodyStart = i + 4;
                break;
            } else if (left > 2 && header_.compare(i, 2, "\n\n") == 0) {
                bodyStart = i + 2;
                break;
            }
        }
        scanFrom_ = header_.size() > 16 ? header_.size() - 16 : 0;
    }

    if (bodyStart == std::string::npos) {
        if (eof_) {
            XmlRpcTools::log(4, "XmlRpcServerConnection::readHeader: EOF");
            if (!header_.empty())
                XmlRpcTools::error("XmlRpcServerConnection::readHeader: EOF while reading header");
            return false;
        }
        if (header_.size() >= XmlRpcServer::kMaxHeaderSize) {
            XmlRpcTools::error("XmlRpcServerConnection::readHeader: header too long");
            return false;
        }
        return true;
    }

    if (binMode_) {
        keepAlive_ = true;
    } else {
        if (lengthAt_ == std::string::npos) {
            XmlRpcTools::error("XmlRpcServerConnection::readHeader: No Content-length specified");
            return false;
        }
        std::size_t pos = lengthAt_;
        int length = 0;
        XmlRpcNumbers::readInt(header_, pos, length);
        contentLength_ = length;
        if (contentLength_ < 1) {
            XmlRpcTools::error("XmlRpcServerConnection::readHeader: Invalid Content-length specified (" +
                               number(contentLength_) + ").");
            return false;
        }
        XmlRpcTools::trace(3, [&] {
            return "XmlRpcServerConnection::readHeader: specified content length is " +
                   number(contentLength_) + ".";
        });
        const std::string_view head = std::string_view(header_).substr(0, bodyStart);
        if (head.find("HTTP/1.0") != std::string_view::npos)
            keepAlive_ =
                connectionAt_ != std::string::npos && startsWithNoCase(header_, connectionAt_, "keep-alive");
        else
            keepAlive_ =
                connectionAt_ == std::string::npos || !startsWithNoCase(header_, connectionAt_, "close");
        XmlRpcTools::trace(3, [&] { return std::string("KeepAlive: ") + (keepAlive_ ? "1" : "0"); });
    }
    if (contentLength_ < 0) {
        XmlRpcTools::error("XmlRpcServerConnection::readHeader: Invalid Content-length specified (" +
                           number(contentLength_) + ").");
        return false;
    }
    if (static_cast<std::size_t>(contentLength_) > server_.maxRequestSize()) {
        XmlRpcTools::error("XmlRpcServerConnection::readHeader: Content-length too large (" +
                           number(contentLength_) + ").");
        return false;
    }
    request_.assign(header_, bodyStart);
    header_.clear();
    scanFrom_ = 0;
    lengthAt_ = connectionAt_ = std::string::npos;
    state_ = ConnectionState::ReadRequest;
    return true;
}

bool XmlRpcServerConnection::readRequest() {
    const auto wanted = static_cast<std::size_t>(contentLength_);
    if (request_.size() < wanted) {
        if (!XmlRpcSocket::nbRead(getfd(), request_, eof_, wanted)) {
            XmlRpcTools::error("XmlRpcServerConnection::readRequest: read error (" +
                               XmlRpcSocket::socketErrorText() + ").");
            return false;
        }
        if (request_.size() < wanted) {
            if (eof_) {
                XmlRpcTools::error("XmlRpcServerConnection::readRequest: EOF while reading request");
                return false;
            }
            return true;
        }
    }
    XmlRpcTools::trace(3, [&] {
        return "XmlRpcServerConnection::readRequest read " + number(static_cast<long long>(request_.size())) +
               " bytes.";
    });
    state_ = ConnectionState::WriteResponse;
    return true;
}

bool XmlRpcServerConnection::writeResponse() {
    if (response_.empty()) {
        executeRequest();
        bytesWritten_ = 0;
        if (response_.empty()) {
            XmlRpcTools::error("XmlRpcServerConnection::writeResponse: empty response.");
            return false;
        }
    }
    if (!XmlRpcSocket::nbWrite(getfd(), response_, bytesWritten_)) {
        XmlRpcTools::error("XmlRpcServerConnection::writeResponse: write error (" +
                           XmlRpcSocket::socketErrorText() + ").");
        return false;
    }
    XmlRpcTools::trace(3, [&] {
        return "XmlRpcServerConnection::writeResponse: wrote " +
               number(static_cast<long long>(bytesWritten_)) + " of " +
               number(static_cast<long long>(response_.size())) + " bytes.";
    });
    if (bytesWritten_ < response_.size()) return true;
    header_.clear();
    request_.clear();
    response_.clear();
    state_ = ConnectionState::ReadHeader;
    return keepAlive_;
}

std::string XmlRpcServerConnection::parseRequestBody(std::string_view request, bool binMode,
                                                     XmlRpcValue& parameters, bool& tooDeep) {
    tooDeep = false;
    if (binMode) {
        XmlRpcBinReader reader(request);
        std::string_view name;
        std::int32_t count;
        if (!reader.readCountedBytes(name) || !reader.readBe32(count) || count < 0) return {};
        auto& elements = parameters.asArray();
        for (std::int32_t i = 0; i < count; ++i) {
            elements.emplace_back();
            if (!elements.back().readBin(reader)) {
                tooDeep = reader.tooDeep();
                return tooDeep ? std::string(name) : std::string();
            }
        }
        return std::string(name);
    }
    XmlRpcXmlScanner scanner(request);
    std::size_t offset = 0;
    std::string name = scanner.tagContent("<methodName>", offset);
    if (!name.empty() && scanner.skipPastTag("<params>", offset)) {
        int count = 0;
        while (scanner.nextTagMatches("<param>", offset)) {
            XmlRpcValue value;
            value.readXml(scanner, offset);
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

void XmlRpcServerConnection::executeRequest() {
    XmlRpcValue parameters;
    XmlRpcValue result;
    bool tooDeep = false;
    const std::string name = parseRequestBody(request_, binMode_, parameters, tooDeep);
    XmlRpcTools::trace(
        2, [&] { return "XmlRpcServerConnection::executeRequest: server calling method '" + name + "'"; });
    server_.currentPeerAddress_ = peerAddress_;
    try {
        if (tooDeep)
            generateFault(name + ": parameters nested too deeply", -1);
        else if (runMethod(name, parameters, result) || runMulticall(name, parameters, result))
            generateResponse(result);
        else
            generateFault(name + ": unknown method name", -1);
    } catch (const XmlRpcException& e) {
        XmlRpcTools::trace(
            2, [&] { return "XmlRpcServerConnection::executeRequest: fault " + e.getMessage() + "."; });
        generateFault(e.getMessage(), e.getCode());
    } catch (const std::exception& e) { // a fault instead of the end of the server thread
        generateFault(name + ": " + e.what(), -1);
    }
    server_.currentPeerAddress_.clear();
}

bool XmlRpcServerConnection::runMethod(const std::string& name, XmlRpcValue& parameters,
                                       XmlRpcValue& result) {
    XmlRpcServerMethod* method = server_.findMethodByName(name);
    if (!method) return false;
    method->execute(parameters, result);
    if (!result.valid()) result.asString(); // an empty String
    return true;
}

bool XmlRpcServerConnection::runMulticall(const std::string& name, XmlRpcValue& parameters,
                                          XmlRpcValue& result) {
    if (name != kMulticallName) return false;
    if (parameters.size() != 1 || parameters.checkedAt(0).type() != XmlRpcValueType::Array)
        throw XmlRpcException(std::string(kMulticallName) + ": Invalid argument (expected an array)");
    XmlRpcValue& calls = parameters.checkedAt(0);
    const int count = calls.size();
    result.reset();
    result.ensureArraySize(count);
    for (int i = 0; i < count; ++i) {
        XmlRpcValue& call = calls.checkedAt(i);
        if (!call.contains(kMethodName) || !call.contains(kParams)) {
            result[i] = faultValue(
                -1, std::string(kMulticallName) +
                        ": Invalid argument (expected a struct with members methodName and params)");
            continue;
        }
        const std::string methodName = call[kMethodName].asString();
        XmlRpcValue& callParameters = call[kParams];
        try {
            XmlRpcValue single;
            single.ensureArraySize(1);
            if (runMethod(methodName, callParameters, single[0]) ||
                runMulticall(methodName, callParameters, single[0]))
                result[i] = std::move(single);
            else
                result[i] = faultValue(-1, methodName + ": unknown method name");
        } catch (const XmlRpcException& e) {
            result[i] = faultValue(e.getCode(), e.getMessage());
        }
    }
    return true;
}

void XmlRpcServerConnection::generateResponse(const XmlRpcValue& result) {
    if (binMode_) {
        response_ = binFrame(0x01, result);
        return;
    }
    std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>";
    result.writeXml(body);
    body += "</param></params></methodResponse>\r\n";
    response_ = httpResponse(body);
    XmlRpcTools::trace(5, [&] { return "XmlRpcServerConnection::generateResponse:\n" + response_; });
}

void XmlRpcServerConnection::generateFault(const std::string& message, int code) {
    const XmlRpcValue fault = faultValue(code, message);
    if (binMode_) {
        response_ = binFrame(0xFF, fault);
        return;
    }
    std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><fault>\r\n\t";
    fault.writeXml(body);
    body += "\r\n</fault></methodResponse>\r\n";
    response_ = httpResponse(body);
}

} // namespace XmlRpc
