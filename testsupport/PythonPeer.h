// A peer of testsupport/peers in a child process on a free loopback port: the
// script writes its port into a file and keeps what it receives as numbered
// files ("<prefix><n>.txt") in a scratch folder of its own.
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

class PythonPeer {
public:
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    // 0 when the peer did not come up.
    int Port() const { return port_; }

    static std::string CertPath(const std::string& name) {
        return std::string(HA_SOURCE_DIR) + "/testsupport/certs/" + name;
    }

protected:
    // Starts peers/<script> with "--port-file" and "--record" and then extra;
    // waits up to 20 s for its port.
    PythonPeer(const std::string& script, const std::vector<std::string>& extra) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::filesystem::path(script).stem().string() + "-XXXXXX"))
                .string();
        folder_ = mkdtemp(pattern.data());
        const std::string portFile = (folder_ / "port").string();
        // The system's interpreter when there is one: a wrapper on the path may take seconds to start.
        std::vector<std::string> args = {"/usr/bin/python3"};
        if (!std::filesystem::exists(args[0])) args = {"/usr/bin/env", "python3"};
        for (const std::string& arg : {std::string(HA_SOURCE_DIR) + "/testsupport/peers/" + script,
                                       std::string("--port-file"), portFile, std::string("--record"),
                                       folder_.string()})
            args.push_back(arg);
        args.insert(args.end(), extra.begin(), extra.end());
        process_ = std::make_unique<ChildProcess>(args, (folder_ / "output.txt").string());
        for (int waited = 0; waited < 20000 && port_ == 0; waited += 20) {
            std::ifstream in(portFile);
            in >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~PythonPeer() {
        process_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // The recorded file "<name>.txt", waiting up to timeoutMs for it; empty
    // when it did not come.
    std::string WaitForRecord(const std::string& name, int timeoutMs) const {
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
    // How many of "<prefix>1.txt", "<prefix>2.txt" … are there, counted in order.
    int CountRecords(const std::string& prefix) const {
        int n = 0;
        while (std::filesystem::exists(folder_ / (prefix + std::to_string(n + 1) + ".txt")))
            ++n;
        return n;
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};
