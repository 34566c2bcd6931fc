// A web peer for tests: peers/http_peer.py in a child process on a free
// loopback port, plain or TLS, answering every request with one body and
// keeping each request's bytes.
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

class HttpPeer {
public:
    // cert: a PEM file of testsupport/certs to serve TLS with; empty: plain.
    // replyIf: "needle=text" pairs, the reply for a request holding the needle.
    explicit HttpPeer(const std::string& reply, const std::string& cert = {},
                      const std::vector<std::string>& replyIf = {}) {
        std::string pattern = (std::filesystem::temp_directory_path() / "http-peer-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        const std::string portFile = (folder_ / "port").string();
        // The system's interpreter when there is one: a wrapper on the path may take seconds to start.
        std::vector<std::string> args = {"/usr/bin/python3"};
        if (!std::filesystem::exists(args[0])) args = {"/usr/bin/env", "python3"};
        for (const std::string& arg :
             {Script(), std::string("--port-file"), portFile, std::string("--record"), folder_.string(),
              std::string("--reply"), reply})
            args.push_back(arg);
        for (const std::string& rule : replyIf) {
            args.push_back("--reply-if");
            args.push_back(rule);
        }
        if (!cert.empty()) {
            args.push_back("--cert");
            args.push_back(CertPath(cert));
        }
        process_ = std::make_unique<ChildProcess>(args, (folder_ / "output.txt").string());
        for (int waited = 0; waited < 20000 && port_ == 0; waited += 20) {
            std::ifstream in(portFile);
            in >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~HttpPeer() {
        process_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // 0 when the peer did not come up.
    int Port() const { return port_; }

    // The bytes of the n-th request (from 1), waiting up to timeoutMs for it;
    // empty when it did not come.
    std::string Request(int n, int timeoutMs = 15000) const {
        const auto path = folder_ / ("request-" + std::to_string(n) + ".txt");
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (std::filesystem::exists(path)) {
                std::ifstream in(path, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    int RequestCount() const {
        int n = 0;
        while (std::filesystem::exists(folder_ / ("request-" + std::to_string(n + 1) + ".txt")))
            ++n;
        return n;
    }

    static std::string CertPath(const std::string& name) {
        return std::string(HA_SOURCE_DIR) + "/testsupport/certs/" + name;
    }

private:
    static std::string Script() { return std::string(HA_SOURCE_DIR) + "/testsupport/peers/http_peer.py"; }

    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};
