#include "engine/core/file/LineKeys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/file/DeviceLines.h"
#include "engine/core/file/EngineFileSections.h"
#include "engine/core/file/ObjectSection.h"
#include "engine/core/Tables.h"

namespace {

struct TKey {
    std::string_view Key;
};

// Keys that share their first characters, are prefixes of one another's
// names, or fall into one slot (letters and their lower case, digits).
const std::array<TKey, 12> kKeys = {{
    {"AD="},
    {"ADO="},
    {"A="},
    {"DC="},
    {"DYNCONC="},
    {"ID1="},
    {"ID2="},
    {"IV="},
    {"PQ="},
    {"pq="},
    {"0Q="},
    {"AD="}, // a second entry of one key: the first one counts
}};

// The index answers every line as the search through the table does.
TEST(LineKeysTest, IndexFindsWhatTheTableSearchFinds) {
    const TLeadingKeyIndex index(kKeys);
    std::vector<std::string> lines = {"",      "A",        "=",        "==x",       "AD",     "AD=",
                                      "ADO",   "ADOX=1",   "ADX=1",    "ad=1",      "DYNC=1", "DYNCONC",
                                      "IV=;x", "ID3=1",    "pQ=1",     "0Q",        "PQ=a=b", "x;AD=1",
                                      " AD=1", "\xC4" "D=1", "DYNCONC=="};
    for (const TKey& key : kKeys) {
        const std::string k(key.Key);
        lines.push_back(k);
        lines.push_back(k + "1");
        lines.push_back(k + "ADO=1;DC=2");
        lines.push_back(k.substr(0, k.size() - 1));
        lines.push_back("X" + k + "1");
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(index.Find(line), LeadingKey(kKeys, line));
    }
    EXPECT_EQ(index.Find("AD=5"), &kKeys[0]);
    EXPECT_EQ(index.Find("ADO=5"), &kKeys[1]);
    EXPECT_EQ(index.Find("DYNCONC=5"), &kKeys[4]);
    EXPECT_EQ(index.Find("pq=5"), &kKeys[9]);
}

// A key of a form the slots cannot hold sends every lookup through the table.
TEST(LineKeysTest, KeysTheSlotsCannotHoldAreSearched) {
    const std::array<TKey, 3> keys = {{{"X="}, {"A=B="}, {"LONGER_THAN_SIXTEEN="}}};
    const TLeadingKeyIndex index(keys);
    for (const std::string_view line : {"X=1", "A=B=1", "A=1", "LONGER_THAN_SIXTEEN=1", "LONG=1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(index.Find(line), LeadingKey(keys, line));
    }
}

// Lines whose text before '=' is no key, or only the start of one, set nothing.
TEST(LineKeysTest, UnknownAndPartKeysReachNoField) {
    TRtVariable var;
    for (const std::string_view line : {"NAME=x", "N=x", "na=x", "NA", "XNA=x", "OIX=4", "O=4"})
        ReadVarLine(var, line);
    EXPECT_EQ(var.Name, "");
    EXPECT_EQ(var.OwnerIndex, -1);
    ReadVarLine(var, "NA=NA=x");
    EXPECT_EQ(var.Name, "NA=x");

    TEngineFileContext ctx;
    TRtObject obj;
    for (const std::string_view line : {"NAME=x", "D=5", "DCX=5", "DYNCONCX=3", "ODX=d", "ok=S", "&X"})
        ReadObjectLine(ctx, obj, line);
    EXPECT_EQ(obj.Name, "");
    EXPECT_EQ(obj.Description, "");
    EXPECT_EQ(obj.DevCode, 0);
    EXPECT_EQ(obj.Kind, ' ');
    EXPECT_EQ(ctx.LinkCount, 0);
    ReadObjectLine(ctx, obj, "DC=5");
    ReadObjectLine(ctx, obj, "DYNCONC=3");
    EXPECT_EQ(obj.DevCode, 5);
    EXPECT_EQ(ctx.LinkCount, 3);
}

// Device keys whose names begin alike reach only their own field.
TEST(LineKeysTest, DeviceKeysThatBeginAlike) {
    struct Case {
        std::string_view line;
        std::string address;
        std::string outputAddress;
    };
    const Case cases[] = {
        {"AD=A1", "A1", ""},
        {"ADO=O1", "", "O1"},
        {"ADX=1", "", ""},
        {"AD=ADO=2", "ADO=2", ""},
        {"ADO=;AD=3", "3", ""},
        {"AD", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TRtObject obj;
        TRtDevice device;
        obj.Device = &device;
        ReadDeviceLine(c.line, obj);
        EXPECT_EQ(device.Address, c.address);
        EXPECT_EQ(device.OutputAddress, c.outputAddress);
    }
}

} // namespace
