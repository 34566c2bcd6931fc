/*
 * Replaces a file in one step: the content goes into a uniquely named temporary beside the target,
 * and the rename comes only after mode, data and flush have succeeded. A reader of the path thus
 * meets either the old file or the complete new one. The cleanup finds temporaries by the name
 * pattern the rewrite gives them, so the two must change together.
 */
#include "common/FileRewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RewriteFile(const std::string& path, std::string_view content, mode_t mode, std::string* error) {
    std::string temp = path + ".XXXXXX";
    auto fail = [&](const std::string& what, int fd) {
        // Copied first, since close and unlink may overwrite errno.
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
    // mkstemp takes no mode, and fchmod, unlike open, is not narrowed by the umask.
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of " + temp, fd);
    const char* data = content.data();
    size_t left = content.size();
    // A write may take only part of the data; the rest is then offered again.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write " + temp, fd);
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot write " + temp, fd);
    // Passes -1 because a descriptor must not be closed again, even when close failed.
    if (::close(fd) != 0) return fail("cannot write " + temp, -1);
    if (std::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path, -1);
    return true;
}

namespace {

bool IsTempSuffix(std::string_view suffix) {
    if (suffix.size() != 6) return false;
    for (const char c : suffix)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

} // namespace

// The temporary of a rewrite still under way matches too, so none may be running for this path.
int RemoveRewriteLeftovers(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".";
    // A path without a file name, such as "conf/", gives just "." here.
    if (prefix.size() < 2) return 0;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    int removed = 0;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!IsTempSuffix(std::string_view(name).substr(prefix.size()))) continue;
        std::error_code typeError;
        // is_regular_file follows links, hence the separate symlink test.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}
