/*
 * Writes the info and message files into a scratch working folder under a fixed clock and compares
 * their whole content. It also makes a rewrite fail, to check that the failure is reported and
 * that nothing is left behind.
 */
#include "engine/core/logs/InfoFiles.h"

#include <gtest/gtest.h>

#include "engine/core/EngineConfig.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "testsupport/engine/TestClock.h"

namespace {

class InfoFilesTest : public ::testing::Test {
protected:
    // The version text is global, so it is emptied for whatever test runs next.
    void TearDown() override { ProjectVersion.clear(); }
    ScratchFolder folder; // the working folder
    ScopedUtcClock clock{UtcSeconds(2020, 3, 7, 13, 5, 9)};
};

TEST_F(InfoFilesTest, InfoFileFromTheProjectVersion) {
    // The fields are split at semicolons: the second becomes the project name, the third the
    // creation date, and the fifth gives the program version up to its hyphen, so "3.71-2020" is
    // written as "3.71".
    ProjectVersion = "V3;Haus Berg;01.02.2020;x;3.71-2020";
    ASSERT_TRUE(WriteInfoFile());
    EXPECT_EQ(ReadWhole("UlmoInfo.txt"), "Projekt: Haus Berg\n"
                                         "erstellt am: 01.02.2020\n"
                                         "aktiv seit: 07.03.2020/14:05:09\n"
                                         "Version Dravix: 3.79 - 201021\n"
                                         "Version PC-Programm: 3.71\n");
    ProjectVersion.clear(); // a project without VER=
    ASSERT_TRUE(WriteInfoFile());
    EXPECT_EQ(ReadWhole("UlmoInfo.txt"), "Projekt: \nerstellt am: \naktiv seit: 07.03.2020/14:05:09\n"
                                         "Version Dravix: 3.79 - 201021\nVersion PC-Programm: \n");
}

TEST_F(InfoFilesTest, MessageFileHoldsOnlyTheLatestMessage) {
    ASSERT_TRUE(WriteMessageFile("erste", 1));
    // With 1 as second argument the line gets a time stamp in front and a break tag behind; with 0
    // the text is written bare.
    ASSERT_TRUE(WriteMessageFile(ExecutionEndedMessage, 1));
    EXPECT_EQ(ReadWhole("UlmoMsg.txt"), "07.03.2020/14:05:09: Ausf&uuml;hrung beendet<br>\n");
    ASSERT_TRUE(WriteMessageFile("ohne Zeit", 0));
    EXPECT_EQ(ReadWhole("UlmoMsg.txt"), "ohne Zeit\n");
}

TEST_F(InfoFilesTest, FailedRewriteReportsAndLeavesNoTemporaryFile) {
    // A folder in the file's place cannot be replaced, whatever the rights.
    std::filesystem::create_directory("UlmoInfo.txt");
    EXPECT_FALSE(WriteInfoFile());
    EXPECT_TRUE(std::filesystem::is_directory("UlmoInfo.txt"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    // The one entry is the blocking folder itself. A temporary file left over from the failed
    // attempt would make it two.
    EXPECT_EQ(entries, 1);
}

} // namespace
