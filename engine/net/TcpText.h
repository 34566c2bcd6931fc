#pragma once
// Plain TCP for requests that callers build themselves: connect with a time
// limit, send a text, receive one block.

#include "engine/net/NetWait.h"

#include <string>
#include <string_view>

// Error codes of tcpConnect.
inline constexpr int kTcpNoSocket = -102;
inline constexpr int kTcpHostNotFound = -104;
inline constexpr int kTcpNotConnected = -106;

// Default limit of tcpConnect.
inline constexpr int kTcpConnectTimeoutMs = 6000;

// Connects to host (a name or a dotted address) at port. The socket (ready
// for tcpSendText and tcpReceive) or one of the codes above; a port outside
// 1..65535 gives kTcpNotConnected. The caller closes the socket.
int tcpConnect(const std::string& host, int port, int timeoutMs = kTcpConnectTimeoutMs,
               const net::TCancelFlag* cancel = nullptr);

// Sends the whole text within timeoutMs: the bytes sent, or a negative code
// (-3 time out, -4 send error).
int tcpSendText(int fd, std::string_view text, int timeoutMs = 4000, const net::TCancelFlag* cancel = nullptr);

// Code of tcpReceive when nothing came within the time.
inline constexpr int kTcpReceiveTimeout = -3;

// Waits up to waitMs for data and receives at most size bytes, replacing the
// buffer's content: the count, 0 when the peer closed, kTcpReceiveTimeout, or
// -4 on an error (the buffer is then empty).
int tcpReceive(int fd, std::string& buffer, int size, int waitMs, const net::TCancelFlag* cancel = nullptr);

namespace net {

// Connects a non-blocking TCP socket to host:port by the deadline; the socket
// or one of the tcpConnect codes.
int ConnectSocket(const std::string& host, int port, Clock::time_point deadline, const TCancelFlag* cancel);

} // namespace net
