#include "comm/Library.h"

#include "common/xmlrpc/XmlRpcClient.h"

#include <charconv>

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
        int given = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), given);
        if (ec != std::errc() || end != digits.data() + digits.size()) return false;
        target.port = given;
        rest = rest.substr(0, colon);
    }
    target.host = std::string(rest);
    return !target.host.empty() && target.port > 0 && target.port < 65536;
}

Library& Library::instance() {
    static Library library;
    return library;
}

Library::~Library() {
    stopServer();
}

int Library::startServer(int port) {
    std::lock_guard lock(serverMutex_);
    if (server_ && server_->running() && server_->port() == port) return 1;
    if (!server_) server_ = std::make_unique<CallbackServer>(service_, policy_);
    return server_->start(port) ? 1 : 0;
}

void Library::stopServer() {
    std::lock_guard lock(serverMutex_);
    if (server_) server_->stop();
}

void Library::setTimeouts(int connectMs, int replyMs) {
    connectTimeoutMs_ = connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs;
    replyTimeoutMs_ = replyMs > 0 ? replyMs : kDefaultReplyTimeoutMs;
}

Reply Library::call(const Target& target, const std::string& method, const XmlRpcValue& params) {
    policy_.allow(target.host);
    XmlRpcClient client("http://" + target.host + ":" + std::to_string(target.port) + "/RPC2");
    client.setConnectTimeout(connectTimeoutMs_);
    client.setReplyTimeout(replyTimeoutMs_);
    Reply reply;
    if (!client.execute(method, params, reply.value)) {
        reply.value.reset();
        return reply;
    }
    reply.status = client.faultReceived() ? Reply::Status::Fault : Reply::Status::Ok;
    return reply;
}

} // namespace skervil
