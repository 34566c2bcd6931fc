// The example home shipped in examples/home is the project ExampleHome.h builds from the
// simulator fixture; it loads with its rooms, pictures, macro, time table, presence
// simulation and user, and every device it binds is one the fixture's central lists.
#include "config/run/tests/ExampleHome.h"

#include "common/LineScramble.h"
#include "common/ScrambledFile.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TimeTableRows.h"
#include "testsupport/config/FixedHeaderFillers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quintor {

namespace {

using namespace RunTest;

const fs::path kShipped = fs::path(HA_SOURCE_DIR) / "examples/home/Haus.SPG";

// The lines of a project file as plain text, without the save time ("VER=") and the
// checksum that covers it.
std::vector<std::string> Content(const std::string& bytes) {
    std::vector<std::string> lines = SplitFileLines(bytes);
    std::vector<std::string> out;
    if (lines.empty()) return out;
    const std::optional<unsigned char> key = ScrambleKeyFromHeader(lines.front());
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (key) DescrambleLine(*key, line);
        if (line.rfind("VER=", 0) != 0 && line.rfind("@CS=", 0) != 0) out.push_back(line);
    }
    return out;
}

TEST(ExampleHome, TheShippedHomeIsTheOneTheModelBuilds) {
    ProjectModel m{FixedFillers('a', 'z')}; // the same scramble keys each time (header, user password)
    QueuedPrompts prompts;
    m.setPrompts(&prompts);
    BuildExampleHome(m, QStringLiteral("Haus.SPG"), 2110);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.all().toStdString();
    ProgramSettings s;
    const std::string built = ProjectFileBytes(m, s, QStringLiteral("Haus"));
    m.setPrompts(nullptr);
    // Regenerates the shipped file after a change of the home: HA_WRITE_EXAMPLE_HOME=1.
    if (std::getenv("HA_WRITE_EXAMPLE_HOME")) WriteFile(kShipped, built);
    ASSERT_TRUE(fs::exists(kShipped));
    EXPECT_EQ(Content(ReadFile(kShipped)), Content(built));
}

class ShippedHome : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(kShipped, folder.path() / "Haus.SPG");
        StartModel(m);
        s.DataDir = Q(folder.path());
        m.setPrompts(&prompts);
        ASSERT_EQ(LoadProjectFile(m, s, Q(folder.path() / "Haus.SPG")), LoadResult::Loaded)
            << prompts.all().toStdString();
    }
    void TearDown() override { m.setPrompts(nullptr); }
    const TPSObj& object(const char* name) {
        const TPSObj* o = m.ObjList.find(QString::fromUtf8(name));
        EXPECT_NE(o, nullptr) << name;
        static const TPSObj none;
        return o ? *o : none;
    }

    TempFolder folder;
    ProjectModel m;
    ProgramSettings s;
    QueuedPrompts prompts{QueuedPrompts::OkOrCancel};
};

TEST_F(ShippedHome, EachRoomShowsItsDevicesAsPicturesOrPanels) {
    struct Placed {
        const char* object;
        const char* view;
        QChar letter;
    };
    const Placed placed[] = {{"Licht_Wohnzimmer", "Wohnzimmer", u'I'},
                             {"Dimmer_Esstisch", "Wohnzimmer", u'D'},
                             {"Temperatur_Bad", "Bad", u'G'},
                             {"Ventil_Bad", "Bad", u'G'},
                             {"Sollwert_Bad", "Bad", u'G'},
                             {"Haustuer", "Flur", u'I'},
                             {"Uhr", "Flur", u'P'}};
    for (const Placed& p : placed) {
        const TPSObj& o = object(p.object);
        ASSERT_EQ(o.Plan.size(), 1u) << p.object;
        EXPECT_EQ(o.Plan[0].Name, QString::fromLatin1(p.view)) << p.object;
        ASSERT_EQ(o.VisuForm.size(), 1u) << p.object;
        EXPECT_EQ(o.VisuForm[0].VisuType, p.letter) << p.object;
        // A picture has its state pictures (without them it is drawn as a red box).
        if (p.letter == u'I') {
            EXPECT_FALSE(o.VisuForm[0].TypInfoB.isEmpty()) << p.object;
        }
    }
    EXPECT_EQ(m.ViewList.count(), 3);
    for (int i = 0; i < m.ViewList.count(); ++i)
        EXPECT_NE(m.ViewList.object(i)->BKColor, 0) << "a black view: " << m.ViewList.text(i).toStdString();
}

TEST_F(ShippedHome, ItHasAMacroATimeTableAPresenceSimulationAndAUser) {
    EXPECT_EQ(object("Haustuer").AnwList.count(), 3);
    EXPECT_EQ(object("Gute_Nacht").ObjArt, u'M');
    EXPECT_EQ(object("Gute_Nacht").AnwList.count(), 2);
    EXPECT_EQ(m.MakroTimeList.count(), 1);
    ASSERT_TRUE(object("Licht_Wohnzimmer").TimeTabList);
    EXPECT_EQ(object("Licht_Wohnzimmer").TimeTabList->count(), 1);
    EXPECT_EQ(m.AnwSimList.count(), 1);
    // The presence simulation offers the switchable devices.
    EXPECT_EQ(PresenceDevices(m), (QStringList{"Dimmer_Esstisch", "Licht_Wohnzimmer", "Sollwert_Bad"}));
    ASSERT_EQ(m.UserList.count(), 1);
    EXPECT_EQ(m.UserList.text(0), kExampleUser);
    EXPECT_EQ(m.UserList.object(0)->Passw, kExamplePassword);
}

TEST_F(ShippedHome, TheDoorReadsClosedOrOpen) {
    EXPECT_EQ(object("Haustuer").TypInfo, QStringLiteral("TuerFenster;1Z:geschlossen;1V:B0;2Z:offen;2V:B1"));
}

// Every channel the home binds is a channel of the fixture's central, of the type the
// central lists for its device.
TEST_F(ShippedHome, ItsDevicesAreTheFixtureCentralsDevices) {
    const FixtureList fixture = ReadFixtureList(kExampleHomeFixture);
    EXPECT_EQ(m.ModulList.count(), 4);
    int channels = 0;
    for (int i = 0; i < m.ModulList.count(); ++i) {
        const TPSModul* module = m.ModulList.object(i);
        const QString record = QStringLiteral("[ADDRESS:\"%1\",TYPE:\"%2\"").arg(module->AdrS, module->ModTyp);
        EXPECT_TRUE(fixture.devices.contains(record)) << record.toStdString();
        for (const PDevice& d : module->DeviceList) {
            if (!d->ObjP) continue;
            ++channels;
            // Its value is read from the central when the engine starts.
            EXPECT_TRUE(d->ObjP->HdwConfirm & 2) << d->AdrS.toStdString();
            EXPECT_TRUE(fixture.devices.contains(QStringLiteral("[ADDRESS:\"%1\"").arg(d->AdrS))) << d->AdrS.toStdString();
        }
    }
    EXPECT_EQ(channels, 6);
}

// How the shipped file binds the radiator thermostat's set point: a number of 6 to
// 30 °C on the thermostat's SET_TEMPERATURE, sent to the central and read from it at
// start, with a time table of temperatures, shown in "Bad" as a gauge that takes
// input. That a value set in the view reaches the central is
// ExampleHomeRoad.TheSetPointSetInTheBathroomReachesTheCentral (client/tests/e2e).
TEST_F(ShippedHome, TheSetPointIsBoundAsANumberWithRangeTimeTableAndInput) {
    const TPSObj& set = object("Sollwert_Bad");
    ASSERT_TRUE(set.DeviceP);
    EXPECT_EQ(set.DeviceP->AdrS, QStringLiteral("ZXH0000003:3"));
    EXPECT_EQ(set.DeviceP->ValueType, QStringLiteral("SET_TEMPERATURE"));
    EXPECT_EQ(set.HdwTyp, 1);
    EXPECT_EQ(set.ObjArt, u'N');
    EXPECT_EQ(set.minVal, 6);
    EXPECT_EQ(set.maxVal, 30);
    EXPECT_EQ(set.ValCode, 10000);
    EXPECT_TRUE(set.SysVars.contains(QStringLiteral("Zeittabelle")));
    EXPECT_FALSE(set.VisuForm.empty() || set.VisuForm[0].NoInput);
}

} // namespace

} // namespace quintor
