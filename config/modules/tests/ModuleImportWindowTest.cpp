// Importing from SimCentral (a process on 127.0.0.1) through the module window's
// buttons; the saved project read back with qvxtool.

#include "common/qt/SettingsStore.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/TypeTables.h"
#include "config/modules/tests/ModuleWindowFixture.h"
#include "config/peers/BidCosService.h"

#include <map>

namespace quintor {

namespace {

// Three switches named alike, the central's virtual keys (radio), an HmIP
// detector and a wired module, each on its own port.
const char* const kRadio =
    "device ADDRESS=KEQ0000001;TYPE=HM-LC-Sw1-FM;CHILDREN=KEQ0000001:0|KEQ0000001:1\n"
    "device ADDRESS=KEQ0000001:1;DIRECTION=2;PARENT=KEQ0000001;PARENT_TYPE=HM-LC-Sw1-FM;TYPE=SWITCH\n"
    "device ADDRESS=KEQ0000002;TYPE=HM-LC-Sw1-FM;CHILDREN=KEQ0000002:0|KEQ0000002:1\n"
    "device ADDRESS=KEQ0000002:1;DIRECTION=2;PARENT=KEQ0000002;PARENT_TYPE=HM-LC-Sw1-FM;TYPE=SWITCH\n"
    "device ADDRESS=KEQ0000003;TYPE=HM-LC-Sw1-FM;CHILDREN=KEQ0000003:0|KEQ0000003:1\n"
    "device ADDRESS=BidCoS-RF;TYPE=HM-RCV-50;CHILDREN=BidCoS-RF:0|BidCoS-RF:1|BidCoS-RF:2\n"
    "device ADDRESS=BidCoS-RF:1;DIRECTION=1;PARENT=BidCoS-RF;PARENT_TYPE=HM-RCV-50;TYPE=VIRTUAL_KEY\n"
    "names ;@KEQ0000001=Licht;\n"
    "names ;@KEQ0000002=Licht;\n"
    "names ;@KEQ0000003=Licht;\n"
    "names ;&KEQ0000001:1=Licht Flur;\n"
    "names ;&KEQ0000002:1=Licht Flur;\n"
    "names ;@0001D3C99C3F4B=Bewegung Bad;\n";
// Only the device line is given, with no line for a channel, yet an import makes objects for :1
// and :2, so the CHILDREN list alone is enough for them. The device's name stands among the radio
// entries above, because names are asked for the central as a whole and not per port.
const char* const kHmip =
    "device "
    "ADDRESS=0001D3C99C3F4B;TYPE=HmIP-SMI;CHILDREN=0001D3C99C3F4B:0|0001D3C99C3F4B:1|0001D3C99C3F4B:2\n";
// Channel :1 appears only in CHILDREN, while :2 has a line of its own; both become objects. No
// name is given for this device, so it shows what an import falls back to: the address itself
// becomes the module's name.
const char* const kWired =
    "device ADDRESS=LEQ0000001;TYPE=HMW-IO-12;CHILDREN=LEQ0000001:0|LEQ0000001:1|LEQ0000001:2\n"
    "device ADDRESS=LEQ0000001:2;DIRECTION=1;PARENT=LEQ0000001;PARENT_TYPE=HMW-IO-12;TYPE=X\n";

// Gives each test its own running SimCentral with a radio, an HmIP and a wired device list plus
// the script port. A test that needs other devices on the radio port ends this process first and
// starts its own.
class ModuleImportWindowTest : public ModuleWindowFixture {
protected:
    // The base comes first, since the fixture files and the window belong to it. On the command
    // line each device file follows the port that serves it, so the order of the arguments
    // matters.
    void SetUp() override {
        ModuleWindowFixture::SetUp();
        central = std::make_unique<SimProcess>(
            QStringLiteral("SimCentral"),
            QStringList{"--xmlrpc", QString::number(TestPort(2001)), "--devices",
                        fixture("radio.txt", kRadio), "--xmlrpc", QString::number(TestPort(2010)),
                        "--devices", fixture("hmip.txt", kHmip), "--xmlrpc", QString::number(TestPort(2000)),
                        "--devices", fixture("wired.txt", kWired), "--script",
                        QString::number(TestPort(8181))});
        ASSERT_TRUE(central->started());
        // A started process need not listen yet, and an import that came too early would find no
        // device list. A failed ASSERT here also keeps the test body from running.
        for (int port : {2001, 2010, 2000, 8181})
            ASSERT_TRUE(WaitForListener(TestPort(port))) << port;
    }
    // The process ends before the base clears up, in the reverse order of SetUp, and its ports are
    // free again for the next test's central.
    void TearDown() override {
        central.reset();
        ModuleWindowFixture::TearDown();
    }
    // Owns the process: reset() ends it, which a test uses to free port 2001 before something else
    // listens there.
    std::unique_ptr<SimProcess> central;
};

// Follows one set of devices through three imports: the first creates modules and objects, the
// second finds everything known, and the third, through another gateway, moves the modules without
// creating any.
TEST_F(ModuleImportWindowTest, ImportFromTheSelectedGatewayNamesModulesAndSavesThem) {
    addGateway("CCU-A", 10, "localhost"); // a name, so the names are fetched; it is 127.0.0.1
    selectGateway(0);
    import("GetCentDevBt");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    // Three devices are all called Licht, so the second and third get a number: Licht, Licht002,
    // Licht003. The wired module has no name and is listed by its address.
    EXPECT_EQ(listed("Modulbox"),
              QStringList({"Bewegung Bad", "LEQ0000001", "Licht", "Licht002", "Licht003"}));
    // Object names come from the channel names with the blank replaced: "Licht Flur" gives
    // Licht_Flur, and its namesake Licht_Flur002. A channel without a name uses its address, so
    // KEQ0000003:1 gives KEQ0000003_1; an address that begins with a digit gets an A in front.
    for (const char* name : {"Licht_Flur", "Licht_Flur002", "KEQ0000003_1", "A0001D3C99C3F4B_1",
                             "A0001D3C99C3F4B_2", "LEQ0000001_1", "LEQ0000001_2"})
        EXPECT_TRUE(model.ObjList.contains(name)) << name;
    // The central's virtual keys are in the radio list too, but they are left out as long as
    // ImportVirtModCB is not checked.
    EXPECT_FALSE(model.ModulList.contains("_CCU-A_BidCoS-RF"));
    picture("import");

    const QString project = savedProjectText();
    EXPECT_TRUE(project.contains("\n@Module\n")) << project.toStdString();
    for (const char* line : {"MName=Licht", "MTyp=HM-LC-Sw1-FM", "MAdrS=KEQ0000001", "MHdwI=CCU-A",
                             "DAS=KEQ0000001:1", "@Object=Licht_Flur", "MName=Licht003", "MAdrS=KEQ0000003",
                             "DAS=0001D3C99C3F4B:2", "@Object=A0001D3C99C3F4B_2", "MTyp=HMW-IO-12"})
        EXPECT_TRUE(project.contains(QLatin1String(line) + u'\n')) << line;
    // The newline in front ties the match to the start of a line. Five modules are three switches,
    // one detector and one wired module.
    EXPECT_EQ(project.count("\nMName="), 5);
    // Seven channels: one for each of the three switches, two for the detector and two for the
    // wired module. The :0 channels get no entry.
    EXPECT_EQ(project.count("\nDAS="), 7);

    // A second import adds nothing and says that everything it found is known.
    const int objects = model.ObjList.count();
    // The messages accumulate, so they are emptied before each import whose report is compared as
    // a whole.
    prompts.clear();
    import("GetCentDevBt");
    EXPECT_EQ(model.ModulList.count(), 5);
    EXPECT_EQ(model.ObjList.count(), objects);
    EXPECT_EQ(prompts.messages, QStringList({QString::fromUtf8(
                                    "Keine neuen Module: alle 5 Geräte der gelesenen Gerätelisten sind "
                                    "schon im Projekt.")}));

    // The same devices read through a second gateway: the modules are bound to it,
    // and the report names each one moved.
    addGateway("CCU-B", 10, "localhost");
    // The window refills its gateway combos on this notice, so CCU-B has its row before row 1 is
    // chosen.
    model.InterfacesChanged(); // as the hardware window tells
    selectGateway(1);
    prompts.clear();
    import("GetCentDevBt");
    EXPECT_EQ(model.ModulList.count(), 5);
    // An ASSERT and not an EXPECT, because the checks below index the first message.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(
        QString::fromUtf8("Module, die jetzt an das Gateway gebunden sind, aus dessen Liste sie gelesen "
                          "wurden:\n")))
        << prompts.messages[0].toStdString();
    EXPECT_TRUE(prompts.messages[0].contains("\nLicht: von CCU-A an CCU-B")) << prompts.messages[0].toStdString();
    // One report line for each of the five modules, so none was moved silently.
    EXPECT_EQ(prompts.messages[0].count(" an CCU-B"), 5);
    for (int i = 0; i < model.ModulList.count(); ++i) EXPECT_EQ(model.ModulList.object(i)->HdwInterf, "CCU-B");
}

// With the names switched off, modules are called by an underscore and their address, again with
// an A before a leading digit. The virtual keys come in as well, because their box is checked.
TEST_F(ModuleImportWindowTest, WithoutNamesAndWithVirtualDevices) {
    addGateway("CCU-A", 10, "127.0.0.1");
    selectGateway(0);
    child<QCheckBox>("CBNoNames")->setChecked(true);
    child<QCheckBox>("ImportVirtModCB")->setChecked(true);
    import("GetCentDevBt");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    // The virtual device carries the gateway's name in its own, _CCU-A_BidCoS-RF: the address
    // BidCoS-RF is the same on different centrals and would not tell them apart.
    for (const char* name : {"_A0001D3C99C3F4B", "_KEQ0000001", "_CCU-A_BidCoS-RF", "_LEQ0000001"})
        EXPECT_TRUE(model.ModulList.contains(name)) << name;
    // The object's name has neither the hyphen nor the colon of the address: BidCoS-RF:1 becomes
    // BidCoS_RF_1. The device entry below also keeps the gateway's name.
    EXPECT_TRUE(model.ObjList.contains("BidCoS_RF_1"));
    EXPECT_TRUE(model.DevList.contains("_CCU-A_BidCoS_RF_1"));
    // The caption has no star here, so no name list is written.
    EXPECT_FALSE(QFile::exists(settings.DataDir + "/DevicesFromCent.txt"));
}

TEST_F(ModuleImportWindowTest, NameListFileOnlyWhileTheCaptionHasItsStar) {
    addGateway("CCU-A", 801, "localhost");
    selectGateway(0);
    QCheckBox* noNames = child<QCheckBox>("CBNoNames");
    // The right button only toggles the star in the caption; the check state stays, so the names
    // are still imported and there is something to write to the file.
    QTest::mouseClick(noNames, Qt::RightButton);
    EXPECT_EQ(noNames->text(), "*Namen nicht importieren");
    EXPECT_FALSE(noNames->isChecked());
    import("GetCentDevBt");
    QFile file(settings.DataDir + "/DevicesFromCent.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(";@KEQ0000001=Licht;"));
    file.close();
    QTest::mouseClick(noNames, Qt::RightButton);
    EXPECT_EQ(noNames->text(), "Namen nicht importieren");
    // The file of the first import has to go, or its presence after the second one would prove
    // nothing.
    ASSERT_TRUE(file.remove());
    import("GetCentDevBt");
    EXPECT_FALSE(file.exists());
    // IType 801 reads only the radio port.
    EXPECT_FALSE(model.ModulList.contains("LEQ0000001"));
    EXPECT_TRUE(model.ModulList.contains("Licht002"));
}

TEST_F(ModuleImportWindowTest, AnotherGatewayRebindsModulesAndChannels) {
    addGateway("GW-A", 801, "127.0.0.1");
    addGateway("GW-B", 801, "127.0.0.1");
    selectGateway(0);
    import("GetCentDevBt");
    ASSERT_TRUE(model.ModulList.contains("_KEQ0000001"));
    // The pointer is kept across the next import on purpose: rebinding changes the existing
    // module, it does not replace it with a new one.
    const TPSModul* module = model.ModulList.find("_KEQ0000001");
    EXPECT_EQ(module->HdwInterf, "GW-A");
    const int modules = model.ModulList.count();
    child<QComboBox>("InterfaceCB")->setCurrentIndex(1);
    import("GetCentDevBt");
    EXPECT_EQ(model.ModulList.count(), modules);
    EXPECT_EQ(module->HdwInterf, "GW-B");
    // The channels hold a gateway of their own, which must move together with the module's.
    EXPECT_EQ(module->DeviceList[0]->HdwInterf, "GW-B");
    // The gateway filter lists them under GW-B only.
    QComboBox* filter = child<QComboBox>("InterfModulCB");
    // Row 0 of the filter is the entry for all devices, so GW-A is row 1 and GW-B row 2.
    filter->setCurrentIndex(1);
    EXPECT_TRUE(listed("Modulbox").isEmpty());
    filter->setCurrentIndex(2);
    EXPECT_EQ(listed("Modulbox").size(), modules);
}

// EditChanged protects an object's settings from the import. Resetting the modules takes the
// protection away but leaves the values; only the next import writes them anew.
TEST_F(ModuleImportWindowTest, AnEditedObjectStaysUntilAllModulesAreReset) {
    addGateway("CCU-A", 801, "127.0.0.1");
    selectGateway(0);
    import("GetCentDevBt");
    TPSObj* obj = model.ObjList.find("KEQ0000001_1");
    ASSERT_TRUE(obj);
    obj->EditChanged = true;
    // 9 differs from the 1 that an import sets, so the value shows whether the import has written
    // to the object.
    obj->HdwConfirm = 9;
    import("GetCentDevBt");
    EXPECT_EQ(obj->HdwConfirm, 9);
    click("ResetModulesBt");
    EXPECT_FALSE(obj->EditChanged);
    import("GetCentDevBt");
    EXPECT_EQ(obj->HdwConfirm, 1);
}

// Each gateway type reads one port here: 801 the radio list, 803 the HmIP list and 802 the wired
// one. Every module must therefore end up bound to the gateway whose list it came from.
TEST_F(ModuleImportWindowTest, AllGatewaysAreRead) {
    addGateway("Funk", 801, "127.0.0.1");
    addGateway("IP", 803, "127.0.0.1");
    addGateway("Draht", 802, "127.0.0.1");
    window->show();
    import("GetAllInterfDevBt");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_EQ(model.ModulList.find("_KEQ0000001")->HdwInterf, "Funk");
    EXPECT_EQ(model.ModulList.find("_A0001D3C99C3F4B")->HdwInterf, "IP");
    EXPECT_EQ(model.ModulList.find("_LEQ0000001")->HdwInterf, "Draht");
    EXPECT_EQ(child<QComboBox>("InterfModulCB")->currentIndex(), -1);
}

// In PC mode the import reads from the PC's own BidCoS service and starts it when it is stopped.
// SimCentral plays that service, entered in the settings as the program to start, with its
// arguments.
TEST_F(ModuleImportWindowTest, PcModeStartsTheBidCosStandInAndReadsIt) {
    const QString list = fixture("service.txt", kRadio);
    {
        auto key =
            SettingsKey::open("Software\\Zelvaro\\Quintorix\\INITALL", SettingsRoot::CurrentUser, true);
        ASSERT_TRUE(key);
        key->writeText("BIDCOSPGM", HA_BIN_DIR "/SimCentral");
        key->writeText("BIDCOSARGS", "--xmlrpc " + QString::number(TestPort(2001)) + " --devices " + list);
        key->flush();
    }
    central.reset(); // the stand-in takes the central's radio port
    model.EinstData.DravxInCent = false;
    model.EinstData.HardwareDisabled = false;
    model.EinstData.DeactivateBidCos = false;
    // Makes sure that the Running state after the import is the import's own doing.
    ASSERT_EQ(programs->bidCos().state(), TBidCosState::Stopped);
    import("GetCentDevBt");
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Running);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(model.ModulList.contains("_KEQ0000002"));
    // Modules from the PC's service belong to no gateway, so the name is empty.
    EXPECT_EQ(model.ModulList.find("_KEQ0000002")->HdwInterf, "");
    EXPECT_TRUE(programs->bidCos().stop());
    // Stopped at once: a start right after it is taken (and follows the old
    // one's end), a second start is refused while it is on its way.
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Stopped);
    EXPECT_TRUE(programs->bidCos().start());
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Running);
    EXPECT_FALSE(programs->bidCos().start());
    // Running is reported as soon as the start is accepted, before the port answers; the wait of
    // up to 20 seconds covers that gap.
    EXPECT_TRUE(WaitUntil([] { return LoopbackPortAnswers(TestPort(2001)); }, 20000));
    EXPECT_TRUE(programs->bidCos().stop());
}

// Here no service program is entered in the settings, so the start fails. The import ends with
// that one message and leaves the project empty.
TEST_F(ModuleImportWindowTest, PcModeWithoutTheStandInSaysSo) {
    model.EinstData.DravxInCent = false;
    model.EinstData.DeactivateBidCos = false;
    import("GetCentDevBt");
    EXPECT_EQ(prompts.messages, QStringList({"Fehler beim Starten des Bidcos-Services"}));
    EXPECT_TRUE(model.ModulList.isEmpty());
}

// Without PC mode an import needs a chosen gateway; with none it stops at the message before it
// reads anything.
TEST_F(ModuleImportWindowTest, WithoutAGatewayOutsidePcMode) {
    import("GetCentDevBt");
    EXPECT_EQ(prompts.messages, QStringList({QString::fromUtf8("Kein Eintrag ausgewählt")}));
    EXPECT_TRUE(model.ModulList.isEmpty());
}

// The shipped example home re-imported from the central of its fixture, with the
// shipped catalogue: five imports leave every object's system variables as the home
// has them after its own import (the door contact's sabotage entry once).
TEST_F(ModuleImportWindowTest, ReimportingTheExampleHomeKeepsEveryObjectsSystemVariables) {
    for (const char* name : {"MOD6000.QVX", "DEV6000.QVX"}) {
        const QString shipped = folder.path() + u'/' + QLatin1String(name);
        // QFile::link does not overwrite an existing file, so the fixture's catalogue is removed
        // first. Both links must be in place before InitAll reads the catalogue.
        ASSERT_TRUE(QFile::remove(shipped));
        ASSERT_TRUE(QFile::link(QStringLiteral(HA_BIN_DIR "/") + QLatin1String(name), shipped));
    }
    central.reset(); // the home's central takes the radio port
    central = std::make_unique<SimProcess>(
        QStringLiteral("SimCentral"),
        QStringList{"--xmlrpc", QString::number(TestPort(2001)), "--devices",
                    QStringLiteral(HA_SOURCE_DIR "/testsupport/sims/fixtures/example-home.txt")});
    ASSERT_TRUE(central->started());
    const QString home = folder.path() + QStringLiteral("/Haus.SPG");
    // The test works on a copy in its own folder, so the shipped example stays as it is.
    ASSERT_TRUE(QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), home));
    model.InitGlobalDefs();
    model.InitDayList();
    model.EnabledSystems = QStringLiteral("HM;FHZ;");
    LoadStateInfoList(model);
    LoadTypStrRec(model);
    RebuildTypList(model);
    // Has to come before the project is loaded, because it starts an empty project and would
    // discard a loaded one.
    window->InitAll(); // the shipped catalogue, an empty project
    ASSERT_EQ(LoadProjectFile(model, settings, home), LoadResult::Loaded) << prompts.all().toStdString();
    prompts.clear();
    window->RefreshBox();
    // The home's central is this PC's BidCoS service, which counts as running here.
    model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
    model.EinstData.DravxInCent = false;
    model.EinstData.DeactivateBidCos = false;
    model.EinstData.HardwareDisabled = true;
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    std::map<QString, QString> homeVars;
    for (int i = 0; i < model.ObjList.count(); ++i)
        homeVars[model.ObjList.text(i)] = model.ObjList.object(i)->SysVars;
    QString all;
    for (const auto& [name, vars] : homeVars)
        all += name + u'=' + vars + u'\n';
    // Checks the starting point: were the entry already doubled in the loaded home, the comparison
    // in the rounds below would accept the doubling.
    ASSERT_EQ(homeVars[QStringLiteral("Haustuer")].count(QStringLiteral("Sabotage&")), 1)
        << all.toStdString();
    const int modules = model.ModulList.count();
    window->show();
    // Several rounds, because an entry added at each import would pile up; SCOPED_TRACE names the
    // round that failed.
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        prompts.clear();
        import("GetCentDevBt");
        EXPECT_EQ(prompts.messages, QStringList({QString::fromUtf8("Keine neuen Module: alle 4 Geräte der "
                                                                   "gelesenen Gerätelisten sind schon im "
                                                                   "Projekt.")}));
        EXPECT_EQ(model.ModulList.count(), modules);
        std::map<QString, QString> vars;
        for (int i = 0; i < model.ObjList.count(); ++i)
            vars[model.ObjList.text(i)] = model.ObjList.object(i)->SysVars;
        // Comparing the whole maps also catches an object that was added, lost or renamed, not
        // only changed variables.
        EXPECT_EQ(vars, homeVars);
    }
}

// A radiator thermostat of the shipped catalogue (temperature, valve, set point on
// :1, :2 and :3) whose device lists no set-point channel: the import makes the
// temperature and valve objects on their channels and no object for the set point,
// which the report after the import names.
TEST_F(ModuleImportWindowTest, AThermostatWithoutItsSetPointChannelGetsNoObjectOnTheValve) {
    for (const char* name : {"MOD6000.QVX", "DEV6000.QVX"}) {
        const QString shipped = folder.path() + u'/' + QLatin1String(name);
        ASSERT_TRUE(QFile::remove(shipped));
        ASSERT_TRUE(QFile::link(QStringLiteral(HA_BIN_DIR "/") + QLatin1String(name), shipped));
    }
    central.reset();
    const char* const kThermostat =
        "device ADDRESS=KEQ0000003;TYPE=HM-ZX-HT1;CHILDREN=KEQ0000003:0|KEQ0000003:1|KEQ0000003:2\n"
        "device ADDRESS=KEQ0000003:0;DIRECTION=0;PARENT=KEQ0000003;PARENT_TYPE=HM-ZX-HT1;TYPE=MAINTENANCE\n"
        "device ADDRESS=KEQ0000003:1;DIRECTION=1;PARENT=KEQ0000003;PARENT_TYPE=HM-ZX-HT1;TYPE=WEATHER\n"
        "device "
        "ADDRESS=KEQ0000003:2;DIRECTION=1;PARENT=KEQ0000003;PARENT_TYPE=HM-ZX-HT1;TYPE=CLIMATECONTROL_VENT_DRIVE\n"
        "description KEQ0000003:1 VALUES ACTUAL_TEMPERATURE ID=ACTUAL_TEMPERATURE;TYPE=FLOAT\n"
        "description KEQ0000003:2 VALUES VALVE_STATE ID=VALVE_STATE;TYPE=INTEGER\n";
    central = std::make_unique<SimProcess>(
        QStringLiteral("SimCentral"), QStringList{"--xmlrpc", QString::number(TestPort(2001)), "--devices",
                                                  fixture("thermostat.txt", kThermostat)});
    ASSERT_TRUE(central->started());
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    window->InitAll(); // the shipped catalogue
    addGateway("CCU-A", 10, "127.0.0.1");
    selectGateway(0);
    child<QCheckBox>("CBNoNames")->setChecked(true);
    import("GetCentDevBt");
    ASSERT_TRUE(model.ModulList.contains("_KEQ0000003"));
    std::map<std::string, std::string> bound; // object -> channel address
    // Entries without an object are skipped, so the map holds just the channels that an object is
    // bound to.
    for (int i = 0; i < model.DevList.count(); ++i)
        if (const TDevice* d = model.DevList.object(i); d && d->ObjP)
            bound[d->ObjP->ObjNam.toStdString()] = d->AdrS.toStdString();
    const std::map<std::string, std::string> expected{{"KEQ0000003_1_Temp", "KEQ0000003:1"},
                                              {"KEQ0000003_2_Ventil", "KEQ0000003:2"}};
    // Had the set point been put on the last channel present, a third object with the address
    // KEQ0000003:2 would appear here.
    EXPECT_EQ(bound, expected);
    EXPECT_FALSE(model.ObjList.contains("KEQ0000003_2_Soll"));
    EXPECT_EQ(model.ModulList.find("_KEQ0000003")->DeviceList.size(), 2);
    // Listed as imported without that channel's object, not as a device left out.
    EXPECT_TRUE(prompts.all().contains(QString::fromUtf8("Importiert, ohne Objekt für diese Kanäle:\n"
                                                         "KEQ0000003: Kanal für „_Soll“ fehlt")))
        << prompts.all().toStdString();
    EXPECT_FALSE(prompts.all().contains(QStringLiteral("Nicht importiert"))) << prompts.all().toStdString();
    const QString project = savedProjectText();
    // The saved project is checked as well: the valve's channel is written once, with no second
    // entry for the set point.
    EXPECT_EQ(project.count("\nDAS=KEQ0000003:2\n"), 1) << project.toStdString();
    // A second import leaves it so.
    import("GetCentDevBt");
    EXPECT_FALSE(model.ObjList.contains("KEQ0000003_2_Soll"));
}

} // namespace

} // namespace quintor
