// Serves arbitrary bytes as a mail server's and a web server's replies to the
// engine's SMTP and HTTP clients over loopback. The input is cut at NUL bytes
// into replies: the peer sends the next one whenever the client has sent
// something or has been quiet for a millisecond, and closes when none is left.
// The first byte chooses the mail exchange's login and security.
#include "engine/net/HttpsRequest.h"
#include "engine/net/Smtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        std::signal(SIGPIPE, SIG_IGN);
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port = ntohs(address.sin_port);
    }
};

const Listener& TheListener() {
    static const Listener listener;
    return listener;
}

// At most 64 replies: more only slow the exchange down.
std::vector<std::string_view> Replies(std::string_view text) {
    std::vector<std::string_view> replies;
    while (replies.size() < 63) {
        const std::size_t nul = text.find('\0');
        replies.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos) return replies;
        text.remove_prefix(nul + 1);
    }
    replies.push_back(text);
    return replies;
}

// Accepts one connection and plays the replies on it.
void Serve(const std::vector<std::string_view>& replies) {
    const int fd = ::accept(TheListener().fd, nullptr, nullptr);
    if (fd < 0) return;
    char buffer[4096];
    for (const std::string_view reply : replies) {
        std::size_t sent = 0;
        while (sent < reply.size()) {
            const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void Mail(const std::vector<std::string_view>& replies, std::uint8_t mode) {
    std::thread peer(Serve, std::cref(replies));
    {
        CSmtp smtp;
        try {
            smtp.SetServer("127.0.0.1", TheListener().port, (mode & 1) != 0);
            smtp.SetSecurity((mode & 2) != 0 ? SmtpSecurity::StartTls : SmtpSecurity::None);
            smtp.SetLogin("haus");
            smtp.SetPassword("geheim");
            smtp.SetSenderMail("dravix@example.org");
            smtp.SetSenderName("Dravix");
            smtp.SetSubject("Meldung");
            smtp.AddRecipient("wer@example.org", "Wer");
            smtp.AddMessageLine("Zeile eins");
            smtp.AddMessageLine(".Punkt");
            smtp.TransmitMail();
        } catch (const ECSmtp& e) {
            if (e.GetErrorText().empty()) std::abort();
        }
    }
    peer.join();
}

void Web(const std::vector<std::string_view>& replies) {
    std::thread peer(Serve, std::cref(replies));
    {
        ChttpsRequest request;
        const std::string url = "http://127.0.0.1:" + std::to_string(TheListener().port) + "/status";
        const std::optional<std::string> answer = request.Request(url, 0);
        if (answer && answer->size() > ChttpsRequest::kMaxAnswer) std::abort();
    }
    peer.join();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string_view> replies = Replies(text);
    Mail(replies, data[0]);
    Web(replies);
    if (const auto target = ParseHttpUrl(text.substr(0, text.find('\0')), data[0])) {
        if (target->Path.empty() || target->Path.front() != '/') std::abort();
    }
    return 0;
}
