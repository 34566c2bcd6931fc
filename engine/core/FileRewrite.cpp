/*
 * Fills a temporary file beside the target and renames it over the path, so anyone opening the
 * path finds either the whole old content or the whole new one.
 */
#include "engine/core/FileRewrite.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool RewriteFile(const std::string& path, std::string_view content) {
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // mkstemp creates the file with mode 0600; without this the renamed file would be readable by
    // its owner only.
    fchmod(fd, 0644);
    bool ok = true;
    const char* data = content.data();
    size_t left = content.size();
    while (ok && left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else {
            // A write may take fewer bytes than asked, so the next round continues behind them.
            data += n;
            left -= static_cast<size_t>(n);
        }
    }
    if (close(fd) != 0) ok = false;
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(name.data());
    return ok;
}
