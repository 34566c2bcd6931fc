// Records of the device list, object and module names, the catalogue lookup and
// the CBS addresses.

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/DeviceListRecords.h"
#include "config/modulelogic/ModuleNaming.h"
#include "config/modulelogic/tests/ImportFixture.h"

namespace quintor {

namespace {

// Text between records is skipped, and a last record without its closing bracket is still
// returned, cut off where the text ends.
TEST(DeviceListRecords, RecordsValuesAndChildren) {
    const QString text = QStringLiteral(
        "noise[ADDRESS:\"KEQ1\",CHILDREN:{\"KEQ1:0\",\"KEQ1:1\"},TYPE:\"HM-LC-Sw1-FM\"] x "
        "[ADDRESS:\"KEQ1:1\",DIRECTION:2,PARENT_TYPE:\"HM-LC-Sw1-FM\",TYPE:\"SWITCH\"][ADDRESS:\"open");
    const QStringList records = DeviceListRecords(text);
    ASSERT_EQ(records.size(), 3);
    EXPECT_TRUE(IsDeviceRecord(records[0]));
    EXPECT_FALSE(IsDeviceRecord(records[1]));
    EXPECT_EQ(RecordValue(records[0], "[ADDRESS:"), "KEQ1");
    // The comma belongs to the key. A search for "TYPE:" alone would also hit the end of
    // PARENT_TYPE, which comes first in the channel record.
    EXPECT_EQ(RecordValue(records[0], ",TYPE:"), "HM-LC-Sw1-FM");
    EXPECT_EQ(RecordChildren(records[0]), QStringList({"KEQ1:0", "KEQ1:1"}));
    EXPECT_EQ(RecordValue(records[1], ",TYPE:"), "SWITCH");
    EXPECT_EQ(RecordValue(records[1], ",PARENT_TYPE:"), "HM-LC-Sw1-FM");
    EXPECT_EQ(RecordValue(records[1], "DIRECTION:"), "2");
    EXPECT_EQ(RecordValue(records[1], ",MISSING:"), "");
    EXPECT_EQ(records[2], "[ADDRESS:\"open");

    // KEQ10 begins with KEQ1, so a lookup has to compare the whole address up to the equals sign.
    const QString names = QStringLiteral(";@KEQ1=Licht Flur;\n;&KEQ1:1=Schalter;\n;@KEQ10=Andere;");
    bool found = false;
    EXPECT_EQ(NameFromList(names, u'@', "KEQ1", &found), "Licht Flur");
    EXPECT_TRUE(found);
    EXPECT_EQ(NameFromList(names, u'&', "KEQ1:1"), "Schalter");
    // found is still true from the first lookup, so this also shows that a miss sets it back to
    // false.
    EXPECT_EQ(NameFromList(names, u'@', "KEQ9", &found), "");
    EXPECT_FALSE(found);
}

// The cases depend on their order, because each name is created before the next is tried. The dash
// in "Licht-Flur" also becomes an underscore, so it is the third Licht_Flur. A one-character name
// counts as none. A0001D3_1002 is A0001D3_1 with 002 appended, not channel 1002.
TEST_F(ImportFixture, UniqueObjNameMakesValidUniqueNames) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"Licht Flur", "Licht_Flur"},
        {"Licht Flur", "Licht_Flur002"},
        {"Licht-Flur", "Licht_Flur003"},
        {"", "Unbenannt"},
        {"x", "Unbenannt002"},
        {"KEQ1:1", "KEQ1_1"},
        {"0001D3:1", "A0001D3_1"},
        {"0001D3:1", "A0001D3_1002"},
        {QString::fromUtf8("Licht€"), "LichtX"},
    };
    for (const Case& c : cases) {
        QString name = c.in;
        UniqueObjName(model, name);
        EXPECT_EQ(name, c.out) << c.in.toStdString();
        // Without the object the next equal name would find no clash and get no number.
        ASSERT_TRUE(CreateObj(model, name, true, true)) << name.toStdString();
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The type is looked up as it stands and also without a final dash and one or two characters. "-2"
// and "-2A" are dropped, "-ABC" is too long, "FMX" has no dash of its own, and upper and lower
// case must match.
TEST_F(ImportFixture, CatalogueLookupCutsADashAndUpToTwoCharacters) {
    struct Case {
        const char* type;
        const char* found; // nullptr: not found
    };
    const Case cases[] = {
        {"HM-LC-Sw1-FM", "HM-LC-Sw1-FM"},
        {"HM-LC-Sw1-FM-2", "HM-LC-Sw1-FM"},
        {"HM-LC-Sw1-FM-2A", "HM-LC-Sw1-FM"},
        {"HM-LC-Sw1-FM-ABC", nullptr},
        {"HM-LC-Sw1-FMX", nullptr},
        {"hm-lc-sw1-fm", nullptr},
        {"Unbekannt", nullptr},
    };
    for (const Case& c : cases) {
        const auto rec = FindModuleType(model, c.type);
        EXPECT_EQ(rec.has_value(), c.found != nullptr) << c.type;
        if (rec && c.found) {
            EXPECT_EQ(rec->ModulTyp, c.found);
        }
    }
}

// Gaps are not filled: with CBS00002 alone in the project the next address is CBS00003, and adding
// CBS00001 afterwards changes nothing.
TEST_F(ImportFixture, CbsAddressIsOnePastTheHighest) {
    EXPECT_EQ(NewCBSAddress(model, 1001), "CBS00001");
    // 6001 belongs to system 6000, not to the CBS records, and gets no address.
    EXPECT_EQ(NewCBSAddress(model, 6001), "");
    auto add = [this](const char* name, const char* address) {
        PPSModul m = CreateModule(model, name);
        m->ModID = 1001;
        m->AdrS = address;
    };
    add("B", "CBS00002");
    EXPECT_EQ(NewCBSAddress(model, 1001), "CBS00003");
    add("A", "CBS00001");
    EXPECT_EQ(NewCBSAddress(model, 1001), "CBS00003");
    // After CBS99998 no further number is given out; the caller gets the overflow mark in place of
    // an address.
    add("C", "CBS99998");
    EXPECT_EQ(NewCBSAddress(model, 1001), "*OVERFLOW");
}

} // namespace

} // namespace quintor
