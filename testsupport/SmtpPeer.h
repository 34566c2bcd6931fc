// A mail server for tests: peers/smtp_peer.py in a child process on a free
// loopback port (plain, STARTTLS or TLS from the first byte, with the login
// methods asked for), keeping each mail's data and each session's lines.
#pragma once

#include "testsupport/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class SmtpPeer {
public:
    struct Options {
        std::string mode = "plain"; // "plain", "starttls" or "tls"
        std::string cert;           // a PEM of testsupport/certs
        std::string auth;           // offered methods, e.g. "LOGIN PLAIN"; empty: no login
        std::string user, password;
        std::vector<std::string> refuse; // recipients answered with 550
    };

    explicit SmtpPeer(const Options& options) {
        std::string pattern = (std::filesystem::temp_directory_path() / "smtp-peer-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        const std::string portFile = (folder_ / "port").string();
        std::vector<std::string> args = {"/usr/bin/python3"};
        if (!std::filesystem::exists(args[0])) args = {"/usr/bin/env", "python3"};
        const std::vector<std::string> rest = {std::string(HA_SOURCE_DIR) + "/testsupport/peers/smtp_peer.py",
                                               "--port-file",
                                               portFile,
                                               "--record",
                                               folder_.string(),
                                               "--mode",
                                               options.mode,
                                               "--auth",
                                               options.auth,
                                               "--user",
                                               options.user,
                                               "--password",
                                               options.password};
        args.insert(args.end(), rest.begin(), rest.end());
        if (!options.cert.empty()) {
            args.push_back("--cert");
            args.push_back(CertPath(options.cert));
        }
        for (const std::string& address : options.refuse) {
            args.push_back("--refuse");
            args.push_back(address);
        }
        process_ = std::make_unique<ChildProcess>(args, (folder_ / "output.txt").string());
        for (int waited = 0; waited < 20000 && port_ == 0; waited += 20) {
            std::ifstream in(portFile);
            in >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~SmtpPeer() {
        process_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    // 0 when the peer did not come up.
    int Port() const { return port_; }

    // The data of the n-th mail (from 1) or the client's lines of the n-th
    // connection, waiting up to timeoutMs; empty when it did not come.
    std::string Mail(int n, int timeoutMs = 15000) const {
        return Wait("mail-" + std::to_string(n), timeoutMs);
    }
    std::string Session(int n, int timeoutMs = 15000) const {
        return Wait("session-" + std::to_string(n), timeoutMs);
    }
    int MailCount() const { return Count("mail-"); }
    int SessionCount() const { return Count("session-"); }

    static std::string CertPath(const std::string& name) {
        return std::string(HA_SOURCE_DIR) + "/testsupport/certs/" + name;
    }

private:
    std::string Wait(const std::string& name, int timeoutMs) const {
        const auto path = folder_ / (name + ".txt");
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (std::filesystem::exists(path)) {
                std::ifstream in(path, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        while (std::filesystem::exists(folder_ / (prefix + std::to_string(n + 1) + ".txt")))
            ++n;
        return n;
    }

    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};
