// Line framing of engine and add-on files: lines end in a line feed with an
// optional carriage return before it; lines shorter than two characters are
// skipped; a first line that begins "@QVX317" is the scrambled-file header,
// whose key descrambles every later line. The version line is the first line
// of a plain file and the second of a scrambled one.
//
// The file is read in blocks of kBlock bytes into one buffer and split at its
// line feeds: a line within the block is handed out where it stands, only a
// line across a block edge is gathered in a second buffer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class TEngineFileLines {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    TEngineFileLines() = default;
    ~TEngineFileLines();
    TEngineFileLines(const TEngineFileLines&) = delete;
    TEngineFileLines& operator=(const TEngineFileLines&) = delete;

    // False when the file cannot be opened for reading (or is a directory).
    bool Open(const std::string& path);
    // The next line to handle, framing removed and descrambled; false at the end.
    // The view stays valid until the next call.
    bool Next(std::string_view& line) {
        // A plain line within the block after the version line, inline;
        // everything else in NextLine.
        if (begin_ < end_ && count_ >= 2 && !scrambled_) {
            char* const data = block_.get() + begin_;
            char* const feed = FindFeed(data);
            std::size_t size = static_cast<std::size_t>(feed - data);
            if (size > 0 && data[size - 1] == '\r') --size;
            if (feed != block_.get() + end_ && size >= 2) {
                begin_ = static_cast<std::size_t>(feed - block_.get()) + 1;
                ++count_;
                line = std::string_view(data, size);
                return true;
            }
        }
        return NextLine(line);
    }
    bool Next(std::string& line);

    // The line just returned is the version line.
    bool IsVersionLine() const { return count_ == (scrambled_ ? 2 : 1); }
    bool Scrambled() const { return scrambled_; }
    std::uintmax_t FileSize() const { return size_; }

private:
    // The first line feed from p on. The block holds a line feed after its
    // data and room for a word beyond that, so the search needs no bounds.
    static char* FindFeed(char* p) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        static_assert(std::endian::native == std::endian::little);
        for (;; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t x = word ^ (ones * '\n');
            // The lowest marked byte is the first zero byte of x exactly.
            if (const std::uint64_t zero = (x - ones) & ~x & highs; zero != 0)
                return p + std::countr_zero(zero) / 8;
        }
    }
    bool NextLine(std::string_view& line);
    // The rest of a line that the block does not end, gathered in carry_
    // (the feed removed); the last line of the file without one. False at
    // the end or on a read error.
    bool ReadLineAcrossBlocks(char*& line, std::size_t& size);
    void Close();

    int fd_ = -1;
    std::unique_ptr<char[]> block_;
    std::string carry_; // a line across a block edge
    std::size_t begin_ = 0; // unread bytes of block_: [begin_, end_)
    std::size_t end_ = 0;
    std::uintmax_t size_ = 0;
    int count_ = 0; // lines returned so far
    bool scrambled_ = false;
    unsigned char key_ = 0;
};
