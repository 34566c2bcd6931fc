// The import of a device list: modules, channels, objects, names, re-binding,
// buffer sizes and completion from the device data.

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/tests/ImportFixture.h"

namespace quintor {

namespace {

TEST_F(ImportFixture, DevicesBecomeModulesWithChannelsAndObjects) {
    // The third type is in no catalogue record. With no device type reader given to the run it is
    // passed over without a message, which leaves two modules.
    lists[2001] = DeviceRecords("KEQ0000001", "HM-LC-Sw1-FM", 1) +
                  DeviceRecords("0001D3C99C3F4B", "HmIP-SMI", 2) +
                  DeviceRecords("KEQ0000009", "HM-UNKNOWN-XY", 1);
    ModuleImport run = makeRun();
    run.CreateModulsfromCent(-1, 2001, false);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    ASSERT_EQ(model.ModulList.count(), 2);
    // With no names from the central a module is called by its address after an underscore. An
    // address that starts with a digit also gets an A, as in _A0001D3C99C3F4B below.
    const TPSModul* sw = model.ModulList.find("_KEQ0000001");
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->ModTyp, "HM-LC-Sw1-FM");
    EXPECT_EQ(sw->SerNo, "KEQ0000001");
    EXPECT_EQ(sw->IPPort, 2001);
    EXPECT_EQ(sw->AktModus, 1);
    ASSERT_EQ(sw->DeviceList.size(), 1);
    const TDevice& channel = *sw->DeviceList[0];
    EXPECT_EQ(channel.AdrS, "KEQ0000001:1");
    EXPECT_EQ(channel.DevNam, "KEQ0000001_1");
    // The channel takes over the ModID of its catalogue record, which is also the first field of
    // its line in the device data.
    EXPECT_EQ(channel.DevID, 6001u);
    EXPECT_EQ(channel.CreateSource, u'O');
    const TPSObj* obj = object("KEQ0000001_1");
    ASSERT_TRUE(obj);
    // Channel and object point at each other, so both directions are checked.
    EXPECT_EQ(obj->DeviceP.get(), &channel);
    EXPECT_EQ(channel.ObjP.get(), obj);
    EXPECT_EQ(obj->HdwTyp, 1);
    EXPECT_EQ(obj->DevCode, 2);
    EXPECT_EQ(obj->SysVars, "Zeittabelle&4&1&0&1&");

    const TPSModul* motion = model.ModulList.find("_A0001D3C99C3F4B");
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->DeviceList.size(), 2);
    ASSERT_TRUE(object("A0001D3C99C3F4B_2"));
    EXPECT_EQ(object("A0001D3C99C3F4B_2")->BitInfos & 4, 4); // the sabotage flag of the device data
    EXPECT_EQ(object("A0001D3C99C3F4B_2")->SysVars, "Sabotage&-6&0&20&2&");
}

// A type the catalogue lacks is handed to the readDeviceTypeFile service, while the known device
// in the same list is still imported as usual.
TEST_F(ImportFixture, UnknownTypesGoToTheDeviceTypeFileReader) {
    lists[2001] = DeviceRecords("KEQ9", "HM-NEW-1", 1) + DeviceRecords("KEQ1", "HM-LC-Sw1-FM", 1);
    QStringList calls;
    DeviceTypeServices services;
    services.readDeviceTypeFile = [&calls](const QString& file, int mode, int gateway, const QString& address,
                                           const QString& names) {
        calls << QStringLiteral("%1 %2 %3 %4 %5").arg(file).arg(mode).arg(gateway).arg(address, names);
    };
    ModuleImport run(model, folder.path(), peer, services);
    run.startRun();
    run.DeviceDataFromCent = ";@KEQ9=Neu;";
    run.CreateModulsfromCent(-1, 2001, false);
    // The file name is the type between "SHM-" and ".dev". The gateway index -1 and the whole
    // names text are passed through unchanged.
    EXPECT_EQ(calls, QStringList({"SHM-HM-NEW-1.dev 2 -1 KEQ9 ;@KEQ9=Neu;"}));
    // The service here only records its call, so KEQ9 gets no module and only KEQ1 counts.
    EXPECT_EQ(model.ModulList.count(), 1);
}

// A special entry reads as name suffix, unit in braces and channel number after the #.
// "_Temp{K}#1" on KEQ5 gives channel KEQ5:1 and object KEQ5_1_Temp with unit K. The device data
// has no line for 6610, so the channels come from these entries.
TEST_F(ImportFixture, SpecialEntriesWithChannelNumbersMakeTheirChannels) {
    model.ModuleTable.push_back(
        CatalogueRec(6000, 6610, "HM-WDS-TH", 2, "Klima", 6601, "_Temp{K}#1;_Feuchte{%}#2;_Extra#3"));
    // The device reports four channels and the record has three special entries, yet CntDev 2
    // decides: _Extra#3 makes nothing.
    lists[2001] = DeviceRecords("KEQ5", "HM-WDS-TH", 4);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    const TPSModul* module = model.ModulList.find("_KEQ5");
    ASSERT_TRUE(module);
    ASSERT_EQ(module->DeviceList.size(), 2); // at most CntDev
    EXPECT_EQ(module->DeviceList[0]->AdrS, "KEQ5:1");
    EXPECT_EQ(module->DeviceList[1]->AdrS, "KEQ5:2");
    ASSERT_TRUE(object("KEQ5_1_Temp"));
    EXPECT_EQ(object("KEQ5_1_Temp")->VUnit, "K");
    ASSERT_TRUE(object("KEQ5_2_Feuchte"));
    EXPECT_EQ(object("KEQ5_2_Feuchte")->VUnit, "%");
}

// In the names text ;@address=name; names a device and ;&channel=name; names a channel. Equal
// names are told apart by a three-digit number that starts at 002, because the first one keeps the
// plain name.
TEST_F(ImportFixture, NamesFromTheCentralAreNumberedWhenEqual) {
    lists[2001] = DeviceRecords("KEQ1", "HM-LC-Sw1-FM", 1) + DeviceRecords("KEQ2", "HM-LC-Sw1-FM", 1) +
                  DeviceRecords("KEQ3", "HM-LC-Sw1-FM", 1) + DeviceRecords("KEQ4", "HM-LC-Sw1-FM", 1);
    ModuleImport run = makeRun();
    run.DeviceDataFromCent =
        QStringLiteral(";@KEQ1=Licht;\n;@KEQ2=Licht;\n;@KEQ3=Licht;\n;@KEQ4=;\n"
                       ";&KEQ1:1=Licht Flur;\n;&KEQ2:1=Licht Flur;\n;&KEQ3:1=1. Stock;\n");
    run.CreateModulsfromCent(-1, 2001, false);
    EXPECT_EQ(model.ModulList.count(), 4);
    // The empty entry for KEQ4 gives the bare address, without the underscore used when there is
    // no names text at all.
    for (const char* name : {"Licht", "Licht002", "Licht003", "KEQ4"})
        EXPECT_TRUE(model.ModulList.contains(name)) << name;
    // "1. Stock" starts with a digit and gets an A, its space becomes an underscore and the dot
    // stays. KEQ4:1 has no entry, so its object is named from the channel address.
    for (const char* name : {"Licht_Flur", "Licht_Flur002", "A1._Stock", "KEQ4_1"})
        EXPECT_TRUE(object(name)) << name;
}

TEST_F(ImportFixture, VirtualDevicesOnlyWhenAsked) {
    lists[2001] = DeviceRecords("BidCoS-RF", "HM-RCV-50", 2) + DeviceRecords("0001RCV", "HmIP-RCV-50", 1);
    model.ModuleTable.push_back(CatalogueRec(6000, 6998, "HmIP-RCV-50", 1, "IP", 6999));
    // The import is given index 0 below, which is this gateway; its name becomes part of a module
    // name.
    auto* gw = new THdwInterface;
    gw->Name = "CCU1";
    gw->IPAdr = "127.0.0.1";
    model.HdwInterfList.add(gw->Name, gw);
    ModuleImport plain = makeRun(false);
    plain.CreateModulsfromCent(0, 2001, false);
    // Without the flag neither modules nor objects may be left behind, although both types are in
    // the catalogue.
    EXPECT_EQ(model.ModulList.count(), 0);
    EXPECT_EQ(model.ObjList.count(), 0);
    ModuleImport withVirtual = makeRun(true);
    withVirtual.CreateModulsfromCent(0, 2001, false);
    // The address BidCoS-RF gets the gateway's name in front, whereas 0001RCV is named like an
    // ordinary device.
    EXPECT_TRUE(model.ModulList.contains("_CCU1_BidCoS-RF"));
    EXPECT_TRUE(model.ModulList.contains("_A0001RCV"));
}

// The same device list is imported over two gateways at the same IP address. Only the index passed
// to the import, 0 for GW-A and 1 for GW-B, tells them apart.
TEST_F(ImportFixture, SecondImportAddsNothingAndAnotherGatewayRebinds) {
    lists[2001] = DeviceRecords("KEQ1", "HM-LC-Sw1-FM", 1);
    for (const char* name : {"GW-A", "GW-B"}) {
        auto* gw = new THdwInterface;
        gw->Name = name;
        gw->IPAdr = "127.0.0.1";
        model.HdwInterfList.add(gw->Name, gw);
    }
    makeRun().CreateModulsfromCent(0, 2001, false);
    makeRun().CreateModulsfromCent(0, 2001, false);
    ASSERT_EQ(model.ModulList.count(), 1);
    EXPECT_EQ(model.ObjList.count(), 1);
    // The pointer is kept across the next import on purpose: the existing module must change its
    // gateway, not be replaced by a new one.
    const TPSModul* module = model.ModulList.object(0);
    EXPECT_EQ(module->HdwInterf, "GW-A");
    makeRun().CreateModulsfromCent(1, 2001, false);
    EXPECT_EQ(model.ModulList.count(), 1);
    EXPECT_EQ(module->HdwInterf, "GW-B");
    // The channels carry the gateway's name themselves, so re-binding has to reach them as well as
    // the module.
    EXPECT_EQ(module->DeviceList[0]->HdwInterf, "GW-B");
}

// Covers the three ways a list request can go: a second try with a larger buffer, a size beyond
// the limit, and a failed call.
TEST_F(ImportFixture, ListSizesErrorsAndTheLimit) {
    lists[2001] = DeviceRecords("KEQ1", "HM-LC-Sw1-FM", 1);
    neededSize = kFirstListBuffer + 40000;
    makeRun().CreateModulsfromCent(-1, 2001, false);
    // The second request is the reported size plus 8: kFirstListBuffer + 40000 becomes
    // kFirstListBuffer + 40008.
    EXPECT_EQ(requestedSizes, std::vector<int>({kFirstListBuffer, kFirstListBuffer + 40008}));
    EXPECT_EQ(model.ModulList.count(), 1);
    EXPECT_TRUE(prompts.messages.isEmpty());

    // Set by hand so that its clearing can be seen even though the next list is never read.
    model.ModulList.object(0)->Reseted = true;
    requestedSizes.clear();
    neededSize = 32000000;
    makeRun().CreateModulsfromCent(-1, 2001, false);
    // A size this large is not asked for again; the user gets a message instead of a second
    // request.
    EXPECT_EQ(requestedSizes, std::vector<int>({kFirstListBuffer}));
    EXPECT_EQ(prompts.messages, QStringList({QString::fromUtf8("Speicherüberlauf")}));
    EXPECT_FALSE(model.ModulList.object(0)->Reseted); // the fixes after a list are still made

    // A failed list is a line of the report at the end (a quiet one is not), in German.
    prompts.messages.clear();
    // Replaces the fixture's answer for the rest of the test, so neededSize and requestedSizes no
    // longer play a part.
    peer.deviceList = [](const QString&, int, int) {
        return ImportPeer::ListReply{-1, QStringLiteral("ERROR: no answer from 127.0.0.1")};
    };
    ModuleImport run = makeRun();
    run.CreateModulsfromCent(-1, 2001, false);
    // The last argument makes the import quiet: the same failure on port 2010 leaves no line in
    // Notes.
    run.CreateModulsfromCent(-1, 2010, true);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(run.Notes,
              QStringList{"Die Geräteliste von 127.0.0.1 (Port 2001) wurde nicht gelesen: keine Antwort."});
}

// Known English errors are turned into a German reason and lose their address. A text that is not
// recognised is quoted as the central's own words.
TEST(DeviceListFailure, SaysInGermanWhyTheListWasNotRead) {
    const struct {
        const char* reply;
        const char* why;
    } cases[] = {
        {"ERROR: no answer from 127.0.0.2", "keine Antwort."},
        {"ERROR: keine Antwort", "keine Antwort."},
        {"ERROR: no connection to 127.0.0.2", "die Verbindung wurde nicht angenommen."},
        {"ERROR: address 127.0.0.x", "die Adresse ist ungültig."},
        {"ERROR: Skervil.DLL not loaded", "die Kommunikationsbibliothek ist nicht geladen."},
        {"ERROR: Unknown method", "die Zentrale meldet „Unknown method“."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceListFailure("127.0.0.2", 2001, QString::fromUtf8(c.reply)),
                  "Die Geräteliste von 127.0.0.2 (Port 2001) wurde nicht gelesen: " +
                      QString::fromUtf8(c.why))
            << c.reply;
    // Only 200 characters of an unknown error reach the line, so a 5000-character reply cannot
    // flood the report. Comparing with an empty reason cancels out the fixed wording around it.
    EXPECT_EQ(DeviceListFailure("h", 2001, "ERROR: " + QString(5000, u'x')).size(),
              DeviceListFailure("h", 2001, "ERROR: ").size() + 200);
}

// EditChanged protects an object's settings from a repeated import; resetting the module lifts
// that protection for one import.
TEST_F(ImportFixture, EditedChannelsStayUntilTheModulesAreReset) {
    lists[2001] = DeviceRecords("KEQ1", "HM-LC-Sw1-FM", 1);
    makeRun().CreateModulsfromCent(-1, 2001, false);
    TPSObj* obj = object("KEQ1_1");
    ASSERT_TRUE(obj);
    obj->EditChanged = true;
    // Neither value is one the import would set, so an overwrite would show.
    obj->HdwConfirm = 7;
    obj->SysVars = "Eigen";
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_EQ(obj->HdwConfirm, 7);
    EXPECT_EQ(obj->SysVars, "Eigen");
    // What the reset button does.
    TPSModul* module = model.ModulList.object(0);
    // Both flags are needed to copy the button: the object gives up its protection and the module
    // asks to be set up again.
    obj->EditChanged = false;
    module->Reseted = true;
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_EQ(obj->HdwConfirm, 1);
    // HdwConfirm is replaced, but SysVars is only added to: the user's text stays in front and the
    // standard entry is appended.
    EXPECT_EQ(obj->SysVars, "Eigen"
                            "Zeittabelle&4&1&0&1&");
    // The import clears the flag itself, so a reset counts once.
    EXPECT_FALSE(module->Reseted);
}

// One question covers both meters. After No only the two meter objects exist, one for each device.
TEST_F(ImportFixture, EnergyMetersWithNoGetNoDisplayObjects) {
    lists[2001] = DeviceRecords("MEQ1", "HM-ES-TX-WM", 1) + DeviceRecords("MEQ2", "HM-ES-TX-WM", 1);
    prompts.answers = {MessageAnswer::No};
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(model.ObjList.count(), 2);
}

// Yes applies to the first meter alone. MEQ1 gets four display objects, MEQ2 only its own object.
TEST_F(ImportFixture, EnergyMetersAskOnceAndOnlyTheFirstGetsDisplayObjects) {
    lists[2001] = DeviceRecords("MEQ1", "HM-ES-TX-WM", 1) + DeviceRecords("MEQ2", "HM-ES-TX-WM", 1);
    prompts.answers = {MessageAnswer::Yes};
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_EQ(prompts.messages,
              QStringList({QString::fromUtf8(
                  "Sollen die Anzeigeobjekte für Energiemodule automatisch erstellt werden?")}));
    // The meter's object is named by the bare address, not MEQ1_1 as a switch channel would be.
    ASSERT_TRUE(object("MEQ1"));
    EXPECT_EQ(object("MEQ1")->VUnit, "kWh");
    EXPECT_EQ(object("MEQ1")->DevCode, 71);
    EXPECT_TRUE(object("MEQ1")->SysVars.startsWith("WAktuell&-2&0&54&71&;ATag&-2&0&36&71&;"));
    // Each display object with the ExecTime it must get.
    const std::pair<const char*, int> display[] = {
        {"MEQ1_WAktuell", 256}, {"MEQ1_ATag", 512}, {"MEQ1_LTag", 4096}, {"MEQ1_LStunde", 2048}};
    for (const auto& [name, time] : display) {
        const TPSObj* d = object(name);
        ASSERT_TRUE(d) << name;
        EXPECT_EQ(d->ExecTime, time);
        EXPECT_EQ(d->StartVal, "0.0000");
        ASSERT_EQ(d->AnwList.count(), 1);
        // mid(5) cuts "MEQ1_" off the name, so MEQ1_WAktuell must hold the assignment
        // "-MEQ1_WAktuell:=MEQ1.WAktuell", which copies the meter's own variable.
        EXPECT_EQ(d->AnwList.text(0), QStringLiteral("-%1:=MEQ1.%2").arg(name, QString(name).mid(5)));
    }
    for (const char* name : {"MEQ2_WAktuell", "MEQ2_ATag", "MEQ2_LTag", "MEQ2_LStunde"})
        EXPECT_FALSE(object(name)) << name;

    // A second import: the first meter's display object exists, so nothing is asked.
    prompts.messages.clear();
    // Both meters are marked as reset, so the import has reason to set them up again and must
    // still stay silent.
    model.ModulList.object(0)->Reseted = true;
    model.ModulList.object(1)->Reseted = true;
    makeRun().CreateModulsfromCent(-1, 2001, false);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

} // namespace

} // namespace quintor
