#pragma once
// A small HTTP(S) client: one GET request over plain TCP or TLS, the answer
// collected as text (status line, header and body as they came).
//
// An answer is complete when a read ends with "</HTML>" (any letter case),
// when a read brings fewer than 17 characters, when the server closes the
// connection or when 6 s pass without data. An "https://" request goes out
// over a verified TLS connection only (TlsClient.h), never in plain.

#include "engine/net/NetWait.h"

#include <optional>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;

// Error texts of the client.
inline constexpr const char* kHttpErrorSocket = "*ERROR - Invalid Socket";
inline constexpr const char* kHttpErrorSending = "*ERROR - Sending Data";
inline constexpr const char* kHttpErrorNoUrl = "*ERROR - Keine URL angegeben";
inline constexpr const char* kHttpErrorCalling = "*ERROR - Calling HTTP-Request";

// A request's parts taken from its URL.
struct THttpTarget {
    bool Tls = false;
    std::string Host;
    int Port = 0; // 0: the URL's port text is no port number
    std::string Path;
};

// CR, LF and NUL end a request line or a header line: a text holding one of
// them must not go into either. HasRequestBreak finds them; EncodeRequestBreaks
// writes them as %0D, %0A and %00 (for values that become part of a URL).
bool HasRequestBreak(std::string_view text);
std::string EncodeRequestBreaks(std::string_view text);

// Splits the URL: "https://" (any case) means TLS, "http://" or no scheme
// plain; the path begins at the first '/' after the host ("/" without one);
// "host:port" gives the port (at most six characters after ':'); otherwise a
// port of 0 or less means 443 for TLS and 80 for plain. None for a URL
// shorter than 8 or longer than 2048 characters or one with CR, LF or NUL.
std::optional<THttpTarget> ParseHttpUrl(std::string_view url, int port);

class ChttpsRequest {
public:
    explicit ChttpsRequest(const net::TCancelFlag* cancel = nullptr) : cancel_(cancel) {}
    ~ChttpsRequest();
    ChttpsRequest(const ChttpsRequest&) = delete;
    ChttpsRequest& operator=(const ChttpsRequest&) = delete;

    // Sends "GET path HTTP/1.1" with the Host line and the header tail and
    // collects the answer. None for a URL out of range or a fault while
    // sending or receiving; an error text above when no connection or no
    // send was possible.
    std::optional<std::string> Request(std::string_view url, int port);

    // Why the last TLS connection failed (for diagnostics; holds no secret).
    const std::string& TlsError() const { return tlsError_; }

    static constexpr int kSendTimeoutMs = 4000;
    static constexpr int kReceiveTimeoutMs = 6000;
    static constexpr int kConnectTimeoutMs = 30000;
    static constexpr int kBlockSize = 64000;
    // Longest answer kept; the rest is not read.
    static constexpr size_t kMaxAnswer = 4 * 1024 * 1024;

private:
    bool Connect(const THttpTarget& target);
    int SendData(const std::string& request);
    int ReceiveData(std::string& block);
    std::string ReceiveAll();
    void Close();

    const net::TCancelFlag* cancel_;
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    std::string tlsError_;
};

// One GET through a ChttpsRequest: its answer, its error text or none; a
// missing URL gives kHttpErrorNoUrl, a fault kHttpErrorCalling.
std::optional<std::string> httpGetText(const std::optional<std::string>& url, int port,
                                       const net::TCancelFlag* cancel = nullptr);
