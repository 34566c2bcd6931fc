/*
 * Tests how the channels of a hardware module are made from the device descriptions in DEV files.
 * SetUp writes two small description files, add makes a module and has its channels created, and
 * the tests compare names, objects, value types and messages. The system ID picks the file, so
 * 6000 reads DEV6000.QVX, and the module ID picks the line within it. The last test goes on to
 * save the project and reads it back through an external tool, so it also covers what reaches the
 * disk.
 */
#include "config/devtypes/ModulDevices.h"

#include "DevTypesFixture.h"

#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"

#include <QProcess>

namespace quintor {

using namespace Qt::StringLiterals;
using devtypes::CreateModulDevices;

namespace {

class ModulDevicesTest : public DevTypesTest {
protected:
    void SetUp() override {
        DevTypesTest::SetUp();
        // In 6103 the first two sections are switches and the third is a temperature sensor. The
        // third ends in °C@Temperatur, with the unit before the @ and the object type after it.
        writeScrambled(u"DEV6000.QVX"_s,
                       {u"// Geräte des Funksystems"_s,
                        u"6103;3S;<1>,U,1,0,,1,2,1,0,SWITCH,STATE,1,2001,SWITCHSMALL,0;"
                        "<2>,U,1,0,,1,2,1,0,SWITCH,STATE,1,2001,SWITCHSMALL,0;"
                        "<3>,N,2,1,(-20/80),3,12,100,2,GAUGE,TEMPERATURE,0,2001,°C@Temperatur,1]"_s,
                        u"6110;ALL;U;1;0;;1;2;1;0;SWITCH;STATE;1;2001;SWITCHSMALL;0"_s,
                        u"6201;1S;<1>,N,1,0,(0/100),1,1200,31,1,DIMTRACK,LEVEL,1,2001,%@Dimmer,0"_s,
                        u"6220;1VI;<I>,N,2,0,(0/100),3,12,101,2,GAUGE,VOLTAGE,0,2001,V,0;<O>,U,1,0,,1,2,1,0,SWITCH,STATE,1,2001,,0"_s,
                        u"6230;1Y;<1>&X:VOKI}&;{<V>&N,2,1,(0/10),3,12,101,2,GAUGE,VOLTAGE,0,2001,V,0}"_s,
                        u"6884;16S;"_s + sections6884()});
        writeScrambled(u"DEV2000.QVX"_s,
                       {u"2201;1S;<1>,N,1,0,(0/100),1,1200,31,1,DIMTRACK,LEVEL,1,2000,%@Dimmer,0"_s,
                        u"2750;1S;<1>,N,2,3,(0/99999),71,71,171,0,GAUGE,ENERGY,0,2000,kWh,0"_s});
    }

    // Sections 1 to 8 and 10, 14, ... 38, each naming its own value type.
    static QString sections6884() {
        QString out;
        // arg puts n into both %1 places: section 10 gets the value type S10, and a device's
        // ValueType then tells which section it was made from.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 10, 14, 18, 22, 26, 30, 34, 38})
            out += u"<%1>,U,1,0,,1,2,1,0,SWITCH,S%1,1,2001,,0;"_s.arg(n);
        return out;
    }

    // IDs, channel count and gateway name are set first, since the channels are made by them. The
    // text in ext travels in the record and not in the module.
    PPSModul add(const QString& name, int sysId, int modId, int count, const QString& ext = {}) {
        PPSModul mod = CreateModule(model, name);
        mod->SysID = static_cast<std::uint16_t>(sysId);
        mod->ModID = static_cast<std::uint32_t>(modId);
        mod->CntDev = static_cast<std::uint16_t>(count);
        mod->HdwInterf = u"CCU"_s;
        TModuleRec rec;
        rec.ExtDevInfo = ext;
        CreateModulDevices(model, session, mod, rec);
        return mod;
    }

    static QStringList names(const TPSModul& mod) {
        QStringList out;
        for (const PDevice& d : mod.DeviceList) out << d->DevNam;
        return out;
    }
};

// Several channels get the module name and a three-digit number. Kombi002 already exists as an
// object, so the second channel takes another 002 on top and becomes Kombi002002.
TEST_F(ModulDevicesTest, ThreeChannelsWithoutExtDevInfoAreNumberedAndTakeTheirSections) {
    CreateObj(model, u"Kombi002"_s, true, false); // a taken name is made unique
    const PPSModul mod = add(u"Kombi"_s, 6000, 6103, 3);
    EXPECT_EQ(names(*mod), QStringList({u"Kombi001"_s, u"Kombi002002"_s, u"Kombi003"_s}));
    const TDevice& sw = *mod->DeviceList[0];
    const TPSObj& s = *sw.ObjP;
    EXPECT_EQ(s.ObjArt, u'U');
    EXPECT_EQ(s.ObjTyp, u"Schalter"_s);
    EXPECT_EQ(sw.HdwInterf, u"CCU"_s);
    EXPECT_EQ(sw.DevID, 6103u);
    EXPECT_EQ(sw.SysID, 6000);
    EXPECT_EQ(sw.BusTyp, 2001);
    EXPECT_EQ(s.SysVars, u"Zeittabelle&4&1&0&1&"_s); // a switch gets its time table
    const TDevice& t = *mod->DeviceList[2];
    const TPSObj& o = *t.ObjP;
    EXPECT_EQ(o.ObjArt, u'N');
    EXPECT_EQ(o.ObjTyp, u"Temperatur"_s);
    EXPECT_EQ(t.ValueName, u"°C"_s);
    // The limits are those of (-20/80) in section 3, so the lower one may be negative.
    EXPECT_DOUBLE_EQ(o.minVal, -20);
    EXPECT_DOUBLE_EQ(o.maxVal, 80);
    EXPECT_EQ(o.StartVal, u"0.0"_s);
    EXPECT_EQ(o.ExecEvent, 4); // a sensor of a HomeMatic module
    // Tests this one bit and leaves the others open.
    EXPECT_EQ(o.BitInfos & 4, 4);
    EXPECT_EQ(t.ZInfo, u"Sabotage"_s);
    EXPECT_EQ(o.SysVars, u"Sabotage&-6&0&20&2&"_s);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

// The parts of the extra text between semicolons are name endings, one per channel. What follows a
// # or stands in braces stays out of the name, so _Mitte#2 gives Alle_Mitte. The description
// marked ALL serves all three channels with its one section.
TEST_F(ModulDevicesTest, SelectorsAllVAndYAndExtDevInfoNames) {
    const PPSModul all = add(u"Alle"_s, 6000, 6110, 3, u"_Links;_Mitte#2;_Rechts{W}"_s);
    EXPECT_EQ(names(*all), QStringList({u"Alle_Links"_s, u"Alle_Mitte"_s, u"Alle_Rechts"_s}));
    for (const PDevice& d : all->DeviceList) {
        EXPECT_EQ(d->ObjP->ObjTyp, u"Schalter"_s);
        EXPECT_EQ(d->HdwTyp, 1);
        EXPECT_EQ(d->ValueType, u"STATE"_s);
    }
    const PPSModul v = add(u"Eingang"_s, 6000, 6220, 1);
    EXPECT_EQ(names(*v), QStringList({u"Eingang"_s}));
    EXPECT_EQ(v->DeviceList[0]->ValueType, u"VOLTAGE"_s);
    const PPSModul y = add(u"Multi"_s, 6000, 6230, 1);
    const TDevice& yd = *y->DeviceList[0];
    // V is the first letter of VOKI and also names the section in braces, whose value type and
    // range (0/10) show up in the checks below.
    EXPECT_EQ(yd.HdwDetail, u'V');
    EXPECT_EQ(yd.HdwPoss, u"VOKI"_s);
    EXPECT_EQ(yd.ValueType, u"VOLTAGE"_s);
    EXPECT_DOUBLE_EQ(yd.ObjP->maxVal, 10);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

// Up to channel 8 the section has the channel's own number. From there it goes on in steps of
// four, so channels 9, 10 and 11 take sections 10, 14 and 18.
TEST_F(ModulDevicesTest, Module6884TakesSections10And14And18ForChannels9To11) {
    const PPSModul mod = add(u"IO"_s, 6000, 6884, 11);
    ASSERT_EQ(mod->DeviceList.size(), 11);
    QStringList types;
    for (const PDevice& d : mod->DeviceList) types << d->ValueType;
    EXPECT_EQ(types, QStringList({u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s, u"S5"_s, u"S6"_s, u"S7"_s, u"S8"_s, u"S10"_s,
                                  u"S14"_s, u"S18"_s}));
}

TEST_F(ModulDevicesTest, FailuresAreShownAndKeepTheChannelsMadeBefore) {
    struct Case {
        int sysId, modId, count;
        QString message;
        int channels;
    };
    // The last number is the count of devices left after the failure. Module 6201 has one section,
    // so the second of its two channels fails, yet both devices remain. The unknown module 9999
    // stops at the first channel and leaves one.
    const Case cases[] = {
        {6000, 9999, 2, u"Error reading device ID: 9999"_s, 1},
        {6000, 6201, 2, u"Error reading Devicedata: 6201;1S;<1>,N,1,0,(0/100),1,1200,31,1,DIMTRACK,LEVEL,1,2001,%@Dimmer,0"_s, 2},
        {6000, 6230, 2, u"Error reading device data: 6230;1Y;<1>&X:VOKI}&;{<V>&N,2,1,(0/10),3,12,101,2,GAUGE,VOLTAGE,0,2001,V,0}"_s, 2},
        {7000, 7001, 1, u"Datei %1/DEV7000.QVX nicht gefunden"_s.arg(dir.path()), 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        prompts.messages.clear();
        // The counter gives the names F1 to F4, so no case meets a name taken by an earlier one.
        const PPSModul mod = add(u"F%1"_s.arg(++n), c.sysId, c.modId, c.count);
        EXPECT_EQ(mod->DeviceList.size(), c.channels) << c.modId;
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(prompts.messages.contains(c.message)) << prompts.messages.join(u'|').toStdString();
        }
        // A device left after a failure must still have its object in the list, and the very same
        // object, not a copy.
        for (const PDevice& d : mod->DeviceList) EXPECT_EQ(model.ObjList.find(d->DevNam), d->ObjP.get());
    }
}

// Both descriptions say (0/100), but in system 2000 the maximum becomes 16, while in 6000 it stays
// 100.
TEST_F(ModulDevicesTest, DimmerRangeByTheModulesSystem) {
    const PPSModul fhz = add(u"DimFHZ"_s, 2000, 2201, 1);
    const PPSModul hm = add(u"DimHM"_s, 6000, 6201, 1);
    const TPSObj& a = *fhz->DeviceList[0]->ObjP;
    const TPSObj& b = *hm->DeviceList[0]->ObjP;
    EXPECT_EQ(a.ObjTyp, u"Dimmer"_s);
    EXPECT_DOUBLE_EQ(a.maxVal, 16);
    EXPECT_DOUBLE_EQ(b.maxVal, 100);
    EXPECT_DOUBLE_EQ(a.AllVal, 0.01);
    EXPECT_EQ(a.SysVars, u"Zeittabelle&4&1&0&1&"_s);
}

// The project as saved: one time-table entry per switch and dimmer, and a
// re-added energy module finds its display objects and makes no second set.
TEST_F(ModulDevicesTest, SavedProjectHoldsOneTimeTableEntryPerObjectAndNoSecondDisplayObjects) {
    const QString tool = QStringLiteral(HA_BIN_DIR "/qvxtool");
    ASSERT_TRUE(QFileInfo::exists(tool));
    add(u"Kombi"_s, 6000, 6103, 3);
    add(u"Dimmer"_s, 2000, 2201, 1);
    prompts.answers = {MessageAnswer::Yes};
    add(u"Zaehler"_s, 2000, 2750, 1);
    for (const char* v : {"ATag", "AStunde", "LTag", "LStunde"})
        EXPECT_TRUE(model.ObjList.contains(u"Zaehler_"_s + QLatin1String(v))) << v;
    // Taken with the four display objects in place; a second set would raise the count after the
    // module is added again.
    const int objects = model.ObjList.count();
    DeleteModule(model, u"Zaehler"_s);
    prompts.answers = {MessageAnswer::Yes};
    add(u"Zaehler"_s, 2000, 2750, 1);
    EXPECT_EQ(model.ObjList.count(), objects);
    const TPSObj& meter = *model.ObjList.find(u"Zaehler"_s);
    EXPECT_EQ(meter.SysVars.count(u"&-2&0&36&71&;"_s), 6);
    EXPECT_EQ(model.DevList.find(u"Zaehler"_s)->ZInfo, u"ATag;AStunde;LTag;LStunde;StandLTag;StandLStunde;ZeitLStunde"_s);
    const TPSObj& display = *model.ObjList.find(u"Zaehler_LTag"_s);
    EXPECT_EQ(display.AnwList.text(0), u"-Zaehler_LTag:=Zaehler.LTag"_s);
    EXPECT_EQ(display.ExecTime, 4096);
    EXPECT_EQ(display.StartVal, u"0.00000"_s);

    ProgramSettings settings;
    settings.DataDir = dir.path();
    model.ProgramVersion = u"4.1"_s;
    ASSERT_TRUE(SaveProjectFile(model, settings, path(u"Test.SPG"_s), SaveMode::Direct));
    QProcess p;
    // The project is saved in scrambled form, so the tool turns it back into text first. Its
    // output is in code page 1252 and has to be converted before names are compared.
    p.start(tool, {u"descramble"_s, path(u"Test.SPG"_s)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = fromCp1252(p.readAllStandardOutput().toStdString());
    QStringList owners;
    QString current;
    for (const QString& line : text.split(u'\n')) {
        // "@Object=" is 8 characters long, so mid(8) starts at the name, which ends at the first
        // semicolon. The name stays current for the lines below it until the next object begins.
        if (line.startsWith(u"@Object="_s)) current = line.mid(8).section(u';', 0, 0).trimmed();
        if (line.trimmed() == u"*S=Zeittabelle;4;1;0;1;"_s) owners << current;
    }
    // Sorted, so the order in the file does not matter, while a doubled entry would still show as
    // a repeated name. The temperature channel Kombi003 must not appear.
    owners.sort();
    EXPECT_EQ(owners, QStringList({u"Dimmer"_s, u"Kombi001"_s, u"Kombi002"_s})) << text.toStdString();
}

} // namespace

} // namespace quintor
