/*
 * Opens an SMTP connection, secures it, logs in and closes it again. ConnectServer sets the order:
 * socket, greeting, EHLO, an optional STARTTLS with a second EHLO, then Login, which chooses a
 * method from the EHLO reply in recv_. Apart from the greeting, which is only read, an exchange is
 * a Send and an AwaitReply with the same table entry. Both use fd_ directly until Handshake has
 * set ssl_, and go through TLS from then on. Failures travel as ECSmtp, and ConnectServer closes
 * the connection before it passes them on.
 */
#include "engine/net/Smtp.h"

#include "common/xmlrpc/Base64.h"
#include "engine/net/Md5.h"
#include "engine/net/OpenSsl.h"
#include "engine/net/TcpText.h"
#include "engine/net/TlsClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

// Loaded: every TLS call here is on a connection StartTls made.
const net::TOpenSsl& Tls() {
    return *net::OpenSsl();
}

// The command table (seconds; expected code; error id).
constexpr TSmtpCommand kGreeting{0, 300, 220, 402};
constexpr TSmtpCommand kEhlo{300, 300, 250, 301};
constexpr TSmtpCommand kAuthPlain{300, 300, 235, 302};
constexpr TSmtpCommand kAuthLogin{300, 300, 334, 303};
constexpr TSmtpCommand kAuthCramMd5{300, 300, 334, 304};
constexpr TSmtpCommand kAuthDigestMd5{300, 300, 334, 305};
constexpr TSmtpCommand kDigestResponse{300, 300, 334, 306};
constexpr TSmtpCommand kLoginName{300, 300, 334, 407};
// Ends the LOGIN, CRAM-MD5 and DIGEST-MD5 exchanges alike: 334 asks the client for more, 235 says
// the login is complete.
constexpr TSmtpCommand kPassword{300, 300, 235, 406};
constexpr TSmtpCommand kQuit{300, 300, 221, 308};
constexpr TSmtpCommand kStartTls{300, 300, 220, 413};
constexpr int kConnectWaitSeconds = 180;
// A reply is read into at most this many bytes.
constexpr std::size_t kRecvBufSize = 64000;
constexpr int kDefaultPort = 25;

net::Clock::time_point After(int seconds) {
    return net::Clock::now() + std::chrono::seconds(seconds);
}

// The code of the first final line of the reply (three digits and a blank, or
// the digits alone, ended by CR LF); -1 while there is none.
int FinalReplyCode(const std::string& reply) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = reply.find("\r\n", start);
        if (end == std::string::npos) return -1;
        const std::string_view line(reply.data() + start, end - start);
        // In "250-SIZE\r\n250 AUTH LOGIN\r\n" the first line has '-' after its digits and is
        // passed over; the second gives 250.
        if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) &&
            std::isdigit(static_cast<unsigned char>(line[2])) && (line.size() == 3 || line[3] == ' '))
            return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        start = end + 2;
    }
}

} // namespace

// Ids below 200 include the socket failures, 400 is a closed connection, 402 a timeout, 408 an
// overlong reply and 414 a TLS failure. After these ConnectServer clears greeted_, so that
// Disconnect does not wait for an answer to QUIT.
bool CSmtp::ConnectionLost(int id) {
    return id < 200 || id == 400 || id == 402 || id == 403 || id == 408 || id == 414;
}

CSmtp::CSmtp(const net::TCancelFlag* cancel) : cancel_(cancel) {
    char name[256] = {};
    // One byte less is offered, so the last zero of the buffer still ends a name that was cut to
    // fit.
    if (gethostname(name, sizeof name - 1) != 0) throw ECSmtp(107);
    localHost_ = name;
}

CSmtp::~CSmtp() {
    Disconnect();
    // The string would free its memory without clearing it, so the bytes are overwritten first.
    if (!password_.empty()) net::Cleanse(password_.data(), password_.size());
}

void CSmtp::SetServer(const std::string& server, int port, bool authenticate) {
    server_ = server;
    port_ = port;
    authenticate_ = authenticate;
}

void CSmtp::SetSecurity(int type) {
    // Keep, the default in ConnectServer, leaves an earlier choice in force.
    if (type != SmtpSecurity::Keep) security_ = type;
}

void CSmtp::AddRecipient(const std::string& mail, const std::string& name) {
    if (mail.empty()) throw ECSmtp(209);
    recipients_.push_back({mail, name});
}

bool CSmtp::ReplyHasKeyword(const std::string& reply, const std::string& keyword) {
    if (keyword.empty()) return false;
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string text = upper(reply), word = upper(keyword);
    // The search starts at 1 so that text[at - 1] exists. In "250-AUTH=LOGIN PLAIN\r\n", LOGIN
    // counts because it stands between '=' and a blank; in "XLOGIN" it would not. A keyword that
    // ends the text without CR LF is not counted either.
    for (std::size_t at = text.find(word, 1); at != std::string::npos; at = text.find(word, at + 1)) {
        const char before = text[at - 1];
        if (before != ' ' && before != '-' && before != '=') continue;
        const std::size_t after = at + word.size();
        if (after >= text.size()) continue;
        if (text[after] == ' ' || text[after] == '=' || text.compare(after, 2, "\r\n") == 0) return true;
    }
    return false;
}

void CSmtp::CloseSocket() {
    // TLS is ended while its socket is still open. fd_ then becomes -1, so a second call cannot
    // close a number the system has given to another file.
    net::EndTls(ssl_);
    ssl_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void CSmtp::Disconnect() {
    if (greeted_ && fd_ >= 0) {
        try {
            Send("QUIT\r\n", kQuit);
            AwaitReply(kQuit);
        } catch (const ECSmtp&) {
            // The mail has gone or failed already; a bad goodbye changes neither.
        }
    }
    greeted_ = false;
    CloseSocket();
}

void CSmtp::Handshake() {
    std::string why;
    ssl_ = net::StartTls(fd_, server_, After(kConnectWaitSeconds), cancel_, &why);
    if (!ssl_) {
        // The reason from StartTls is carried as the error's reply text. ssl_ stays null here, and
        // ConnectServer's handler closes the socket.
        ECSmtp refused(414);
        refused.SetTlsRefused(why);
        throw refused;
    }
}

void CSmtp::Send(const std::string& text, const Command& command) {
    if (fd_ < 0) throw ECSmtp(106);
    std::size_t sent = 0;
    bool waitRead = false;
    while (sent < text.size()) {
        // The limit starts anew on each pass, so it bounds the wait for each piece and not the
        // time for the whole text.
        const net::TWaitResult w = net::WaitSocket(fd_, waitRead, After(command.SendTimeout), cancel_);
        if (w == net::TWaitResult::Timeout) throw ECSmtp(402);
        if (w == net::TWaitResult::Error) throw ECSmtp(109);
        waitRead = false;
        if (ssl_) {
            std::size_t written = 0;
            // SSL_get_error also looks at the thread's error queue, where an old entry would make
            // a plain "try again" look like a failure.
            Tls().ERR_clear_error();
            if (Tls().SSL_write_ex(ssl_, text.data() + sent, text.size() - sent, &written) == 1) {
                sent += written;
                continue;
            }
            const int reason = Tls().SSL_get_error(ssl_, 0);
            // TLS may have to read protocol data before it can write. The next pass then waits for
            // input and repeats the call with the same pointer and length, since sent has not
            // moved; OpenSSL expects that of a retried write.
            if (reason == SSL_ERROR_WANT_READ)
                waitRead = true;
            else if (reason != SSL_ERROR_WANT_WRITE)
                throw ECSmtp(414);
        } else {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the process.
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
                throw ECSmtp(102);
        }
    }
}

// Appends at least one byte to the text or throws, which is what lets AwaitReply's loop make
// progress.
void CSmtp::ReadOnce(std::string& into, const Command& command) {
    char piece[4096];
    if (!ssl_) {
        for (;;) {
            const net::TWaitResult w = net::WaitSocket(fd_, true, After(command.ReplyTimeout), cancel_);
            if (w == net::TWaitResult::Timeout) throw ECSmtp(402);
            if (w == net::TWaitResult::Error) throw ECSmtp(109);
            const ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
            if (n > 0) {
                into.append(piece, static_cast<std::size_t>(n));
                return;
            }
            if (n == 0) throw ECSmtp(400);
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) throw ECSmtp(103);
        }
    }
    // TLS: what OpenSSL holds already comes first, then the socket.
    const std::size_t before = into.size();
    for (;;) {
        std::size_t got = 0;
        Tls().ERR_clear_error();
        // Reading comes before waiting because OpenSSL may hold decrypted bytes while the socket
        // stays silent; a wait first could then run into its timeout.
        if (Tls().SSL_read_ex(ssl_, piece, sizeof piece, &got) == 1) {
            into.append(piece, got);
            if (Tls().SSL_pending(ssl_) > 0 && into.size() < kRecvBufSize) continue;
            return;
        }
        const int reason = Tls().SSL_get_error(ssl_, 0);
        // Bytes gathered on an earlier pass are handed over first; a lasting failure shows again
        // on the next call.
        if (into.size() > before) return;
        if (reason == SSL_ERROR_ZERO_RETURN) throw ECSmtp(400);
        if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) throw ECSmtp(414);
        // A read can also be held up because TLS has to send something, hence the wait for either
        // direction.
        const net::TWaitResult w =
            net::WaitSocket(fd_, reason == SSL_ERROR_WANT_READ, After(command.ReplyTimeout), cancel_);
        if (w == net::TWaitResult::Timeout) throw ECSmtp(402);
        if (w == net::TWaitResult::Error) throw ECSmtp(109);
    }
}

void CSmtp::AwaitReply(const Command& command) {
    if (command.Expected == 0) return;
    if (fd_ < 0) throw ECSmtp(106);
    std::string reply;
    int code = -1;
    while ((code = FinalReplyCode(reply)) < 0) {
        if (reply.size() >= kRecvBufSize) throw ECSmtp(408);
        ReadOnce(reply, command);
    }
    // Stored before the code is judged, so that ConnectServer can still see a refusal such as 530.
    // When reading fails, recv_ keeps the previous reply.
    recv_ = std::move(reply);
    if (code != command.Expected) throw ECSmtp(command.Error, code, recv_.substr(0, recv_.find("\r\n")));
}

// Leaves the server's list of extensions in recv_, where ConnectServer looks for STARTTLS and AUTH
// and Login for the methods.
void CSmtp::Greet() {
    Send("EHLO " + localHost_ + "\r\n", kEhlo);
    AwaitReply(kEhlo);
}

bool CSmtp::ConnectServer(const std::string& server, int port, int security, bool authenticate,
                          const std::string& login, const std::string& password) {
    try {
        CloseSocket();
        greeted_ = false;
        // An old reply must not reach the 530 test in the handler below.
        recv_.clear();
        server_ = server;
        port_ = port;
        authenticate_ = authenticate;
        int usePort = port;
        if (usePort == 0) {
            servent entry{};
            servent* found = nullptr;
            char buffer[1024];
            // Port 0 asks the services database for "mail" and falls back to 25. s_port is in
            // network byte order, hence ntohs.
            usePort = getservbyname_r("mail", "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found
                          ? ntohs(static_cast<std::uint16_t>(found->s_port))
                          : kDefaultPort;
        }
        const int fd = net::ConnectSocket(server, usePort, After(kConnectWaitSeconds), cancel_);
        if (fd == kTcpHostNotFound) throw ECSmtp(105);
        if (fd == kTcpNoSocket) throw ECSmtp(106);
        if (fd < 0) throw ECSmtp(104);
        fd_ = fd;
        SetSecurity(security);
        // With Tls even the greeting arrives encrypted, so the handshake has to come before the
        // first read.
        if (security_ == SmtpSecurity::Tls) Handshake();
        AwaitReply(kGreeting);
        Greet();
        greeted_ = true;
        if (security_ == SmtpSecurity::StartTls) {
            if (!ReplyHasKeyword(recv_, "STARTTLS")) throw ECSmtp(416);
            Send("STARTTLS\r\n", kStartTls);
            AwaitReply(kStartTls);
            Handshake();
            // Asking again replaces the list received in plain text, so the AUTH methods used
            // below come from the encrypted connection.
            Greet();
        }
        // A server that offers no AUTH counts as connected, without a login.
        if (!authenticate_ || !ReplyHasKeyword(recv_, "AUTH")) return true;
        if (!login.empty()) login_ = login;
        if (!password.empty()) password_ = password;
        if (login_.empty()) throw ECSmtp(204);
        if (password_.empty()) throw ECSmtp(205);
        Login();
        return true;
    } catch (const ECSmtp& e) {
        // With greeted_ false, Disconnect closes the socket without a QUIT. Other refusals, such
        // as a rejected password, still end with one.
        if (recv_.rfind("530", 0) == 0 || ConnectionLost(e.GetErrorNum())) greeted_ = false;
        Disconnect();
        throw;
    }
}

void CSmtp::Login() {
    const std::string offers = recv_;
    // The order of these branches decides, not the server's: an offer of "CRAM-MD5 PLAIN" leads to
    // PLAIN.
    if (ReplyHasKeyword(offers, "LOGIN")) {
        Send("AUTH LOGIN\r\n", kAuthLogin);
        AwaitReply(kAuthLogin);
        Send(base64Encode(login_) + "\r\n", kLoginName);
        AwaitReply(kLoginName);
        Send(base64Encode(password_) + "\r\n", kPassword);
        AwaitReply(kPassword);
    } else if (ReplyHasKeyword(offers, "PLAIN")) {
        // The parts are joined by zero bytes, each added as a char because a string literal would
        // end there. Login "joe" with password "pw" gives 10 bytes: joe, 0, joe, 0, pw.
        std::string plain = login_;
        plain += '\0';
        plain += login_;
        plain += '\0';
        plain += password_;
        Send("AUTH PLAIN " + base64Encode(plain) + "\r\n", kAuthPlain);
        AwaitReply(kAuthPlain);
    } else if (ReplyHasKeyword(offers, "CRAM-MD5")) {
        Send("AUTH CRAM-MD5\r\n", kAuthCramMd5);
        AwaitReply(kAuthCramMd5);
        if (recv_.size() < 4) throw ECSmtp(206);
        const std::string challenge = base64Decode(std::string_view(recv_).substr(4));
        // The password is the HMAC key and the server's challenge the message, so the password
        // itself is not sent. The answer is the login, a blank and the hex digest, all in Base64.
        Send(base64Encode(login_ + " " + HmacMd5Hex(password_, challenge)) + "\r\n", kPassword);
        AwaitReply(kPassword);
    } else if (ReplyHasKeyword(offers, "DIGEST-MD5")) {
        LoginDigestMd5();
    } else {
        throw ECSmtp(417);
    }
}

void CSmtp::LoginDigestMd5() {
    Send("AUTH DIGEST-MD5\r\n", kAuthDigestMd5);
    AwaitReply(kAuthDigestMd5);
    if (recv_.size() < 4) throw ECSmtp(207);
    const std::string challenge = base64Decode(std::string_view(recv_).substr(4));
    // The quoted value after word="
    auto quoted = [&challenge](const char* word, bool required, std::string& value) {
        const std::size_t at = challenge.find(word);
        if (at == std::string::npos) {
            if (required) throw ECSmtp(207);
            return;
        }
        // 7 is the length of nonce=" and of realm=", so this works only for words of five letters.
        // With realm="x" at position 0 the value starts at 7 and ends at 8.
        const std::size_t start = at + 7;
        const std::size_t end = start <= challenge.size() ? challenge.find('"', start) : std::string::npos;
        if (end == std::string::npos) throw ECSmtp(207);
        value = challenge.substr(start, end - start);
    };
    std::string nonce, realm;
    quoted("nonce", true, nonce);
    quoted("realm", false, realm);

    char cnonce[32];
    std::snprintf(cnonce, sizeof cnonce, "%lx", static_cast<unsigned long>(std::time(nullptr)));
    // nc is the number of times the nonce has been used, and each login uses a fresh one once.
    const std::string nc = "00000001", qop = "auth";
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char address[INET_ADDRSTRLEN] = {};
    // The digest URI names the server by its IPv4 address; a peer of another address family ends
    // in 208.
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        !inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address))
        throw ECSmtp(208);
    const std::string uri = std::string("smtp/") + address;

    MD5 inner;
    inner.update(login_ + ":" + realm + ":" + password_);
    inner.finalize();
    // The inner digest goes in as its 16 raw bytes, as DIGEST-MD5 prescribes, while ha1 and ha2
    // enter the response as hex text.
    const std::string ha1 = Md5Hex(inner.raw_digest() + ":" + nonce + ":" + cnonce);
    const std::string ha2 = Md5Hex("AUTHENTICATE:" + uri);
    const std::string response = Md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);

    // The server computes the response again from these fields, so nonce, nc, cnonce, URI and qop
    // must be sent exactly as they were hashed. A realm that was not offered is hashed as empty
    // and left out here.
    std::string text = "charset=utf-8,username=\"" + login_ + "\"";
    if (!realm.empty()) text += ",realm=\"" + realm + "\"";
    text += ",nonce=\"" + nonce + "\",nc=" + nc + ",cnonce=\"" + cnonce + "\",digest-uri=\"" + uri +
            "\",response=" + response + ",qop=" + qop;
    Send(base64Encode(text) + "\r\n", kDigestResponse);
    AwaitReply(kDigestResponse);
    // The second 334 wants an empty line in answer before the server completes the login with 235.
    Send("\r\n", kPassword);
    AwaitReply(kPassword);
}
