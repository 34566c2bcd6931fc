/*
 * Keeps the callback server's state in step with sign-ons and registrations and makes the outgoing
 * RPC calls. A sign-on path or a peer's registration changes the stored paths under serverMutex_,
 * and applyPaths hands the resulting list to the server if there is one; a server made later gets
 * the same list in startServer. An outgoing call takes no part in that lock: it adds the target to
 * the peer policy, then uses a client of its own with the atomic time-outs.
 */
#include "comm/Library.h"

#include "common/NumberParse.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skervil {

using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcValue;

bool ParseTarget(const std::string& address, int port, Target& target) {
    std::string_view rest = address;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    if (const auto path = rest.find('/'); path != std::string_view::npos) rest = rest.substr(0, path);
    target.port = port;
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        const std::string_view digits = rest.substr(colon + 1);
        // Digits only: no blanks, no sign.
        const LeadingInteger given = ReadLeadingInteger(digits);
        if (digits.empty() || digits.front() < '0' || digits.front() > '9' || given.end != digits.size() ||
            !given.exact || given.value > 65535)
            return false;
        target.port = static_cast<int>(given.value);
        rest = rest.substr(0, colon);
    }
    target.host = std::string(rest);
    // A port of 0, from the argument or from "host:0", gets this far and is refused here, as is an
    // empty host such as in ":2001".
    return !target.host.empty() && target.port > 0 && target.port < 65536;
}

namespace {

// The library's error lines, written whole with one write each, only while the
// debug switch is on (read at each line, so a running program can be traced).
class TraceSwitch : public XmlRpc::XmlRpcErrorHandler {
public:
    void error(std::string_view text) override {
        const char* on = std::getenv("SKERVIL_TRACE");
        if (!on || !*on || std::string_view(on) == "0") return;
        std::string line = "Skervil: ";
        line += text.substr(0, 1023);
        line += '\n';
        std::size_t done = 0;
        // A short write goes on with the remaining bytes; a failed one drops the rest of the line.
        while (done < line.size()) {
            const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
};

} // namespace

Library::Library() {
    // made before the library's state, so it outlives it
    static TraceSwitch traceSwitch;
    XmlRpc::XmlRpcTools::setErrorHandler(&traceSwitch);
}

Library& Library::instance() {
    static Library library;
    return library;
}

// The server holds references to service_ and policy_, so it is stopped while both still exist.
// server_ is declared after them and is therefore destroyed before them too.
Library::~Library() {
    stopServer();
}

int Library::startServer(int port, const std::string& listenAddress) {
    std::lock_guard lock(serverMutex_);
    // Asking again for the same port and address leaves the running server alone; any other
    // combination goes on to start().
    if (server_ && server_->running() && server_->port() == port && listenAddress_ == listenAddress) return 1;
    if (!server_) {
        server_ = std::make_unique<CallbackServer>(service_, policy_);
        // Paths set before the first start found no server to take them, so they are handed over
        // here, before it listens.
        server_->setRequiredPaths(servedPaths(), pathsRequired());
    }
    listenAddress_ = listenAddress;
    return server_->start(port, listenAddress) ? 1 : 0;
}

std::string Library::localAddressTowards(const Target& target) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(target.port);
    // IPv4 only, and only the first address found is tried.
    if (getaddrinfo(target.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return {};
    std::string local;
    // A datagram socket's connect only picks the route and the source address.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        char text[INET_ADDRSTRLEN] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
            inet_ntop(AF_INET, &own.sin_addr, text, sizeof text))
            local = text;
    }
    if (fd >= 0) ::close(fd);
    freeaddrinfo(found);
    return local;
}

void Library::stopServer() {
    std::lock_guard lock(serverMutex_);
    // The server object is kept, so its refusal count and its paths are still there for the next
    // start.
    if (server_) server_->stop();
}

std::size_t Library::refusedCalls() {
    std::lock_guard lock(serverMutex_);
    return policy_.refused() + (server_ ? server_->browserRefusals() : 0);
}

std::string Library::newPushToken() {
    unsigned char bytes[16];
    // A short read counts as a failure: a token is made from all 16 bytes or not at all.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        // High half first, so the byte 0xa7 becomes "a7" and 16 bytes give 32 digits.
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

void Library::setCallbackPath(const std::string& path) {
    std::lock_guard lock(serverMutex_);
    callbackPath_ = path;
    // An empty path lifts the path check for everyone, registered peers included, until a later
    // sign-on brings a path.
    signOnWithoutToken_ = path.empty();
    applyPaths();
}

std::vector<std::string> Library::servedPaths() const {
    if (signOnWithoutToken_) return {}; // an older engine pushes on its own path
    std::vector<std::string> paths;
    if (!callbackPath_.empty()) paths.push_back(callbackPath_);
    // Registrations stay in the map during a sign-on without token, so their paths are served
    // again once a sign-on has one.
    for (const auto& [peer, path] : registrationPaths_)
        paths.push_back(path);
    return paths;
}

// Tells the two meanings of an empty list apart. Before any registration it means every path; once
// registered_ is set, which nothing here resets, it means none, even after the last registration
// is gone.
bool Library::pathsRequired() const {
    return registered_ && !signOnWithoutToken_;
}

void Library::applyPaths() {
    if (server_) server_->setRequiredPaths(servedPaths(), pathsRequired());
}

namespace {

// The host is taken as written: a name and its dotted address are two keys, so a peer must be
// unregistered under the spelling it was registered with.
std::string PeerKey(const Target& peer) {
    return peer.host + ":" + std::to_string(peer.port);
}

// True when the address names a path after its host and port.
bool HasPath(const std::string& address) {
    const std::size_t scheme = address.find("://");
    return address.find('/', scheme == std::string::npos ? 0 : scheme + 3) != std::string::npos;
}

} // namespace

std::string Library::registerCallback(const Target& peer, const std::string& callbackAddress) {
    if (callbackAddress.empty() || HasPath(callbackAddress)) return callbackAddress;
    const std::string token = newPushToken();
    if (token.empty()) return callbackAddress;
    std::lock_guard lock(serverMutex_);
    // A second registration of the same peer replaces its token, and the earlier path is no longer
    // served. The new path is in force before the address is returned, so the peer can call as
    // soon as it learns it.
    registrationPaths_[PeerKey(peer)] = "/" + token;
    registered_ = true; // from now on only the peers that were given a token call
    applyPaths();
    return callbackAddress + "/" + token;
}

// The callbackAddress must be the one given to registerCallback, without the token, for the result
// to match what the peer knows. The entry is erased here, so a second call returns the address
// unchanged.
std::string Library::unregisterCallback(const Target& peer, const std::string& callbackAddress) {
    std::lock_guard lock(serverMutex_);
    const auto found = registrationPaths_.find(PeerKey(peer));
    if (found == registrationPaths_.end() || callbackAddress.empty() || HasPath(callbackAddress))
        return callbackAddress;
    const std::string address = callbackAddress + found->second;
    registrationPaths_.erase(found);
    applyPaths();
    return address;
}

void Library::dropRegistration(const Target& peer) {
    std::lock_guard lock(serverMutex_);
    // registered_ stays set, so paths remain required after a failed registration.
    if (registrationPaths_.erase(PeerKey(peer)) > 0) applyPaths();
}

std::string Library::callbackPath() {
    std::lock_guard lock(serverMutex_);
    return callbackPath_;
}

void Library::setTimeouts(int connectMs, int replyMs) {
    // Zero or a negative value selects the default: (0, 5000) gives 3000 and 5000. Calls already
    // under way keep the values they read.
    connectTimeoutMs_ = connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs;
    replyTimeoutMs_ = replyMs > 0 ? replyMs : kDefaultReplyTimeoutMs;
}

Reply Library::call(const Target& target, const std::string& method, const XmlRpcValue& params) {
    // Comes before the request, since the peer may call back while it is still answering.
    policy_.allow(target.host);
    XmlRpcClient client("http://" + target.host + ":" + std::to_string(target.port) + "/RPC2");
    client.setConnectTimeout(connectTimeoutMs_);
    client.setReplyTimeout(replyTimeoutMs_);
    Reply reply;
    if (!client.execute(method, params, reply.value)) {
        // Drops whatever the client left in the value; the status stays Failed, its initial value,
        // unless no connection was made.
        reply.value.reset();
        if (client.notReached()) reply.status = Reply::Status::NotReached;
        return reply;
    }
    // An answered call can still be a fault; the value then holds the fault struct.
    reply.status = client.faultReceived() ? Reply::Status::Fault : Reply::Status::Ok;
    return reply;
}

} // namespace skervil
