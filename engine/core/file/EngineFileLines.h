// Line framing of engine and add-on files: lines end in a line feed with an
// optional carriage return before it; lines shorter than two characters are
// skipped; a first line that begins "@QVX317" is the scrambled-file header,
// whose key descrambles every later line. The version line is the first line
// of a plain file and the second of a scrambled one.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class TEngineFileLines {
public:
    // False when the file cannot be opened for reading (or is a directory).
    bool Open(const std::string& path);
    // The next line to handle, framing removed and descrambled; false at the end.
    bool Next(std::string& line);

    // The line just returned is the version line.
    bool IsVersionLine() const { return count_ == (scrambled_ ? 2 : 1); }
    bool Scrambled() const { return scrambled_; }
    std::uintmax_t FileSize() const { return size_; }

private:
    std::ifstream in_;
    std::uintmax_t size_ = 0;
    int count_ = 0; // lines returned so far
    bool scrambled_ = false;
    unsigned char key_ = 0;
};
