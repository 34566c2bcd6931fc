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
    // How the server misbehaves.
    struct Quirks {
        // "address|reply|n": RCPT TO of the address answered with the reply the
        // first n times (0: always); a "421" reply also closes the connection.
        std::vector<std::string> rcptReplies;
        bool silent = false; // accepts and never answers
        int lineLimit = 0;   // closes on a longer line (0: none)
    };

    explicit SmtpPeer(const Options& options) : PythonPeer("smtp_peer.py", Args(options, Quirks())) {}
    SmtpPeer(const Options& options, const Quirks& quirks) : PythonPeer("smtp_peer.py", Args(options, quirks)) {}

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
    static std::vector<std::string> Args(const Options& options, const Quirks& quirks) {
        std::vector<std::string> args = {"--mode", options.mode, "--auth",     options.auth,
                                         "--user", options.user, "--password", options.password};
        if (!options.cert.empty()) {
            args.push_back("--cert");
            args.push_back(CertPath(options.cert));
        }
        for (const std::string& rule : quirks.rcptReplies)
            args.insert(args.end(), {"--rcpt-reply", rule});
        if (quirks.silent) args.push_back("--silent");
        if (quirks.lineLimit > 0) args.insert(args.end(), {"--line-limit", std::to_string(quirks.lineLimit)});
        for (const std::string& address : options.refuse) {
            args.push_back("--refuse");
            args.push_back(address);
        }
        return args;
    }
};
