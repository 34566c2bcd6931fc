#pragma once
// Callers from other hosts for the engine's scenario tests: one XML-RPC call
// from a chosen loopback source address (127.0.0.2 ... stand in for other
// hosts), a test's engine signed on to from such addresses, and a recording
// client (recording_peer.py) listening on one.

#include "engine/rpc/served/UserProofKey.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace RemoteCaller {

// A connection to the engine on 127.0.0.1 from a chosen loopback source
// address; an empty socket when it cannot be made.
inline RpcTest::Socket ConnectFrom(const std::string& source, int port) {
    return RpcTest::Socket::connectFrom(source, port);
}

// One call over a connection from the source address; the result, or the
// fault's struct with fault set.
inline XmlRpc::XmlRpcValue CallFrom(const std::string& source, int port, const std::string& method,
                                    XmlRpc::XmlRpcValue params, bool* fault = nullptr) {
    if (fault) *fault = false;
    RpcTest::Socket socket = ConnectFrom(source, port);
    if (!socket.valid()) return XmlRpc::XmlRpcValue("no connection");
    std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>" + method + "</methodName><params>";
    for (int i = 0; i < params.size(); ++i)
        body += "<param>" + params[i].writeXml() + "</param>";
    body += "</params></methodCall>";
    if (!socket.sendAll(RpcTest::httpPost(body))) return XmlRpc::XmlRpcValue("not sent");
    const std::string answer = socket.receiveMessage();
    const bool isFault = answer.find("<fault>") != std::string::npos;
    if (fault) *fault = isFault;
    size_t at = answer.find(isFault ? "<fault>" : "<param>");
    if (at == std::string::npos) return XmlRpc::XmlRpcValue("no answer: " + answer);
    at = answer.find("<value>", at);
    XmlRpc::XmlRpcValue value(answer, at);
    return value;
}

// The one element of a comdravix answer as text (an int in decimal), else the
// answer's XML.
inline std::string AnswerText(const XmlRpc::XmlRpcValue& answer) {
    if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1) return answer.writeXml();
    const XmlRpc::XmlRpcValue& one = answer.checkedAt(0);
    if (one.type() == XmlRpc::XmlRpcValueType::String) return one.getString();
    if (one.type() == XmlRpc::XmlRpcValueType::Int) return std::to_string(one.getInt());
    return answer.writeXml();
}

// "comdravix" [code, argument] from the source address, as text.
inline std::string CommandFrom(const std::string& source, int port, int code, const std::string& argument) {
    XmlRpc::XmlRpcValue params;
    params[0] = code;
    params[1] = argument;
    return AnswerText(CallFrom(source, port, "comdravix", params));
}

// A test's own engine in a scratch folder on a free port, and its callers
// from chosen source addresses: "comdravix" commands, the sign-on (1001) and
// the user's proof (1003) against its challenge.
class SignOnTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (engine.pid() > 0 && !engine.exited()) {
            EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
        }
    }
    // Starts the engine on engineFile; done once it answers a local 200 (at most 10 s).
    void StartEngine(const std::filesystem::path& engineFile) {
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        ASSERT_TRUE(RpcTest::waitFor([&] { return Command("127.0.0.1", 200, "") == "1"; }, 10000));
    }
    std::string Command(const std::string& source, int code, const std::string& argument) {
        return CommandFrom(source, port, code, argument);
    }
    // A sign-on from source naming its own address and callback port.
    std::string SignOn(const std::string& source, int callbackPort) {
        return Command(source, 1001, source + ";" + std::to_string(callbackPort) + ";V");
    }
    static std::string ChallengeOf(const std::string& reply) {
        const size_t at = reply.find("@CHL:");
        return at == std::string::npos ? std::string() : reply.substr(at + 5);
    }
    // The check 1003 of the user's password against the sign-on reply's challenge.
    std::string Prove(const std::string& source, const std::string& reply, const std::string& user,
                      const std::string& password) {
        const std::string proof = UserProofFromChallenge(user, password, ChallengeOf(reply));
        return Command(source, 1003, std::to_string(std::atoi(reply.c_str())) + ";" + user + ";" + proof);
    }
    std::string SysLog() const { return EngineTest::ReadFile(folder.path() / "syslog.txt"); }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    EngineTest::EngineProcess engine;
};

// One recording_peer.py process listening on an address, with the script's
// further options; its log holds one JSON line per call it got.
class RecordingPeer {
public:
    RecordingPeer(const std::filesystem::path& folder, const std::string& name, const std::string& address,
                  const std::vector<std::string>& options = {})
        : portFile_(folder / (name + ".port")), log_(folder / (name + ".log")) {
        std::vector<std::string> args = {
            "/usr/bin/python3", std::string(HA_SOURCE_DIR) + "/engine/rpc/tests/peers/recording_peer.py",
            log_.string(),      portFile_.string(),
            "--bind",           address};
        args.insert(args.end(), options.begin(), options.end());
        process_ = std::make_unique<ChildProcess>(args, (folder / (name + ".out")).string());
        for (int waited = 0; waited < 10000 && port_ == 0; waited += 20) {
            const std::string text = EngineTest::ReadFile(portFile_);
            if (!text.empty())
                port_ = std::stoi(text);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int port() const { return port_; }
    std::string log() const { return EngineTest::ReadFile(log_); }

private:
    std::filesystem::path portFile_;
    std::filesystem::path log_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

} // namespace RemoteCaller
