// The real engine's RPC server thread and I/O threads run with the short scheduler
// slice, and no other thread of it does; DRAVIX_RPC_SHORT_SLICE=0 leaves every
// thread the kernel's default slice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "common/EngineFileBuilder.h"
#include "common/SchedulerSlice.h"
#include "testsupport/SchedulerSlices.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/TestProject.h"

namespace {

using namespace EngineTest;
using enginefile::ValueType;

// The engine's threads that run with the short slice.
int ShortSliceThreads(pid_t pid) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        if (SchedulerSliceOf(std::stoi(entry.path().filename().string())) == kShortSchedulerSlice) ++count;
    return count;
}

TEST(ServingThreadsSlice, TheServerAndItsIoThreadsRunWithTheShortSliceUnlessTurnedOff) {
    if (!EngineTest::KernelTakesSlices()) GTEST_SKIP() << "the kernel takes no slice per thread";
    for (const bool turnedOff : {false, true}) {
        SCOPED_TRACE(turnedOff);
        const NumberHome home;
        ASSERT_FALSE(home.file.empty()) << home.failure;
        EngineProcess engine;
        engine.extraEnvironment = {"DRAVIX_RPC_IO_THREADS=2",
                                   turnedOff ? "DRAVIX_RPC_SHORT_SLICE=0" : "DRAVIX_RPC_SHORT_SLICE=1"};
        ASSERT_TRUE(engine.start(home.folder.path(), home.file, home.port)) << engine.output();
        EXPECT_EQ(engine.call("getvarvali", Params({0})), Params({"0"}));
        EXPECT_EQ(engine.call("setvarbyidx", Params({"0=1"})), Params({1}));
        EXPECT_EQ(ShortSliceThreads(engine.pid()), turnedOff ? 0 : 3); // the server thread and two I/O threads
        EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
    }
}

} // namespace
