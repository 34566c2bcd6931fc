#pragma once
// Socket functions of the RPC library over POSIX (IPv4 TCP, non-blocking).

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace XmlRpc {

class XmlRpcSocket {
public:
    // Process set-up on first use: SIGPIPE is ignored unless the program handles it
    // (sends also use MSG_NOSIGNAL).
    static void initialize();

    static int openTcpSocket();
    static int openLocalSocket();
    static void close(int fd);

    static bool makeNonBlocking(int fd);
    static bool allowAddressReuse(int fd);
    static bool bindAnyAddress(int fd, int port);
    // A dotted IPv4 address; empty binds to any local address.
    static bool bindAddress(int fd, const std::string& address, int port);
    static bool startListening(int fd, int backlog);
    // peerAddress, when given, receives the peer's dotted IPv4 address.
    static int acceptPending(int fd, std::string* peerAddress = nullptr);
    // The local port the socket is bound to, or -1.
    static int getPort(int fd);

    // Starts connecting to the first IPv4 address of host; true when connected or in progress.
    static bool connectByName(int fd, const std::string& host, int port);
    static bool connectLocalPath(int fd, const std::string& path);
    // The pending error of a socket (a finished connect), made the last socket error.
    static int takePendingError(int fd);

    // Reads everything available (at most until s holds limit bytes); eof when the peer
    // has closed. False on a socket error.
    static bool nbRead(int fd, std::string& s, bool& eof,
                       std::size_t limit = std::numeric_limits<std::size_t>::max());
    // Reads what is available as nbRead does, but stops after a read that did not fill
    // its buffer: the socket held no more then, and anything later comes with the next
    // readable event (as does an end right behind the data). Saves the read that would
    // only answer "nothing more" on each request of a kept-alive connection.
    static bool readAvailable(int fd, std::string& s, bool& eof,
                              std::size_t limit = std::numeric_limits<std::size_t>::max());
    // Writes s from written on as far as the socket takes it. False on a socket error.
    static bool nbWrite(int fd, std::string_view s, std::size_t& written);

    // An idle connection that has something to read, an end or an error: the peer
    // has closed it (or sent what nobody asked for), so it is not used again.
    static bool idleConnectionEnded(int fd);

    static int lastSocketError();
    static std::string socketErrorText(); // "error %d"
    static bool isTransientError();
    // A connect's error that says the peer was not reached: refused, or no route to
    // the host or its network (a name that did not resolve counts as no route).
    static bool isNotReachedError(int error);
};

} // namespace XmlRpc
