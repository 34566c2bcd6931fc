#pragma once
// The served methods on an XML-RPC server of their own (introspection on) on a
// free loopback port, served by a thread: the engine's RPC side without an
// engine process.

#include "common/xmlrpc/XmlRpcClient.h"
#include "testsupport/RpcTestSupport.h"
#include "engine/rpc/served/ServedMethods.h"

#include <gtest/gtest.h>

#include <string>

class ServedMethodsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setIntrospection(true);
        ASSERT_TRUE(thread.start());
    }
    void TearDown() override { thread.stop(); }

    // The answer, in XML over HTTP or with bin in the Bin framing; fault tells
    // whether it was a fault reply.
    XmlRpc::XmlRpcValue Call(const std::string& method, const XmlRpc::XmlRpcValue& params, bool bin = false,
                             bool* fault = nullptr) {
        const std::string scheme = bin ? "xmlrpc_bin://" : "http://";
        XmlRpc::XmlRpcClient client(scheme + "127.0.0.1:" + std::to_string(thread.port()) + "/RPC2");
        XmlRpc::XmlRpcValue result;
        EXPECT_TRUE(client.execute(method, params, result)) << method;
        if (fault) *fault = client.faultReceived();
        return result;
    }

    XmlRpc::XmlRpcServer server;
    TDoorHost doors{server};
    TServedMethods methods{doors};
    RpcTest::ServerThread thread{server};
};
