// A web peer for tests: peers/http_peer.py in a child process on a free
// loopback port, plain or TLS, answering every request with one body and
// keeping each request's bytes.
#pragma once

#include "testsupport/PythonPeer.h"

#include <string>
#include <vector>

class HttpPeer : public PythonPeer {
public:
    // cert: a PEM file of testsupport/certs to serve TLS with; empty: plain.
    // replyIf: "needle=text" pairs, the reply for a request holding the needle.
    explicit HttpPeer(const std::string& reply, const std::string& cert = {},
                      const std::vector<std::string>& replyIf = {})
        : PythonPeer("http_peer.py", Args(reply, cert, replyIf)) {}

    // The bytes of the n-th request (from 1), waiting up to timeoutMs for it;
    // empty when it did not come.
    std::string Request(int n, int timeoutMs = 15000) const {
        return WaitForRecord("request-" + std::to_string(n), timeoutMs);
    }
    int RequestCount() const { return CountRecords("request-"); }

private:
    static std::vector<std::string> Args(const std::string& reply, const std::string& cert,
                                         const std::vector<std::string>& replyIf) {
        std::vector<std::string> args = {"--reply", reply};
        for (const std::string& rule : replyIf) {
            args.push_back("--reply-if");
            args.push_back(rule);
        }
        if (!cert.empty()) {
            args.push_back("--cert");
            args.push_back(CertPath(cert));
        }
        return args;
    }
};
