/*
 * Fetches one URL with a GET over a plain or TLS socket and returns the raw answer text. A request
 * splits the URL, connects, sends, reads blocks until one of them ends the answer, and closes
 * again. The steps share the socket, the TLS object and the outcome record, and each wait is
 * capped by both its own timeout and the deadline of the whole request. Failures to connect or
 * send come back as error texts, while a failed read simply ends the answer with what was
 * collected so far.
 */
#include "engine/net/HttpsRequest.h"

#include "common/NumberText.h"
#include "engine/net/OpenSsl.h"
#include "engine/net/TcpText.h"
#include "engine/net/TlsClient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Loaded: every TLS call here is on a connection StartTls made.
const net::TOpenSsl& Tls() {
    return *net::OpenSsl();
}

constexpr size_t kMinUrl = 8;
constexpr size_t kMaxUrl = 2048;
constexpr int kPlainSendAttempts = 20;
constexpr int kTlsSendAttempts = 50;
// A read of fewer characters ends the answer.
constexpr size_t kShortRead = 17;

// prefix must be given in capitals, since only text is converted.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Looks at the last 16 characters, so up to 9 characters, such as line ends, may follow the 7 of
// the closing tag.
bool EndsWithHtmlClose(const std::string& block) {
    std::string tail = block.substr(block.size() > 16 ? block.size() - 16 : 0);
    for (char& c : tail)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail.find("</HTML>") != std::string::npos;
}

} // namespace

bool HasRequestBreak(std::string_view text) {
    // The length 3 is needed: without it the literal would end at its NUL and that character would
    // not be searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string EncodeRequestBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\0')
            out += "%00";
        else
            out += c;
    }
    return out;
}

std::optional<THttpTarget> ParseHttpUrl(std::string_view url, int port) {
    if (url.size() < kMinUrl || url.size() > kMaxUrl || HasRequestBreak(url)) return std::nullopt;
    THttpTarget target;
    std::string_view rest = url;
    if (StartsWithNoCase(url, "HTTPS://")) {
        target.Tls = true;
        rest.remove_prefix(8);
    } else if (StartsWithNoCase(url, "HTTP://")) {
        rest.remove_prefix(7);
    }
    // The search starts at 1, so the host part has at least one character even if the rest begins
    // with '/'.
    const size_t slash = rest.find('/', 1);
    std::string_view hostPart = rest.substr(0, slash);
    target.Path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const size_t colon = hostPart.find(':', 1);
    // For "example.org:8080/a" the host part has 16 characters and the colon is at 11, which
    // leaves 4 for the port. Port text longer than 6 characters is not split off, and the port
    // argument or the default applies.
    if (colon != std::string_view::npos && hostPart.size() - colon - 1 <= 6) {
        bool ok = false;
        const int given = CStrToIntOk(hostPart.substr(colon + 1), ok);
        // A port in the URL wins over the port argument; one outside 1 to 65535 becomes 0.
        target.Port = ok && given > 0 && given < 65536 ? given : 0;
        target.Host = std::string(hostPart.substr(0, colon));
    } else {
        target.Host = std::string(hostPart);
        target.Port = port > 0 ? port : (target.Tls ? 443 : 80);
    }
    return target;
}

ChttpsRequest::~ChttpsRequest() {
    Close();
}

// Ends TLS before closing the descriptor it runs on. Resetting both fields lets Connect, Request
// and the destructor each call this without closing a descriptor twice.
void ChttpsRequest::Close() {
    net::EndTls(ssl_);
    ssl_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

net::Clock::time_point ChttpsRequest::Within(int ms) const {
    return std::min(net::Clock::now() + std::chrono::milliseconds(ms), deadline_);
}

bool ChttpsRequest::Connect(const THttpTarget& target) {
    // One deadline covers the connection and the TLS handshake together.
    const auto deadline = Within(kConnectTimeoutMs);
    const int fd = net::ConnectSocket(target.Host, target.Port, deadline, cancel_);
    if (fd < 0) return false;
    // Stored before the handshake so that Close can release the socket if StartTls fails.
    fd_ = fd;
    if (!target.Tls) return true;
    ssl_ = net::StartTls(fd_, target.Host, deadline, cancel_, &outcome_.TlsError);
    if (ssl_) return true;
    Close();
    return false;
}

// Returns 1 once the whole request is out, otherwise a negative number. A partial write goes on
// from sent in the next attempt.
int ChttpsRequest::SendData(const std::string& request) {
    size_t sent = 0;
    const int attempts = ssl_ ? kTlsSendAttempts : kPlainSendAttempts;
    // TLS may have to read from the peer before it can go on writing; the next wait is then for
    // reading.
    bool wantRead = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto deadline = Within(kSendTimeoutMs);
        const net::TWaitResult w = net::WaitSocket(fd_, wantRead, deadline, cancel_);
        if (w == net::TWaitResult::Timeout) return -3;
        if (w == net::TWaitResult::Error) return -2;
        wantRead = false;
        if (ssl_) {
            size_t written = 0;
            // SSL_get_error also looks at the thread's error queue, so an old entry there could be
            // mistaken for a failure of this call.
            Tls().ERR_clear_error();
            if (Tls().SSL_write_ex(ssl_, request.data() + sent, request.size() - sent, &written) == 1) {
                sent += written;
            } else {
                const int reason = Tls().SSL_get_error(ssl_, 0);
                if (reason == SSL_ERROR_WANT_READ)
                    wantRead = true;
                else if (reason != SSL_ERROR_WANT_WRITE)
                    return -4;
            }
        } else {
            const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            // A full send buffer or an interrupted call only uses up an attempt; other failures
            // end the sending.
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) return -4;
            if (n > 0) sent += static_cast<size_t>(n);
        }
        if (sent == request.size()) return 1;
    }
    return ssl_ ? -21 : -5;
}

// Fills block with one read's worth of data. Whenever the result is negative, block is empty,
// which is what ReceiveAll relies on.
int ChttpsRequest::ReceiveData(std::string& block) {
    block.clear();
    const auto deadline = Within(kReceiveTimeoutMs);
    bool waitRead = true;
    for (;;) {
        const net::TWaitResult w = net::WaitSocket(fd_, waitRead, deadline, cancel_);
        if (w == net::TWaitResult::Timeout) {
            // The wait may end a little before its time: the deadline it had counts.
            if (deadline == deadline_) deadlineReached_ = true;
            return block.empty() ? -3 : static_cast<int>(block.size());
        }
        if (w == net::TWaitResult::Error) return -2;
        char piece[kBlockSize];
        if (!ssl_) {
            const ssize_t n = ::recv(fd_, piece, kBlockSize - 1, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) return -4;
            if (n == 0) return -5;
            block.assign(piece, static_cast<size_t>(n));
            return static_cast<int>(n);
        }
        // TLS: read what arrived, and what OpenSSL holds already.
        for (;;) {
            size_t got = 0;
            Tls().ERR_clear_error();
            if (Tls().SSL_read_ex(ssl_, piece, std::min<size_t>(kBlockSize - 1 - block.size(), 16384),
                                  &got) == 1) {
                block.append(piece, got);
                // Data OpenSSL has already decrypted no longer makes the socket readable, so it is
                // taken out here before anyone waits on the socket again.
                if (block.size() >= kBlockSize - 1 || Tls().SSL_pending(ssl_) == 0)
                    return static_cast<int>(block.size());
                continue;
            }
            const int reason = Tls().SSL_get_error(ssl_, 0);
            if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
                if (!block.empty()) return static_cast<int>(block.size());
                // Nothing has come yet: wait for the direction TLS asked for, still under the same
                // deadline.
                waitRead = reason == SSL_ERROR_WANT_READ;
                break;
            }
            if (reason == SSL_ERROR_ZERO_RETURN) return block.empty() ? -5 : static_cast<int>(block.size());
            return block.empty() ? -4 : static_cast<int>(block.size());
        }
    }
}

std::string ChttpsRequest::ReceiveAll() {
    std::string answer;
    std::string block;
    for (;;) {
        // The result is not needed: after a failure block is empty, and being shorter than
        // kShortRead it ends the loop below.
        ReceiveData(block);
        // Checked before appending, so the answer never exceeds kMaxAnswer; the block that would
        // pass it is dropped whole.
        if (answer.size() + block.size() > kMaxAnswer) {
            outcome_.Cut = true;
            break;
        }
        answer += block;
        if (deadlineReached_ || net::Clock::now() >= deadline_) {
            outcome_.Deadline = true;
            break;
        }
        if (block.size() < kShortRead || EndsWithHtmlClose(block)) {
            outcome_.NoAnswer = answer.empty();
            break;
        }
    }
    return answer;
}

std::optional<std::string> ChttpsRequest::Request(std::string_view url, int port) {
    const std::optional<THttpTarget> target = ParseHttpUrl(url, port);
    if (!target) return std::nullopt;
    // Clears what an earlier request on this object left behind. deadline_ stays, so it spans all
    // requests made with the object.
    Close();
    outcome_ = {};
    deadlineReached_ = false;
    outcome_.Peer = target->Host + ":" + std::to_string(target->Port);
    if (!Connect(*target)) return std::string(kHttpErrorSocket);
    // The Host line carries the host only, never the port.
    const std::string request = "GET " + target->Path + " HTTP/1.1\r\n" + "Host: " + target->Host + "\r\n" +
                                "Content-Type: text/html, text/plain\r\n\r\n";
    if (SendData(request) <= 0) {
        Close();
        return std::string(kHttpErrorSending);
    }
    std::string answer = ReceiveAll();
    Close();
    return answer;
}

std::optional<std::string> httpGetText(const std::optional<std::string>& url, int port,
                                       const net::TCancelFlag* cancel, net::Clock::time_point deadline,
                                       THttpOutcome* outcome) {
    // A missing URL gives an error text, while one that ParseHttpUrl rejects gives no value at
    // all.
    if (!url) return std::string(kHttpErrorNoUrl);
    // Turns any exception into an error text. If one is thrown before the copy below, outcome
    // keeps what the caller had in it.
    try {
        ChttpsRequest request(cancel, deadline);
        std::optional<std::string> answer = request.Request(*url, port);
        if (outcome) *outcome = request.Outcome();
        return answer;
    } catch (...) {
        return std::string(kHttpErrorCalling);
    }
}
