/*
 * Opens log files for appending and tells whether an open one is still the file its path names.
 */
#include "engine/core/logs/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenLogForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "ab");
    // Without a stream the descriptor is still owned here and would leak.
    if (!file) ::close(fd);
    return file;
}

bool AppendFileGone(std::FILE* file, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(::fileno(file), &open) != 0) return true;
    if (::stat(path.c_str(), &named) != 0) return true;
    // Device and inode together identify a file; an inode number alone may recur on another
    // device.
    return open.st_dev != named.st_dev || open.st_ino != named.st_ino;
}
