// Jobs run by the real engine: programs fetch web pages over plain HTTP and
// verified TLS, send an SMS, write and read the central's system variables,
// and a web device gets its output as an HTTP request; every peer is a
// Python web peer on loopback.
#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/HttpPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

namespace {

using enginefile::ValueType;
using EngineTest::EngineProcess;
using XmlRpc::XmlRpcValue;

// Each object's value variable has the object's index, so oN and vN agree;
// list items are switches of the type "Schalter".
struct JobsHome : testproject::Home {
    // Takes the fixture's port and folder, so the project file and the running engine agree on
    // both. The type pushed here has to be the first in project.types, because Add refers to it by
    // typeIndex 0.
    JobsHome(int rpcPort, const EngineTest::TempFolder& folder) {
        Loopback(rpcPort);
        project.config.historyFolder = folder.path().string() + "/";
        project.init.sysLog = true;
        project.types.push_back({"Schalter", "L;1Z:aus;2Z:an;MAX=2"});
    }
    // Hides the base Add and calls it with a kind letter chosen from the value type: 'S' for a
    // list item, 'T' for text, 'N' for all else, including the Bool objects that only carry a
    // program. The index returned serves both as object and as variable number in the programs.
    int Add(const std::string& name, ValueType type, const std::string& start = {}, const std::string& program = {}) {
        const bool list = type == ValueType::ListItem;
        const int index = testproject::Home::Add(name, list ? 'S' : type == ValueType::Text ? 'T' : 'N', type,
                                                 start, program);
        // back() is the object just added, so these changes must directly follow the base call.
        project.objects.back().history = false;
        if (list) {
            project.variables.back().typeIndex = 0;
            project.objects.back().listText = "L;1Z:aus;2Z:an";
            project.objects.back().max = 2;
        }
        return index;
    }
};

// A test builds a JobsHome, sets the environment it needs, calls Start once and then polls
// variables by index, since the programs run beside the test. The folder is declared before the
// engine and so outlives it on destruction.
class DravixJobs : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so the variables never leak into the next test. The engine
    // is stopped only if Start got to its end; otherwise the exit status would be a second,
    // misleading failure.
    void TearDown() override {
        if (started) {
            EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
        }
        unsetenv("DRAVIX_SMS_GATEWAY");
        unsetenv("DRAVIX_CA_FILE");
        unsetenv("DRAVIX_PEER_PORTS");
    }

    // The project is saved before the engine starts because the engine is given the file's path.
    // The hardware flag is passed on to engine.start; only the web device test sets it.
    void Start(const JobsHome& home, bool hardware = false) {
        const auto file = folder.path() / "jobs.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), home.project, {}, &error)) << error;
        ASSERT_TRUE(engine.start(folder.path(), file, port, hardware)) << engine.output();
        started = true;
    }

    // Gives an empty string for an answer that is not an array with a string in first place, so a
    // poller simply tries again. An empty text variable looks the same to the caller.
    std::string Value(int index) {
        XmlRpcValue params;
        params[0] = index;
        XmlRpcValue answer = engine.call("getvarvali", params);
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() < 1) return {};
        return answer[0].type() == XmlRpc::XmlRpcValueType::String ? answer[0].asString() : std::string();
    }

    // Polls the variable until its value text holds the part, for up to 20 s.
    std::string WaitForValue(int index, const std::string& part) {
        // The last value read is returned even when time runs out, so callers must compare it
        // themselves, and a failure then shows what the variable really held.
        std::string value;
        // Only the sleeps are counted: 20000 / 50 gives up to 400 reads, and the time the calls
        // take comes on top.
        for (int waited = 0; waited < 20000; waited += 50) {
            value = Value(index);
            if (value.find(part) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return value;
    }

    // Reads the file afresh at each call, so later lines are seen. The log is switched on in the
    // JobsHome constructor.
    std::string SysLog() const { return EngineTest::ReadFile(folder.path() / "syslog.txt"); }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    EngineProcess engine;
    bool started = false;
};

std::string Url(const std::string& scheme, int port, const std::string& path) {
    return scheme + "127.0.0.1:" + std::to_string(port) + path;
}

TEST_F(DravixJobs, ProgramsFetchPagesSendSmsAndUseSystemVariables) {
    HttpPeer web("<p>plain page</p>");
    HttpPeer secure("<p>secure page</p>", "server-local.pem");
    HttpPeer impostor("<p>impostor</p>", "server-other.pem");
    // The result keeps this reply without its first four characters and up to the line end:
    // "status=100\nmore" loses "stat" and "\nmore", which leaves "us=100".
    HttpPeer gateway("status=100\nmore", "server-local.pem");
    // The first text has an empty VARVAL; the entries for Schalter and Temperatur hold the values
    // the two names are expected to read.
    HttpPeer script("<xml><VARVAL></VARVAL></xml>", {},
                    {"Schalter=<xml><VARVAL>true</VARVAL></xml>", "Temperatur=<xml><VARVAL>21.7</VARVAL></xml>"});
    for (const HttpPeer* peer : {&web, &secure, &impostor, &gateway, &script})
        ASSERT_NE(peer->Port(), 0);
    // These must be set before Start, since a process receives its environment when it is
    // launched.
    setenv("DRAVIX_SMS_GATEWAY", Url("https://", gateway.Port(), "").c_str(), 1);
    setenv("DRAVIX_CA_FILE", HttpPeer::CertPath("test-ca.pem").c_str(), 1);
    // HOST below names no port; this entry leads the engine's port 8181 to the script peer.
    setenv("DRAVIX_PEER_PORTS", ("8181=" + std::to_string(script.Port())).c_str(), 1);
    const RefusingPort refusing;
    const int deadPort = refusing.port();
    ASSERT_NE(deadPort, 0);

    JobsHome home(port, folder);
    home.project.config.smsCode = "0123456789";
    const int urlHttp = home.Add("URLHTTP", ValueType::Text, Url("http://", web.Port(), "/page?a=1"));
    const int resHttp = home.Add("RESHTTP", ValueType::Text);
    const int urlHttps = home.Add("URLHTTPS", ValueType::Text, Url("https://", secure.Port(), "/secure"));
    const int resHttps = home.Add("RESHTTPS", ValueType::Text);
    const int urlBad = home.Add("URLBAD", ValueType::Text, Url("https://", impostor.Port(), "/x"));
    const int resBad = home.Add("RESBAD", ValueType::Text);
    const int urlStar = home.Add("URLSTAR", ValueType::Text, "*" + Url("http://", web.Port(), "/star"));
    // A start text that no reply contains, so a stored reply would show.
    const int resStar = home.Add("RESSTAR", ValueType::Text, "unchanged");
    const int urlDead = home.Add("URLDEAD", ValueType::Text, "*" + Url("http://", deadPort, "/x"));
    const int resDead = home.Add("RESDEAD", ValueType::Text);
    const int smsTo = home.Add("SMSTO", ValueType::Text, "+49 170 1234567");
    // Latin-1 bytes for ü and ß. The literal is split after \xDF because the following "e" would
    // otherwise be read as another hex digit.
    const int smsText = home.Add("SMSTEXT", ValueType::Text, "Gr\xFC\xDF" "e & K\xFCsse!");
    const int smsFrom = home.Add("SMSFROM", ValueType::Text, "My Home Server 1");
    const int resSms = home.Add("RESSMS", ValueType::Text);
    const int svName = home.Add("SVNAME", ValueType::Text, "Licht");
    const int svText = home.Add("SVTEXT", ValueType::Text, "an");
    const int svFive = home.Add("SVFIVE", ValueType::Int, "5");
    const int nameTrue = home.Add("NAMETRUE", ValueType::Text, "Schalter");
    const int nameNumber = home.Add("NAMENUM", ValueType::Text, "Temperatur");
    const int host = home.Add("HOST", ValueType::Text, "127.0.0.1");
    const int resList = home.Add("RESLIST", ValueType::ListItem, "0");
    const int resInt = home.Add("RESINT", ValueType::Int, "0");
    const int resText = home.Add("RESTEXT", ValueType::Text);
    auto v = [](int index) { return "v" + std::to_string(index); };
    // Nothing in the test sets the INIT objects; their programs run without a request from here.
    // The peer web is expected to get /page as request 1 and /star as request 2, so this program's
    // first fetch has to arrive before that of INIT_PLAIN.
    home.Add("INIT_WEB", ValueType::Bool, {},
             "http " + v(urlHttp) + ", 0, " + v(resHttp) + "\nhttp " + v(urlHttps) + ", 0, " + v(resHttps) +
                 "\nhttp " + v(urlBad) + ", 0, " + v(resBad));
    home.Add("INIT_PLAIN", ValueType::Bool, {},
             "http " + v(urlStar) + ", 0, " + v(resStar) + "\nhttp " + v(urlDead) + ", 0, " + v(resDead));
    home.Add("INIT_SMS", ValueType::Bool, {},
             "sms " + v(smsTo) + ", " + v(smsText) + ", " + v(smsFrom) + ", " + v(resSms));
    // The order of these commands is the order of the script peer's requests, which are checked by
    // number below. The read into RESTEXT comes last, so its arrival shows that the others are
    // done.
    home.Add("INIT_SYSVAR", ValueType::Bool, {},
             "setsysvar " + v(svName) + ", " + v(svText) + ", " + v(host) + "\nsetsysvar " + v(svName) + ", " +
                 v(svFive) + ", " + v(host) + "\ngetsysvar " + v(nameTrue) + ", " + v(resList) + ", " + v(host) +
                 "\ngetsysvar " + v(nameNumber) + ", " + v(resInt) + ", " + v(host) + "\ngetsysvar " +
                 v(nameNumber) + ", " + v(resText) + ", " + v(host));
    Start(home);

    EXPECT_NE(WaitForValue(resHttp, "<p>plain page</p>").find("HTTP/1.0 200 OK"), std::string::npos);
    // The whole request is compared byte for byte. Here Host has no port, while the '*' form below
    // sends the port, no space after "Host:" and one before the line end.
    EXPECT_EQ(web.Request(1),
              "GET /page?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/html, text/plain\r\n\r\n");
    EXPECT_NE(WaitForValue(resHttps, "<p>secure page</p>").find("<p>secure page</p>"), std::string::npos);
    EXPECT_EQ(WaitForValue(resBad, "*ERROR"), "*ERROR - Invalid Socket");
    // The connection ended at the certificate, before an HTTP request was sent.
    EXPECT_EQ(impostor.RequestCount(), 0);

    // '*': over the plain socket; the reply is not stored, a failure is.
    EXPECT_EQ(WaitForValue(resDead, "ERROR"), "ERROR Host not found");
    const std::string star = web.Request(2);
    EXPECT_EQ(star, "GET /star HTTP/1.1\r\nHost:127.0.0.1:" + std::to_string(web.Port()) +
                        " \r\nContent-Type: text/html, text/plain\r\n\r\n");
    EXPECT_EQ(Value(resStar), "unchanged");
    // The logged address is without the '*' and the scheme.
    EXPECT_NE(SysLog().find(": Error - Host not found 127.0.0.1:" + std::to_string(deadPort) + "/x\n"),
              std::string::npos)
        << SysLog();

    // The SMS: the gateway's reply body after the blank line and four more characters, up to its line end.
    EXPECT_EQ(WaitForValue(resSms, "100"), "us=100");
    // The recipient is percent-encoded. In the text ü becomes "ue" and ß "ss", and " & " becomes
    // three plus signs, each encoded as %2B. The sender gets hyphens for spaces and is cut to 11
    // characters: "My Home Server 1" becomes "My-Home-Ser".
    EXPECT_EQ(gateway.Request(1).substr(0, gateway.Request(1).find("\r\n")),
              "GET /sms/SendSMS.php?smscode=0123456789&to=%2B49%20170%201234567&from=My-Home-Ser"
              "&text=Gruesse%2B%2B%2BKuesse%21 HTTP/1.1");
    // The code travels in the request line but must not appear in the log.
    EXPECT_EQ(SysLog().find("0123456789"), std::string::npos);

    // System variables: two writes, three reads.
    EXPECT_EQ(WaitForValue(resText, "21.7"), "21.7");
    // The central's "true" becomes 1 in a list variable.
    EXPECT_EQ(Value(resList), "1");
    // The same 21.7 that RESTEXT keeps whole is cut to 21 in an Int variable, not rounded to 22.
    EXPECT_EQ(Value(resInt), "21");
    const std::string textScript = "var sysval = dom.GetObject(\"Licht\");\r\nvar Result = sysval.State(\"an\");\r\n";
    EXPECT_EQ(script.Request(1), "POST /Test.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                                 "Content-Length: " + std::to_string(textScript.size() - 2) + "\r\n\r\n" +
                                     textScript + "\r\n");
    // A number goes into the script bare, whereas the text "an" above is quoted.
    EXPECT_NE(script.Request(2).find("var Result = sysval.State(5);\r\n"), std::string::npos) << script.Request(2);
    EXPECT_NE(script.Request(3).find("var sysval = dom.GetObject(\"Schalter\");\r\nvar VARVAL = sysval.State();\r\n"),
              std::string::npos)
        << script.Request(3);
}

// The code has nine digits, one fewer than in the test above, and the result variable gets an
// error text in place of a gateway reply.
TEST_F(DravixJobs, ShortSmsCodeIsRefusedWithoutARequest) {
    JobsHome home(port, folder);
    home.project.config.smsCode = "123456789";
    const int to = home.Add("TO", ValueType::Text, "0170");
    const int text = home.Add("TEXT", ValueType::Text, "Hallo");
    const int result = home.Add("RESULT", ValueType::Text);
    home.Add("INIT_SMS", ValueType::Bool, {},
             "sms v" + std::to_string(to) + ", v" + std::to_string(text) + ", v" + std::to_string(text) + ", v" +
                 std::to_string(result));
    Start(home);
    EXPECT_EQ(WaitForValue(result, "*ERROR"), "*ERROR - Kein SMS-Code");
}

TEST_F(DravixJobs, WebDeviceOutputGoesOutAsARequestAndItsReplySetsTheState) {
    const std::string padding(130, '.');
    HttpPeer device("none", {}, {"out1=1=<html>" + padding + "STATE=ON</html>", "out2=1=<html>" + padding + "STATE=OFF</html>"});
    ASSERT_NE(device.Port(), 0);
    JobsHome home(port, folder);
    // Takes index 0, so that a reply written to variable 0 instead of the relay's own would be
    // noticed.
    const int zero = home.Add("ZERO", ValueType::Text, "keep");
    const int first = home.Add("RELAIS1", ValueType::ListItem, "0");
    const int second = home.Add("RELAIS2", ValueType::ListItem, "0");
    for (const auto& [object, datapoint] : {std::pair{first, "out1"}, std::pair{second, "out2"}}) {
        enginefile::Device dev;
        // The part after '#' comes back as PIN=1234 in the request, md as its path, and the
        // datapoint as the parameter that carries the value.
        dev.address = "127.0.0.1:" + std::to_string(device.Port()) + "#1234";
        dev.md = "relay.cgi";
        dev.datapoint = datapoint;
        dev.interfaceKind = 10000;
        dev.bt = 10000;
        home.project.objects[object].devices.push_back(dev);
        home.project.objects[object].deviceCode = 1;
    }
    home.Add("INIT_SWITCH", ValueType::Bool, {}, "set v" + std::to_string(first) + " = 1\nset v" +
                                                   std::to_string(second) + " = 1");
    Start(home, true);

    std::vector<std::string> requests = {device.Request(1), device.Request(2)};
    // The two outputs may arrive in either order; sorting puts out1 before out2.
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /relay.cgi?PIN=1234&out1=1 HTTP/1.1");
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /relay.cgi?PIN=1234&out2=1 HTTP/1.1");
    // The second device reports off; the first stays on; variable 0 keeps its value.
    for (int waited = 0; waited < 20000 && Value(second) != "0"; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The relay had been set to 1, as its request out2=1 shows, so this 0 comes from the reply
    // STATE=OFF and is not the start value.
    EXPECT_EQ(Value(second), "0");
    EXPECT_EQ(Value(first), "1");
    EXPECT_EQ(Value(zero), "keep");
    // Leaves time for an unwanted third request to arrive before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(device.RequestCount(), 2); // a reported state does not go out again
}

} // namespace
