// The scheduler step: timer programs, resets, waiting programs, shutter
// runs, the queued programs, the services it calls and the engine
// initialisation.
#include <gtest/gtest.h>

#include "engine/core/DateTime.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "testsupport/engine/CycleTestSupport.h"

namespace {

using SchedulerTest = CycleProject;

// A program runs in a cycle when all its event bits are due and AS is not 0. The window holds 131
// seconds with both ends counted, which gives 131 * 4 = 524 cycles, 130 / 5 + 1 = 27 five-second
// marks, three full minutes (12:01 to 12:03) and no full hour.
TEST_F(SchedulerTest, TimerProgramsRunWhenAllTheirBitsAreDue) {
    const struct {
        const char* name;
        int bits;
        std::uint8_t as;
        int runs; // from 12:00:55 to 12:03:05, four cycles a second
    } cases[] = {
        {"each minute", 0x100, 1, 3}, {"each minute, AS= 0", 0x100, 0, 0}, {"each second", 0x10, 1, 131},
        {"each cycle", 0x1, 1, 524},  {"every 5 s", 0x20, 1, 27},          {"each hour", 0x1000, 1, 0},
    };
    std::vector<TRtObject*> programs;
    for (const auto& c : cases) {
        TRtObject& p = AddObject(c.name, TRtValueType::rvBool, 0, 'M');
        p.AS = c.as;
        EventBitList.push_back({&p, c.bits});
        programs.push_back(&p);
    }
    // Starting one second before the window makes 12:00:55 a new second and a five-second mark, so
    // the first second is part of the expected counts.
    Start(Hms(12, 0, 54));
    RunSeconds(Hms(12, 0, 55), Hms(12, 3, 5), 4);
    for (std::size_t i = 0; i < programs.size(); ++i)
        EXPECT_EQ(RunsOf(*programs[i]), cases[i].runs) << cases[i].name;
}

// When a reset falls due, the object gets its ResetValue back and lands in the changed list. The
// source stored there is Program if HT, the device code or OC gives the object an outside effect,
// and Silent otherwise. Bit 0 of BI takes that effect away again for OC= 10.
TEST_F(SchedulerTest, ResetWritesThePreviousValueLoudOnlyForObjectsThatReachOthers) {
    const struct {
        const char* name;
        int ht, devCode, oc, bi;
        std::uint8_t source;
    } cases[] = {
        {"plain object: silent", 0, 0, 0, 0, ChangeSource::Silent},
        {"HT= 1", 1, 0, 0, 0, ChangeSource::Program},
        {"device code 1000", 0, 1000, 0, 0, ChangeSource::Program},
        {"OC= 10", 0, 0, 10, 0, ChangeSource::Program},
        {"OC= 10 with BI= bit 0", 0, 0, 10, 1, ChangeSource::Silent},
    };
    std::vector<TRtObject*> objects;
    for (const auto& c : cases) {
        TRtObject& o = AddList(c.name, 2);
        o.HT = c.ht;
        o.DevCode = c.devCode;
        o.OC = c.oc;
        o.BI = c.bi;
        objects.push_back(&o);
    }
    Start(Hms(9, 0, 0));
    for (TRtObject* o : objects) {
        // The current value and the one to return to must differ, or the test could not tell a
        // reset from no action.
        o->ValueVar->Value = ListItem(1);
        o->ResetValue = ListItem(0);
        o->ResetTimer = true;
        o->ResetDue = static_cast<int>(NowLocal()) + 2;
    }
    // Covers the seconds 0 and 1, both before the due time at second 2.
    RunSeconds(Hms(9, 0, 0), Hms(9, 0, 1), 2);
    EXPECT_EQ(IntValue(*objects[0]), 1) << "not yet due";
    RunSeconds(Hms(9, 0, 2), Hms(9, 0, 2), 1);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(IntValue(*objects[i]), 0) << cases[i].name;
        // A reset works once: the timer is cleared together with writing the value.
        EXPECT_FALSE(objects[i]->ResetTimer) << cases[i].name;
        EXPECT_TRUE(InChangedList(*objects[i], cases[i].source)) << cases[i].name;
    }
}

// Resume marks a program that stopped halfway. With wait state 0 it goes on in the next cycle,
// with 1 as soon as the wake-up time is not later than now, and with 2 the scheduler leaves it
// alone. Without Resume nothing happens.
TEST_F(SchedulerTest, WaitingProgramsRunOnOnceTheirTimeHasCome) {
    const struct {
        const char* name;
        bool resume;
        int waitState;
        int wakeIn; // seconds from now; the wake-up time stays 0 when 0
        bool runs;
    } cases[] = {
        {"yielded", true, 0, 0, true},
        {"wake-up time passed", true, 1, -1, true},
        {"wake-up time now", true, 1, 0, true},
        {"wake-up time ahead", true, 1, 5, false},
        {"waiting for a job", true, 2, 0, false},
        {"idle", false, 0, 0, false},
    };
    std::vector<TRtObject*> programs;
    for (const auto& c : cases)
        programs.push_back(&AddObject(c.name, TRtValueType::rvBool, 0, 'M'));
    Start(Hms(9, 0, 0));
    for (std::size_t i = 0; i < programs.size(); ++i) {
        programs[i]->Resume = cases[i].resume;
        programs[i]->WaitState = cases[i].waitState;
        // Set after Start so that the times are relative to the clock the scheduler will see. For
        // example, -1 is a second ago and due, 5 is still ahead.
        programs[i]->WakeUpTime =
            cases[i].waitState == 1 ? static_cast<int>(NowLocal()) + cases[i].wakeIn : 0;
    }
    // A single cycle is enough, and it shows that a program which is due does not run twice in it.
    RunSchedulerCycle(NoteRun);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(RunsOf(*programs[i]), cases[i].runs ? 1 : 0) << cases[i].name;
        if (cases[i].runs) {
            EXPECT_TRUE(programs[i]->Resume) << cases[i].name << ": continues where it stopped";
            // The wait is cleared before the next cycle. A program that wants to wait again has to
            // set its state and time anew.
            EXPECT_EQ(programs[i]->WaitState, 0) << cases[i].name;
            EXPECT_EQ(programs[i]->WakeUpTime, 0) << cases[i].name;
        }
    }
}

// An object already in the queue is not added again, so B, A, B gives the runs B, A, with B
// keeping its first place.
TEST_F(SchedulerTest, QueuedProgramsRunOnceInQueueOrderAndWaitWhileTheQueueIsTaken) {
    TRtObject& a = AddObject("A", TRtValueType::rvBool, 0, 'M');
    TRtObject& b = AddObject("B", TRtValueType::rvBool, 0, 'M');
    Start(Hms(9, 0, 0));
    QueueObjectProgram(b.Index, 1);
    QueueObjectProgram(a.Index, 1);
    QueueObjectProgram(b.Index, 1);
    // Holding the queue makes RunQueuedPrograms return without running anything. The entries have
    // to stay, as the call after Release still finds them.
    ASSERT_TRUE(ExecQueue.TryTake());
    RunQueuedPrograms(NoteRun);
    EXPECT_TRUE(Runs().empty());
    ExecQueue.Release();
    RunQueuedPrograms(NoteRun);
    EXPECT_EQ(Runs(), (std::vector<int>{b.Index, a.Index}));
    // The flag has to drop after the run, since it tells whether the object is waiting in the
    // queue.
    EXPECT_FALSE(a.Queued);
    EXPECT_EQ(CurrentProgram.load(), nullptr);
    // Nothing was queued in between, so the number of runs stays at two.
    RunQueuedPrograms(NoteRun);
    EXPECT_EQ(Runs().size(), 2u);
}

// A blind on an FHZ interface runs to a middle position in timed steps: the
// setter plans them, output building sends the first, the scheduler the rest.
TEST_F(SchedulerTest, ShutterRunSendsEachStepWhenThePreviousHasEnded) {
    TRtObject& blind = AddList("BLIND", 4, 1300);
    blind.ViewFields.edit().ListText = "1Z:Auf;1V:B20;2Z:Halb;2V:B10;3Z:Viertel;3V:B5;4Z:Zu;4V:B30;";
    blind.HT = 1;
    blind.ChangeTimeVar = &AddVar("BLIND.CHANGED", TRtValue::MakeInt(0));
    TRtDevice& device = AddDevice(blind);
    device.InterfaceKind = 2000;
    device.Address = "1234AB";
    // The steps of the run are kept in this record on the device, so it has to be there before the
    // value is set.
    AttachRecord<TRtShutterRun>(device);
    blind.ValueVar->Value = ListItem(2);
    Start(Hms(9, 0, 0));
    SetVarValue(blind.ValueVar, ListItem(1), ChangeSource::Program, 0, ChangeOrigin::Program);
    // Setting the value just plans the run. The state is already 2 here, though no output has been
    // built.
    ASSERT_EQ(blind.BlindState, 2);

    std::vector<std::pair<int, int>> steps; // (second, SHUTSTATE)
    for (int t = Hms(9, 0, 0); t <= Hms(9, 0, 40); ++t) {
        // The scheduler goes first, so a step that falls due in this second is turned into output
        // in the same second.
        RunSeconds(t, t, 2);
        BuildOutputCommands();
        for (const TQueueEntry& e : Outputs())
            if (e.Datapoint == "SHUTSTATE" && e.ClientsOnly == 0)
                steps.emplace_back(t - Hms(9, 0, 0), e.Value.Int());
        // Empties the output queue by hand, as nothing sends it here. Otherwise the entries of one
        // second would be counted again in the next.
        OutputQueue.LastIndex = -1;
    }
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 11}, {20, 0}, {30, 0}}));
    EXPECT_EQ(blind.BlindState, 0);
}

// The window from 12:04:30 to 12:06:29 is 120 seconds long: 24 five-second marks, two full minutes
// (12:05 and 12:06) and one five-minute mark at 12:05.
TEST_F(SchedulerTest, ServicesAreCalledAtTheirTimes) {
    // Static because neither the local class nor the hook without captures can reach the test's
    // automatic variables. They are set to 0 separately, as static values would carry over if the
    // test ran again in the same process.
    static int mails, signOffs, resets;
    mails = signOffs = resets = 0;
    class TCountingServices final : public TNoEngineServices {
    public:
        void StartMailThreadIfQueued() override { ++mails; }
        void SignOffSilentApps() override { ++signOffs; }
    } services;
    const TEngineServicesInUse inUse(services);
    AddProjectStateHooks({.Name = "client state", .Init = [] { ++resets; }});
    TRtObject& rain = AddObject("RAIN", TRtValueType::rvDouble, 55);
    ASSERT_TRUE(RegisterPeriodicDeviceJob(&rain, TPeriodicJobKind::RainStats));
    Start(Hms(12, 4, 29));
    // Start runs the Init hooks, and runs each one once.
    EXPECT_EQ(resets, 1);
    const TPeriodicDeviceJob& job = PeriodicDeviceJobs[0];
    int jobsDue = 0;
    for (int t = Hms(12, 4, 30); t <= Hms(12, 6, 29); ++t) {
        SetTime(t);
        // Three cycles in each second must not triple the counts: a time bit is up in just one
        // cycle of its second.
        for (int i = 0; i < 3; ++i) {
            RunSchedulerCycle(NoteRun);
            // The same test as for programs: every bit of the mask has to be up, not just one of
            // them.
            jobsDue += (TimerBits.load() & job.TimerMask) == job.TimerMask ? 1 : 0;
        }
    }
    EXPECT_EQ(jobsDue, 1) << "every five minutes";
    EXPECT_EQ(mails, 24) << "every 5 s";
    EXPECT_EQ(signOffs, 2) << "each minute";
    // The hook list outlives the test, so a hook left in it would be called by the Start of later
    // tests.
    RemoveProjectStateHooks("client state");
}

TEST_F(SchedulerTest, InitialisationPreparesTheRun) {
    TRtObject& lamp = AddList("LAMP", 2);
    lamp.ChangeTimeVar = &AddVar("LAMP.CHANGED", TRtValue::MakeInt(0, TRtValueType::rvDateTime));
    AddList("OTHER", 2);
    // Both values are set wrong first, so the checks below prove that Start sets them.
    DeviceStatusChanged = true;
    TodayBit = 0;
    Start(Hms(10, 0, 3));
    // The change time starts at the time of the start, not at 0, and the variable keeps its date
    // type.
    EXPECT_EQ(lamp.ChangeTimeVar->Value.Int(), NowLocal());
    EXPECT_EQ(lamp.ChangeTimeVar->Value.Type, TRtValueType::rvDateTime);
    EXPECT_FALSE(DeviceStatusChanged);
    EXPECT_EQ(TodayBit.load(), 32);
    EXPECT_EQ(ExecQueue.Entries.size(), 3u);
    EXPECT_EQ(ChangedList.Entries.size(), 2u);
    // The start at 10:00:03 is taken back to the round time before it, so later marks fall on even
    // clock times and do not count from the moment of the start.
    EXPECT_EQ(SchedulerClock.Tick, Hms(10, 0, 0));
}

} // namespace
