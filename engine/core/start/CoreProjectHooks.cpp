// The engine core's parts in the life of a loaded project, in the order they
// run: what each part resets before a load, sets up before a run and frees
// with the tables.
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "engine/core/ProjectStateHooks.h"
#include "engine/core/Tables.h"
#include "engine/core/ViewTable.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/file/AddOnFile.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/file/MailAccount.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/core/DateTime.h"
#include "engine/core/schedule/Holidays.h"
#include "engine/core/start/EngineWriteFiles.h"
#include "engine/core/schedule/TimerBits.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// Set when the loader sized the queues; the next initialisation keeps what
// was queued since. Touched only under EngineLock held exclusively.
bool queuesSizedByLoad = false;
// Set when the loader emptied the mail queue (it never waits for the mail
// thread under the lock); otherwise the initialisation empties it.
bool mailQueueEmptiedByLoad = false;

void AllocQueues() {
    AllocExecQueue(ObjCount());
    AllocChangedList(ObjCount());
    AllocVisuQueues(ActiveObjectCount);
}

} // namespace

std::vector<TProjectStateHooks> CoreProjectStateHooks() {
    std::vector<TProjectStateHooks> hooks;
    hooks.push_back({.Name = "logs", .Reset = [] {
                         HistoryLevel = 0;
                         SysLogOn = false;
                         SpecialObjects.Set(SpecialObject::SysLogSwitch, -1);
                     }});
    hooks.push_back({.Name = "sun", .Reset = ResetSunSettings});
    // The users of a project loaded in full rule until the next one is: a stop
    // or a failed load frees the live table, not the rules.
    hooks.push_back({.Name = "users", .Loaded = [] { LoadedUserLines = UserLines; }});
    // The program and client queues are sized when the tables are in place,
    // before the RPC server can queue into them, and kept by the
    // initialisation that follows; tables set up without the loader (tests,
    // tools) get fresh queues at every initialisation.
    hooks.push_back({.Name = "program and client queues",
                     .Loaded =
                         [] {
                             AllocQueues();
                             queuesSizedByLoad = true;
                         },
                     .Init =
                         [] {
                             std::unique_lock lock(EngineLock);
                             if (!queuesSizedByLoad) AllocQueues();
                             queuesSizedByLoad = false;
                         },
                     .Release = FreeVisuQueues});
    hooks.push_back({.Name = "change times", .Init = [] {
                         std::lock_guard lock(ValueLock);
                         const auto now = static_cast<std::int32_t>(NowLocal());
                         for (const auto& object : ObjTable)
                             if (object && object->ChangeTimeVar != nullptr)
                                 object->ChangeTimeVar->Value.SetInt(now);
                     }});
    hooks.push_back({.Name = "scheduler", .Init = [] { ResetSchedulerClock(NowTimeOfDay()); }});
    hooks.push_back({.Name = "holidays", .Init = [] {
                         FilterHolidays();
                         TodayBit = TodayWeekdayBit();
                         CheckHolidayToday();
                     }});
    hooks.push_back({.Name = "mail queue",
                     .Loaded =
                         [] {
                             mailQueueEmptiedByLoad = TakeMailQueue();
                             if (!mailQueueEmptiedByLoad) return;
                             MailQueueLast.store(-1);
                             ReleaseMailQueue();
                         },
                     .Init =
                         [] {
                             std::unique_lock lock(EngineLock);
                             const bool emptied = std::exchange(mailQueueEmptiedByLoad, false);
                             lock.unlock();
                             if (!emptied) ResetMailQueue();
                         },
                     .Release = ReleaseMailResults});
    hooks.push_back({.Name = "mail account", .Release = ReleaseMailAccount});
    hooks.push_back({.Name = "views", .Release = FreeViewTable});
    hooks.push_back({.Name = "time tables", .Release = FreeTimeTableLists});
    hooks.push_back({.Name = "periodic device jobs", .Release = ClearPeriodicDeviceJobs});
    hooks.push_back({.Name = "add-on records", .Release = ReleaseRetiredAddOnRecords});
    hooks.push_back({.Name = "write files", .Release = CloseEngineWriteFiles});
    return hooks;
}
