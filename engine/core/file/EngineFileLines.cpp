#include "engine/core/file/EngineFileLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/LineScramble.h"

TEngineFileLines::~TEngineFileLines() {
    Close();
}

void TEngineFileLines::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    begin_ = end_ = 0;
}

bool TEngineFileLines::Open(const std::string& path) {
    Close();
    count_ = 0;
    scrambled_ = false;
    key_ = 0;
    size_ = 0;
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uintmax_t>(info.st_size) : 0;
    if (!block_) block_ = std::make_unique<char[]>(kBlock);
    return true;
}

bool TEngineFileLines::ReadLine(std::string& line) {
    line.clear();
    bool any = false;
    while (fd_ >= 0) {
        const char* start = block_.get() + begin_;
        if (const void* feed = std::memchr(start, '\n', end_ - begin_)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
            line.append(start, n);
            begin_ += n + 1;
            return true;
        }
        line.append(start, end_ - begin_);
        any = any || end_ > begin_;
        begin_ = end_ = 0;
        ssize_t got = 0;
        do
            got = ::read(fd_, block_.get(), kBlock);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            Close();
            break;
        }
        end_ = static_cast<std::size_t>(got);
    }
    return any;
}

bool TEngineFileLines::Next(std::string& line) {
    while (ReadLine(line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 2) continue;
        if (scrambled_) DescrambleLine(key_, line);
        ++count_;
        if (count_ == 1 && IsScrambleHeader(line)) {
            scrambled_ = true;
            // A header too short to carry its key leaves the lines as they stand.
            key_ = ScrambleKeyFromHeader(line).value_or(0);
        }
        return true;
    }
    return false;
}
