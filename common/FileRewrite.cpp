#include "common/FileRewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RewriteFile(const std::string& path, std::string_view content, mode_t mode, std::string* error) {
    std::string temp = path + ".XXXXXX";
    auto fail = [&](const std::string& what, int fd) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        if (error) *error = what + ": " + reason;
        return false;
    };
    const int fd = ::mkstemp(temp.data()); // created owner-only
    if (fd < 0) {
        if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of " + temp, fd);
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write " + temp, fd);
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot write " + temp, fd);
    if (::close(fd) != 0) return fail("cannot write " + temp, -1);
    if (std::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path, -1);
    return true;
}
