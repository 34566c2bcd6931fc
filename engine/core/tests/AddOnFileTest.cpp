// Add-on files from the builder merged into a project loaded from a real engine file.
#include "common/EngineFileBuilder.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/file/ObjectSection.h"
#include "engine/core/schedule/TimeTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/engine/EngineFileTestSupport.h"

namespace {

using namespace enginefile;
using Bytes = std::vector<std::uint8_t>;

// A program's own code is followed by five of these bytes, then one byte with the slot number,
// then the add-on's code.
constexpr std::uint8_t M = 254; // marker byte

// The tests depend on the positions in this project. Variables 0 to 2 hold the objects' values, 3
// to 5 are unnamed constants, 6 is HALL.LAMP and 7 is LAMP.LAMP; objects 0 to 2 are HALL, PLAIN
// and EMPTY. Inserting an entry anywhere but at the end shifts the numbers that the link tests
// expect.
Project BaseProject() {
    Project p;
    p.versionLine = versionLineFor(false, "base");
    p.types = {{"Schalter", "L;1Z:aus;2Z:an"}};
    p.variables = {
        {"HALL", 0, true, 0, ValueType::Int, 0, -1, "1", ""},
        {"PLAIN", 1, true, 0, ValueType::Int, 0, -1, "0", ""},
        {"EMPTY", 2, true, 0, ValueType::Int, 0, -1, "0", ""},
        {"#3", -1, false, 0, ValueType::Int, 0, -1, "7", ""},
        {"#4", -1, false, 0, ValueType::Bool, 0, -1, "", ""},
        {"#5", -1, false, 0, ValueType::Text, 0, -1, "zu warm", ""},
        {"HALL.LAMP", 0, false, 0, ValueType::Int, 0, -1, "0", ""},
        {"LAMP.LAMP", -1, false, 0, ValueType::Int, 0, -1, "0", ""},
    };
    p.objects.resize(3);
    p.objects[0].name = "HALL";
    p.objects[0].kind = 'N';
    p.objects[0].valueVar = 0;
    p.objects[0].timerBits = 64;
    // HALL already carries an add-on part for slot 8: one byte of its own, the marker, then 0x1F
    // and 0xFF, which a merge has to replace.
    p.objects[0].code = {0x0A, M, M, M, M, M, 8, 0x1F, 0xFF};
    Device dev;
    dev.address = "ABC123";
    dev.datapoint = "STATE";
    p.objects[0].devices = {dev};
    // This timetable and the presence and macro time entries below refer to HALL, so the
    // replacement test can check that each follows the object to its new record.
    p.objects[0].timeTable = {{"1", kEveryDay, 3600, 0}};
    p.presence = {{kEveryDay, 3600, 7200, 0, "1", 0, -1}};
    p.macroTimes = {{kEveryDay, 3600, 0}};
    p.objects[1].name = "PLAIN";
    p.objects[1].kind = 'N';
    p.objects[1].valueVar = 1;
    // No marker here, so the first merge has to drop the closing 0xFF and append its marker after
    // 0x0B.
    p.objects[1].code = {0x0A, 0x0B, 0xFF};
    p.objects[2].name = "EMPTY";
    p.objects[2].kind = 'N';
    p.objects[2].valueVar = 2;
    return p;
}

// Loads the base project before each test and frees the tables after it. Tests build an add-on in
// memory, let Merge write and load it, then read the tables. The fixture's name hides the
// builder's type of the same name, which is why the tests write enginefile::AddOnFile in full.
class AddOnFile : public ::testing::Test {
protected:
    // The two checks after the load guard the positions the tests count on: eight variables, with
    // the first constant at 3.
    void SetUp() override {
        Project p = BaseProject();
        ASSERT_EQ(LoadText(folder_, writeEngineFile(p)), 1);
        ASSERT_EQ(VarCount(), 8);
        ASSERT_EQ(VariableAt(3)->Name, "#3");
    }
    void TearDown() override { FreeEngineTables(); }

    // Passes on LoadAddOnFile's result, 1 for a merge. The file name is the same each time, so a
    // second call in one test overwrites the first file.
    int Merge(const enginefile::AddOnFile& file, int slot = AddOnSlot) {
        const auto path = folder_.Path() / "T.QVD";
        WriteWhole(path, writeAddOnFile(file));
        return LoadAddOnFile(path.string(), slot);
    }

    // linkCount goes into the file as given and need not match the number of links: the constants
    // test passes six links with a count of 4.
    static AddOnObject Object(const std::string& name, Bytes code, std::vector<std::string> links = {},
                              int linkCount = 0) {
        AddOnObject o;
        o.name = name;
        o.code = std::move(code);
        o.links = std::move(links);
        o.linkCount = linkCount;
        return o;
    }

    // Copies only CodeLength bytes, because the buffer is one byte longer than the code. An
    // unknown object gives an empty result, the same as an object without code.
    static Bytes Code(const std::string& name) {
        const TRtObject* obj = ObjectAt(FindObjectByName(name));
        if (!obj) return {};
        return Bytes(obj->Code.begin(), obj->Code.begin() + obj->CodeLength);
    }

    // The int at the new code's position offset (after the slot-8 marker).
    static int Linked(const std::string& name, int offset) {
        const TRtObject* obj = ObjectAt(FindObjectByName(name));
        // The new code starts one past the slot byte. In HALL the own byte is at 0, the marker at
        // 1 to 5 and the slot at 6, so base is 7 and offset 1 reads from 8.
        const int base = FindCodeMarker(*obj, AddOnSlot) + 1;
        std::uint32_t v = 0;
        // The lowest byte is stored first, so the loop starts at the highest. Four untouched 0xFF
        // bytes come out as -1, which the link test uses for "not written".
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | obj->Code[static_cast<size_t>(base + offset + k)];
        return static_cast<int>(v);
    }

    ScratchFolder folder_;
};

TEST_F(AddOnFile, ProgramContinuesAtTheMarkerOrAfterAllButTheLastByte) {
    struct Case {
        const char* object;
        Bytes want;
    };
    const Case cases[] = {
        {"HALL", {0x0A, M, M, M, M, M, 8, 0x21, 0xFF}},  // kept up to the marker
        {"PLAIN", {0x0A, 0x0B, M, M, M, M, M, 8, 0x21, 0xFF}}, // last byte dropped
        {"EMPTY", {M, M, M, M, M, 8, 0x21, 0xFF}},             // nothing kept
    };
    for (const Case& c : cases) {
        enginefile::AddOnFile file;
        file.objects = {Object(c.object, {0x21, 0xFF})};
        ASSERT_EQ(Merge(file), 1) << c.object;
        EXPECT_EQ(Code(c.object), c.want) << c.object;
        const TRtObject* obj = ObjectAt(FindObjectByName(c.object));
        // The buffer keeps one byte beyond the code's length, also after a merge.
        EXPECT_EQ(obj->Code.size(), static_cast<size_t>(obj->CodeLength) + 1) << c.object;
    }
    EXPECT_EQ(VersionLine, "V3.70 Add-on");

    // A second merge replaces only what follows the marker.
    enginefile::AddOnFile again;
    // PLAIN has its marker now, so the cut falls there and 0x0B is not dropped as a last byte.
    again.objects = {Object("PLAIN", {0x31, 0x32, 0xFF})};
    ASSERT_EQ(Merge(again), 1);
    EXPECT_EQ(Code("PLAIN"), (Bytes{0x0A, 0x0B, M, M, M, M, M, 8, 0x31, 0x32, 0xFF}));
}

TEST_F(AddOnFile, ConstantsAreSharedOrAddedAndLinked) {
    enginefile::AddOnFile file;
    file.variables = {
        {"#1000001", -1, false, 0, ValueType::Int, 0, -1, "7", ""},        // equal to #3
        {"#1000002", -1, false, 0, ValueType::Int, 0, -1, "8", ""},        // new
        {"#1000003", -1, false, 0, ValueType::Bool, 0, -1, "", ""},        // bools always new
        {"#1000004", -1, false, 0, ValueType::Text, 0, -1, "zu warm", ""}, // equal to #5
    };
    // Six groups of one byte and a four-byte gap, then a closing 0xFF. The gaps start at 1, 6, 11,
    // 16, 21 and 26, the positions that end the link lines below.
    const Bytes slots = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0xFF,
                         0xFF, 0xFF, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x06,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    file.objects = {Object("HALL", slots,
                           {"K,1000001,1", "K,1000002,6", "K,1000003,11", "K,1000004,16", "V,HALL,LAMP,21",
                            "O,-,PLAIN,26"},
                           4)};
    ASSERT_EQ(Merge(file), 1);
    // Eight variables plus two: the 8 and the bool are added, while the 7 and the text reuse 3 and
    // 5.
    ASSERT_EQ(VarCount(), 10);
    // An added constant is renamed after its index in the table; its number in the add-on file
    // serves only the links.
    EXPECT_EQ(VariableAt(8)->Name, "#8");
    EXPECT_EQ(VariableAt(8)->Value.Int(), 8);
    EXPECT_EQ(VariableAt(9)->Name, "#9");
    EXPECT_EQ(VariableAt(9)->Value.Type, TRtValueType::rvBool);
    EXPECT_EQ(Linked("HALL", 1), 3);
    EXPECT_EQ(Linked("HALL", 6), 8);
    EXPECT_EQ(Linked("HALL", 11), 9);
    EXPECT_EQ(Linked("HALL", 16), 5);
    EXPECT_EQ(Linked("HALL", 21), 6);
    // An O link writes an object index, here PLAIN's 1, where K and V links write variable
    // indexes.
    EXPECT_EQ(Linked("HALL", 26), 1);
}

TEST_F(AddOnFile, LinkLinesWriteOnlyWhatTheyFind) {
    struct Case {
        const char* link;
        int want; // -1: the bytes stay as written
    };
    const Case cases[] = {
        {"V,HALL,LAMP,1", 6},      {"V,KITCHEN,LAMP,1", 7}, // only LAMP.LAMP exists
        {"V,HALL,NONE,1", -1},     {"V,X,HALL.LAMP,1", 6},  // a name with '.' stands alone
        {"O,-,EMPTY,1", 2},        {"O,-,NOPE,1", -1},      {"K,1000001,1", 3},
        {"K,10x,1", -1},           {"K,1000077,1", -1},     {"X,HALL,LAMP,1", -1},
        {"K,1000001,2", -1}, // the four bytes would end past the code
        {"K,1000001,-3", -1},
    };
    for (const Case& c : cases) {
        // A fresh load for each case, so that bytes written by one link cannot pass for the result
        // of the next.
        SetUp();
        enginefile::AddOnFile file;
        file.variables = {{"#1000001", -1, false, 0, ValueType::Int, 0, -1, "7", ""}};
        // The code is five bytes long, so position 1 is the only one after the first byte where
        // four bytes fit: 1 + 4 = 5, while position 2 would need a sixth.
        file.objects = {Object("HALL", {0x01, 0xFF, 0xFF, 0xFF, 0xFF}, {c.link}, 1)};
        // A link that finds nothing does not fail the merge; the result is still 1.
        ASSERT_EQ(Merge(file), 1) << c.link;
        EXPECT_EQ(Linked("HALL", 1), c.want) << c.link;
        // One byte of HALL's own, five marker bytes, the slot byte and five new ones make 12,
        // whether or not the link was written.
        EXPECT_EQ(Code("HALL").size(), 12u) << c.link;
    }
}

// A program waiting for a job when its object is replaced: the job thread
// ends the wait on the old record, so the new one must not wait. A timed wait
// goes on where the code stays.
TEST_F(AddOnFile, ReplacedObjectDoesNotWaitForAJobOfTheOldRecord) {
    const struct {
        const char* name;
        // Without a value the add-on names the object but has no code block for it.
        std::optional<Bytes> code;
        // The states combine as bits: 1 is a timed wait, 2 a wait for a job. Without new code only
        // the 2 is cleared, so 3 becomes 1; new code clears both.
        int waitBefore, waitAfter;
    } cases[] = {
        {"no code block, job wait", std::nullopt, 2, 0},
        {"no code block, timed wait", std::nullopt, 1, 1},
        {"no code block, both", std::nullopt, 3, 1},
        {"new code", Bytes{0xFF}, 3, 0},
    };
    for (const auto& c : cases) {
        TearDown(); // each case on a freshly loaded project
        SetUp();
        TRtObject* before = ObjectAt(1);
        before->WaitState = c.waitBefore;
        enginefile::AddOnFile file;
        AddOnObject o;
        o.name = "PLAIN";
        o.code = c.code;
        file.objects = {o};
        ASSERT_EQ(Merge(file), 1) << c.name;
        // The object gets a new record even when its code stays, so pointers taken before a merge
        // must not be used as the current object.
        ASSERT_NE(ObjectAt(1), before) << c.name;
        EXPECT_EQ(ObjectAt(1)->WaitState, c.waitAfter) << c.name;
    }
}

TEST_F(AddOnFile, ReplacedObjectKeepsItsDeviceAndHolders) {
    TRtObject* before = ObjectAt(0);
    TRtDevice* device = before->Device;
    ASSERT_NE(device, nullptr);
    const auto timeTable = TimeTableOf(*before);
    ASSERT_NE(timeTable, nullptr);
    // The job list stores the object's pointer, so the merge must redirect this entry too.
    ASSERT_TRUE(RegisterPeriodicDeviceJob(before, TPeriodicJobKind::CounterStats));
    enginefile::AddOnFile file;
    AddOnObject o = Object("HALL", {0xFF});
    o.keys = {"OD=Flur"};
    file.objects = {o};
    ASSERT_EQ(Merge(file), 1);
    TRtObject* after = ObjectAt(0);
    ASSERT_NE(after, before);
    EXPECT_EQ(after->Index, 0);
    EXPECT_EQ(after->Description, "Flur");
    // The device record itself moves over: same address, new owner, and the device count stays at
    // 1.
    EXPECT_EQ(after->Device, device);
    EXPECT_EQ(device->Owner, after);
    EXPECT_EQ(DevCount(), 1);
    EXPECT_EQ(PeriodicDeviceJobs[0].JobObject, after);
    ASSERT_FALSE(EventBitList.empty());
    EXPECT_EQ(EventBitList[0].Object, after);
    EXPECT_EQ(VariableAt(0)->Owner, after);
    EXPECT_EQ(after->ValueVar, VariableAt(0));
    EXPECT_EQ(VariableAt(6)->Owner, after); // HALL.LAMP
    EXPECT_EQ(TimeTableOf(*after), timeTable);
    ASSERT_EQ(PresenceEntryCount(), 1);
    EXPECT_EQ(PresenceTable.Load()->Entries[0].Object, after);
    ASSERT_EQ(MacroTimeCount(), 1);
    EXPECT_EQ(MacroTimeTable.Load()->Entries[0].Object, after);
}

TEST_F(AddOnFile, IgnoredSectionsUnknownObjectsAndRefusals) {
    // Hand-written text with a type, an unknown object and a device section. The merge still
    // succeeds: it passes over these and takes only PLAIN's code.
    const std::string text = "V3.70 Add-on\r\n@TYPES=1\r\nNEU;L;1Z:x\r\n@OBJECT\r\nNA=NOPE\r\n&CODE=1\r\nFF\r\n"
                             "&LINKLIST\r\n@ENDOBJ\r\n@OBJECT\r\nNA=PLAIN\r\n&DEV\r\nAD=XYZ\r\n&CODE=1\r\n"
                             "FF\r\n&LINKLIST\r\n@ENDOBJ\r\n";
    const auto path = folder_.Path() / "RAW.QVD";
    WriteWhole(path, text);
    ASSERT_EQ(LoadAddOnFile(path.string(), AddOnSlot), 1);
    ASSERT_EQ(TypeCount(), 1);
    EXPECT_EQ(TypeAt(0)->Name, "Schalter");
    EXPECT_EQ(ObjCount(), 3);
    EXPECT_EQ(FindObjectByName("NOPE"), -1);
    EXPECT_EQ(DevCount(), 1);
    EXPECT_EQ(ObjectAt(1)->Device, nullptr);
    EXPECT_EQ(Code("PLAIN"), (Bytes{0x0A, 0x0B, M, M, M, M, M, 8, 0xFF}));

    // The slot is stored in one byte, so 256 is refused. Neither this call nor the one for a
    // missing file may disturb the code merged before.
    EXPECT_EQ(LoadAddOnFile(path.string(), 256), -1);
    EXPECT_EQ(LoadAddOnFile((folder_.Path() / "missing.QVD").string(), AddOnSlot), -3);
    EXPECT_EQ(Code("PLAIN"), (Bytes{0x0A, 0x0B, M, M, M, M, M, 8, 0xFF}));
}

TEST_F(AddOnFile, ScrambledFileMergesLikeAPlainOne) {
    enginefile::AddOnFile file;
    file.objects = {Object("EMPTY", {0x21, 0xFF})};
    WriteOptions options;
    options.scrambleKey = 77;
    const auto path = folder_.Path() / "S.QVD";
    WriteWhole(path, writeAddOnFile(file, options));
    // The call passes no key, so the loader has to recognise the scrambling from the file itself.
    ASSERT_EQ(LoadAddOnFile(path.string(), AddOnSlot), 1);
    EXPECT_EQ(Code("EMPTY"), (Bytes{M, M, M, M, M, 8, 0x21, 0xFF}));
    EXPECT_EQ(VersionLine, "V3.70 Add-on");
}

} // namespace
