// A mail server for tests: peers/smtp_peer.py in a child process on a free
// loopback port (plain, STARTTLS or TLS from the first byte, with the login
// methods asked for), keeping each mail's data and each session's lines.
#pragma once

#include "testsupport/PythonPeer.h"

#include <string>
#include <vector>

class SmtpPeer : public PythonPeer {
public:
    struct Options {
        std::string mode = "plain"; // "plain", "starttls" or "tls"
        std::string cert;           // a PEM of testsupport/certs
        std::string auth;           // offered methods, e.g. "LOGIN PLAIN"; empty: no login
        std::string user, password;
        std::vector<std::string> refuse; // recipients answered with 550
    };

    explicit SmtpPeer(const Options& options) : PythonPeer("smtp_peer.py", Args(options)) {}

    // The data of the n-th mail (from 1) or the client's lines of the n-th
    // connection, waiting up to timeoutMs; empty when it did not come.
    std::string Mail(int n, int timeoutMs = 15000) const {
        return WaitForRecord("mail-" + std::to_string(n), timeoutMs);
    }
    std::string Session(int n, int timeoutMs = 15000) const {
        return WaitForRecord("session-" + std::to_string(n), timeoutMs);
    }
    int MailCount() const { return CountRecords("mail-"); }
    int SessionCount() const { return CountRecords("session-"); }

private:
    static std::vector<std::string> Args(const Options& options) {
        std::vector<std::string> args = {"--mode", options.mode, "--auth",     options.auth,
                                         "--user", options.user, "--password", options.password};
        if (!options.cert.empty()) {
            args.push_back("--cert");
            args.push_back(CertPath(options.cert));
        }
        for (const std::string& address : options.refuse) {
            args.push_back("--refuse");
            args.push_back(address);
        }
        return args;
    }
};
