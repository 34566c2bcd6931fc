// The real engine against simulated peers written with Python's standard
// library: a central unit that records every call, clients that record the
// pushes, a central that never answers and a history service.

#include "engine/rpc/outgoing/OutgoingCall.h"
#include "engine/rpc/served/UserProofKey.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/ChildProcess.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using EngineTest::ReadFile;
using XmlRpc::XmlRpcValue;

const std::string kVersion = "1;Peerhaus;03.04.2021;x;4.2-1";

// One recording_peer.py process; its port once it listens.
class PeerProcess {
public:
    PeerProcess(const fs::path& folder, const std::string& name, std::vector<std::string> options = {})
        : log_(folder / (name + ".log")), portFile_(folder / (name + ".port")) {
        std::vector<std::string> args = {
            "/usr/bin/python3", std::string(HA_SOURCE_DIR) + "/engine/rpc/tests/peers/recording_peer.py",
            log_.string(), portFile_.string()};
        args.insert(args.end(), options.begin(), options.end());
        process_ = std::make_unique<ChildProcess>(args, (folder / (name + ".out")).string());
        for (int waited = 0; waited < 10000 && port_ == 0; waited += 20) {
            const std::string text = ReadFile(portFile_);
            if (!text.empty())
                port_ = std::stoi(text);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int port() const { return port_; }
    std::string log() const { return ReadFile(log_); }
    // Polls until the log holds the line, for up to 10 s.
    bool waitFor(const std::string& line) const {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (log().find(line + "\n") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void kill() { process_.reset(); }

private:
    fs::path log_, portFile_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

enum PeerIndex : int { kPeerLamp = 0, kButton, kStopper, kDisplay, kPeerVars };

enginefile::Project PeerHome(int port, const std::vector<std::string>& users) {
    using namespace enginefile;
    Project p;
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.version = kVersion;
    p.config.users = users;
    p.config.interfaces.push_back({"GW", 60, "127.0.0.1", 0, 11000, ""});
    auto add = [&p](std::string name, char kind, ValueType type, std::string start, Device device) {
        const int index = static_cast<int>(p.objects.size());
        Variable v;
        v.name = name + "." + name;
        v.owner = index;
        v.objectValue = true;
        v.type = type;
        v.startValue = std::move(start);
        p.variables.push_back(v);
        Object o;
        o.name = std::move(name);
        o.kind = kind;
        o.valueVar = index;
        o.devices.push_back(std::move(device));
        p.objects.push_back(std::move(o));
        return index;
    };
    auto device = [](std::string address, std::string datapoint, int kind, int bt, std::optional<int> iface) {
        Device d;
        d.address = std::move(address);
        d.datapoint = std::move(datapoint);
        d.interfaceKind = kind;
        d.bt = bt;
        d.interfaceIndex = iface;
        return d;
    };
    add("LAMP", 'N', ValueType::Int, "0", device("KEQ0000001:1", "STATE", 6000, 2001, -1));
    add("BUTTON", 'N', ValueType::Int, "0", device("KEQ0000002:1", "PRESS", 6000, 2001, -1));
    add("STOPPER", 'N', ValueType::Int, "0", device("GWA:1", "STOP", 11000, 2001, 0));
    add("DISPLAY", 'T', ValueType::Text, "", device("@KEQ0000004:2", "*WRCD", 6000, 2001, -1));
    return p;
}

class DravixPeers : public ::testing::Test {
protected:
    // Starts the engine with hardware, every central port mapped to the central peer.
    void Start(int centralPort, std::vector<std::string> users = {}, std::string extraMap = {},
               std::function<void(enginefile::Project&)> adjust = {}) {
        ASSERT_GT(centralPort, 0);
        enginefile::Project project = PeerHome(port, users);
        if (adjust) adjust(project);
        engineFile = folder.path() / "peers.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), project, {}, &error)) << error;
        const std::string c = std::to_string(centralPort);
        engine.noHardware = false;
        engine.extraEnvironment = {"DRAVIX_PEER_PORTS=2000=" + c + ",2001=" + c + ",2010=" + c + extraMap};
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        // Clients sign on once execution runs.
        for (int waited = 0; waited < 10000 && Command(200) != Params({1}); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(Command(200), Params({1})) << engine.output();
    }
    // Start with SQLHIST: every object's history goes to the service on historyPort,
    // into the folder "hist/" beside the engine file.
    void StartWithHistoryService(int centralPort, int historyPort) {
        fs::create_directory(folder.path() / "hist");
        Start(centralPort, {}, ",2501=" + std::to_string(historyPort), [](enginefile::Project& p) {
            p.config.historyToService = true;
            p.config.historyHost = "127.0.0.1";
            p.config.historyFolder = "hist/";
            p.init.historyLevel = 2;
            for (auto& o : p.objects)
                o.history = true;
        });
    }
    void TearDown() override {
        if (engine.exitStatus() == -1 && !engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }
    XmlRpcValue Command(int code, XmlRpcValue argument = {}) {
        XmlRpcValue params;
        params[0] = code;
        if (argument.valid()) params[1] = argument;
        return engine.call("comdravix", params);
    }
    std::string SignOn(int clientPort, const std::string& kind = "V") {
        XmlRpcValue answer = Command(1001, "127.0.0.1;" + std::to_string(clientPort) + ";" + kind);
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                       answer[0].type() == XmlRpc::XmlRpcValueType::String
                   ? answer[0].getString()
                   : answer.writeXml();
    }
    bool Set(const std::string& assignment) {
        return engine.call("setvarbyname", Params({assignment})) == Params({1});
    }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    fs::path engineFile;
    EngineTest::EngineProcess engine;
};

TEST_F(DravixPeers, CentralGetsInitAtStartExactSetValuesAndTheEmptyIdAtQuit) {
    PeerProcess central(folder.path(), "central");
    Start(central.port());
    const std::string callback = "xmlrpc://127.0.0.1:" + std::to_string(port);
    for (const char* id : {"70", "71", "80"})
        EXPECT_TRUE(
            central.waitFor(R"({"method": "init", "params": [")" + callback + R"(", ")" + id + R"("]})"))
            << id << "\n"
            << central.log();

    const struct {
        const char* assignment;
        const char* call;
    } cases[] = {
        {"LAMP=1", R"({"method": "setValue", "params": ["KEQ0000001:1", "STATE", true]})"},
        {"BUTTON=2", R"({"method": "setValue", "params": ["KEQ0000002:1", "PRESS_LONG", true]})"},
        {"STOPPER=5", R"({"method": "setValue", "params": ["GWA:1", "STOP", 67]})"},
        {"DISPLAY=\"Hallo\"",
         R"({"method": "putParamset", "params": ["KEQ0000004:2", "VALUES", {"DISPLAY_DATA_ALIGNMENT": 1, )"
         R"("DISPLAY_DATA_BACKGROUND_COLOR": 0, "DISPLAY_DATA_COMMIT": true, "DISPLAY_DATA_ID": 3, )"
         R"("DISPLAY_DATA_STRING": "Hallo", "DISPLAY_DATA_TEXT_COLOR": 1}]})"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Set(c.assignment)) << c.assignment;
        EXPECT_TRUE(central.waitFor(c.call)) << c.assignment << "\n" << central.log();
    }

    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    // One empty id for each of the three ports.
    const std::string unregister = R"({"method": "init", "params": [")" + callback + R"(", ""]})";
    const std::string log = central.log();
    int found = 0;
    for (size_t at = log.find(unregister); at != std::string::npos; at = log.find(unregister, at + 1))
        ++found;
    EXPECT_EQ(found, 3) << log;
}

TEST_F(DravixPeers, ClientSignsOnGetsValuesAndTheEndOfExecution) {
    PeerProcess central(folder.path(), "central");
    PeerProcess client(folder.path(), "client");
    Start(central.port(), {"Anna;Xpass;Erdgeschoss:1&Keller:0", "Ben;;Erdgeschoss:0"});
    const std::string reply = SignOn(client.port());
    const std::string head =
        "0;" + kVersion + "@USR:2#User=Anna;;Erdgeschoss:1&Keller:0#User=Ben;;Erdgeschoss:0#@CHL:";
    ASSERT_EQ(reply.substr(0, head.size()), head) << reply;
    EXPECT_EQ(reply.find("$pbkdf2-sha256$" + std::to_string(UserProofRounds()) + "$", head.size()),
              head.size() + 64)
        << reply;
    EXPECT_EQ(reply.find("pass"), std::string::npos);
    // Pushes start once a user proved a password (no views here: Ben may see every object).
    const std::string proof = UserProofFromChallenge("Ben", "", reply.substr(reply.find("@CHL:") + 5));
    EXPECT_EQ(Command(1003, "0;Ben;" + proof), Params({"Erdgeschoss:0"}));

    ASSERT_TRUE(Set("LAMP=1"));
    EXPECT_TRUE(client.waitFor(R"({"method": "setvisuval", "params": [0, "D1"]})")) << client.log();
    ASSERT_TRUE(Set("DISPLAY=\"Hallo\""));
    EXPECT_TRUE(client.waitFor(R"({"method": "setvisuval", "params": [3, "D\"Hallo\""]})")) << client.log();

    EXPECT_EQ(Command(110), Params({"OK"}));
    EXPECT_TRUE(client.waitFor(R"({"method": "setvisuval", "params": [-2, "IE"]})")) << client.log();
    // The slot is freed once the call has returned.
    for (int waited = 0; waited < 10000 && Command(1300, "0;127.0.0.1") != Params({3}); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Command(1300, "0;127.0.0.1"), Params({3}));
}

TEST_F(DravixPeers, ADeadClientLosesItsSlotAndTheOtherGetsEveryEntry) {
    PeerProcess central(folder.path(), "central");
    PeerProcess dead(folder.path(), "dead");
    PeerProcess alive(folder.path(), "alive");
    Start(central.port());
    EXPECT_EQ(SignOn(dead.port()), "0;" + kVersion);
    EXPECT_EQ(SignOn(alive.port()), "1;" + kVersion);
    dead.kill();
    for (int value = 1; value <= 3; ++value) {
        ASSERT_TRUE(Set("LAMP=" + std::to_string(value)));
        EXPECT_TRUE(
            alive.waitFor(R"({"method": "setvisuval", "params": [0, "D)" + std::to_string(value) + R"("]})"))
            << value << "\n"
            << alive.log();
    }
    EXPECT_EQ(Command(1300, "0;127.0.0.1"), Params({3})); // dormant
    EXPECT_EQ(Command(1300, "1;127.0.0.1"), Params({1}));
}

TEST_F(DravixPeers, ACentralThatNeverAnswersStallsNoPush) {
    // Registration goes to an answering central; the device port (BT= 2002)
    // to one that accepts and never answers.
    PeerProcess central(folder.path(), "central");
    PeerProcess stalled(folder.path(), "stalled", {"--stall"});
    PeerProcess client(folder.path(), "client");
    Start(central.port(), {}, ",2002=" + std::to_string(stalled.port()), [](enginefile::Project& p) {
        for (auto& o : p.objects)
            o.devices[0].bt = 2002;
    });
    EXPECT_EQ(SignOn(client.port()), "0;" + kVersion);
    const auto started = std::chrono::steady_clock::now();
    for (int value = 1; value <= 3; ++value) {
        ASSERT_TRUE(Set("LAMP=" + std::to_string(value)));
        EXPECT_TRUE(
            client.waitFor(R"({"method": "setvisuval", "params": [0, "D)" + std::to_string(value) + R"("]})"))
            << value << "\n"
            << client.log();
    }
    // Each device call waits for its reply limit; the pushes did not wait for them.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(PeerReplyTimeoutMs / 1000));
}

// Registration ("init", "rcvccudata") and the first reads go out on the
// device-call thread: a central that accepts and never answers holds up
// neither the values nor the pushes of a client signed on at once, and a
// quit gives up the waiting call (withdrawing the registration the central
// may have taken, which waits up to the unregistration's limit).
TEST_F(DravixPeers, ASilentCentralHoldsUpNeitherTheStartNorThePushes) {
    PeerProcess stalled(folder.path(), "stalled", {"--stall"});
    PeerProcess client(folder.path(), "client");
    const auto started = std::chrono::steady_clock::now();
    Start(stalled.port());
    EXPECT_EQ(SignOn(client.port()), "0;" + kVersion);
    EXPECT_EQ(engine.call("getvarvali", Params({kPeerLamp})), Params({"0"}));
    ASSERT_TRUE(Set("LAMP=1"));
    EXPECT_TRUE(client.waitFor(R"({"method": "setvisuval", "params": [0, "D1"]})")) << client.log();
    // Generous bounds, far below the 8 s one unanswered "init" used to take.
    const auto reply = std::chrono::milliseconds(PeerReplyTimeoutMs);
    EXPECT_LT(std::chrono::steady_clock::now() - started, reply / 2);
    const auto quitAt = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt,
              reply / 4 + std::chrono::milliseconds(PeerUnregisterGraceMs));
}

// A client signed on in its own process space of time: "setvisuval" values
// with the moment each arrived.
class TimedClient {
public:
    TimedClient() { started_ = thread_.start(); }
    int port() const { return thread_.port(); }
    bool started() const { return started_; }
    // The arrival of "setvisuval" [index, text], waiting up to 10 s.
    std::optional<std::chrono::steady_clock::time_point> Arrival(int index, const std::string& text) const {
        std::optional<std::chrono::steady_clock::time_point> at;
        RpcTest::waitFor(
            [&] {
                std::lock_guard lock(mutex_);
                const auto found = arrivals_.find(std::to_string(index) + "|" + text);
                if (found != arrivals_.end()) at = found->second;
                return at.has_value();
            },
            10000);
        return at;
    }

private:
    // Declared before the server, so they outlive its thread.
    mutable std::mutex mutex_;
    std::map<std::string, std::chrono::steady_clock::time_point> arrivals_;
    XmlRpc::XmlRpcServer server_;
    RpcTest::FunctionMethod visu_{"setvisuval", &server_, [this](XmlRpcValue& p, XmlRpcValue& r) {
                                      const auto now = std::chrono::steady_clock::now();
                                      std::lock_guard lock(mutex_);
                                      arrivals_.emplace(
                                          std::to_string(p[0].getInt()) + "|" + p[1].getString(), now);
                                      r = "";
                                  }};
    RpcTest::ServerThread thread_{server_};
    bool started_ = false;
};

// The sanitizer builds run the engine several times slower.
constexpr int kSlowdown = EngineTest::kSanitizedBuild ? 5 : 1;

// A client that accepts and never answers is signed on first, beside a
// central that does the same: the second client still gets every push at
// once, and SIGTERM ends the engine at once (both far below the reply limit
// a silent peer would hold them for; generous on a busy machine).
TEST_F(DravixPeers, AClientThatNeverAnswersHoldsUpNoOtherClientNorTheQuit) {
    PeerProcess stalledCentral(folder.path(), "stalled-central", {"--stall"});
    PeerProcess stalledClient(folder.path(), "stalled-client", {"--stall"});
    TimedClient client;
    ASSERT_TRUE(client.started());
    Start(stalledCentral.port());
    EXPECT_EQ(SignOn(stalledClient.port()), "0;" + kVersion);
    EXPECT_EQ(SignOn(client.port()), "1;" + kVersion);
    for (int value = 1; value <= 5; ++value) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(Set("LAMP=" + std::to_string(value)));
        const auto at = client.Arrival(kPeerLamp, "D" + std::to_string(value));
        ASSERT_TRUE(at.has_value()) << value;
        EXPECT_LT(*at - sent, std::chrono::milliseconds(2000 * kSlowdown)) << value;
        std::this_thread::sleep_for(std::chrono::milliseconds(13 * value)); // other points of the cycle
    }
    EXPECT_EQ(Command(1300, "0;127.0.0.1"), Params({1})); // its first call still waits: not dormant yet
    const auto quitAt = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    EXPECT_LT(std::chrono::steady_clock::now() - quitAt, std::chrono::milliseconds(3000 * kSlowdown))
        << engine.output();
}

int Count(const std::string& text, const std::string& line) {
    int found = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++found;
    return found;
}

void LogToHist(enginefile::Project& p) {
    p.config.historyFolder = "hist/";
    p.init.sysLog = true;
}

// A central that took the registration and then went silent: the end of
// execution ("comdravix" 110) still sends the empty id to each port, all at
// once, and gives them up after their limit of a second, so the stop and a
// following start wait for no reply limit.
TEST_F(DravixPeers, AStopAndRestartWaitNotForACentralGoneSilent) {
    PeerProcess central(folder.path(), "central", {"--silent-unregister"});
    fs::create_directories(folder.path() / "hist");
    Start(central.port(), {}, {}, LogToHist);
    const std::string callback = "xmlrpc://127.0.0.1:" + std::to_string(port);
    for (const char* id : {"70", "71", "80"})
        ASSERT_TRUE(
            central.waitFor(R"({"method": "init", "params": [")" + callback + R"(", ")" + id + R"("]})"))
            << id << "\n"
            << central.log();
    const auto waitForState = [this](int state) {
        for (int waited = 0; waited < 10000 && Command(200) != Params({state}); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Command(200) == Params({state});
    };

    const auto stopAt = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(110), Params({"OK"}));
    ASSERT_TRUE(waitForState(2)) << engine.output();
    EXPECT_EQ(Command(100), Params({"OK"}));
    ASSERT_TRUE(waitForState(1)) << engine.output();
    // The restart waits for the stopped run's end. Generous: the three calls'
    // common limit of 1 s, far below three reply limits.
    const auto took = std::chrono::steady_clock::now() - stopAt;
    EXPECT_LT(took, std::chrono::milliseconds(3000 * kSlowdown)) << engine.output();
    std::printf("stop and restart with a silent central: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    const std::string unregister = R"({"method": "init", "params": [")" + callback + R"(", ""]})";
    EXPECT_EQ(Count(central.log(), unregister), 3) << central.log();
    EXPECT_EQ(Count(ReadFile(folder.path() / "hist" / "syslog.txt"), "Unregistration not answered"), 3);
}

// SIGTERM with a central that answers the unregistrations late or never.
class DravixPeersQuit : public DravixPeers {
protected:
    // Quits the engine; the time from SIGTERM to its end.
    std::chrono::milliseconds QuitWithCentral(const std::vector<std::string>& centralOptions,
                                              int& unregistered, int& notAnswered) {
        PeerProcess central(folder.path(), "central", centralOptions);
        fs::create_directories(folder.path() / "hist");
        Start(central.port(), {}, {}, LogToHist);
        const std::string callback = "xmlrpc://127.0.0.1:" + std::to_string(port);
        // Each registration reached the central (it logs a call as it
        // answers); the engine may not have read the last answer yet.
        for (const char* id : {"70", "71", "80"})
            EXPECT_TRUE(
                central.waitFor(R"({"method": "init", "params": [")" + callback + R"(", ")" + id + R"("]})"))
                << id << "\n"
                << central.log();
        const auto quitAt = std::chrono::steady_clock::now();
        EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt);
        const std::string unregister = R"({"method": "init", "params": [")" + callback + R"(", ""]})";
        // The peer writes each line as it answers, on a thread of its own.
        for (int waited = 0; waited < 10000 && Count(central.log(), unregister) < 3; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        unregistered = Count(central.log(), unregister);
        notAnswered = Count(ReadFile(folder.path() / "hist" / "syslog.txt"), "Unregistration not answered");
        return took;
    }
};

// A central answering after 300 ms gets all three, answered, and the engine
// ends about that long after SIGTERM.
TEST_F(DravixPeersQuit, ACentralAnsweringAfter300MsGetsItsThreeUnregistrations) {
    int unregistered = 0, notAnswered = 0;
    const auto took = QuitWithCentral({"--slow-unregister", "300"}, unregistered, notAnswered);
    std::printf("SIGTERM to the end, central answering after 300 ms: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(unregistered, 3);
    EXPECT_EQ(notAnswered, 0);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(4000 * kSlowdown)); // generous on a busy machine
}

// A silent central holds SIGTERM up by the unregistrations' limit of a
// second (all three at once), not by three of them nor a reply limit.
TEST_F(DravixPeersQuit, ASilentCentralHoldsTheQuitUpOnlyByTheUnregistrationsLimit) {
    int unregistered = 0, notAnswered = 0;
    const auto took = QuitWithCentral({"--silent-unregister"}, unregistered, notAnswered);
    std::printf("SIGTERM to the end, silent central: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(unregistered, 3);
    EXPECT_EQ(notAnswered, 3);
    EXPECT_LT(took, std::chrono::milliseconds(4000 * kSlowdown)); // generous on a busy machine; bound 1.5 s
}

// Registrations the central took but has not answered when the engine quits
// (all three go out side by side) are withdrawn like the others.
TEST_F(DravixPeersQuit, RegistrationsSentButNotAnsweredAreWithdrawnAtQuit) {
    PeerProcess central(folder.path(), "central", {"--silent-register"});
    Start(central.port());
    const std::string callback = "xmlrpc://127.0.0.1:" + std::to_string(port);
    const std::string init = R"({"method": "init", "params": [")" + callback + R"(", ")";
    for (const char* id : {"70", "71", "80"})
        ASSERT_TRUE(central.waitFor(init + id + R"("]})")) << central.log();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    EXPECT_TRUE(central.waitFor(init + R"("]})")) << central.log();
    for (int waited = 0; waited < 5000 && Count(central.log(), init + R"("]})") < 3; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Count(central.log(), init + R"("]})"), 3) << central.log();
}

TEST_F(DravixPeers, HistoryGoesToTheServiceWithSqlHist) {
    PeerProcess central(folder.path(), "central");
    PeerProcess history(folder.path(), "history");
    StartWithHistoryService(central.port(), history.port());
    ASSERT_TRUE(Set("LAMP=1"));
    // The relative folder joined to the engine's working folder, opened by a
    // batch without rows; then the row with its fields named.
    const std::string batch = R"({"method": "writehistrows", "params": [")" +
                              fs::canonical(folder.path()).string() + R"(/hist/", ")";
    const std::string row =
        R"([{"kind": "N", "name": "LAMP", "numeric": true, "seq": "1", "source": "8", "text": "1", "time": )";
    for (int waited = 0; waited < 10000 && history.log().find(row) == std::string::npos; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string log = history.log();
    EXPECT_EQ(log.find(batch), 0u) << log;
    EXPECT_NE(log.find(batch), log.rfind(batch)) << log;
    EXPECT_NE(log.find(row), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder.path() / "hist" / "history.hst"));
}

// Peers that answer every call with 30,000 interim answers (about 750 kB) before
// the real one: a signed-on client, the central on all its ports and the history
// service. Each call fails after the bound; the engine lives on, a well-behaved
// client still gets its pushes, and the quit is orderly. The engine's lines
// name the peers; the library's own lines come only with its trace switch.
TEST_F(DravixPeers, PeersFloodingInterimAnswersEndOnlyTheirOwnCalls) {
    RpcTest::ScriptedPeer central(RpcTest::interimFlood(30000));
    RpcTest::ScriptedPeer history(RpcTest::interimFlood(30000));
    RpcTest::ScriptedPeer flooding(RpcTest::interimFlood(30000));
    PeerProcess client(folder.path(), "client");
    StartWithHistoryService(central.port(), history.port());
    EXPECT_EQ(SignOn(flooding.port()), "0;" + kVersion);
    EXPECT_EQ(SignOn(client.port()), "1;" + kVersion);
    for (int value = 1; value <= 3; ++value) {
        ASSERT_TRUE(Set("LAMP=" + std::to_string(value)));
        EXPECT_TRUE(
            client.waitFor(R"({"method": "setvisuval", "params": [0, "D)" + std::to_string(value) + R"("]})"))
            << value << "\n"
            << client.log();
    }
    ASSERT_TRUE(RpcTest::waitFor(
        [&] { return central.connections() > 0 && history.connections() > 0 && flooding.connections() > 0; },
        20000))
        << central.connections() << " " << history.connections() << " " << flooding.connections();
    EXPECT_EQ(Command(200), Params({1}));
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    const std::string output = engine.output();
    EXPECT_NE(
        output.find("Registration failed: \"init\" not answered by the central on port 2000 (127.0.0.1:" +
                    std::to_string(central.port()) + ")"),
        std::string::npos)
        << output;
    EXPECT_NE(
        output.find("Device call held (not answered; sent when the peer answers): setValue KEQ0000001:1 "
                    "STATE -> 127.0.0.1:" +
                    std::to_string(central.port()) + " (the central)"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("interim answers"), std::string::npos) << output;
}

// The demo home as the README starts it: an object's value is set by the
// object's name alone, as in a compiled project.
TEST(DemoHomeSets, AnObjectsValueIsSetByTheObjectsName) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    std::string text = ReadFile(fs::path(HA_SOURCE_DIR) / "examples" / "demo" / "demo.QVP");
    const std::string ownPort = "127.0.0.1;127.0.0.1;2110]";
    ASSERT_NE(text.find(ownPort), std::string::npos);
    text.replace(text.find(ownPort), ownPort.size(), "127.0.0.1;127.0.0.1;" + std::to_string(port) + "]");
    const fs::path file = folder.path() / "demo.QVP";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    const struct {
        const char* assignment;
        const char* variable;
        const char* value;
    } cases[] = {
        {"LICHT_FLUR=1", "LICHT_FLUR", "an"}, // a list item reads as its text
        {"LICHT_KUECHE.LICHT_KUECHE=1", "LICHT_KUECHE", "an"},
        {"DIMMER_WOHNEN.DIMMER_WOHNEN=40", "DIMMER_WOHNEN", "40"},
        {"KOMFORT_TEMP=22.5", "KOMFORT_TEMP", "22,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        EXPECT_EQ(engine.call("setvarbyname", Params({c.assignment})), Params({1}));
        EXPECT_EQ(engine.call("getvarbyname", Params({1, c.variable})),
                  Params({std::string(c.variable) + "=" + c.value}));
    }
    EXPECT_EQ(engine.call("setvarbyname", Params({"NO_SUCH_OBJECT=1"})), Params({-1}));
    EXPECT_EQ(engine.call("setvarbyname", Params({"licht_flur=1"})), Params({-1})); // names are upper case
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
