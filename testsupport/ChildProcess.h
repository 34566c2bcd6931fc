// A program started by a test, with its output in a file, and a free
// loopback port for it to serve on.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A child process with standard output and error in a file; killed if still
// running at the end. A program name without '/' is looked up in PATH.
// ownGroup: in a process group of its own, whose only outside parent is this
// process, so the group is never orphaned while this process runs (an
// orphaned group with a stopped member gets SIGHUP from the kernel, for
// example when another member of the test's group ends).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::string& output, bool ownGroup = false) {
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        spawned_ = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (spawned_ && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Spawned() const { return spawned_; }
    // Its process id; only while it is not collected (see Signal).
    pid_t Pid() const { return pid_; }
    // Only while the child is not collected: its process id may since belong
    // to another process (ids come round again quickly on a busy machine).
    void Signal(int signal) {
        if (spawned_ && !status_) kill(pid_, signal);
    }
    // The exit status (1000 + signal when killed) once it ended within the time.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    bool spawned_ = false;
    std::optional<int> status_;
};

// Runs the program to its end (at most 5 minutes) with its output in a file;
// its exit status, -1 when it did not start (not found).
inline int RunProgramToEnd(const std::vector<std::string>& args, const std::string& output) {
    ChildProcess child(args, output);
    if (!child.Spawned()) return -1;
    return child.Wait(std::chrono::minutes(5)).value_or(-1);
}

// Whether something accepts connections on 127.0.0.1:port.
inline bool LoopbackPortAnswers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A loopback port that was free a moment ago and that no other test process
// holds: ports are taken below the system's range for automatic ports (so no
// peer bound to port 0 and no outgoing connection can get one), each claimed by
// a lock on a file in a folder of the user's shared by all test processes and
// held until this process ends. Without such a range (or the folder) a port
// the system picks, not handed out by this process before.
inline int FreeLoopbackPort() {
    static std::mutex mutex;
    static std::set<int> given;
    const std::lock_guard<std::mutex> lock(mutex);
    auto bindable = [](int port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
        close(fd);
        return bound ? static_cast<int>(ntohs(addr.sin_port)) : 0;
    };
    int automaticLow = 0;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d", &automaticLow) != 1) automaticLow = 0;
        std::fclose(range);
    }
    constexpr int kSpan = 12000;
    const std::string folder = "/tmp/ha-test-ports-" + std::to_string(getuid());
    if (automaticLow >= kSpan + 2048 && (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)) {
        const int low = automaticLow - kSpan;
        const int first = static_cast<int>(
            (static_cast<unsigned>(getpid()) * 7919u +
             static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) %
            kSpan);
        for (int step = 0; step < kSpan; ++step) {
            const int port = low + (first + step) % kSpan;
            if (given.count(port)) continue;
            const std::string claim = folder + "/" + std::to_string(port);
            const int fd = open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) break;
            if (flock(fd, LOCK_EX | LOCK_NB) != 0 || bindable(port) != port) {
                close(fd);
                continue;
            }
            given.insert(port); // the descriptor stays open: the claim lasts as long as the process
            return port;
        }
    }
    int port = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        port = bindable(0);
        if (given.insert(port).second) break;
    }
    return port;
}

// A loopback port nobody answers on for as long as this lives: bound, never
// listening, so a connection is refused, no other program can take the port
// and no outgoing connection gets it as its own port (which would connect to
// itself). port: the one to hold (0: any free one); port() is 0 when it was taken.
class RefusingPort {
public:
    explicit RefusingPort(int port = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};
