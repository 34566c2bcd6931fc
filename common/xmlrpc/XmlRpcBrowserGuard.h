#pragma once
// Keeps web pages out of an XML-RPC server: a browser can be made to send a
// request to any address its user reaches (a cross-site POST, or a page whose
// host name is rebound to this machine), but it then sends an Origin field, a
// Content-Type other than XML, or a Host naming the page's site. No peer of
// ours does any of that. Bin frames never come from a browser.

#include "common/xmlrpc/XmlRpcHttp.h"

#include <string>
#include <string_view>
#include <vector>

namespace XmlRpc {

struct BrowserGuard {
    // Host names accepted besides address literals, "localhost" and the
    // machine's own name (any letter case, without port).
    std::vector<std::string> hostNames;
    // Origin values accepted as they stand ("http://panel.local:8080").
    std::vector<std::string> origins;
    // When not empty (or pathsRequired), the only request paths served ("/"
    // and a secret each peer allowed to call was given): a caller that cannot
    // know one is refused, and so is every Bin frame (it carries no path).
    std::vector<std::string> paths;
    bool pathsRequired = false; // with no paths: no request is served

};

// Empty when the request may be served, else the reason it is refused:
// an Origin the guard does not list, a Content-Type other than text/xml or
// application/xml (parameters allowed; none at all is taken, as older peers
// send none and browsers add an Origin to every POST), or a Host that is no
// address literal, "localhost", the machine's name or a listed name; or a
// request path other than the guard's paths when it has some.
std::string browserRefusal(const Http::Header& header, const BrowserGuard& guard);

// The host part of a Host field ("name:port", "[::1]:port").
std::string_view hostOfHostField(std::string_view field);
bool isXmlContentType(std::string_view contentType);

// Names from a ','-separated list, blanks trimmed, empty entries skipped.
std::vector<std::string> splitNameList(std::string_view list);

// The guard of the programs that serve our peers: host names from
// DRAVIX_HOST_NAMES and origins from DRAVIX_ALLOWED_ORIGINS (both lists as
// splitNameList reads them), no path check.
BrowserGuard browserGuardFromEnvironment();

} // namespace XmlRpc
