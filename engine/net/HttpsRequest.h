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

// What a request met besides its answer, for the caller's log line.
struct THttpOutcome {
    std::string Peer;      // "host:port"
    std::string TlsError;  // why the peer's TLS (its certificate) was refused
    bool NoAnswer = false; // connected and sent, but nothing came (in time)
    bool Deadline = false; // the whole request's deadline ended the answer
    bool Cut = false;      // the answer was longer than kMaxAnswer; the rest was not read
};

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
    // deadline: when the whole request ends at the latest, with what came.
    explicit ChttpsRequest(const net::TCancelFlag* cancel = nullptr,
                           net::Clock::time_point deadline = net::Clock::time_point::max())
        : cancel_(cancel), deadline_(deadline) {}
    ~ChttpsRequest();
    ChttpsRequest(const ChttpsRequest&) = delete;
    ChttpsRequest& operator=(const ChttpsRequest&) = delete;

    // Sends "GET path HTTP/1.1" with the Host line and the header tail and
    // collects the answer. None for a URL out of range or a fault while
    // sending or receiving; an error text above when no connection or no
    // send was possible.
    std::optional<std::string> Request(std::string_view url, int port);

    // Why the last TLS connection failed (for diagnostics; holds no secret).
    const std::string& TlsError() const { return outcome_.TlsError; }
    // What the last request met.
    const THttpOutcome& Outcome() const { return outcome_; }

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
    // The earlier of now + ms and the whole request's deadline.
    net::Clock::time_point Within(int ms) const;

    const net::TCancelFlag* cancel_;
    net::Clock::time_point deadline_;
    bool deadlineReached_ = false; // a read waited until deadline_
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    THttpOutcome outcome_;
};

// One GET through a ChttpsRequest: its answer, its error text or none; a
// missing URL gives kHttpErrorNoUrl, a fault kHttpErrorCalling. deadline ends
// the whole request; outcome, when given, receives what the request met.
std::optional<std::string> httpGetText(const std::optional<std::string>& url, int port,
                                       const net::TCancelFlag* cancel = nullptr,
                                       net::Clock::time_point deadline = net::Clock::time_point::max(),
                                       THttpOutcome* outcome = nullptr);
