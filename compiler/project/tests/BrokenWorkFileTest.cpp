// Any work file gives a listing and an exit status, never a crash: every cut of the golden
// file, damaged lines and bytes.
#include "compiler/project/tests/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace ProjectCompilerTest;

void ExpectListing(const fs::path& folder, const std::string& work) {
    const Outcome out = CompileText(folder, work);
    EXPECT_TRUE(out.status == 0 || out.status == 1 || out.status == 2) << out.status;
    const std::vector<std::string> lines = Lines(out.listing);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(out.engineFileExists, lines[0] == "SUCCESS");
    EXPECT_EQ(out.status == 0, lines[0] == "SUCCESS");
}

TEST(BrokenWorkFile, EveryCutOfTheGoldenFileGivesAListing) {
    TempFolder folder;
    const std::vector<std::string> lines = Lines(Golden());
    std::string work;
    for (size_t i = 0; i < lines.size(); ++i) {
        work += lines[i] + "\r\n";
        // Cuts after a line and in the middle of one, at every fourth line (each run writes
        // and syncs its listing).
        if (i % 4 != 0) continue;
        ExpectListing(folder.path(), work);
        ExpectListing(folder.path(), work.substr(0, work.size() - 2 - lines[i].size() / 2));
    }
}

TEST(BrokenWorkFile, DamagedLinesAndBytesGiveAListing) {
    TempFolder folder;
    const std::string golden = Golden();
    const std::vector<std::string> damaged = {
        "plain\nKAMBRELL\n@Object\n*S=;;;;\n",
        "plain\nKAMBRELL\n@Config\nHIF=\nHIF=x;;;;;;;;\nHDWIP=;\nHEATPR=/;a/b;1/\n",
        "plain\nKAMBRELL\n@Init\nView=\n-Obj=G\n-Obj=O\n-Obj=\n",
        "plain\nKAMBRELL\n@Object=A\nOK=N\nSVS=1e400\nOF=99999\n*S=x;99999999999;a;b;c\n*T=;;;\n@HDW\nEI=;;;\nEH=;;;;;;\n@C\n",
        "plain\nKAMBRELL\n@SMDO=1\n@SMDO=2\nMDONAM=\n@EMDO\n@EMDO\n@PS\n;;;\n@MAT\n;\n@SUN\nLE=x\n@CDATB\n&MD\n&MD\nPW=\n",
    };
    for (const std::string& work : damaged) {
        SCOPED_TRACE(work);
        ExpectListing(folder.path(), work);
    }
    std::mt19937 random(31);
    for (int round = 0; round < 100; ++round) {
        std::string work = golden;
        for (int k = 0; k < 8; ++k)
            work[random() % work.size()] = static_cast<char>(random() % 256);
        ExpectListing(folder.path(), work);
    }
}

// What is no whole work file is a listing error with status 2: never SUCCESS, never an
// engine file (an empty or scrambled-with-another-key file once compiled to an empty engine).
TEST(BrokenWorkFile, NoWorkFileIsAFileErrorNeverSuccess) {
    TempFolder folder;
    const std::string golden = Golden();
    const std::string scrambled = Scrambled(golden);
    std::mt19937 random(7);
    std::string noise(4000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() % 256);
    // The lines as written, but the header names another key.
    std::string otherKey = scrambled;
    otherKey[kScrambleKeyPos] = static_cast<char>(kProjectScrambleKey + kScrambleKeyOffset + 5);
    std::vector<std::string> noMark = Lines(scrambled);
    noMark.erase(noMark.begin() + 2); // "#CS#"
    std::vector<std::string> noSum = Lines(scrambled);
    noSum.pop_back(); // "@CS="
    auto join = [](const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    };
    struct Case {
        const char* name;
        std::string work;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty", "", "ERROR 901;"},
        {"one blank line", "\r\n", "ERROR 901;"},
        {"zero bytes", std::string("\0\0\0", 3), "ERROR 901;"},
        {"random bytes", noise, "ERROR 901;"},
        {"header only", "@", "ERROR 901;"},
        {"bare header", "@QVX317 - ", "ERROR 901;"},
        {"header and one line", "@QVX317 - x", "ERROR 901;"},
        {"plain without mark", "plain\n@Config\nVER=3\n", "ERROR 901;"},
        {"another key", otherKey, "ERROR 901;"},
        {"no checksum mark", join(noMark), "ERROR 902;"},
        {"no checksum line", join(noSum), "ERROR 902;"},
        {"wrong checksum", Scrambled(golden, false), "ERROR 902;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = CompileText(folder.path(), c.work);
        EXPECT_EQ(out.status, projectcompiler::kFileFailure);
        const std::vector<std::string> lines = Lines(out.listing);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "FEHLER: 1 Fehler");
        EXPECT_EQ(lines[1].rfind(c.error, 0), 0u) << lines[1];
        EXPECT_FALSE(out.engineFileExists);
    }
    // The same file with its own key compiles.
    const Outcome good = CompileText(folder.path(), scrambled);
    EXPECT_EQ(good.status, 0) << good.listing;
    EXPECT_TRUE(good.engineFileExists);
}

} // namespace
