// Whether a TCP port accepts connections, asked without waiting: each look
// starts a non-blocking connect or checks the one under way, so a timer can
// ask on every tick while the window goes on.
#pragma once

#include <string>

class TPortProbe {
public:
    // address: an IPv4 address in dotted form (empty: 127.0.0.1).
    TPortProbe(const std::string& address, int port);
    ~TPortProbe();
    TPortProbe(const TPortProbe&) = delete;
    TPortProbe& operator=(const TPortProbe&) = delete;

    // One look: true once the port has accepted a connection (which is closed
    // at once). A connect not yet answered is asked again at the next look.
    bool answered();
    // Drops a connect under way.
    void close();

private:
    std::string address_;
    int port_;
    int fd_ = -1;
};
