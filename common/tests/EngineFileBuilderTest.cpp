/*
 * Builds small projects in memory and checks the engine file text written from them: exact layout,
 * scrambled form, refused content, number format and saving to disk. The tests start from
 * Minimal() and change only what they are about. The plain output of writeEngineFile serves as the
 * reference for both the descrambled text and the saved file.
 */
#include "common/EngineFileBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/LineScramble.h"

namespace {

using namespace enginefile;

// One named object is enough for the writer to accept the project, so a refusal after a single
// change comes from that change.
Project Minimal() {
    Project p;
    p.objects.push_back({});
    p.objects[0].name = "LAMP";
    return p;
}

TEST(EngineFileBuilderTest, PlainLayout) {
    Project p = Minimal();
    p.objects[0].kind = 'S';
    p.objects[0].max = 3;
    p.objects[0].code = {0x0A, 0x1F, 0xFF};
    p.objects[0].places = {"Hall;Lamp;1;2"};
    p.config.groups = "Licht";
    // Counts follow from the lists: three code bytes give "&CODE=3" and the hex pairs 0A1FFF, one
    // place line gives "&PL=1". The group value is closed by ']', which is why a ']' inside it is
    // refused further down.
    EXPECT_EQ(writeEngineFile(p, {.crlf = false}),
              "V3.70\n@CONFIG\nGROUPS=Licht]\n@INIT\nENDSEC=1\nOBJCNT=1\nDEVCNT=0\nMODCNT=0\n"
              "@OBJECT=0\nNA=LAMP\nOK=S\nMA=3\n&CODE=3\n0A1FFF\n&PL=1\nHall;Lamp;1;2\n@END\n");
}

TEST(EngineFileBuilderTest, ScrambledLinesDescrambleToThePlainOnes) {
    Project p = Minimal();
    // Split because the 'c' would be read as part of the hex escape. The text mixes a byte above
    // 0x7F with blanks and punctuation to try the scrambling on more than letters.
    p.objects[0].description = "K\xFC"
                               "che ~ {}";
    const std::string plain = writeEngineFile(p);
    const std::string scrambled = writeEngineFile(p, {.scrambleKey = 42, .filler1 = 'a', .filler2 = 'b'});
    std::istringstream in(scrambled);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // The header is readable without the key and is taken off before the loop. getline removes
    // only the '\n', so the '\r' is still there.
    EXPECT_EQ(line, MakeScrambleHeader(42, 'a', 'b') + "\r");
    std::string restored;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.back(), '\r');
        // The carriage return is not scrambled and must come off first; it is put back afterwards
        // to match the plain text, which ends its lines with CRLF by default.
        line.pop_back();
        DescrambleLine(42, line);
        restored += line + "\r\n";
    }
    EXPECT_EQ(restored, plain);
    EXPECT_NE(scrambled.find('\n'), std::string::npos);
}

TEST(EngineFileBuilderTest, RefusesWhatTheFormatCannotCarry) {
    // Each entry spoils one thing. A ';' would split a field, and a line starting with '@' or '&'
    // could be taken for a section or block header.
    const std::vector<std::pair<std::string, std::function<void(Project&)>>> cases = {
        {"name with ';'", [](Project& p) { p.objects[0].name = "a;b"; }},
        {"line break", [](Project& p) { p.objects[0].unit = "a\nb"; }},
        {"carriage return", [](Project& p) { p.objects[0].places = {"ab\r"}; }},
        {"place line opening a section", [](Project& p) { p.objects[0].places = {"@VAR=1"}; }},
        {"place line like a block header", [](Project& p) { p.objects[0].places = {"&DEV"}; }},
        {"one-character line", [](Project& p) { p.objects[0].visuals = {"x"}; }},
        {"value variable outside the table", [](Project& p) { p.objects[0].valueVar = 0; }},
        {"module object outside the table",
         [](Project& p) {
             // Objects are numbered from 0 and Minimal() has one, so 1 is the first number outside
             // the table.
             p.modules.resize(1);
             p.modules[0].objects = {1};
         }},
        {"presence object outside the table",
         [](Project& p) {
             p.presence.resize(1);
             p.presence[0].object = 3;
         }},
        {"config value with ']'", [](Project& p) { p.config.groups = "a]b"; }},
        {"address too long", [](Project& p) { p.config.centralAddress = std::string(32, '1'); }},
        {"interface field with ';'",
         [](Project& p) {
             p.config.interfaces.resize(1);
             p.config.interfaces[0].name = "a;b";
         }},
        {"module text too long",
         [](Project& p) {
             p.modules.resize(1);
             p.modules[0].mkn = std::string(33, 'k');
         }},
        {"nine set-point values",
         [](Project& p) {
             p.objects[0].setPoints = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
         }},
        {"eight heat profiles", [](Project& p) { p.config.heatProfiles.resize(8); }},
        {"time-table value with ';'",
         [](Project& p) {
             p.objects[0].timeTable.resize(1);
             p.objects[0].timeTable[0].value = "a;b";
         }},
        {"version line opening a section", [](Project& p) { p.versionLine = "@QVX317 - abc"; }},
        {"special object outside the table", [](Project& p) { p.init.sysLogObject = 5; }},
        {"a number that is none", [](Project& p) { p.objects[0].av = std::nan(""); }},
    };
    for (const auto& [name, spoil] : cases) {
        // A fresh project per case keeps an earlier fault from causing the next refusal.
        Project p = Minimal();
        spoil(p);
        EXPECT_THROW(writeEngineFile(p), std::invalid_argument) << name;
    }
    // The key is already refused by the constructor, before any project is written.
    EXPECT_THROW(EngineFileWriter({.scrambleKey = 224}), std::invalid_argument);
}

TEST(EngineFileBuilderTest, NumbersAndCodeLines) {
    EXPECT_EQ(numberText(21.5), "21.5");
    EXPECT_EQ(numberText(-0.25), "-0.25");
    // Large values are written out in digits, without an exponent, and whole ones without a
    // decimal point.
    EXPECT_EQ(numberText(1e20), "100000000000000000000");
    EXPECT_EQ(numberText(3), "3");
    Project p = Minimal();
    // 33 bytes are one more than a line holds: 32 bytes make 64 hex digits, and the last goes on
    // its own line as "05" with its leading zero.
    p.objects[0].code.assign(33, 0xAB);
    p.objects[0].code.back() = 0x05;
    std::string fullLine;
    for (int i = 0; i < 32; ++i)
        fullLine += "AB";
    EXPECT_NE(writeEngineFile(p).find("&CODE=33\r\n" + fullLine + "\r\n05\r\n"), std::string::npos);
    EXPECT_EQ(versionLineFor(true, "demo"), "V3.71 demo");
    EXPECT_EQ(versionLineFor(false), "V3.70");
}

TEST(EngineFileBuilderTest, SaveReplacesTheFileOwnerOnly) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("efb-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "home.QVP").string();
    // An existing file makes the save a replacement; the temporary stream closes at the end of
    // this statement, so "old" is on disk before the save.
    std::ofstream(path) << "old";
    Project p = Minimal();
    p.config.users = {"anna;secret;1"};
    std::string error;
    ASSERT_TRUE(saveEngineFile(path, p, {}, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    // Read in binary so that the carriage returns are compared as well.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), writeEngineFile(p));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary file left

    // Unlike writeEngineFile, saving reports a refused project by returning false and filling
    // error, not by throwing. An unusable path is reported with false too.
    p.objects[0].name = "bad;name";
    EXPECT_FALSE(saveEngineFile(path, p, {}, &error));
    EXPECT_NE(error.find("';'"), std::string::npos);
    EXPECT_FALSE(saveEngineFile((dir / "missing" / "x.QVP").string(), Minimal(), {}, &error));
    std::ifstream again(path, std::ios::binary);
    // The user line from the first save must still be there, so a failed save leaves the earlier
    // file in place.
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(again), {}).find("anna"), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
