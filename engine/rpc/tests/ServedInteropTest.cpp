// Other clients than ours: Python's xmlrpc.client and curl talk to the engine.

#include "engine/rpc/served/DoorTable.h"
#include "engine/rpc/served/ServedMethods.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using ServedInterop = EngineTest::ServedEngine;

TEST_F(ServedInterop, PythonXmlRpcClientListsReadsAndSets) {
    std::string names;
    // Each name becomes a quoted Python list element with a trailing comma, so the system methods
    // can follow directly in the script's list.
    for (std::string_view name : ServedMethodNames())
        names += "'" + std::string(name) + "',";
    // The port arrives as the script's first argument. system.multicall is added after sorting
    // because the engine lists it last, even behind names such as workfile that sort after it. A
    // failed assert, or the SystemExit raised when GetVarVali brings no fault, ends Python with a
    // status other than 0; the except clause catches only Fault.
    const std::string script =
        "import sys, xmlrpc.client\n"
        "s = xmlrpc.client.ServerProxy('http://127.0.0.1:%s/RPC2' % sys.argv[1])\n"
        "expected = sorted([" +
        names +
        "'system.listMethods', 'system.methodHelp']) + ['system.multicall']\n"
        "assert s.system.listMethods() == expected, s.system.listMethods()\n"
        "assert s.system.methodHelp('getvarvali') == ''\n"
        "assert s.getvarbyname(1, 'DIMMER;NOTE') == ['DIMMER=12,5;NOTE=\"hallo\"']\n"
        "assert s.setvarbyname('DIMMER=3,5') == [1]\n"
        "assert s.getvarbyname(1, 'DIMMER') == ['DIMMER=3,5']\n"
        "assert s.getvaridx('LAMP') == [0]\n"
        "assert s.setobjvalidx(5, 0, 'an') == [1]\n"
        "assert s.listDevices('BidCos-RF_71') == []\n"
        "try:\n"
        "    s.GetVarVali(0)\n"
        "    raise SystemExit('no fault')\n"
        "except xmlrpc.client.Fault as f:\n"
        "    assert f.faultCode == -1 and f.faultString == 'GetVarVali: unknown method name', f\n"
        "print('ok')\n";
    EngineTest::WriteFile(folder.path() / "client.py", script);
    const fs::path output = folder.path() / "client.txt";
    const int status =
        RunProgramToEnd({"python3", (folder.path() / "client.py").string(), std::to_string(port)}, output);
    // A status of -1 stands for a program that could not be started, which skips the test instead
    // of failing it.
    if (status == -1) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(status, 0) << EngineTest::ReadFile(output);
    // The script prints ok only after its last check, so this also shows that it ran to the end.
    EXPECT_EQ(EngineTest::ReadFile(output), "ok\n");
    // The script set object 0 to "an", the second entry of the lamp's list [aus;an;], so its value
    // becomes 1. The answer is waited for, since the set may take effect after its own reply.
    EXPECT_TRUE(WaitForAnswer("getvarvali", Params({EngineTest::kLamp}), Params({"1"})));
}

TEST_F(ServedInterop, PythonExchangesTextsBeyondAsciiBothWays) {
    // The engine's own client sets a text in Windows-1252: Python's plain ASCII request
    // then gets a Windows-1252 answer, declared as such.
    EXPECT_EQ(Call("setvarbyname", Params({"NOTE=\"Gr\xE4tzel\""})), Params({1}));
    const std::string script = "# -*- coding: utf-8 -*-\n"
                               "import sys, xmlrpc.client\n"
                               "s = xmlrpc.client.ServerProxy('http://127.0.0.1:%s/RPC2' % sys.argv[1])\n"
                               "r = s.getvarbyname(1, 'NOTE')\n"
                               "assert r == ['NOTE=\"Gr\u00e4tzel\"'], r\n"
                               "r = s.getvarbyname(1, 'K\u00dcCHE')\n"
                               "assert r == ['K\u00dcCHE=\"warm\"'], r\n"
                               "assert s.setvarbyname('NOTE=\"K\u00fcche\"') == [1]\n"
                               "r = s.getvarbyname(1, 'NOTE')\n"
                               "assert r == ['NOTE=\"K\u00fcche\"'], r\n"
                               "print('ok')\n";
    EngineTest::WriteFile(folder.path() / "texts.py", script);
    const fs::path output = folder.path() / "texts.txt";
    const int status =
        RunProgramToEnd({"python3", (folder.path() / "texts.py").string(), std::to_string(port)}, output);
    if (status == -1) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(status, 0) << EngineTest::ReadFile(output);
    // The engine holds what Python sent in Windows-1252.
    EXPECT_EQ(Call("getvarbyname", Params({1, "NOTE"})), Params({"NOTE=\"K\xFC"
                                                                 "che\""}));
}

TEST_F(ServedInterop, CurlPostsAMethodCall) {
    // Index 2 is the variable NOTE, whose text at the start is hallo.
    const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>getvarvali</methodName>"
                             "<params><param><value><i4>2</i4></value></param></params></methodCall>";
    const fs::path output = folder.path() / "curl.txt";
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/RPC2";
    // The header replaces curl's default form content type, and --data-binary sends the body
    // unchanged.
    const int status =
        RunProgramToEnd({"curl", "-s", "-H", "Content-Type: text/xml", "--data-binary", body, url}, output);
    if (status == -1) GTEST_SKIP() << "curl is not installed";
    EXPECT_EQ(status, 0);
    const std::string answer = EngineTest::ReadFile(output);
    // The text stands in a bare value element without a string tag, which XML-RPC reads as a
    // string. Only this part is compared, so the XML declaration before it may vary.
    EXPECT_NE(answer.find("<methodResponse><params><param><value><array><data><value>hallo</value>"),
              std::string::npos)
        << answer;
}

} // namespace
