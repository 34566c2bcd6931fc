// The app texts built from objects made by hand: the header fields and value
// parts of the object records, the module numbers, the snapshot and the
// failures that write the log line.

#include "engine/rpc/served/AppData.h"
#include "engine/rpc/served/AppButtonCodes.h"

#include "common/TextUtils.h"
#include "engine/core/DateTime.h"
#include "testsupport/engine/ValuesProject.h"
#include "engine/core/convert/ValueConvert.h"

#include <mutex>
#include <shared_mutex>

namespace {

// Gives one part more than there are separators, and keeps empty parts: "a%06b%06" split at "%06"
// becomes "a", "b" and "". A text without the separator comes back whole as the single part, so
// the result is never empty.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + sep.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Positions of the header fields once the header is split at "%08". The order has to follow the
// record that buildAppObjectRecord writes; kCode is 9, so a header needs at least ten parts.
enum HeaderField { kName, kDescription, kGroups, kKind, kType, kMin, kMax, kDetail, kClass, kCode };

class AppData : public ValuesProject {
protected:
    void SetUp() override {
        ValuesProject::SetUp();
        SysLogOn = true;
        // The noted button codes outlive a test, so they are cleared before and after each one. A
        // note left over would otherwise be applied to an object of the next test.
        ClearRoutedButtonDeviceCodes();
    }
    void TearDown() override {
        SysLogOn = false;
        // One test sets this to 1; putting it back keeps the object list of later tests
        // unaffected.
        Fivio = 0;
        ClearRoutedButtonDeviceCodes();
        ValuesProject::TearDown();
    }

    // An object whose SV= list holds n further int variables NAME.1 ... NAME.n.
    TRtObject& Object(const std::string& name, int devCode, int n = 0, char kind = 'S') {
        TRtObject& o = AddObject(name, TRtValueType::rvInt, devCode, kind);
        // The value variable becomes NAME.NAME and the further ones NAME.1, NAME.2 and so on. A
        // record for "@.1" in the expected texts therefore means the first SV entry, not the
        // object's own value.
        o.ValueVar->Name = name + "." + name;
        for (int i = 1; i <= n; ++i) {
            AddVar(name + "." + std::to_string(i), TRtValue::MakeInt(0, TRtValueType::rvInt), &o);
            // The variable just added is the last in the table, so its index is the count less
            // one. Adding another variable between these two lines would put the wrong index in
            // SV.
            o.ViewFields.edit().SV.push_back(VarCount() - 1);
        }
        return o;
    }
    static std::vector<std::string> Header(const TRtObject& o, int filter = 3) {
        // A record opens with "%07", so part 0 of the outer split is empty and part 1 is the
        // header. The variable records follow from part 2 on.
        return Split(Split(buildAppObjectRecord(o.Index, filter), "%07")[1], "%08");
    }
    // The value part: the variable records after the header.
    static std::string ValuePart(const TRtObject& o) {
        const std::string record = buildAppObjectRecord(o.Index, 3);
        // The search starts at 3, the length of "%07", to pass the marker that opens the header.
        // The next marker begins the first variable record; a record with a header alone gives an
        // empty text.
        const std::size_t at = record.find("%07", 3);
        return at == std::string::npos ? std::string() : record.substr(at);
    }
    std::string Log() const { return ReadWhole(folder.Path() / "syslog.txt"); }
};

// Builds one expected variable record. The tail already contains its own "%08" separators, since
// the number and meaning of the last fields depend on the rule under test.
std::string Rec(const std::string& var, const char* kind, const char* keyword, const std::string& tail) {
    return "%07" + var + "%08-%08-%08" + kind + "%08" + keyword + "%08" + tail;
}

TEST_F(AppData, ValuePartsFollowTheFirstRuleThatApplies) {
    // "%08" is always a three-character separator, so "%0850" is a separator and then 50. temp
    // thus holds -50, 50, 1, 1 and -51, while "0%08100" followed by ranged holds 0, 100, "0;", 3
    // and -0.
    const std::string temp = "-50%0850%081%081%08-51", ranged = "%080;%083%08-0";
    struct Case {
        const char* name;
        int devCode, vars, bi, hk, bt, di;
        bool device;
        std::string expected; // with "@" for the object's name
    };
    // TIMED, DIM and DIM255 share code 1250 and show the order of the rules: BI 4 gives one
    // DATETIME record for the first variable, while without it the second variable is described,
    // up to 100 with BT 600 and up to 255 with BT 0. POWER and GAS have no device code and differ
    // in DeviceType alone, 2760 against 2766, which changes the keyword and the last field of all
    // four records. RAIN-NODEV has HK 55 but no device and gets no value part.
    const std::vector<Case> cases = {
        {"T16", 10017, 2, 0, 0, 0, 0, false,
         Rec("@.1", "N", "TEMP", temp) + Rec("@.2", "N", "PERCOPEN", "0%08100%081%081%08-80")},
        {"SW", 1010, 3, 0, 0, 0, 0, false,
         Rec("@.1", "U", "-", "0%082%080;1;%082%08-1") + Rec("@.2", "U", "-", "0%082%080;1;%082%08-1") +
             Rec("@.3", "U", "-", "0%082%080;1;%082%08-1")},
        {"TIMED", 1250, 2, 4, 0, 0, 0, false, Rec("@.1", "S", "DATETIME", "0%080%081%081%08-5")},
        {"DIM", 1250, 2, 0, 0, 600, 0, true, Rec("@.2", "N", "-", "0%08100" + ranged)},
        {"DIM255", 1250, 2, 0, 0, 0, 0, true, Rec("@.2", "N", "-", "0%08255" + ranged)},
        {"TW", 1260, 3, 0, 0, 0, 0, false,
         Rec("@.2", "N", "-", "0%08255" + ranged) + Rec("@.3", "N", "-", "2000%086500" + ranged)},
        {"RGBW", 1405, 6, 0, 0, 0, 0, false,
         Rec("@.2", "N", "-", "0%081%080;1;%083%08-0") + Rec("@.3", "N", "-", "0%08100" + ranged) +
             Rec("@.4", "N", "-", "0%0865535" + ranged) + Rec("@.6", "N", "-", "2000%086500" + ranged)},
        {"SCENE", 1410, 2, 0, 0, 0, 0, false, Rec("@.2", "N", "-", "0%087" + ranged)},
        {"SCENE0", 1410, 0, 0, 0, 0, 0, false, ""},
        {"LEVEL", 16312, 2, 0, 0, 0, 0, false, Rec("@.2", "N", "-", "0%08255" + ranged)},
        {"FHT", 10020, 1, 0, 0, 0, 0, false, Rec("@.1", "N", "TEMP", temp)},
        {"RAIN-NODEV", 0, 4, 0, 55, 0, 0, false, ""},
        {"POWER", 0, 4, 0, 0, 0, 2760, true,
         Rec("@.1", "N", "ENKWH", "0%080%085%081%08-71") + Rec("@.2", "N", "ENKWH", "0%080%085%081%08-71") +
             Rec("@.3", "N", "ENKWH", "0%080%085%081%08-71") +
             Rec("@.4", "N", "ENKWH", "0%080%085%081%08-71")},
        {"GAS", 0, 4, 0, 0, 0, 2766, true,
         Rec("@.1", "N", "ENGAS", "0%080%085%081%08-75") + Rec("@.2", "N", "ENGAS", "0%080%085%081%08-75") +
             Rec("@.3", "N", "ENGAS", "0%080%085%081%08-75") +
             Rec("@.4", "N", "ENGAS", "0%080%085%081%08-75")},
        {"PLAIN", 1000, 2, 0, 0, 0, 0, true, ""},
    };
    std::vector<TRtObject*> objects;
    for (const Case& c : cases) {
        TRtObject& o = Object(c.name, c.devCode, c.vars);
        o.BI = c.bi;
        o.HK = c.hk;
        if (c.device) {
            TRtDevice& d = AddDevice(o);
            d.BT = c.bt;
            d.DeviceType = c.di;
        }
        objects.push_back(&o);
    }
    // The objects are finished before the lock is taken; from here on the tables are only read.
    std::shared_lock tables(EngineLock);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string expected = cases[i].expected;
        StrReplaceAll(expected, "@", cases[i].name);
        EXPECT_EQ(ValuePart(*objects[i]), expected) << cases[i].name;
    }
}

TEST_F(AppData, HeaderClassTypeNameDetailAndCode) {
    struct Case {
        const char* name;
        int devCode;
        char kind;
        int in, bi, ht, hk;
        std::string listText;
        int filter;
        const char* type;
        const char* detail;
        const char* recordClass;
        const char* code;
    };
    // A first list entry of 63 characters is not used as the type name: LONGTI falls back to its
    // HK value, 9, while the detail "a;" is still read from the same list.
    const std::string longName(63, 'x');
    // The reported code can differ from the object's. 10012 becomes 10011 with filter 3 and 10010
    // with filter 1, and 10014 becomes 10011 with filter 1. TASTER2 has code 1100 but reports 1,
    // because its list text starts with a button type. For the class, kind 'B' gives 2 until IN 8
    // turns it into 1, and BI 0x400 gives 1 to an object of kind 'S'.
    const std::vector<Case> cases = {
        {"HUMI", 53, 'N', 0, 0, 0, 0, "", 3, "HUMI", "0", "3", "53"},
        {"BARE", 0, 'S', 0, 0, 0, 0, "", 3, "0", "", "3", "0"},
        {"HKONLY", 0, 'S', 0, 0, 0, 7, "", 3, "7", "", "3", "0"},
        {"LONGTI", 0, 'S', 0, 0, 0, 9, longName + ";1Z:a;", 3, "9", "a;", "3", "0"},
        {"BUTTON", 0, 'B', 0, 0, 0, 0, "", 3, "0", "", "2", "0"},
        {"FLAGGED", 0, 'B', 8, 0, 0, 0, "", 3, "0", "", "1", "0"},
        {"BIFLAG", 1000, 'S', 0, 0x400, 0, 0, "", 3, "0", "", "1", "1000"},
        {"CODE1", 1, 'S', 0, 0, 0, 0, "", 3, "0", "", "2", "1"},
        {"HT2", 500, 'S', 0, 0, 2, 0, "Licht;1Z:aus;2Z:an;", 3, "Licht", "aus;an;", "1", "500"},
        {"HT1", 500, 'S', 0, 0, 1, 0, "", 3, "0", "", "3", "500"},
        {"TASTER2", 1100, 'S', 0, 0, 0, 0, "Taster2;1Z:kurz;", 3, "Taster2", "kurz;", "2", "1"},
        {"T17", 10017, 'N', 0, 0, 0, 0, "", 3, "TEMP", "0", "3", "10016"},
        {"T12F3", 10012, 'N', 0, 0, 0, 0, "", 3, "TEMP", "0", "3", "10011"},
        {"T12F1", 10012, 'N', 0, 0, 0, 0, "", 1, "TEMP", "0", "3", "10010"},
        {"T14F1", 10014, 'N', 0, 0, 0, 0, "", 1, "TEMP", "0", "3", "10011"},
    };
    std::vector<TRtObject*> objects;
    for (const Case& c : cases) {
        TRtObject& o = Object(c.name, c.devCode, 2, c.kind);
        o.IN = static_cast<std::uint8_t>(c.in);
        o.BI = c.bi;
        o.HT = c.ht;
        o.HK = c.hk;
        o.ViewFields.edit().ListText = c.listText;
        objects.push_back(&o);
    }
    std::shared_lock tables(EngineLock);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::string> h = Header(*objects[i], cases[i].filter);
        // An assertion, not an expectation: a shorter header must end the test before h[kCode]
        // reads past its end.
        ASSERT_GE(h.size(), 10u) << cases[i].name;
        EXPECT_EQ(h[kType], cases[i].type) << cases[i].name;
        EXPECT_EQ(h[kDetail], cases[i].detail) << cases[i].name;
        EXPECT_EQ(h[kClass], cases[i].recordClass) << cases[i].name;
        EXPECT_EQ(h[kCode], cases[i].code) << cases[i].name;
    }
}

// Both objects have code 1100 and differ only in their list text. The record reports 1 for the
// button at once, but the object keeps 1100 until ApplyRoutedButtonDeviceCodes carries out the
// note.
TEST_F(AppData, ButtonTypesBecomeDeviceCodeOneOnTheExecutionSide) {
    TRtObject& button = Object("KLINGEL", 1100);
    button.ViewFields.edit().ListText = "Taster;1Z:kurz;";
    TRtObject& other = Object("LICHT", 1100);
    other.ViewFields.edit().ListText = "Licht;1Z:an;";
    {
        // The inner block gives up the shared lock before the step that writes DevCode.
        std::shared_lock tables(EngineLock);
        EXPECT_EQ(Header(button)[kCode], "1");
        EXPECT_EQ(Header(other)[kCode], "1100");
    }
    EXPECT_EQ(button.DevCode, 1100) << "noted, not written, on the RPC side";
    ApplyRoutedButtonDeviceCodes();
    EXPECT_EQ(button.DevCode, 1);
    EXPECT_EQ(other.DevCode, 1100);
}

// Two failures with different spelling: "Error" for an existing object whose record can't be
// built, "ERROR" for an index outside the table. ObjCount() is the first index past the end, -1
// the one before the start.
TEST_F(AppData, BrokenRecordsAnswerErrorAndLogTheIndex) {
    TRtObject& thermo = Object("THERMO", 10011, 1); // needs two SV= entries
    std::shared_lock tables(EngineLock);
    EXPECT_EQ(buildAppObjectRecord(thermo.Index, 3), "Error");
    EXPECT_EQ(buildAppObjectRecord(ObjCount(), 3), "ERROR");
    EXPECT_EQ(buildAppObjectRecord(-1, 3), "ERROR");
    const std::string log = Log();
    EXPECT_NE(log.find("Error creating App-Data for object-index " + std::to_string(thermo.Index)),
              std::string::npos);
    EXPECT_NE(log.find("Error creating App-Data for object-index -1"), std::string::npos) << log;
}

TEST_F(AppData, ModuleNumbersAndTheObjectsFromFivio) {
    struct Case {
        int msy, moi;
        const char* reported;
    };
    // With MSY 2000 the module number is reported 5 lower, 2755 as 2750 and 2766 as 2761; with MSY
    // 1000 the same 2755 stays. With MSY 0 the step depends on the number: 6702 and 6536 drop by
    // 1, 6726 by 20.
    const Case cases[] = {{2000, 2755, "2750"}, {2000, 2766, "2761"}, {1000, 2755, "2755"},
                          {0, 6702, "6701"},    {0, 6726, "6706"},    {0, 6536, "6535"}};
    TRtObject& a = Object("A", 0);
    Object("B", 0);
    for (const Case& c : cases) {
        auto m = std::make_unique<TModule>();
        m->Name = "M";
        m->MKN = "K";
        m->MSY = c.msy;
        m->ModuleId = c.moi;
        // -1 ends the list, so the module starts without objects.
        m->ObjectList = {-1};
        ModTable.push_back(std::move(m));
    }
    ModTable.front()->ObjectList = {a.Index, -1};
    // Objects from index 1 on are also listed by themselves after the modules. A, at index 0,
    // appears only under the first module, and B gets an entry with empty module fields.
    Fivio = 1;
    std::shared_lock tables(EngineLock);
    const std::vector<std::string> entries = Split(buildAppDataList(3), "%06");
    ASSERT_EQ(entries.size(), std::size(cases) + 2); // and the empty text after the last "%06"
    EXPECT_EQ(entries[0],
              "M%07" + std::to_string(cases[0].msy) + "%07K%072750" + buildAppObjectRecord(a.Index, 3));
    for (std::size_t i = 1; i < std::size(cases); ++i)
        EXPECT_EQ(entries[i], "M%07" + std::to_string(cases[i].msy) + "%07K%07" + cases[i].reported);
    EXPECT_EQ(entries[std::size(cases)], "B%07%07%07" + buildAppObjectRecord(1, 3));
}

TEST_F(AppData, SnapshotEntriesByType) {
    // A fixed clock makes the ages below exact to the second: 600 seconds still shows the time,
    // 601 gives a blank.
    ScopedUtcClock clock(1'700'000'000);
    const std::int64_t now = NowLocal();
    TRtObject& reported = AddValueObject("SEEN", TRtValueType::rvDateTime);
    reported.BI = 4;
    reported.ValueVar->Value =
        TRtValue::MakeInt(static_cast<std::int32_t>(now - 600), TRtValueType::rvDateTime);
    TRtObject& stale = AddValueObject("STALE", TRtValueType::rvDateTime);
    stale.BI = 4;
    stale.ValueVar->Value = TRtValue::MakeInt(static_cast<std::int32_t>(now - 601), TRtValueType::rvDateTime);
    TRtObject& note = AddValueObject("NOTE", TRtValueType::rvText);
    note.BI = 4;
    // Each "<<" comes out as a line break, while the single "<" is kept.
    note.ValueVar->Value = Text("a<<b<c");
    TRtObject& level = AddValueObject("LEVEL", TRtValueType::rvDouble);
    level.ValueVar->Value = TRtValue::MakeDouble(0.25);
    // FREE gets an entry although no object owns it; HIDDEN, with 4 as its last argument, and
    // UNTYPED, with a default-constructed value, get none.
    AddVar("FREE", TRtValue::MakeInt(4, TRtValueType::rvInt), nullptr, 32);
    AddVar("HIDDEN", TRtValue::MakeInt(5, TRtValueType::rvInt), nullptr, 4);
    AddVar("UNTYPED", TRtValue{}, nullptr, 1);
    // Taken from the engine's own conversion, so the test doesn't depend on how a date is written.
    const std::string seen = *GetVarValueAs(*reported.ValueVar, TRtValueType::rvText).Text;
    std::shared_lock tables(EngineLock);
    std::lock_guard values(ValueLock);
    EXPECT_EQ(buildAppValueSnapshot(),
              "SEEN=\"" + seen + "\"%06STALE=\" \"%06NOTE=\"a\r\nb<c\"%06" + "LEVEL=0.250000%06FREE=4%06");
}

// A code without a keyword gives an empty text. The five-digit codes are not the short ones plus
// 10000: 65 is FREQ, but 10065 is TEMP.
TEST(AppKeywords, SensorKindKeywords) {
    const std::pair<int, const char*> cases[] = {
        {51, "TEMP"},    {52, "BRIGHT"},  {53, "HUMI"},   {54, "WSPEED"}, {55, "RAIN"},  {56, "WDIR"},
        {57, "WRANGE"},  {58, "AIRPR"},   {61, "SUNDUR"}, {65, "FREQ"},   {66, "VOLT"},  {67, "AMP"},
        {69, "ENW"},     {70, "ENKW"},    {71, "ENKWH"},  {72, "ENWH"},   {75, "ENGAS"}, {80, "PERCOPEN"},
        {10065, "TEMP"}, {10020, "TEMP"}, {59, ""},       {0, ""},        {10013, ""},   {1301, ""},
    };
    for (const auto& [code, keyword] : cases)
        EXPECT_EQ(sensorKindKeyword(code), keyword) << code;
}

} // namespace
