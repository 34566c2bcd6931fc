#pragma once
// What the load programs share: Dravix as a child process on a loopback port
// (testsupport's engine process), its resident memory and CPU time from /proc,
// simulated clients that record the values pushed to them, and percentiles.

#include "common/xmlrpc/XmlRpcServer.h"
#include "common/xmlrpc/XmlRpcServerMethod.h"
#include "common/xmlrpc/XmlRpcValue.h"
#include "testsupport/EngineProcess.h"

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
using ScratchFolder = EngineTest::TempFolder;

// Dravix from the program directory on an engine file, with hardware, every
// central port mapped to centralPort. Only this process is ever signalled;
// stop() ends it (SIGTERM, after 20 s SIGKILL) with its exit status, -1 when killed.
class LoadEngine : public EngineTest::EngineProcess {
public:
    LoadEngine();
    // Starts the engine in folder and polls its port every millisecond; the
    // milliseconds from the start until it accepted a connection, -1 when it
    // did not within 20 s.
    double startWithCentral(const std::filesystem::path& folder, const std::filesystem::path& engineFile, int port,
                            int centralPort);
    // Polls until execution runs (command 200 answers 1), up to 20 s.
    bool waitExecuting();
    // "setvarbyname" with "name=value"; true when the engine answered 1.
    bool set(const std::string& assignment);
};

// Signs a visualisation client with its callback port on 127.0.0.1 on, as the
// client does: in a project with users it then proves the user against the
// engine's challenge (an unproved client is dropped when more come from its
// address). True when the engine took it.
bool SignOnClient(LoadEngine& engine, int clientPort, const std::string& user = "Gast",
                  const std::string& password = std::string());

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
        Clock::time_point at; // when the call arrived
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
// One bare read of the file by EngineReadFloor ("--once") in a fresh process;
// program: its path. The milliseconds, -1 when it failed.
double BareReadMs(const std::string& program, const std::filesystem::path& file);

} // namespace loadrun
