// Runs the engine in a thread with its steps replaced by recorders: a loader
// that builds a tiny project in the tables, and device, program and cycle
// steps that note what they were asked to do and on which thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineArgs.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/EngineFlags.h"
#include "engine/core/start/EngineMain.h"
#include "engine/core/EngineServices.h"
#include "engine/core/logs/History.h"
#include "engine/core/Queues.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "testsupport/engine/EngineTestSupport.h"

// Waits up to 10 s for the condition, polling every 2 ms.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct TestInterface {
    std::string Name;
    int Type;
    int Kind;
};

class EngineRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineFlags();
        FreeEngineTables();
        SpecialObjects.Set(SpecialObject::AlertObject, -1);
        SaveValues = false;
        NoHdwReq = 0;
        LimStart = 900;
    }

    void TearDown() override {
        if (runner.joinable()) {
            QuitRequested = true;
            runner.join();
        }
        ResetEngineFlags();
        FreeEngineTables();
        ReleaseLogPaths();
        SysLogOn = false;
        PfHistText.clear();
        AlarmObjectName.clear();
        CentralIfCount = 0;
    }

    // Builds the project as a loader would: objects INIT_LAMPS, LAMP,
    // END_LAMPS, ALARM and the syslog switch SYSLOG at level 9; two modules
    // (one of id 1001); the interfaces given.
    int LoadProject(const std::string& path) {
        std::unique_lock lock(EngineLock);
        Note("load " + path + " folder=" + DataFolder.value_or("(none)"));
        SysLogOn = true;
        PfHistText = folder.Prefix();
        AlarmObjectName = "ALARM";
        AddObject("INIT_LAMPS", 'M', TRtValue::MakeInt(0));
        AddObject("LAMP", 'N', TRtValue::MakeInt(0));
        AddObject("END_LAMPS", 'M', TRtValue::MakeInt(0));
        AddObject("ALARM", 'N', TRtValue::MakeInt(0));
        TRtObject* sysLog = AddObject("SYSLOG", 'N', TRtValue::MakeInt(9));
        sysLog->IN = 1;
        SpecialObjects.Set(SpecialObject::SysLogSwitch, sysLog->Index);
        auto control = std::make_unique<TModule>();
        control->Name = "Ctl";
        control->ModuleId = 1001;
        ModTable.push_back(std::move(control));
        auto other = std::make_unique<TModule>();
        other->Name = "Other";
        other->ModuleId = 7;
        ModTable.push_back(std::move(other));
        int centrals = 0;
        for (const TestInterface& t : interfaces) {
            auto iface = std::make_unique<TRtInterface>();
            iface->Name = t.Name;
            iface->Type = t.Type;
            iface->Kind = t.Kind;
            centrals += t.Type < 50 ? 1 : 0;
            IfTable.push_back(std::move(iface));
        }
        CentralIfCount = centrals;
        return loadResults.empty() ? 1 : TakeLoadResult();
    }

    int TakeLoadResult() {
        int r = loadResults.front();
        loadResults.erase(loadResults.begin());
        return r;
    }

    // Notes an event with the thread it happened on: "main" for the thread
    // that runs RunEngine, "exec" for any other.
    void Note(const std::string& event) {
        std::lock_guard lock(mutex);
        const bool onMain = std::this_thread::get_id() == mainId;
        (onMain ? mainEvents : execEvents).push_back(event);
    }
    std::vector<std::string> MainEvents() {
        std::lock_guard lock(mutex);
        return mainEvents;
    }
    std::vector<std::string> ExecEvents() {
        std::lock_guard lock(mutex);
        return execEvents;
    }
    bool Happened(const std::string& event) { return Times(event) > 0; }
    int Times(const std::string& event) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto* list : {&mainEvents, &execEvents})
            n += static_cast<int>(std::count(list->begin(), list->end(), event));
        return n;
    }
    // The registration runs beside the loop, each port on a thread of its own and
    // in any order: a stop or quit before one began would skip it. Waits for the
    // n-th run's "init" on every port of the default central.
    bool Registered(int n = 1) {
        return WaitFor([this, n] {
            return std::ranges::all_of(CentralPorts, [&](int port) {
                return Times("init default " + std::to_string(port)) >= n;
            });
        });
    }
    int Loads() {
        int n = 0;
        for (const std::string& e : MainEvents())
            n += e.starts_with("load ") ? 1 : 0;
        return n;
    }

    static std::string Who(const TInterfaceInfo* iface) {
        return iface ? iface->Name : std::string("default");
    }

    // The services, noting what they are asked to do.
    class TRecorders final : public TNoEngineServices {
    public:
        explicit TRecorders(EngineRunTest& test) : t(test) {}
        void ServeUntilStopped() override {
            IdleServerThread();
            t.serverEnded = true;
        }
        void StartPollingThread() override { t.Note("polling"); }
        void ReadAllDatapoints() override { t.Note("read-all"); }
        void RunOutputSender() override {
            t.Note("sender");
            OutputQueue.LastIndex = -1;
        }
        int VisuClientCount() override {
            ++t.mainLoopPasses;
            return t.clients.load();
        }
        void PushClientChanges() override {
            t.Note("push");
            t.clients = 0;
        }
        void NotifyExecutionEnded() override { t.Note("notify-ended"); }
        int CentralInit(const TInterfaceInfo* iface, int port) override {
            t.Note("init " + Who(iface) + " " + std::to_string(port));
            return t.acceptInit;
        }
        bool CentralUnregister(const TInterfaceInfo* iface, int port) override {
            t.Note("unregister " + Who(iface) + " " + std::to_string(port));
            return true;
        }
        void SendRcvCcuData(const TInterfaceInfo& iface) override { t.Note("rcvccudata " + iface.Name); }
        void SendSetCentState(const TInterfaceInfo& iface) override { t.Note("setcentstate " + iface.Name); }
        void SendSetInterface(const TInterfaceInfo& iface, const TInterfaceRequest& r) override {
            t.Note("setinterface " + iface.Name + " for " + r.Address);
        }
        void SendGatewayCommand(const TInterfaceInfo& iface, const std::string& command) override {
            t.Note(command + " " + iface.Name);
        }
        void SendControlInfo(const TModule& module, const std::string& key, int value) override {
            t.Note("controlinfo " + module.Name + " " + key + " " + std::to_string(value));
        }

    private:
        EngineRunTest& t;
    };

    // The engine's own steps, noting what they are asked to do: the load
    // builds the tiny project, the cycle's steps only count and note.
    TEngineRunSteps Recorders() {
        TEngineRunSteps s;
        s.LoadEngineFile = [this](const std::string& path) { return LoadProject(path); };
        s.InitializeEngine = [this] { Note("init-engine"); };
        s.RestoreStateFile = [this] {
            Note("restore");
            return stateFileAge;
        };
        s.WriteStateFile = [this] { Note("write-state"); };
        s.Loop.RunProgram = [this](TRtObject& object) {
            EXPECT_EQ(CurrentProgram.load(), &object);
            Note("program " + object.Name);
            if (onProgram) onProgram(object);
            return -2;
        };
        s.Loop.BeforeStep = [this](TCycleStep step) {
            if (step == TCycleStep::Input) {
                ++cycles;
            } else if (step == TCycleStep::Scheduler) {
                if (!Executing) Note("final-sched");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else if (step == TCycleStep::Output) {
                if (!Executing) Note("final-output");
            }
            return false;
        };
        return s;
    }

    // Starts RunEngine on its own thread and waits until the project runs.
    void Start(std::vector<std::string> args = {"/p/proj.QVP"}) {
        std::promise<void> started;
        auto ready = started.get_future();
        runner = std::thread([this, args, &started] {
            {
                std::lock_guard lock(mutex);
                mainId = std::this_thread::get_id();
            }
            started.set_value();
            result = RunEngine(args, recorders, steps);
            finished = true;
        });
        ready.wait();
    }
    void StartRunning(std::vector<std::string> args = {"/p/proj.QVP"}) {
        Start(std::move(args));
        // Cycles run and the main loop has begun its passes.
        ASSERT_TRUE(WaitFor([this] { return cycles.load() >= 2 && mainLoopPasses.load() >= 1; }));
    }
    int Finish() {
        EXPECT_TRUE(WaitFor([this] { return finished.load(); }));
        runner.join();
        return result;
    }
    // The execution thread has ended and freed the tables.
    bool RunEnded() {
        if (!Happened("final-output")) return false;
        std::shared_lock lock(EngineLock);
        return ObjCount() == 0;
    }
    // The messages of syslog.txt, without their time stamps.
    std::vector<std::string> LogMessages() {
        std::vector<std::string> messages;
        std::istringstream in(ReadWhole(folder.Path() / "syslog.txt"));
        for (std::string line; std::getline(in, line);)
            messages.push_back(line.substr(21));
        return messages;
    }

    ScratchFolder folder;
    TRecorders recorders{*this};
    TEngineRunSteps steps = Recorders();
    std::thread runner;
    std::thread::id mainId;
    std::atomic<int> result{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> serverEnded{false};
    std::atomic<int> cycles{0};
    std::atomic<int> clients{0};
    std::atomic<int> mainLoopPasses{0};
    bool acceptInit = true;
    int stateFileAge = 2;
    std::vector<int> loadResults; // results of the next loads; 1 when none left
    std::vector<TestInterface> interfaces;
    std::function<void(TRtObject&)> onProgram;

    std::mutex mutex;
    std::vector<std::string> mainEvents;
    std::vector<std::string> execEvents;
};
