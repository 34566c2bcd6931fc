#pragma once
// TLS for the engine's outgoing connections: one client context per trust
// store, made once and kept for the life of the program (never released
// while another thread may use it). Every connection checks the peer's
// certificate chain and its host name or address, and names the host (SNI).

#include "engine/net/NetWait.h"

#include <string>

typedef struct ssl_st SSL;

namespace net {

// The PEM file of the certificate authorities to trust instead of the
// system's store; empty: the system's store.
void SetTlsTrustFile(const std::string& path);
std::string TlsTrustFile();

// Runs the client handshake on a connected non-blocking socket for host (a
// name or a dotted address). The connection, or null when the context, the
// handshake or the peer's certificate failed; error then tells why.
SSL* StartTls(int fd, const std::string& host, Clock::time_point deadline, const TCancelFlag* cancel,
              std::string* error = nullptr);

// Ends and releases the connection (the socket stays the caller's).
void EndTls(SSL* ssl);

} // namespace net
