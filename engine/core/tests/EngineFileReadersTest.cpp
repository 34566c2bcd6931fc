// The sections and blocks that other modules read reach their installed readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/NumberText.h"
#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

// Installs readers that write each call into one list, so a test can compare both what arrived and
// in which order across sections.
class EngineFileReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEngineTables();
        // Builds a recording reader for one section. The name is captured by value because the
        // callbacks run long after this lambda has returned.
        auto section = [this](const std::string& name) {
            TSectionReader reader;
            reader.Reset = [this, name] { calls.push_back(name + " reset"); };
            reader.Begin = [this, name](int n) { calls.push_back(name + " begin " + std::to_string(n)); };
            reader.Line = [this, name](std::string_view line) {
                calls.push_back(name + " " + std::string(line));
            };
            reader.Complete = [this, name] {
                // Writes 1 if the first object slot is filled at that moment, which shows that
                // Complete runs when the object table is already in place.
                calls.push_back(name +
                                " complete, objects named: " + std::to_string(ObjCount() > 0 && ObjTable[0]));
            };
            return reader;
        };
        readers->Views = section("views");
        readers->Presence = section("ps");
        readers->MacroTimes = section("mat");
        readers->MailAccounts = section("mail");
        // Block readers also get the object the block belongs to, and its name goes into the
        // record, so a line handed to the wrong object shows up.
        readers->TimeTable.Begin = [this](TRtObject& obj, int n) {
            calls.push_back("tt begin " + obj.Name + " " + std::to_string(n));
        };
        readers->TimeTable.Line = [this](TRtObject& obj, std::string_view line) {
            calls.push_back("tt " + obj.Name + " " + std::string(line));
        };
        readers->Devices.Line = [this](TRtObject& obj, TRtDevice& dev, std::string_view line) {
            calls.push_back("dev " + obj.Name + " " + std::string(line));
            // Object and device must already point at each other when the first line of the block
            // arrives, since a reader may follow either link.
            EXPECT_EQ(obj.Device, &dev);
            EXPECT_EQ(dev.Owner, &obj);
            // Only type and address are stored; other keys, such as VK=, are recorded but leave
            // the device's fields at their defaults.
            if (line.starts_with("DI=")) dev.DeviceType = StringToInt(line.substr(3));
            if (line.starts_with("AD=")) dev.Address = line.substr(3);
        };
    }
    void TearDown() override { FreeEngineTables(); }

    ScratchFolder folder;
    ScopedReaders readers;
    std::vector<std::string> calls;
};

// The file holds four "&DEV" blocks for DEVCNT=3, a malformed presence line and mail lines outside
// their block, so it also shows what must not reach a reader or create a record.
TEST_F(EngineFileReadersTest, SectionsAndBlocksReachTheirReaders) {
    ASSERT_EQ(LoadText(folder, "V3.70\n"
                               "@INIT\nOBJCNT=3\nDEVCNT=3\n"
                               "@VIEWS=2\nHall;pic.jpg\nAttic;x\n"
                               "@OBJECT=0\nNA=LAMP\n&TT=2\n1;127;25200;0\n0;127;79200;0\n"
                               "&DEV\nAD=A1\nDI=2755\n&DEV\nAD=A2\n"
                               "@OBJECT=1\nNA=PUMP\nAV=0,5\n&DEV\nVK=STATE\n&DEV\nAD=A4\n&PL=1\nAD=A5\n"
                               "@OBJECT=2\nNA=FOUR\n&PL=0\n"
                               "@PS=3\n127;25200;-1;#0;1;60;-1\nabc\n"
                               "@MAT=1\n127;25200;#2\n"
                               "@CDATB\nSERVER=before\n&MD\nSERVER=mail\nUSER=me\n&END\nSERVER=after\n"),
              1);
    // The resets come before any section is read and the completions after the last one. Begin
    // gets the announced count, 3 for "@PS=3", although only one line is passed on: "abc" never
    // arrives.
    const std::vector<std::string> expected = {
        "views reset",
        "ps reset",
        "mat reset",
        "mail reset",
        "views begin 2",
        "views Hall;pic.jpg",
        "views Attic;x",
        "tt begin LAMP 2",
        "tt LAMP 1;127;25200;0",
        "tt LAMP 0;127;79200;0",
        "dev LAMP AD=A1",
        "dev LAMP DI=2755",
        "dev LAMP AD=A2",
        "dev PUMP VK=STATE",
        // The fourth "&DEV" is beyond DEVCNT=: it creates nothing, and it and
        // its lines stay with the block before it.
        "dev PUMP &DEV",
        "dev PUMP AD=A4",
        "ps begin 3",
        "ps 127;25200;-1;#0;1;60;-1",
        "mat begin 1",
        "mat 127;25200;#2",
        // The last object's block state is &PL: only the lines after "&MD" count.
        "mail SERVER=mail",
        "mail USER=me",
        "views complete, objects named: 1",
        "ps complete, objects named: 1",
        "mat complete, objects named: 1",
        "mail complete, objects named: 1",
    };
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(DevCount(), 3);
    EXPECT_EQ(DevTable[0]->Address, "A1");
    // The third device was created by PUMP's first block; AD=A4 from the surplus block was handed
    // to that same device and set its address.
    EXPECT_EQ(DevTable[2]->Address, "A4");
    EXPECT_EQ(DevTable[1]->Address, "A2");
    EXPECT_EQ(DevTable[2]->Datapoint, " "); // the reader set none: the default
    // An object with several blocks points at the device of its last one: LAMP created devices 0
    // and 1 and keeps 1.
    EXPECT_EQ(ObjTable[0]->Device, DevTable[1].get());
    EXPECT_EQ(ObjTable[1]->Device, DevTable[2].get());
    EXPECT_DOUBLE_EQ(ObjTable[0]->AV, 1.0); // device type 2755 raises the divisor
    // AV=0,5 is written with a decimal comma and must be read as one half.
    EXPECT_DOUBLE_EQ(ObjTable[1]->AV, 0.5);
    // Inside "&PL" the same text is a place line, not a device address, so the open block decides
    // what a line means.
    EXPECT_EQ(ObjTable[1]->ViewFields.get().PLLines, std::vector<std::string>{"AD=A5"});
}

// The counterpart of the case above, where the last object ended in a "&PL" block and
// SERVER=before was dropped.
TEST_F(EngineFileReadersTest, MailLinesFollowTheObjectBlockState) {
    // After an object whose key block is still open, the lines before "&MD" are account lines too.
    ASSERT_EQ(LoadText(folder,
                       "V3.70\n@INIT\nOBJCNT=1\n@OBJECT=0\nNA=A\n@CDATB\nSERVER=early\n&END\nSERVER=late\n"),
              1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "mail SERVER=early"), calls.end());
    // "&END" closes the account even though no "&MD" opened it, so later lines are no longer
    // passed on.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "mail SERVER=late"), calls.end());
}

TEST_F(EngineFileReadersTest, SectionsWithoutReadersAreReadPast) {
    // Replaces the recorders that SetUp installed with empty ones, so the loader has to check each
    // callback before calling it.
    EngineFileReaders() = {};
    ASSERT_EQ(LoadEngineFile(std::string(HA_SOURCE_DIR) + "/engine/core/tests/data/Complete.QVP"), 1);
    ASSERT_EQ(LoadText(folder,
                       "V3.70\n@INIT\nOBJCNT=1\nDEVCNT=1\n@VIEWS=1\nv;w\n@OBJECT=0\n&TT=1\n1;2;3;4\n&DEV\n"
                       "AD=x\n@PS=1\n1;2;3;#0;1;2;3\n@MAT=1\n1;2;#0\n@CDATB\n&MD\nA=b\n&END\n"),
              1);
    // Proves that the recorders were really gone during both loads.
    EXPECT_TRUE(calls.empty());
    // The device is still created and keeps its default address: AD= is stored by the installed
    // reader, not by the loader itself.
    EXPECT_EQ(DevTable[0]->Address, " ");
}

} // namespace
