// The engine probe without a window: asked once, only where an engine of ours may
// run, its answer a signal; against a small engine stand-in and a refusing port.

#include "config/editor/parts/EngineProbe.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/config/PeerServiceFixture.h"

#include <QSignalSpy>

#include <atomic>

namespace quintor {

namespace {

class EngineProbeTest : public PeerServiceFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PeerServiceFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(openPeerService());
    }
};

TEST_F(EngineProbeTest, AnEngineOfOursIsAskedOnceAndAnswers) {
    XmlRpc::XmlRpcServer server;
    std::atomic<int> asked{0};
    RpcTest::FunctionMethod comdravix("comdravix", &server,
                                      [&](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
                                          ++asked;
                                          if (params[0].getInt() == 10)
                                              result = XmlRpc::XmlRpcValue(std::string("3.79 - 201021"));
                                      });
    RpcTest::ServerThread engine(server);
    ASSERT_TRUE(engine.start());
    model.EinstData.DravxInCent = false;
    model.EinstData.PortDravx = engine.port();
    TEngineProbe probe(model);
    QSignalSpy answered(&probe, &TEngineProbe::answered);
    probe.start(peers.get());
    EXPECT_FALSE(probe.done());
    ASSERT_TRUE(WaitUntil([&] { return answered.count() == 1; }, 30000));
    EXPECT_TRUE(probe.done());
    EXPECT_GT(answered.first().value(0).toInt(), 0);
    EXPECT_EQ(answered.first().value(1).toString(), "3.79 - 201021");
    probe.start(peers.get()); // once per probe
    QCoreApplication::processEvents();
    EXPECT_EQ(answered.count(), 1);
    EXPECT_EQ(asked.load(), 1);
}

TEST_F(EngineProbeTest, NobodyThereIsAnAnswerAndNothingToAskIsDoneAtOnce) {
    const RefusingPort nobody;
    model.EinstData.DravxInCent = false;
    model.EinstData.PortDravx = nobody.port();
    {
        TEngineProbe probe(model);
        QSignalSpy answered(&probe, &TEngineProbe::answered);
        probe.start(peers.get());
        ASSERT_TRUE(WaitUntil([&] { return answered.count() == 1; }, 30000));
        EXPECT_LE(answered.first().value(0).toInt(), 0);
        EXPECT_TRUE(probe.done());
    }
    // Without the peer floor, or with the engine in a central at another address,
    // there is nothing to ask.
    model.EinstData.DravxInCent = true;
    model.EinstData.IPDravx = QStringLiteral("127.0.0.2");
    for (TPeerService* floor : {static_cast<TPeerService*>(nullptr), peers.get()}) {
        TEngineProbe probe(model);
        QSignalSpy answered(&probe, &TEngineProbe::answered);
        probe.start(floor);
        EXPECT_TRUE(probe.done());
        QCoreApplication::processEvents();
        EXPECT_EQ(answered.count(), 0);
    }
}

} // namespace

} // namespace quintor
