// Multi-project mode switched on and off: the installation's own gateways, FHZ
// entries, Hue key and mail account survive a project that has none of them.
#include "config/model/ProjectMode.h"
#include "config/model/ProjectModeSwitch.h"
#include "config/model/DefaultsFile.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"

#include "FileBytes.h"
#include "ProjectFixture.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/TempXdg.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

void addInterface(StringList<THdwInterface, true>& list, const QString& name, int type, int sysId,
                  const QString& address) {
    auto* entry = new THdwInterface;
    entry->Name = name;
    entry->IType = type;
    entry->SysID = sysId;
    entry->IPAdr = u"127.0.0.1"_s;
    entry->HdwAddr = address;
    list.add(name, entry);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct Installation {
    Installation(const TempXdgFolders& xdg, QueuedPrompts& prompts) {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        LoadSettings(m, s);
        s.DataDir = xdg.data();
    }
    ProjectModel m;
    ProgramSettings s;
};

} // namespace

TEST(ProjectMode, TheInstallationsSettingsComeBackAfterAProjectWithoutThem) {
    TempXdgFolders xdg;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    const QString hueKey = u"0123456789abcdef0123456789abcdef"_s;
    const QString project = xdg.data() + u"/Haus.SPG"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), project));
    {
        Installation own(xdg, prompts);
        addInterface(own.m.HdwInterfList, u"CCU-Keller"_s, 10, 6000, {});
        addInterface(own.m.HdwInterfList, u"Bridge"_s, 500, 5000, hueKey);
        addInterface(own.m.FHZInterfList, u"FHZ1"_s, ITypeFHZ2000, 0, u"12345"_s);
        own.m.MailData.SMTPServer = u"smtp.haus.example"_s;
        own.m.MailData.SMTPServerPort = 465;
        own.m.MailData.SSLIdx = 1;
        own.m.MailData.Authenticate = true;
        // Ticked before anything was saved: what the installation holds now is stored.
        SwitchProjectMode(own.m, own.s, true);
        ASSERT_TRUE(ProjectCarriesSettings(own.m));

        // The example home, made without the mode: no gateways, its own mail account.
        own.m.ClearProject();
        ASSERT_EQ(LoadProjectFile(own.m, own.s, project), LoadResult::Loaded);
        EXPECT_EQ(own.m.HdwInterfList.count(), 0);
        EXPECT_EQ(own.m.FHZInterfList.count(), 0);
        EXPECT_EQ(own.m.MailData.SMTPServerPort, 0);
        EXPECT_EQ(own.m.MailData.SSLIdx, 0);
        EXPECT_FALSE(own.m.MailData.Authenticate);
        // Saved as "Speichern" and the program's end save.
        ASSERT_TRUE(SaveProjectFile(own.m, own.s, project, SaveMode::Normal));
        ASSERT_TRUE(SaveInstallationDefaults(own.m, own.s.DataDir));
        SaveSettings(own.m, own.s);
        const std::string saved = descrambled(readAll(project));
        for (const char* line : {"\nSMP=0\n", "\nSSL=0\n", "\nSMA=0\n"})
            EXPECT_NE(saved.find(line), std::string::npos) << line;
        EXPECT_EQ(saved.find("HIF="), std::string::npos);
    }
    // Started again in the mode, then unticked: the installation's own are back.
    Installation again(xdg, prompts);
    ASSERT_TRUE(ProjectCarriesSettings(again.m));
    ASSERT_EQ(LoadProjectFile(again.m, again.s, project), LoadResult::Loaded);
    SwitchProjectMode(again.m, again.s, false);
    EXPECT_FALSE(ProjectCarriesSettings(again.m));
    EXPECT_EQ(again.m.HdwInterfList.texts(), QStringList({u"CCU-Keller"_s, u"Bridge"_s}));
    ASSERT_NE(again.m.HdwInterfList.find(u"Bridge"_s), nullptr);
    EXPECT_EQ(again.m.HdwInterfList.find(u"Bridge"_s)->HdwAddr, hueKey);
    EXPECT_EQ(again.m.FHZInterfList.texts(), QStringList({u"FHZ1"_s}));
    EXPECT_EQ(again.m.FHZ2000Count, 1);
    EXPECT_EQ(again.m.MailData.SMTPServer, u"smtp.haus.example"_s);
    EXPECT_EQ(again.m.MailData.SMTPServerPort, 465);
    EXPECT_EQ(again.m.MailData.SSLIdx, 1);
    EXPECT_TRUE(again.m.MailData.Authenticate);
    // Switching off twice changes nothing.
    again.m.HdwInterfList.removeAt(0);
    SwitchProjectMode(again.m, again.s, false);
    EXPECT_EQ(again.m.HdwInterfList.count(), 1);
}

// The mode round trip five times (ticked, the project saved, unticked, another
// project opened, the saved one opened again with the mode off): the installation's
// gateways and FHZ entries stay as they were, in the program and in its defaults file.
TEST(ProjectMode, ARoundTripNeitherDoublesNorSwapsTheInstallationsLists) {
    TempXdgFolders xdg;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    const QString carried = xdg.data() + u"/Getragen.SPG"_s;
    const QString other = xdg.data() + u"/Haus.SPG"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), other));
    Installation own(xdg, prompts);
    addInterface(own.m.HdwInterfList, u"CCU-Keller"_s, 10, 6000, {});
    addInterface(own.m.HdwInterfList, u"Bridge"_s, 500, 5000, u"0123456789abcdef"_s);
    addInterface(own.m.FHZInterfList, u"FHZ1"_s, ITypeFHZ2000, 0, u"12345"_s);
    ASSERT_TRUE(SaveDefaultsFile(own.m, own.s.DataDir));
    const QStringList gateways = own.m.HdwInterfList.texts();
    const QStringList fhz = own.m.FHZInterfList.texts();
    const std::string defaults = descrambled(readAll(DefaultsFilePath(own.m, own.s.DataDir)));
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        SwitchProjectMode(own.m, own.s, true);
        ASSERT_TRUE(SaveProjectFile(own.m, own.s, carried, SaveMode::Normal));
        SwitchProjectMode(own.m, own.s, false);
        own.m.ClearProject();
        ASSERT_EQ(LoadProjectFile(own.m, own.s, other), LoadResult::Loaded);
        own.m.ClearProject();
        ASSERT_EQ(LoadProjectFile(own.m, own.s, carried), LoadResult::Loaded);
        EXPECT_EQ(own.m.HdwInterfList.texts(), gateways);
        EXPECT_EQ(own.m.FHZInterfList.texts(), fhz);
        ASSERT_TRUE(SaveDefaultsFile(own.m, own.s.DataDir));
        EXPECT_EQ(descrambled(readAll(DefaultsFilePath(own.m, own.s.DataDir))), defaults);
    }
    // A second entry of a listed name is never added, from whatever block.
    DefaultsSection section = DefaultsSection::None;
    ReadDefaultsLine(own.m, section, u"#HIFList"_s, u'#', true);
    ReadDefaultsLine(own.m, section, u"HIF=Bridge;500;;127.0.0.1;500;5000;key"_s, u'#', true);
    EXPECT_EQ(own.m.HdwInterfList.texts(), gateways);
}

// A project saved in the mode on another installation (the gateway GW1 with its
// key, three FHZ entries, a module bound to GW1), opened where the mode is off:
// its gateways and FHZ entries join the installation's own, so the module keeps
// its gateway; saved, they are in the project file and the installation's
// defaults file, once each; started again and opened again, nothing is doubled.
TEST(ProjectMode, AProjectOfTheModeGivesItsGatewaysToAnInstallationWithoutIt) {
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    QTemporaryDir shared;
    const QString project = shared.path() + u"/Haus.SPG"_s;
    {
        TempXdgFolders elsewhere;
        Installation other(elsewhere, prompts);
        FillFullProject(other.m, other.s);
        SwitchProjectMode(other.m, other.s, true);
        ASSERT_TRUE(SaveProjectFile(other.m, other.s, project, SaveMode::Normal));
    }
    const QStringList gateways = {u"CCU-Keller"_s, u"GW1"_s};
    const QStringList fhz = {u"FHZ2000"_s, u"FHZ2001"_s, u"FHZ2002"_s}; // as FillFullProject names them
    TempXdgFolders xdg;
    const auto expectListsAndFiles = [&](Installation& here) {
        EXPECT_EQ(here.m.HdwInterfList.texts(), gateways);
        const THdwInterface* gw = here.m.HdwInterfList.find(u"GW1"_s);
        ASSERT_NE(gw, nullptr);
        EXPECT_EQ(gw->IPAdr, u"10.0.0.5"_s);
        EXPECT_EQ(gw->IPPort, 2001);
        EXPECT_EQ(gw->HdwAddr, u"AB"_s);
        EXPECT_EQ(here.m.FHZInterfList.texts(), fhz);
        EXPECT_EQ(here.m.FHZ2000Count, 1);
        const TPSModul* module = here.m.ModulList.find(u"_1A2B"_s);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->HdwInterf, u"GW1"_s);
        // Saved as "Speichern" and the program's end save.
        ASSERT_TRUE(SaveProjectFile(here.m, here.s, project, SaveMode::Normal));
        ASSERT_TRUE(SaveInstallationDefaults(here.m, here.s.DataDir));
        const std::string saved = descrambled(readAll(project));
        const std::string defaults = descrambled(readAll(DefaultsFilePath(here.m, here.s.DataDir)));
        EXPECT_EQ(occurrences(saved, "\nHIF="), 5) << saved;
        EXPECT_EQ(occurrences(saved, "\nHIF=1;GW1;10;10.0.0.5;2001;6000;AB\n"), 1) << saved;
        EXPECT_EQ(occurrences(defaults, "\nHIF="), 2) << defaults;
        EXPECT_EQ(occurrences(defaults, "\nHIF=GW1;10;;10.0.0.5;2001;6000;AB\n"), 1) << defaults;
        EXPECT_EQ(occurrences(defaults, "\nFHZ="), 3) << defaults;
        for (const QString& name : fhz) {
            EXPECT_EQ(occurrences(saved, ";" + name.toStdString() + ";"), 1) << saved;
            EXPECT_EQ(occurrences(defaults, "\nFHZ=" + name.toStdString() + ";"), 1) << defaults;
        }
        EXPECT_EQ(occurrences(saved, "@GLOBALPROJECTDATA"), 0);
    };
    {
        Installation fresh(xdg, prompts);
        addInterface(fresh.m.HdwInterfList, u"CCU-Keller"_s, 10, 6000, {});
        ASSERT_FALSE(ProjectCarriesSettings(fresh.m));
        ASSERT_EQ(LoadProjectFile(fresh.m, fresh.s, project), LoadResult::Loaded);
        expectListsAndFiles(fresh);
    }
    // Started again (its defaults file read), the saved project opened again.
    Installation again(xdg, prompts);
    LoadInstallationDefaults(again.m, again.s.DataDir);
    ASSERT_EQ(again.m.HdwInterfList.texts(), gateways);
    ASSERT_EQ(LoadProjectFile(again.m, again.s, project), LoadResult::Loaded);
    expectListsAndFiles(again);
}

} // namespace quintor
