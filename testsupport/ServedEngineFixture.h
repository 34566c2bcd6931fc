#pragma once
// A small home for the served-method scenarios, written as an engine file,
// and the real engine started on it in a scratch folder on a free port.

#include "common/EngineFileBuilder.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/TestProject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

namespace XmlRpc {
// Values print as their XML in test messages.
inline void PrintTo(const XmlRpcValue& value, std::ostream* out) {
    *out << value.writeXml();
}
} // namespace XmlRpc

namespace EngineTest {

// Variable and object indices of the fixture home.
enum FixtureIndex : int { kLamp = 0, kDimmer, kNote, kHouse, kBlind, kPrice, kKitchen, kEmpty, kFixtureVars };

// A home of one number "ZAHL" (0) on a free port, saved as haus.QVP in a fresh
// folder: file is empty when that failed, and failure says why.
struct NumberHome {
    TempFolder folder;
    int port = FreePort();
    std::string failure;
    fs::path file = Save(folder.path(), port, failure);

private:
    static fs::path Save(const fs::path& folder, int port, std::string& failure) {
        testproject::Home h;
        h.Loopback(port);
        h.Add("ZAHL", 'N', enginefile::ValueType::Int, "0");
        const fs::path file = folder / "haus.QVP";
        return enginefile::saveEngineFile(file.string(), h.project, {}, &failure) ? file : fs::path();
    }
};

inline enginefile::Project FixtureHome(int port) {
    using namespace enginefile;
    Project p = testproject::LoopbackProject(port, "1;Testhaus;01.02.2020;x;4.1-7");
    p.config.historyFolder = "hist/";
    p.init.historyLevel = 2;
    p.types.push_back({"Modus", "L;1Z:Tag;2Z:Nacht;MAX=2"});

    auto variable = [&p](std::string name, int owner, ValueType type, std::string start, int decimals = 0) {
        p.variables.push_back(testproject::Variable(name, owner, type, start, decimals));
    };
    auto object = [&p](std::string name, char kind, int valueVar) -> Object& {
        Object o;
        o.name = std::move(name);
        o.kind = kind;
        o.valueVar = valueVar;
        o.history = true;
        p.objects.push_back(o);
        return p.objects.back();
    };
    variable("LAMP.LAMP", kLamp, ValueType::ListItem, "0");
    variable("DIMMER.DIMMER", kDimmer, ValueType::Double, "12.5", 1);
    variable("NOTE.NOTE", kNote, ValueType::Text, "hallo");
    variable("HAUS.MODUS", -1, ValueType::ListItem, "0");
    p.variables.back().owner = kHouse;
    p.variables.back().typeIndex = 0;
    variable("BLIND.BLIND", kBlind, ValueType::ListItem, "0");
    variable("PREIS$1.PREIS$1", kPrice, ValueType::Int, "7");
    variable("K\xDC"
             "CHE.K\xDC"
             "CHE",
             kKitchen, ValueType::Text, "warm");
    variable("EMPTY.EMPTY", kEmpty, ValueType::Text, "");

    Object& lamp = object("LAMP", 'S', kLamp);
    lamp.listText = "L;1Z:aus;2Z:an";
    lamp.max = 2; // item count
    lamp.lo = "Flur";
    Object& dimmer = object("DIMMER", 'N', kDimmer);
    dimmer.decimals = 1;
    dimmer.rc = "R=5";
    dimmer.tc = "tt";
    Object& note = object("NOTE", 'T', kNote);
    note.lo = "Info";
    note.tc = "nt";
    object("HAUS", 'N', -1);
    Object& blind = object("BLIND", 'S', kBlind);
    blind.listText = "L;1Z:auf;2Z:zu";
    blind.max = 2;
    blind.deviceCode = 1300;
    object("PREIS$1", 'N', kPrice);
    object("K\xDC"
           "CHE",
           'T', kKitchen);
    object("EMPTY", 'T', kEmpty);

    Module module;
    module.name = "Modul A";
    module.mkn = "Modul A";
    module.objects = {kPrice};
    p.modules.push_back(module);
    return p;
}

// The fixture home's engine running for one test.
class ServedEngine : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder.path() / "hist");
        engineFile = folder.path() / "haus.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), FixtureHome(port), {}, &error)) << error;
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
    }
    void TearDown() override {
        if (!stopped) {
            EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
        }
    }

    XmlRpc::XmlRpcValue Call(const std::string& method, const XmlRpc::XmlRpcValue& params,
                             bool* fault = nullptr) {
        return engine.call(method, params, fault);
    }

    // Polls until the call answers expected, for up to 5 s.
    bool WaitForAnswer(const std::string& method, const XmlRpc::XmlRpcValue& params,
                       const XmlRpc::XmlRpcValue& expected) {
        for (int waited = 0; waited < 5000; waited += 20) {
            if (Call(method, params) == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string History() const { return ReadFile(folder.path() / "hist" / "history.hst"); }

    TempFolder folder;
    int port = FreePort();
    fs::path engineFile;
    EngineProcess engine;
    bool stopped = false;
};

using XmlRpc::Params;

} // namespace EngineTest
