/*
 * Sets up verified TLS connections on sockets that the caller has already connected. StartTls
 * takes the context of the current trust file, ties the expected host to a new connection and
 * drives the handshake until it succeeds, fails or runs out of time. Contexts are cached by trust
 * file path, so a changed path affects later connections only. A connection from StartTls is
 * released with EndTls, while the socket stays with the caller.
 */
#include "engine/net/TlsClient.h"

#include "engine/net/OpenSsl.h"

#include <arpa/inet.h>

#include <map>
#include <mutex>

namespace net {

namespace {

// Guards both trustFile and the map of contexts.
std::mutex contextMutex;
std::string trustFile;
// Contexts by trust file; never freed (nor is the map, which keeps them
// reachable to the end), so no thread ever uses a released one.
std::map<std::string, SSL_CTX*>& Contexts() {
    static auto* contexts = new std::map<std::string, SSL_CTX*>;
    return *contexts;
}

SSL_CTX* MakeContext(const TOpenSsl& tls, const std::string& file) {
    SSL_CTX* ctx = tls.SSL_CTX_new(tls.TLS_client_method());
    if (!ctx) return nullptr;
    tls.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    tls.SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    tls.SSL_CTX_ctrl(ctx, SSL_CTRL_MODE, SSL_MODE_AUTO_RETRY, nullptr);
    // A given file replaces the system's store, because the default paths are then not loaded.
    const int loaded = file.empty() ? tls.SSL_CTX_set_default_verify_paths(ctx)
                                    : tls.SSL_CTX_load_verify_locations(ctx, file.c_str(), nullptr);
    if (loaded != 1) {
        tls.SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// The lock is held across lookup and creation, so two threads cannot build a context for the same
// path. A failure is not stored and the next call tries again, but a file rewritten under the same
// path is not read again once its context exists.
SSL_CTX* ContextForTrustFile(const TOpenSsl& tls) {
    std::lock_guard lock(contextMutex);
    auto& contexts = Contexts();
    auto it = contexts.find(trustFile);
    if (it != contexts.end()) return it->second;
    SSL_CTX* ctx = MakeContext(tls, trustFile);
    if (ctx) contexts.emplace(trustFile, ctx);
    return ctx;
}

std::string LastTlsError(const TOpenSsl& tls, SSL* ssl) {
    if (ssl) {
        // The verification result comes first because it names the exact certificate problem,
        // where the error queue would only report a failed verification.
        const long verify = tls.SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) return tls.X509_verify_cert_error_string(verify);
    }
    const unsigned long code = tls.ERR_get_error();
    // One failure can queue several errors. The oldest is reported and the rest are dropped, so
    // they do not show up in a later call on this thread.
    tls.ERR_clear_error();
    if (code == 0) return "TLS handshake failed";
    char text[256];
    tls.ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool IsAddress(const std::string& host) {
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

} // namespace

void SetTlsTrustFile(const std::string& path) {
    std::lock_guard lock(contextMutex);
    trustFile = path;
}

std::string TlsTrustFile() {
    std::lock_guard lock(contextMutex);
    return trustFile;
}

SSL* StartTls(int fd, const std::string& host, Clock::time_point deadline, const TCancelFlag* cancel,
              std::string* error) {
    const TOpenSsl* loaded = OpenSsl();
    if (!loaded) {
        if (error) *error = "no TLS library: " + OpenSslError();
        return nullptr;
    }
    const TOpenSsl& tls = *loaded;
    // Common exit for failures: it stores the reason, frees the connection if there is one and
    // returns null.
    auto fail = [error, &tls](SSL* ssl, std::string why) -> SSL* {
        if (error) *error = std::move(why);
        if (ssl) tls.SSL_free(ssl);
        return nullptr;
    };
    SSL_CTX* ctx = ContextForTrustFile(tls);
    if (!ctx) return fail(nullptr, "no TLS context");
    // SSL_get_error also looks at this thread's error queue, so a leftover entry could make a
    // handshake that merely has to wait look failed.
    tls.ERR_clear_error();
    SSL* ssl = tls.SSL_new(ctx);
    if (!ssl || tls.SSL_set_fd(ssl, fd) != 1) return fail(ssl, "no TLS connection");
    // The peer must prove the name or address the request went to.
    X509_VERIFY_PARAM* param = tls.SSL_get0_param(ssl);
    // "*.example.org" can still match, but a pattern such as "w*.example.org" cannot.
    tls.X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is compared with the certificate's IP entries and sends no SNI, which carries
    // host names only. A name is set twice: for SNI, so that the server can pick its certificate,
    // and for the check of that certificate.
    if (IsAddress(host)) {
        if (tls.X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail(ssl, "bad address");
    } else {
        void* name = const_cast<char*>(host.c_str());
        if (tls.SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, name) != 1 ||
            tls.SSL_set1_host(ssl, host.c_str()) != 1)
            return fail(ssl, "bad host name");
    }
    // On a non-blocking socket SSL_connect stops whenever it needs the peer. It is called again
    // once the socket is ready in the direction it asked for, and all rounds share one deadline.
    for (;;) {
        const int rc = tls.SSL_connect(ssl);
        if (rc == 1) break;
        const int reason = tls.SSL_get_error(ssl, rc);
        if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE)
            return fail(ssl, LastTlsError(tls, ssl));
        if (WaitSocket(fd, reason == SSL_ERROR_WANT_READ, deadline, cancel) != TWaitResult::Ready)
            return fail(ssl, "TLS handshake timed out");
    }
    if (tls.SSL_get_verify_result(ssl) != X509_V_OK) return fail(ssl, LastTlsError(tls, ssl));
    return ssl;
}

void EndTls(SSL* ssl) {
    if (!ssl) return;
    const TOpenSsl* tls = OpenSsl(); // loaded: ssl came from StartTls
    // Sends the closing alert without waiting for the peer's, so the socket must still be open
    // here.
    tls->SSL_shutdown(ssl);
    tls->SSL_free(ssl);
}

} // namespace net
