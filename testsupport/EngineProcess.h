#pragma once
// The real engine as a child process (beside ChildProcess.h, the helper for
// any program): Dravix from the program directory,
// started on an engine file in a scratch folder (its working folder), with
// hardware switched off, and called over loopback.

#include "common/xmlrpc/XmlRpcClient.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace EngineTest {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "dravix-served-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether this is a sanitizer build (the engine runs several times slower).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HA_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || defined(HA_SANITIZED_BUILD)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
// A sanitizer's shadow memory and its allocator make a process's resident size tell
// nothing of what it holds: there sizes are recorded, not checked.
inline constexpr bool kResidentSizeTells = !kSanitizedBuild;

// A field of /proc/<pid>/status in kB (VmRSS, VmHWM), or -1.
inline long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A loopback port that was free a moment ago (FreeLoopbackPort).
inline int FreePort() { return FreeLoopbackPort(); }

inline std::string ProgramPath(const std::string& name) {
    return std::string(HA_BIN_DIR) + "/" + name;
}

class EngineProcess {
public:
    EngineProcess() = default;
    ~EngineProcess() { stop(); }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Set before start: whether "NOHDW" is passed, and further environment
    // entries ("NAME=value", each in place of an inherited entry of its name).
    bool noHardware = true;
    std::vector<std::string> extraEnvironment;
    // Further words after the engine file (and "NOHDW").
    std::vector<std::string> extraArguments;
    // The engine program; empty: Dravix of this build.
    std::string program;
    // How often start tries the engine's port.
    std::chrono::milliseconds startPoll{20};

    // Starts Dravix on the engine file (with "NOHDW" unless switched off or
    // hardware is asked for) in
    // the folder and waits until it accepts connections on port (at most 20 s).
    // False when it did not come up.
    bool start(const fs::path& folder, const fs::path& engineFile, int port, bool hardware = false) {
        port_ = port;
        const std::string program = this->program.empty() ? ProgramPath("Dravix") : this->program;
        std::vector<std::string> args = {program, engineFile.string()};
        if (noHardware && !hardware) args.push_back("NOHDW");
        args.insert(args.end(), extraArguments.begin(), extraArguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        logPath_ = folder / "engine-output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> env = Environment();
        for (const std::string& entry : extraEnvironment) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        startMs_ = -1;
        const auto started = std::chrono::steady_clock::now();
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
            if (RpcTest::Socket::connectTo(port).valid()) {
                startMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                return true;
            }
            if (exited()) return false;
            std::this_thread::sleep_for(startPoll);
        }
        return false;
    }

    // The milliseconds from the spawn until the engine first accepted a
    // connection (to within startPoll); -1 when the last start failed.
    double startMilliseconds() const { return startMs_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Sends the signal while the engine is not collected; never to an id
    // that may since be another process's, nor to -1 (every process).
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

    // One call in XML-RPC or the Bin framing; the result, or a fault's struct
    // with faultReceived set.
    XmlRpc::XmlRpcValue call(const std::string& method, const XmlRpc::XmlRpcValue& params,
                             bool* faultReceived = nullptr, bool bin = false) {
        const std::string scheme = bin ? "xmlrpc_bin://" : "http://";
        XmlRpc::XmlRpcClient client(scheme + "127.0.0.1:" + std::to_string(port_) + "/RPC2");
        XmlRpc::XmlRpcValue result;
        const bool ok = client.execute(method, params, result);
        if (faultReceived) *faultReceived = client.faultReceived();
        if (!ok) result = XmlRpc::XmlRpcValue("<no answer>");
        return result;
    }

    // Asks for a quit (SIGTERM) and waits; the exit status, -1 when it had to be killed.
    int stop() {
        if (pid_ < 0) return status_;
        ::kill(pid_, SIGTERM);
        for (int waited = 0; waited < 20000 && !exited(); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid_ >= 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            status_ = -1;
        }
        return status_;
    }

    // True once the process has ended (its exit status is then kept).
    bool exited() {
        if (pid_ < 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return true;
    }

    // Waits up to timeoutMs for the process to end by itself.
    bool waitExit(int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (exited()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exited();
    }
    int exitStatus() const { return status_; }
    // What the engine wrote to standard output and error.
    std::string output() const { return ReadFile(logPath_); }

    // The engine's orderly quit status after stop() (SIGTERM: 128 + its number).
    static constexpr int kQuitStatus = 128 + SIGTERM;
    // The same after a quit request (command 300, the quit statement, "workfile" end).
    static constexpr int kQuitRequestStatus = 1;

private:
    // The test's environment; sanitizer reports end the engine with their own
    // status, apart from its orderly quit status 1.
    static std::vector<std::string> Environment() {
        std::vector<std::string> env;
        std::string asan = "exitcode=86", ubsan = "exitcode=87";
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
                asan = entry.substr(13) + ":" + asan;
            else if (entry.rfind("UBSAN_OPTIONS=", 0) == 0)
                ubsan = entry.substr(14) + ":" + ubsan;
            else
                env.push_back(std::move(entry));
        }
        env.push_back("ASAN_OPTIONS=" + asan);
        env.push_back("UBSAN_OPTIONS=" + ubsan);
        return env;
    }

    fs::path logPath_;
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = -1;
    double startMs_ = -1;
};

} // namespace EngineTest
