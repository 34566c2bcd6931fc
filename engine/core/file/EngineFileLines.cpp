#include "engine/core/file/EngineFileLines.h"

#include <filesystem>
#include <system_error>

#include "common/LineScramble.h"

bool TEngineFileLines::Open(const std::string& path) {
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
    in_.open(path, std::ios::binary);
    if (!in_) return false;
    const auto size = std::filesystem::file_size(path, ec);
    size_ = ec ? 0 : size;
    count_ = 0;
    scrambled_ = false;
    key_ = 0;
    return true;
}

bool TEngineFileLines::Next(std::string& line) {
    while (std::getline(in_, line)) {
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
