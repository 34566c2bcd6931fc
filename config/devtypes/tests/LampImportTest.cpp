/*
 * Tests the import of lamps from Hue bridges and Lightify gateways into the project model, in two
 * stages. LampTest feeds hand-built reply texts and bytes straight to the parsers and looks at the
 * modules, channels and messages that result. LampExchangeTest builds on it and runs the imports
 * over loopback against a SimHue process, a port that refuses or a listener that stays silent.
 * There the order matters: the port variable must point to the peer before an import starts, and
 * the event loop must run for the answer to arrive. The gateways made in SetUp are addressed by
 * index, 0 for Hue and 1 for Lightify.
 */
#include "config/devtypes/LampChecks.h"
#include "config/devtypes/LampExchange.h"
#include "config/devtypes/LampImport.h"

#include "DevTypesFixture.h"

#include "config/model/ObjectOperations.h"
#include "common/qt/PeerCall.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/SilentListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace quintor {

using namespace Qt::StringLiterals;
using namespace devtypes;

namespace {

// A colour lamp: switch and brightness; the variables at the end belong to every channel.
const QStringList kColourLamp = {
    u"{\"hdwmodule\":{\"sysid\":5000,\"modid\":5001,\"devcnt\":2,\"addrtype\":1,\"editpgm\":\"50\",\"pict\":\"U_Lampe\"},"_s,
    u"\"devices\":[{\"kind\":1,\"valkey\":\"on\",\"object\":{\"type\":\"Schalter\",\"defvisu\":\"SWITCHSMALL\","_s,
    u"  \"kind\":\"U\",\"scount\":2,\"hdwkind\":1,\"devcode\":1,\"valcode\":1}},"_s,
    u" {\"kind\":1,\"valkey\":\"bri\",\"object\":{\"kind\":\"I\",\"range\":[0,254],\"devcode\":1200,\"hdwkind\":2,"_s,
    u"  \"bitinfos\":\"x\"}}],"_s,
    u"\"vars\":[{\"name\":\"Farbe\",\"type\":\"int\",\"start\":0,\"vthw\":1,\"vcode\":2,\"valuekey\":\"hue\"},"_s,
    u"        {\"name\":\"Erreichbar\",\"type\":\"bool\",\"start\":0}]}"_s};
// A lamp with brightness as its single channel. It names no object type and no variables, so it
// also covers a description where these parts are absent.
const QStringList kDimmable = {
    u"{\"hdwmodule\":{\"sysid\":5000,\"modid\":5002,\"devcnt\":1,\"pict\":\"U_Dimmer\"},"_s,
    u"\"devices\":[{\"kind\":1,\"valkey\":\"bri\",\"object\":{\"kind\":\"F\",\"startval\":\"0.0\",\"range\":[0,100]}}]}"_s};

// Gives one member of the bridge's JSON object without the outer braces, so callers join several
// with commas and add the braces themselves. An empty uniqueId leaves the field out altogether, as
// for a light that reports none.
QString light(int n, const QString& type, const QString& name, const QString& uniqueId = {}) {
    // The two-argument arg fills %2 and %3 in one pass, so a percent sign within the type is not
    // taken for a place marker.
    QString text = u"\"%1\":{\"state\":{\"on\":true,\"bri\":254},\"type\":\"%2\",\"name\":\"%3\",\"modelid\":\"LCT015\""_s
                       .arg(n)
                       .arg(type, name);
    if (!uniqueId.isEmpty()) text += u",\"uniqueid\":\"%1\""_s.arg(uniqueId);
    return text + u'}';
}

// The reply bytes of a Lightify gateway: 11-byte header, then one 50-byte record
// per node (kind at 10, name from 26).
QByteArray nodes(const std::vector<std::pair<int, QByteArray>>& list, int announcedExtra = 0) {
    QByteArray out(11, '\0');
    for (const auto& [kind, name] : list) {
        QByteArray record(50, '\0');
        record[10] = static_cast<char>(kind);
        // Replacing as many bytes as the name has keeps the record at 50 bytes, for names of up to
        // 24 bytes (26 + 24 = 50).
        record.replace(26, name.size(), name);
        out += record;
    }
    // The length goes out low byte first. One record gives 11 + 50 = 61; with 5000 announced on
    // top it is 5061, sent as 0xC5 and 0x13.
    const int length = static_cast<int>(out.size()) + announcedExtra;
    out[0] = static_cast<char>(length & 0xFF);
    out[1] = static_cast<char>((length >> 8) & 0xFF);
    return out;
}

// Gives the tests a model with four lamp descriptions on disk and one gateway of either kind.
// LampExchangeTest inherits this, so another order of the gateways here would shift the indexes
// used in both classes.
class LampTest : public DevTypesTest {
protected:
    void SetUp() override {
        DevTypesTest::SetUp();
        // The file is found by the lamp type, with hyphens in place of the blanks: "Extended color
        // light" leads to this name.
        writePlain(u"Devices/S5000-Extended-color-light.dev"_s, kColourLamp);
        writePlain(u"Devices/S5000-Dimmable-light.dev"_s, kDimmable);
        // Lightify descriptions carry the extra word Osram but the same S5000 prefix, although
        // that gateway gets 5100 as its SysID.
        writePlain(u"Devices/S5000-Osram-Extended-color-light.dev"_s, kColourLamp);
        writePlain(u"Devices/S5000-Osram-Dimmable-light.dev"_s, kDimmable);
        addGateway(u"Hue"_s, 500, u"3kDq8Fz1RJmW2vX9cYtLpA7sNbE5uGhK0oQiTeVw"_s);
        addGateway(u"LGW"_s, 600, QString());
    }
    void addGateway(const QString& name, int iType, const QString& key) {
        auto g = std::make_unique<THdwInterface>();
        g->Name = name;
        g->IType = iType;
        g->SysID = iType == 500 ? 5000 : 5100;
        g->IPAdr = u"127.0.0.1"_s;
        g->HdwAddr = key;
        // release() ends the ownership held here, so the raw pointer must not be deleted by the
        // test afterwards.
        model.HdwInterfList.add(name, g.release());
    }
    QStringList moduleNames() const { return model.ModulList.texts(); }
};

// Follows one description into a module with two channels. In the variables text, Farbe shows how
// an entry is built: the type int becomes -1, then come start 0, vthw 1 and vcode 2. Erreichbar
// has neither vthw nor vcode and gets 0 for both.
TEST_F(LampTest, LampModuleTakesTheDescriptionsChannels) {
    ASSERT_TRUE(CreateLampModule(model, 500, u"Hue:1"_s, u"Sofa"_s, u"Extended color light"_s,
                                 kColourLamp.join(QString()), u"\"00:17-0b\""_s, 0));
    const TPSModul& mod = *model.ModulList.find(u"Sofa"_s);
    EXPECT_EQ(mod.SerNo, u"\"00:17-0b\""_s);
    EXPECT_EQ(mod.ModTyp, u"Extended color light"_s);
    EXPECT_EQ(mod.HdwInterf, u"Hue"_s);
    EXPECT_EQ(mod.IPAdr, u"127.0.0.1"_s);
    EXPECT_EQ(mod.ModID, 5001u);
    EXPECT_EQ(mod.ResName, u"U_Lampe"_s);
    // ASSERT rather than EXPECT, because the next two lines index the list and must not run on a
    // shorter one.
    ASSERT_EQ(mod.DeviceList.size(), 2);
    const TDevice& on = *mod.DeviceList[0];
    const TDevice& bri = *mod.DeviceList[1];
    EXPECT_EQ(on.DevNam, u"Sofa"_s);
    EXPECT_EQ(bri.DevNam, u"Sofa002"_s);
    EXPECT_EQ(on.AdrS, u"Hue:1"_s);
    EXPECT_EQ(on.BusTyp, 500);
    EXPECT_EQ(on.ValueType, u"on"_s);
    EXPECT_EQ(on.ObjP->ObjTyp, u"Schalter"_s);
    // The description gives the switch no range; the expected 2 equals its scount.
    EXPECT_DOUBLE_EQ(on.ObjP->maxVal, 2);
    EXPECT_EQ(bri.ObjP->ObjArt, u'N');
    EXPECT_DOUBLE_EQ(bri.ObjP->maxVal, 254);
    EXPECT_EQ(bri.ObjP->DevCode, 1200);
    // The text "x" is no number, and the expected result is 0 instead of a failed import.
    EXPECT_EQ(bri.ObjP->BitInfos, 0);
    // The description's variables, without the "bool" code and without the "valuekey" fallback.
    EXPECT_EQ(bri.ObjP->SysVars, u"Zeittabelle&4&1&0&1&;Farbe&-1&0&1&2&;Erreichbar&bool&0&0&0&;"_s);
    EXPECT_TRUE(bri.ZInfo.isEmpty());
}

// A free name comes back as it is. A taken name without a number gets _002, and a taken name that
// ends in a number is counted up with its width kept, so "Lamp 007" gives "Lamp 008".
TEST_F(LampTest, TakenLampNamesCountOn) {
    CreateModule(model, u"Lamp"_s);
    CreateModule(model, u"Lamp 007"_s);
    EXPECT_EQ(LampModuleName(model, u"Lamp"_s), u"Lamp_002"_s);
    EXPECT_EQ(LampModuleName(model, u"Lamp 007"_s), u"Lamp 008"_s);
    // With Lamp_002 taken as well, the search has to go past its first candidate.
    CreateModule(model, u"Lamp_002"_s);
    EXPECT_EQ(LampModuleName(model, u"Lamp"_s), u"Lamp_003"_s);
    EXPECT_EQ(LampModuleName(model, u"Neu"_s), u"Neu"_s);
}

// A record counts when it lies whole within both the announced length and the bytes received.
// Three nodes make 11 + 3 * 50 = 161 bytes; cut to 141, the third record lacks its last 20 bytes
// and is dropped.
TEST_F(LampTest, LightifyReadsOnlyWholeRecordsWithinTheBytesReceived) {
    struct Case {
        const char* what;
        QByteArray reply;
        QStringList modules;
    };
    const QByteArray three = nodes({{10, "Kueche"}, {10, "Bad"}, {4, "Flur"}});
    const Case cases[] = {
        {"whole", three, {u"Kueche"_s, u"Bad"_s, u"Flur"_s}},
        // as the gateway sends it: the length counts the bytes after its own two
        {"length after its field", nodes({{10, "Kueche"}, {10, "Bad"}, {4, "Flur"}}, -2),
         {u"Kueche"_s, u"Bad"_s, u"Flur"_s}},
        {"cut in the third record", three.left(11 + 50 * 2 + 30), {u"Kueche"_s, u"Bad"_s}},
        {"length says more than came", nodes({{10, "Kueche"}}, 5000), {u"Kueche"_s}},
        {"length says less than came", [&] {
             // Announces 81 bytes. The first record ends at 61 and the second would end at 111, so
             // one name is left. The high length byte can stay, as 161 fits in the low one.
             QByteArray r = three;
             r[0] = static_cast<char>(11 + 50 + 20);
             return r;
         }(),
         {u"Kueche"_s}},
        {"only the header", three.left(11), {}},
        {"one byte", three.left(1), {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own model, as modules left from an earlier case would change the
        // names and occupy the addresses. The gateway is the first in its list, matching the index
        // 0 given to the parser.
        ProjectModel fresh;
        fresh.setPrompts(&prompts);
        LoadStateInfoList(fresh);
        LoadTypStrRec(fresh);
        RebuildTypList(fresh);
        auto g = std::make_unique<THdwInterface>();
        g->Name = u"LGW"_s;
        g->IType = 600;
        fresh.HdwInterfList.add(u"LGW"_s, g.release());
        ParseLightifyNodes(fresh, session, c.reply, 0);
        EXPECT_EQ(fresh.ModulList.texts(), c.modules) << c.what;
        fresh.setPrompts(nullptr);
    }
}

// A node's address is the gateway name and its position counted from 1, so Flur in third place
// would be LGW:3, which another module already holds. Kind 99 is passed over without a message,
// while kind 2 leads to a file that is not on disk and is reported.
TEST_F(LampTest, LightifyReadsAKindsFileOnceAndSkipsTakenAddresses) {
    CreateModule(model, u"Schon da"_s)->AdrS = u"LGW:3"_s;
    // The two nodes of kind 10 share one read. The resulting modules would look the same with two
    // reads, so the counter in this object is what shows it.
    LampImportRun run;
    ParseLightifyNodes(model, session, nodes({{10, "Kueche"}, {10, "Bad"}, {4, "Flur"}, {99, "Fremd"}, {2, "Ohne"}}), 1,
                       &run);
    EXPECT_EQ(moduleNames(), QStringList({u"Schon da"_s, u"Kueche"_s, u"Bad"_s}));
    EXPECT_EQ(run.fileReads, 3); // colour once, dimmable once, colour temperature (missing) once
    EXPECT_EQ(prompts.messages, QStringList({u"Gerätetypdatei %1/Devices/S5000-Osram-Color-temperature-light.dev nicht gefunden!"_s.arg(dir.path())}));
    const TPSModul& bad = *model.ModulList.find(u"Bad"_s);
    EXPECT_EQ(bad.AdrS, u"LGW:2"_s);
    EXPECT_EQ(bad.ModTyp, u"Extended color light"_s);
    EXPECT_TRUE(bad.SerNo.isEmpty());
    EXPECT_EQ(bad.DeviceList[0]->BusTyp, 600);
}

// The six lights cover a free name, two taken names, a type without a file, a serial number
// already in the model and a light without a serial number.
TEST_F(LampTest, HueLightsReadFromTheBridgeText) {
    CreateModule(model, u"Lamp 007"_s);
    const PPSModul old = CreateModule(model, u"Alt"_s);
    // The serial number is stored together with its JSON quotes, so they must be here too for
    // light 5 to match.
    old->SerNo = u"\"aa:bb-0b\""_s;
    old->CntDev = 1;
    AddDevice(model, old, u"Alt"_s)->AdrS = u"Bruecke:7"_s;
    const PPSModul blank = CreateModule(model, u"Leer"_s); // empty SerNo: never matched
    blank->CntDev = 1;
    AddDevice(model, blank, u"Leer"_s)->AdrS = u"Bruecke:9"_s;

    const QString body = u'{' +
                         QStringList{light(1, u"Extended color light"_s, u"Lamp"_s, u"11:11-0b"_s),
                                     light(2, u"Dimmable light"_s, u"Lamp"_s, u"22:22-0b"_s),
                                     light(3, u"Unknown/odd light"_s, u"Fremd"_s, u"33:33-0b"_s),
                                     light(4, u"Dimmable light"_s, u"Lamp 007"_s, u"44:44-0b"_s),
                                     light(5, u"Dimmable light"_s, u"Umbenannt"_s, u"aa:bb-0b"_s),
                                     light(6, u"Dimmable light"_s, u"Keller"_s)}
                             .join(u',') +
                         u'}';
    ParseHueLights(model, session, body, 0);
    // Light 5 adds no module although its name Umbenannt is free: it is recognised as Alt, which
    // also keeps its old name.
    EXPECT_EQ(moduleNames(), QStringList({u"Lamp 007"_s, u"Alt"_s, u"Leer"_s, u"Lamp"_s, u"Lamp_002"_s,
                                          u"Lamp 008"_s, u"Keller"_s}));
    EXPECT_EQ(prompts.messages,
              QStringList({u"Gerätetypdatei %1/Devices/S5000-Unknown-odd-light.dev nicht gefunden!"_s.arg(dir.path())}));
    EXPECT_EQ(model.ModulList.find(u"Lamp_002"_s)->AdrS, u"Hue:2"_s);
    EXPECT_EQ(model.ModulList.find(u"Lamp_002"_s)->SerNo, u"\"22:22-0b\""_s);
    // The module name keeps its blank, while the device name gets an underscore in that place.
    EXPECT_EQ(model.ModulList.find(u"Lamp 008"_s)->DeviceList[0]->DevNam, u"Lamp_008"_s);
    EXPECT_EQ(old->HdwInterf, u"Hue"_s);
    // The gateway part of the address is renewed and the number is kept: Bruecke:7 becomes Hue:7,
    // although the matching light has number 5 in the body.
    EXPECT_EQ(old->DeviceList[0]->AdrS, u"Hue:7"_s);
    // Light 6 has no serial number either. Two empty ones must not match, or this module would be
    // moved to the Hue gateway instead of Keller being made.
    EXPECT_EQ(blank->DeviceList[0]->AdrS, u"Bruecke:9"_s);
    EXPECT_TRUE(model.ModulList.find(u"Keller"_s)->SerNo.isEmpty()) << model.ModulList.find(u"Keller"_s)->SerNo.toStdString();
}

// The real exchanges against SimHue as a process on free loopback ports.
class LampExchangeTest : public LampTest {
protected:
    void SetUp() override {
        LampTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no start is tried without
        // the program.
        ASSERT_TRUE(QFileInfo::exists(simHue)) << "SimHue not built";
    }
    // The calls given up on silent gateways return once their peer is gone; their
    // workers are joined before the next test (none is left running at the end).
    void TearDown() override {
        QElapsedTimer clock;
        clock.start();
        while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // EXPECT, not ASSERT, so that the base class is still torn down after a failure.
        EXPECT_EQ(TPeerCall::givenUpPending(), 0);
        LampTest::TearDown();
    }
    // Starts SimHue on two free ports and waits until it listens on both. A
    // port another test took meanwhile makes it end; it starts again on others.
    std::unique_ptr<ChildProcess> start(const QStringList& extra) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            httpPort = FreeLoopbackPort();
            lightifyPort = FreeLoopbackPort();
            std::vector<std::string> args{simHue.toStdString(), "--http", std::to_string(httpPort), "--lightify",
                                          std::to_string(lightifyPort), "--log", path(u"sim.log"_s).toStdString()};
            for (const QString& a : extra) args.push_back(a.toStdString());
            auto child = std::make_unique<ChildProcess>(args, path(u"sim.out"_s).toStdString());
            QElapsedTimer clock;
            clock.start();
            bool listening = false;
            // The wait ends at the listening line, after 15 s, or as soon as the process has
            // ended, since nothing more can come then.
            while (!listening && clock.elapsed() < 15000 && !child->Wait(std::chrono::milliseconds(0))) {
                QFile out(path(u"sim.out"_s));
                // Opened afresh in each round, because the file may not exist yet and grows while
                // the process runs.
                listening = out.open(QIODevice::ReadOnly) && out.readAll().contains("SimHue: listening");
                if (!listening) QThread::msleep(20);
            }
            // Leaving the round destroys child, and the next one tries again with two new ports.
            if (!listening) continue;
            // Maps ports 80 and 4000 to those of the simulator, for example 80=50001,4000=50002.
            // The variable holds for the whole process until it is set again, so each test of this
            // class sets it before its first exchange.
            qputenv("QUINTORDESK_PEER_PORTS", QByteArray("80=") + QByteArray::number(httpPort) + ",4000=" +
                                                  QByteArray::number(lightifyPort));
            return child;
        }
        // Records the failure here; the null pointer then makes the caller's ASSERT_TRUE end the
        // test.
        ADD_FAILURE() << "SimHue did not listen";
        return nullptr;
    }
    // Runs one exchange to its end, the event loop running (30 s at most).
    template <typename Start> void exchange(Start start) {
        // Declared before start is called, so a callback that comes at once, without the event
        // loop, is seen as well.
        bool ended = false;
        start([&ended] { ended = true; });
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(ended) << "the exchange did not end";
    }
    // The null pointer means that no window is tied to the import; done sets the flag that
    // exchange waits for.
    void importHue(int index) {
        exchange([&](auto done) { ImportHueLights(model, session, index, nullptr, done); });
    }
    void importLightify(int index) {
        exchange([&](auto done) { ImportLightifyNodes(model, session, index, nullptr, done); });
    }
    // What SimHue logged, and what it wrote, for a failure's message.
    QString simLog() const {
        QString text;
        for (const QString& name : {u"sim.log"_s, u"sim.out"_s}) {
            QFile f(path(name));
            // A file that cannot be opened is left out, so the text can be put together at any
            // stage of a test.
            if (f.open(QIODevice::ReadOnly)) text += name + u":\n"_s + QString::fromUtf8(f.readAll()) + u'\n';
        }
        return text;
    }
    QString simHue = QStringLiteral(HA_BIN_DIR "/SimHue");
    int httpPort = 0;
    int lightifyPort = 0;
};

TEST_F(LampExchangeTest, HueImportMakesOneModulePerLightAndLightifyOnePerNode) {
    const QString lights = u'{' +
                           QStringList{light(1, u"Extended color light"_s, u"Lamp"_s, u"11:11-0b"_s),
                                       light(2, u"Extended color light"_s, u"Lamp"_s, u"22:22-0b"_s),
                                       light(3, u"Plug"_s, u"Steckdose"_s, u"33:33-0b"_s)}
                               .join(u',') +
                           u'}';
    // Both files are written before the start, so the simulator finds them whenever it reads them.
    writeBytes(u"lights.json"_s, lights.toUtf8());
    writeBytes(u"nodes.bin"_s, nodes({{4, "Flur"}, {4, "Diele"}}));
    auto sim = start({u"--lights"_s, path(u"lights.json"_s), u"--nodes"_s, path(u"nodes.bin"_s)});
    ASSERT_TRUE(sim);
    importHue(0);
    // ASSERT, since the next line dereferences the module found by its name.
    ASSERT_EQ(moduleNames(), QStringList({u"Lamp"_s, u"Lamp_002"_s}));
    EXPECT_EQ(model.ModulList.find(u"Lamp_002"_s)->AdrS, u"Hue:2"_s);
    EXPECT_EQ(prompts.messages,
              QStringList({u"Gerätetypdatei %1/Devices/S5000-Plug.dev nicht gefunden!"_s.arg(dir.path())}));

    importLightify(1);
    ASSERT_EQ(moduleNames(), QStringList({u"Lamp"_s, u"Lamp_002"_s, u"Flur"_s, u"Diele"_s}));
    EXPECT_EQ(model.ModulList.find(u"Diele"_s)->AdrS, u"LGW:2"_s);
    QFile log(path(u"sim.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The modules prove only that the reply was read correctly. The log shows the bytes that were
    // sent to ask for it.
    EXPECT_TRUE(text.contains("lightify 07 00 01 13 01 02 03 04 01")) << text.toStdString();
}

// The first key has 34 characters of a permitted kind, so it reaches the bridge, whose refusal is
// shown word for word. The second is long enough too but holds characters that are refused before
// anything is sent, which the log has to confirm.
TEST_F(LampExchangeTest, BridgeRefusalsAndUnsafeKeysAreShown) {
    auto sim = start({});
    ASSERT_TRUE(sim);
    model.HdwInterfList.object(0)->HdwAddr = u"0123456789abcdef0123456789abcdefXX"_s; // not the bridge's key
    importHue(0);
    EXPECT_EQ(prompts.messages, QStringList({u"unauthorized user"_s})) << simLog().toStdString();
    prompts.messages.clear();
    model.HdwInterfList.object(0)->HdwAddr = u"0123456789abcdef0123456789abcdef/../x"_s;
    importHue(0);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.value(0).contains(u"unzulässige Zeichen"_s));
    EXPECT_EQ(model.ModulList.count(), 0);
    QFile log(path(u"sim.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("/../x"));
}

// The entry's faults come first, as the checks give them: after a short address
// or key the exchange still goes ("127.1" is loopback), a refused key stops it.
TEST_F(LampExchangeTest, EntryFaultsComeBeforeTheExchange) {
    writeBytes(u"nodes.bin"_s, nodes({{4, "Flur"}}));
    auto sim = start({u"--nodes"_s, path(u"nodes.bin"_s)});
    ASSERT_TRUE(sim);
    for (int i : {0, 1})
        model.HdwInterfList.object(i)->IPAdr = u"127.1"_s;
    model.HdwInterfList.object(0)->HdwAddr = u"abc"_s;
    importHue(0);
    // The bridge's answer is appended to the expected faults, so the comparison also fixes the
    // order: address, missing key, then the refusal.
    EXPECT_EQ(prompts.messages, HueEntryFaults(u"127.1"_s, u"abc"_s) << u"unauthorized user"_s)
        << simLog().toStdString();
    prompts.messages.clear();
    model.HdwInterfList.object(0)->HdwAddr.clear();
    importHue(0);
    EXPECT_EQ(prompts.messages, HueEntryFaults(u"127.1"_s, QString()) << u"unauthorized user"_s);
    prompts.messages.clear();
    importLightify(1);
    // The address fault is the whole list: no connection message follows, and the node is imported
    // all the same.
    EXPECT_EQ(prompts.messages, LightifyEntryFaults(u"127.1"_s));
    EXPECT_EQ(moduleNames(), QStringList({u"Flur"_s}));
    QFile log(path(u"sim.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("GET /api/"), 2); // the bridge is asked without a key too
}

TEST_F(LampExchangeTest, AGatewayThatRefusesIsReported) {
    RefusingPort refusing;
    // Both ports lead to the same refusing one, which is enough because the two imports run one
    // after the other.
    qputenv("QUINTORDESK_PEER_PORTS", QByteArray("80=") + QByteArray::number(refusing.port()) + ",4000=" +
                                          QByteArray::number(refusing.port()));
    importHue(0);
    importLightify(1);
    EXPECT_EQ(prompts.messages,
              QStringList({u"Philips Hue Bridge nicht gefunden, bitte überprüfen Sie die angegebene IP-Adresse."_s,
                           u"Fehler bei Verbindungsaufbau, bitte überprüfen Sie die IP-Adresse des Gateways."_s}));
}

// A gateway that accepts and never answers: each exchange ends once its time is
// over and imports nothing; the Hue bridge's silence is told by name (a Lightify
// gateway's reply is not looked at).
TEST_F(LampExchangeTest, SilentGatewaysEndTheImportWithNothing) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    qputenv("QUINTORDESK_PEER_PORTS", QByteArray("80=") + QByteArray::number(silent.port()) + ",4000=" +
                                          QByteArray::number(silent.port()));
    QElapsedTimer clock;
    clock.start();
    importHue(0);
    EXPECT_GE(clock.elapsed(), 2500); // the reply's time (3 s from the request) was waited out
    // Goes into the test report as a figure. Apart from the 30 s in exchange, no upper limit is
    // checked.
    RecordProperty("hueToldAfterMs", static_cast<int>(clock.elapsed()));
    importLightify(1);
    // Exactly one message is expected after both imports, so a message from the Lightify side
    // would fail here too.
    EXPECT_EQ(prompts.messages, QStringList(HueNoReplyText(model.HdwInterfList.text(0), u"127.0.0.1"_s)));
    EXPECT_EQ(model.ModulList.count(), 0);
}

// The window that began an import goes before the answer: nothing is imported
// and nothing more is called.
TEST_F(LampExchangeTest, AnImportWhoseWindowWentEndsQuietly) {
    writeBytes(u"lights.json"_s, (u'{' + light(1, u"Extended color light"_s, u"Lamp"_s, u"11:11-0b"_s) + u'}').toUtf8());
    auto sim = start({u"--lights"_s, path(u"lights.json"_s)});
    ASSERT_TRUE(sim);
    auto window = std::make_unique<QObject>();
    bool ended = false;
    // Called directly and not through importHue, which would pass no window and wait for the end.
    // Here the window has to go while the request is still open.
    ImportHueLights(model, session, 0, window.get(), [&ended] { ended = true; });
    window.reset();
    QElapsedTimer clock;
    clock.start();
    // The full three seconds must pass: the expected result is that nothing happens, so no event
    // could end the wait earlier.
    while (clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(ended);
    EXPECT_EQ(model.ModulList.count(), 0);
}

} // namespace

} // namespace quintor
