#pragma once
// A plain TCP port on 127.0.0.1 whose connections are served one after the other
// on a thread of its own.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace sim {

class TcpListener {
public:
    // serve(fd) runs for each accepted connection; the listener closes fd afterwards.
    explicit TcpListener(std::function<void(int fd)> serve) : serve_(std::move(serve)) {}
    ~TcpListener();
    bool start(int port);
    void stop();

private:
    std::function<void(int fd)> serve_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reads one HTTP request (header and Content-Length body, at most 1 MB, within 5 s);
// afterwards waits up to 100 ms for bytes that follow the body. Empty when nothing came.
std::string ReadHttpRequest(int fd, std::string* trailing = nullptr);
// Reads what arrives within waitMs (at most 64 KB).
std::string ReadAvailable(int fd, int waitMs);
void SendAll(int fd, const std::string& bytes);

} // namespace sim
