// Drives the calling side of the protocol with a peer's answers: HTTP status lines and
// headers, interim answers ("100 Continue"), lengths and bodies, and Bin frames, as
// the engine and the communication library read them from the peers they call. The
// answers come in pieces, one piece each time the client has read the one before, so
// the header is found across reads; one or two calls run on the same connection.
//
// Input: byte 0 bit 0 the Bin framing, bit 1 a second call; byte 1 the piece size;
// the rest is what the peer sends. The client must end every call (a result, a fault
// or a failure), never crash or hang.

#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcSocket.h"
#include "common/xmlrpc/XmlRpcTools.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class Quiet : public XmlRpc::XmlRpcErrorHandler {
public:
    void error(std::string_view) override {}
};

// A client whose connection is one end of a socket pair; the peer's bytes go in one
// piece after each event the client handled while it reads.
class PairedClient : public XmlRpc::XmlRpcClient {
public:
    PairedClient(bool bin, int fd, int peer, std::string_view answers, std::size_t piece)
        : XmlRpcClient(bin ? "bin://peer:1/RPC2" : "http://peer:1/RPC2"), fd_(fd), peer_(peer),
          answers_(answers), piece_(piece) {
        setConnectTimeout(0); // connected at once
        setReplyTimeout(10000);
        setMaxResponseSize(1 << 16);
    }

    unsigned handleEvent(unsigned eventType) override {
        const unsigned mask = XmlRpcClient::handleEvent(eventType);
        if (state() == ClientState::ReadHeader || state() == ClientState::ReadResponse) feed();
        return mask;
    }

protected:
    bool doConnect() override {
        if (fd_ < 0) return false; // one connection only
        setfd(fd_);
        fd_ = -1;
        return XmlRpc::XmlRpcSocket::makeNonBlocking(getfd());
    }

private:
    // The next piece, or the end of the peer's sending once all went.
    void feed() {
        if (peer_ < 0) return;
        if (answers_.empty()) {
            ::shutdown(peer_, SHUT_WR);
            peer_ = -1;
            return;
        }
        const std::size_t n = std::min(piece_, answers_.size());
        if (::send(peer_, answers_.data(), n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) std::abort();
        answers_.remove_prefix(n);
    }

    int fd_;
    int peer_;
    std::string_view answers_;
    std::size_t piece_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static Quiet quiet;
    XmlRpc::XmlRpcTools::setErrorHandler(&quiet);
    const bool bin = data[0] & 1;
    const int calls = 1 + ((data[0] >> 1) & 1);
    const std::string_view answers(reinterpret_cast<const char*>(data) + 2, size - 2);
    // at most about 512 pieces, so the number of reads stays small
    const std::size_t piece = std::max<std::size_t>(1 + data[1], answers.size() / 512 + 1);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    {
        PairedClient client(bin, ends[0], ends[1], answers, piece);
        for (int call = 0; call < calls; ++call) {
            XmlRpc::XmlRpcValue result;
            XmlRpc::XmlRpcValue parameters;
            parameters[0] = "1;127.0.0.1";
            parameters[1] = 1300;
            if (client.execute("comdravix", parameters, result) && result.valid()) {
                std::string text;
                result.writeXml(text); // what was read can be written again
            }
        }
    }
    ::close(ends[1]);
    return 0;
}
