// Which engine an address reaches, for every program that compares two: an engine
// listens on every interface of its computer, so "localhost", any loopback address,
// the computer's own interface addresses and its host name reach the one engine at
// that port; any other host is known by its name (lower case) or its address. No
// name is looked up, so nothing here waits.
#pragma once

#include <QString>

struct EngineAddress {
    QString host;              // as written, without "http://" and without brackets
    int port = 0;              // the port written, else the default given; 0: none
    bool thisComputer = false; // the host is this computer

    // The same engine: the same port on this computer, or on the same other host.
    bool sameEngine(const EngineAddress& other) const;
    // "127.0.0.1:2110"-like text as written.
    QString text() const;
};

// Reads "host", "host:port", "[v6]" or "[v6]:port" (defaultPort when none is written;
// a port that is no number counts as none).
EngineAddress ReadEngineAddress(const QString& text, int defaultPort);
// Whether two address texts reach the same engine (defaultPort for either without one).
bool SameEngine(const QString& a, const QString& b, int defaultPort);
// Whether the host (a name or an address) is this computer: "localhost" (and names
// under it), a loopback address, an address of one of its interfaces, its host name.
bool IsThisComputer(const QString& host);
