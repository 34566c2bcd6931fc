#pragma once
// Reading from and writing to the caller's buffers, never beyond the size given.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace skervil {

// The zero-terminated text in the buffer, read no further than size bytes.
inline std::string ReadText(const char* buffer, std::size_t size) {
    if (!buffer || size == 0) return {};
    const void* end = std::memchr(buffer, 0, size);
    return std::string(buffer, end ? static_cast<const char*>(end) - buffer : size);
}

// Copies at most size - 1 bytes of text and a terminating zero (texts are single-byte,
// so every cut is at a character boundary). The count of text bytes written.
inline std::size_t CopyText(char* buffer, std::size_t size, std::string_view text) {
    if (!buffer || size == 0) return 0;
    const std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

} // namespace skervil
