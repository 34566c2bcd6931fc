// The engine initialisation before every run of the execution thread.
#include <mutex>
#include <shared_mutex>

#include "engine/core/schedule/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineSteps.h"
#include "engine/core/macro/ExecQueue.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/schedule/Holidays.h"
#include "common/NumberText.h"
#include "engine/core/output/OutputBuilding.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/core/schedule/Scheduler.h"
#include "engine/core/schedule/SchedulerSeams.h"
#include "engine/core/values/SetterSeams.h"
#include "engine/core/Tables.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/values/ValueSetter.h"

void InitEngine() {
    UpdateSummerTime();
    RandomSeed();
    {
        // The RPC server already answers while the engine initialises; its setters
        // hold EngineLock shared, so the lists are rebuilt under it exclusively.
        std::unique_lock lock(EngineLock);
        AllocExecQueue(ObjCount());
        AllocChangedList(ObjCount());
        AllocVisuQueues(ActiveObjectCount);
    }
    DeviceStatusChanged = false;
    {
        std::lock_guard lock(ValueLock);
        const auto now = static_cast<std::int32_t>(NowLocal());
        for (const auto& object : ObjTable)
            if (object && object->ChangeTimeVar != nullptr) object->ChangeTimeVar->Value.SetInt(now);
    }
    ResetSchedulerClock(NowTimeOfDay());
    FilterHolidays();
    TodayBit = TodayWeekdayBit();
    CheckHolidayToday();
    if (auto reset = InstalledSchedulerServices().ResetClientState) reset();
    ResetMailQueue();
    SetOutputValueQueuer(&QueueOutputValue);
}

// The engine step of the start-up and the restart.
void InitializeEngine() {
    InitEngine();
}
