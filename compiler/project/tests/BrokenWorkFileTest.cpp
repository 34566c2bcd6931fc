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
        "", "\r\n", std::string("\0\0\0", 3), "@", "@QVX317 - ", "@QVX317 - x", "plain\nKAMBRELL\n@Object\n*S=;;;;\n",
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

} // namespace
