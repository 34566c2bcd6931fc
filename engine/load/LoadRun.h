#pragma once
// What the load programs share: Dravix as a child process on a loopback port,
// its resident memory and CPU time from /proc, simulated clients that record
// the values pushed to them, and percentiles.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loadrun {

using Clock = std::chrono::steady_clock;

// A fresh folder under the temporary folder, removed with its content.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Dravix from the program directory on an engine file, with hardware, every
// central port mapped to centralPort. Only this process is ever signalled.
class EngineChild {
public:
    EngineChild() = default;
    ~EngineChild() { stop(); }
    EngineChild(const EngineChild&) = delete;
    EngineChild& operator=(const EngineChild&) = delete;

    // Starts the engine in folder and polls its port every millisecond; the
    // milliseconds from the start until it accepted a connection, -1 when it
    // did not within 20 s.
    double start(const std::filesystem::path& folder, const std::filesystem::path& engineFile, int port,
                 int centralPort);
    // Polls until execution runs (command 200 answers 1), up to 20 s.
    bool waitExecuting();
    XmlRpc::XmlRpcValue call(const std::string& method, const XmlRpc::XmlRpcValue& params,
                             bool* faultReceived = nullptr) const;
    // "setvarbyname" with "name=value"; true when the engine answered 1.
    bool set(const std::string& assignment) const;
    // Ends the engine (SIGTERM, after 20 s SIGKILL); its exit status, -1 when killed.
    int stop();
    pid_t pid() const { return pid_; }
    std::string output() const;

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// VmRSS of the process in kB, -1 when unreadable.
long ResidentKb(pid_t pid);
// User and system CPU time of the process in seconds, -1 when unreadable.
double CpuSeconds(pid_t pid);

// A visualisation client on 127.0.0.1: records every "setvisuval" [index, text]
// and answers every call.
class RecordingClient {
public:
    struct Push {
        int index;
        std::string text;
    };
    RecordingClient();
    ~RecordingClient();
    RecordingClient(const RecordingClient&) = delete;
    RecordingClient& operator=(const RecordingClient&) = delete;
    bool start();
    int port() const { return port_; }
    // The pushes received from position `from` on.
    std::vector<Push> pushesFrom(std::size_t from) const;
    std::size_t count() const;

private:
    class Method;
    void record(const XmlRpc::XmlRpcValue& params);

    mutable std::mutex mutex_;
    std::vector<Push> pushes_;
    XmlRpc::XmlRpcServer server_;
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServerMethod>> methods_;
    int port_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The value at fraction q (0..1) of the sorted values; 0 for none.
double Percentile(std::vector<double> values, double q);

} // namespace loadrun
