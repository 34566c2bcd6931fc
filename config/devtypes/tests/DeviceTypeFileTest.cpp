/*
 * Checks how a device-type file becomes a module with its devices and objects, from reading the
 * text to the names and links in the model. Most tests write the description from switchLines into
 * Devices/, queue the module names the prompts will return, run ReadDeviceTypeFile or
 * ReadImportedDeviceType and look the module up by name. Mode 1 asks for the name, while imports
 * derive it from the central's data or the address. The session carries the last file read and the
 * central's names from one call to the next, so the order of calls within a test matters.
 */
#include "config/devtypes/DeviceTypeFile.h"

#include "DevTypesFixture.h"

#include "config/model/ObjectOperations.h"

namespace quintor {

using namespace Qt::StringLiterals;
using devtypes::ReadDeviceTypeFile;

namespace {

// A two-channel HomeMatic switch with a key channel; one line per key so the
// scrambled copy has many lines, a "//" comment among them.
QStringList switchLines(const QString& comment = u"// Schaltaktor mit Taster"_s) {
    // Two tests replace the device count in lines[4], the line with "devcnt". Adding or removing a
    // line before it would make that replacement do nothing, without an error. The values are
    // chosen for their edge cases: an empty "vthw", a "valuekey" in place of "vkey", an unknown
    // type "stamp", and texts where numbers belong.
    return {u"{"_s,
            comment,
            u"\"hdwmodule\":{\"sysid\":6000,\"name\":\"Schalter\",\"manudescr\":\"XS-2\","_s,
            u"\"descr\":\"Schaltaktor mit Taster\",\"pict\":\"U_XS2\",\"bustype\":2001,"_s,
            u"\"modid\":6777,\"devcnt\":2,\"addrtype\":3,\"editpgm\":\"41\"},"_s,
            u"\"specvars\":1,"_s,
            u"\"devices\":["_s,
            u"{\"channel\":\"1\",\"devcode\":2,\"kind\":1,\"hdwreq\":1,\"valkey\":\"STATE\","_s,
            u" \"object\":{\"name\":\"Licht\",\"descr\":\"Deckenlicht\",\"defvisu\":\"SWITCHSMALL\","_s,
            u"  \"kind\":\"U\",\"scount\":2,\"editpgm\":\"x\",\"unit\":\"\"},"_s,
            u" \"vars\":[{\"name\":\"Leistung\",\"type\":\"float\",\"start\":\"0.0\",\"vthw\":\"\",\"vcode\":71,\"vkey\":\"POWER\"},"_s,
            u"          {\"name\":\"Fehler\",\"type\":\"bool\",\"start\":0,\"vthw\":1,\"vcode\":2,\"valuekey\":\"ERROR\",\"range\":\"0-1\"},"_s,
            u"          {\"name\":\"Zeit\",\"type\":\"stamp\",\"start\":0}]},"_s,
            u"{\"channel\":\"2\",\"oc\":\"12\",\"kind\":2,\"valkey\":\"PRESS\","_s,
            u" \"object\":{\"name\":\"Taster\",\"descr\":\"Taste\",\"kind\":\"I\",\"dc\":1,\"range\":[-5,25.5],\"devcode\":\"x\","_s,
            u"  \"hdwkind\":7,\"unit\":\"°C\"}}"_s,
            u"]}"_s};
}

// A flat copy of a module's main fields. view fills it by position, so the order of the members
// must match the initializer there.
struct ModuleView {
    QString name, type, bez, pict, editPgm;
    int sysId, modId, cnt, adrTyp;
    QStringList objects;
};

ModuleView view(const TPSModul& mod) {
    // ModID is unsigned and braces forbid narrowing, hence the cast.
    ModuleView v{mod.Name, mod.ModTyp, mod.Bez, mod.ResName, mod.EditPgm, mod.SysID, static_cast<int>(mod.ModID),
                 mod.CntDev, mod.AdrTyp, {}};
    for (const PDevice& d : mod.DeviceList) v.objects << d->DevNam;
    return v;
}

} // namespace

// Reads the same description once as plain text and once scrambled, then holds both modules to the
// same expectations.
TEST_F(DevTypesTest, PlainAndScrambledFilesGiveTheSameModule) {
    writePlain(u"Devices/plain.dev"_s, switchLines());
    writeScrambled(u"Devices/scrambled.dev"_s, switchLines());
    // The names are used up in call order: "Flur" goes to the plain file, "Bad" to the scrambled
    // one.
    prompts.inputs = {u"Flur"_s, u"Bad"_s};
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"plain.dev"_s, {}, -1));
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"scrambled.dev"_s, {}, -1));
    const TPSModul& a = *model.ModulList.find(u"Flur"_s);
    const TPSModul& b = *model.ModulList.find(u"Bad"_s);
    EXPECT_EQ(a.ModTyp, u"XS-2"_s);
    EXPECT_EQ(a.Bez, u"Schaltaktor mit Taster"_s);
    EXPECT_EQ(a.ResName, u"U_XS2"_s);
    EXPECT_EQ(a.EditPgm, u"41"_s);
    EXPECT_EQ(a.SysID, 6000);
    EXPECT_EQ(a.ModID, 6777u);
    EXPECT_EQ(a.CntDev, 2);
    EXPECT_EQ(a.AdrTyp, 3);
    EXPECT_EQ(a.AktModus, 1);
    EXPECT_EQ(view(a).objects, QStringList({u"Licht"_s, u"Taster"_s}));
    // Object names are unique across the whole model, so the second module's channels get a
    // number.
    EXPECT_EQ(view(b).objects, QStringList({u"Licht002"_s, u"Taster002"_s}));
    for (const TPSModul* mod : {&a, &b}) {
        const TDevice& sw = *mod->DeviceList[0];
        const TPSObj& o = *sw.ObjP;
        EXPECT_EQ(sw.CreateSource, u'J');
        EXPECT_EQ(sw.AdrS, QString()); // mode 1: no address
        EXPECT_EQ(sw.BusTyp, 2001);
        EXPECT_EQ(sw.DevID, 6777u);
        EXPECT_EQ(o.ObjDescr, u"Deckenlicht"_s);
        EXPECT_EQ(o.ObjTyp, u"Schalter"_s);
        EXPECT_EQ(o.ObjArt, u'U');
        // The maximum comes from "scount", the number of states.
        EXPECT_EQ(o.maxVal, 2);
        EXPECT_EQ(o.StartVal, TypStateName(model, u"Schalter"_s, 1));
        // Without this check, two empty texts would satisfy the comparison above.
        EXPECT_FALSE(o.StartVal.isEmpty());
        EXPECT_EQ(o.EditPgm, 41); // a non-number takes the module's
        EXPECT_EQ(o.DevCode, 2);
        EXPECT_EQ(o.ExecEvent, 0);
        // The time table comes first, then the variables in file order. "Leistung" has an empty
        // "vthw" and gets 0, "Fehler" takes its key from "valuekey" and adds its range, and "Zeit"
        // keeps the type text "stamp" because no code exists for it.
        EXPECT_EQ(o.SysVars, u"Zeittabelle&4&1&0&1&;Leistung&-2&0.0&0&71&POWER;"
                             "Fehler&-7&0&1&2&ERROR&0-1;Zeit&stamp&0&0&0&;"_s);
        EXPECT_EQ(sw.ZInfo, u"Leistung;Fehler;Zeit;"_s);

        const TDevice& key = *mod->DeviceList[1];
        const TPSObj& k = *key.ObjP;
        // The description says "I" for this channel; the object ends up with 'N'.
        EXPECT_EQ(k.ObjArt, u'N');
        EXPECT_EQ(k.ExecEvent, 4); // a HomeMatic key without "exe" runs on event 4
        EXPECT_EQ(k.StartVal, u"0.0"_s);
        EXPECT_DOUBLE_EQ(k.minVal, -5);
        EXPECT_DOUBLE_EQ(k.maxVal, 25.5);
        EXPECT_EQ(k.HdwKind, 7);
        EXPECT_EQ(k.DevCode, 7); // no number: the channel's 0, then the hardware kind
        EXPECT_EQ(k.VUnit, u"°C"_s);
        EXPECT_EQ(key.ValueType, u"PRESS"_s);
        // Unlike the switch with kind 1, this channel of kind 2 has no "vars" and gets no time
        // table either.
        EXPECT_TRUE(k.SysVars.isEmpty());
        // A channel must be reachable from all sides: the device list by object name, the object
        // to its device, the device to its module.
        EXPECT_EQ(model.DevList.find(k.ObjNam), &key);
        EXPECT_EQ(k.DeviceP.get(), &key);
        EXPECT_EQ(key.ModulP.get(), mod);
    }
}

// Follows the session's cached file through a repeated read, a refused file and an empty
// description. Neither of the last two uses up a queued name, so "Drei" is still there for the
// final read.
TEST_F(DevTypesTest, TheSameFileIsReadOnceAndARefusedFileIsNeverCached) {
    writePlain(u"Devices/a.dev"_s, switchLines());
    prompts.inputs = {u"Eins"_s, u"Zwei"_s, u"Drei"_s};
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"a.dev"_s, {}, -1));
    // With the file gone, the next read can only succeed from the cache.
    ASSERT_TRUE(QFile::remove(path(u"Devices/a.dev"_s)));
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"a.dev"_s, {}, -1)); // from the cache
    EXPECT_EQ(model.ModulList.find(u"Zwei"_s)->DeviceList.size(), 2);

    // A foreign "@" header refuses the file and leaves the cache to a.dev.
    writePlain(u"Devices/b.dev"_s, QStringList{u"@ABC317 - x]y"_s} + switchLines());
    EXPECT_FALSE(ReadDeviceTypeFile(model, session, 1, u"b.dev"_s, {}, -1));
    EXPECT_EQ(session.LastDevTypeFile, path(u"Devices/a.dev"_s));
    // An empty description makes nothing and is not cached either.
    writePlain(u"Devices/c.dev"_s, {u"// nur ein Kommentar"_s});
    // A description without content counts as success although it creates no module.
    EXPECT_TRUE(ReadDeviceTypeFile(model, session, 1, u"c.dev"_s, {}, -1));
    EXPECT_EQ(session.LastDevTypeFile, path(u"Devices/a.dev"_s));
    // Same name, new content: had the empty version been cached, this read would make no module.
    writePlain(u"Devices/c.dev"_s, switchLines());
    EXPECT_TRUE(ReadDeviceTypeFile(model, session, 1, u"c.dev"_s, {}, -1));
    EXPECT_TRUE(model.ModulList.contains(u"Drei"_s));
    // Three of the five reads made a module: the two of a.dev and the last of c.dev.
    EXPECT_EQ(model.ModulList.count(), 3);
}

TEST_F(DevTypesTest, MissingFilesAndNamesOutsideDevicesAreRefused) {
    // The file lies beside Devices/ and really exists, so "../outside.dev" has to be refused for
    // its path and not because nothing is found.
    writePlain(u"outside.dev"_s, switchLines());
    prompts.inputs = {u"X"_s, u"Y"_s, u"Z"_s};
    for (const QString& name : {u"fehlt.dev"_s, u"../outside.dev"_s, u"..\\outside.dev"_s, u".."_s, QString()})
        EXPECT_FALSE(ReadDeviceTypeFile(model, session, 1, name, {}, -1)) << name.toStdString();
    EXPECT_EQ(model.ModulList.count(), 0);
    // These refusals are silent; the caller only gets false.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

TEST_F(DevTypesTest, MoreChannelsThanElementsAreNamedUnbenannt) {
    QStringList lines = switchLines();
    // Four channels are announced but only two described. In mode 1 the surplus ones are still
    // made, under the default name and numbered like others.
    lines[4].replace(u"\"devcnt\":2"_s, u"\"devcnt\":4"_s);
    writePlain(u"Devices/more.dev"_s, lines);
    prompts.inputs = {u"Vier"_s};
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"more.dev"_s, {}, -1));
    EXPECT_EQ(view(*model.ModulList.find(u"Vier"_s)).objects,
              QStringList({u"Licht"_s, u"Taster"_s, u"Unbenannt"_s, u"Unbenannt002"_s}));
}

// "Schalter" and "Schalter1" are taken, so the first free number gives the proposal "Schalter2".
// Cancelling the prompt returns false and leaves the two modules as the only ones.
TEST_F(DevTypesTest, ManualAddProposesANumberedNameAndStopsOnCancel) {
    writePlain(u"Devices/a.dev"_s, switchLines());
    CreateModule(model, u"Schalter"_s);
    CreateModule(model, u"Schalter1"_s);
    prompts.inputs = {std::nullopt};
    EXPECT_FALSE(ReadDeviceTypeFile(model, session, 1, u"a.dev"_s, {}, -1));
    EXPECT_EQ(model.ModulList.count(), 2);

    // A taken name and a blank one are reported and asked again.
    QueuedPrompts recorder{QueuedPrompts::OkToAll};
    recorder.inputs = {u"Schalter"_s, u"  "_s, u"Neu"_s};
    model.setPrompts(&recorder);
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"a.dev"_s, {}, -1));
    // After a refused entry the prompt proposes that entry again: "Schalter" returns as typed,
    // while the two blanks come back as an empty text.
    EXPECT_EQ(recorder.proposals, QStringList({u"Schalter2"_s, u"Schalter"_s, QString()}));
    EXPECT_EQ(recorder.messages, QStringList({u"Dieser Eintrag existiert schon"_s, u"Kein Name eingegeben"_s}));
    EXPECT_TRUE(model.ModulList.contains(u"Neu"_s));
}

TEST_F(DevTypesTest, ImportNamesComeFromTheCentralOrTheAddress) {
    writePlain(u"Devices/SHM-XS-2.dev"_s, switchLines());
    // An "@" part names the device at an address, an "&" part one of its channels, and each ends
    // with ";".
    session.DeviceDataFromCent = u"@KEQ01=Küche Schalter;&KEQ01:1=Spüle;&KEQ01:12=Taste Herd;"_s;
    // The type "XS 2" leads to SHM-XS-2.dev, the blank replaced by "-"; "XS/2" further down
    // reaches the same file.
    ASSERT_TRUE(devtypes::ReadImportedDeviceType(model, session, u"XS 2"_s, u"KEQ01"_s, -1));
    const TPSModul& mod = *model.ModulList.find(u"Küche Schalter"_s);
    EXPECT_EQ(mod.AdrS, u"KEQ01"_s);
    // Object names turn blanks into "_", whereas the module name keeps them.
    EXPECT_EQ(view(mod).objects, QStringList({u"Spüle"_s, u"Taste_Herd"_s}));
    EXPECT_EQ(mod.DeviceList[0]->AdrS, u"KEQ01:1"_s);
    EXPECT_EQ(mod.DeviceList[1]->AdrS, u"KEQ01:2"_s);
    // The second element has channel 2 and "oc" 12. The address uses the former, the output
    // address the latter, and the name "Taste Herd" was stored under channel 12.
    EXPECT_EQ(mod.DeviceList[1]->AdrSOutput, u"KEQ01:12"_s);
    // The central's name also replaces the description "Deckenlicht" from the file.
    EXPECT_EQ(mod.DeviceList[0]->ObjP->ObjDescr, u"Spüle"_s);

    // Without central names: "_A" + address, numbered like every other name.
    session.DeviceDataFromCent.clear();
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 2, u"SHM-XS-2.dev"_s, u"KEQ02"_s, -1));
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 2, u"SHM-XS-2.dev"_s, u"KEQ02"_s, -1));
    ASSERT_TRUE(model.ModulList.contains(u"_AKEQ02"_s));
    // The number is appended to the full name: "_AKEQ02" and "002" give "_AKEQ02002".
    const TPSModul& second = *model.ModulList.find(u"_AKEQ02002"_s);
    // Objects get "A" and the address before the file's name, and a number on the second read.
    EXPECT_EQ(view(second).objects, QStringList({u"AKEQ02Licht002"_s, u"AKEQ02Taster002"_s}));

    // Central names: characters beyond Latin-1 become 'X'; a taken name is numbered.
    session.DeviceDataFromCent = u"@KEQ03=Zähler €;@KEQ04=Küche Schalter;"_s;
    ASSERT_TRUE(devtypes::ReadImportedDeviceType(model, session, u"XS/2"_s, u"KEQ03"_s, -1));
    ASSERT_TRUE(devtypes::ReadImportedDeviceType(model, session, u"XS 2"_s, u"KEQ04"_s, -1));
    EXPECT_TRUE(model.ModulList.contains(u"Zähler X"_s));
    EXPECT_TRUE(model.ModulList.contains(u"Küche Schalter002"_s));
    // A type that would leave Devices/ reads nothing.
    EXPECT_FALSE(devtypes::ReadImportedDeviceType(model, session, u"..\\SHM-XS-2"_s, u"KEQ05"_s, -1));
}

// The shipped library types: a plain and a scrambled file in build/bin/Devices.
TEST_F(DevTypesTest, ShippedLibraryTypesMakeTheirModules) {
    // Leaves the temporary folder, so both files come from the build's own Devices folder.
    session.programDir = QStringLiteral(HA_BIN_DIR);
    prompts.inputs = {u"Steckdose Flur"_s, u"Garten"_s};
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"zx-steckdose.json"_s, {}, -1));
    ASSERT_TRUE(ReadDeviceTypeFile(model, session, 1, u"zx-wettersensor.json"_s, {}, -1));
    EXPECT_EQ(view(*model.ModulList.find(u"Steckdose Flur"_s)).objects, QStringList({u"Steckdose"_s, u"Leistung"_s}));
    const TPSModul& weather = *model.ModulList.find(u"Garten"_s);
    EXPECT_EQ(weather.ModTyp, u"ZX-WS1"_s);
    EXPECT_EQ(weather.ModID, 6651u);
    EXPECT_EQ(view(weather).objects,
              QStringList({u"Aussentemperatur"_s, u"Luftfeuchte"_s, u"Helligkeit"_s, u"Regen"_s}));
    EXPECT_EQ(weather.DeviceList[0]->ObjP->VUnit, u"°C"_s);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

// A channel object that cannot be made ends the channels; the module keeps those
// made before, listed everywhere, with CntDev their count.
TEST_F(DevTypesTest, AFailedChannelObjectKeepsTheModuleWithItsChannels) {
    QStringList lines = switchLines();
    // One channel more than described, as in the mode 1 test, but during an import the third
    // object fails instead of getting a default name.
    lines[4].replace(u"\"devcnt\":2"_s, u"\"devcnt\":3"_s);
    writePlain(u"Devices/SHM-XS-3.dev"_s, lines);
    session.DeviceDataFromCent = u"@KEQ09=Drei;&KEQ09:1=Eins;"_s;
    // The call still reports success, since the module and its first two channels remain.
    ASSERT_TRUE(devtypes::ReadImportedDeviceType(model, session, u"XS-3"_s, u"KEQ09"_s, -1));
    EXPECT_EQ(prompts.messages,
              QStringList({u"Fehler bei Objekterstellung - Fehler in JSON-Struktur oder Anzahl Devices falsch"_s}));
    const TPSModul& mod = *model.ModulList.find(u"Drei"_s);
    EXPECT_EQ(mod.CntDev, 2);
    // The central names only channel 1, so the second falls back to the file's name, without an
    // address prefix.
    EXPECT_EQ(view(mod).objects, QStringList({u"Eins"_s, u"Taster"_s}));
    // Goes through the kept channels to make sure that both model lists hold exactly these devices
    // and objects.
    for (const PDevice& d : mod.DeviceList) {
        EXPECT_EQ(model.DevList.find(d->DevNam), d.get());
        EXPECT_EQ(model.ObjList.find(d->DevNam), d->ObjP.get());
    }
}

} // namespace quintor
