/*
 * Reads address texts into host, port and a flag for this computer, and compares them without
 * looking up a name. Hosts are first brought to one written form, by canonicalAddress for literals
 * and canonicalName for names, so that plain text comparison is enough afterwards.
 * ReadEngineAddress settles the flag once, and sameEngine then works on the stored fields.
 */
#include "common/qt/EngineAddress.h"

#include "common/qt/QtNumbers.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace {

QString withoutScheme(const QString& text) {
    QString t = text.trimmed();
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")})
        if (t.startsWith(scheme, Qt::CaseInsensitive)) t = t.mid(scheme.size());
    while (t.endsWith(u'/'))
        t.chop(1);
    return t;
}

// An address literal in one written form ("127.0.0.1", "::1"); empty for a name.
QString canonicalAddress(const QString& host) {
    // inet_pton takes only the full dotted form, so "127.1" is not an address here and is treated
    // as a name.
    const QByteArray h = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, h.constData(), &v4) == 1) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v4, text, sizeof text);
        return QString::fromLatin1(text);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, h.constData(), &v6) == 1) {
        // The last 4 of the 16 bytes hold the IPv4 address, already in network order, so they are
        // copied as they are.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) { // "::ffff:127.0.0.1" is the IPv4 address
            in_addr mapped{};
            std::memcpy(&mapped, &v6.s6_addr[12], 4);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &mapped, text, sizeof text);
            return QString::fromLatin1(text);
        }
        // inet_ntop writes the short form: "0:0:0:0:0:0:0:1" comes out as "::1", which isLoopback
        // compares with.
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &v6, text, sizeof text);
        return QString::fromLatin1(text);
    }
    return {};
}

QString canonicalName(const QString& host) {
    QString name = host.toLower();
    if (name.endsWith(u'.')) name.chop(1); // "localhost."
    return name;
}

bool isLoopback(const QString& address) {
    // Works on text, so the address must come from canonicalAddress; the whole 127 block counts,
    // not just 127.0.0.1.
    return address.startsWith(QLatin1String("127.")) || address == QLatin1String("::1");
}

bool isOwnInterfaceAddress(const QString& address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // getifaddrs lists interfaces without an address too, with a null pointer here.
        if (!a->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        else if (a->ifa_addr->sa_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, text,
                        sizeof text);
        else
            continue;
        found = address == QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return found;
}

bool isOwnHostName(const QString& name) {
    // gethostname need not terminate a name it cuts short; the last byte is kept out of its reach
    // and stays zero.
    char own[256] = {};
    if (::gethostname(own, sizeof own - 1) != 0 || own[0] == '\0') return false;
    const QString full = canonicalName(QString::fromLocal8Bit(own));
    // For a host that calls itself "haus.lan", both "haus" and "haus.lan" match, but "haus.home"
    // does not: its first part is compared with the full name.
    const QString shortName = full.section(u'.', 0, 0);
    // the name alone, or with the domain: "haus" and "haus.lan" for the host "haus"
    return name == full || name == shortName || name.section(u'.', 0, 0) == full;
}

// The host part of a host text: its canonical address, or its name in lower case.
QString hostKey(const QString& host) {
    const QString address = canonicalAddress(host);
    return address.isEmpty() ? canonicalName(host) : address;
}

} // namespace

bool IsThisComputer(const QString& host) {
    QString h = withoutScheme(host);
    if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
    if (h.isEmpty()) return false;
    const QString address = canonicalAddress(h);
    // No address literal, so it is judged as a name.
    if (address.isEmpty()) {
        const QString name = canonicalName(h);
        return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")) ||
               name == QLatin1String("localhost.localdomain") || isOwnHostName(name);
    }
    return isLoopback(address) || isOwnInterfaceAddress(address);
}

EngineAddress ReadEngineAddress(const QString& text, int defaultPort) {
    EngineAddress read;
    QString t = withoutScheme(text);
    read.port = defaultPort > 0 ? defaultPort : 0;
    // "[::1]:2110" gives host "::1" and port 2110. If the closing bracket is missing, the rest is
    // the host and the default port stays.
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            read.host = t.mid(1, close - 1);
            const QString rest = t.mid(close + 1);
            if (rest.startsWith(u':'))
                if (const auto port = ParsePortText(rest.mid(1)); port && *port > 0) read.port = *port;
        } else {
            read.host = t.mid(1);
        }
    } else if (t.count(u':') == 1) {
        // Exactly one colon separates host and port, since an IPv6 address has at least two. With
        // "haus:abc" the host is "haus" and the default port stays.
        const qsizetype colon = t.indexOf(u':');
        read.host = t.left(colon);
        if (const auto port = ParsePortText(t.mid(colon + 1)); port && *port > 0) read.port = *port;
    } else {
        read.host = t; // a name, an IPv4 address, or an IPv6 address without brackets
    }
    read.thisComputer = IsThisComputer(read.host);
    return read;
}

bool EngineAddress::sameEngine(const EngineAddress& other) const {
    // Without a port or a host nothing is known to match, so such an address is not even the same
    // as itself.
    if (port <= 0 || port != other.port || host.isEmpty() || other.host.isEmpty()) return false;
    if (thisComputer || other.thisComputer) return thisComputer && other.thisComputer;
    return hostKey(host) == hostKey(other.host);
}

QString EngineAddress::text() const {
    // The brackets keep the port apart from an IPv6 address, so ReadEngineAddress can read the
    // text back.
    const QString h = host.contains(u':') ? u'[' + host + u']' : host;
    return port > 0 ? h + u':' + QString::number(port) : h;
}

bool SameEngine(const QString& a, const QString& b, int defaultPort) {
    return ReadEngineAddress(a, defaultPort).sameEngine(ReadEngineAddress(b, defaultPort));
}
