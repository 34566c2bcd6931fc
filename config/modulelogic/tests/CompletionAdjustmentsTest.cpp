// Completion of special module types: the siren's passes, rain counters, the
// adjustments by ModID, the LED display's companion channels.

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/tests/ImportFixture.h"

namespace quintor {

namespace {

const QString kRainQuestion =
    QString::fromUtf8("Sollen die Anzeigeobjekte für Regenmengen automatisch erstellt werden?");

// A channel record of address on a device of type.
QString ChannelRecord(const QString& address, const QString& type) {
    // PARENT is the part of the address before the colon, so "SEQ1:0" names "SEQ1" as its device.
    return QStringLiteral("[ADDRESS:\"%1\",DIRECTION:1,PARENT:\"%2\",PARENT_TYPE:\"%3\",TYPE:\"CH\"]")
        .arg(address, address.section(u':', 0, 0), type);
}

// The last catalogue argument lists one object per entry as name suffix, '#' and channel number:
// "_Sensor2#2" becomes object SEQ1_2_Sensor2 at address SEQ1:2. Three entries share channel 0, so
// the address alone can't tell them apart and each must still get its own type code.
TEST_F(ImportFixture, SirenPassesTakeTheChannelsOfTheirKeys) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6595, "HM-Sec-Sir-WM", 5, "Sirene", 6595,
                                             "_Alarm#0;_Blitz#0;_Code#0;_Sensor1#1;_Sensor2#2"));
    // The records of channels 1 and 2 come first and complete nothing: only the
    // record of channel 0 runs the passes.
    lists[2001] = DeviceRecords("SEQ1", "HM-Sec-Sir-WM", 2) + ChannelRecord("SEQ1:0", "HM-Sec-Sir-WM");
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    struct Case {
        const char* object;
        const char* address;
        const char* typeCode;
    };
    const Case cases[] = {{"SEQ1_0_Alarm", "SEQ1:0", "ARM"},
                          {"SEQ1_0_Blitz", "SEQ1:0", "ALARM"},
                          {"SEQ1_0_Code", "SEQ1:0", "PANIC"},
                          {"SEQ1_1_Sensor1", "SEQ1:1", "SENSOR1"},
                          {"SEQ1_2_Sensor2", "SEQ1:2", "SENSOR2"}};
    for (const Case& c : cases) {
        const TPSObj* obj = object(c.object);
        // Stops here on a missing object or channel, as the checks below dereference both.
        ASSERT_TRUE(obj && obj->DeviceP) << c.object;
        EXPECT_EQ(obj->DeviceP->AdrS, c.address) << c.object;
        EXPECT_EQ(obj->DeviceP->TypeCode, c.typeCode) << c.object;
        EXPECT_EQ(obj->ObjTyp, "Zahl") << c.object;
    }
}

// The counterpart of the test above: the list ends with channel 1 and has no record for channel 0.
// The objects are still created, but their type codes stay empty, for the sensor on channel 1 as
// well as for the alarm on channel 0.
TEST_F(ImportFixture, SirenRecordOfAnotherChannelCompletesNothing) {
    model.ModuleTable.push_back(
        CatalogueRec(6000, 6595, "HM-Sec-Sir-WM", 2, "Sirene", 6595, "_Alarm#0;_Sensor1#1"));
    lists[2001] = DeviceRecords("SEQ2", "HM-Sec-Sir-WM", 1);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    ASSERT_TRUE(object("SEQ2_1_Sensor1"));
    EXPECT_TRUE(object("SEQ2_1_Sensor1")->DeviceP->TypeCode.isEmpty());
    EXPECT_TRUE(object("SEQ2_0_Alarm")->DeviceP->TypeCode.isEmpty());
}

// The question comes once per channel, and the answers are used in order: Yes for REQ1:1, No for
// REQ1:2. The system variables are set on both counters whatever the answer; only the separate
// display objects depend on it.
TEST_F(ImportFixture, RainCountersAskPerChannelAndMakeDisplayObjectsOnYes) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6670, "HM-WDS100-RAIN", 2, "Regen", 6601));
    lists[2001] = DeviceRecords("REQ1", "HM-WDS100-RAIN", 2);
    prompts.answers = {MessageAnswer::Yes, MessageAnswer::No};
    makeRun().CreateModulsfromCent(-1, 2001, false);
    // Two identical entries prove that the first answer is not reused for the second channel.
    EXPECT_EQ(prompts.messages, QStringList({kRainQuestion, kRainQuestion}));
    for (const char* name : {"REQ1_1", "REQ1_2"}) {
        const TPSObj* obj = object(name);
        ASSERT_TRUE(obj) << name;
        EXPECT_EQ(obj->SysVars, "ATag&-2&0&36&55&;AStunde&-2&0&36&55&;LTag&-2&0&36&55&;LStunde&-2&0&36&55&;");
        EXPECT_EQ(obj->DeviceP->ZInfo, "ATag;AStunde;LTag;LStunde");
        EXPECT_EQ(obj->DeviceP->IData, std::vector<int>({295}));
        EXPECT_EQ(obj->DeviceP->ValueName, "mm");
    }
    const std::pair<const char*, int> display[] = {
        {"ATag", 512}, {"AStunde", 512}, {"LTag", 4096}, {"LStunde", 2048}};
    for (const auto& [var, time] : display) {
        const QString name = QStringLiteral("REQ1_1_") + QLatin1String(var);
        const TPSObj* d = object(name);
        ASSERT_TRUE(d) << var;
        EXPECT_EQ(d->ExecTime, time);
        EXPECT_EQ(d->StartVal, "0.0");
        EXPECT_EQ(d->ObjTyp, "Zahl");
        EXPECT_EQ(d->ObjArt, u'N');
        EXPECT_EQ(d->DevCode, 55);
        ASSERT_EQ(d->AnwList.count(), 1);
        // Each display object carries one assignment that copies the counter's variable into it,
        // for example "-REQ1_1_ATag:=REQ1_1.ATag".
        EXPECT_EQ(d->AnwList.text(0), u'-' + name + QStringLiteral(":=REQ1_1.") + QLatin1String(var));
        // Channel 2 was answered with No, so none of its four display objects may exist.
        EXPECT_FALSE(object(QStringLiteral("REQ1_2_") + QLatin1String(var))) << var;
    }
}

// The object has device code 55 like the display objects of the rain counter, yet that must not be
// enough to trigger the question or the system variables. The count of 1 shows that no display
// objects were added beside the channel's own object.
TEST_F(ImportFixture, OtherCountersOfDeviceCode55AreNoRainCounters) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6671, "HM-WDS100-TOTAL", 1, "Summe", 6601));
    lists[2001] = DeviceRecords("REQ2", "HM-WDS100-TOTAL", 1);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_TRUE(prompts.messages.isEmpty());
    ASSERT_TRUE(object("REQ2_1"));
    EXPECT_EQ(object("REQ2_1")->DevCode, 55);
    EXPECT_TRUE(object("REQ2_1")->SysVars.isEmpty());
    EXPECT_EQ(model.ObjList.count(), 1);
}

// Three devices give the three kinds of reply: a frequency, a plain value and none. Each is
// checked on both channels, because the same reply leads to a different detail depending on the
// channel's HdwTyp.
TEST_F(ImportFixture, ValueDescriptionsSetTheDetailOfCounterInputs) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6065, "HM-ES-CNT", 2, "Eingang", 6601));
    // Channel 1 has HdwTyp 1, channel 2 HdwTyp 2 in the device data.
    const std::map<QString, QString> replies = {
        {"FEQ1", "FREQUENCY:FLOAT"}, {"FEQ2", "VALUE:FLOAT"}, {"FEQ3", ""}};
    std::vector<std::pair<QString, int>> asked;
    // Records each request and answers by device, so both channels of a device get the same text.
    // An address outside the table makes at() throw instead of passing unnoticed.
    peer.valueIdType = [&](const QString& channel, const QString&, int port) {
        asked.emplace_back(channel, port);
        return replies.at(channel.section(u':', 0, 0));
    };
    for (const auto& [address, reply] : replies)
        lists[2001] += DeviceRecords(address, "HM-ES-CNT", 2);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    // Three devices with two channels each make six requests, so a channel is asked exactly once,
    // even when the reply is empty.
    EXPECT_EQ(asked.size(), 6u);
    // The map is sorted by address, so FEQ1 is first in the list text and its channel 1 is asked
    // first, on the port the list was read from.
    EXPECT_EQ(asked.front(), std::make_pair(QStringLiteral("FEQ1:1"), 2001));
    struct Case {
        const char* object;
        const char* valueType;
        char detail;
        const char* typeCode;
    };
    // FREQUENCY gives 'K' on channel 1 but 'F' on channel 2, and of all the details here only 'K'
    // leads to the type code FREQ. Without a reply the value type stays empty and the details are
    // 'O' and 'I'.
    const Case cases[] = {
        {"FEQ1_1", "FREQUENCY", 'K', "FREQ"}, {"FEQ1_2", "FREQUENCY", 'F', "GAUGE"},
        {"FEQ2_1", "VALUE", 'O', "GAUGE"},    {"FEQ2_2", "VALUE", 'V', "GAUGE"},
        {"FEQ3_1", "", 'O', "GAUGE"},         {"FEQ3_2", "", 'I', "GAUGE"},
    };
    for (const Case& c : cases) {
        const TPSObj* obj = object(c.object);
        ASSERT_TRUE(obj) << c.object;
        EXPECT_EQ(obj->DeviceP->ValueType, c.valueType) << c.object;
        EXPECT_EQ(obj->DeviceP->HdwDetail, QChar(c.detail)) << c.object;
        // The second reading from the device data, by the detail's group.
        EXPECT_EQ(obj->DeviceP->TypeCode, c.typeCode) << c.object;
    }
    EXPECT_EQ(object("FEQ1_1")->Format, 3);
}

// Runs two module types from one list text, so the adjustments of one must not spill over to the
// other: the display ends as "Zeichen" with bit 256 clear, the key as "Zahl" with the same bit
// set.
TEST_F(ImportFixture, DisplayAndKeyModulesGetTheirAdjustments) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6316, "HM-Dis-TD", 1, "Anzeige", 6601));
    model.ModuleTable.push_back(CatalogueRec(6000, 6591, "HM-RC-Key", 1, "Taste", 6601));
    lists[2001] = DeviceRecords("DEQ1", "HM-Dis-TD", 3) + DeviceRecords("DEQ2", "HM-RC-Key", 1);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    const TPSObj* display = object("DEQ1_3"); // the fourth entry of the channel list
    ASSERT_TRUE(display);
    // The list names three channels but the catalogue entry allows one, so a single channel is
    // made, and it is the one at DEQ1:3.
    EXPECT_EQ(model.ModulList.find("_DEQ1")->DeviceList.size(), 1);
    EXPECT_EQ(display->ObjTyp, "Zeichen");
    EXPECT_EQ(display->BitInfos & 256, 0);
    const TPSObj* key = object("DEQ2_1");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ObjTyp, "Zahl");
    EXPECT_EQ(key->BitInfos & 256, 256);
}

// The catalogue entry says 18 channels while the list names only two. The module must end with
// four, two channels and a companion for each, and CntDev has to follow the real number.
TEST_F(ImportFixture, LedDisplayCompanionsAreMadeAndBothChannelsComplete) {
    model.ModuleTable.push_back(CatalogueRec(6000, 6320, "HM-OU-LED16", 18, "Leds", 6320));
    lists[2001] = DeviceRecords("LEQ1", "HM-OU-LED16", 2);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    const TPSModul* module = model.ModulList.find("_LEQ1");
    ASSERT_TRUE(module);
    // Must hold before the loop below indexes the list up to 3.
    ASSERT_EQ(module->DeviceList.size(), 4);
    EXPECT_EQ(module->CntDev, 4);
    struct Case {
        const char* object;
        const char* address;
        const char* typeCode;
    };
    // A companion has its channel's address with '@' in front, and its LED number is 16 higher:
    // channel 2 has LED2, its companion LED18.
    const Case cases[] = {{"LEQ1_1_B", "LEQ1:1", "LED1"},
                          {"LEQ1_2_B", "LEQ1:2", "LED2"},
                          {"LEQ1_1_L", "@LEQ1:1", "LED17"},
                          {"LEQ1_2_L", "@LEQ1:2", "LED18"}};
    // Compares by position, so the order counts too: all "_B" channels first, then the "_L"
    // companions.
    for (int k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        const TDevice& d = *module->DeviceList[k];
        EXPECT_EQ(d.DevNam, c.object);
        EXPECT_EQ(d.AdrS, c.address) << c.object;
        EXPECT_EQ(d.TypeCode, c.typeCode) << c.object;
        ASSERT_TRUE(object(c.object));
        // The object and the module's list must share the very same channel, not equal copies, and
        // the channel must point back to its module.
        EXPECT_EQ(object(c.object)->DeviceP.get(), &d);
        EXPECT_EQ(d.ModulP.get(), module);
    }
}

} // namespace

} // namespace quintor
