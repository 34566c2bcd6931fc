// Device reports and client requests reaching a loaded project through the
// engine's own execution thread and its cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/devices/DeviceEvents.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/start/EngineThreads.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/macro/ProgramRunner.h"
#include "engine/core/schedule/EngineInit.h"
#include "engine/core/tests/ExecutionThreadTest.h"
#include "engine/core/Queues.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "engine/core/values/ValueSetter.h"
#include "testsupport/engine/EngineTestSupport.h"

namespace {

// The counts under @INIT match the blocks that follow: three variables, three objects and two
// devices. DIMMER and ROLLO have the same kind of datapoint, LEVEL, but one holds a number and the
// other an item of a list, so the same report must end up as different values.
constexpr const char* kProject = R"(V3.71 input cycle
@INIT
VARCNT=3
OBJCNT=3
DEVCNT=2
@VAR=0
NA=DIMMER
OI=0
VS=1
VT=3
SV=0
@VAR=1
NA=ROLLO
OI=1
VS=1
VT=2
SV=0
@VAR=2
NA=SCHALTER
OI=2
VS=1
VT=2
SV=0
@OBJECT=0
NA=DIMMER
IV=0
OK=N
&DEV
AD=LEQ0123456:1
VK=LEVEL
SY=6000
@OBJECT=1
NA=ROLLO
IV=1
OK=L
MA=5
TI=1Z:Auf;2Z:Viertel;3Z:Halb;4Z:Dreiviertel;5Z:Zu;
&DEV
AD=LEQ0123456:2
VK=LEVEL
SY=6000
@OBJECT=2
NA=SCHALTER
IV=2
OK=S
MA=2
TI=1Z:Aus;2Z:Ein;
)";

// Polls every 2 ms and gives up after ten seconds, so a change that never arrives fails the test
// and does not hang it.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class EngineCycleInputTest : public ExecutionThreadTest {
protected:
    // Takes ValueLock because the execution thread may be changing the value at the same moment.
    static int Value(int object) {
        std::lock_guard lock(ValueLock);
        return ObjTable[static_cast<std::size_t>(object)]->ValueVar->Value.Int();
    }

    ScratchFolder folder;
};

// Runs the whole path of an input: another thread puts entries into the queue, the execution
// thread takes them out in its cycle, and the values appear in the object table. The loading must
// come first and the initialisation before the thread starts.
TEST_F(EngineCycleInputTest, ReportsAndRequestsReachTheirObjects) {
    WriteWhole(folder.Path() / "p.QVP", kProject);
    ASSERT_EQ(LoadEngineFile((folder.Path() / "p.QVP").string()), 1);
    ASSERT_EQ(ObjCount(), 3);
    InitializeEngine();
    StartExecutionThread();

    // The RPC side: a central's events and a client's set request.
    std::thread server([] {
        PutDeviceValueEvent("LEQ0123456:1", "LEVEL", TRtValue::MakeDouble(0.75), 2001, 6000);
        PutDeviceValueEvent("LEQ0123456:2", "LEVEL", TRtValue::MakeDouble(0.75), 2001, 6000);
        // "Ein" is the second entry of the list, so the request by name must give the index 1.
        PutSetRequest(11, 2, "", TRtValue::MakeText("Ein"));
    });
    server.join();
    // The request was queued last, so its effect together with an empty queue is the sign that the
    // two reports before it are done as well.
    EXPECT_TRUE(WaitUntil([] { return InputQueue.Empty() && Value(2) == 1; }));
    EXPECT_EQ(Value(0), 75); // an integer object takes the level in percent
    // The list runs against the level: with items 0 to 4, (1 - 0.75) * 4 = 1, which is "Viertel";
    // counted the other way it would be 3.
    EXPECT_EQ(Value(1), 1);  // a list of 5 items: 0.75 is item 1
    EXPECT_EQ(Value(2), 1);  // by item name
}

} // namespace
