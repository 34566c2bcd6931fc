/*
 * Splits a file into lines, copying only where it must: NextLine cuts them out of the block in
 * place, and ReadLineAcrossBlocks refills the block and joins a line that runs over its edge. Both
 * move the shared unread range [begin_, end_). Close empties that range, so calls after the end
 * keep returning false.
 */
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
    // A pipe or device has no usable length; size 0 leaves the load with the budget's base
    // allowance.
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uintmax_t>(info.st_size) : 0;
    // Zeroed, with room for the line feed after the data and a word beyond it.
    if (!block_) block_ = std::make_unique<char[]>(kBlock + 9);
    return true;
}

bool TEngineFileLines::ReadLineAcrossBlocks(char*& line, std::size_t& size) {
    if (begin_ < end_)
        carry_.assign(block_.get() + begin_, block_.get() + end_);
    else
        carry_.clear();
    // The line goes on in the next block (or the file ends).
    begin_ = end_ = 0;
    while (fd_ >= 0) {
        ssize_t got = 0;
        do
            got = ::read(fd_, block_.get(), kBlock);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            Close();
            break;
        }
        end_ = static_cast<std::size_t>(got);
        char* const start = block_.get();
        char* const last = start + end_;
        *last = '\n';
        char* const feed = FindFeed(start);
        carry_.append(start, feed);
        // A feed at last is the one written above, not file data: the line is still open and the
        // next block is appended too.
        if (feed != last) {
            begin_ = static_cast<std::size_t>(feed - start) + 1;
            line = carry_.data();
            size = carry_.size();
            return true;
        }
        begin_ = end_ = 0;
    }
    line = carry_.data();
    size = carry_.size();
    // An unterminated last line is handed out once; the next call clears carry_ and, with the file
    // closed, returns false.
    return !carry_.empty();
}

bool TEngineFileLines::NextLine(std::string_view& line) {
    for (;;) {
        char* data = block_ ? block_.get() + begin_ : nullptr;
        std::size_t size = 0;
        char* const feed = begin_ < end_ ? FindFeed(data) : nullptr;
        if (feed && feed != block_.get() + end_) {
            size = static_cast<std::size_t>(feed - data);
            begin_ += size + 1;
        } else if (!ReadLineAcrossBlocks(data, size)) {
            return false;
        }
        if (size > 0 && data[size - 1] == '\r') --size;
        if (size < 2) continue;
        if (scrambled_) DescrambleLine(key_, data, size);
        line = std::string_view(data, size);
        // Only lines of two or more characters count, so a blank line before the header does no
        // harm. The header itself passes undescrambled because scrambled_ is set after the
        // descrambling step.
        if (++count_ == 1 && IsScrambleHeader(line)) {
            scrambled_ = true;
            // A header too short to carry its key leaves the lines as they stand.
            key_ = ScrambleKeyFromHeader(line).value_or(0);
        }
        return true;
    }
}

bool TEngineFileLines::Next(std::string& line) {
    std::string_view view;
    if (!Next(view)) return false;
    line.assign(view);
    return true;
}
