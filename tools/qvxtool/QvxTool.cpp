// qvxtool scramble IN OUT      writes IN's lines as a scrambled file (new random key)
// qvxtool descramble IN [OUT]  writes the plain lines of a scrambled file (a plain
//                              file passes unchanged) to OUT or standard output
#include "common/FileRewrite.h"
#include "common/LineScramble.h"
#include "common/ScrambledFile.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

int usage() {
    std::fputs("usage: qvxtool scramble IN OUT | qvxtool descramble IN [OUT]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    std::string text;
    if (!readFile(argv[2], text)) {
        std::fprintf(stderr, "qvxtool: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<std::string> lines = SplitFileLines(text);
    std::string out;
    if (command == "scramble" && argc == 4) {
        out = ScrambleFileText(lines);
    } else if (command == "descramble" && argc <= 4) {
        std::optional<unsigned char> key;
        if (!lines.empty()) key = ScrambleKeyFromHeader(lines.front());
        for (size_t i = key ? 1 : 0; i < lines.size(); ++i) {
            if (key) DescrambleLine(*key, lines[i]);
            out += lines[i];
            out += '\n';
        }
    } else {
        return usage();
    }
    if (argc == 4) {
        std::string error;
        if (!RewriteFile(argv[3], out, 0644, &error)) {
            std::fprintf(stderr, "qvxtool: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::cout << out;
    return std::cout.good() ? 0 : 1;
}
