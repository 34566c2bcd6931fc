/*
 * Decides from the header of a request whether it is to be refused as coming from a browser page
 * or meant for another host. browserRefusal() checks path, Origin, Content-Type and Host in this
 * order; the first check that fails supplies the reason, and an empty text means accepted. The
 * permitted names and origins can be read from the environment, while the callback paths have to
 * be set in the guard by other code.
 */
#include "common/xmlrpc/XmlRpcBrowserGuard.h"

#include <algorithm>
#include <cstdlib>

#include <arpa/inet.h>
#include <unistd.h>

namespace XmlRpc {

namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// inet_pton needs a zero-terminated text, which a view does not promise, hence the copy. IPv6
// addresses must come without their brackets.
bool isAddressLiteral(std::string_view host) {
    const std::string text(host);
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

bool isOwnName(std::string_view host) {
    // The last byte is kept out of the call and stays zero, because gethostname may cut a long
    // name without terminating it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return false;
    const std::string_view own(name);
    if (Http::equalsNoCase(host, own)) return true;
    // The short form counts too: on "box.lan" both "box.lan" and "box" match. The reverse does not
    // hold: on "box" the host "box.lan" is not matched.
    const std::size_t dot = own.find('.');
    return dot != std::string_view::npos && Http::equalsNoCase(host, own.substr(0, dot));
}

bool acceptedHost(std::string_view field, const BrowserGuard& guard) {
    std::string_view host = hostOfHostField(trimBlanks(field));
    if (!host.empty() && host.back() == '.') host.remove_suffix(1); // "localhost."
    // An empty host passes, as does an address. The system is asked for its own name only after
    // the cheaper comparisons have failed.
    if (host.empty() || isAddressLiteral(host) || Http::equalsNoCase(host, "localhost")) return true;
    for (const std::string& name : guard.hostNames)
        if (Http::equalsNoCase(host, name)) return true;
    return isOwnName(host);
}

// "POST /path HTTP/1.1" -> "/path"; empty for a Bin frame's empty start line.
std::string_view requestPath(std::string_view startLine) {
    const std::size_t from = startLine.find(' ');
    if (from == std::string_view::npos) return {};
    const std::size_t to = startLine.find(' ', from + 1);
    return startLine.substr(from + 1, to == std::string_view::npos ? std::string_view::npos : to - from - 1);
}

} // namespace

// Removes the port: "box:80" gives "box" and "[::1]:80" gives "::1". With more than one colon and
// no brackets the text is taken as a bare IPv6 address and stays whole, as does one whose bracket
// is never closed.
std::string_view hostOfHostField(std::string_view field) {
    if (!field.empty() && field.front() == '[') {
        const std::size_t close = field.find(']');
        return close == std::string_view::npos ? field : field.substr(1, close - 1);
    }
    const std::size_t colon = field.find(':');
    if (colon != std::string_view::npos && field.find(':', colon + 1) == std::string_view::npos)
        return field.substr(0, colon);
    return field;
}

bool isXmlContentType(std::string_view contentType) {
    // Parameters do not count: "text/xml; charset=utf-8" is compared as "text/xml". Without a ';'
    // the whole field is taken.
    const std::string_view type = trimBlanks(contentType.substr(0, contentType.find(';')));
    return Http::equalsNoCase(type, "text/xml") || Http::equalsNoCase(type, "application/xml");
}

std::string browserRefusal(const Http::Header& header, const BrowserGuard& guard) {
    // An empty path list lets every path through unless pathsRequired is set; then it refuses
    // every request.
    if ((guard.pathsRequired || !guard.paths.empty()) &&
        std::find(guard.paths.begin(), guard.paths.end(), requestPath(header.startLine)) == guard.paths.end())
        return "request without the callback path";
    if (header.hasOrigin) {
        bool listed = false;
        for (const std::string& origin : guard.origins)
            if (origin == trimBlanks(header.origin)) listed = true;
        // A listed origin, compared exactly and with case, only passes this check; content type
        // and host are still examined.
        if (!listed) return "request from a web page (Origin " + std::string(header.origin) + ")";
    }
    // Without a Content-Type field: older peers write none, and a browser that
    // sends none sends an Origin with its POST.
    if (!header.contentType.empty() && !isXmlContentType(header.contentType))
        return "body is no XML (Content-Type " + std::string(header.contentType) + ")";
    if (!acceptedHost(header.host, guard)) return "foreign host name (Host " + std::string(header.host) + ")";
    return {};
}

std::vector<std::string> splitNameList(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // A trailing comma leaves start equal to the size, which gives one last empty entry that is
    // dropped: "a, b," yields "a" and "b". Without a further comma the entry ends at the size and
    // start moves past it, ending the loop.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view entry = trimBlanks(list.substr(start, comma - start));
        if (!entry.empty()) out.emplace_back(entry);
        start = comma + 1;
    }
    return out;
}

BrowserGuard browserGuardFromEnvironment() {
    BrowserGuard guard;
    // An unset variable leaves its list as the guard was created.
    if (const char* names = std::getenv("DRAVIX_HOST_NAMES")) guard.hostNames = splitNameList(names);
    if (const char* origins = std::getenv("DRAVIX_ALLOWED_ORIGINS")) guard.origins = splitNameList(origins);
    return guard;
}

} // namespace XmlRpc
